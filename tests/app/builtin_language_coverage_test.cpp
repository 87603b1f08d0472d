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

// --- Reading C++ source ------------------------------------------------------

struct Token {
    enum class Kind { Identifier, String, Number, Punctuation } kind;
    std::string text;  // a string literal's bytes, escapes decoded
    int line = 0;
};

bool identifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool identifierChar(char c) { return identifierStart(c) || (c >= '0' && c <= '9'); }

// Decodes the escape at `at` (just past the backslash) and moves past it.
std::string decodeEscape(std::string_view s, size_t& at) {
    const char c = s[at++];
    switch (c) {
        case 'n': return "\n";
        case 't': return "\t";
        case 'r': return "\r";
        case 'a': return "\a";
        case 'x': {
            unsigned value = 0;
            for (; at < s.size() && std::isxdigit(static_cast<unsigned char>(s[at])); ++at) {
                const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(s[at])));
                value = value * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : h - 'a' + 10);
            }
            return std::string(1, static_cast<char>(value));
        }
        default:
            if (c >= '0' && c <= '7') {
                unsigned value = static_cast<unsigned>(c - '0');
                for (int digits = 1; digits < 3 && at < s.size() && s[at] >= '0' && s[at] <= '7'; ++digits)
                    value = value * 8 + static_cast<unsigned>(s[at++] - '0');
                return std::string(1, static_cast<char>(value));
            }
            return std::string(1, c);  // \" \' \\ \?
    }
}

// Identifiers, numbers, string literals (adjacent ones joined, as the
// compiler joins them) and punctuation; comments, character literals and
// preprocessor lines are dropped.
std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> tokens;
    int line = 1;
    bool lineStart = true;
    size_t at = 0;
    const auto add = [&](Token::Kind kind, std::string text) {
        if (kind == Token::Kind::String && !tokens.empty() && tokens.back().kind == Token::Kind::String)
            tokens.back().text += text;
        else
            tokens.push_back({kind, std::move(text), line});
    };
    while (at < s.size()) {
        const char c = s[at];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++at;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++at;
            continue;
        }
        if (c == '#' && lineStart) {
            while (at < s.size() && (s[at] != '\n' || s[at - 1] == '\\')) {
                if (s[at] == '\n') ++line;
                ++at;
            }
            continue;
        }
        lineStart = false;
        if (s.substr(at, 2) == "//") {
            at = std::min(s.find('\n', at), s.size());
            continue;
        }
        if (s.substr(at, 2) == "/*") {
            const size_t end = std::min(s.find("*/", at + 2), s.size());
            for (size_t i = at; i < end; ++i) line += s[i] == '\n' ? 1 : 0;
            at = std::min(end + 2, s.size());
            continue;
        }
        if (identifierStart(c)) {
            size_t end = at;
            while (end < s.size() && identifierChar(s[end])) ++end;
            const std::string_view word = s.substr(at, end - at);
            const bool prefix = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
            if (prefix && end < s.size() && s[end] == '"') {
                const size_t open = s.find('(', end);
                const std::string closing = ")" + std::string(s.substr(end + 1, open - end - 1)) + "\"";
                const size_t close = std::min(s.find(closing, open), s.size());
                const std::string_view body = s.substr(open + 1, close - open - 1);
                for (char b : body) line += b == '\n' ? 1 : 0;
                add(Token::Kind::String, std::string(body));
                at = std::min(close + closing.size(), s.size());
                continue;
            }
            const bool literalPrefix = word == "u8" || word == "u" || word == "U" || word == "L";
            if (literalPrefix && end < s.size() && (s[end] == '"' || s[end] == '\'')) {
                at = end;  // the literal itself follows
                continue;
            }
            add(Token::Kind::Identifier, std::string(word));
            at = end;
            continue;
        }
        if (c >= '0' && c <= '9') {
            size_t end = at;
            while (end < s.size() && (identifierChar(s[end]) || s[end] == '.' || s[end] == '\'' ||
                                      ((s[end] == '+' || s[end] == '-') && std::strchr("eEpP", s[end - 1]))))
                ++end;
            add(Token::Kind::Number, std::string(s.substr(at, end - at)));
            at = end;
            continue;
        }
        if (c == '"' || c == '\'') {
            std::string text;
            ++at;
            while (at < s.size() && s[at] != c && s[at] != '\n') {
                if (s[at] == '\\') {
                    ++at;
                    text += decodeEscape(s, at);
                } else {
                    text += s[at++];
                }
            }
            ++at;
            if (c == '"') add(Token::Kind::String, std::move(text));
            continue;
        }
        const std::string_view two = s.substr(at, 2);
        const size_t length = two == "::" || two == "->" ? 2 : 1;
        add(Token::Kind::Punctuation, std::string(s.substr(at, length)));
        at += length;
    }
    return tokens;
}

// --- Where texts reach the translation hooks ---------------------------------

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

