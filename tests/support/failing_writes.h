#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "io/safe_file.h"
#include "platform/process_state.h"

namespace TestSupport {

// While it lives, the given step of every write fails for the files whose
// name holds `namePart` (every file when it is empty): with `error` when it
// is not 0, else a failed Write sets ENOSPC, as a full disk does, and the
// other steps fail with EIO.
class FailingWrites {
public:
    explicit FailingWrites(SafeFileFaults::Step step, std::string namePart = {}, int error = 0)
        : error_(&SafeFileFaults::setError, error),
          scoped_(&SafeFileFaults::setHook,
                  SafeFileFaults::Hook([step, part = std::move(namePart)](SafeFileFaults::Step tried,
                                                                          const std::filesystem::path& file) {
                      return tried == step && file.filename().string().find(part) != std::string::npos;
                  })) {}

private:
    ProcessState::Scoped<int> error_;
    ProcessState::Scoped<SafeFileFaults::Hook> scoped_;
};

}  // namespace TestSupport
