/*
 * Checks the dock layout rules: the default layout built from window width, height and font size,
 * and when a saved layout is valid or worth keeping. It also checks the text lines a layout saves
 * and parses, the choice of the visible tab, the width that undrawn columns hand on, the rebuild
 * after a resize, and divider drags. The columns helper turns the rects from nodeRects into leaf
 * columns sorted left to right, so each table row can compare windows and widths. The widths in
 * the tables are exact values for the given sizes.
 */
#include "app/view/dock_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using DockLayout::Layout;
using DockLayout::Rect;

// The width of each window's column and the windows sharing it as tabs.
struct Column {
    std::vector<std::string> windows;
    float x, width;
};

// nodeRects returns one rect per node, in node order. Split nodes are skipped because only leaves
// hold windows. The result is sorted by x because node order need not match screen order.
std::vector<Column> columns(const Layout& layout, float w, float h) {
    const std::vector<Rect> rects = DockLayout::nodeRects(layout, Rect{0, 0, w, h});
    std::vector<Column> out;
    for (size_t i = 0; i < layout.nodes.size(); ++i)
        if (!layout.nodes[i].isSplit()) out.push_back({layout.nodes[i].windows, rects[i].x, rects[i].width});
    std::sort(out.begin(), out.end(), [](const Column& a, const Column& b) { return a.x < b.x; });
    return out;
}

TEST(DockLayout, DefaultLayoutTable) {
    const std::string s = DockLayout::settingsWindow, t = DockLayout::texturesWindow, m = DockLayout::modelWindow,
                      i = DockLayout::imageWindow;
    struct Expected {
        std::vector<std::string> windows;
        float width;
    };
    struct Case {
        const char* name;
        float w, h, font;
        std::vector<Expected> columns;  // left to right
    };
    // At font 18, Textures takes 220 and Settings 320, and the rest goes to 3D and Image. At 1920
    // that rest is 1380 = 745 + 635. At 1280 the 740 left becomes one tabbed column, and 1500 is
    // the first width that splits it. In the 820 case Textures gets 0.4 of the 500 left of
    // Settings, which is 200.
    const std::vector<Case> cases = {
        {"1920 x 1080 at scale 1", 1920, 1052, 18, {{{t}, 220}, {{m}, 745}, {{i}, 635}, {{s}, 320}}},
        {"exactly 1500 splits 3D and Image", 1500, 800, 18, {{{t}, 220}, {{m}, 535}, {{i}, 425}, {{s}, 320}}},
        {"1280 puts 3D and Image in tabs", 1280, 692, 18, {{{t}, 220}, {{m, i}, 740}, {{s}, 320}}},
        {"1000 at scale 2: Settings half, the rest tabs", 1000, 600, 36, {{{m, i, t}, 500}, {{s}, 500}}},
        {"1920 at scale 2 keeps its Textures column", 1920, 1000, 36, {{{t}, 440}, {{m}, 530}, {{i}, 310}, {{s}, 640}}},
        {"no room for a Textures column", 700, 500, 18, {{{m, i, t}, 380}, {{s}, 320}}},
        {"Textures share capped at 0.4", 820, 500, 18, {{{t}, 200}, {{m, i}, 300}, {{s}, 320}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout layout = DockLayout::buildDefault(c.w, c.h, c.font);
        // Every default must be keepable, or it would be thrown away when read back.
        EXPECT_TRUE(DockLayout::isKeepable(layout));
        const std::vector<Column> got = columns(layout, c.w, c.h);
        ASSERT_EQ(got.size(), c.columns.size());
        float x = 0;
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].windows, c.columns[k].windows) << k;
            EXPECT_FLOAT_EQ(got[k].width, c.columns[k].width) << k;
            // The running x checks that the columns start at 0 and touch with no gap or overlap.
            EXPECT_FLOAT_EQ(got[k].x, x) << k;
            x += got[k].width;
        }
    }
}