const std::vector<EntryPoint>& entryPoints() {
    static const std::vector<EntryPoint> entries{
        {"tr", nullptr, {0}, nullptr},
        {"trLabel", nullptr, {0}, nullptr},
        {"trPlain", nullptr, {0}, nullptr},
        {"formatText", nullptr, {0}, nullptr},
        {"label", "Text", {0}, nullptr},
        {"setStatus", nullptr, {1}, nullptr},
        {"setStatusWithFolder", nullptr, {1}, nullptr},
        {"setStatusWithUndo", nullptr, {1}, nullptr},
        {"setStatusUntilPromptsDone", nullptr, {1}, nullptr},
        {"writeFailureText", nullptr, {1}, nullptr},
        {"deferNamedAction", nullptr, {1}, nullptr},
        {"start", "BackgroundExport", {1}, nullptr},
        // The widget kit of ui/widgets.h.
        {"sectionHeaderRow", nullptr, {0}, nullptr},
        {"sliderRow", nullptr, {}, nullptr},
        {"checkboxRow", nullptr, {}, nullptr},
        {"comboRow", nullptr, {}, nullptr},
        {"choiceRow", nullptr, {}, nullptr},
        {"colorRow", nullptr, {}, nullptr},
        {"labelColumn", nullptr, {1}, nullptr},
        {"toolbarToggle", nullptr, {}, nullptr},
        {"toolbarToggleWidth", nullptr, {0}, nullptr},
        {"accentButton", nullptr, {0}, nullptr},
        {"linkButton", nullptr, {0}, nullptr},
        {"helpTooltip", nullptr, {0}, nullptr},
        {"emptyStateMessage", nullptr, {}, nullptr},
        {"buttonWidth", nullptr, {0}, nullptr},
        {"checkboxWidth", nullptr, {0}, nullptr},
        {"styledCheckbox", nullptr, {0}, nullptr},
        {"threeChoiceCombo", nullptr, {0, 2, 3, 4}, nullptr},
        // File dialogs: titles and filter names, not patterns.
        {"openFileDialog", nullptr, {1, 3}, nullptr},
        {"saveFileDialog", nullptr, {1, 4}, nullptr},
        {"selectFolderDialog", nullptr, {1}, nullptr},
        {"openFileDialog", ".", {0, 2}, nullptr},
        {"exportSaveDialog", ".", {0, 3}, nullptr},
        {"exportFolderDialog", ".", {0}, nullptr},
        {"askSheetPath", nullptr, {1}, nullptr},
        // Undo labels, shown through the Edit menu and the status line.
        {"beginUndoGroup", nullptr, {}, nullptr},
        {"documentSettingStep", nullptr, {5}, nullptr},
        {"recordImageReplacement", nullptr, {4}, nullptr},
        {"applyAsOneStep", nullptr, {2}, nullptr},
        {"menuLabel", nullptr, {1, 2}, "app/document/undo_commands.cpp"},
        // Helpers of one file.
        {"choiceItem", nullptr, {}, "ui/main_menu_bar.cpp"},
        {"pixelChoiceMenu", nullptr, {1}, "ui/main_menu_bar.cpp"},
        {"helpOnHover", nullptr, {}, "ui/main_menu_bar.cpp"},
        {"flatButton", nullptr, {}, "ui/model_view.cpp"},
        {"itemTooltip", nullptr, {}, "ui/model_view.cpp"},
        {"dimWrapped", nullptr, {}, "ui/settings_sections.cpp"},
        {"separatorText", nullptr, {}, "ui/settings_sections.cpp"},
        {"info", nullptr, {1}, "app/shortcut_dispatch.cpp"},
        {"refuseEdit", nullptr, {1}, "app/document/image_edits.cpp"},
        {"fail", nullptr, {0}, "app/settings/languages.cpp"},
        {"fail", nullptr, {0}, "export/gltf_rewrite_writer.cpp"},
        {"failWrite", nullptr, {1}, "export/gltf_rewrite_writer.cpp"},
        {"addNewImage", nullptr, {2}, "export/gltf_rewrite_writer.cpp"},
        {"setError", nullptr, {1}, "export/texture_files.cpp"},
        {"storeError", nullptr, {1}, "anim/sprite_sheet.cpp"},
        {"failed", nullptr, {0}, "anim/sprite_sheet.cpp"},
        {"clearedWith", nullptr, {1}, "models/gltf_rig.cpp"},
        {"fail", nullptr, {1}, "io/tim_encoder.cpp"},
        {"fail", nullptr, {1}, "io/aseprite_encoder.cpp"},
        {"fail", nullptr, {0}, "io/png_encoder.cpp"},
        {"cropCommitEdit", nullptr, {5}, "tools/image_tools/rip_crop_tab.cpp"},
    };
    return entries;
}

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

const std::vector<TextTable>& textTables() {
    static const std::vector<TextTable> tables{
        // Name tables of the enumerations: labels, map names and notices.
        {"core/map_slot.cpp", "rows", {1, 3}},
        {"core/map_slot.cpp", "name", {}},
        {"core/map_slot.cpp", "dataMapNotice", {}},
        {"core/dither_mode.cpp", "rows", {1}},
        {"core/processing_settings.cpp", "sizeModeRows", {1}},
        {"core/processing_settings.cpp", "downscaleRows", {1}},
        {"core/processing_settings.cpp", "colorMatchRows", {1}},
        {"core/processing_settings.cpp", "seamlessModeRows", {1}},
        {"core/processing_settings.cpp", "seamlessAxisRows", {1}},
        {"core/processing_settings.cpp", "outlineModeRows", {1}},
        {"core/processing_settings.cpp", "maskSourceRows", {1}},
        {"core/retro_preview_settings.h", "resolutions", {1}},
        {"core/retro_preview_settings.h", "lights", {1}},
        {"palettes/palette_ops.cpp", "sortModeRows", {1}},
        {"palettes/batch_rule.cpp", "exportRows", {1}},
        {"palettes/palette_files.cpp", "saveFormRows", {1}},
        {"persist/app_settings.cpp", "backgroundRows", {1}},
        {"io/export_format.cpp", "rows", {2, 4, 5}},
        {"io/palette_file_kind.cpp", "rows", {2}},
        {"io/export_names.cpp", "layouts", {1, 3, 4}},
        {"io/export_option_fields.cpp", "fields", {4}},
        {"app/settings/themes.cpp", "themes", {0}},
        {"app/settings/theme_editor.cpp", "roles", {0, 1}},
        {"app/settings/theme_editor.cpp", "contrastChecks", {1, 3}},
        {"app/input/shortcuts.cpp", "defaults", {1}},
        {"doc/looks.cpp", "eraTable", {}},
        {"doc/looks.cpp", "targetTable", {}},
        {"doc/looks.cpp", "moodTable", {}},
        {"doc/undo_history.cpp", "undoLabelForChange", {}},
        {"ui/image_view.cpp", "zooms", {0, 1}},
        {"ui/theme_menu.cpp", "librariesLine", {}},
        {"ui/image_view.cpp", "resultLabel", {}},
        {"app/settings/looks_section.cpp", "currentLookName", {}},
        {"ui/shortcuts_window.cpp", "rows", {}},
        {"ui/settings_sections.cpp", "sides", {0, 2}},
        {"ui/settings_sections.cpp", "gridOffsetHelp", {}},
        {"tools/palettes/palette_library_panel.cpp", "filterRows", {1, 2}},
        {"tools/gif_export/gif_export_exports.cpp", "kinds", {3, 5}},
        {"tools/image_tools/rip_rules.cpp", "cropRefusal", {}},
        // The busy questions at quit: title, message and the keep button.
        {"app/document/quit_confirm.cpp", "BusyQuestion", {1, 2, 3}},
        // Window names: dock tabs and the placeholders of empty columns.
        {"app/view/dock_layout.h", "settingsWindow", {}},
        {"app/view/dock_layout.h", "texturesWindow", {}},
        {"app/view/dock_layout.h", "modelWindow", {}},
        {"app/view/dock_layout.h", "imageWindow", {}},
    };
    return tables;
}

