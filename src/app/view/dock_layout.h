// The main window's column layout, kept by our own layer since the UI library
// has no docking: a tree of nodes in which a split node divides its width
// between two children and a leaf holds one or more windows shown as tabs.
// Windows are named as they are drawn ("Settings###Settings"). Everything
// here is plain data and arithmetic; the drawing layer places the windows
// at the rectangles computed here, every frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DockLayout {

inline constexpr const char* settingsWindow = "Settings###Settings";
inline constexpr const char* texturesWindow = "Textures###Textures";
inline constexpr const char* modelWindow = "3D###3D";
inline constexpr const char* imageWindow = "Image###Image";

struct Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    bool operator==(const Rect&) const = default;
};

// A split node has both children (indices into Layout::nodes); a leaf has
// none and holds its windows in tab order.
struct Node {
    int first = -1;
    int second = -1;
    float share = 0.5f;  // the first (left) child's fraction of the width
    std::vector<std::string> windows;
    int selected = 0;  // index into windows: the tab shown
    bool isSplit() const { return first >= 0; }
    bool operator==(const Node&) const = default;
};

// nodes[0] is the root; an empty layout has no nodes.
struct Layout {
    std::vector<Node> nodes;
    bool operator==(const Layout&) const = default;
};

// The default layout for a dock space of width w and height h (pixels) at
// font size F: Settings on the right (320 units, at most half), Textures on
// the left (220 units) when 0.75 of it fits in 0.4 of the rest, 3D and Image
// side by side from w = 1500 px (not scaled), else as tabs, 3D first.
Layout buildDefault(float w, float h, float fontSize);

// The default layout for a new dock-space size, each shared column showing
// the tab `old` showed there: what a default layout the user has not
// reshaped becomes when the window is resized, so that a narrow window gets
// its columns as tabs and its Settings column keeps its width.
Layout rebuildDefaultKeepingTabs(const Layout& old, float w, float h, float fontSize);

// Each node's rectangle, indexed like the nodes, for the dock space `area`.
// A split's first child is round(width x share) wide, the second the rest.
// With `shown` (the windows drawn this frame), a side holding none of them
// gives its width to the other side, as empty dock nodes do; it keeps a
// rectangle of no width at its edge.
std::vector<Rect> nodeRects(const Layout& layout, const Rect& area, const std::vector<std::string>* shown = nullptr);

// True when leaf or subtree `node` holds one of the `shown` windows.
bool holdsShown(const Layout& layout, int node, const std::vector<std::string>& shown);

// True when the tree is well formed: children in range, each node reached
// once from the root, shares strictly between 0 and 1, each of the four
// docked windows in exactly one leaf, no unknown window, selections in range.
bool isValid(const Layout& layout);

// A saved layout is kept only when it is valid and its root is split; a
// single unsplit node (or nothing) gets the default layout.
bool isKeepable(const Layout& layout);

// The leaf holding `window`, or -1.
int leafOf(const Layout& layout, std::string_view window);

// The windows of leaf `node` that are drawn this frame (tab order kept),
// from the names in `shown`.
std::vector<std::string> shownTabs(const Layout& layout, int node, const std::vector<std::string>& shown);

// The tab of `tabs` that is visible: the node's selected window when it is
// among them, else the first; -1 when `tabs` is empty.
int visibleTab(const Layout& layout, int node, const std::vector<std::string>& tabs);

// Makes `window` its leaf's selected tab; false when no leaf holds it.
bool selectTab(Layout& layout, std::string_view window);

// The split's new share after its divider moved by `delta` pixels, keeping
// each side at least `minWidth` (or half the width when that is less).
float dragShare(float totalWidth, float share, float delta, float minWidth);

// The text form saved in the layout file: one node per line in index order,
// "Node=<first>,<second>,<share>,<selected>" followed by "|<window>" for
// each tab. parseNodeLine gives nothing for a line it cannot read; whether
// the nodes read make a tree is isValid's question.
std::vector<std::string> serialize(const Layout& layout);
std::optional<Node> parseNodeLine(std::string_view line);

}  // namespace DockLayout
