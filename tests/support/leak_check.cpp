// The leak check of a sanitized test program, run once after its last test
// instead of at exit.
//
// At exit the check would run after the GL driver and its compiler have torn
// themselves down (their exit handlers and static destructors come before
// the sanitizer's own), and LeakSanitizer stops the world with a ptrace
// tracer that, in window tests under load, now and then died of a segfault
// ("Tracer caught signal 11"), failing a test whose body had passed. Here
// the check waits until this is the only thread left, then runs in a forked
// copy of the process: a copy has exactly one thread and the same heap, so
// it finds the same leaks, and a tracer that dies takes only the copy with
// it, so the check is simply run again. A check that never completes fails
// the program: it never passes having checked nothing. The build defines
// QUORVEL_LEAK_CHECK for a sanitized program whose test files are not
// instrumented themselves.
#if !defined(QUORVEL_LEAK_CHECK) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_LEAK_CHECK 1
#endif
#endif
#if !defined(QUORVEL_LEAK_CHECK) && defined(__SANITIZE_ADDRESS__)
#define QUORVEL_LEAK_CHECK 1
#endif

#ifdef QUORVEL_LEAK_CHECK

#include <sanitizer/lsan_interface.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

// The check after the last test replaces the one at exit.
extern "C" const char* __lsan_default_options() { return "leak_check_at_exit=0"; }

// The sanitizer's record of the blocks of dynamic thread-local storage, kept
// by intercepting __tls_get_addr, now and then holds a nonsense range once
// the GL driver has run (seen as "DTLS 13 at 0x181c-..."), and the check's
// tracer dies on it, every attempt alike. Without the record those blocks
// are ordinary heap blocks, reached through the thread's own vector of
// them, so the check still sees what they point to.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace {

constexpr int leaksFound = 23;
constexpr int attempts = 3;

int threadCount() {
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error))
        ++count;
    return error ? -1 : count;
}

// Joined threads may stay listed for a moment after the join returns.
bool waitUntilAlone(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (threadCount() != 1) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// One check in a forked copy: 0 clean, leaksFound, or how the copy ended.
int checkInACopy(std::string& how) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) {
        how = "fork failed";
        return -1;
    }
    if (child == 0) ::_exit(__lsan_do_recoverable_leak_check() ? leaksFound : 0);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            how = "waitpid failed";
            return -1;
        }
    }
    if (WIFEXITED(status)) {
        how = "exit code " + std::to_string(WEXITSTATUS(status));
        return WEXITSTATUS(status);
    }
    how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "unknown end";
    return -1;
}

class LeakCheckAfterTheLastTest : public testing::Environment {
public:
    void TearDown() override {
        if (!waitUntilAlone(std::chrono::seconds(20))) {
            // Other threads' stacks would be missing from a copy: check here,
            // as the exit would have (a leak ends the program).
            std::fprintf(stderr, "Leak check: %d threads still run after the last test; checking in place.\n",
                         threadCount());
            __lsan_do_leak_check();
            return;
        }
        std::string how;
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            const int result = checkInACopy(how);
            if (result == 0) return;
            if (result == leaksFound) {
                ADD_FAILURE() << "LeakSanitizer found leaks (reported above).";
                return;
            }
            std::fprintf(stderr, "Leak check attempt %d did not complete (%s); trying again.\n", attempt, how.c_str());
        }
        ADD_FAILURE() << "The leak check did not complete in " << attempts << " attempts (" << how << ").";
    }
};

const testing::Environment* const leakCheck = testing::AddGlobalTestEnvironment(new LeakCheckAfterTheLastTest);

}  // namespace

#endif
