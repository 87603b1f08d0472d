// The record of the main window's frame: what drawMainUi keeps between
// frames. The windows' own records join here as their windows arrive.
#pragma once

#include <functional>
#include <string>

#include "app/view/focus_view.h"
#include "app/view/image_view_state.h"
#include "ui/budget_panel.h"
#include "ui/dock_host.h"
#include "ui/main_menu_bar.h"
#include "ui/model_view.h"
#include "ui/settings_window.h"
#include "ui/textures_panel.h"

struct UiPanels {
    float appliedUiScale = 0.0f;  // 0: the first frame applies the scale
    FocusView::Mode focusMode = FocusView::Off;
    bool lastHoveredImage = false;  // the pointer was last over the image view (else the 3D view)
    std::string focusTarget;    // a window still to be brought to the front
    int focusAttempts = 0;      // frames on which focusTarget was not found yet
    bool layoutRebuildPending = false;
    bool layoutStarted = false;
    DockHost dock;              // the column layout and its splitters
    ImageViewState imageView;
    ModelViewPanel modelView;
    TexturesPanelState texturesPanel;
    BudgetPanelState budgetPanel;
    SettingsPanel settings;
    MainMenuBar::MenuBarState menuBar;
    // The palette library's block of the Settings window, from the tool
    // windows' layer; empty: the plain list.
    std::function<bool(Application&, float listHeight)> paletteBlock;
};
