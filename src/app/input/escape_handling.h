// What the Escape key does at the frame level, decided from plain facts the
// frame gathers, so the rule can be checked without a window. The question
// modal and the busy modal handle Escape themselves; this only keeps out of
// their way.
#pragma once

struct EscapeInputs {
    bool escapePressed = false;     // down now, up in the previous frame
    bool textInputWanted = false;   // a text field has the keyboard
    bool captureShortcut = false;   // the Shortcuts window is capturing a key
    bool promptQueued = false;
    bool modalOverlay = false;      // the progress overlay is both active and modal
    bool modalPopupOpen = false;    // any modal popup on the popup stack
    bool anyPopupOpen = false;      // any popup at all
    bool shortcutsOpen = false;
};

// Each step from HideNavCursor on also hides the keyboard-navigation cursor.
enum class EscapeStep {
    None,              // no Escape, or it belongs to a text field
    EndCapture,        // clear captureShortcut, nothing else
    HideNavCursor,     // a question or a modal overlay is up, or only non-modal popups are open
    CloseModalPopups,  // close the topmost modal popup and every popup above it
    CloseShortcuts,    // clear shortcutsOpen
    ClearSearch,       // empty the Settings window's search text
};

EscapeStep decideEscape(const EscapeInputs& in);
