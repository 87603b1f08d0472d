/*
 * Builds the ids that identify palettes. slugify reduces text to lower-case ASCII words joined by
 * "-", and makePaletteId prefixes the slug with its kind; user palettes also get a 16-digit
 * content hash. assignPaletteId then makes the id unique against an existing list.
 */
#include "core/palette.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "core/unique_names.h"

namespace {

// FNV-1a with its own start value, over the name and every RGBA byte.
uint64_t paletteHash(const Palette& palette) {
    uint64_t h = 0x14650fb0739d0383ull;
    auto step = [&h](uint8_t byte) {
        h ^= byte;
        h *= 0x100000001b3ull;
    };
    // The hash covers the name and the colours only, so author and tags never change a user id.
    for (char c : palette.name) step(uint8_t(c));
    for (const Color& c : palette.colors) {
        step(c.r);
        step(c.g);
        step(c.b);
        step(c.a);
    }
    return h;
}

}  // namespace

std::string slugify(const std::string& text) {
    std::string slug;
    slug.reserve(text.size());
    // inRun collapses each run of other bytes into one "-". For example, "My  Palette!" becomes
    // "my-palette-", which is trimmed to "my-palette".
    bool inRun = false;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool digit = c >= '0' && c <= '9';
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        if (digit || upper || lower) {
            slug.push_back(upper ? char(c - 'A' + 'a') : char(c));
            inRun = false;
        } else if (!inRun) {
            slug.push_back('-');
            inRun = true;
        }
    }
    const size_t first = slug.find_first_not_of('-');
    // Text with no ASCII letter or digit yields an empty slug.
    if (first == std::string::npos) return {};
    const size_t last = slug.find_last_not_of('-');
    return slug.substr(first, last - first + 1);
}

std::string makePaletteId(const Palette& palette) {
    std::string slug = slugify(palette.filename.empty() ? palette.name : palette.filename);
    if (slug.empty()) slug = "palette";
    // Built-in ids carry no hash, so two built-ins with the same slug are told apart only by
    // uniquePaletteId.
    if (!palette.isUser) return "builtin:" + slug;
    char hash[17];
    // The buffer holds 16 zero-padded hex digits plus the terminator.
    std::snprintf(hash, sizeof hash, "%016" PRIx64, paletteHash(palette));
    return "user:" + slug + "-" + hash;
}

std::string uniquePaletteId(const std::vector<Palette>& palettes, const std::string& id) {
    if (id.empty()) return id;
    return UniqueNames::numberedId(palettes, &Palette::id, id);
}

void assignPaletteId(Palette& palette, const std::vector<Palette>& palettes, bool isUser) {
    // isUser is set first because makePaletteId reads it to choose the prefix and whether to add a
    // hash.
    palette.isUser = isUser;
    if (palette.id.empty()) palette.id = makePaletteId(palette);
    palette.id = uniquePaletteId(palettes, palette.id);
}
