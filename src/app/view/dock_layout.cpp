/*
 * Builds, measures, checks and saves the tree of dock columns. Nodes live in one vector and name
 * their children by index. split appends two nodes and turns a leaf into their parent, so children
 * always come after the node they split. buildDefault shapes the tree from widths in font-scaled
 * units, nodeRects walks it from the root to give each node a rectangle, and isValid checks a tree
 * read back through parseNodeLine. The tab helpers find windows in leaves by their drawn names.
 */
#include "app/view/dock_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gpu/ui_units.h"

namespace DockLayout {

namespace {

// isValid requires each of these four windows exactly once.
constexpr const char* knownWindows[] = {settingsWindow, texturesWindow, modelWindow, imageWindow};

bool isKnownWindow(std::string_view name) {
    return std::any_of(std::begin(knownWindows), std::end(knownWindows),
                       [&](const char* known) { return name == known; });
}

Node leaf(std::vector<std::string> windows) {
    Node node;
    node.windows = std::move(windows);
    return node;
}

// Splits leaf `index`: its windows move nowhere (the caller docks into the
// children); returns {first, second}.
std::pair<int, int> split(Layout& layout, int index, float share) {
    const int first = static_cast<int>(layout.nodes.size());
    layout.nodes.push_back(Node{});
    layout.nodes.push_back(Node{});
    // The reference is taken after both push_backs, because they may reallocate the vector and
    // would leave an earlier reference dangling.
    Node& node = layout.nodes[static_cast<size_t>(index)];
    node.first = first;
    node.second = first + 1;
    node.share = share;
    node.windows.clear();
    return {first, first + 1};
}

void fillRects(const Layout& layout, int index, const Rect& area, const std::vector<std::string>* shown,
               std::vector<Rect>& rects) {
    rects[static_cast<size_t>(index)] = area;
    const Node& node = layout.nodes[static_cast<size_t>(index)];
    if (!node.isSplit()) return;
    // Rounding keeps column edges on whole pixels: width 1001 at share 0.5 gives 501 and 500.
    float firstWidth = std::clamp(std::round(area.width * node.share), 0.0f, area.width);
    if (shown) {
        const bool first = holdsShown(layout, node.first, *shown);
        const bool second = holdsShown(layout, node.second, *shown);
        // When both sides or neither side holds a shown window, the share stands.
        if (first && !second) firstWidth = area.width;
        if (!first && second) firstWidth = 0.0f;
    }
    fillRects(layout, node.first, Rect{area.x, area.y, firstWidth, area.height}, shown, rects);
    fillRects(layout, node.second, Rect{area.x + firstWidth, area.y, area.width - firstWidth, area.height}, shown,
              rects);
}

bool parseInt(std::string_view text, int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole field must be consumed, so "12x" and an empty field both fail.
    return ec == std::errc() && end == text.data() + text.size();
}

bool parseFloat(std::string_view text, float& out) {
    // from_chars for floats is missing from some standard libraries here.
    const std::string copy(text);
    char* end = nullptr;
    out = std::strtof(copy.c_str(), &end);
    // An empty field, trailing characters and an infinite or NaN result are all rejected.
    return !copy.empty() && end == copy.c_str() + copy.size() && std::isfinite(out);
}

}  // namespace

Layout buildDefault(float w, float h, float fontSize) {
    (void)h;  // every split divides the width; the height is the dock space's
    const float unit = UiUnits::unitForFontSize(fontSize);
    Layout layout;
    layout.nodes.push_back(Node{});
    // At unit 1 and w 1280, 320/1280 gives 0.25, so the main side keeps 0.75. The max guards
    // against a zero width.
    const float settingsShare = std::min((320.0f * unit) / std::max(1.0f, w), 0.5f);
    auto [main, right] = split(layout, 0, 1.0f - settingsShare);
    layout.nodes[static_cast<size_t>(right)] = leaf({settingsWindow});

    // rem is the width left of Settings. It is at least 1 so that the divisions below stay finite.
    const float rem = std::max(w - 320.0f * unit, 1.0f);
    const float tex = 220.0f * unit;
    // At unit 1 this needs 0.75 × 220 = 165 ≤ 0.4 × rem, that is rem ≥ 412.5. Below that, all
    // three windows share one leaf as tabs.
    if (0.75f * tex > 0.4f * rem) {
        layout.nodes[static_cast<size_t>(main)] = leaf({modelWindow, imageWindow, texturesWindow});
        return layout;
    }
    // At rem 960, Textures gets 220/960 ≈ 0.229 of the main side.
    auto [texturesNode, rest] = split(layout, main, std::min(tex / rem, 0.4f));
    layout.nodes[static_cast<size_t>(texturesNode)] = leaf({texturesWindow});
    if (w >= 1500.0f) {
        // The 3D column is (rem − tex/2)/2 wide. At w 1600 and unit 1, rem is 1280, so 3D takes
        // 585 of the 1060 left, and v ≈ 0.552.
        const float v = std::clamp(((rem - tex / 2.0f) / 2.0f) / std::max(rem - tex, 1.0f), 0.0f, 1.0f);
        auto [modelNode, imageNode] = split(layout, rest, v);
        layout.nodes[static_cast<size_t>(modelNode)] = leaf({modelWindow});
        layout.nodes[static_cast<size_t>(imageNode)] = leaf({imageWindow});
    } else {
        layout.nodes[static_cast<size_t>(rest)] = leaf({modelWindow, imageWindow});
    }
    return layout;
}

Layout rebuildDefaultKeepingTabs(const Layout& old, float w, float h, float fontSize) {
    Layout layout = buildDefault(w, h, fontSize);
    // A column alone in its node says nothing about which tab to show.
    for (const Node& node : old.nodes) {
        // If two old selections land in one new leaf, the later node's choice wins.
        if (node.windows.size() < 2 || node.selected < 0 || node.selected >= static_cast<int>(node.windows.size()))
            continue;
        selectTab(layout, node.windows[static_cast<size_t>(node.selected)]);
    }
    return layout;
}

std::vector<Rect> nodeRects(const Layout& layout, const Rect& area, const std::vector<std::string>* shown) {
    std::vector<Rect> rects(layout.nodes.size());
    // An empty layout gives an empty vector.
    if (!layout.nodes.empty()) fillRects(layout, 0, area, shown, rects);
    return rects;
}

bool holdsShown(const Layout& layout, int node, const std::vector<std::string>& shown) {
    if (node < 0 || node >= static_cast<int>(layout.nodes.size())) return false;
    const Node& n = layout.nodes[static_cast<size_t>(node)];
    if (n.isSplit()) return holdsShown(layout, n.first, shown) || holdsShown(layout, n.second, shown);
    return std::any_of(n.windows.begin(), n.windows.end(), [&](const std::string& window) {
        return std::find(shown.begin(), shown.end(), window) != shown.end();
    });
}

bool isValid(const Layout& layout) {
    const int count = static_cast<int>(layout.nodes.size());
    if (count == 0) return false;
    std::vector<int> reached(layout.nodes.size(), 0);
    std::vector<std::string_view> seen;
    // Depth-first walk from the root with an explicit stack; reached counts the visits to each
    // node.
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const int index = stack.back();
        stack.pop_back();
        // A second visit means a cycle or a child shared by two splits.
        if (reached[static_cast<size_t>(index)]++) return false;
        const Node& node = layout.nodes[static_cast<size_t>(index)];
        if (node.isSplit()) {
            // isSplit already makes first nonnegative. A split also needs an in-range second and
            // no windows of its own.
            if (node.first >= count || node.second < 0 || node.second >= count || !node.windows.empty()) return false;
            if (!(node.share > 0.0f && node.share < 1.0f)) return false;
            stack.push_back(node.first);
            stack.push_back(node.second);
            continue;
        }
        // A leaf may not have a second child without a first.
        if (node.second >= 0) return false;
        // An empty leaf is allowed, and its selected is not checked.
        if (!node.windows.empty() && (node.selected < 0 || node.selected >= static_cast<int>(node.windows.size())))
            return false;
        for (const std::string& window : node.windows) {
            if (!isKnownWindow(window) || std::find(seen.begin(), seen.end(), window) != seen.end()) return false;
            seen.push_back(window);
        }
    }
    // Every docked window needs a column; nodes the root does not reach
    // would be saved and never shown.
    return seen.size() == std::size(knownWindows) &&
           std::all_of(reached.begin(), reached.end(), [](int n) { return n == 1; });
}

