/*
 * Picks one Escape step by fixed priority: a text field takes it first, then key capture, a
 * question or modal overlay, modal popups, other popups, Shortcuts window, search.
 */
#include "app/input/escape_handling.h"

EscapeStep decideEscape(const EscapeInputs& in) {
    if (!in.escapePressed || in.textInputWanted) return EscapeStep::None;
    if (in.captureShortcut) return EscapeStep::EndCapture;
    if (in.promptQueued || in.modalOverlay) return EscapeStep::HideNavCursor;
    if (in.modalPopupOpen) return EscapeStep::CloseModalPopups;
    if (in.anyPopupOpen) return EscapeStep::HideNavCursor;
    return in.shortcutsOpen ? EscapeStep::CloseShortcuts : EscapeStep::ClearSearch;
}
