/*
 * Builds the ImGui font atlas from the compiled-in regular and medium fonts, merging the
 * language-names font into each and, when chosen, a cached language font limited to the extra
 * characters. The atlas keeps pointers into the file-scope range vectors and cached font bytes
 * rather than copies, so those must outlive every build. loadFontFile must succeed for an id
 * before useLanguageFonts accepts it; rebuildAtlas then clears the atlas, rebuilds the ranges,
 * adds both fonts and recreates the GPU texture when the renderer exists.
 */
#include "gpu/ui_fonts.h"

#include <backends/imgui_impl_opengl3.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <imgui.h>
#include <map>
#include <vector>

#include "gpu/ui_font_data.h"
#include "gpu/ui_units.h"

namespace UiFonts {
namespace {

// Every merged font is added at this size, not at the UI font's own size.
constexpr float mergedFontPixels = 21.5f;

// The coverage of the built-in UI fonts, zero-terminated pairs.
constexpr ImWchar builtInRanges[] = {0x0020, 0x007E, 0x00A0, 0x017F, 0x0400, 0x045F, 0x2010, 0x2027,
                                     0x2030, 0x203A, 0x20AC, 0x20AC, 0x2122, 0x2122, 0x2212, 0x2212, 0};
// Each of these characters becomes part of namesRanges in buildRanges.
constexpr const char* languageNameChars = "Рийксу中体文日本简語";

// Map nodes never move, so a string's bytes stay where the atlas saw them when other ids are
// added.
std::map<std::string, std::string> fontDataCache;  // kept for the run: the atlas points into it
std::string fontId;
// An ordered set, so useLanguageFonts can compare a new set with the current one directly.
std::set<uint32_t> extraCharacters;
ImFont* heading = nullptr;
// Ranges must outlive the atlas build that reads them.
ImVector<ImWchar> uiRanges;
ImVector<ImWchar> mergedRanges;
ImVector<ImWchar> namesRanges;

// Reads `size` bytes at `at` as one big-endian number; the caller checks the bounds. Bytes 00 0C
// at offset 4 give 12.
uint32_t readBigEndian(std::string_view bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// Pairs are inclusive; the loop stops at the terminating 0.
bool builtInCovers(uint32_t c) {
    for (size_t i = 0; builtInRanges[i]; i += 2)
        if (c >= builtInRanges[i] && c <= builtInRanges[i + 1]) return true;
    return false;
}

// Decodes one UTF-8 character at `at`; 0 and a step of 1 for malformed bytes.
uint32_t decodeUtf8(std::string_view s, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    // Lead byte below 0x80 is one byte, 110xxxxx two, 1110xxxx three, 11110xxx four; a
    // continuation byte or 0xF8 and above gives 0. Lead 0xE4 shifted right by 4 is 14, so three
    // bytes.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + static_cast<size_t>(length) > s.size()) {
        ++at;
        return 0;
    }
    // 0x7F >> length keeps the lead's payload bits: 0x0F for three bytes. E4 B8 AD gives 0x4, then
    // 0x138, then 0x4E2D.
    uint32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + static_cast<size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++at;
            return 0;
        }
        c = (c << 6) | (next & 0x3F);
    }
    at += static_cast<size_t>(length);
    return c;
}

void setName(ImFontConfig& config, const char* name) {
    // strncpy stops one short of the buffer and the last byte is forced to NUL, so a long name is
    // cut but stays terminated.
    std::strncpy(config.Name, name, sizeof(config.Name) - 1);
    config.Name[sizeof(config.Name) - 1] = '\0';
}

void mergeFontFromMemory(const void* data, size_t size, const char* name, const ImWchar* ranges) {
    ImFontConfig config;
    config.MergeMode = true;
    // The atlas must not free these bytes: they are compiled in or live in fontDataCache.
    config.FontDataOwnedByAtlas = false;
    config.GlyphRanges = ranges;
    setName(config, name);
    ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<void*>(data), static_cast<int>(size), mergedFontPixels,
                                               &config);
}

ImFont* addUiFont(UiFontData::FontBytes font, const char* name) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    config.GlyphRanges = uiRanges.Data;
    setName(config, name);
    ImFont* added = ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(font.data),
                                                               static_cast<int>(font.size), UiUnits::fontPixelsAtScaleOne, &config);
    // useLanguageFonts only sets a non-empty fontId that is already cached, so this lookup finds
    // loaded bytes; an empty mergedRanges means no extra characters and no language font.
    if (!fontId.empty() && !mergedRanges.empty()) {
        const std::string& bytes = fontDataCache[fontId];
        mergeFontFromMemory(bytes.data(), bytes.size(), fontId.c_str(), mergedRanges.Data);
    }
    const UiFontData::FontBytes names = UiFontData::languageNames();
    // In merge mode ImGui adds these glyphs to the font added last before it, so each UI font gets
    // its own copy of the names and language glyphs.
    mergeFontFromMemory(names.data, names.size, "language-names", namesRanges.Data);
    return added;
}

