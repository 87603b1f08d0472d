// The Open, Save and Select-folder windows. Every caller goes through the
// three wrappers below: they translate the visible texts, keep quote
// characters out of what the dialog sees, choose the folder it starts in and
// remember the folder the user went to. The dialogs themselves are hooks of
// FileDialogs (zenity by default), so tests answer them without a window.
// User-interface thread only; a real dialog blocks until it closes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What reaches a dialog: texts already translated and cleaned, the start
// path already resolved.
struct FileDialogRequest {
    enum class Kind { Open, Save, SelectFolder };
    Kind kind = Kind::Open;
    std::string title;
    std::string startPath;                 // empty: the dialog's own default place
    std::vector<std::string> patterns;     // "*.png" ...; empty: no filter
    std::string filterDescription;         // names the patterns in the type list
    bool allowMultiple = false;            // Open only; several paths come back joined by "|"
};

// What a dialog gave back: the chosen path (several joined by "|"), nothing
// when the user cancelled, or, when no dialog could be shown, the cause.
struct FileDialogAnswer {
    std::optional<std::string> chosen;
    std::string failure;  // translated; not empty: no dialog was shown

    FileDialogAnswer() = default;
    // Not explicit: a runner that can only answer or cancel returns the path
    // or nothing as it is.
    FileDialogAnswer(std::optional<std::string> path) : chosen(std::move(path)) {}
    static FileDialogAnswer notShown(std::string cause);
};

using FileDialogRunner = std::function<FileDialogAnswer(const FileDialogRequest&)>;

struct FileDialogs {
    // The folder of the path last chosen in any dialog; settings.json
    // "folders" "last".
    std::string lastDialogFolder;
    // The folder of the open file; empty with no file open.
    std::string currentFileFolder;
    FileDialogRunner run;  // empty: the zenity runner
    // Told the cause when a dialog could not be shown (the program puts it on
    // the status line); the wrapper then returns nothing, as for a cancel, so
    // its caller goes on as if nothing was chosen. Empty: the log alone.
    std::function<void(const std::string& cause)> reportFailure;
};

namespace FileDialog {

// The texts a dialog of this kind cannot show: straight double quote,
// apostrophe and backtick.
bool hasQuoteCharacter(const std::string& text);

// Translates `text` and puts U+201D for each straight double quote and
// U+2019 for each apostrophe or backtick.
std::string acceptableText(const char* text);

// The name alone when it holds a slash or backslash; else the first of the
// two folders that exists as a directory, a slash, and the name; else the
// name alone.
std::string resolveDialogPath(const std::string& name, const std::string& firstFolder,
                              const std::string& secondFolder);

// Removes quote characters: a folder part holding one is dropped whole, the
// name part loses them.
std::string cleanDialogPath(const std::string& path);

// The zenity argument vector for a request (argv[0] is "zenity").
std::vector<std::string> zenityArguments(const FileDialogRequest& request);

// Runs zenity with the request's arguments and reads its answer. When zenity
// cannot be started (not installed, or its process refused) no dialog was
// shown: the answer says why, and the trace log gets a warning.
FileDialogAnswer runZenity(const FileDialogRequest& request);

}  // namespace FileDialog

// The three wrappers. `patterns` go to the dialog unchanged; the title and
// the filter description pass through tr first (a null description stays
// empty and untranslated). Cancel returns nothing and remembers nothing; so
// does a dialog that could not be shown, after reportFailure was told why.
std::optional<std::string> openFileDialog(FileDialogs& dialogs, const char* title,
                                          const std::vector<std::string>& patterns,
                                          const char* filterDescription, bool allowMultiple);
std::optional<std::string> saveFileDialog(FileDialogs& dialogs, const char* title, const std::string& defaultPath,
                                          const std::vector<std::string>& patterns,
                                          const char* filterDescription);
std::optional<std::string> selectFolderDialog(FileDialogs& dialogs, const char* title,
                                              const std::string& defaultFolder);

// The folder of the open file, as remembered for the dialogs (empty for an
// empty path).
void setCurrentFileFolder(FileDialogs& dialogs, const std::string& openFilePath);
