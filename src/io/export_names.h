// File names made from text we do not control (texture, material, model,
// theme and palette names, loaded file stems, the export name template), the
// export name template itself, URI escaping for glTF, and the engine folder
// layouts. Everything here is pure and safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One export folder layout. The id also picks the engine import files:
// 1 Unity, 2 Godot.
struct EngineLayout {
    int32_t id;
    const char* caption;
    const char* textureFolder;
    const char* modelFolder;
};

// The values the four placeholders of the export name template take.
struct NameTemplateValues {
    std::string model;
    std::string material;
    std::string map;
    std::string name;
};

namespace ExportNames {

constexpr int LayoutCustom = 0;
constexpr int LayoutUnity = 1;
constexpr int LayoutGodot = 2;
constexpr int LayoutUnreal = 3;
constexpr int LayoutBlender = 4;

constexpr size_t MaxFileNameBytes = 80;
constexpr size_t MaxTemplateBytes = 120;

// The five layouts in id order.
const EngineLayout* engineLayouts();
constexpr int EngineLayoutCount = 5;
// The row with this id, or the Custom row for an unknown id.
const EngineLayout& engineLayoutRow(int id);

// Length (1..4) of the well-formed UTF-8 sequence at `pos`, or 0.
int utf8SequenceLength(std::string_view text, size_t pos);

// Every byte a file name may not hold (separators, wildcards, control bytes,
// broken UTF-8) as "_", cut to 80 bytes without cutting a character. For a
// piece that goes inside a file name, such as a suffix: its edges are kept.
std::string replaceUnsafeFileBytes(std::string_view text);

// A single path component of at most 80 bytes that never cuts a character;
// `fallback` when nothing is left, with "_" after a reserved device name.
std::string sanitizeFileName(std::string_view text, const char* fallback);

// The name without one trailing image extension (.png .jpg .jpeg .bmp .tga .gif).
std::string stripImageExtension(std::string_view name);

std::string safeFileStem(std::string_view name, const char* fallback);

// The template text that settings, projects and the editor keep: at most 120
// bytes, no control characters, no broken UTF-8.
std::string cleanNameTemplate(std::string_view text);

// The template with "{model}", "{material}", "{map}" and "{name}" filled in; an
// empty value drops one neighbouring separator. Sanitised, fallback "texture".
std::string expandNameTemplate(std::string_view nameTemplate, const NameTemplateValues& values);

// Every byte but letters, digits and "-._~/" as "%XX".
std::string percentEncodeUri(std::string_view text);

// The first entry equal to `text`, or `end`.
const char* const* findCString(const char* const* begin, const char* const* end, std::string_view text);

std::string joinFolder(const std::string& folder, const char* name);

// "unity", "godot", "unreal", "blender", or "custom" for any other id.
const char* engineLayoutName(int id);
// Exact, case-sensitive: 1..4, or 0.
int parseEngineLayout(std::string_view text);

std::string engineTextureFolder(const std::string& baseFolder, int layoutId);
std::string engineModelFolder(const std::string& baseFolder, int layoutId);

}  // namespace ExportNames
