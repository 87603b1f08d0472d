/*
 * Turns user text into file and folder names. Strings are walked one UTF-8 sequence at a time:
 * invalid bytes and forbidden characters become "_" or are dropped, and names are trimmed, capped
 * and kept off device names. The file also fills name templates, percent-encodes paths and maps
 * engine layouts to folders. sanitizeFileName is the last stage of both expandNameTemplate and
 * safeFileStem.
 */
#include "io/export_names.h"

#include <cstring>
#include <iterator>

#include "platform/choice_table.h"

namespace ExportNames {
namespace {

// Rows must stay in EngineLayoutId number order, as the asserts check. The Custom row comes first
// because lookups fall back to it.
constexpr EngineLayout layouts[] = {
    {EngineLayoutId::Custom, "Custom", "custom", "None", nullptr, "", ""},
    {EngineLayoutId::Unity, "Unity", "unity", "Unity", "Adds a .meta with point filter beside each PNG.",
     "Assets/Textures", "Assets/Models"},
    {EngineLayoutId::Godot, "Godot", "godot", "Godot", "Adds a .import with no mipmaps or compression beside each PNG.",
     "art/textures", "art/models"},
    {EngineLayoutId::Unreal, "Unreal", "unreal", "Unreal", "Normal maps with Y down.", "Textures", "Meshes"},
    {EngineLayoutId::Blender, "Blender", "blender", "Blender", nullptr, "textures", "models"},
};

static_assert(std::size(layouts) == size_t(engineLayoutCount), "an engine layout has no row");
static_assert(ChoiceTable::inNumberOrder(layouts), "engine layout rows out of number order");

// Names that Windows reserves for devices, matched against the whole name after ASCII
// upper-casing.
const char* const deviceNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

// Lower-case entries; suffixes are lowered before the lookup, so ".PNG" matches too.
const char* const imageExtensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".gif"};

// Order must match the fills array in expandNameTemplate.
const char* const placeholders[] = {"{model}", "{material}", "{map}", "{name}"};

bool isNameSeparator(char c) { return c == ' ' || c == '-' || c == '.' || c == '_'; }

// Control bytes, DEL, space and the listed ASCII punctuation. It is only called for one-byte
// sequences, so multi-byte UTF-8 characters are never replaced.
bool isForbiddenFileByte(unsigned char c) {
    if (c < 0x20 || c == 0x7F) return true;
    return std::strchr(" \"\\#%*/:<>?|", c) != nullptr;
}

// ASCII only and independent of locale, so the bytes of multi-byte UTF-8 sequences pass through
// unchanged.
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

std::span<const EngineLayout> engineLayouts() { return layouts; }

const EngineLayout& engineLayoutRow(EngineLayoutId layout) {
    const EngineLayout* found = ChoiceTable::find(layouts, layout);
    return found ? *found : layouts[0];
}

// Returns 0 for an invalid lead byte, a truncated sequence, a bad continuation byte or pos past
// the end. Example: C3 A9 gives 2, while a lead byte of C0 or F5 gives 0.
int utf8SequenceLength(std::string_view text, size_t pos) {
    if (pos >= text.size()) return 0;
    const unsigned char b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) return 1;
    int need;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        need = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        need = 3;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        need = 4;
    else
        return 0;
    if (text.size() - pos < size_t(need)) return 0;
    for (int i = 1; i < need; ++i) {
        const unsigned char b = static_cast<unsigned char>(text[pos + size_t(i)]);
        if (b < 0x80 || b > 0xBF) return 0;
    }
    // These second-byte limits reject overlong three- and four-byte forms, UTF-16 surrogates and
    // code points above U+10FFFF.
    const unsigned char b1 = static_cast<unsigned char>(text[pos + 1]);
    if (b0 == 0xE0 && b1 < 0xA0) return 0;
    if (b0 == 0xED && b1 > 0x9F) return 0;
    if (b0 == 0xF0 && b1 < 0x90) return 0;
    if (b0 == 0xF4 && b1 > 0x8F) return 0;
    return need;
}

std::string replaceUnsafeFileBytes(std::string_view text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        const int n = utf8SequenceLength(text, pos);
        const size_t step = n == 0 ? 1 : size_t(n);
        // The cap is checked before appending, so a multi-byte character is never split; if it
        // does not fit whole, the output stops short.
        if (out.size() + step > MaxFileNameBytes) break;
        if (n == 0 || (n == 1 && isForbiddenFileByte(static_cast<unsigned char>(text[pos]))))
            out.push_back('_');
        else
            out.append(text.substr(pos, step));
        pos += step;
    }
    return out;
}

