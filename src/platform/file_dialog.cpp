/*
 * Shows the open, save and folder dialogs by running zenity as a child process, or through the
 * FileDialogs run hook when one is set. Each public dialog builds a FileDialogRequest with
 * quote-free text and a start path resolved against the two remembered folders, then hands it to
 * runDialog, which passes any failure text to reportFailure and returns only a chosen path. After
 * a choice, lastDialogFolder is updated from it. runZenity spawns zenity with standard output on a
 * pipe, reads that to end of file, waits for the exit, and turns the status into a path or none.
 */
#include "platform/file_dialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/text.h"
#include "platform/trace_log.h"

extern char** environ;

namespace {

bool isQuote(char c) { return c == '"' || c == '\'' || c == '`'; }

// The error_code overload makes a missing or unreadable path give false instead of throwing.
bool isDirectory(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(path), ec);
}

// "/home/a/b.png" gives "/home/a"; a bare "b.png" gives "", which isDirectory then rejects.
std::string parentFolder(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

// Closes the descriptors it holds when the run ends, however it ends.
struct Pipe {
    // -1 marks an end already closed, so closeEnd and the destructor never close a descriptor
    // twice.
    int fds[2] = {-1, -1};
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    void closeEnd(int end) {
        if (fds[end] >= 0) close(fds[end]);
        fds[end] = -1;
    }
};

// zenity's answer: a path, or nothing for Cancel (any other exit) or no choice.
std::optional<std::string> answerOf(const std::string& output, int status) {
    // A Cancel exits non-zero and gives no answer; a path "/home/a/b.png\n" comes back as
    // "/home/a/b.png".
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::string answer = output;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    if (answer.empty()) return std::nullopt;
    return answer;
}

std::optional<std::string> rememberChosenFile(FileDialogs& dialogs, std::optional<std::string> chosen) {
    // A '|' is the separator of a multiple selection, so the answer names several files and no
    // single folder is remembered.
    if (chosen && chosen->find('|') == std::string::npos) {
        const std::string folder = parentFolder(*chosen);
        if (isDirectory(folder)) dialogs.lastDialogFolder = folder;
    }
    return chosen;
}

std::optional<std::string> runDialog(FileDialogs& dialogs, const FileDialogRequest& request) {
    // When the run hook is set, zenity is never started.
    FileDialogAnswer answer = dialogs.run ? dialogs.run(request) : FileDialog::runZenity(request);
    // An empty failure means the dialog was shown; `chosen` is then empty for a cancel.
    if (answer.failure.empty()) return std::move(answer.chosen);
    if (dialogs.reportFailure) dialogs.reportFailure(answer.failure);
    return std::nullopt;
}

// Why zenity did not start, for the user; `error` is errno's value.
FileDialogAnswer notStarted(int error) {
    // A missing zenity gets its own message telling the user to install it; any other errno is
    // named in the text.
    if (error == ENOENT)
        return FileDialogAnswer::notShown(
            tr("The file dialog could not be shown because zenity was not found. Install zenity and try again."));
    return FileDialogAnswer::notShown(
        formatText("The file dialog could not be shown (%s). Try again.", std::strerror(error)));
}

}  // namespace

FileDialogAnswer FileDialogAnswer::notShown(std::string cause) {
    FileDialogAnswer answer;
    answer.failure = std::move(cause);
    return answer;
}