// Valid means well formed. Keepable also needs a split, so the stacked layout is valid but not
// kept.
TEST(DockLayout, SavedLayoutIsKeptOnlyWhenWellFormedAndSplit) {
    const Layout standard = DockLayout::buildDefault(1920, 1052, 18);
    // Each bad case is the default with exactly one change, so only that change can explain the
    // result.
    auto edited = [&](auto change) {
        Layout copy = standard;
        change(copy);
        return copy;
    };
    Layout stacked;  // all four windows as tabs of one unsplit node
    stacked.nodes.push_back({});
    stacked.nodes[0].windows = {DockLayout::settingsWindow, DockLayout::texturesWindow, DockLayout::modelWindow,
                                DockLayout::imageWindow};
    struct Case {
        const char* name;
        Layout layout;
        bool valid, keepable;
    };
    const std::vector<Case> cases = {
        {"the default", standard, true, true},
        {"nothing saved", Layout{}, false, false},
        {"one unsplit node (stacked)", stacked, true, false},
        {"share of 0", edited([](Layout& l) { l.nodes[0].share = 0.0f; }), false, false},
        {"share of 1", edited([](Layout& l) { l.nodes[0].share = 1.0f; }), false, false},
        {"child out of range", edited([](Layout& l) { l.nodes[0].second = 40; }), false, false},
        {"a node reached twice", edited([](Layout& l) { l.nodes[0].second = l.nodes[0].first; }), false, false},
        {"a window twice", edited([](Layout& l) { l.nodes.back().windows.push_back(DockLayout::modelWindow); }),
         false, false},
        {"an unknown window", edited([](Layout& l) { l.nodes.back().windows.push_back("Batch###Batch"); }), false,
         false},
        {"a window missing", edited([](Layout& l) { l.nodes.back().windows.clear(); }), false, false},
        {"selection out of range", edited([](Layout& l) { l.nodes.back().selected = 3; }), false, false},
        {"split node holding a window",
         edited([](Layout& l) { l.nodes[0].windows.push_back(DockLayout::imageWindow); }), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DockLayout::isValid(c.layout), c.valid);
        EXPECT_EQ(DockLayout::isKeepable(c.layout), c.keepable);
    }
}

// The lines are parsed one at a time, and the nodes they give must match the original in windows
// and share.
TEST(DockLayout, SavedTextRoundTripsAndRefusesBadLines) {
    const Layout layout = DockLayout::buildDefault(1280, 692, 18);
    Layout read;
    for (const std::string& line : DockLayout::serialize(layout)) {
        std::optional<DockLayout::Node> node = DockLayout::parseNodeLine(line);
        ASSERT_TRUE(node) << line;
        read.nodes.push_back(*node);
    }
    ASSERT_EQ(read.nodes.size(), layout.nodes.size());
    for (size_t i = 0; i < read.nodes.size(); ++i) {
        EXPECT_EQ(read.nodes[i].windows, layout.nodes[i].windows);
        // The share is compared with a tolerance because its text form may not keep every bit of
        // the float.
        EXPECT_NEAR(read.nodes[i].share, layout.nodes[i].share, 1e-6);
    }
    // Refused lines: empty, missing fields, a share that is not a number, an extra field, the
    // wrong key, nan, and trailing characters after a number.
    for (const char* bad : {"", "Node=", "Node=1,2,0.5", "Node=1,2,x,0", "Node=1,2,0.5,0,9", "Nodes=1,2,0.5,0",
                            "Node=1,2,nan,0", "Node=1,2,0.5,0x"})
        EXPECT_FALSE(DockLayout::parseNodeLine(bad)) << bad;
}

TEST(DockLayout, TabsFollowTheShownWindowsAndTheSelection) {
    Layout layout = DockLayout::buildDefault(1280, 692, 18);
    // In the 1280 default, the 3D view and the image share one leaf as tabs.
    const int node = DockLayout::leafOf(layout, DockLayout::imageWindow);
    ASSERT_EQ(node, DockLayout::leafOf(layout, DockLayout::modelWindow));
    const std::vector<std::string> both{DockLayout::modelWindow, DockLayout::imageWindow};
    EXPECT_EQ(DockLayout::shownTabs(layout, node, both), both);
    // With no selection made, the first shown tab is visible.
    EXPECT_EQ(DockLayout::visibleTab(layout, node, both), 0);  // the 3D view first
    // A plain image: the 3D view is not drawn, so the image shows alone.
    const std::vector<std::string> imageOnly = DockLayout::shownTabs(layout, node, {DockLayout::imageWindow});
    EXPECT_EQ(imageOnly, std::vector<std::string>{DockLayout::imageWindow});
    EXPECT_EQ(DockLayout::visibleTab(layout, node, imageOnly), 0);
    // Selecting the image moves the visible tab to its index, 1, in the full list. An unknown
    // window name selects nothing and returns false.
    ASSERT_TRUE(DockLayout::selectTab(layout, DockLayout::imageWindow));
    EXPECT_EQ(DockLayout::visibleTab(layout, node, both), 1);
    EXPECT_FALSE(DockLayout::selectTab(layout, "Batch###Batch"));
    // An empty shown list has no visible tab, which is -1.
    EXPECT_EQ(DockLayout::visibleTab(layout, node, {}), -1);
}

