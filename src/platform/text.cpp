/*
 * Translates user-visible text through two swappable hooks, one for texts and formats and one for
 * widget labels, and guards printf formats that come back translated. applyHook loads a hook
 * atomically and falls back to the English when the hook is missing or answers null. parseFormat
 * turns a format into one type entry per argument it consumes; formatsCompatible compares two such
 * lists before formatText will use a translated format. formatSpecifiers instead collects the
 * placeholders exactly as written, for the stricter byte-for-byte comparison.
 */
#include "platform/text.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Text {
namespace {

// Replaced between frames while other threads translate; a reader may still
// call the hook it loaded, which is fine as hooks and their texts live on.
std::atomic<Hook> textHook{nullptr};
std::atomic<Hook> labelHook{nullptr};

const char* applyHook(const std::atomic<Hook>& hook, const char* text) {
    if (!text) return "";
    // The acquire load pairs with the acq_rel exchange in the setters, so a hook installed on
    // another thread is seen together with whatever was written before it was installed.
    if (const Hook h = hook.load(std::memory_order_acquire)) {
        if (const char* shown = h(text)) return shown;
    }
    return text;
}

// One argument a printf format consumes: its length modifier and conversion
// class. "int" for '*' widths and precisions.
using ArgumentList = std::vector<std::string>;

// Conversions that read the same argument type share a class, so "%i" in a translation matches
// "%d"; an unknown conversion, or the end of the text, gives null and parseFormat refuses the
// format.
const char* conversionClass(char c) {
    switch (c) {
        case 'd': case 'i': return "d";
        case 'u': case 'o': case 'x': case 'X': return "u";
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': return "f";
        case 'c': return "c";
        case 's': return "s";
        case 'p': return "p";
        case 'n': return "n";
        default: return nullptr;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads "N$" at `p` when present; 0 when absent, -1 when malformed.
int readPosition(const char*& p) {
    const char* q = p;
    int n = 0;
    while (isDigit(*q)) {
        n = n * 10 + (*q - '0');
        // Positions above 99 are refused, which also keeps n from overflowing on a long run of
        // digits.
        if (n > 99) return -1;
        ++q;
    }
    // Digits without a '$' are a width and are left for the caller: "%2$s" moves p past the '$'
    // and returns 2, while "%12s" leaves p on the '1' and returns 0.
    if (q != p && *q == '$') {
        if (n == 0) return -1;
        p = q + 1;
        return n;
    }
    return 0;
}

// Places an argument at its position (1-based) or appends it. Mixing
// positional and sequential arguments is refused, as printf leaves it undefined.
bool place(ArgumentList& args, int position, bool& positional, bool& sequential, const std::string& type) {
    if (position > 0) {
        if (sequential) return false;
        positional = true;
        // Positional slots grow the list as needed; "%2$s" on its own leaves slot 1 empty, which
        // parseFormat's last loop refuses as a gap.
        if (args.size() < size_t(position)) args.resize(size_t(position));
        std::string& slot = args[size_t(position - 1)];
        // One position used twice must keep one type: "%1$d %1$d" passes, "%1$d %1$s" is refused.
        if (!slot.empty() && slot != type) return false;
        slot = type;
        return true;
    }
    if (positional) return false;
    sequential = true;
    args.push_back(type);
    return true;
}

// The arguments a format consumes, or false when the format is malformed.
bool parseFormat(const char* format, ArgumentList& args) {
    args.clear();
    bool positional = false;
    bool sequential = false;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        const int position = readPosition(p);
        if (position < 0) return false;
        while (*p && std::strchr("-+ #0'", *p)) ++p;
        // Width and precision: digits, or '*' (optionally '*N$') taking an int.
        for (int part = 0; part < 2; ++part) {
            if (part == 1) {
                if (*p != '.') break;
                ++p;
            }
            if (*p == '*') {
                ++p;
                const int starPosition = readPosition(p);
                if (starPosition < 0) return false;
                // A '*' must be positional exactly when its conversion is. It is placed before the
                // conversion, matching printf's order, so "%*d" gives ["int", "d"].
                if ((starPosition > 0) != (position > 0)) return false;
                if (!place(args, starPosition, positional, sequential, "int")) return false;
            } else {
                while (isDigit(*p)) ++p;
            }
        }
        std::string length;
        while (*p && std::strchr("hljztL", *p)) length += *p++;
        // The modifier is prefixed to the class, so "%ld" gives "ld" and does not match "%d".
        if (length.size() > 2) return false;
        const char* kind = conversionClass(*p);
        if (!kind) return false;
        if (!place(args, position, positional, sequential, length + kind)) return false;
    }
    for (const std::string& a : args) {
        if (a.empty()) return false;  // a positional gap
    }
    return true;
}

}  // namespace

// Returning the replaced hook is what lets ProcessState::Scoped restore it.
Hook setTextHook(Hook hook) { return textHook.exchange(hook, std::memory_order_acq_rel); }

Hook setLabelHook(Hook hook) { return labelHook.exchange(hook, std::memory_order_acq_rel); }

std::string label(const char* english) { return trLabel(english); }

bool formatsCompatible(const char* english, const char* translated) {
    if (!english || !translated) return false;
    ArgumentList expected;
    ArgumentList offered;
    if (!parseFormat(english, expected) || !parseFormat(translated, offered)) return false;
    // Checking the last letter also catches %n with a length modifier, such as "hn".
    for (const std::string& a : offered) {
        if (a == "n" || a.back() == 'n') return false;  // never let a translation write memory
    }
    // Equal lists mean the same count, order and types: "%s: %d" gives ["s", "d"], and "%2$d %1$s"
    // gives the same list, so a reordering translation passes here.
    return expected == offered;
}

// find gives npos when there is no "##", and substr(0, npos) keeps the whole text.
std::string textBeforeId(std::string_view text) { return std::string(text.substr(0, text.find("##"))); }

std::vector<std::string> formatSpecifiers(std::string_view text) {
    std::vector<std::string> specs;
    const auto skip = [&](size_t& i, std::string_view set) {
        while (i < text.size() && set.find(text[i]) != std::string_view::npos) ++i;
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            i += 2;
            continue;
        }
        size_t end = i + 1;
        skip(end, "-+ #0'");
        skip(end, "0123456789*");
        if (end < text.size() && text[end] == '.') {
            ++end;
            skip(end, "0123456789*");
        }
        skip(end, "hlLqjzt");
        // A text such as "50%" ends inside a placeholder and yields "%".
        if (end >= text.size()) {
            specs.emplace_back(text.substr(i));
            break;
        }
        // Whatever character follows the flags, width, precision and modifiers is taken as the
        // conversion, so "%-5.2lf" comes out whole.
        specs.emplace_back(text.substr(i, end - i + 1));
        i = end + 1;
    }
    return specs;
}

