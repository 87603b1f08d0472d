/*
 * Runs the program under test, and shell scripts that drive it, on X displays. It checks whether
 * window tests can run at all, starts a private Xvfb for a run and stops it afterwards, and builds
 * an environment that preloads two Mesa GL libraries when they exist. Window scripts run in bash
 * with a set of helpers placed before them. While a script runs, runWindowScript answers its
 * screenshot questions through files in the output folder, calling the test's shows callback on
 * each shot. Smaller helpers compare decoded screenshots, write a scripted zenity that answers
 * from a list, and keep shots on request.
 */
#include "support/window_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "support/temp_folder.h"

namespace TestSupport {

namespace {

bool underCi() {
    // Only the exact value "true" counts.
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

bool onPath(const char* tool) {
    // Asks a shell's command -v, so each check starts a process. The tool counts as found when
    // that shell exits with 0.
    return runProgram("/bin/sh", {"-c", std::string("command -v ") + tool + " >/dev/null"}).exitCode == 0;
}

bool possibleOrSkip(bool available, const char* what) {
    if (available) return true;
    // Fatal: a test with a failure is not skipped, so after a fixture's
    // SetUp skipped on a plain failure its body would run without a
    // display, and abort the whole program in the GL back end.
    if (underCi()) [what] { FAIL() << "window tests cannot run under CI: " << what; }();
    // false tells the caller to skip the test.
    return false;
}

// Sets `name` in `environment`, replacing an earlier value.
void setVariable(Environment& environment, const std::string& name, const std::string& value) {
    // A linear search. The first entry with the name is overwritten in place and keeps its
    // position.
    for (auto& [existing, old] : environment)
        if (existing == name) {
            old = value;
            return;
        }
    environment.emplace_back(name, value);
}

// Starts Xvfb, which writes the display number it chose to a pipe; 0 when
// it could not start.
pid_t startDisplayServer(int width, int height, std::string& display) {
    int pipeEnds[2];
    // The write end is handed to Xvfb's -displayfd; the read end stays with this process.
    if (::pipe(pipeEnds) != 0) return 0;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(pipeEnds[1]);
    // Flushed before the fork, so output that is still buffered is not written a second time by
    // the child.
    std::fflush(nullptr);
    const pid_t server = ::fork();
    if (server < 0) return 0;
    if (server == 0) {
        ::close(pipeEnds[0]);
        // Xvfb's standard streams go to /dev/null, so its messages stay out of the tests' output.
        const int nullFd = ::open("/dev/null", O_RDWR);
        ::dup2(nullFd, 0);
        ::dup2(nullFd, 1);
        ::dup2(nullFd, 2);
        // Without the variable the server would hand its preload on to
        // nothing, but a preloaded driver would slow its start.
        ::unsetenv("LD_PRELOAD");
        // No key repeat: a key the tests hold down across slow frames must
        // not arrive twice. No reset when the last client leaves: a tool
        // that looks at the screen before the program has connected would
        // otherwise have the program knock at a server starting over.
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-r",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // Closing the write end above lets this read see end of file if the child exits without
    // writing, for example when execlp fails. The digits are read up to the newline.
    std::string number;
    char c = 0;
    while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipeEnds[0]);
    // No number means no display. The server is killed and then reaped, so no zombie is left.
    if (number.empty()) {
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
        return 0;
    }
    // For example, "99" read from the pipe gives ":99".
    display = ":" + number;
    return server;
}

// The helpers every window script starts with (documented in the header).
constexpr const char* scriptHelpers = R"sh(
AWAIT_SECONDS=${AWAIT_SECONDS:-90}
# The programs a script starts end with it, however it ends.
trap 'status=$?; kill $(jobs -p) 2>/dev/null; exit $status' EXIT
trap 'exit 1' TERM
fail() { echo "window script: $*" >&2; exit 1; }
# Waits and the checks they repeat start no process: a fork per check cost
# more than a tenth of the window tests' time. A pipe nobody writes to times
# the pause.
mkfifo "$OUT/.pause" && exec {pause_fd}<>"$OUT/.pause" || fail "no pause pipe"
pause() { read -r -t 0.1 -u "$pause_fd" || :; }
await() {
    local until=$((SECONDS + AWAIT_SECONDS))
    until "$@"; do
        [ $SECONDS -ge $until ] && return 1
        pause
    done
}
# The program empties its frame log at its first frame; emptied here too, an
# await_frames after a second start counts that start's frames, not the sum.
launch() {
    : >"$QUORVEL_FRAME_LOG"
    LD_PRELOAD="$PROGRAM_PRELOAD" "$PROGRAM" "$@" 2>>"$OUT/err.txt" &
    pid=$!
}
# The lines of a frame log, in $frame_total.
count_frames() { local lines=(); mapfile -t lines 2>/dev/null <"${1:-$QUORVEL_FRAME_LOG}"; frame_total=${#lines[@]}; }
frames() { count_frames "$1"; echo "$frame_total"; }
frames_reach() { count_frames "$2"; [ "$frame_total" -ge "$1" ]; }
await_frames() { await frames_reach $(($(frames "$2") + $1)) "$2"; }
last_frame_start() { tail -n 1 "${1:-$QUORVEL_FRAME_LOG}" 2>/dev/null | cut -d ' ' -f 1; }
drawn_since() {
    local now; now=$(last_frame_start "$3")
    [ -n "$now" ] && awk -v from="$1" -v now="$now" -v s="$2" 'BEGIN { exit !(now - from >= s) }'
}
await_drawn() { local from; from=$(last_frame_start "$2"); await drawn_since "${from:-0}" "$1" "$2"; }
titled() { xdotool search --name "$1" >/dev/null 2>&1; }
await_title() { await titled "$1" && window=$(xdotool search --name "$1" | head -n 1); }
# Two copies on one screen: a copy's window found by its process, and a copy
# made the one that gets the keys, with its own frame log (OUT/NAME.log).
has_window() { xdotool search --all --pid "$1" --name "Quorvel Mosaicor" >/dev/null 2>&1; }
window_of() { await has_window "$1" && xdotool search --all --pid "$1" --name "Quorvel Mosaicor" | head -n 1; }
start_copy() {
    local name=$1 shown
    shift
    QUORVEL_FRAME_LOG="$OUT/$name.log" QUORVEL_I18N_LOG="$OUT/$name.texts" launch "$@"
    eval "pid_$name=$pid"
    await_frames 10 "$OUT/$name.log" && shown=$(window_of "$pid") && eval "window_$name=$shown"
}
use_copy() {
    xdotool windowraise "$2" && xdotool windowfocus --sync "$2" && window="$2" && log="$OUT/$1.log" &&
        await_frames 3 "$log"
}
# Ended: gone, or a zombie (the state follows the name in parentheses).
ended() { local stat; read -r stat 2>/dev/null <"/proc/$1/stat" || return 0; [[ ${stat##*) } == Z* ]]; }
await_exit() { await ended "$1"; }
press() {
    if [ -n "$window" ]; then xdotool windowfocus --sync "$window" || return 1; fi
    xdotool keydown "$1" && await_frames 3 "$2" && xdotool keyup "$1" && await_frames 3 "$2"
}
click() {
    xdotool mousemove "$1" "$2" && await_frames 2 "$3" &&
        xdotool mousedown 1 && await_frames 2 "$3" && xdotool mouseup 1 && await_frames 2 "$3"
}
drag() {
    xdotool mousemove "$1" "$2" && await_frames 2 && xdotool mousedown 1 && await_frames 2 &&
        xdotool mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2)) && await_frames 2 &&
        xdotool mousemove "$3" "$4" && await_frames 3 && xdotool mouseup 1 && await_frames 2
}
shot() { "$SCREEN_GRAB" "$OUT/$1.png"; }
# The screen the same before and after a few frames.
still() {
    local before after
    before=$("$SCREEN_GRAB" --digest) && await_frames 2 "$1" && after=$("$SCREEN_GRAB" --digest) &&
        [ "$before" = "$after" ]
}
await_still() { await still "$1"; }
answered() { [ -e "$OUT/$1.answer" ]; }
shows() {
    rm -f "$OUT/$1.answer"
    shot "$1" && touch "$OUT/$1.question" && await answered "$1" || return 1
    [ "$(cat "$OUT/$1.answer")" = yes ]
}
shows_or_draws() { shows "$1" && return 0; await_frames 3 "$2"; return 1; }
await_shot() { await shows_or_draws "$1" "$2"; }
stop() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; return 0; }
# The close button of window $1, sent as a window manager would.
close_request() {
    python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
e = Event()
e.xclient.type = 33
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
PY
}
quit() {
    local program=${1:-$pid} ended=0
    if [ -n "$window" ]; then xdotool windowfocus --sync "$window" || return 1; fi
    xdotool keydown ctrl+q && await_exit "$program" || ended=1
    xdotool keyup ctrl+q
    return $ended
}
)sh";

}  // namespace

bool windowTestsPossible() {
    const char* display = std::getenv("DISPLAY");
    // An unset or empty DISPLAY counts as no display.
    return possibleOrSkip(display && *display, "no DISPLAY (run them through make test)");
}

bool privateDisplayPossible() {
    // All three tools must be on PATH, and each is looked up through its own shell.
    return possibleOrSkip(onPath("Xvfb") && onPath("xdotool") && onPath("convert"),
                          "Xvfb, xdotool or convert missing (scripts/install-deps.sh)");
}

Environment windowEnvironment(const std::filesystem::path& dataDir) {
    // The data folder always comes first. LD_PRELOAD lists, space-separated, whichever of the two
    // libraries exist, and is left out when neither does.
    Environment environment{{"QUORVEL_MOSAICOR_DATA_DIR", dataDir.string()}};
    std::string preload;
    for (const char* library : {"/usr/lib/x86_64-linux-gnu/libGLX_mesa.so.0",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        if (!std::filesystem::exists(library)) continue;
        if (!preload.empty()) preload += ' ';
        preload += library;
    }
    if (!preload.empty()) environment.emplace_back("LD_PRELOAD", preload);
    return environment;
}

ProgramRun runWindowProgram(const std::vector<std::string>& args, const Environment& environment) {
    return runProgram(QUORVEL_BINARY, args, {}, environment);
}

void writeFullScreenSettings(const std::filesystem::path& dataDir) {
    std::filesystem::create_directories(dataDir);
    // The folder is created first, so the settings file can be written into a fresh one. The
    // window is 1920 x 1080.
    writeBytes(dataDir / "settings.json", "{\"window\": {\"width\": 1920, \"height\": 1080}}");
}

ProgramRun runOnOwnDisplay(const std::string& program, const std::vector<std::string>& args,
                           const Environment& environment, int screenWidth, int screenHeight,
                           const std::function<void()>& whileRunning) {
    std::string display;
    const pid_t server = startDisplayServer(screenWidth, screenHeight, display);
    // Without a server, the run is reported as a default ProgramRun that carries only the reason
    // in err.
    if (server == 0) {
        ProgramRun failed;
        failed.err = "the display server (Xvfb) did not start";
        return failed;
    }
    Environment withDisplay = environment;
    // DISPLAY is replaced rather than added twice, so the private display overrides a DISPLAY in
    // the caller's environment.
    setVariable(withDisplay, "DISPLAY", display);
    // whileRunning is passed on to runProgram. The server is sent SIGTERM only after the run
    // returns, and is reaped so it leaves no zombie.
    ProgramRun run = runProgram(program, args, {}, withDisplay, whileRunning);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    return run;
}

int pixelsDifferingIn(const DecodedPng& a, const DecodedPng& b, const ScreenRect& rect, int tolerance) {
    // -1 marks images that cannot be compared: a failed decode, or different sizes.
    if (!a.ok || !b.ok || a.width != b.width || a.height != b.height) return -1;
    // The rectangle is clipped to the image on all four sides. For example, x = -5 with width 20
    // covers columns 0 to 14.
    const int right = std::min(rect.x + rect.width, int(a.width));
    const int bottom = std::min(rect.y + rect.height, int(a.height));
    int different = 0;
    for (int y = std::max(rect.y, 0); y < bottom; ++y)
        for (int x = std::max(rect.x, 0); x < right; ++x) {
            const size_t i = (size_t(y) * a.width + size_t(x)) * 4;
            // Only red, green and blue are compared, and a pixel counts once however many of its
            // channels differ. For example, with tolerance 2 a difference of (3, 0, 1) counts that
            // pixel.
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > tolerance) {
                    ++different;
                    break;
                }
        }
    return different;
}

void writeDialogStandIn(const std::filesystem::path& folder, const std::string& body) {
    std::filesystem::create_directories(folder / "bin");
    writeBytes(folder / "bin" / "zenity", body);
    // owner_all sets read, write and execute for the owner and clears every other permission bit.
    std::filesystem::permissions(folder / "bin" / "zenity", std::filesystem::perms::owner_all);
}

void writeDialogAnswers(const std::filesystem::path& folder, const std::vector<std::string>& answers) {
    // Each call of this zenity script adds one to the counter in OUT/asked.count, saves its
    // arguments one per line in OUT/asked.N, and prints line N of the answers file. For example,
    // the third call prints the third answer, and a call past the end of the list prints nothing.
    writeDialogStandIn(folder, R"sh(#!/bin/sh
n=$(($(cat "$OUT/asked.count" 2>/dev/null || echo 0) + 1))
echo $n >"$OUT/asked.count"
printf '%s\n' "$@" >"$OUT/asked.$n"
sed -n "${n}p" "$OUT/answers"
)sh");
    std::string lines;
    for (const std::string& answer : answers) lines += answer + "\n";
    // One answer per line, in the order the calls will come.
    writeBytes(folder / "answers", lines);
}

WindowScriptRun runWindowScript(const std::filesystem::path& folder, const WindowScript& script) {
    Environment environment = windowEnvironment(folder / "data");
    // The preload is for the program, not for the shell and the tools.
    for (auto& [name, value] : environment)
        if (name == "LD_PRELOAD") name = "PROGRAM_PRELOAD";
    // These are the names the helper functions read: PROGRAM, SCREEN_GRAB, OUT and the frame log.
    environment.emplace_back("PROGRAM", QUORVEL_BINARY);
    environment.emplace_back("SCREEN_GRAB", QUORVEL_SCREEN_GRAB);
    environment.emplace_back("OUT", folder.string());
    environment.emplace_back("QUORVEL_FRAME_LOG", (folder / "frames.log").string());
    // Applied last, so the script's own variables override any set above.
    for (const auto& [name, value] : script.environment) setVariable(environment, name, value);
    // The script's questions are files NAME.question beside the shot; the
    // answer goes to NAME.answer, whole when it appears.
    const auto answerQuestions = [&] {
        std::error_code error;
        std::vector<std::filesystem::path> questions;
        // The questions are collected first, so the folder is not changed while it is being
        // iterated. A folder that cannot be listed leaves the list empty, with the failure held in
        // the error code.
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".question") questions.push_back(entry.path());
        for (const std::filesystem::path& question : questions) {
            const std::string name = question.stem().string();
            // Without a shows callback, every question is answered no.
            const bool yes = script.shows && script.shows(name, readPngFile(folder / (name + ".png")));
            writeBytes(folder / (name + ".answer.new"), yes ? "yes" : "no");
            std::filesystem::rename(folder / (name + ".answer.new"), folder / (name + ".answer"), error);
            // Removing the question stops a later pass from answering it again; the script itself
            // waits on the answer file.
            std::filesystem::remove(question, error);
        }
    };
    // QUORVEL_TRACE_SCRIPTS names a file that gets each step, with the time.
    const std::string trace = std::getenv("QUORVEL_TRACE_SCRIPTS")
                                  ? "exec {BASH_XTRACEFD}>>\"$QUORVEL_TRACE_SCRIPTS\"; PS4='+ $EPOCHREALTIME '; set -x\n"
                                  : "";
    // The script goes to bash -c as one argument: the optional trace setup, then the helpers, then
    // the test's lines. This way the helpers' traps and pause pipe exist before any line runs.
    // answerQuestions is passed as whileRunning.
    const ProgramRun run = runOnOwnDisplay("/bin/bash", {"-c", trace + scriptHelpers + script.lines},
                                           environment, script.screenWidth, script.screenHeight, answerQuestions);
    WindowScriptRun result;
    result.exitCode = run.exitCode;
    // The log joins the shell's own stderr with err.txt, where launch appends the stderr of each
    // program it starts.
    result.log = run.err + readBytes(folder / "err.txt");
    return result;
}

DecodedPng readPngFile(const std::filesystem::path& path) {
    const std::string bytes = readBytes(path);
    return decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void keepShot(const std::filesystem::path& shot, const std::string& name) {
    const char* keep = std::getenv("QUORVEL_KEEP_SHOTS");
    // Runs only when the keep variable names a folder. The copy overwrites a shot of the same name
    // there, and failures are ignored through the error code.
    if (!keep) return;
    std::error_code error;
    std::filesystem::copy_file(shot, std::filesystem::path(keep) / (name + ".png"),
                               std::filesystem::copy_options::overwrite_existing, error);
}

}  // namespace TestSupport
