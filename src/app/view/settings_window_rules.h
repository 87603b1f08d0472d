// The Settings window's logic, testable without a window: turning the edits
// its rows make in place into undo steps (one per continuous edit of a
// control, one per one-frame edit, a double-click reset joining the drag it
// follows), and the rules of single rows (output size, colour levels, the
// colour replacement rules, grid detection, the snapshot buttons, the export
// row's texts). User-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/pixel_grid.h"
#include "core/processing_settings.h"
#include "doc/undo_history.h"

struct Document;
struct ExportOptions;
struct FocusedTool;
struct StatusLine;

namespace SettingsWindowRules {

// The change tracking kept between frames.
struct EditTracker {
    EditSnapshot editStart;    // the texture when the continuous edit began
    int32_t editTexture = -1;  // texture the continuous edit changes
    int32_t editGeneration = 0;
    bool editing = false;
    int32_t lastEditTexture = -1;  // texture of the last continuous edit that changed something
    double lastEditTime = 0.0;     // when it ended
};

// What the frame's user-interface layer says after the sections are drawn.
struct FrameFacts {
    bool handled = false;        // an undoable operation recorded its own step
    bool itemActive = false;     // a control of the window (or a popup above it) is active
    bool doubleClicked = false;  // left button double-clicked this frame
    double now = 0.0;
    double doubleClickTime = 0.30;
};

// After the sections: queues the texture and marks the document dirty when
// its settings differ from `settingsBefore`, and records undo steps. No
// active texture: only an edit under way is ended. An empty `settingsBefore`
// says the window showed no texture when the frame began, so no row edited
// the one active now (a bake made it, and recorded its own step).
void trackChanges(EditTracker& tracker, Document& document, UndoHistory& history,
                  std::optional<ProcessingSettings> settingsBefore, const FrameFacts& facts);

// Colour sections show for albedo and emission maps, or any map processed as
// colour. The notice of the other maps is MapSlots::dataMapNotice.
bool colorSectionsShown(const TextureEntry& texture);

// The reset value of "Pixel size": the automatic size, or 4 without one.
int pixelSizeDefault(const TextureEntry& texture);
// A typed output side pulled into 1..max(source side, 1).
int clampTargetSide(int value, int sourceSide);
// The "32".."256" buttons: both sides min(n, source side).
void applyTargetPreset(ProcessingSettings& settings, int n, int sourceWidth, int sourceHeight);

// "Color levels" skips 1: up from 0 lands on 2, anything else on 0.
int colorLevelsAfterChange(int before, int after);

// "Black point" and "White point" keep 0.01 apart.
float blackPointMaximum(const ProcessingSettings& settings);
float whitePointMinimum(const ProcessingSettings& settings);

// The colour replacement rules by one index 0..7.
int replaceRuleCount(const ProcessingSettings& settings);
ColorReplaceRule replaceRule(const ProcessingSettings& settings, int index);
void setReplaceRule(ProcessingSettings& settings, int index, const ColorReplaceRule& rule);
// Fills the next place with a free rule (black to white, 0.1); nothing at 8.
void addReplaceRule(ProcessingSettings& settings);
// Removes rule `index` and moves the later ones up; the only rule turns
// colour replacement off instead.
void deleteReplaceRule(ProcessingSettings& settings, int index);

// A colour picked in the view for rule `rule`'s From colour, one undo step.
// Dropped when the list no longer holds `texture` at `index` or the rule is
// gone (deleted, or replacement turned off).
bool setPickedRuleColor(Document& document, UndoHistory& history, int index, const TextureEntry* texture, int rule,
                        Color picked);

// The rule's "Pick": a colour pick from the image view (with its hint on the
// status line) whose colour lands through setPickedRuleColor; `focusedTool`
// holds the waiting pick.
void startRulePick(Document& document, FocusedTool& focusedTool, StatusLine& status, UndoHistory& history, int index,
                   const TextureEntry* texture, int rule);

// "Detect grid": a found grid becomes the settings (the caller's tracking
// records the step, and the document notes a pixel size set by hand) with a
// status line; none changes nothing and says so.
void applyDetectedGrid(Document& document, StatusLine& status, ProcessingSettings& settings,
                       const PixelGridResult& grid);

// The slot is filled and holds the texture's settings and palette.
bool slotMatchesTexture(const TextureEntry& texture, SettingsSlotName slot);

// The export row: "Export TIM...", "Export Aseprite..." or "Export PNG...".
const char* exportButtonLabel(ExportFormat exportFormat);
// Width and height the export will have.
void exportSize(const ExportOptions& exportOptions, const TextureEntry& texture, int& width, int& height);
// The size text's tooltip; empty when none.
std::string exportSizeTooltip(const ExportOptions& exportOptions);

}  // namespace SettingsWindowRules
