// The id of a process that has ended: what the process id in the name of a
// temporary file left by a killed writer looks like.
#pragma once

#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

inline std::string endedProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return std::to_string(child);
}

}  // namespace TestSupport
