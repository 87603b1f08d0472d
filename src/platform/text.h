// Translation hooks for user-visible text. With no translator installed the
// English text passes through unchanged. Callable from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Text {

// Maps an English text to the text to show: the argument itself, a text that
// stays valid until the program ends, or null to keep the English.
using Hook = const char* (*)(const char*);

// Installs (or, with null, removes) the hook for texts and formats, or the
// one for widget labels; each returns the hook it replaced. The languages
// install theirs (Translation::installTranslationHooks); tests set theirs
// through ProcessState::Scoped.
Hook setTextHook(Hook hook);
Hook setLabelHook(Hook hook);

// trLabel(english) as a string.
std::string label(const char* english);

// True when `translated` takes exactly the arguments `english` takes, in the
// same order and of the same types. Translations come from files we do not
// control, so a format that would read its arguments differently is refused.
// formatText applies it to every translated format, whoever installed it.
bool formatsCompatible(const char* english, const char* translated);

// The part of `text` before its first "##" (the part a widget shows); all of
// it when it has none.
std::string textBeforeId(std::string_view text);

// The printf placeholders of `text` in order, each exactly as
// written ("%s", "%.1f", "%-5.2lf"). "%%" yields none; a text that ends
// inside a placeholder yields the rest from its '%' as the last one.
std::vector<std::string> formatSpecifiers(std::string_view text);

// True when both texts have the same placeholders in the same order, byte
// for byte: the rule a translation read from a file must pass. Stricter than
// formatsCompatible: %i for %d, a reordering or a positional form is refused.
bool sameFormatSpecifiers(std::string_view a, std::string_view b);

}  // namespace Text

// The text hook's result for `text`, or `text` itself; "" for null.
const char* tr(const char* text);

// The label hook's result for a widget label, or the label itself; "" for
// null. A translated label keeps its English label after "###" as the
// widget's identifier, so the identifier is the same in every language.
const char* trLabel(const char* label);

// tr() for a text shown as it is, not as a widget label: a word that means
// two things carries its meaning after "##" as a label does ("Custom##look"),
// and this shows its translation, or the English word, without that context.
std::string trPlain(const char* text);

// Formats with printf rules after translating the format; a translation whose
// conversions differ from the English format's is ignored. Empty when
// formatting yields nothing.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
