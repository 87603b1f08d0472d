#include "platform/process_state.h"

namespace ProcessState {

// Built on first use, so code that binds to a hook during static
// initialisation finds it constructed.
TestHooks& Detail::writableTestHooks() {
    static TestHooks hooks;
    return hooks;
}

const TestHooks& testHooks() { return Detail::writableTestHooks(); }

}  // namespace ProcessState