void buildRanges() {
    ImFontGlyphRangesBuilder ui;
    ui.AddRanges(builtInRanges);
    uiRanges.clear();
    ui.BuildRanges(&uiRanges);
    ImFontGlyphRangesBuilder merged;
    for (uint32_t c : extraCharacters)
        if (c <= IM_UNICODE_CODEPOINT_MAX) merged.AddChar(static_cast<ImWchar>(c));
    mergedRanges.clear();
    // With no extra characters mergedRanges stays empty, which addUiFont takes as no language
    // font.
    if (!extraCharacters.empty()) merged.BuildRanges(&mergedRanges);
    ImFontGlyphRangesBuilder names;
    names.AddText(languageNameChars);
    namesRanges.clear();
    names.BuildRanges(&namesRanges);
}

void rebuildAtlas() {
    // Without a UI context (tests, the batch command) only the choice is kept.
    if (!ImGui::GetCurrentContext()) return;
    ImGuiIO& io = ImGui::GetIO();
    // Only our fonts live in the atlas, so a rebuild replaces them all.
    io.Fonts->Clear();
    // Cleared until regular is added, so the default never points at a font freed by Clear.
    io.FontDefault = nullptr;
    buildRanges();
    ImFont* regular = addUiFont(UiFontData::regular(), "Noto Sans");
    heading = addUiFont(UiFontData::medium(), "Noto Sans Medium");
    io.FontDefault = regular;
    io.Fonts->Build();
    // Set only once the OpenGL back end is initialised; at start-up init builds the fonts before
    // that, and the back end creates the texture itself.
    if (io.BackendRendererUserData) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
}

}  // namespace

std::string fontFilePath(const std::string& id) { return "assets/fonts/" + id + ".ttf"; }

bool isUsableFontFile(std::string_view bytes) {
    // The 12-byte header holds the table count at offset 4; each 16-byte record stores offset at
    // +8 and length at +12. Ten tables need at least 12 + 160 = 172 bytes. Sums are taken in 64
    // bits so a large offset plus length cannot wrap.
    if (bytes.size() < 12) return false;
    const std::string_view tag = bytes.substr(0, 4);
    if (tag != std::string_view("\x00\x01\x00\x00", 4) && tag != "OTTO" && tag != "true") return false;
    const uint32_t tables = readBigEndian(bytes, 4, 2);
    if (tables == 0 || 12 + uint64_t(tables) * 16 > bytes.size()) return false;
    for (uint32_t i = 0; i < tables; ++i) {
        const size_t record = 12 + size_t(i) * 16;
        const uint64_t end = uint64_t(readBigEndian(bytes, record + 8, 4)) + readBigEndian(bytes, record + 12, 4);
        if (end > bytes.size()) return false;
    }
    return true;
}

bool loadFontFile(const std::string& id) {
    // A cached id returns at once; the file is not read again.
    if (fontDataCache.count(id)) return true;
    const std::string path = fontFilePath(id);
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    // A missing file, an empty one or one over maxFontFileBytes is refused before reading.
    if (error || size == 0 || size > maxFontFileBytes) return false;
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // A short read fails here, and nothing is cached.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return false;
    if (!isUsableFontFile(bytes)) return false;
    fontDataCache.emplace(id, std::move(bytes));
    return true;
}

void collectExtraCodepoints(std::string_view text, std::set<uint32_t>& into) {
    for (size_t at = 0; at < text.size();) {
        const uint32_t c = decodeUtf8(text, at);
        // Malformed bytes decode to 0 and control characters below 0x20 are skipped along with
        // them.
        if (c >= 0x20 && !builtInCovers(c)) into.insert(c);
    }
}

void buildUiFonts() {
    // Start-up drops any language font and extra characters.
    fontId.clear();
    extraCharacters.clear();
    rebuildAtlas();
}

void useLanguageFonts(const std::string& newFontId, const std::set<uint32_t>& extraCodepoints) {
    // A null heading means no atlas has been built yet (no context), so the rebuild is still tried
    // even for an unchanged choice.
    if (newFontId == fontId && extraCodepoints == extraCharacters && heading) return;
    // An id never loaded is ignored, leaving the current fonts and choice unchanged.
    if (!newFontId.empty() && !fontDataCache.count(newFontId)) return;
    fontId = newFontId;
    extraCharacters = extraCodepoints;
    rebuildAtlas();
}

const std::string& currentFontId() { return fontId; }

ImFont* headingFont() { return heading; }

}  // namespace UiFonts
