// What the status bar shows and how it makes room, without drawing: the
// processing state, the document name, the selected texture's facts (export
// size, colours, bits per pixel, PS1 video memory, zoom) and the plan that
// drops facts (memory, bits, zoom, colours, in that order) and cuts the
// message when the bar is too narrow. Recomputed every frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct AppState;
struct Document;

namespace StatusBarFacts {

// The facts in drawing order; the drop order is another.
namespace Fact {
constexpr int Size = 0;
constexpr int Colors = 1;
constexpr int Bits = 2;
constexpr int Memory = 3;
constexpr int Zoom = 4;
constexpr int Count = 5;
}  // namespace Fact

struct Facts {
    const char* state = "Ready";  // English: "Processing", "Queued" or "Ready"
    std::string name;
    std::array<std::string, Fact::Count> texts;  // empty: not shown
    bool overPage = false;  // the memory fact's texture exceeds one texture page
};

// "PS1 VRAM %.1f KB" below 1,048,576 bytes, else "PS1 VRAM %.1f MB".
std::string memoryText(int64_t bytes);
// "Colors: %d", or "Colors: %d+" from 65,536 on; empty for 0 (not counted).
std::string colorsText(int count);

// The open model's statistics, the tooltip of the document name: "Meshes:
// %d, vertices: %lld, triangles: %lld, materials: %d, textures: %d" (sums
// over the meshes, 64-bit); empty without a model.
std::string modelStatsText(const Document& document);

// Gathers every fact from the state; the zoom shows when the image view is
// visible and its zoom is above 0.
Facts gather(const AppState& state, bool imageViewVisible, float zoom);

// Widths the plan needs, in pixels (0 for what is not shown).
struct Widths {
    float content = 0.0f;  // the bar's content width
    float unit = 1.0f;     // one 18-px unit: font size / 18
    float separator = 0.0f;
    float state = 0.0f;    // the widest state text
    std::array<float, Fact::Count> facts{};
    float folderButton = 0.0f;
    float actionButton = 0.0f;
    float detailsButton = 0.0f;  // always measured
    float message = 0.0f;        // 0: no message shown
    float name = 0.0f;
};

struct Plan {
    std::array<bool, Fact::Count> keep{};
    float room = 0.0f;
    float messageWidth = 0.0f;  // as shown (cut or whole)
    bool cut = false;           // the message is cut and "Details" follows
    bool showName = false;
    float nameWidth = 0.0f;     // the name's shown width
    float messageStart = 0.0f;  // from the content's left edge
};

Plan plan(const Widths& widths, bool messageShown);

}  // namespace StatusBarFacts
