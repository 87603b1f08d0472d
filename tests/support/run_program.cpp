/*
 * Forks and execs a program directly, with standard input from /dev/null and its two output
 * streams sent to files in a TempFolder. It then waits for the child, either polling with the
 * callback or blocking, and reads both files back before the folder is removed on return.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/temp_folder.h"

namespace TestSupport {

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& workingDir,
                      const std::vector<std::pair<std::string, std::string>>& environment,
                      const std::function<void()>& whileRunning) {
    TempFolder captures;
    const std::string outPath = (captures / "out.txt").string();
    const std::string errPath = (captures / "err.txt").string();

    std::vector<std::string> argvStrings;
    argvStrings.push_back(program);
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into argvStrings, which lives until after execv.
    for (std::string& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    ProgramRun run;
    // Flushes stdio before forking so that output pending in the parent is not also held in the
    // child's copy.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return run;
    if (pid == 0) {
        const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nullFd = ::open("/dev/null", O_RDONLY);
        // Setup failures in the child, like a failed execv, end it with 127, which the parent
        // reads as an exit code of 127.
        if (outFd < 0 || errFd < 0 || nullFd < 0) ::_exit(127);
        ::dup2(nullFd, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        if (!workingDir.empty() && ::chdir(workingDir.c_str()) != 0) ::_exit(127);
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (whileRunning) {
        for (pid_t ended = 0; ended != pid;) {
            whileRunning();
            ended = ::waitpid(pid, &status, WNOHANG);
            // 0 means the child is still running; the callback runs before each poll, so it runs
            // at least once.
            if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (ended < 0 && errno != EINTR) {
                status = -1;
                break;
            }
        }
    } else {
        while (::waitpid(pid, &status, 0) < 0) {
        }
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = readBytes(outPath);
    run.err = readBytes(errPath);
    return run;
}

}  // namespace TestSupport
