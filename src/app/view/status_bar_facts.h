// What the status bar shows and how it makes room, without drawing: the
// processing state, the document name, the selected texture's facts (export
// size, colours, bits per pixel, PS1 video memory, zoom) and the plan that
// drops facts (memory, bits, zoom, colours, in that order) and cuts the
// message when the bar is too narrow. Recomputed every frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct Document;
struct ExportOptions;
struct Document;

namespace StatusBarFacts {

// The facts in drawing order; the drop order is another.
enum class Fact : int { Size = 0, Colors = 1, Bits = 2, Memory = 3, Zoom = 4, Count };
constexpr size_t factCount = size_t(Fact::Count);
constexpr size_t at(Fact fact) { return size_t(fact); }  // a fact's place in the arrays below

struct Facts {
    const char* state = "Ready";  // English: "Processing", "Queued" or "Ready"
    std::string name;
    std::array<std::string, factCount> texts;  // empty: not shown
    bool overPage = false;  // the memory fact's texture exceeds one texture page
};

// "PS1 VRAM %.1f KiB" below 1,048,576 bytes, else "PS1 VRAM %.1f MiB".
std::string memoryText(int64_t bytes);
// "Colors: %d", or "Colors: %d+" from 65,536 on; empty for 0 (not counted).
std::string colorsText(int count);

// The open model's statistics, the tooltip of the document name: "Meshes:
// %d, vertices: %lld, triangles: %lld, materials: %d, textures: %d" (sums
// over the meshes, 64-bit); empty without a model.
std::string modelStatsText(const Document& document);

// Gathers every fact from the document and the export options; the zoom
// shows when the image view is visible and its zoom is above 0.
Facts gather(const Document& document, const ExportOptions& exportOptions, bool imageViewVisible, float zoom);

// Widths the plan needs, in pixels (0 for what is not shown).
struct Widths {
    float content = 0.0f;  // the bar's content width
    float unit = 1.0f;     // one 18-px unit: font size / 18
    float separator = 0.0f;
    float state = 0.0f;    // the widest state text
    std::array<float, factCount> facts{};
    float folderButton = 0.0f;
    float actionButton = 0.0f;
    float detailsButton = 0.0f;  // always measured
    float message = 0.0f;        // 0: no message shown
    float name = 0.0f;
};

struct Plan {
    std::array<bool, factCount> keep{};
    float room = 0.0f;
    float messageWidth = 0.0f;  // as shown (cut or whole)
    bool cut = false;           // the message is cut and "Details" follows
    bool showName = false;
    float nameWidth = 0.0f;     // the name's shown width
    float messageStart = 0.0f;  // from the content's left edge
};

Plan plan(const Widths& widths, bool messageShown);

}  // namespace StatusBarFacts