bool sameFormatSpecifiers(std::string_view a, std::string_view b) { return formatSpecifiers(a) == formatSpecifiers(b); }

}  // namespace Text

const char* tr(const char* text) { return Text::applyHook(Text::textHook, text); }

const char* trLabel(const char* label) { return Text::applyHook(Text::labelHook, label); }

// "Custom##look" with no hook installed gives "Custom".
std::string trPlain(const char* text) { return Text::textBeforeId(tr(text)); }

std::string formatText(const char* format, ...) {
    if (!format) return {};
    const char* used = tr(format);
    // A hook that returns its argument skips the check; any other translation must take the same
    // arguments, or the English format is used.
    if (used != format && !Text::formatsCompatible(format, used)) used = format;
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    // vsnprintf consumes the va_list it is given, so the length is measured on a copy and args
    // stays unread for the real write.
    const int length = std::vsnprintf(nullptr, 0, used, measure);
    va_end(measure);
    std::string out;
    // A length of zero, or a negative one for an encoding error, leaves the string empty.
    if (length > 0) {
        out.resize(size_t(length));
        // The +1 covers the terminating null that vsnprintf writes; std::string keeps a null slot
        // at out.data()[length], so writing it there stays in bounds.
        std::vsnprintf(out.data(), size_t(length) + 1, used, args);
    }
    va_end(args);
    return out;
}