std::string sanitizeFileName(std::string_view text, const char* fallback) {
    std::string out = replaceUnsafeFileBytes(text);
    while (!out.empty() && (out.back() == '_' || out.back() == '.')) out.pop_back();
    size_t lead = 0;
    while (lead < out.size() && out[lead] == '.') ++lead;
    out.erase(0, lead);
    if (out.empty()) out = fallback ? fallback : "";

    std::string upper = out;
    for (char& c : upper) c = asciiUpper(c);
    // The fallback goes through this check too; a match gains "_", so "Con" becomes "Con_".
    if (findCString(std::begin(deviceNames), std::end(deviceNames), upper) != std::end(deviceNames)) out.push_back('_');
    return out;
}

std::string stripImageExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    // A dot at position 0 starts a hidden name, not an extension, so ".png" stays whole. "Sky.PNG"
    // becomes "Sky", while "a.tar" is unchanged.
    if (dot == std::string_view::npos || dot == 0) return std::string(name);
    std::string suffix(name.substr(dot));
    for (char& c : suffix) c = asciiLower(c);
    if (findCString(std::begin(imageExtensions), std::end(imageExtensions), suffix) != std::end(imageExtensions))
        return std::string(name.substr(0, dot));
    return std::string(name);
}

std::string safeFileStem(std::string_view name, const char* fallback) {
    return sanitizeFileName(stripImageExtension(name), fallback);
}

// Unlike replaceUnsafeFileBytes, invalid bytes and control characters are dropped rather than
// turned into "_", and the output stops before MaxTemplateBytes would be passed.
std::string cleanNameTemplate(std::string_view text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        const int n = utf8SequenceLength(text, pos);
        const size_t step = n == 0 ? 1 : size_t(n);
        if (out.size() + step > MaxTemplateBytes) break;
        const unsigned char b = static_cast<unsigned char>(text[pos]);
        const bool control = n == 1 && (b < 0x20 || b == 0x7F);
        if (n != 0 && !control) out.append(text.substr(pos, step));
        pos += step;
    }
    return out;
}

std::string expandNameTemplate(std::string_view nameTemplate, const NameTemplateValues& values) {
    const std::string* fills[] = {&values.model, &values.material, &values.map, &values.name};
    std::string out;
    size_t pos = 0;
    while (pos < nameTemplate.size()) {
        // The first placeholder that matches at pos wins; any other byte is copied unchanged.
        int matched = -1;
        for (int i = 0; i < 4; ++i) {
            if (nameTemplate.substr(pos).starts_with(placeholders[i])) {
                matched = i;
                break;
            }
        }
        if (matched < 0) {
            out.push_back(nameTemplate[pos++]);
            continue;
        }
        pos += std::strlen(placeholders[matched]);
        const std::string& value = *fills[matched];
        // An empty value also removes one adjoining separator, the following one first. For
        // "{model}_{map}", an empty model gives "albedo", and an empty map gives "hero" once the
        // trailing "_" is popped.
        if (!value.empty()) {
            out += value;
        } else if (pos < nameTemplate.size() && isNameSeparator(nameTemplate[pos])) {
            ++pos;
        } else if (!out.empty() && isNameSeparator(out.back())) {
            out.pop_back();
        }
    }
    // Sanitizing turns "/" or other forbidden bytes in the values into "_", and an empty result
    // becomes "texture".
    return sanitizeFileName(out, "texture");
}

// Keeps RFC 3986 unreserved characters and "/", and writes every other byte as %XX in upper-case
// hex: a space becomes %20, and the bytes C3 A9 become %C3%A9.
std::string percentEncodeUri(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '/' || c == '_' || c == '~';
        if (plain) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

const char* const* findCString(const char* const* begin, const char* const* end, std::string_view text) {
    for (const char* const* it = begin; it != end; ++it)
        if (std::string_view(*it) == text) return it;
    return end;
}

// A null or empty name leaves the folder unchanged; an empty folder gives the bare name with no
// leading "/".
std::string joinFolder(const std::string& folder, const char* name) {
    if (!name || !*name) return folder;
    if (folder.empty()) return name;
    return folder + "/" + name;
}

const char* engineLayoutName(EngineLayoutId layout) { return engineLayoutRow(layout).word; }

// Unknown words fall back to Custom.
EngineLayoutId parseEngineLayout(std::string_view text) {
    return ChoiceTable::fromWord(layouts, text).value_or(EngineLayoutId::Custom);
}

std::string engineTextureFolder(const std::string& baseFolder, EngineLayoutId layout) {
    return joinFolder(baseFolder, engineLayoutRow(layout).textureFolder);
}

std::string engineModelFolder(const std::string& baseFolder, EngineLayoutId layout) {
    return joinFolder(baseFolder, engineLayoutRow(layout).modelFolder);
}

}  // namespace ExportNames
