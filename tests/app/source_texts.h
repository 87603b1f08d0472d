// The texts the code passes through translation, read from the C++ sources
// under src/ when a test runs, and the built-in language files they are
// looked up in: what the language tests compare.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace SourceTexts {

struct Token {
    enum class Kind { Identifier, String, Number, Punctuation } kind;
    std::string text;  // a string literal's bytes, escapes decoded
    int line = 0;
};

// A function that passes some of its arguments through translation, itself
// or through the status line, the question modal, the undo menu or the file
// dialogs. `qualifier` is the namespace before "::", "." for a member call,
// or null for any; `file` limits a name that other files use for other things.
struct EntryPoint {
    const char* function;
    const char* qualifier;
    std::vector<int> arguments;  // the arguments that are texts; empty: all
    const char* file;
};

// Texts kept in a table or a variable and translated where they are shown:
// the initializer or the body named `name` in `file`, or a literal assigned
// to `name`; `columns` picks the fields of each row (empty: all). Arrays
// indexed in a translated argument (trLabel(names[i])) and the items of
// comboRow are found without being listed.
struct TextTable {
    const char* file;
    const char* name;
    std::vector<int> columns;
};

struct FoundText {
    std::string text;
    int line = 0;
};

struct Source {
    std::string file;
    int line;
};

struct SourceFile {
    std::string path;  // relative to src/, with '/'
    std::vector<Token> tokens;
};

// Identifiers, numbers, string literals (adjacent ones joined, as the
// compiler joins them) and punctuation; comments, character literals and
// preprocessor lines are dropped.
std::vector<Token> tokenize(std::string_view s);
bool isPunctuation(const Token& t, std::string_view p);
bool isIdentifier(const Token& t, std::string_view name);
// The name of the block a '{' at `at` opens: the variable it initializes
// (name[..] = {, name{) or the function whose body it is (name(..) const {).
std::string blockName(const std::vector<Token>& t, size_t at);

const std::vector<EntryPoint>& entryPoints();
const std::vector<TextTable>& textTables();

// The texts of one source file (`path` relative to src/, with '/') that go
// through translation, each as written, "##" suffixes included.
std::vector<FoundText> translatedTexts(const std::vector<Token>& t, const std::string& path);
std::vector<FoundText> translatedTexts(std::string_view source, const std::string& path);

// The key a text is looked up by: its part before "##", when that part holds
// a word (two letters in a row, or any non-ASCII character) once its
// placeholders are taken out; empty otherwise (ids, "%d", "2x").
std::string lookupKey(const std::string& text);
std::vector<std::string> keysOf(std::string_view source, const std::string& path);

std::string readFile(const std::filesystem::path& path);
// Every .cpp and .h under src/, read and tokenized once.
const std::vector<SourceFile>& sourceFiles();
// The built-in language files by code, English aside, parsed once.
const std::map<std::string, nlohmann::json>& builtInDocuments();

// The key the translator finds a text by in the built-in files: its
// "Text##context" where a language gives it a translation of its own (then
// every language must), else its part before "##".
std::string translationKey(const std::string& text, const std::string& shownKey);
// Every key under src/, with the first place it is written.
std::map<std::string, Source> sourceTexts();

// A text as JSON writes it, for messages.
std::string quoted(const std::string& text);

}  // namespace SourceTexts
