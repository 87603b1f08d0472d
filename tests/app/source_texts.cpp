// Reads the C++ sources under src/ for the texts that go through
// translation, and the built-in language files they are looked up in.
#include "app/source_texts.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include "app/settings/languages.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace SourceTexts {

// --- Reading C++ source ------------------------------------------------------

namespace {

// Only ASCII letters and '_' start an identifier. Any other byte outside literals and comments
// ends up as one-character punctuation.
bool identifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool identifierChar(char c) { return identifierStart(c) || (c >= '0' && c <= '9'); }

// Decodes the escape at `at` (just past the backslash) and moves past it.
std::string decodeEscape(std::string_view s, size_t& at) {
    // The caller has already stepped over the backslash. This reads the escape letter and leaves
    // `at` on the first byte after the whole escape, so the caller's loop resumes there.
    const char c = s[at++];
    switch (c) {
        case 'n': return "\n";
        case 't': return "\t";
        case 'r': return "\r";
        case 'a': return "\a";
        // A hex escape takes every hex digit that follows and keeps only the low byte of the
        // value, e.g. "\x41" gives 4*16 + 1 = 65, one byte.
        case 'x': {
            unsigned value = 0;
            for (; at < s.size() && std::isxdigit(static_cast<unsigned char>(s[at])); ++at) {
                const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(s[at])));
                // After tolower a digit maps to 0..9 and 'a'..'f' to 10..15, so "\xfF" and "\xFF"
                // both give 255.
                value = value * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : h - 'a' + 10);
            }
            return std::string(1, static_cast<char>(value));
        }
        default:
            // An octal escape has at most three digits, the first being `c`. "\101" gives 1*64 +
            // 0*8 + 1 = 65, and "\0" gives a single zero byte, which stays in the text.
            if (c >= '0' && c <= '7') {
                unsigned value = static_cast<unsigned>(c - '0');
                for (int digits = 1; digits < 3 && at < s.size() && s[at] >= '0' && s[at] <= '7'; ++digits)
                    value = value * 8 + static_cast<unsigned>(s[at++] - '0');
                return std::string(1, static_cast<char>(value));
            }
            // Any other escape letter stands for itself, so quotes, backslash and question mark
            // come out as written.
            return std::string(1, c);  // \" \' \\ \?
    }
}

}  // namespace

