// Runs a helper program of ours as a child process under limits: started
// with an argument vector (no shell, no search path), every descriptor but
// its standard streams closed, standard error discarded. The child's
// standard input and output are one socket: it is given `input`, and what it
// writes is collected up to a bound. Whatever way the run ends (finished,
// crashed, cancelled, over a limit), the child is gone and reaped when run()
// returns.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ChildProcess {

// A child that runs out of memory ends with this exit code: a child of ours
// calls endWhenMemoryRunsOut() first, and the sanitizer's own bound is told
// to use it.
constexpr int outOfMemoryExitCode = 86;

// True when this program is built with AddressSanitizer, whose shadow memory
// alone reserves terabytes of address space: an address-space limit would
// stop such a child before it starts.
bool sanitizedBuild();

// How the memory bound is put on the child: as its address space (the
// kernel refuses mappings past it), or, for a sanitized child, through the
// sanitizer's largest allocation and resident-memory limit.
enum class MemoryBound { AddressSpace, SanitizerOptions };

struct Limits {
    uint64_t memoryBytes = 0;  // 0: no bound
    MemoryBound memoryBound = MemoryBound::AddressSpace;
    unsigned cpuSeconds = 0;  // 0: none; past it SIGXCPU, two seconds later SIGKILL
    double wallSeconds = 0;   // 0: none; past it the child is killed
    size_t maxOutputBytes = size_t(64) << 20;  // more and the child is killed
};

struct Request {
    // Absolute path of the program file; "/proc/self/exe" runs this very
    // program, even when its file has been replaced since it started.
    std::string program;
    std::vector<std::string> args;  // after its name
    // Set or replaced in the child's copy of this process's environment.
    std::vector<std::pair<std::string, std::string>> environment;
    std::string_view input;  // written to the child's standard input, then end of file
    Limits limits;
    const std::atomic<bool>* cancel = nullptr;  // raised: the child is killed
};

enum class Ending {
    Finished,      // exited; `exitCode` holds its code
    Crashed,       // ended by a signal; `signal` holds it
    OutOfMemory,   // outOfMemoryExitCode, or killed by the kernel with memory short
    TimedOut,      // over the CPU or the wall-clock limit
    OutputTooLarge,
    Cancelled,
    NotStarted,
};

struct Result {
    Ending ending = Ending::NotStarted;
    int exitCode = -1;
    int signal = 0;
    std::string output;  // all of it for Finished; partial otherwise
};

// Blocks until the child has ended; checks the cancel flag and the clock
// every few milliseconds.
Result run(const Request& request);

// For the child: a failed `new` ends the process with outOfMemoryExitCode
// at once, before any handler up the stack can take it for damaged input.
void endWhenMemoryRunsOut();

}  // namespace ChildProcess
