// The immediate-mode UI layer bound to the window: context, options, the
// input and renderer back ends. The saved layout goes through memory so the
// caller writes it with the safe file writer.
#pragma once

#include <string>

namespace UiBackend {

// Creates the context on the open window: keyboard navigation without
// capturing the keyboard, windows moved by their title bars only, no layout
// file of its own, the default font, the dark style.
bool init();
bool isActive();
// Loads a saved layout (empty text: start from no layout at all).
void loadLayout(const std::string& iniText);
void newFrame();
void render();
// True when the layer wants its layout saved; saveLayout clears it.
bool wantsLayoutSave();
std::string saveLayout();
// True while a text field has the keyboard.
bool wantsTextInput();
// True while a widget holds the pointer or keyboard (a slider dragged).
bool anyItemActive();
// The popup stack, for the frame's Escape rule.
struct PopupFacts {
    bool modalOpen = false;
    bool anyOpen = false;
};
PopupFacts popupFacts();
// Closes the topmost modal popup and every popup above it.
void closeTopModalPopup();
void hideNavCursor();
// Installs forwardMouseButton as the window's mouse-button callback, keeping
// the one there before (the back end's, which chains to Input's).
void installMouseButtonForwarding();
// Hands a press or release of buttons 0..4 to the layer at the pointer's
// position at that moment, then runs the previous callback, so a press and
// release within one frame still reach the layer as a click.
void forwardMouseButton(void* nativeWindow, int button, int action, int mods);
void shutdown();

}  // namespace UiBackend
