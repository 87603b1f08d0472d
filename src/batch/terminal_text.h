// Text from outside (file names, folder names) made safe to print on a
// terminal: a name may hold escape sequences that recolour or retitle the
// terminal, or a carriage return that hides what came before it.
#pragma once

#include <string>
#include <vector>

namespace TerminalText {

// `text` with every C0 control byte and DEL written as \xNN, and every C1
// control character (U+0080 to U+009F in UTF-8) as \uNNNN; all else,
// including other UTF-8 and bytes that are not UTF-8, is kept as it is.
std::string escapeControls(const std::string& text);

// A message as one line of the console's one line per input: a run of its
// own line breaks becomes a space after a colon or a sentence's end and
// "; " elsewhere, and is dropped at either end. Where one of `names` (the
// paths the message may quote) appears, it is printed whole through
// escapeControls, so a line break inside a name stays visible as \x0A.
// Every other control character is escaped too.
std::string oneLine(const std::string& message, const std::vector<std::string>& names = {});

}  // namespace TerminalText