bool isKeepable(const Layout& layout) { return isValid(layout) && layout.nodes[0].isSplit(); }

int leafOf(const Layout& layout, std::string_view window) {
    for (size_t i = 0; i < layout.nodes.size(); ++i) {
        const std::vector<std::string>& windows = layout.nodes[i].windows;
        if (std::find(windows.begin(), windows.end(), window) != windows.end()) return static_cast<int>(i);
    }
    return -1;
}

std::vector<std::string> shownTabs(const Layout& layout, int node, const std::vector<std::string>& shown) {
    std::vector<std::string> tabs;
    if (node < 0 || node >= static_cast<int>(layout.nodes.size())) return tabs;
    for (const std::string& window : layout.nodes[static_cast<size_t>(node)].windows)
        if (std::find(shown.begin(), shown.end(), window) != shown.end()) tabs.push_back(window);
    return tabs;
}

int visibleTab(const Layout& layout, int node, const std::vector<std::string>& tabs) {
    if (tabs.empty() || node < 0 || node >= static_cast<int>(layout.nodes.size())) return -1;
    const Node& n = layout.nodes[static_cast<size_t>(node)];
    if (n.selected >= 0 && n.selected < static_cast<int>(n.windows.size())) {
        const auto it = std::find(tabs.begin(), tabs.end(), n.windows[static_cast<size_t>(n.selected)]);
        if (it != tabs.end()) return static_cast<int>(it - tabs.begin());
    }
    return 0;
}

