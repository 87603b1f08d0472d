// A settings edit made without a mouse, for the tests that run the real
// program (edit, kill, restart): with QUORVEL_TEST_EDIT set to 1, the first
// texture of the first document opened gets one pixel size more and the
// document becomes dirty, once per run.
#pragma once

struct Document;
struct ProgressOverlay;

namespace ScriptedEdit {

// The variable is "1".
bool requested();

// Makes the edit when a file is open and clean and no load is running (the
// load progress overlay is not active); true once it was made (then never
// again).
bool applyOnce(Document& document, const ProgressOverlay& overlay, bool& done);

}  // namespace ScriptedEdit
