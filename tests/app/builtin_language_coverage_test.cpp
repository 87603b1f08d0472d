// Every text the code passes through translation is in each built-in
// language file, with the same printf placeholders, in characters the
// language's fonts can draw. The texts are read from the source tree when the
// test runs, so a text added anywhere later is caught here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings/language_file.h"
#include "app/source_texts.h"
#include "app/settings/languages.h"
#include "gpu/ui_fonts.h"
#include "platform/text.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <imstb_truetype.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

namespace {

using namespace SourceTexts;

// keysOf returns, in order, the lookup keys the scan finds in one file's source. The cases fix its
// rules. Arguments of translating calls and of known argument positions count. Escapes are decoded
// and adjacent literals are joined. Text from ## or ### on is dropped. Texts without a word, such
// as "%d%%" or "2x", give nothing. Comments and raw strings are not read as code. In "Exporting "
// + name under setStatus nothing is kept, while tr("Saved ") + name keeps "Saved ".
TEST(TranslatedTextScanner, FindsTheTextsThatGoThroughTranslation) {
    const struct {
        const char* name;
        const char* source;
        std::vector<std::string> keys;
    } cases[] = {
        {"plain calls", R"(tr("Open"); trLabel("File"); Text::label("Copy"); label("Not this");)",
         {"Open", "File", "Copy"}},
        {"escaped quotes and backslashes", R"(tr("Say \"hi\" \\ now");)", {"Say \"hi\" \\ now"}},
        {"escaped line breaks", R"(formatText("Could not load:\n%s", path);)", {"Could not load:\n%s"}},
        {"adjacent literals joined", "tr(\"Hello, \"\n   \"world.\");", {"Hello, world."}},
        {"id suffixes", R"(trLabel("Speed##glitch"); tr("Settings###Settings"); trLabel("##rows");)",
         {"Speed", "Settings"}},
        {"no word", R"(tr("%d%%"); trLabel("2x"); tr("%s: %s");)", {}},
        {"not an entry", R"(ImGui::Text("Raw text"); TraceLog::warning("A log line %d", 1);)", {}},
        {"comments", "// tr(\"Line comment\")\n/* tr(\"Block comment\") */ tr(\"Kept\");", {"Kept"}},
        {"raw strings are not code", R"x(const char* s = R"(tr("Inside"))"; tr(R"(Raw text)");)x", {"Raw text"}},
        {"character literals", R"(tr(c == '"' ? "Quote mark" : "Other mark"); int n = 1'000; tr("After");)",
         {"Quote mark", "Other mark", "After"}},
        {"argument positions", R"(setStatus(state.status, "Done now.", kind);
            openFileDialog(dialogs, "Open Model", {"*.png"}, "Model Files", false);
            state.services.exportSaveDialog("Export Atlas", name, "*.png", "PNG Image");)",
         {"Done now.", "Open Model", "Model Files", "Export Atlas", "PNG Image"}},
        {"questions", R"(prompt.title = "Unsaved work"; prompt.message = text;
            prompt.buttons.push_back({"Save", [] {}}); prompt.buttons = {{"Export", go}, {"Cancel", {}}};
            p.buttons.push_back(PromptButton{"Close", nullptr}); words.push_back({"Not a button", 1});)",
         {"Unsaved work", "Save", "Export", "Cancel", "Close"}},
        {"texts put together at run time", R"(setStatus(state.status, "Exporting " + name, k); tr("Saved ") + name;)",
         {"Saved "}},
        {"nested calls", R"(setStatus(state.status, formatText("Saved %s", n), k); tr(lookup("Key name"));)",
         {"Saved %s"}},
        {"widgets that translate what they show",
         R"(styledCheckbox("Pixel grid###grid", on); Widgets::threeChoiceCombo("##ripsize", m, "Auto", "Typed", "Power of 2");
            threeChoiceCombo("##f", f, filters[0], filters[1], filters[2]); const char* filters[] = {"Bicubic"};)",
         {"Pixel grid", "Auto", "Typed", "Power of 2", "Bicubic"}},
        {"indexed tables", R"(const char* names[] = {"Dark gray", "Light gray"};
            void f() { ImGui::MenuItem(trLabel(names[i])); }
            static const char* const modes[] = {"None", "Edges"}; comboRow("Mode", m, modes, 2, "How it works.");
            const char* other[] = {"Not shown"};)",
         {"Dark gray", "Light gray", "None", "Edges", "Mode", "How it works."}},
    };
    // The path is an ordinary ui file, where none of the file-bound tables or helpers of the next
    // test apply.
    for (const auto& c : cases) EXPECT_EQ(keysOf(c.source, "ui/example.cpp"), c.keys) << c.name;
}