// Members of the status line and of a question that are drawn translated.
const std::set<std::string> translatedMembers{"title", "message", "actionLabel"};

struct FoundText {
    std::string text;
    int line = 0;
};

bool isPunctuation(const Token& t, std::string_view p) { return t.kind == Token::Kind::Punctuation && t.text == p; }
bool isIdentifier(const Token& t, std::string_view name) { return t.kind == Token::Kind::Identifier && t.text == name; }

// The name of the block a '{' at `at` opens: the variable it initializes
// (name[..] = {, name{) or the function whose body it is (name(..) const {).
std::string blockName(const std::vector<Token>& t, size_t at) {
    if (at == 0) return {};
    size_t i = at - 1;
    if (t[i].kind == Token::Kind::Identifier && t[i].text != "const" && t[i].text != "else" && t[i].text != "do")
        return t[i].text;
    if (isPunctuation(t[i], "=")) {
        while (i > 0 && isPunctuation(t[i - 1], "]")) {
            int depth = 0;
            for (--i; i > 0; --i) {
                if (isPunctuation(t[i], "]")) ++depth;
                if (isPunctuation(t[i], "[") && --depth == 0) break;
            }
        }
        return i > 0 && t[i - 1].kind == Token::Kind::Identifier ? t[i - 1].text : std::string();
    }
    while (i > 0 && (isIdentifier(t[i], "const") || isIdentifier(t[i], "override") || isIdentifier(t[i], "noexcept"))) --i;
    if (!isPunctuation(t[i], ")")) return {};
    for (int depth = 0; i > 0; --i) {
        if (isPunctuation(t[i], ")")) ++depth;
        if (isPunctuation(t[i], "(") && --depth == 0) break;
    }
    if (i == 0 || t[i - 1].kind != Token::Kind::Identifier) return {};
    const std::string& name = t[i - 1].text;
    return name == "if" || name == "for" || name == "while" || name == "switch" || name == "catch" ? std::string() : name;
}

// The texts of one source file (`path` relative to src/, with '/') that go
// through translation, each as written, "##" suffixes included.
std::vector<FoundText> translatedTexts(const std::vector<Token>& t, const std::string& path) {
    struct Open {
        char bracket;
        std::string callee, qualifier, block;
        int argument = 0;
        bool argumentStart = true;
        bool holdsButtons = false, isButton = false;
    };
    std::vector<Open> stack;
    std::set<std::string> indexedTables;
    struct Candidate {
        FoundText found;
        std::vector<std::pair<std::string, int>> blocks;  // enclosing named blocks, with the row's column
        bool direct = false;
    };
    std::vector<Candidate> candidates;

    const auto entryFor = [&](const Open& open) -> const EntryPoint* {
        if (open.bracket != '(') return nullptr;
        for (const EntryPoint& e : entryPoints()) {
            if (open.callee != e.function || (e.qualifier && open.qualifier != e.qualifier)) continue;
            if (e.file && path != e.file) continue;
            if (!e.arguments.empty() &&
                std::find(e.arguments.begin(), e.arguments.end(), open.argument) == e.arguments.end())
                continue;
            return &e;
        }
        return nullptr;
    };

    for (size_t i = 0; i < t.size(); ++i) {
        const Token& token = t[i];
        if (token.kind == Token::Kind::Punctuation && (token.text == "(" || token.text == "{" || token.text == "[")) {
            Open open{token.text[0], {}, {}, {}};
            if (open.bracket == '(' && i > 0 && t[i - 1].kind == Token::Kind::Identifier) {
                open.callee = t[i - 1].text;
                if (i > 2 && isPunctuation(t[i - 2], "::") && t[i - 3].kind == Token::Kind::Identifier)
                    open.qualifier = t[i - 3].text;
                else if (i > 1 && (isPunctuation(t[i - 2], ".") || isPunctuation(t[i - 2], "->")))
                    open.qualifier = ".";
                open.holdsButtons = open.callee == "push_back" && i > 2 && isIdentifier(t[i - 3], "buttons");
            }
            if (open.bracket == '{') {
                open.block = blockName(t, i);
                open.isButton = (i > 0 && isIdentifier(t[i - 1], "PromptButton")) || (!stack.empty() && stack.back().holdsButtons);
                open.holdsButtons = i > 1 && isPunctuation(t[i - 1], "=") && isIdentifier(t[i - 2], "buttons");
            }
            if (!stack.empty()) stack.back().argumentStart = false;
            stack.push_back(open);
            continue;
        }
        if (token.kind == Token::Kind::Punctuation && (token.text == ")" || token.text == "}" || token.text == "]")) {
            if (!stack.empty()) stack.pop_back();
            continue;
        }
        if (isPunctuation(token, ",") && !stack.empty()) {
            ++stack.back().argument;
            stack.back().argumentStart = true;
            continue;
        }
        const Open* top = stack.empty() ? nullptr : &stack.back();
        const EntryPoint* entry = top ? entryFor(*top) : nullptr;
        if (token.kind == Token::Kind::Identifier && entry && top->argumentStart && i + 1 < t.size() &&
            (isPunctuation(t[i + 1], "[") || (top->callee == "comboRow" && top->argument == 2)))
            indexedTables.insert(token.text);
        if (!stack.empty()) stack.back().argumentStart = false;
        if (token.kind != Token::Kind::String) continue;
        // A fragment of a text put together at run time has no entry of its own.
        if ((i > 0 && isPunctuation(t[i - 1], "+")) || (i + 1 < t.size() && isPunctuation(t[i + 1], "+"))) continue;

        Candidate candidate{{token.text, token.line}, {}, false};
        candidate.direct = entry != nullptr || (top && top->bracket == '{' && top->isButton && top->argument == 0) ||
                           (i > 2 && isPunctuation(t[i - 1], "=") && t[i - 2].kind == Token::Kind::Identifier &&
                            translatedMembers.count(t[i - 2].text) &&
                            (isPunctuation(t[i - 3], ".") || isPunctuation(t[i - 3], "->")));
        const int column = top && top->bracket == '{' ? top->argument : -1;
        for (const Open& open : stack)
            if (open.bracket == '{' && !open.block.empty()) candidate.blocks.emplace_back(open.block, column);
        if (i > 1 && isPunctuation(t[i - 1], "=") && t[i - 2].kind == Token::Kind::Identifier)
            candidate.blocks.emplace_back(t[i - 2].text, -1);
        candidates.push_back(std::move(candidate));
    }

    std::vector<FoundText> found;
    for (Candidate& c : candidates) {
        bool take = c.direct;
        for (const auto& [block, column] : c.blocks) {
            if (indexedTables.count(block)) take = true;
            for (const TextTable& table : textTables())
                if (path == table.file && block == table.name &&
                    (table.columns.empty() ||
                     std::find(table.columns.begin(), table.columns.end(), column) != table.columns.end()))
                    take = true;
        }
        if (take) found.push_back(std::move(c.found));
    }
    return found;
}

