#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace {

using ChildProcess::Ending;

ChildProcess::Request shell(const std::string& script, std::string_view input = {}) {
    ChildProcess::Request request;
    request.program = "/bin/sh";
    request.args = {"-c", script};
    request.input = input;
    return request;
}

// However the run ends, it is told apart, with what was collected.
TEST(ChildProcess, EndingsTable) {
    struct Case {
        const char* name;
        std::string script;
        ChildProcess::Limits limits;
        Ending ending;
        int exitCode;  // -1: not checked
        int signal;    // 0: not checked
        std::string output;  // "*": not checked
    };
    ChildProcess::Limits none;
    ChildProcess::Limits smallOutput;
    smallOutput.maxOutputBytes = 1000;
    ChildProcess::Limits oneCpuSecond;
    oneCpuSecond.cpuSeconds = 1;
    ChildProcess::Limits shortWall;
    shortWall.wallSeconds = 0.3;
    const std::vector<Case> cases = {
        {"answers and exits", "printf 'hello'; exit 0", none, Ending::Finished, 0, 0, "hello"},
        {"exit code kept", "printf 'x'; exit 3", none, Ending::Finished, 3, 0, "x"},
        {"killed by a signal", "printf 'part'; kill -SEGV $$", none, Ending::Crashed, -1, SIGSEGV, "part"},
        {"aborts", "kill -ABRT $$", none, Ending::Crashed, -1, SIGABRT, ""},
        {"the out-of-memory code", "exit 86", none, Ending::OutOfMemory, 86, 0, ""},
        {"output over the bound", "yes", smallOutput, Ending::OutputTooLarge, -1, 0, "*"},
        {"output exactly at the bound", "head -c 1000 /dev/zero", smallOutput, Ending::Finished, 0, 0,
         std::string(1000, '\0')},
        {"busy past its CPU time", "while :; do :; done", oneCpuSecond, Ending::TimedOut, -1, 0, "*"},
        {"asleep past the wall clock", "exec sleep 100", shortWall, Ending::TimedOut, -1, 0, "*"},
        {"standard error is not collected", "echo oops >&2", none, Ending::Finished, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess::Request request = shell(c.script);
        request.limits = c.limits;
        const ChildProcess::Result result = ChildProcess::run(request);
        EXPECT_EQ(int(result.ending), int(c.ending));
        if (c.exitCode >= 0) EXPECT_EQ(result.exitCode, c.exitCode);
        if (c.signal) EXPECT_EQ(result.signal, c.signal);
        if (c.output != "*") EXPECT_EQ(result.output, c.output);
        EXPECT_LE(result.output.size(), request.limits.maxOutputBytes);
    }
}

// The shell cannot grow past the address-space bound: it fails or dies
// instead of holding the text (which it does without the bound).
TEST(ChildProcess, TheAddressSpaceBoundHolds) {
    for (const uint64_t bound : {uint64_t(16) << 20, uint64_t(0)}) {
        SCOPED_TRACE(bound);
        ChildProcess::Request request = shell("x=$(head -c 20000000 /dev/zero | tr '\\0' a); printf '%s' \"${#x}\"");
        request.limits.memoryBytes = bound;
        request.limits.memoryBound = ChildProcess::MemoryBound::AddressSpace;
        const ChildProcess::Result result = ChildProcess::run(request);
        const bool held = result.ending == Ending::Finished && result.exitCode == 0 && result.output == "20000000";
        EXPECT_EQ(held, bound == 0) << int(result.ending) << " " << result.exitCode << " " << result.output;
    }
}

// Standard input and output are the socket, standard error /dev/null, and
// nothing else this process holds is open in the child.
TEST(ChildProcess, TheChildHoldsOnlyItsStandardStreams) {
    // ls lists the shell's descriptors, not its own.
    const ChildProcess::Result result = ChildProcess::run(shell("ls /proc/$$/fd"));
    EXPECT_EQ(result.output, "0\n1\n2\n");
}

// The input goes in while the answer comes out: a child that echoes more
// than any socket buffer holds neither stalls nor loses a byte.
TEST(ChildProcess, LargeInputAndOutputPassBothWays) {
    std::string input(size_t(8) << 20, '\0');
    for (size_t i = 0; i < input.size(); ++i) input[i] = char(i * 7 + i / 4096);
    const ChildProcess::Result result = ChildProcess::run(shell("cat", input));
    EXPECT_EQ(int(result.ending), int(Ending::Finished));
    EXPECT_TRUE(result.output == input) << result.output.size();
}

// A child that stops reading part-way still ends the run with its answer.
TEST(ChildProcess, AChildThatReadsNothingStillAnswers) {
    const std::string input(size_t(4) << 20, 'a');
    const ChildProcess::Result result = ChildProcess::run(shell("exec 0<&-; printf done", input));
    EXPECT_EQ(int(result.ending), int(Ending::Finished));
    EXPECT_EQ(result.output, "done");
}

TEST(ChildProcess, TheCancelFlagEndsAndReapsTheChild) {
    TestSupport::TempFolder folder;
    const std::string pidFile = (folder / "pid").string();
    std::atomic<bool> cancel{false};
    ChildProcess::Request request = shell("echo $$ > '" + pidFile + ".new' && mv '" + pidFile + ".new' '" + pidFile +
                                          "' && exec sleep 100");
    request.cancel = &cancel;
    std::thread raiser([&] {
        while (!std::filesystem::exists(pidFile)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel = true;
    });
    const ChildProcess::Result result = ChildProcess::run(request);
    raiser.join();
    EXPECT_EQ(int(result.ending), int(Ending::Cancelled));
    const pid_t pid = pid_t(std::stol(TestSupport::readBytes(pidFile)));
    // Reaped: the id names no process of ours any more.
    EXPECT_NE(::kill(pid, 0), 0);
    EXPECT_EQ(errno, ESRCH);
}

TEST(ChildProcess, AProgramThatCannotStart) {
    ChildProcess::Request request;
    request.program = "/nonexistent/program";
    EXPECT_EQ(int(ChildProcess::run(request).ending), int(Ending::NotStarted));
}

// The sanitizer's bound is added to the options the child inherits, and the
// request's own entries reach it.
TEST(ChildProcess, EnvironmentTable) {
    struct Case {
        const char* name;
        ChildProcess::MemoryBound bound;
        std::string expectInOptions;  // "" : the options stay as set
    };
    const std::vector<Case> cases = {
        {"sanitizer options", ChildProcess::MemoryBound::SanitizerOptions, "hard_rss_limit_mb=128"},
        {"address space", ChildProcess::MemoryBound::AddressSpace, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess::Request request = shell("printf '%s|%s' \"$ASAN_OPTIONS\" \"$EXTRA\"");
        request.environment = {{"ASAN_OPTIONS", "mine=1"}, {"EXTRA", "first"}, {"EXTRA", "second"}};
        request.limits.memoryBytes = uint64_t(128) << 20;
        request.limits.memoryBound = c.bound;
        const ChildProcess::Result result = ChildProcess::run(request);
        const std::string options = result.output.substr(0, result.output.find('|'));
        EXPECT_EQ(options.substr(0, 6), "mine=1") << options;
        if (c.expectInOptions.empty()) EXPECT_EQ(options, "mine=1");
        else EXPECT_NE(options.find(c.expectInOptions), std::string::npos) << options;
        EXPECT_EQ(result.output.substr(result.output.find('|') + 1), "second");
    }
}

}  // namespace
