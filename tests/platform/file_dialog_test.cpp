// The dialog wrappers answered by a test runner, and zenity replaced by a
// script on PATH that records its arguments and prints an answer.
#include "platform/file_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "support/language_scope.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using TestSupport::TempFolder;

namespace {

// Answers every dialog with `answer` and keeps the requests it saw.
struct FakeDialog {
    // The reply to every request, converted to the runner's answer type; std::nullopt therefore
    // reaches the wrappers as a plain cancel, like FileDialogAnswer(std::nullopt) in the last
    // test.
    std::optional<std::string> answer;
    // Copies of the requests in call order. The tests read back() to see what the latest wrapper
    // call asked for.
    std::vector<FileDialogRequest> seen;
    FileDialogRunner runner() {
        // The lambda holds this, not a copy, so the FakeDialog must stay in place and outlive
        // every FileDialogs whose run came from it. A later change to answer also reaches runners
        // already handed out.
        return [this](const FileDialogRequest& request) {
            seen.push_back(request);
            return answer;
        };
    }
};

// Each quote character maps to the byte sequence in the table, a backtick to the same one as an
// apostrophe, and null gives an empty string. The first expected value is split into two literals
// because a hex escape takes every following hex digit, so the A would otherwise join the escape.
TEST(FileDialogText, QuoteCharactersBecomeTypographicQuotes) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Save \"A\"", "Save \xE2\x80\x9D" "A\xE2\x80\x9D"},
        {"it's", "it\xE2\x80\x99s"},
        {"`x`", "\xE2\x80\x99x\xE2\x80\x99"},
        {"Open", "Open"},
        {nullptr, ""},
    };
    // Null is replaced by the word null in the failure message, since streaming a null char
    // pointer is undefined.
    for (const auto& c : cases) EXPECT_EQ(FileDialog::acceptableText(c.text), c.expected) << (c.text ? c.text : "null");
}

// The translation carries its own apostrophe and straight quotes, so this passes only if
// acceptableText cleans the text after looking it up. Cleaning first would find no quotes in Open
// Image and leave the translated ones in place.
TEST(FileDialogText, TranslatedTitleIsCleanedAfterTranslating) {
    TestSupport::LanguageScope language("xx-dialog", {{"Open Image", "Ouvrir l'image \"png\""}});
    EXPECT_EQ(FileDialog::acceptableText("Open Image"), "Ouvrir l\xE2\x80\x99image \xE2\x80\x9Dpng\xE2\x80\x9D");
}

