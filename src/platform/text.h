// Translation hooks for user-visible text. With no translator installed the
// English text passes through unchanged. Callable from any thread.
#pragma once

#include <functional>
#include <string>

namespace Text {

// Returns the translation of an English text, or null to keep the English.
// The returned pointer must stay valid while the hook is installed.
using Hook = std::function<const char*(const char*)>;

// Installs (or, with an empty function, removes) the text and label hooks;
// each returns the hook it replaced. Tests set them through ProcessState::Scoped.
Hook setTextHook(Hook hook);
Hook setLabelHook(Hook hook);

// The widget label for an English label: its translation, with the English
// label kept as the identifier after "###" so windows and widgets keep their
// identity across languages.
std::string label(const char* english);

// True when `translated` takes exactly the arguments `english` takes, in the
// same order and of the same types. Translations come from files we do not
// control, so a format that would read its arguments differently is refused.
bool formatsCompatible(const char* english, const char* translated);

}  // namespace Text

// The installed translation of `text`, or `text` itself.
const char* tr(const char* text);

// Formats with printf rules after translating the format; a translation whose
// conversions differ from the English format's is ignored. Empty when
// formatting yields nothing.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