// Some tables and helpers count only in the file that holds them, so the same source gives keys
// under one path and none under another.
TEST(TranslatedTextScanner, ReadsListedTablesAndOneFileHelpersOnlyWhereTheyLive) {
    const std::string table = R"(constexpr Row defaults[] = {{0, "Open", "Ctrl+O"}, {1, "Save Project", "Ctrl+S"}};)";
    EXPECT_EQ(keysOf(table, "app/input/shortcuts.cpp"), (std::vector<std::string>{"Open", "Save Project"}));
    EXPECT_TRUE(keysOf(table, "app/elsewhere.cpp").empty());
    const std::string body =
        R"(const char* dataMapNotice(int t) { if (t == 1) return "Normal map"; return "Data map"; })";
    EXPECT_EQ(keysOf(body, "core/map_slot.cpp"), (std::vector<std::string>{"Normal map", "Data map"}));
    // fail() is read at argument 0 in gltf_rewrite_writer.cpp and at argument 1 in
    // tim_encoder.cpp, and not at all in obj_loader.cpp.
    const std::string helper = R"(fail("The file could not be written."); fail(message, "Other words");)";
    EXPECT_EQ(keysOf(helper, "export/gltf_rewrite_writer.cpp"),
              (std::vector<std::string>{"The file could not be written."}));
    EXPECT_EQ(keysOf(helper, "io/tim_encoder.cpp"), (std::vector<std::string>{"Other words"}));
    EXPECT_TRUE(keysOf(helper, "models/obj_loader.cpp").empty());
    const std::string names = R"(inline constexpr const char* texturesWindow = "Textures###Textures";)";
    EXPECT_EQ(keysOf(names, "app/view/dock_layout.h"), (std::vector<std::string>{"Textures"}));
}

