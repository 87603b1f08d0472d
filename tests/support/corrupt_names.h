// Makes a file impossible to move or copy aside: every ".corrupt-" name the
// safe-file helpers could choose for it during the next few seconds is taken.
#pragma once

#include <filesystem>

namespace TestSupport {

void takeEveryCorruptName(const std::filesystem::path& file, int seconds = 3);

// How many ".corrupt-" copies of `file` lie beside it.
int countCorruptCopies(const std::filesystem::path& file);

}  // namespace TestSupport
