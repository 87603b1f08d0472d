#include "platform/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace Text {
namespace {

std::shared_mutex hookMutex;
Hook textHook;
Hook labelHook;

// One argument a printf format consumes: its length modifier and conversion
// class. "int" for '*' widths and precisions.
using ArgumentList = std::vector<std::string>;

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
        if (n > 99) return -1;
        ++q;
    }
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
        if (args.size() < size_t(position)) args.resize(size_t(position));
        std::string& slot = args[size_t(position - 1)];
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
                if ((starPosition > 0) != (position > 0)) return false;
                if (!place(args, starPosition, positional, sequential, "int")) return false;
            } else {
                while (isDigit(*p)) ++p;
            }
        }
        std::string length;
        while (*p && std::strchr("hljztL", *p)) length += *p++;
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

Hook setTextHook(Hook hook) {
    std::unique_lock lock(hookMutex);
    return std::exchange(textHook, std::move(hook));
}

Hook setLabelHook(Hook hook) {
    std::unique_lock lock(hookMutex);
    return std::exchange(labelHook, std::move(hook));
}

std::string label(const char* english) {
    if (!english) return {};
    const char* shown = english;
    {
        std::shared_lock lock(hookMutex);
        if (labelHook) {
            if (const char* t = labelHook(english)) shown = t;
        }
    }
    std::string id = english;
    const size_t marker = id.find("###");
    if (marker != std::string::npos) return shown == english ? id : std::string(shown);
    if (shown == english) return id;
    return std::string(shown) + "###" + id;
}

bool formatsCompatible(const char* english, const char* translated) {
    if (!english || !translated) return false;
    ArgumentList expected;
    ArgumentList offered;
    if (!parseFormat(english, expected) || !parseFormat(translated, offered)) return false;
    for (const std::string& a : offered) {
        if (a == "n" || a.back() == 'n') return false;  // never let a translation write memory
    }
    return expected == offered;
}

}  // namespace Text

const char* tr(const char* text) {
    if (!text) return "";
    std::shared_lock lock(Text::hookMutex);
    if (Text::textHook) {
        if (const char* translated = Text::textHook(text)) return translated;
    }
    return text;
}

std::string formatText(const char* format, ...) {
    if (!format) return {};
    const char* used = tr(format);
    if (used != format && !Text::formatsCompatible(format, used)) used = format;
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, used, measure);
    va_end(measure);
    std::string out;
    if (length > 0) {
        out.resize(size_t(length));
        std::vsnprintf(out.data(), size_t(length) + 1, used, args);
    }
    va_end(args);
    return out;
}