// Columns without a drawn window give their width away, as empty dock nodes
// do: a plain image has no 3D view and no Textures window.
TEST(DockLayout, EmptyColumnsGiveTheirWidthAway) {
    // Worked from the 1920 default. With everything drawn, the image starts at 220 + 745 = 965.
    // With Settings only, the image takes 1920 - 320 = 1600. Without Textures, 3D and Image split
    // its 220 between them, so the image ends at 864 + 736 = 1600.
    const Layout layout = DockLayout::buildDefault(1920, 1052, 18);
    const std::string s = DockLayout::settingsWindow, t = DockLayout::texturesWindow, m = DockLayout::modelWindow,
                      i = DockLayout::imageWindow;
    struct Case {
        const char* name;
        std::vector<std::string> shown;
        float imageX, imageWidth;
    };
    const std::vector<Case> cases = {
        {"everything drawn", {s, t, m, i}, 965, 635},
        {"a plain image with Settings", {i, s}, 0, 1600},
        {"the image alone (focus view)", {i}, 0, 1920},
        {"a model with one texture: 3D and Image share the Textures width", {m, i, s}, 864, 736},
        {"nothing drawn keeps the shares", {}, 965, 635},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shown list makes columns without a drawn window give their width away. An empty list
        // keeps the saved shares.
        const std::vector<Rect> rects = DockLayout::nodeRects(layout, Rect{0, 0, 1920, 1052}, &c.shown);
        const Rect& image = rects[size_t(DockLayout::leafOf(layout, i))];
        EXPECT_FLOAT_EQ(image.x, c.imageX);
        EXPECT_FLOAT_EQ(image.width, c.imageWidth);
    }
}

// A default layout resized: the new size's default, each shared column still
// showing the tab it showed. A window made narrow gets 3D and Image as tabs
// and its Settings column at full width.
TEST(DockLayout, ResizedDefaultKeepsTheShownTabs) {
    const std::string s = DockLayout::settingsWindow, t = DockLayout::texturesWindow, m = DockLayout::modelWindow,
                      i = DockLayout::imageWindow;
    struct Case {
        const char* name;
        float fromW, fromFont;
        std::string selectedBefore;  // empty: as built
        float toW, toFont;
        std::vector<std::vector<std::string>> columns;  // left to right
        std::vector<float> widths;
        std::string shownInShared;  // the visible tab of the shared column
    };
    const std::vector<Case> cases = {
        {"1920 made 1000 wide: tabs, Settings keeps 320", 1920, 18, "", 1000, 18, {{t}, {m, i}, {s}}, {220, 460, 320}, m},
        {"the Image tab stays chosen", 1280, 18, i, 1000, 18, {{t}, {m, i}, {s}}, {220, 460, 320}, i},
        {"at scale 2 the Image tab is still the one shown", 1280, 18, i, 1000, 36, {{m, i, t}, {s}}, {500, 500}, i},
        {"widened past 1500: side by side", 1000, 36, t, 1920, 18, {{t}, {m}, {i}, {s}}, {220, 745, 635, 320}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout before = DockLayout::buildDefault(c.fromW, 600, c.fromFont);
        if (!c.selectedBefore.empty()) ASSERT_TRUE(DockLayout::selectTab(before, c.selectedBefore));
        // The layout is rebuilt for the new size, and each shared column keeps the tab that was
        // visible before.
        const Layout after = DockLayout::rebuildDefaultKeepingTabs(before, c.toW, 600, c.toFont);
        EXPECT_TRUE(DockLayout::isKeepable(after));
        const std::vector<Column> got = columns(after, c.toW, 600);
        ASSERT_EQ(got.size(), c.columns.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].windows, c.columns[k]) << k;
            EXPECT_FLOAT_EQ(got[k].width, c.widths[k]) << k;
        }
        // The widened case has no shared column, so there is no tab to check.
        if (c.shownInShared.empty()) continue;
        // The shared column is found through the 3D view, which is in the shared column in every
        // case checked here.
        const int shared = DockLayout::leafOf(after, m);
        const std::vector<std::string>& tabs = after.nodes[size_t(shared)].windows;
        EXPECT_EQ(tabs[size_t(DockLayout::visibleTab(after, shared, tabs))], c.shownInShared);
    }
}

// dragShare moves the share by delta over total and keeps each side at least least wide. For
// example, 0.5 + 100/1000 gives 0.6, and a drag of 900 stops at (1000 - 64)/1000 = 0.936. A node
// narrower than 2 × 64 gets 0.5, and a total of 0 leaves the share unchanged.
TEST(DockLayout, DividerDragKeepsBothSidesOpen) {
    struct Case {
        const char* name;
        float total, share, delta, least, expected;
    };
    const std::vector<Case> cases = {
        {"moves by the drag", 1000, 0.5f, 100, 64, 0.6f},
        {"stops before the right edge", 1000, 0.5f, 900, 64, 0.936f},
        {"stops before the left edge", 1000, 0.5f, -900, 64, 0.064f},
        {"narrow node: each side half", 100, 0.3f, 50, 64, 0.5f},
        {"no width: unchanged", 0, 0.3f, 50, 64, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(DockLayout::dragShare(c.total, c.share, c.delta, c.least), c.expected, 1e-5);
    }
}

}  // namespace
