#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "io/safe_file.h"
#include "platform/process_state.h"

namespace TestSupport {

// While it lives, the given step of every write fails for the files whose
// name holds `namePart` (every file when it is empty): a failed Write sets
// ENOSPC, as a full disk does; the other steps fail with EIO.
class FailingWrites {
public:
    explicit FailingWrites(SafeFileFaults::Step step, std::string namePart = {})
        : scoped_(&SafeFileFaults::setHook,
                  SafeFileFaults::Hook([step, part = std::move(namePart)](SafeFileFaults::Step tried,
                                                                          const std::filesystem::path& file) {
                      return tried == step && file.filename().string().find(part) != std::string::npos;
                  })) {}

private:
    ProcessState::Scoped<SafeFileFaults::Hook> scoped_;
};

}  // namespace TestSupport