// resolveDialogPath puts the name in the first of the two folders that exists, with no second
// slash after one already there. With neither folder, the bare name comes back, and an empty name
// gives the folder with a trailing slash. A name with a folder part, such as /else/out.png or
// sub\out.png, comes back unchanged.
TEST(FileDialogPaths, ResolveTriesTheFoldersInOrder) {
    TempFolder temp;
    fs::create_directories(temp / "first");
    fs::create_directories(temp / "second");
    const std::string first = (temp / "first").string();
    const std::string second = (temp / "second").string();
    const std::string missing = (temp / "missing").string();
    const struct {
        std::string name, a, b, expected;
    } cases[] = {
        {"out.png", first, second, first + "/out.png"},
        {"out.png", missing, second, second + "/out.png"},
        {"out.png", "", second, second + "/out.png"},
        {"out.png", first + "/", second, first + "/out.png"},
        {"out.png", missing, "", "out.png"},
        {"", first, second, first + "/"},
        {"/else/out.png", first, second, "/else/out.png"},
        {"sub\\out.png", first, second, "sub\\out.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileDialog::resolveDialogPath(c.name, c.a, c.b), c.expected) << c.name << " | " << c.a;
}

// Quote characters are dropped from the last part of the path. If any folder part holds one, the
// whole folder is dropped as well, and backslash counts as a separator too.
TEST(FileDialogPaths, CleanDropsQuotedFoldersAndQuotesInNames) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/home/me/out.png", "/home/me/out.png"},
        {"/home/me/it's.png", "/home/me/its.png"},
        {"/home/o'neil/out.png", "out.png"},
        {"/home/o'neil/it\"s`.png", "its.png"},
        {"a\"b", "ab"},
        {"C:\\it's\\x'.png", "x.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileDialog::cleanDialogPath(c.path), c.expected) << c.path;
}

TEST(FileDialogWrappers, StartFoldersAndRememberedFolder) {
    TempFolder temp;
    for (const char* name : {"doc", "elsewhere", "o'neil"}) fs::create_directories(temp / name);
    const std::string doc = (temp / "doc").string();
    const std::string elsewhere = (temp / "elsewhere").string();
    FakeDialog fake;
    FileDialogs dialogs;
    dialogs.run = fake.runner();
    setCurrentFileFolder(dialogs, doc + "/image.png");
    ASSERT_EQ(dialogs.currentFileFolder, doc);

    // Nothing remembered yet: Open starts beside the open file.
    fake.answer = std::nullopt;
    EXPECT_FALSE(openFileDialog(dialogs, "Open", {"*.png"}, "Images", false));
    // The start path is the folder with a trailing slash and no name, and a cancelled Open leaves
    // lastDialogFolder empty.
    EXPECT_EQ(fake.seen.back().startPath, doc + "/");
    EXPECT_EQ(dialogs.lastDialogFolder, "");

    // A save into another folder: the next Open starts there, the next Save
    // still beside the open file.
    fake.answer = elsewhere + "/out.png";
    // The default name is cleaned, it's.png becoming its.png, and is placed in the current file's
    // folder. The folder of the chosen path then becomes lastDialogFolder.
    EXPECT_EQ(saveFileDialog(dialogs, "Save", "it's.png", {"*.png"}, nullptr), elsewhere + "/out.png");
    EXPECT_EQ(fake.seen.back().startPath, doc + "/its.png");
    EXPECT_EQ(fake.seen.back().kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(dialogs.lastDialogFolder, elsewhere);
    // Open prefers lastDialogFolder, while the Save below still prefers currentFileFolder.
    openFileDialog(dialogs, "Open", {}, nullptr, false);
    EXPECT_EQ(fake.seen.back().startPath, elsewhere + "/");
    saveFileDialog(dialogs, "Save", "b.png", {}, nullptr);
    EXPECT_EQ(fake.seen.back().startPath, doc + "/b.png");

    // Several files chosen at once change nothing remembered.
    fake.answer = doc + "/a.png|" + doc + "/b.png";
    // The paths are joined by |, the separator zenityArguments asks for, and the joined text comes
    // back unchanged.
    EXPECT_EQ(openFileDialog(dialogs, "Open", {"*.png"}, nullptr, true), fake.answer);
    EXPECT_TRUE(fake.seen.back().allowMultiple);
    EXPECT_EQ(dialogs.lastDialogFolder, elsewhere);

    // A default path with a folder is used as it is, whatever is remembered.
    saveFileDialog(dialogs, "Save", "/tmp/x/y.png", {}, nullptr);
    EXPECT_EQ(fake.seen.back().startPath, "/tmp/x/y.png");

    // A remembered folder with an apostrophe: no folder, the bare name.
    setCurrentFileFolder(dialogs, "");
    // With currentFileFolder empty, Save falls back to the remembered folder. That folder exists,
    // so resolving gives o'neil/out.png, and cleanDialogPath then drops the quoted folder, leaving
    // out.png.
    dialogs.lastDialogFolder = (temp / "o'neil").string();
    saveFileDialog(dialogs, "Save", "out.png", {}, nullptr);
    EXPECT_EQ(fake.seen.back().startPath, "out.png");

    // A chosen folder is remembered without a test.
    fake.answer = "/no/such/folder";
    EXPECT_EQ(selectFolderDialog(dialogs, "Pick", ""), "/no/such/folder");
    EXPECT_EQ(fake.seen.back().kind, FileDialogRequest::Kind::SelectFolder);
    EXPECT_EQ(dialogs.lastDialogFolder, "/no/such/folder");
    fake.answer = std::nullopt;
    // A cancel returns nothing and keeps the folder remembered before it.
    EXPECT_FALSE(selectFolderDialog(dialogs, "Pick", ""));
    EXPECT_EQ(dialogs.lastDialogFolder, "/no/such/folder");
}

// The vector starts with the program name, and each value sits inside one --name=value element.
// The title's semicolon and tilde therefore stay part of the title, and a start path like --help
// stays inside --filename=. Multiple selection adds --multiple with | as separator, Save adds
// --save and --confirm-overwrite, and an empty startPath adds no --filename.
TEST(FileDialogZenity, ArgumentVectors) {
    FileDialogRequest open;
    open.title = "Open \xE2\x80\x9Dx\xE2\x80\x9D; rm -rf ~";
    open.patterns = {"*.png", "*.jpg"};
    open.filterDescription = "Images";
    open.allowMultiple = true;
    open.startPath = "/home/me/";
    // The filter is the description, a spaced bar, then the patterns joined by spaces. With no
    // description the pattern text is the label, as *.gpl | *.gpl shows, and a folder dialog gets
    // no filter at all.
    EXPECT_EQ(FileDialog::zenityArguments(open),
              (std::vector<std::string>{"zenity", "--file-selection", "--title=" + open.title, "--multiple",
                                        "--separator=|", "--filename=/home/me/",
                                        "--file-filter=Images | *.png *.jpg"}));
    FileDialogRequest save;
    save.kind = FileDialogRequest::Kind::Save;
    save.title = "Save";
    save.patterns = {"*.gpl"};
    EXPECT_EQ(FileDialog::zenityArguments(save),
              (std::vector<std::string>{"zenity", "--file-selection", "--title=Save", "--save", "--confirm-overwrite",
                                        "--file-filter=*.gpl | *.gpl"}));
    FileDialogRequest folder;
    folder.kind = FileDialogRequest::Kind::SelectFolder;
    folder.title = "Folder";
    folder.patterns = {"*.png"};
    folder.startPath = "--help";
    EXPECT_EQ(FileDialog::zenityArguments(folder),
              (std::vector<std::string>{"zenity", "--file-selection", "--title=Folder", "--directory",
                                        "--filename=--help"}));
}

// PATH points at a folder holding only a fake zenity for the life of the
// object.
class FakeZenity {
public:
    // PATH is saved first, as an empty string when it is unset. The script writes each argument on
    // its own line to args, prints the answer inside single quotes and exits with exitCode, so an
    // answer must hold no single quote.
    FakeZenity(const std::string& answer, int exitCode) : oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        const fs::path script = temp_ / "zenity";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                     (temp_ / "args").string() + "\"\nprintf '%s\\n' '" + answer + "'\nexit " +
                                     std::to_string(exitCode) + "\n";
        // Without the execute bit, the lookup on PATH would pass over the script.
        chmod(script.c_str(), 0755);
        // PATH is replaced, not extended, so no other zenity can be found; the shebang names
        // /bin/sh by its full path.
        setenv("PATH", temp_.path().c_str(), 1);
    }
    // PATH is restored as it was, except that an unset PATH comes back set to empty.
    ~FakeZenity() { setenv("PATH", oldPath_.c_str(), 1); }
    // Only what the script received is listed, so the program name never appears. An argument
    // holding a newline would show up as two lines.
    std::vector<std::string> arguments() const {
        std::vector<std::string> lines;
        std::ifstream in(temp_ / "args");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    // The destructor body restores PATH before either member is destroyed, so PATH never points at
    // the removed folder.
    TempFolder temp_;
    std::string oldPath_;
};

// The quoted title and the start path with a space arrive as single, unchanged arguments. The
// printed line comes back as chosen without its trailing newline.
TEST(FileDialogZenity, AnswerCancelAndMissingProgram) {
    FileDialogRequest request;
    request.title = "It's \"mine\"";
    request.startPath = "/a b/c.png";
    {
        FakeZenity zenity("/picked/one file.png", 0);
        const FileDialogAnswer answer = FileDialog::runZenity(request);
        EXPECT_EQ(answer.chosen, "/picked/one file.png");
        EXPECT_EQ(answer.failure, "");
        EXPECT_EQ(zenity.arguments(), (std::vector<std::string>{"--file-selection", "--title=It's \"mine\"",
                                                                "--filename=/a b/c.png"}));
    }
    // Cancel, and OK with nothing chosen: a dialog was shown.
    for (const auto& [output, exitCode] : {std::pair<const char*, int>{"/ignored.png", 1}, {"", 0}}) {
        FakeZenity zenity(output, exitCode);
        const FileDialogAnswer answer = FileDialog::runZenity(request);
        EXPECT_EQ(answer.chosen, std::nullopt) << exitCode;
        EXPECT_EQ(answer.failure, "") << exitCode;
    }
    // No zenity, or one whose interpreter is missing (the shell's exit 127):
    // no dialog was shown, which is not a cancel.
    const std::string notFound =
        "The file dialog could not be shown because zenity was not found. Install zenity and try again.";
    {
        TempFolder empty;
        const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // PATH points at an empty folder only around the call and is restored before the checks,
        // so later tests get it back whatever the checks find.
        setenv("PATH", empty.path().c_str(), 1);
        TestSupport::LogCapture log;
        const FileDialogAnswer answer = FileDialog::runZenity(request);
        setenv("PATH", oldPath.c_str(), 1);
        EXPECT_EQ(answer.chosen, std::nullopt);
        EXPECT_EQ(answer.failure, notFound);
        EXPECT_TRUE(log.contains("WARNING: DIALOG: zenity is not available")) << testing::PrintToString(log.lines());
    }
    {
        FakeZenity zenity("", 127);
        // A script exiting with 127 is read the same way as a missing program and gets the same
        // message.
        EXPECT_EQ(FileDialog::runZenity(request).failure, notFound);
    }
}

// A dialog that could not be shown reaches the wrappers' callers as nothing
// chosen, as a cancel does, but only after the program was told why.
TEST(FileDialogWrappers, ADialogNotShownIsReportedAndRemembersNothing) {
    TempFolder temp;
    FileDialogs dialogs;
    dialogs.lastDialogFolder = temp.path().string();
    std::vector<std::string> reported;
    dialogs.reportFailure = [&reported](const std::string& cause) { reported.push_back(cause); };
    struct Case {
        FileDialogAnswer answer;
        bool chosen;
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        {FileDialogAnswer::notShown("No dialog."), false, {"No dialog."}},
        {FileDialogAnswer(std::nullopt), false, {}},
        {FileDialogAnswer(std::string("/elsewhere/a.png")), true, {}},
    };
    for (const Case& c : cases) {
        // The runner captures c by reference, which stays valid for all three kinds in this
        // iteration.
        dialogs.run = [&c](const FileDialogRequest&) { return c.answer; };
        for (const FileDialogRequest::Kind kind : {FileDialogRequest::Kind::Open, FileDialogRequest::Kind::Save,
                                                   FileDialogRequest::Kind::SelectFolder}) {
            SCOPED_TRACE(c.answer.failure + " " + std::to_string(int(kind)));
            reported.clear();
            dialogs.lastDialogFolder = temp.path().string();
            const std::optional<std::string> chosen =
                kind == FileDialogRequest::Kind::Open   ? openFileDialog(dialogs, "Open", {}, nullptr, false)
                : kind == FileDialogRequest::Kind::Save ? saveFileDialog(dialogs, "Save", "a.png", {}, nullptr)
                                                        : selectFolderDialog(dialogs, "Folder", "");
            EXPECT_EQ(chosen.has_value(), c.chosen);
            EXPECT_EQ(reported, c.reported);
            // This is checked only when nothing was chosen, because a chosen path changes the
            // remembered folder.
            if (!c.chosen) EXPECT_EQ(dialogs.lastDialogFolder, temp.path().string());
        }
    }
    // Without a listener the wrapper still returns nothing.
    dialogs.reportFailure = nullptr;
    // Calling an empty std::function throws bad_function_call, so this passes only if the wrapper
    // skips the report when no listener is set.
    dialogs.run = [](const FileDialogRequest&) { return FileDialogAnswer::notShown("No dialog."); };
    EXPECT_EQ(openFileDialog(dialogs, "Open", {}, nullptr, false), std::nullopt);
}

}  // namespace
