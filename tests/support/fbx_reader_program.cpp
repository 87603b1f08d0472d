// A test program is not the FBX reader the program starts for itself: every
// FBX load a test makes runs the built program's reader instead, for the
// whole test program.
#include "platform/process_state.h"

namespace {

const ProcessState::Scoped readerProgram(&ProcessState::TestHooks::fbxReaderProgram, std::string(QUORVEL_BINARY));

}  // namespace
