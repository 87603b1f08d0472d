/*
 * Turns the window's queued key presses into at most one shortcut action per frame and runs it.
 * handleShortcuts reads what the UI backend is doing this frame. dispatchQueued then takes presses
 * oldest first and passes each to dispatchKeys. dispatchKeys either records a key into the capture
 * fields of WindowFlags or asks Shortcuts::actionForFrame for the bound action. runShortcutAction
 * carries that action out on the Application and its AppState.
 */
#include "app/shortcut_dispatch.h"

#include "app/application.h"
#include "app/input/clipboard_actions.h"
#include "app/open_by_type.h"
#include "app/project/project_flows.h"
#include "app/document/quit_confirm.h"
#include "app/document/settings_operations.h"
#include "app/input/shortcuts.h"
#include "app/export/texture_export_actions.h"
#include "app/document/undo_commands.h"
#include "gpu/input.h"
#include "gpu/ui_backend.h"
#include "gpu/window.h"
#include "platform/text.h"

namespace ShortcutDispatch {
namespace {

// The frame sees exactly one pressed key, the queued one: the inner predicate is true only for
// that code. The lambda holds layoutName by reference, so the frame must not outlive the function
// object passed in. With an empty layoutName, every letter falls back to its physical code.
Shortcuts::KeyFrame frameOf(const KeyQueue::Press& press, const std::function<std::string(int)>& layoutName) {
    Shortcuts::KeyFrame frame;
    frame.ctrl = press.ctrl;
    frame.shift = press.shift;
    frame.altOrSuper = press.altOrSuper;
    // The queue holds the window's key codes, which the named keys carry.
    frame.pressedOnLayout = [key = Key(press.key), &layoutName](Key wanted) {
        return Shortcuts::isKeyPressedOnLayout(
            wanted, [key](Key physical) { return physical == key; },
            [&layoutName](Key physical) { return layoutName ? layoutName(int(physical)) : std::string(); });
    };
    return frame;
}

// Status messages here pass through tr and are shown as Info, not as warnings.
void info(AppState& state, const char* text) { setStatus(state.status, tr(text), StatusKind::Info); }

}  // namespace

// The modal check runs first: once a modal ends the capture, the next line blocks the keys like
// any other press over a modal.
std::optional<Shortcuts::Action> dispatchKeys(WindowFlags& windows, const UiFacts& ui, const Shortcuts::KeyFrame& keys) {
    if (ui.modalOpen) windows.captureShortcut = false;
    if (!windows.captureShortcut && (ui.textInput || ui.itemActive || ui.modalOpen)) return std::nullopt;
    // Alt or Super is checked before the capture branch, so such combinations are neither run nor
    // recorded.
    if (keys.altOrSuper) return std::nullopt;
    if (windows.captureShortcut) {
        const Key key = Shortcuts::capturedKeyForFrame(keys);
        // A press with no name in the key table leaves the capture running and waits for another
        // key.
        if (key == Key::None) return std::nullopt;
        windows.shortcutCaptured = true;
        windows.capturedKey = key;
        windows.capturedCtrl = keys.ctrl;
        windows.capturedShift = keys.shift;
        // A recorded combination returns nothing, so the keys being captured never also run the
        // action they are bound to.
        return std::nullopt;
    }
    return Shortcuts::actionForFrame(keys);
}

std::optional<Shortcuts::Action> dispatchQueued(WindowFlags& windows, const UiFacts& ui, KeyQueue::Queue& queue,
                                                const std::function<std::string(int)>& layoutName) {
    if (ui.modalOpen) windows.captureShortcut = false;
    // Keys typed into a field or pressed over a modal were the UI's.
    if (!windows.captureShortcut && (ui.textInput || ui.itemActive || ui.modalOpen)) {
        queue.presses.clear();
        return std::nullopt;
    }
    while (!queue.presses.empty()) {
        const KeyQueue::Press press = queue.presses.front();
        queue.presses.pop_front();
        // The capture state is read before the call, so the loop can stop as soon as this press
        // completed a capture.
        const bool capturing = windows.captureShortcut;
        const std::optional<Shortcuts::Action> action = dispatchKeys(windows, ui, frameOf(press, layoutName));
        // Stopping here leaves later presses queued. For example, with [Ctrl+S, G] queued, Save
        // Project runs now and G is judged next frame. With [Alt+X, G] queued, Alt+X is dropped
        // and G runs at once.
        if (action || (capturing && windows.shortcutCaptured)) return action;
    }
    return std::nullopt;
}

void handleShortcuts(Application& app) {
    UiFacts ui;
    ui.modalOpen = UiBackend::popupFacts().modalOpen;
    ui.textInput = UiBackend::wantsTextInput();
    ui.itemActive = UiBackend::anyItemActive();
    const std::optional<Shortcuts::Action> action =
        dispatchQueued(app.state.windows, ui, Input::keyPresses(), Input::keyLayoutName);
    // Nothing runs when the queue held no usable press.
    if (action) runShortcutAction(app, *action);
}

void runShortcutAction(Application& app, Shortcuts::Action action) {
    using A = Shortcuts::Action;
    AppState& state = app.state;
    // Both checks are taken once, before the switch, and decide which actions only post a "Open a
    // file first" message.
    const bool fileOpen = !state.document.filePath.empty();
    const bool noTexture = state.document.textures.empty();
    switch (action) {
        case A::Open: {
            OpenContext context = app.openContext();
            openAssetWithDialog(context);
            break;
        }
        // There are three outcomes: no file gives a message, an empty saveDocument hook gives a
        // different message, and otherwise the hook saves.
        case A::SaveProject:
            if (!fileOpen) info(state, "Nothing to save. Open a file first.");
            else if (!state.services.saveDocument) info(state, "Saving projects is not built yet.");
            else state.services.saveDocument();
            break;
        case A::SaveProjectAs:
            // Asks even with a project open: the copy is a new file, never the open one.
            if (!fileOpen) info(state, "Nothing to save. Open a file first.");
            else saveProjectAs(state);
            break;
        case A::ExportPng:
            if (noTexture) info(state, "Nothing to export. Open a file first.");
            else ExportActions::exportTextureAction(exportRefs(state), state.afterProcessingActions,
                                                    state.exportOptions.scale);
            break;
        case A::ExportAll:
            if (noTexture) info(state, "Nothing to export. Open a file first.");
            else ExportActions::exportAllTexturesAction(exportRefs(state), state.afterProcessingActions, state.prompts,
                                                        state.exportOptions.scale);
            break;
        // A focused tool window gets Undo first; when it handles it, the document history is left
        // untouched.
        case A::Undo:
            if (FocusedTools::undo(state.focusedTool, false)) break;
            undo(textureEditRefs(state, app.undoHistory), documentSettingsRefs(state), state.services,
                 app.paletteLibrary);
            break;
        case A::Redo:
            // Redo is the same call to the focused tool with true instead of false.
            if (FocusedTools::undo(state.focusedTool, true)) break;
            redo(textureEditRefs(state, app.undoHistory), documentSettingsRefs(state), state.services,
                 app.paletteLibrary);
            break;
        case A::Reload:
            if (!fileOpen) info(state, "Nothing to reload. Open a file first.");
            else state.requests.reloadRequested = true;
            break;
        case A::FullScreen: Window::toggleBorderlessFullscreen(); break;
        case A::Quit: confirmQuitWhileBusy(state); break;
        case A::ShortcutsWindow: state.windows.shortcutsOpen = !state.windows.shortcutsOpen; break;
        case A::SearchSettings: state.requests.focusSettingsSearch = true; break;
        case A::Compare: state.previewOptions.splitView = !state.previewOptions.splitView; break;
        case A::Grid: state.previewOptions.pixelGrid = !state.previewOptions.pixelGrid; break;
        // Fit is set whether tiling is turned on or off.
        case A::Tile:
            state.previewOptions.tile = !state.previewOptions.tile;
            state.previewOptions.fit = true;
            break;
        // The active texture's pixel size moves one step down (-1) or up (+1) through the texture
        // command refs, which carry the undo history.
        case A::PixelSizeDown:
            stepActivePixelSize(textureEditRefs(state, app.undoHistory), -1);
            break;
        case A::PixelSizeUp:
            stepActivePixelSize(textureEditRefs(state, app.undoHistory), 1);
            break;
        // The palette step is only requested here and applied elsewhere; a later press in the same
        // frame would overwrite it.
        case A::PreviousPalette: state.requests.paletteStep = -1; break;
        case A::NextPalette: state.requests.paletteStep = 1; break;
        case A::PaletteToggle: {
            const TextureEntry* texture = activeTextureEntry(state.document);
            // Without an active texture nothing happens, not even a status message.
            if (!texture) break;
            if (texture->edit.paletteIndex < 0) info(state, "Pick a palette first.");
            else toggleTexturePalette(state.document, state.activePaletteIndex, app.undoHistory,
                                      {state.document.activeTexture});
            break;
        }
        case A::PasteImage:
            ClipboardActions::pasteFromClipboard(state.document, state.recentFilesRef, state.prompts, state.status);
            break;
        case A::CopyImage:
            ClipboardActions::copyToClipboard(state.document, state.exportOptions, state.afterProcessingActions,
                                              state.status);
            break;
        case A::FrameModel: state.requests.frameModelRequested = true; break;
        case A::AutoRotate: state.requests.autoRotateToggleRequested = true; break;
        case A::FocusView: state.requests.focusViewToggleRequested = true; break;
        default:
            // The offset maps each action onto the view command at the same distance from Fit. For
            // example, the action three places after Fit becomes ViewCommand::Fit + 3. Actions
            // outside Fit..ZoomOut do nothing.
            if (action >= A::Fit && action <= A::ZoomOut)  // the zoom actions stand in the view commands' order
                state.requests.viewCommand = ViewCommand(int(ViewCommand::Fit) + int(action) - int(A::Fit));
            break;
    }
}

}  // namespace ShortcutDispatch
