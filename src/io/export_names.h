// File names made from text we do not control (texture, material, model,
// theme and palette names, loaded file stems, the export name template), the
// export name template itself, URI escaping for glTF, and the engine folder
// layouts. Everything here is pure and safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The export folder layouts, numbered as the export choices hold them. The
// layout also picks the engine import files: Unity and Godot get one.
enum class EngineLayoutId : int32_t {
    Custom = 0,
    Unity = 1,
    Godot = 2,
    Unreal = 3,
    Blender = 4,
};
constexpr int32_t engineLayoutCount = 5;

// One row of the layout table.
struct EngineLayout {
    EngineLayoutId value;
    const char* caption;        // names the layout in text (English)
    const char* word;           // stored and typed: "custom", "unity", "godot", "unreal", "blender"
    const char* menuItem;       // the Folder Layout menu's item (English)
    const char* menuHelp;       // shown on hovering that item; null when none
    const char* textureFolder;  // under the export folder; empty: the folder itself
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

constexpr size_t MaxFileNameBytes = 80;
constexpr size_t MaxTemplateBytes = 120;

// Every layout, in number order.
std::span<const EngineLayout> engineLayouts();
// The row of this layout, or the Custom row for a number outside the table.
const EngineLayout& engineLayoutRow(EngineLayoutId layout);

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

// "unity", "godot", "unreal", "blender", or "custom" for any other number.
const char* engineLayoutName(EngineLayoutId layout);
// Exact, case-sensitive; any other text is Custom.
EngineLayoutId parseEngineLayout(std::string_view text);

std::string engineTextureFolder(const std::string& baseFolder, EngineLayoutId layout);
std::string engineModelFolder(const std::string& baseFolder, EngineLayoutId layout);

}  // namespace ExportNames
