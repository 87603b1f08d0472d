// Text from outside (file names, folder names) made safe to print on a
// terminal: a name may hold escape sequences that recolour or retitle the
// terminal, or a carriage return that hides what came before it.
#pragma once

#include <string>

namespace TerminalText {

// `text` with every C0 control byte and DEL written as \xNN, and every C1
// control character (U+0080 to U+009F in UTF-8) as \uNNNN; all else,
// including other UTF-8 and bytes that are not UTF-8, is kept as it is.
std::string escapeControls(const std::string& text);

}  // namespace TerminalText