// Formats a codepoint as U+ followed by at least four uppercase hex digits; for example, 0xE9
// gives U+00E9. Sixteen bytes hold the longest result, U+ and eight digits.
std::string codepointName(uint32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

TEST(BuiltInLanguageFiles, TranslateEveryTextWithTheSamePlaceholders) {
    const std::map<std::string, Source> texts = sourceTexts();
    // A wrong source folder or a broken scan would find few texts and pass every check below, so a
    // small count fails here first.
    ASSERT_GT(texts.size(), 500u) << "the scan of " << QUORVEL_SOURCE_DIR << "/src found too little";
    for (const Languages::Language& language : Languages::builtInLanguages()) {
        // English is skipped because the source texts themselves are English.
        if (language.code == "en") continue;
        const std::string file = "assets/lang/" + language.code + ".json";
        const std::string bytes = readFile(fs::path(QUORVEL_SOURCE_DIR) / file);
        // The program's own loader must report no error and skip no entry; otherwise the program
        // would not use those translations.
        const LanguageFiles::LanguageFile loaded = LanguageFiles::loadLanguageFile(bytes);
        ASSERT_TRUE(loaded.error.empty()) << file << ": " << loaded.error;
        EXPECT_EQ(loaded.badEntries, 0) << file << " has entries the program skips";
        // Parsed again as plain JSON so each English text is looked up as a key, and a value that
        // is not a string is reported as missing.
        const nlohmann::json document = nlohmann::json::parse(bytes);
        std::string problems;
        int missing = 0;
        for (const auto& [text, where] : texts) {
            const auto found = document.find(text);
            // Points each report at the source file and line where the scan found the text.
            const std::string origin = " (" + where.file + ":" + std::to_string(where.line) + ")\n";
            if (found == document.end() || !found->is_string()) {
                problems += file + " (" + language.code + "): missing " + quoted(text) + origin;
                ++missing;
            } else if (!Text::sameFormatSpecifiers(text, found->get<std::string>())) {
                problems += file + " (" + language.code + "): placeholders differ in " + quoted(text) + " -> " +
                            quoted(found->get<std::string>()) + origin;
            }
        }
        // Problems are collected rather than failing per text, so one run lists every gap along
        // with the number missing.
        EXPECT_TRUE(problems.empty()) << missing << " of " << texts.size() << " texts missing\n" << problems;
    }
}

// Polish, German and Russian are drawn with the built-in UI fonts alone;
// Chinese and Japanese add their font from assets/fonts, which the build
// makes beside the test's working folder.
TEST(BuiltInLanguageFiles, UseOnlyCharactersTheirFontsHave) {
    for (const Languages::Language& language : Languages::builtInLanguages()) {
        if (language.code == "en") continue;
        const std::string file = "assets/lang/" + language.code + ".json";
        const LanguageFiles::LanguageFile loaded =
            LanguageFiles::loadLanguageFile(readFile(fs::path(QUORVEL_SOURCE_DIR) / file));
        // Declared outside the if because stbtt_fontinfo reads from these bytes, so they must live
        // as long as font is used.
        std::string fontBytes;
        stbtt_fontinfo font{};
        if (!language.fontId.empty()) {
            fontBytes = readFile(UiFonts::fontFilePath(language.fontId));
            ASSERT_TRUE(UiFonts::isUsableFontFile(fontBytes)) << UiFonts::fontFilePath(language.fontId);
            const auto* data = reinterpret_cast<const unsigned char*>(fontBytes.data());
            // stbtt_GetFontOffsetForIndex with index 0 picks the first font in the file; InitFont
            // fails on data it cannot read.
            ASSERT_TRUE(stbtt_InitFont(&font, data, stbtt_GetFontOffsetForIndex(data, 0)));
        }
        std::string problems;
        for (const auto& [english, translation] : loaded.entries) {
            std::set<uint32_t> outside;
            // Collects the translation's codepoints that this test treats as beyond the built-in
            // UI fonts. A language without a font of its own may have none; a language with one
            // needs each of them in that font.
            UiFonts::collectExtraCodepoints(translation, outside);
            for (uint32_t c : outside)
                if (language.fontId.empty() || stbtt_FindGlyphIndex(&font, static_cast<int>(c)) == 0)
                    problems += file + ": " + codepointName(c) + " in " + quoted(translation) + "\n";
        }
        EXPECT_TRUE(problems.empty()) << problems;
    }
}

// --- Choice tables ---------------------------------------------------------------

// A table of choices: rows that begin with an enumerator (Enum::Value, or a
// bare one under `using enum` or `using Enum::Value`) and hold texts, with
// the lines it spans.
struct ChoiceTableSpan {
    std::string name;
    // The line of the table's opening brace.
    int firstLine = 0;
    // The line of its closing brace, or of the last token if the brace is never closed.
    int lastLine = 0;
    // Defaulted so test expectations can compare spans with EXPECT_EQ.
    bool operator==(const ChoiceTableSpan&) const = default;
};

std::vector<ChoiceTableSpan> choiceTables(const std::vector<Token>& t) {
    // The whole file is scanned first, so one using enum, or a using-declaration with :: after its
    // first name, lets bare enumerators start rows in every table of the file, including tables
    // above it.
    bool usingEnum = false;
    for (size_t i = 0; i + 2 < t.size(); ++i)
        usingEnum = usingEnum || (isIdentifier(t[i], "using") &&
                                  (isIdentifier(t[i + 1], "enum") || isPunctuation(t[i + 2], "::")));
    // True when the token at `at` is a capitalized identifier, optionally followed by ::Name
    // parts, and then a comma. A bare name also needs usingEnum. So "Mode::Off," passes, 0 fails
    // as a non-identifier, and std::nullopt fails on its lowercase start.
    const auto enumeratorStart = [&](size_t at) {
        if (at >= t.size() || t[at].kind != Token::Kind::Identifier || !std::isupper(static_cast<unsigned char>(t[at].text[0])))
            return false;
        bool qualified = false;
        for (; at + 2 < t.size() && isPunctuation(t[at + 1], "::") && t[at + 2].kind == Token::Kind::Identifier; at += 2)
            qualified = true;
        return (qualified || usingEnum) && at + 1 < t.size() && isPunctuation(t[at + 1], ",");
    };
    std::vector<ChoiceTableSpan> tables;
    for (size_t i = 0; i < t.size(); ++i) {
        if (!isPunctuation(t[i], "{")) continue;
        // The name comes from blockName; a brace it gives no name to cannot open a table.
        const std::string name = blockName(t, i);
        size_t row = i + 1;
        while (row < t.size() && isPunctuation(t[row], "{")) ++row;  // std::array adds a pair of braces
        // row < i + 2 means no inner brace follows, as for a row itself or a flat list, so such
        // braces never count as tables.
        if (name.empty() || row < i + 2 || !enumeratorStart(row)) continue;
        bool text = false;
        size_t end = i;
        // Walks to the brace that closes this one, counting depth, and notes whether any string
        // token lies inside.
        for (int depth = 0; end < t.size(); ++end) {
            if (isPunctuation(t[end], "{")) ++depth;
            if (isPunctuation(t[end], "}") && --depth == 0) break;
            text = text || t[end].kind == Token::Kind::String;
        }
        // end equals t.size() when the brace is never closed, so the last token's line is used
        // instead.
        if (text) tables.push_back({name, t[i].line, t[std::min(end, t.size() - 1)].line});
    }
    return tables;
}

// Tokenizes first; the scanner test uses this overload on inline source.
std::vector<ChoiceTableSpan> choiceTables(std::string_view source) { return choiceTables(tokenize(source)); }

TEST(ChoiceTableScanner, FindsRowsOfEnumeratorsWithTexts) {
    const struct {
        const char* name;
        const char* source;
        std::vector<ChoiceTableSpan> tables;
    } cases[] = {
        {"qualified", R"(constexpr Row<Mode> modeRows[] = {{Mode::Off, "Off", "off"}, {Mode::On, "On", "on"}};)",
         {{"modeRows", 1, 1}}},
        {"under using enum", "using enum Mode;\nconstexpr Row rows[] = {\n    {Off, \"Off\"},\n    {On, \"On\"},\n};",
         {{"rows", 2, 5}}},
        {"std::array", R"(constexpr std::array<Info, 2> looks = {{ {Era::Early, "Early"}, {Era::Late, "Late"} }};)",
         {{"looks", 1, 1}}},
        {"numbered rows", R"(constexpr Info looks[] = {{0, "Zero"}, {1, "One"}};)", {}},
        {"no texts", R"(constexpr Pair pairs[] = {{Mode::Off, 1}};)", {}},
        {"enumerators named by using", "using Mode::Off, Mode::On;\nconstexpr Row rows[] = {{Off, \"Off\"}};",
         {{"rows", 2, 2}}},
        {"bare names without using enum", R"(constexpr Row rows[] = {{Off, "Off"}};)", {}},
        {"a namespace's constant", R"(const Entry entries[] = {{std::nullopt, "None"}};)", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(choiceTables(c.source), c.tables) << c.name;
}

// Choice tables whose texts the program never shows.
const std::set<std::pair<std::string, std::string>> choiceTablesShowingNoText{
    {"core/source_edit_json.cpp", "opRows"},      // words of project files
    {"core/source_edit_json.cpp", "filterRows"},  // the same
    {"app/input/shortcuts.cpp", "keyNames"},      // keys, written as shortcuts write them
};

// True when the text scan's textTables() lists the table by its path relative to src and its name,
// meaning its texts are read into the language checks.
bool listedForTranslation(const std::string& path, const std::string& name) {
    return std::any_of(textTables().begin(), textTables().end(),
                       [&](const TextTable& table) { return path == table.file && name == table.name; });
}

// The files under src/ that hold choice tables, with their tables.
struct ChoiceTableFile {
    const SourceFile* file;
    std::vector<ChoiceTableSpan> tables;
};

// Keeps only the source files that hold at least one choice table, each with its spans.
std::vector<ChoiceTableFile> choiceTableFiles() {
    std::vector<ChoiceTableFile> found;
    for (const SourceFile& file : sourceFiles()) {
        std::vector<ChoiceTableSpan> tables = choiceTables(file.tokens);
        if (!tables.empty()) found.push_back({&file, std::move(tables)});
    }
    return found;
}

// A table added later is read into the language checks or listed above.
TEST(BuiltInLanguageFiles, CheckEveryChoiceTable) {
    std::string unread;
    int tables = 0;
    for (const auto& [file, found] : choiceTableFiles())
        for (const ChoiceTableSpan& table : found) {
            ++tables;
            // A table passes if the text scan reads it or it is listed as showing no text;
            // otherwise it is reported with its src path and first line.
            if (!listedForTranslation(file->path, table.name) && !choiceTablesShowingNoText.count({file->path, table.name}))
                unread += "src/" + file->path + ":" + std::to_string(table.firstLine) + ": " + table.name + "\n";
        }
    // Fewer than 21 tables means the scan did not find them, which would let every table pass
    // unseen.
    EXPECT_GT(tables, 20) << "the choice tables under src/ were not found";
    EXPECT_TRUE(unread.empty()) << "choice tables the language checks do not read:\n" << unread;
}

// Every shown text of the choice tables, with where it is.
std::map<std::string, Source> choiceTexts() {
    std::map<std::string, Source> texts;
    for (const auto& [file, tables] : choiceTableFiles())
        for (const FoundText& f : translatedTexts(file->tokens, file->path)) {
            const std::string key = lookupKey(f.text);
            // Matching is by line, so a text on the same line as a one-line table counts as part
            // of it.
            const bool inTable = std::any_of(tables.begin(), tables.end(), [&](const ChoiceTableSpan& table) {
                return f.line >= table.firstLine && f.line <= table.lastLine;
            });
            // Texts whose lookup key is empty, such as pure ids, are dropped; emplace keeps the
            // first Source for a text found twice.
            if (inTable && !key.empty()) texts.emplace(key, Source{"src/" + file->path, f.line});
        }
    return texts;
}

// Choices a language writes as English does, though another translates them.
const std::map<std::string, std::set<std::string>>& keptAsEnglish() {
    static const std::map<std::string, std::set<std::string>> kept{
        {"de", {"Alpha", "Box", "Detail", "Emission", "Hex (.hex)", "Map", "Modern", "Mono", "Pixel", "Retro", "Text",
                "Vertex", "Zoom 100%", "Zoom 200%", "Zoom 300%", "Zoom 400%"}},
        {"pl", {"Hex (.hex)", "Mono", "Ping-pong", "Retro"}},
        {"ru", {"Hex (.hex)"}},
        {"ja", {"Dreamcast UI"}},
        {"zh-CN", {"Alpha"}},
    };
    return kept;
}

// "Box" stayed English in Russian while Japanese showed it translated: a
// choice that any built-in language translates is translated in each, but
// for the words a language keeps as English. Names no language translates
// ("Floyd-Steinberg", "RGB") pass.
TEST(BuiltInLanguageFiles, TranslateAChoiceWhereverAnotherLanguageDoes) {
    const std::map<std::string, Source> texts = choiceTexts();
    // A small count means the tables were not found, and the check would pass vacuously.
    ASSERT_GT(texts.size(), 100u) << "the choice tables' texts were not found";
    std::map<std::string, nlohmann::json> files;
    for (const Languages::Language& language : Languages::builtInLanguages())
        if (language.code != "en")
            files[language.code] =
                nlohmann::json::parse(readFile(fs::path(QUORVEL_SOURCE_DIR) / ("assets/lang/" + language.code + ".json")));
    // Each non-English language needs an entry in keptAsEnglish, even an empty set, because at()
    // below looks up every language code there.
    ASSERT_EQ(files.size(), keptAsEnglish().size());
    std::string problems;
    for (const auto& [text, where] : texts) {
        std::vector<std::string> english;
        bool translatedSomewhere = false;
        for (const auto& [code, document] : files) {
            const auto found = document.find(text);
            if (found == document.end() || !found->is_string()) continue;  // reported by the test above
            // A value that differs from the English counts as a translation. An identical value is
            // a fault only if the language does not list it as kept. Example: for "Box", ja
            // differs, so it is translated somewhere; ru has "Box" unlisted and is reported; de
            // lists it and passes.
            if (found->get<std::string>() != text) translatedSomewhere = true;
            else if (!keptAsEnglish().at(code).count(text)) english.push_back(code);
        }
        // A choice no language translates, such as "RGB", is a name and is not reported.
        if (!translatedSomewhere) continue;
        for (const std::string& code : english)
            problems += "assets/lang/" + code + ".json: " + quoted(text) + " left English (" + where.file + ":" +
                        std::to_string(where.line) + ")\n";
    }
    // The list keeps up: each word is a choice that its language writes as English.
    for (const auto& [code, words] : keptAsEnglish())
        for (const std::string& word : words) {
            // Each listed word must be a choice text, and the language's value must equal it
            // exactly; otherwise the list entry is stale.
            const nlohmann::json& document = files.at(code);
            const auto found = document.find(word);
            if (!texts.count(word) || found == document.end() || *found != word)
                problems += code + ": " + quoted(word) + " is listed as kept English but is not\n";
        }
    EXPECT_TRUE(problems.empty()) << problems;
}

// --- Texts the widget kit shows ------------------------------------------------

// Widgets of ui/widgets.h that show a text as they are given it, with the
// arguments they show: a caller passes a translated text, a name or a
// number there, never a literal with words, which would stay English.
struct WidgetTexts {
    const char* function;
    // Zero-based positions of the arguments the widget shows.
    std::vector<int> arguments;
};

const std::vector<WidgetTexts>& shownAsGiven() {
    static const std::vector<WidgetTexts> widgets{
        {"labelColumn", {0}},      {"beginComboFrame", {0, 1}}, {"collapsibleSectionHeader", {0}},
        {"persistentSectionHeader", {0}}, {"beginMenuStyled", {0}}, {"sliderFloatCustom", {0, 4}},
        {"sliderIntCustom", {0, 4}}, {"tooltipText", {0}},     {"truncatedText", {0}},
        {"resetGlyphButton", {0}}, {"captionBox", {2}},
    };
    return widgets;
}

// Widgets that translate what they show themselves: a caller that translates
// too would have the translation looked up again as if it were English.
const std::vector<WidgetTexts>& translatedInside() {
    // labelColumn appears in both lists: its argument 0 is shown as given, and its argument 1 is
    // translated inside.
    static const std::vector<WidgetTexts> widgets{
        {"sectionHeaderRow", {0}},   {"sliderRow", {0, 5, 6}},  {"checkboxRow", {0, 2}},
        {"comboRow", {0, 4}},        {"colorRow", {0, 2}},      {"labelColumn", {1}},
        {"toolbarToggle", {0, 2}},   {"toolbarToggleWidth", {0}}, {"accentButton", {0}},
        {"linkButton", {0}},         {"helpTooltip", {0}},      {"emptyStateMessage", {0, 1}},
        {"buttonWidth", {0}},        {"checkboxWidth", {0}},    {"styledCheckbox", {0}},
        {"threeChoiceCombo", {0, 2, 3, 4}}, {"choiceRow", {0, 3}},
    };
    return widgets;
}

// Functions of the kit that take a text but show none: the search matches
// the texts a row shows.
const std::set<std::string> kitFunctionsShowingNoText{"beginSearchPass", "rowMatchesSearch", "searchRow"};

// True when `function` is listed in `widgets` with `argument` among its positions.
bool listsArgument(const std::vector<WidgetTexts>& widgets, const std::string& function, int argument) {
    for (const WidgetTexts& w : widgets)
        if (function == w.function && std::find(w.arguments.begin(), w.arguments.end(), argument) != w.arguments.end())
            return true;
    return false;
}

// Where one file passes a widget a literal it shows untranslated, or a text
// it translates already translated: "file:line: what".
std::vector<std::string> widgetTextProblems(std::string_view source, const std::string& path) {
    const std::vector<Token> t = tokenize(source);
    struct Open {
        // The opening character: (, { or [.
        char bracket;
        // The name of the function being called, set only for a ( right after an identifier.
        std::string callee;
        // The zero-based argument index, advanced by each comma at this level.
        int argument = 0;
        // Whether the next token begins an argument; it is cleared by any token or nested bracket.
        bool argumentStart = true;
    };
    std::vector<Open> stack;
    std::vector<std::string> problems;
    const auto where = [&](const Token& token) { return path + ":" + std::to_string(token.line) + ": "; };
    for (size_t i = 0; i < t.size(); ++i) {
        const Token& token = t[i];
        if (token.kind == Token::Kind::Punctuation && (token.text == "(" || token.text == "{" || token.text == "[")) {
            Open open{token.text[0], {}};
            if (open.bracket == '(' && i > 0 && t[i - 1].kind == Token::Kind::Identifier) open.callee = t[i - 1].text;
            // A nested bracket means the enclosing argument no longer starts with a plain token.
            if (!stack.empty()) stack.back().argumentStart = false;
            stack.push_back(open);
            continue;
        }
        if (token.kind == Token::Kind::Punctuation && (token.text == ")" || token.text == "}" || token.text == "]")) {
            // A closer pops the top entry whatever its kind, so brackets are not matched by type.
            if (!stack.empty()) stack.pop_back();
            continue;
        }
        if (stack.empty()) continue;
        Open& top = stack.back();
        if (isPunctuation(token, ",")) {
            ++top.argument;
            top.argumentStart = true;
            continue;
        }
        const bool atStart = top.argumentStart;
        top.argumentStart = false;
        // Only call arguments are checked. Tokens inside braces or a subscript within a call sit
        // under their own entry and are skipped, as names[0] is.
        if (top.bracket != '(') continue;
        // A literal with a word at a shown-as-given position is reported unless a + joins it to
        // other text. It need not start the argument, so both sides of a ?: are caught.
        if (token.kind == Token::Kind::String && listsArgument(shownAsGiven(), top.callee, top.argument) &&
            !lookupKey(token.text).empty() && !(i > 0 && isPunctuation(t[i - 1], "+")) &&
            !(i + 1 < t.size() && isPunctuation(t[i + 1], "+")))
            problems.push_back(where(token) + top.callee + " shows " + quoted(token.text) + " untranslated");
        // Text::label is recognized by Text two tokens back, so a bare label() call is not treated
        // as translating.
        const bool translates = isIdentifier(token, "tr") || isIdentifier(token, "trLabel") ||
                                isIdentifier(token, "trPlain") ||
                                isIdentifier(token, "formatText") ||
                                (isIdentifier(token, "label") && i > 1 && isIdentifier(t[i - 2], "Text"));
        const bool qualified = i > 0 && isPunctuation(t[i - 1], "::");
        // A translating call is reported only if it opens the argument or follows ::. Text::label
        // needs the second case because Text and :: have used up the argument's start. A tr()
        // deeper inside an expression there is not reported.
        if (translates && (atStart || qualified) && i + 1 < t.size() && isPunctuation(t[i + 1], "(") &&
            listsArgument(translatedInside(), top.callee, top.argument))
            problems.push_back(where(token) + top.callee + " translates argument " + std::to_string(top.argument) +
                               " itself; " + token.text + "() translates it twice");
    }
    return problems;
}

TEST(WidgetTextScanner, FindsLiteralsShownUntranslatedAndTextsTranslatedTwice) {
    const struct {
        const char* name;
        const char* source;
        std::vector<std::string> problems;
    } cases[] = {
        {"a literal shown as given", R"(Widgets::beginMenuStyled("Export More"); labelColumn("Hex", nullptr, false, nullptr);)",
         {"ui/example.cpp:1: beginMenuStyled shows \"Export More\" untranslated",
          "ui/example.cpp:1: labelColumn shows \"Hex\" untranslated"}},
        {"either side of a choice", R"(tooltipText(full ? "Full." : "Room left.");)",
         {"ui/example.cpp:1: tooltipText shows \"Full.\" untranslated",
          "ui/example.cpp:1: tooltipText shows \"Room left.\" untranslated"}},
        {"translated, an id, a number, a name",
         R"(beginMenuStyled(trLabel("Export More")); beginComboFrame("##look", tr("None"));
            sliderIntCustom("##timeline", shown, 1, count, "%d", 0); truncatedText(name.c_str(), width);
            labelColumn(trLabel("Hex"), "Help the column translates.", false, nullptr);)",
         {}},
        {"translated before a widget that translates",
         "Widgets::styledCheckbox(trLabel(\"Wrap\"), wrap);\n"
         "threeChoiceCombo(\"##f\", f, tr(\"Bilinear\"), \"Bicubic\", Text::label(\"Nearest\"));",
         {"ui/example.cpp:1: styledCheckbox translates argument 0 itself; trLabel() translates it twice",
          "ui/example.cpp:2: threeChoiceCombo translates argument 2 itself; tr() translates it twice",
          "ui/example.cpp:2: threeChoiceCombo translates argument 4 itself; label() translates it twice"}},
        {"given as they are", R"(styledCheckbox("Pixel grid###grid", on); styledCheckbox(toggle.label, on);
            threeChoiceCombo("##size", mode, names[0], names[1], lookup(names[2]));)",
         {}},
    };
    // Every case scans the source under the same path, so the expected messages all begin with
    // ui/example.cpp and the token's line.
    for (const auto& c : cases) EXPECT_EQ(widgetTextProblems(c.source, "ui/example.cpp"), c.problems) << c.name;
}

TEST(WidgetTexts, NoWidgetShowsALiteralUntranslatedOrTranslatesTwice) {
    const fs::path src = fs::path(QUORVEL_SOURCE_DIR) / "src";
    std::string problems;
    // Walks every folder under src, reading only regular .cpp and .h files.
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        // generic_string gives forward slashes, so reported paths read the same on every platform.
        const std::string path = "src/" + entry.path().lexically_relative(src).generic_string();
        for (const std::string& problem : widgetTextProblems(readFile(entry.path()), path)) problems += problem + "\n";
    }
    EXPECT_TRUE(problems.empty()) << problems;
}