std::vector<FoundText> translatedTexts(std::string_view source, const std::string& path) {
    return translatedTexts(tokenize(source), path);
}

// The key a text is looked up by: its part before "##", when that part holds
// a word (two letters in a row, or any non-ASCII character) once its
// placeholders are taken out; empty otherwise (ids, "%d", "2x").
std::string lookupKey(const std::string& text) {
    const std::string key = Text::textBeforeId(text);
    std::string bare = key;
    for (const std::string& spec : Text::formatSpecifiers(key)) bare.erase(bare.find(spec), spec.size());
    for (size_t i = 0; i < bare.size(); ++i) {
        const auto c = static_cast<unsigned char>(bare[i]);
        if (c >= 0x80) return key;
        if (i + 1 < bare.size() && std::isalpha(c) && std::isalpha(static_cast<unsigned char>(bare[i + 1]))) return key;
    }
    return {};
}

std::vector<std::string> keysOf(std::string_view source, const std::string& path) {
    std::vector<std::string> keys;
    for (const FoundText& f : translatedTexts(source, path)) {
        std::string key = lookupKey(f.text);
        if (!key.empty()) keys.push_back(std::move(key));
    }
    return keys;
}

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
    for (const auto& c : cases) EXPECT_EQ(keysOf(c.source, "ui/example.cpp"), c.keys) << c.name;
}

TEST(TranslatedTextScanner, ReadsListedTablesAndOneFileHelpersOnlyWhereTheyLive) {
    const std::string table = R"(constexpr Row defaults[] = {{0, "Open", "Ctrl+O"}, {1, "Save Project", "Ctrl+S"}};)";
    EXPECT_EQ(keysOf(table, "app/input/shortcuts.cpp"), (std::vector<std::string>{"Open", "Save Project"}));
    EXPECT_TRUE(keysOf(table, "app/elsewhere.cpp").empty());
    const std::string body =
        R"(const char* dataMapNotice(int t) { if (t == 1) return "Normal map"; return "Data map"; })";
    EXPECT_EQ(keysOf(body, "core/map_slot.cpp"), (std::vector<std::string>{"Normal map", "Data map"}));
    const std::string helper = R"(fail("The file could not be written."); fail(message, "Other words");)";
    EXPECT_EQ(keysOf(helper, "export/gltf_rewrite_writer.cpp"),
              (std::vector<std::string>{"The file could not be written."}));
    EXPECT_EQ(keysOf(helper, "io/tim_encoder.cpp"), (std::vector<std::string>{"Other words"}));
    EXPECT_TRUE(keysOf(helper, "models/obj_loader.cpp").empty());
    const std::string names = R"(inline constexpr const char* texturesWindow = "Textures###Textures";)";
    EXPECT_EQ(keysOf(names, "app/view/dock_layout.h"), (std::vector<std::string>{"Textures"}));
}

// --- The built-in files ------------------------------------------------------

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct Source {
    std::string file;
    int line;
};

struct SourceFile {
    std::string path;  // relative to src/, with '/'
    std::vector<Token> tokens;
};

// Every .cpp and .h under src/, read and tokenized once for the tests here.
const std::vector<SourceFile>& sourceFiles() {
    static const std::vector<SourceFile> files = [] {
        const fs::path src = fs::path(QUORVEL_SOURCE_DIR) / "src";
        std::vector<SourceFile> read;
        for (const auto& entry : fs::recursive_directory_iterator(src)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            read.push_back({entry.path().lexically_relative(src).generic_string(), tokenize(readFile(entry.path()))});
        }
        return read;
    }();
    return files;
}

// The built-in language files by code, English aside, parsed once.
const std::map<std::string, nlohmann::json>& builtInDocuments() {
    static const std::map<std::string, nlohmann::json> documents = [] {
        std::map<std::string, nlohmann::json> read;
        for (const Languages::Language& language : Languages::builtInLanguages())
            if (language.code != "en")
                read[language.code] =
                    nlohmann::json::parse(readFile(fs::path(QUORVEL_SOURCE_DIR) / ("assets/lang/" + language.code + ".json")));
        return read;
    }();
    return documents;
}

// A text's "Text##context" part, up to any "###"; empty when it has no
// context ("Open", "Settings###Settings").
std::string contextKey(const std::string& text) {
    const size_t marker = text.find("##");
    if (marker == std::string::npos || marker == 0 || text.compare(marker, 3, "###") == 0) return {};
    return text.substr(0, text.find("###", marker + 2));
}

// The key the translator finds a text by in the built-in files: its
// "Text##context" where a language gives it a translation of its own (then
// every language must), else its part before "##".
std::string translationKey(const std::string& text, const std::string& shownKey) {
    const std::string withContext = contextKey(text);
    if (!withContext.empty() && !shownKey.empty())
        for (const auto& [code, document] : builtInDocuments())
            if (document.contains(withContext)) return withContext;
    return shownKey;
}