namespace FileDialog {

bool hasQuoteCharacter(const std::string& text) {
    for (char c : text)
        if (isQuote(c)) return true;
    return false;
}

// The text is translated first, then each straight quote or backtick becomes a typographic quote:
// "Don't" becomes "Don’t".
std::string acceptableText(const char* text) {
    std::string out;
    for (const char* p = tr(text); *p; ++p) {
        if (*p == '"')
            out += "\xE2\x80\x9D";  // right double quotation mark
        else if (*p == '\'' || *p == '`')
            out += "\xE2\x80\x99";  // right single quotation mark
        else
            out += *p;
    }
    return out;
}

// A name holding a separator is kept as it is; otherwise it goes into the first folder that
// exists. An empty name gives that folder with a trailing slash: "/home/a" becomes "/home/a/".
// When neither folder exists, the bare name comes back.
std::string resolveDialogPath(const std::string& name, const std::string& firstFolder,
                              const std::string& secondFolder) {
    if (name.find_first_of("/\\") != std::string::npos) return name;
    for (const std::string* folder : {&firstFolder, &secondFolder}) {
        if (!isDirectory(*folder)) continue;
        const char last = folder->back();
        return *folder + (last == '/' || last == '\\' ? "" : "/") + name;
    }
    return name;
}

// Quotes are dropped from the name, and a folder containing any quote is dropped whole:
// "/x/it's/a\"b.png" becomes "ab.png".
std::string cleanDialogPath(const std::string& path) {
    if (!hasQuoteCharacter(path)) return path;
    const size_t separator = path.find_last_of("/\\");
    std::string folder = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    if (hasQuoteCharacter(folder)) folder.clear();
    std::string cleaned = folder;
    for (char c : name)
        if (!isQuote(c)) cleaned += c;
    return cleaned;
}

std::vector<std::string> zenityArguments(const FileDialogRequest& request) {
    // The bare "zenity" is looked up on PATH by posix_spawnp in runZenity.
    std::vector<std::string> argv{"zenity", "--file-selection", "--title=" + request.title};
    if (request.kind == FileDialogRequest::Kind::Save) {
        argv.push_back("--save");
        argv.push_back("--confirm-overwrite");
    } else if (request.kind == FileDialogRequest::Kind::SelectFolder) {
        argv.push_back("--directory");
    } else if (request.allowMultiple) {
        argv.push_back("--multiple");
        argv.push_back("--separator=|");
    }
    if (!request.startPath.empty()) argv.push_back("--filename=" + request.startPath);
    if (!request.patterns.empty() && request.kind != FileDialogRequest::Kind::SelectFolder) {
        std::string patterns;
        // Patterns {"*.png", "*.jpg"} with description "Images" give "--file-filter=Images | *.png
        // *.jpg"; without a description, the pattern list names itself.
        for (const std::string& pattern : request.patterns) patterns += (patterns.empty() ? "" : " ") + pattern;
        const std::string& name = request.filterDescription.empty() ? patterns : request.filterDescription;
        argv.push_back("--file-filter=" + name + " | " + patterns);
    }
    return argv;
}

FileDialogAnswer runZenity(const FileDialogRequest& request) {
    const std::vector<std::string> argv = zenityArguments(request);
    std::vector<char*> args;
    // The pointers stay valid only while argv lives, which covers the spawn.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    Pipe out;
    // O_CLOEXEC keeps both ends out of the child; only the dup2 copy on its standard output
    // survives exec.
    if (pipe2(out.fds, O_CLOEXEC) != 0) {
        const int error = errno;
        TraceLog::warning("DIALOG: Could not start the file dialog (%s)", std::strerror(error));
        return notStarted(error);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.fds[1], STDOUT_FILENO);
    // The toolkit's own complaints are not ours to show.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed, or the read below would never see end of file after
    // zenity exits.
    out.closeEnd(1);
    if (spawned != 0) {
        TraceLog::warning("DIALOG: zenity is not available (%s)", std::strerror(spawned));
        return notStarted(spawned);
    }
    std::string output;
    char buffer[4096];
    for (;;) {
        // Reading stops at end of file or at any error but EINTR, which is retried.
        const ssize_t n = read(out.fds[0], buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    int status = 0;
    // Retrying on EINTR makes sure the child is reaped and its real status is read.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        // The exit a command that was not found gives.
        TraceLog::warning("DIALOG: zenity is not available");
        return notStarted(ENOENT);
    }
    return answerOf(output, status);
}

}  // namespace FileDialog

std::optional<std::string> openFileDialog(FileDialogs& dialogs, const char* title,
                                          const std::vector<std::string>& patterns,
                                          const char* filterDescription, bool allowMultiple) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = FileDialog::acceptableText(title);
    request.filterDescription = filterDescription ? FileDialog::acceptableText(filterDescription) : std::string();
    request.patterns = patterns;
    request.allowMultiple = allowMultiple;
    // Opening starts in the last dialog's folder, falling back to the current file's folder.
    request.startPath = FileDialog::cleanDialogPath(
        FileDialog::resolveDialogPath("", dialogs.lastDialogFolder, dialogs.currentFileFolder));
    return rememberChosenFile(dialogs, runDialog(dialogs, request));
}

std::optional<std::string> saveFileDialog(FileDialogs& dialogs, const char* title, const std::string& defaultPath,
                                          const std::vector<std::string>& patterns,
                                          const char* filterDescription) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = FileDialog::acceptableText(title);
    request.filterDescription = filterDescription ? FileDialog::acceptableText(filterDescription) : std::string();
    request.patterns = patterns;
    // Saving puts the default name in the current file's folder first, then in the last dialog's
    // folder.
    request.startPath = FileDialog::cleanDialogPath(
        FileDialog::resolveDialogPath(defaultPath, dialogs.currentFileFolder, dialogs.lastDialogFolder));
    return rememberChosenFile(dialogs, runDialog(dialogs, request));
}

std::optional<std::string> selectFolderDialog(FileDialogs& dialogs, const char* title,
                                              const std::string& defaultFolder) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::SelectFolder;
    request.title = FileDialog::acceptableText(title);
    request.startPath = FileDialog::cleanDialogPath(
        FileDialog::resolveDialogPath(defaultFolder, dialogs.currentFileFolder, dialogs.lastDialogFolder));
    std::optional<std::string> chosen = runDialog(dialogs, request);
    // The chosen folder is remembered as it is, without the existence check that
    // rememberChosenFile makes.
    if (chosen) dialogs.lastDialogFolder = *chosen;
    return chosen;
}

void setCurrentFileFolder(FileDialogs& dialogs, const std::string& openFilePath) {
    // An empty path clears the folder, so resolveDialogPath skips it.
    dialogs.currentFileFolder = openFilePath.empty() ? std::string() : parentFolder(openFilePath);
}
