// The user-interface layer's layout file ("imgui.ini") across versions.
// Older versions named ten windows without a "###" identifier; their
// sections are renamed to the identifiers used now so the windows keep their
// sizes and positions. A saved layout that start-up does not use is kept
// aside, since the default layout replaces the file at the next save.
#pragma once

#include <string>

// For each of the ten window names in turn: when the text already holds
// "[Window][###Name]" nothing happens for that name; otherwise the first
// "[Window][Name]" (if any) becomes "[Window][###Name]". The caller saves the
// result only when it differs from the text read.
std::string migrateImGuiIni(std::string text);

// The saved layout as start-up takes it.
struct SavedLayout {
    bool use = false;     // load `text`; otherwise start from the default layout
    std::string text;
    std::string message;  // for the status line; empty when there is nothing to say
    bool mayReplace = true;  // false: an unreadable file could not be moved aside, so no save may replace it
};

// Reads the layout file at `path`. A file that is there but not used is
// moved aside under its ".corrupt-" name: one of another layout version
// (`otherVersion`; logged only), and one that cannot be read or holds no
// text (NUL bytes, invalid UTF-8), which the message reports as for every
// other unreadable file. A missing file gives the default layout and no
// message.
SavedLayout readSavedLayout(const std::string& path, bool otherVersion);