// Identifiers, numbers, string literals (adjacent ones joined, as the
// compiler joins them) and punctuation; comments, character literals and
// preprocessor lines are dropped.
std::vector<Token> tokenize(std::string_view s) {
    // `line` counts from 1 and is stamped on each token as it is added. `lineStart` stays true
    // until a non-blank token, so '#' only opens a directive as the first thing on a line.
    std::vector<Token> tokens;
    int line = 1;
    bool lineStart = true;
    size_t at = 0;
    // A string literal right after another string token is appended to it. "Save " "file" becomes
    // one token "Save file" carrying the first literal's line.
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
        // Blanks leave `lineStart` alone, so an indented "#include" is still skipped as a
        // directive.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++at;
            continue;
        }
        if (c == '#' && lineStart) {
            // A directive runs to the first newline not preceded by a backslash. Continued lines
            // are counted here, while the final newline is left for the newline branch to count.
            while (at < s.size() && (s[at] != '\n' || s[at - 1] == '\\')) {
                if (s[at] == '\n') ++line;
                ++at;
            }
            continue;
        }
        // Everything past this point is a real token, so a later '#' on the same line, as in a
        // macro body, comes out as punctuation.
        lineStart = false;
        if (s.substr(at, 2) == "//") {
            // The comment's newline is not consumed, so it is still counted. At end of input find
            // returns npos and min clamps to the end.
            at = std::min(s.find('\n', at), s.size());
            continue;
        }
        if (s.substr(at, 2) == "/*") {
            // An unterminated block comment runs to the end of the input. Newlines inside it are
            // counted so later tokens keep their true lines.
            const size_t end = std::min(s.find("*/", at + 2), s.size());
            for (size_t i = at; i < end; ++i) line += s[i] == '\n' ? 1 : 0;
            at = std::min(end + 2, s.size());
            continue;
        }
        if (identifierStart(c)) {
            size_t end = at;
            while (end < s.size() && identifierChar(s[end])) ++end;
            const std::string_view word = s.substr(at, end - at);
            // A raw string prefix counts only when a quote follows directly; otherwise R or LR is
            // an ordinary identifier.
            const bool prefix = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
            if (prefix && end < s.size() && s[end] == '"') {
                const size_t open = s.find('(', end);
                // The delimiter is the text between the quote and '('. For R"x(a)b)x" it is "x",
                // the closing sequence is )x" and the body is a)b, taken byte for byte with no
                // escape decoding.
                const std::string closing = ")" + std::string(s.substr(end + 1, open - end - 1)) + "\"";
                const size_t close = std::min(s.find(closing, open), s.size());
                const std::string_view body = s.substr(open + 1, close - open - 1);
                for (char b : body) line += b == '\n' ? 1 : 0;
                add(Token::Kind::String, std::string(body));
                at = std::min(close + closing.size(), s.size());
                continue;
            }
            // An encoding prefix before a quote is dropped and `at` moves onto the quote. So
            // u8"Name" yields the same String token as "Name", and L'c' is dropped like any
            // character literal.
            const bool literalPrefix = word == "u8" || word == "u" || word == "U" || word == "L";
            if (literalPrefix && end < s.size() && (s[end] == '"' || s[end] == '\'')) {
                at = end;  // the literal itself follows
                continue;
            }
            // Keywords such as if, const and return come out as identifiers too; blockName tells
            // them apart by their text.
            add(Token::Kind::Identifier, std::string(word));
            at = end;
            continue;
        }
        // A number runs over letters, digits, '.', the digit separator and a sign right after an
        // exponent letter. So 1'000, 0x1Fu and 1.5e-3 each stay one token instead of splitting at
        // the sign.
        if (c >= '0' && c <= '9') {
            size_t end = at;
            while (end < s.size() && (identifierChar(s[end]) || s[end] == '.' || s[end] == '\'' ||
                                      ((s[end] == '+' || s[end] == '-') && std::strchr("eEpP", s[end - 1]))))
                ++end;
            add(Token::Kind::Number, std::string(s.substr(at, end - at)));
            at = end;
            continue;
        }
        // Character literals are read exactly like strings, so a quote inside '"' cannot open a
        // string, but only double-quoted text is kept. Reading stops at the matching quote or at a
        // newline.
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
        // Only "::" and "->" are two-character tokens. Every other operator is split into single
        // characters, so "<<" is two "<" and "+=" is "+" then "=".
        const size_t length = two == "::" || two == "->" ? 2 : 1;
        add(Token::Kind::Punctuation, std::string(s.substr(at, length)));
        at += length;
    }
    return tokens;
}

// --- Where texts reach the translation hooks ---------------------------------