// Every key under src/, with the first place it is written.
std::map<std::string, Source> sourceTexts() {
    std::map<std::string, Source> texts;
    for (const SourceFile& file : sourceFiles())
        for (const FoundText& f : translatedTexts(file.tokens, file.path)) {
            const std::string key = translationKey(f.text, lookupKey(f.text));
            if (!key.empty()) texts.emplace(key, Source{"src/" + file.path, f.line});
        }
    return texts;
}

std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

std::string codepointName(uint32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

TEST(BuiltInLanguageFiles, TranslateEveryTextWithTheSamePlaceholders) {
    const std::map<std::string, Source> texts = sourceTexts();
    ASSERT_GT(texts.size(), 500u) << "the scan of " << QUORVEL_SOURCE_DIR << "/src found too little";
    for (const Languages::Language& language : Languages::builtInLanguages()) {
        if (language.code == "en") continue;
        const std::string file = "assets/lang/" + language.code + ".json";
        const std::string bytes = readFile(fs::path(QUORVEL_SOURCE_DIR) / file);
        const LanguageFiles::LanguageFile loaded = LanguageFiles::loadLanguageFile(bytes);
        ASSERT_TRUE(loaded.error.empty()) << file << ": " << loaded.error;
        EXPECT_EQ(loaded.badEntries, 0) << file << " has entries the program skips";
        const nlohmann::json document = nlohmann::json::parse(bytes);
        std::string problems;
        int missing = 0;
        for (const auto& [text, where] : texts) {
            const auto found = document.find(text);
            const std::string origin = " (" + where.file + ":" + std::to_string(where.line) + ")\n";
            if (found == document.end() || !found->is_string()) {
                problems += file + " (" + language.code + "): missing " + quoted(text) + origin;
                ++missing;
            } else if (!Text::sameFormatSpecifiers(text, found->get<std::string>())) {
                problems += file + " (" + language.code + "): placeholders differ in " + quoted(text) + " -> " +
                            quoted(found->get<std::string>()) + origin;
            }
        }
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
        std::string fontBytes;
        stbtt_fontinfo font{};
        if (!language.fontId.empty()) {
            fontBytes = readFile(UiFonts::fontFilePath(language.fontId));
            ASSERT_TRUE(UiFonts::isUsableFontFile(fontBytes)) << UiFonts::fontFilePath(language.fontId);
            const auto* data = reinterpret_cast<const unsigned char*>(fontBytes.data());
            ASSERT_TRUE(stbtt_InitFont(&font, data, stbtt_GetFontOffsetForIndex(data, 0)));
        }
        std::string problems;
        for (const auto& [english, translation] : loaded.entries) {
            std::set<uint32_t> outside;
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
    int firstLine = 0;
    int lastLine = 0;
    bool operator==(const ChoiceTableSpan&) const = default;
};

std::vector<ChoiceTableSpan> choiceTables(const std::vector<Token>& t) {
    bool usingEnum = false;
    for (size_t i = 0; i + 2 < t.size(); ++i)
        usingEnum = usingEnum || (isIdentifier(t[i], "using") &&
                                  (isIdentifier(t[i + 1], "enum") || isPunctuation(t[i + 2], "::")));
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
        const std::string name = blockName(t, i);
        size_t row = i + 1;
        while (row < t.size() && isPunctuation(t[row], "{")) ++row;  // std::array adds a pair of braces
        if (name.empty() || row < i + 2 || !enumeratorStart(row)) continue;
        bool text = false;
        size_t end = i;
        for (int depth = 0; end < t.size(); ++end) {
            if (isPunctuation(t[end], "{")) ++depth;
            if (isPunctuation(t[end], "}") && --depth == 0) break;
            text = text || t[end].kind == Token::Kind::String;
        }
        if (text) tables.push_back({name, t[i].line, t[std::min(end, t.size() - 1)].line});
    }
    return tables;
}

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

bool listedForTranslation(const std::string& path, const std::string& name) {
    return std::any_of(textTables().begin(), textTables().end(),
                       [&](const TextTable& table) { return path == table.file && name == table.name; });
}

// The files under src/ that hold choice tables, with their tables.
struct ChoiceTableFile {
    const SourceFile* file;
    std::vector<ChoiceTableSpan> tables;
};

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
            if (!listedForTranslation(file->path, table.name) && !choiceTablesShowingNoText.count({file->path, table.name}))
                unread += "src/" + file->path + ":" + std::to_string(table.firstLine) + ": " + table.name + "\n";
        }
    EXPECT_GT(tables, 20) << "the choice tables under src/ were not found";
    EXPECT_TRUE(unread.empty()) << "choice tables the language checks do not read:\n" << unread;
}

// Every shown text of the choice tables, with where it is.
std::map<std::string, Source> choiceTexts() {
    std::map<std::string, Source> texts;
    for (const auto& [file, tables] : choiceTableFiles())
        for (const FoundText& f : translatedTexts(file->tokens, file->path)) {
            const std::string key = lookupKey(f.text);
            const bool inTable = std::any_of(tables.begin(), tables.end(), [&](const ChoiceTableSpan& table) {
                return f.line >= table.firstLine && f.line <= table.lastLine;
            });
            if (inTable && !key.empty()) texts.emplace(key, Source{"src/" + file->path, f.line});
        }
    return texts;
}

