// The Settings window: a search field, the settings sections of the active
// texture in a scrolling region, and the export row. Rows edit the texture's
// settings in place; the change tracking (app/view/settings_window_rules.h) turns
// each continuous edit into one undo step and queues the texture.
// User-interface thread only, inside a UI frame.
#pragma once

#include <functional>

#include "app/settings/looks_section.h"
#include "app/view/settings_window_rules.h"
#include "doc/undo_history.h"
#include "palettes/palette_library.h"
#include "palettes/preset_store.h"

struct AppState;

struct SettingsPanel {
    bool scrollbarShown = false;  // the region had something to scroll last frame
    LooksPanel looks;             // the Looks section and the gallery; Advanced edits its seed
    SettingsWindowRules::EditTracker tracker;
    char lastSearch[64] = {};
    // The palette library's block under "Palette" in Colors, given the list
    // height; true when it changed the texture. Empty: the plain list.
    std::function<bool(float listHeight)> paletteBlock;
};

namespace SettingsPanelUi {

// Everything inside the already begun window "Settings###Settings".
void drawContents(SettingsPanel& panel, AppState& state, const PaletteLibrary& library, PresetStore& presets,
                  UndoHistory& history);
void drawExportRow(AppState& state, const TextureEntry& texture);
// The Looks section above the scrolling region; true when it applied a
// change as its own undo step.
bool drawLooksSection(LooksPanel& looks, AppState& state, const PaletteLibrary& library, PresetStore& presets,
                      UndoHistory& history);

// A little space, then the translated heading dimmed; the look combo and
// the look gallery head their categories with it.
void drawLookCategoryHeading(const char* label);

// The sections; `handled` is only ever set.
void drawSize(AppState& state, TextureEntry& texture, UndoHistory& history);
void drawColors(AppState& state, TextureEntry& texture, const PaletteLibrary& library, UndoHistory& history,
                bool& handled, const std::function<bool(float listHeight)>& paletteBlock = {});
void drawAdjust(TextureEntry& texture);
void drawOutline(TextureEntry& texture);
void drawEffects(TextureEntry& texture);
void drawAdvanced(SettingsPanel& panel, AppState& state, TextureEntry& texture, const PaletteLibrary& library,
                  UndoHistory& history, bool& handled);
void drawReplaceRules(AppState& state, TextureEntry& texture, UndoHistory& history);

}  // namespace SettingsPanelUi
