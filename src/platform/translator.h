// Languages: one fixed table per language code mapping English texts to their
// translations, installed as the text and label hooks of platform/text.h, and
// the optional log of every distinct text shown (QUORVEL_I18N_LOG).
//
// A language's table is built the first time its code is installed and never
// changes or goes away while the program runs: every text the hooks return
// stays valid to the end, so callers may keep the pointers across frames and
// threads. The hooks may be called from any thread; a plain text costs one
// hash lookup and no lock. Installing, clearing and opening the log happen on
// the user-interface thread between frames.
//
// Composition: a text with "##" translates its "Text##context" part (up to
// any "###") when the language has that key, else only its part before the
// "##", and keeps the rest ("H##hue" -> T("H##hue") or T("H") + "##hue";
// "Speed##glitch" -> T + "##glitch"; "Settings###Settings" -> T +
// "###Settings"); a translated label without "##" becomes its
// translation + "###" + the English label, so a widget's identifier is the
// same in every language. Composed texts are built once and cached, at most
// translationCacheLimit of each kind per language; past that, English.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Translation {

constexpr size_t translationCacheLimit = 65536;

// Makes the language `code` current and installs the hooks. The first call for
// a code builds its table from `entries` ((English, translation) in file
// order; a later duplicate replaces an earlier one; an empty English text is
// skipped, as it would replace every empty text). Later calls for the same
// code ignore `entries` and reuse the table built first.
void installTranslationTable(const std::string& code, const std::vector<std::pair<std::string, std::string>>& entries);

// Back to English. The languages built so far stay.
void clearTranslation();

// The current language's code, or "en" for English.
std::string currentLanguageCode();

// Sets the two hooks from the state: the logging translators while the log
// is open, else the plain ones while a language is current, else none.
void installTranslationHooks();

// The hook bodies: the translation of a text or widget label (see above), or
// the argument itself.
const char* translateText(const char* text);
const char* translateLabel(const char* label);

// The same, after writing the text's part before "##" to the log when that
// part has not been written in this run.
const char* translateTextLogged(const char* text);
const char* translateLabelLogged(const char* label);

// Closes the log, then opens `path` for appending when it is not empty
// (a failed open leaves the log off, silently), then installs the hooks. Each
// line of the log is one text as a JSON string; a text is written once per
// run, each run appends.
void openI18nLog(const std::string& path);

}  // namespace Translation
