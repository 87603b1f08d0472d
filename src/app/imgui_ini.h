// The user-interface layer's layout file ("imgui.ini") across versions.
// Older versions named ten windows without a "###" identifier; their
// sections are renamed to the identifiers used now so the windows keep their
// sizes and positions.
#pragma once

#include <string>

// For each of the ten window names in turn: when the text already holds
// "[Window][###Name]" nothing happens for that name; otherwise the first
// "[Window][Name]" (if any) becomes "[Window][###Name]". The caller saves the
// result only when it differs from the text read.
std::string migrateImGuiIni(std::string text);