bool selectTab(Layout& layout, std::string_view window) {
    const int node = leafOf(layout, window);
    if (node < 0) return false;
    Node& n = layout.nodes[static_cast<size_t>(node)];
    // leafOf found the window in this leaf, so find never returns end here.
    n.selected = static_cast<int>(std::find(n.windows.begin(), n.windows.end(), window) - n.windows.begin());
    return true;
}

float dragShare(float totalWidth, float share, float delta, float minWidth) {
    if (totalWidth <= 0.0f) return share;
    // least is capped at half the total so the clamp's bounds never cross. With total 600, share
    // 0.5, delta +250 and minimum 100, 550 clamps to 500, giving share 0.8333.
    const float least = std::min(minWidth, totalWidth / 2.0f);
    const float width = std::clamp(totalWidth * share + delta, least, totalWidth - least);
    // The share stays strictly inside 0 and 1, as isValid requires.
    return std::clamp(width / totalWidth, 0.001f, 0.999f);
}

std::vector<std::string> serialize(const Layout& layout) {
    std::vector<std::string> lines;
    for (const Node& node : layout.nodes) {
        char head[96];
        // The root of a split default writes as "Node=1,2,0.750000,0", and each window follows
        // with a leading bar.
        std::snprintf(head, sizeof head, "Node=%d,%d,%.6f,%d", node.first, node.second, double(node.share),
                      node.selected);
        std::string line = head;
        for (const std::string& window : node.windows) line += "|" + window;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::optional<Node> parseNodeLine(std::string_view line) {
    constexpr std::string_view prefix = "Node=";
    if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
    line.remove_prefix(prefix.size());
    const size_t bar = line.find('|');
    // head is everything before the first bar, or the whole line when there are no windows.
    const std::string_view head = line.substr(0, bar);
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = head.find(',', start);
        // Empty fields are kept, so "1,,2,0" gives four fields and then fails on the empty one.
        fields.push_back(head.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    Node node;
    if (fields.size() != 4 || !parseInt(fields[0], node.first) || !parseInt(fields[1], node.second) ||
        !parseFloat(fields[2], node.share) || !parseInt(fields[3], node.selected))
        return std::nullopt;
    // No bar means a leaf with no windows. A trailing bar adds an empty window name, which isValid
    // rejects as unknown.
    if (bar != std::string_view::npos) {
        std::string_view rest = line.substr(bar + 1);
        while (true) {
            const size_t next = rest.find('|');
            node.windows.emplace_back(rest.substr(0, next));
            if (next == std::string_view::npos) break;
            rest.remove_prefix(next + 1);
        }
    }
    return node;
}

}  // namespace DockLayout