// A widget added to the kit later is sorted here, so that the texts passed to
// it are either read into the language check or refused above.
TEST(WidgetTexts, EveryWidgetTakingATextIsKnown) {
    const std::vector<Token> t = tokenize(readFile(fs::path(QUORVEL_SOURCE_DIR) / "src/ui/widgets.h"));
    const auto known = [](const std::string& name) {
        if (kitFunctionsShowingNoText.count(name)) return true;
        for (const WidgetTexts& w : shownAsGiven())
            if (name == w.function) return true;
        // An entry point counts only with neither a qualifier nor a file set, meaning the text
        // scan reads it under its bare name in every file.
        for (const EntryPoint& e : entryPoints())
            if (name == e.function && !e.qualifier && !e.file) return true;
        return false;
    };
    std::vector<std::string> takingText, unknown;
    // Any name between an identifier and ( is taken as a declaration, such as "void tooltipText(",
    // so a call written after return is taken as one too.
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i].kind != Token::Kind::Identifier || !isPunctuation(t[i + 1], "(") ||
            t[i - 1].kind != Token::Kind::Identifier)
            continue;
        bool text = false;
        // depth starts at 1 for the opening parenthesis. The parameter list up to its matching )
        // takes text if it contains const char.
        for (size_t j = i + 2, depth = 1; j < t.size() && depth > 0; ++j) {
            if (isPunctuation(t[j], "(")) ++depth;
            if (isPunctuation(t[j], ")")) --depth;
            text = text || (isIdentifier(t[j], "char") && isIdentifier(t[j - 1], "const"));
        }
        if (!text) continue;
        takingText.push_back(t[i].text);
        if (!known(t[i].text)) unknown.push_back(t[i].text);
    }
    // Fewer than 21 matches means widgets.h was not read as expected, and the check would pass
    // vacuously.
    EXPECT_GT(takingText.size(), 20u) << "the declarations of src/ui/widgets.h were not found";
    EXPECT_TRUE(unknown.empty()) << "not sorted: " << testing::PrintToString(unknown);
}

}  // namespace