// Choices a language writes as English does, though another translates them.
const std::map<std::string, std::set<std::string>>& keptAsEnglish() {
    static const std::map<std::string, std::set<std::string>> kept{
        {"de", {"Alpha", "Box", "Detail", "Emission", "Hex (.hex)", "Map", "Modern", "Mono", "Pixel", "Retro", "Text",
                "Vertex", "Zoom 100%", "Zoom 200%", "Zoom 300%", "Zoom 400%"}},
        {"pl", {"Hex (.hex)", "Mono", "Retro"}},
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
    ASSERT_GT(texts.size(), 100u) << "the choice tables' texts were not found";
    std::map<std::string, nlohmann::json> files;
    for (const Languages::Language& language : Languages::builtInLanguages())
        if (language.code != "en")
            files[language.code] =
                nlohmann::json::parse(readFile(fs::path(QUORVEL_SOURCE_DIR) / ("assets/lang/" + language.code + ".json")));
    ASSERT_EQ(files.size(), keptAsEnglish().size());
    std::string problems;
    for (const auto& [text, where] : texts) {
        std::vector<std::string> english;
        bool translatedSomewhere = false;
        for (const auto& [code, document] : files) {
            const auto found = document.find(text);
            if (found == document.end() || !found->is_string()) continue;  // reported by the test above
            if (found->get<std::string>() != text) translatedSomewhere = true;
            else if (!keptAsEnglish().at(code).count(text)) english.push_back(code);
        }
        if (!translatedSomewhere) continue;
        for (const std::string& code : english)
            problems += "assets/lang/" + code + ".json: " + quoted(text) + " left English (" + where.file + ":" +
                        std::to_string(where.line) + ")\n";
    }
    // The list keeps up: each word is a choice that its language writes as English.
    for (const auto& [code, words] : keptAsEnglish())
        for (const std::string& word : words) {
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
        char bracket;
        std::string callee;
        int argument = 0;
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
            if (!stack.empty()) stack.back().argumentStart = false;
            stack.push_back(open);
            continue;
        }
        if (token.kind == Token::Kind::Punctuation && (token.text == ")" || token.text == "}" || token.text == "]")) {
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
        if (top.bracket != '(') continue;
        if (token.kind == Token::Kind::String && listsArgument(shownAsGiven(), top.callee, top.argument) &&
            !lookupKey(token.text).empty() && !(i > 0 && isPunctuation(t[i - 1], "+")) &&
            !(i + 1 < t.size() && isPunctuation(t[i + 1], "+")))
            problems.push_back(where(token) + top.callee + " shows " + quoted(token.text) + " untranslated");
        const bool translates = isIdentifier(token, "tr") || isIdentifier(token, "trLabel") ||
                                isIdentifier(token, "trPlain") ||
                                isIdentifier(token, "formatText") ||
                                (isIdentifier(token, "label") && i > 1 && isIdentifier(t[i - 2], "Text"));
        const bool qualified = i > 0 && isPunctuation(t[i - 1], "::");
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
    for (const auto& c : cases) EXPECT_EQ(widgetTextProblems(c.source, "ui/example.cpp"), c.problems) << c.name;
}

TEST(WidgetTexts, NoWidgetShowsALiteralUntranslatedOrTranslatesTwice) {
    const fs::path src = fs::path(QUORVEL_SOURCE_DIR) / "src";
    std::string problems;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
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
        for (const EntryPoint& e : entryPoints())
            if (name == e.function && !e.qualifier && !e.file) return true;
        return false;
    };
    std::vector<std::string> takingText, unknown;
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i].kind != Token::Kind::Identifier || !isPunctuation(t[i + 1], "(") ||
            t[i - 1].kind != Token::Kind::Identifier)
            continue;
        bool text = false;
        for (size_t j = i + 2, depth = 1; j < t.size() && depth > 0; ++j) {
            if (isPunctuation(t[j], "(")) ++depth;
            if (isPunctuation(t[j], ")")) --depth;
            text = text || (isIdentifier(t[j], "char") && isIdentifier(t[j - 1], "const"));
        }
        if (!text) continue;
        takingText.push_back(t[i].text);
        if (!known(t[i].text)) unknown.push_back(t[i].text);
    }
    EXPECT_GT(takingText.size(), 20u) << "the declarations of src/ui/widgets.h were not found";
    EXPECT_TRUE(unknown.empty()) << "not sorted: " << testing::PrintToString(unknown);
}

// --- One key, one meaning ---------------------------------------------------

// Where a text is shown: the window a translator pictures it in. A tool's
// folder is its window; everything else (menus, the settings panel, the
// views, the status line and the names of the choices they offer) shares the
// main window.
std::string screenOf(const std::string& path) {
    if (path.rfind("tools/", 0) == 0) return path.substr(0, path.find('/', 6));
    return "main window";
}

// One text as the code uses it: the key the translator finds it by, and
// where it is.
struct KeyUse {
    std::string key;
    std::string file;  // relative to src/, without extension: a header and its source are one place
    int line = 0;
};

// The key a text is found by: a word or letters, however few ("H"), with
// its context when the languages translate that. A key no language lists
// shows as English everywhere ("B" for blue and for the second compare
// slot), so it names nothing two ways.
std::string shownKey(const std::string& text) {
    const std::string key = Text::textBeforeId(text);
    const bool abbreviation = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c));
    });
    if (!abbreviation && lookupKey(text).empty()) return {};
    const std::string found = translationKey(text, key);
    const auto& documents = builtInDocuments();
    const bool listed = std::any_of(documents.begin(), documents.end(),
                                    [&](const auto& entry) { return entry.second.contains(found); });
    return listed ? found : std::string();
}

std::vector<KeyUse> keyUses() {
    std::vector<KeyUse> uses;
    for (const SourceFile& file : sourceFiles())
        for (const FoundText& f : translatedTexts(file.tokens, file.path)) {
            std::string key = shownKey(f.text);
            if (!key.empty()) uses.push_back({std::move(key), fs::path(file.path).replace_extension().generic_string(), f.line});
        }
    return uses;
}

// A single word names different things in different places ("H" for hue in
// one window, height in another; "Custom" for the theme submenu and for a
// look); a phrase says what it names. A word used in several places gets a
// context in each ("H##hue"), unless it is one of these, which mean the same
// wherever they stand. Review a word before adding it: would every language
// write it the same way in each place?
const std::set<std::string>& wordsOfOneMeaning() {
    static const std::set<std::string> words{
        "Amount",   "Auto",     "Background", "Brightness", "Cancel",    "Canceled.", "Checker",   "Clear",
        "Close",    "Color",    "Colors",     "Compare",    "Delete",    "Discard",   "Edges",     "Elevation",
        "Export",   "FPS",      "Fit",        "Frames",     "Grid",      "Height",    "Histogram", "Hue",
        "Image",    "Images",   "Locate...",  "Look",       "Looks",     "Map",       "Mask",      "Name",
        "Nearest",  "None",     "Off",        "Original",   "Ortho",     "Output",    "Palette",   "Pick",
        "Quit",     "Redo",     "Reload",     "Remove",     "Rename...", "Replace",   "Reset",     "Retro",
        "Saturation", "Save",   "Settings",   "Shortcuts",  "Size",      "Source",    "Tile",      "Undo",
        "Working",
    };
    return words;
}

