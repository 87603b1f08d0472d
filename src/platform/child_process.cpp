#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>

extern char** environ;

namespace ChildProcess {

namespace {

using Clock = std::chrono::steady_clock;

// How often the cancel flag and the clock are looked at while the child
// runs quietly.
constexpr int pollMilliseconds = 10;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Kills and reaps a child that is still running when it goes out of scope
// (an exception while collecting the output): no child outlives run().
class RunningChild {
public:
    explicit RunningChild(pid_t pid) : pid_(pid) {}
    ~RunningChild() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;
    pid_t pid() const { return pid_; }

    // Waits for the child; false when `stop` asks to give up first (the
    // child is then killed and reaped all the same).
    template <typename Stop>
    bool reap(int& status, rusage& usage, Stop stop) {
        // Readable once the child has ended, so the wait ends with it rather
        // than at the next look; without one, the look comes every few
        // milliseconds all the same.
        const Descriptor ended(int(::syscall(SYS_pidfd_open, pid_, 0)));
        for (;;) {
            const pid_t got = ::wait4(pid_, &status, WNOHANG, &usage);
            if (got == pid_) {
                pid_ = -1;
                return true;
            }
            if (got < 0 && errno != EINTR) {
                pid_ = -1;  // not our child any more: nothing to reap
                status = 0;
                return true;
            }
            if (stop()) {
                killAndReap(status, usage);
                return false;
            }
            pollfd watch{ended.get(), POLLIN, 0};
            ::poll(&watch, ended.get() >= 0 ? 1 : 0, pollMilliseconds);
        }
    }
    void killAndReap(int& status, rusage& usage) {
        ::kill(pid_, SIGKILL);
        while (::wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

private:
    pid_t pid_;
};

// "NAME=value" for the child: this process's environment with the
// request's entries set or replaced; the sanitizer's memory bound is added
// to what its options already say (later options win).
std::vector<std::string> childEnvironment(const Request& request) {
    std::vector<std::pair<std::string, std::string>> set = request.environment;
    if (request.limits.memoryBytes > 0 && request.limits.memoryBound == MemoryBound::SanitizerOptions) {
        const uint64_t megabytes = std::max<uint64_t>(1, request.limits.memoryBytes >> 20);
        std::string options;
        if (const char* existing = std::getenv("ASAN_OPTIONS")) options = existing;
        for (const auto& [name, value] : set)
            if (name == "ASAN_OPTIONS") options = value;
        if (!options.empty()) options += ':';
        options += "max_allocation_size_mb=" + std::to_string(megabytes) +
                   ":hard_rss_limit_mb=" + std::to_string(megabytes) +
                   ":exitcode=" + std::to_string(outOfMemoryExitCode) + ":detect_leaks=0";
        set.emplace_back("ASAN_OPTIONS", options);
    }
    std::vector<std::string> out;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& item : set) replaced = replaced || item.first == name;
        if (!replaced) out.push_back(text);
    }
    for (size_t i = 0; i < set.size(); ++i) {
        bool later = false;  // the last entry of a name wins
        for (size_t j = i + 1; j < set.size(); ++j) later = later || set[j].first == set[i].first;
        if (!later) out.push_back(set[i].first + "=" + set[i].second);
    }
    return out;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Limits go on before the child is given its input, so nothing it reads
// runs unbounded; the program's own start-up may run before them.
bool applyLimits(pid_t pid, const Limits& limits) {
    const rlimit noCore{0, 0};
    if (::prlimit(pid, RLIMIT_CORE, &noCore, nullptr) != 0) return false;
    if (limits.memoryBytes > 0 && limits.memoryBound == MemoryBound::AddressSpace) {
        const rlimit space{rlim_t(limits.memoryBytes), rlim_t(limits.memoryBytes)};
        if (::prlimit(pid, RLIMIT_AS, &space, nullptr) != 0) return false;
    }
    if (limits.cpuSeconds > 0) {
        const rlimit cpu{rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds) + 2};
        if (::prlimit(pid, RLIMIT_CPU, &cpu, nullptr) != 0) return false;
    }
    return true;
}

double cpuSecondsUsed(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

bool sanitizedBuild() {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

Result run(const Request& request) {
    Result result;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return result;
    Descriptor parentEnd(ends[0]), childEnd(ends[1]);

    std::vector<std::string> argTexts{request.program};
    argTexts.insert(argTexts.end(), request.args.begin(), request.args.end());
    std::vector<char*> argv = pointers(argTexts);
    std::vector<std::string> envTexts = childEnvironment(request);
    std::vector<char*> envp = pointers(envTexts);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return result;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return result;
    }
    posix_spawn_file_actions_adddup2(&actions, childEnd.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, childEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Lock files, the window's connection, other children's pipes: none of
    // the parent's descriptors are the child's business.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // Signals this process ignores (SIGXFSZ, SIGPIPE) would stay ignored
    // across exec; the child gets the default, so SIGXCPU ends it.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGXCPU, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, request.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return result;
    RunningChild child(pid);
    childEnd.close();

    int status = 0;
    rusage usage{};
    if (!applyLimits(pid, request.limits)) {
        child.killAndReap(status, usage);
        return result;
    }
    const Clock::time_point started = Clock::now();
    const bool hasDeadline = request.limits.wallSeconds > 0;
    const Clock::time_point deadline =
        started + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double>(request.limits.wallSeconds));
    auto cancelled = [&] { return request.cancel && request.cancel->load(); };
    auto overTime = [&] { return hasDeadline && Clock::now() >= deadline; };
    auto giveUp = [&](Ending ending) {
        child.killAndReap(status, usage);
        result.ending = ending;
        return result;
    };

    const int fd = parentEnd.get();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    size_t written = 0;
    bool inputDone = false;
    auto finishInput = [&] {
        inputDone = true;
        ::shutdown(fd, SHUT_WR);
    };
    if (request.input.empty()) finishInput();
    constexpr size_t chunk = size_t(256) << 10;
    for (bool outputDone = false; !outputDone;) {
        if (cancelled()) return giveUp(Ending::Cancelled);
        if (overTime()) return giveUp(Ending::TimedOut);
        pollfd watch{fd, short(POLLIN | (inputDone ? 0 : POLLOUT)), 0};
        if (::poll(&watch, 1, pollMilliseconds) < 0 && errno != EINTR) break;
        if (!inputDone && (watch.revents & (POLLOUT | POLLERR | POLLHUP))) {
            const size_t size = std::min(chunk, request.input.size() - written);
            const ssize_t sent = ::send(fd, request.input.data() + written, size, MSG_NOSIGNAL);
            if (sent > 0) written += size_t(sent);
            // A child that stopped reading has ended or will: its answer,
            // or the lack of one, tells the rest.
            else if (sent < 0 && errno != EAGAIN && errno != EINTR) finishInput();
            if (written == request.input.size() && !inputDone) finishInput();
        }
        if (watch.revents & (POLLIN | POLLERR | POLLHUP)) {
            // One byte past the bound is room enough to tell an answer that
            // ends there from one that goes on.
            const size_t before = result.output.size();
            const size_t room = std::min(chunk, request.limits.maxOutputBytes - before + 1);
            result.output.resize(before + room);
            const ssize_t got = ::recv(fd, result.output.data() + before, room, 0);
            result.output.resize(before + size_t(got > 0 ? got : 0));
            if (result.output.size() > request.limits.maxOutputBytes) {
                result.output.resize(request.limits.maxOutputBytes);
                return giveUp(Ending::OutputTooLarge);
            }
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) outputDone = true;
        }
    }
    parentEnd.close();
    // The child closed its end; it should be on its way out.
    if (!child.reap(status, usage, [&] { return cancelled() || overTime(); })) {
        result.ending = cancelled() ? Ending::Cancelled : Ending::TimedOut;
        return result;
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
        result.ending = result.exitCode == outOfMemoryExitCode ? Ending::OutOfMemory : Ending::Finished;
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
        const bool cpuSpent =
            request.limits.cpuSeconds > 0 && cpuSecondsUsed(usage) >= double(request.limits.cpuSeconds);
        if (result.signal == SIGXCPU || (result.signal == SIGKILL && cpuSpent)) result.ending = Ending::TimedOut;
        // Nobody else here kills with SIGKILL: the kernel does when memory
        // runs short.
        else if (result.signal == SIGKILL) result.ending = Ending::OutOfMemory;
        else result.ending = Ending::Crashed;
    } else {
        result.ending = Ending::Crashed;
    }
    return result;
}

void endWhenMemoryRunsOut() {
    std::set_new_handler([] { ::_exit(outOfMemoryExitCode); });
}

}  // namespace ChildProcess
