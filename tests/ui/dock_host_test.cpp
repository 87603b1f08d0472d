// The column layout saved in and read from the window settings file.
#include "ui/dock_host.h"

#include <gtest/gtest.h>

#include <string>

#include "headless_ui.h"

namespace {

// Builds the default layout for a 1280 by 692 space into `host`, selects the image window, and
// returns the settings text; the handler is registered first so that the dock section is written
// at all.
std::string savedText(DockHost& host) {
    HeadlessUi ui;
    DockHostUi::registerSettingsHandler(host);
    DockHostUi::buildDefault(host, 1280, 692, 18);
    DockHostUi::selectWindow(host, DockLayout::imageWindow);
    size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    return std::string(text, size);
}

// The handler is registered on the fresh host before loading, so the section's lines land in this
// host rather than in the one that wrote them.
DockHost readBack(const std::string& text) {
    DockHost host;
    HeadlessUi ui;
    DockHostUi::registerSettingsHandler(host);
    ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
    return host;
}

TEST(DockHost, LayoutSurvivesTheSettingsFile) {
    DockHost written;
    const std::string text = savedText(written);
    EXPECT_NE(text.find("[QuorvelDock][Main]\n"), std::string::npos) << text;
    const DockHost read = readBack(text);
    EXPECT_TRUE(read.readFromFile);
    EXPECT_TRUE(DockHostUi::savedLayoutKeepable(read));
    ASSERT_EQ(read.layout.nodes.size(), written.layout.nodes.size());
    // leafOf gives a negative index when no leaf holds the window, so the assertion guards the
    // indexing below.
    const int node = DockLayout::leafOf(read.layout, DockLayout::imageWindow);
    ASSERT_GE(node, 0);
    EXPECT_EQ(read.layout.nodes[size_t(node)].windows[size_t(read.layout.nodes[size_t(node)].selected)],
              DockLayout::imageWindow);
}

TEST(DockHost, DamagedOrStackedLayoutIsNotKept) {
    DockHost written;
    const std::string text = savedText(written);
    struct Case {
        const char* name;
        std::string text;
        bool read, keepable;
    };
    std::string unknownLine = text;
    // An unknown key placed before the first node line must make the whole read fail, not be
    // skipped.
    unknownLine.insert(text.find("Node="), "Zoom=3\n");
    // Cutting at the last "Node=" drops the final node, so the node count no longer matches.
    std::string truncated = text.substr(0, text.rfind("Node="));
    // All four windows stacked in one node: the text reads cleanly, yet savedLayoutKeepable
    // refuses it.
    const std::string stacked =
        "[QuorvelDock][Main]\nNode=-1,-1,0.5,0|Settings###Settings|Textures###Textures|3D###3D|Image###Image\n";
    const std::vector<Case> cases = {
        {"as written", text, true, true},
        {"a line it cannot read", unknownLine, false, false},
        {"a node missing", truncated, false, false},
        {"one stacked node", stacked, true, false},
        {"no layout entry", "[Window][Debug##Default]\nPos=60,60\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DockHost read = readBack(c.text);
        EXPECT_EQ(read.readFromFile, c.read);
        EXPECT_EQ(DockHostUi::savedLayoutKeepable(read), c.keepable);
    }
}

// The default layout follows the window until the user reshapes it; the
// mark that says so is kept in the settings file.
TEST(DockHost, DefaultLayoutFollowsTheWindowUntilReshaped) {
    // Lays the layout out at the host's builtWidth and a height of 600, and takes the width of the
    // settings window's leaf.
    const auto settingsWidth = [](const DockHost& host) {
        const int node = DockLayout::leafOf(host.layout, DockLayout::settingsWindow);
        return DockLayout::nodeRects(host.layout, DockLayout::Rect{0, 0, host.builtWidth, 600})[size_t(node)].width;
    };
    const auto sharesModelAndImage = [](const DockHost& host) {
        return DockLayout::leafOf(host.layout, DockLayout::modelWindow) ==
               DockLayout::leafOf(host.layout, DockLayout::imageWindow);
    };
    {
        SCOPED_TRACE("built, then made narrow");
        DockHost host;
        HeadlessUi ui;
        DockHostUi::buildDefault(host, 1600, 840, 18);
        EXPECT_FALSE(sharesModelAndImage(host));
        // At 1000 wide the model and image windows fall into one leaf, and the settings column is
        // 320.
        DockHostUi::followDockSpace(host, 1000, 540, 18);
        EXPECT_TRUE(sharesModelAndImage(host));
        EXPECT_FLOAT_EQ(settingsWidth(host), 320.0f);
        DockHostUi::followDockSpace(host, 0, 0, 18);  // minimised: kept as it is
        EXPECT_FLOAT_EQ(host.builtWidth, 1000.0f);
    }
    {
        SCOPED_TRACE("the saved mark comes back; without it a saved layout stays");
        DockHost written;
        const std::string text = savedText(written);
        // The follow mark sits directly after the section header, before any node line.
        EXPECT_NE(text.find("[QuorvelDock][Main]\nDefault=1\nNode="), std::string::npos) << text;
        DockHost read = readBack(text);
        EXPECT_TRUE(read.followsDockSpace);
        {
            HeadlessUi ui;
            DockHostUi::followDockSpace(read, 1920, 1052, 18);
        }
        EXPECT_FALSE(sharesModelAndImage(read));
        std::string unmarked = text;
        // Removes exactly the 10 characters of "Default=1\n", leaving the nodes untouched.
        unmarked.erase(unmarked.find("Default=1\n"), 10);
        DockHost kept = readBack(unmarked);
        EXPECT_TRUE(DockHostUi::savedLayoutKeepable(kept));
        EXPECT_FALSE(kept.followsDockSpace);
        const DockLayout::Layout before = kept.layout;
        {
            HeadlessUi ui;
            DockHostUi::followDockSpace(kept, 1920, 1052, 18);
        }
        // Without the mark, following a larger space leaves the saved layout exactly as it was
        // read.
        EXPECT_EQ(kept.layout, before);
    }
}

}  // namespace
