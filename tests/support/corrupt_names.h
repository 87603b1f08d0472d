// Makes a file impossible to move or copy aside while the returned guard
// lives: the time stamp of moved-aside names is frozen and every ".corrupt-"
// name the safe-file helpers could choose for it with that stamp is taken.
#pragma once

#include <filesystem>
#include <string>

#include "platform/process_state.h"

namespace TestSupport {

[[nodiscard]] ProcessState::Scoped<std::string> takeEveryCorruptName(const std::filesystem::path& file);

// How many ".corrupt-" copies of `file` lie beside it.
int countCorruptCopies(const std::filesystem::path& file);

}  // namespace TestSupport