const std::vector<EntryPoint>& entryPoints() {
    // Built once on first call. An entry matches a call when the name matches, the qualifier
    // matches if set, the file matches if set, and the argument index is listed (empty means any).
    // Lookup takes the first match in this order, so repeated names combine. For argument 0 of a
    // member call openFileDialog(...), the unqualified entry is skipped because 0 is not in {1,
    // 3}, and the "." entry with {0, 2} matches.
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
        {"namedWriteFailureText", nullptr, {1}, nullptr},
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

const std::vector<TextTable>& textTables() {
    // Each row names a file relative to src/, a block or variable name in it, and the field
    // indices within each brace row that hold texts (every field when empty). A string belongs to
    // a table when the named block encloses it or the string is assigned straight to that name, in
    // the listed file only.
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
        {"tools/gif_export/gif_export_window.cpp", "playbackOrders", {1}},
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

// Both compare the kind as well as the text, so a string literal "(" never counts as a bracket.
bool isPunctuation(const Token& t, std::string_view p) { return t.kind == Token::Kind::Punctuation && t.text == p; }
bool isIdentifier(const Token& t, std::string_view name) { return t.kind == Token::Kind::Identifier && t.text == name; }

// The name of the block a '{' at `at` opens: the variable it initializes
// (name[..] = {, name{) or the function whose body it is (name(..) const {).
std::string blockName(const std::vector<Token>& t, size_t at) {
    // Returns empty when nothing names the block. That covers the start of the tokens, a brace
    // after a comma or another brace (the rows of a table), lambdas, and the bodies of if, for,
    // while, switch and catch.
    if (at == 0) return {};
    size_t i = at - 1;
    // An identifier right before the brace names it, as in rows{ or struct Row {. The words const,
    // else and do do not; they fall through, and const leads on to the function-body check.
    if (t[i].kind == Token::Kind::Identifier && t[i].text != "const" && t[i].text != "else" && t[i].text != "do")
        return t[i].text;
    // For name[..][..] = { each bracket group is skipped backwards by depth counting. For
    // names[3][2] = { the scan steps over [2] then [3] and returns names.
    if (isPunctuation(t[i], "=")) {
        while (i > 0 && isPunctuation(t[i - 1], "]")) {
            int depth = 0;
            for (--i; i > 0; --i) {
                if (isPunctuation(t[i], "]")) ++depth;
                if (isPunctuation(t[i], "[") && --depth == 0) break;
            }
        }
        // Anything but an identifier before '=' and its bracket groups gives an empty name.
        return i > 0 && t[i - 1].kind == Token::Kind::Identifier ? t[i - 1].text : std::string();
    }
    while (i > 0 && (isIdentifier(t[i], "const") || isIdentifier(t[i], "override") || isIdentifier(t[i], "noexcept"))) --i;
    if (!isPunctuation(t[i], ")")) return {};
    // Walks back to the '(' that matches this ')', counting nested parentheses, and then takes the
    // identifier before it.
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
    // One frame per open bracket. `argument` counts the commas seen directly in this bracket: the
    // argument index inside a call, the field index inside a brace row. `argumentStart` is true
    // until a token follows the bracket or a comma. `holdsButtons` marks a bracket whose braces
    // are prompt buttons, and `isButton` marks a brace that is one.
    struct Open {
        char bracket;
        std::string callee, qualifier, block;
        int argument = 0;
        bool argumentStart = true;
        bool holdsButtons = false, isButton = false;
    };
    std::vector<Open> stack;
    // Names used as name[...] at the start of a translated argument, or at the start of comboRow's
    // third argument. Their initializers in this file count as tables.
    std::set<std::string> indexedTables;
    // Every string is kept as a candidate and judged after the whole file is read. An array can be
    // declared above the call that indexes it, so it only becomes a table later.
    struct Candidate {
        FoundText found;
        std::vector<std::pair<std::string, int>> blocks;  // enclosing named blocks, with the row's column
        bool direct = false;
    };
    std::vector<Candidate> candidates;

    // Only a '(' frame can be an entry point. Returns the first table row that fits the callee,
    // qualifier, file and argument index.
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
            // The callee is the identifier right before '('. Text::label( gives qualifier Text,
            // a::b::c( gives b, and obj.f( or p->f( gives ".". Calls with no identifier before '('
            // have no callee.
            if (open.bracket == '(' && i > 0 && t[i - 1].kind == Token::Kind::Identifier) {
                open.callee = t[i - 1].text;
                if (i > 2 && isPunctuation(t[i - 2], "::") && t[i - 3].kind == Token::Kind::Identifier)
                    open.qualifier = t[i - 3].text;
                else if (i > 1 && (isPunctuation(t[i - 2], ".") || isPunctuation(t[i - 2], "->")))
                    open.qualifier = ".";
                // For buttons.push_back( the token three back is "buttons", with "." between.
                open.holdsButtons = open.callee == "push_back" && i > 2 && isIdentifier(t[i - 3], "buttons");
            }
            if (open.bracket == '{') {
                open.block = blockName(t, i);
                // A brace is a button when written PromptButton{ or when its enclosing frame holds
                // buttons, i.e. it sits directly in buttons.push_back( or buttons = {. The
                // enclosing frame is still on top here because the new one is pushed only
                // afterwards.
                open.isButton = (i > 0 && isIdentifier(t[i - 1], "PromptButton")) || (!stack.empty() && stack.back().holdsButtons);
                open.holdsButtons = i > 1 && isPunctuation(t[i - 1], "=") && isIdentifier(t[i - 2], "buttons");
            }
            // Opening a bracket counts as a token of the enclosing argument, so after it closes, a
            // following name is no longer at the argument's start.
            if (!stack.empty()) stack.back().argumentStart = false;
            stack.push_back(open);
            continue;
        }
        if (token.kind == Token::Kind::Punctuation && (token.text == ")" || token.text == "}" || token.text == "]")) {
            // Pops whatever is on top without checking the bracket kind.
            if (!stack.empty()) stack.pop_back();
            continue;
        }
        if (isPunctuation(token, ",") && !stack.empty()) {
            // Commas in nested brackets land on the nested frame, so f(a, g(b, c), d) gives d the
            // index 2. Commas outside any bracket are ignored.
            ++stack.back().argument;
            stack.back().argumentStart = true;
            continue;
        }
        const Open* top = stack.empty() ? nullptr : &stack.back();
        const EntryPoint* entry = top ? entryFor(*top) : nullptr;
        // A name directly followed by '[' at the start of a translated argument, as in
        // trLabel(names[i]), marks names as a table. For comboRow's third argument any leading
        // name counts, with or without '['.
        if (token.kind == Token::Kind::Identifier && entry && top->argumentStart && i + 1 < t.size() &&
            (isPunctuation(t[i + 1], "[") || (top->callee == "comboRow" && top->argument == 2)))
            indexedTables.insert(token.text);
        // Any other token ends the argument's start, so in trLabel(prefix + names[i]) the name
        // names is not collected.
        if (!stack.empty()) stack.back().argumentStart = false;
        if (token.kind != Token::Kind::String) continue;
        // A fragment of a text put together at run time has no entry of its own.
        if ((i > 0 && isPunctuation(t[i - 1], "+")) || (i + 1 < t.size() && isPunctuation(t[i + 1], "+"))) continue;

        Candidate candidate{{token.text, token.line}, {}, false};
        // A string is taken at once in three cases: its innermost frame is a translated argument,
        // it is the first field of a button brace, or it is assigned to .title, .message or
        // .actionLabel of an object. Only the innermost frame counts, so tr(std::string("Open"))
        // misses its text while tr(ok ? "Yes" : "No") takes both.
        candidate.direct = entry != nullptr || (top && top->bracket == '{' && top->isButton && top->argument == 0) ||
                           (i > 2 && isPunctuation(t[i - 1], "=") && t[i - 2].kind == Token::Kind::Identifier &&
                            translatedMembers.count(t[i - 2].text) &&
                            (isPunctuation(t[i - 3], ".") || isPunctuation(t[i - 3], "->")));
        // The field index comes from the innermost brace only. It is -1 when the string sits in a
        // call or index, so a table with listed columns cannot match it.
        const int column = top && top->bracket == '{' ? top->argument : -1;
        // Every named brace around the string is recorded, outermost first, each with that same
        // field index; unnamed row braces are skipped. In const Row rows[] = {{A, "Alpha"}, {B,
        // "Beta"}}; the text "Beta" gets ("rows", 1).
        for (const Open& open : stack)
            if (open.bracket == '{' && !open.block.empty()) candidate.blocks.emplace_back(open.block, column);
        // A plain name = "text" records the name with no field, which matches only tables listed
        // with every column.
        if (i > 1 && isPunctuation(t[i - 1], "=") && t[i - 2].kind == Token::Kind::Identifier)
            candidate.blocks.emplace_back(t[i - 2].text, -1);
        candidates.push_back(std::move(candidate));
    }

    std::vector<FoundText> found;
    for (Candidate& c : candidates) {
        // A candidate is kept in three cases: it was taken directly, any enclosing block is an
        // indexed array of this file, or a listed table of this path names a block around it with
        // a matching field. Found texts keep source order.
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
    // The key keeps its placeholders. Only the copy `bare` has them erased, each at its first
    // occurrence, before the word test.
    for (const std::string& spec : Text::formatSpecifiers(key)) bare.erase(bare.find(spec), spec.size());
    // A byte of 0x80 or more, as any UTF-8 character beyond ASCII has, makes it a word, and so do
    // two ASCII letters side by side. "OK" and "Größe" keep their key, while "2x", "%d" and "x 2"
    // give an empty one.
    for (size_t i = 0; i < bare.size(); ++i) {
        const auto c = static_cast<unsigned char>(bare[i]);
        if (c >= 0x80) return key;
        if (i + 1 < bare.size() && std::isalpha(c) && std::isalpha(static_cast<unsigned char>(bare[i + 1]))) return key;
    }
    return {};
}

std::vector<std::string> keysOf(std::string_view source, const std::string& path) {
    // Keys come in source order with duplicates kept; texts with no word are dropped.
    std::vector<std::string> keys;
    for (const FoundText& f : translatedTexts(source, path)) {
        std::string key = lookupKey(f.text);
        if (!key.empty()) keys.push_back(std::move(key));
    }
    return keys;
}

// --- The built-in files ------------------------------------------------------

std::string readFile(const fs::path& path) {
    // Binary mode keeps the bytes as stored, with no newline translation, so line counts and raw
    // strings see the file as written.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every .cpp and .h under src/, read and tokenized once for the tests here.
const std::vector<SourceFile>& sourceFiles() {
    // The lambda runs once on the first call, and later calls share the vector. The paths follow
    // the directory iterator's order, which the standard leaves unspecified.
    static const std::vector<SourceFile> files = [] {
        const fs::path src = fs::path(QUORVEL_SOURCE_DIR) / "src";
        std::vector<SourceFile> read;
        for (const auto& entry : fs::recursive_directory_iterator(src)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            // The path is made relative to src/ with '/' separators, so it compares equal to the
            // file fields of entryPoints and textTables, e.g. "ui/main_menu_bar.cpp".
            read.push_back({entry.path().lexically_relative(src).generic_string(), tokenize(readFile(entry.path()))});
        }
        return read;
    }();
    return files;
}

// The built-in language files by code, English aside, parsed once.
const std::map<std::string, nlohmann::json>& builtInDocuments() {
    // One JSON document per built-in language, keyed by its code, with English skipped. A file
    // that is not valid JSON makes nlohmann::json::parse throw on the first call.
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
    // "##" at the very start leaves no text to carry a context, and a first "##" that begins "###"
    // marks an id only. Otherwise the key runs to a later "###": "Save##menu###save" gives
    // "Save##menu", and "Open##file" is returned whole.
    const size_t marker = text.find("##");
    if (marker == std::string::npos || marker == 0 || text.compare(marker, 3, "###") == 0) return {};
    return text.substr(0, text.find("###", marker + 2));
}

// The key the translator finds a text by in the built-in files: its
// "Text##context" where a language gives it a translation of its own (then
// every language must), else its part before "##".
std::string translationKey(const std::string& text, const std::string& shownKey) {
    // A text without a word (empty shownKey) stays keyless even with a context. The documents are
    // checked in code order, and the first that has the context key settles it.
    const std::string withContext = contextKey(text);
    if (!withContext.empty() && !shownKey.empty())
        for (const auto& [code, document] : builtInDocuments())
            if (document.contains(withContext)) return withContext;
    return shownKey;
}

// Every key under src/, with the first place it is written.
std::map<std::string, Source> sourceTexts() {
    // map::emplace keeps the first place a key is met and ignores later ones. Paths get "src/" put
    // back in front.
    std::map<std::string, Source> texts;
    for (const SourceFile& file : sourceFiles())
        for (const FoundText& f : translatedTexts(file.tokens, file.path)) {
            const std::string key = translationKey(f.text, lookupKey(f.text));
            if (!key.empty()) texts.emplace(key, Source{"src/" + file.path, f.line});
        }
    return texts;
}

// Serializing a one-string JSON value gives the text in double quotes with JSON escapes, so a"b is
// shown as "a\"b".
std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

}  // namespace SourceTexts