// The words without a context used in two places or more, but for those of
// `oneMeaning`: "word: file:line file:line"; then each word of `oneMeaning`
// no longer used so.
std::vector<std::string> wordsOfTwoPlaces(const std::vector<KeyUse>& uses, const std::set<std::string>& oneMeaning) {
    std::map<std::string, std::map<std::string, int>> placesOfWord;  // word -> file -> first line
    for (const KeyUse& use : uses) {
        if (use.key.find(' ') != std::string::npos || use.key.find("##") != std::string::npos) continue;
        placesOfWord[use.key].emplace(use.file, use.line);
    }
    std::vector<std::string> problems;
    for (const auto& [word, places] : placesOfWord) {
        if (places.size() < 2 || oneMeaning.count(word)) continue;
        std::string problem = quoted(word) + ":";
        for (const auto& [file, line] : places) problem += " src/" + file + ":" + std::to_string(line);
        problems.push_back(problem);
    }
    for (const std::string& word : oneMeaning)
        if (!placesOfWord.count(word) || placesOfWord.at(word).size() < 2)
            problems.push_back(quoted(word) + " is listed as a word of one meaning but is not used in two places");
    return problems;
}

TEST(MeaningChecks, TellAWordUsedInTwoPlaces) {
    const struct {
        const char* name;
        std::vector<KeyUse> uses;
        std::set<std::string> oneMeaning;
        std::vector<std::string> problems;
    } cases[] = {
        {"hue and height", {{"H", "tools/palettes/palette_editor_window", 3}, {"H", "tools/image_tools/rip_crop_tab", 9}},
         {}, {"\"H\": src/tools/image_tools/rip_crop_tab:9 src/tools/palettes/palette_editor_window:3"}},
        {"a context in one place", {{"H##hue", "tools/palettes/editor", 3}, {"H", "tools/image_tools/crop", 9}}, {}, {}},
        {"one place, twice", {{"H", "tools/image_tools/crop", 9}, {"H", "tools/image_tools/crop", 12}}, {}, {}},
        {"a phrase", {{"Export All", "ui/menu", 1}, {"Export All", "app/input/shortcuts", 2}}, {}, {}},
        {"listed", {{"Cancel", "ui/menu", 1}, {"Cancel", "ui/modals", 2}}, {"Cancel"}, {}},
        {"listed but used once", {{"Cancel", "ui/menu", 1}}, {"Cancel"},
         {"\"Cancel\" is listed as a word of one meaning but is not used in two places"}},
    };
    for (const auto& c : cases) EXPECT_EQ(wordsOfTwoPlaces(c.uses, c.oneMeaning), c.problems) << c.name;
}

TEST(BuiltInLanguageFiles, GiveAWordOfTwoMeaningsAContextInEachPlace) {
    const std::vector<KeyUse> uses = keyUses();
    ASSERT_GT(uses.size(), 1000u) << "the texts under src/ were not found";
    std::string problems;
    for (const std::string& problem : wordsOfTwoPlaces(uses, wordsOfOneMeaning())) problems += problem + "\n";
    EXPECT_TRUE(problems.empty()) << "one word, two places: give each its context (\"Word##context\") or, when it "
                                     "means the same in both, list it in wordsOfOneMeaning\n"
                                  << problems;
}

// Two keys of one window that a language may write alike because they mean
// the same thing there: pairs in lower case, without "..." or ":", each
// pair in order (std::minmax).
const std::set<std::pair<std::string, std::string>>& trueSynonyms() {
    static const std::set<std::pair<std::string, std::string>> pairs{
        {"h", "height"},                     // the crop tab's short labels, in a language
        {"w", "width"},                      //   that spells them out
        {"image", "images"},                 // a label and a file filter, in a language
        {"image file", "image files"},       //   without plurals
        {"palette file", "palette files"},
        {"processing", "working"},           // the status of a busy job
        {"export running", "exporting"},
    };
    return pairs;
}

// A translation as a reader compares it: without the trailing "..." of a menu
// item or the ":" of a label, and without its "##" context.
std::string readAs(const std::string& translation) {
    std::string text = Text::textBeforeId(translation);
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (const char* tail : {"...", "\u2026", ":", "\uFF1A", " "})
            if (text.size() >= std::strlen(tail) && text.compare(text.size() - std::strlen(tail), std::string::npos, tail) == 0) {
                text.erase(text.size() - std::strlen(tail));
                trimmed = true;
            }
    }
    return text;
}

// A control's name, not a message: no placeholder, no closing full stop.
bool namesAControl(const std::string& key) {
    if (!Text::formatSpecifiers(key).empty() || key.find('\n') != std::string::npos) return false;
    const std::string shown = Text::textBeforeId(key);
    return !shown.empty() && shown.back() != '.' && shown.back() != '?' && shown.back() != '!';
}

std::string lowerAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

using LanguageDocuments = std::map<std::string, nlohmann::json>;
using EnglishPair = std::pair<std::string, std::string>;

// Two controls of one window that a language writes alike: "code (window):
// "A" and "B" both read "T" (where, where)", with every English pair met,
// listed synonyms or not.
struct AlikeControls {
    std::vector<std::string> problems;
    std::set<EnglishPair> pairsMet;
};

