// Makes a file impossible to move or copy aside: every ".corrupt-" name the
// safe-file helpers could choose for it during the next few seconds is taken.
#pragma once

#include <filesystem>

namespace TestSupport {

void takeEveryCorruptName(const std::filesystem::path& file, int seconds = 3);

// Backup names beside `file` (".corrupt-" copies), sorted.
int countCorruptCopies(const std::filesystem::path& file);

}  // namespace TestSupport
