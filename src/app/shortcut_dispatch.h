// Running the keyboard shortcuts: once per frame the pressed combination
// runs its action, or is recorded while the Shortcuts window captures keys.
#pragma once

struct Application;

namespace ShortcutDispatch {

void handleShortcuts(Application& app);
void runShortcutAction(Application& app, int action);

}  // namespace ShortcutDispatch