AlikeControls controlsReadingAlike(const std::vector<KeyUse>& uses, const LanguageDocuments& documents,
                                   const std::set<EnglishPair>& synonyms) {
    std::map<std::string, std::map<std::string, KeyUse>> keysOfScreen;  // screen -> key -> first use
    for (const KeyUse& use : uses)
        if (namesAControl(use.key)) keysOfScreen[screenOf(use.file)].emplace(use.key, use);
    const std::map<std::string, KeyUse> main = keysOfScreen["main window"];
    AlikeControls found;
    for (const auto& language : documents)
        for (const auto& [screen, keys] : keysOfScreen) {
            const std::string& code = language.first;
            const nlohmann::json& document = language.second;
            std::map<std::string, std::vector<const KeyUse*>> byReading;
            const auto read = [&](const std::map<std::string, KeyUse>& shown) {
                for (const auto& [key, use] : shown) {
                    const auto translation = document.find(key);
                    if (translation == document.end() || !translation->is_string()) continue;  // the coverage test tells
                    const std::string reading = readAs(translation->get<std::string>());
                    if (!reading.empty()) byReading[reading].push_back(&use);
                }
            };
            // A tool's window floats over the main window, and its undo steps show in the Edit menu.
            read(keys);
            if (screen != "main window") read(main);
            for (const auto& [reading, alike] : byReading)
                for (size_t a = 0; a < alike.size(); ++a)
                    for (size_t b = a + 1; b < alike.size(); ++b) {
                        if (screen != "main window" && screenOf(alike[a]->file) == "main window" &&
                            screenOf(alike[b]->file) == "main window")
                            continue;  // the main window's own pairs are told once
                        const std::string first = lowerAscii(readAs(alike[a]->key)),
                                          second = lowerAscii(readAs(alike[b]->key));
                        if (first == second) continue;  // one text, written two ways ("Output folder", "Output Folder")
                        const EnglishPair pair = std::minmax(first, second);
                        found.pairsMet.insert(pair);
                        if (synonyms.count(pair)) continue;
                        found.problems.push_back(code + " (" + screen + "): " + quoted(alike[a]->key) + " and " +
                                                 quoted(alike[b]->key) + " both read " + quoted(reading) + " (src/" +
                                                 alike[a]->file + ":" + std::to_string(alike[a]->line) + ", src/" +
                                                 alike[b]->file + ":" + std::to_string(alike[b]->line) + ")");
                    }
        }
    return found;
}

TEST(MeaningChecks, TellControlsOfOneWindowThatReadAlike) {
    const LanguageDocuments documents{{"de", nlohmann::json{{"Remove", "Entfernen"},
                                                            {"Clear", "Entfernen"},
                                                            {"Delete", "Löschen"},
                                                            {"Delete...", "Löschen..."},
                                                            {"Erase", "Löschen"},
                                                            {"Output folder", "Ausgabeordner"},
                                                            {"Output Folder", "Ausgabeordner"},
                                                            {"Image file", "Bilddatei"},
                                                            {"Image Files", "Bilddatei"},
                                                            {"Erased.", "Löschen."}}}};
    const std::set<EnglishPair> synonyms{{"image file", "image files"}};
    const struct {
        const char* name;
        std::vector<KeyUse> uses;
        std::vector<std::string> problems;
    } cases[] = {
        {"one tool's window", {{"Remove", "tools/batch/window", 4}, {"Clear", "tools/batch/window", 9}},
         {"de (tools/batch): \"Clear\" and \"Remove\" both read \"Entfernen\" (src/tools/batch/window:9, "
          "src/tools/batch/window:4)"}},
        {"a tool over the main window", {{"Remove", "tools/batch/window", 4}, {"Clear", "ui/settings", 7}},
         {"de (tools/batch): \"Remove\" and \"Clear\" both read \"Entfernen\" (src/tools/batch/window:4, "
          "src/ui/settings:7)"}},
        {"the main window's pair, once", {{"Delete", "ui/menu", 1}, {"Erase", "ui/settings", 2}, {"Clear", "tools/a/b", 3}},
         {"de (main window): \"Delete\" and \"Erase\" both read \"Löschen\" (src/ui/menu:1, src/ui/settings:2)"}},
        {"two tools' windows", {{"Remove", "tools/batch/window", 4}, {"Clear", "tools/palettes/editor", 9}}, {}},
        {"one text written two ways",
         {{"Delete", "ui/menu", 1}, {"Delete...", "ui/menu", 2}, {"Output folder", "ui/a", 3}, {"Output Folder", "ui/b", 4}},
         {}},
        {"synonyms", {{"Image file", "ui/menu", 1}, {"Image Files", "ui/menu", 2}}, {}},
        {"a message is no control", {{"Delete", "ui/menu", 1}, {"Erased.", "ui/menu", 2}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(controlsReadingAlike(c.uses, documents, synonyms).problems, c.problems) << c.name;
    EXPECT_EQ(controlsReadingAlike(cases[5].uses, documents, synonyms).pairsMet, synonyms);
}

TEST(BuiltInLanguageFiles, KeepTheControlsOfOneWindowApart) {
    const AlikeControls found = controlsReadingAlike(keyUses(), builtInDocuments(), trueSynonyms());
    ASSERT_GT(found.pairsMet.size(), 3u) << "no pair was compared";
    std::string problems;
    for (const std::string& problem : found.problems) problems += problem + "\n";
    for (const EnglishPair& pair : trueSynonyms())
        if (!found.pairsMet.count(pair))
            problems += "trueSynonyms lists " + quoted(pair.first) + " and " + quoted(pair.second) +
                        ", which no language reads alike any more\n";
    EXPECT_TRUE(problems.empty()) << "two controls of one window that read alike: translate them apart, or list "
                                     "the pair in trueSynonyms when the English words mean the same\n"
                                  << problems;
}

// A menu item that opens a dialog ("Export PNG...") names the action its
// command names elsewhere ("Export PNG" in the Shortcuts window): a language
// writes the two alike, not a noun in one place and a verb in the other.
// Single words may differ ("Edit" names a menu, "Edit..." an action).
TEST(BuiltInLanguageFiles, NameAnActionAlikeWithAndWithoutItsDots) {
    std::set<std::string> keys;
    for (const KeyUse& use : keyUses()) keys.insert(use.key);
    std::string problems;
    int compared = 0;
    for (const std::string& key : keys) {
        const std::string command = key.size() > 3 ? key.substr(0, key.size() - 3) : std::string();
        if (key.compare(command.size(), std::string::npos, "...") != 0 || command.find(' ') == std::string::npos ||
            !keys.count(command))
            continue;
        ++compared;
        for (const auto& [code, document] : builtInDocuments()) {
            const auto withDots = document.find(key), without = document.find(command);
            if (withDots == document.end() || without == document.end()) continue;  // the coverage test tells
            if (readAs(withDots->get<std::string>()) != readAs(without->get<std::string>()))
                problems += code + ": " + quoted(key) + " reads " + quoted(withDots->get<std::string>()) + " but " +
                            quoted(command) + " reads " + quoted(without->get<std::string>()) + "\n";
        }
    }
    EXPECT_GT(compared, 3) << "no menu item was found with its command";
    EXPECT_TRUE(problems.empty()) << problems;
}

}  // namespace
