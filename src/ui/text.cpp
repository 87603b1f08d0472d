/*
 * Keeps two replaceable translation hooks behind a shared mutex; setters lock it exclusively and
 * lookups share it. tr goes through the text hook. label goes through the label hook and keeps the
 * English as the ImGui id. formatText translates the format string before filling it in.
 */
#include "ui/text.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <shared_mutex>

namespace Text {
namespace {

std::shared_mutex hookMutex;
Hook textHook;
Hook labelHook;

}  // namespace

void setTextHook(Hook hook) {
    std::unique_lock lock(hookMutex);
    textHook = std::move(hook);
}

void setLabelHook(Hook hook) {
    std::unique_lock lock(hookMutex);
    labelHook = std::move(hook);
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
    // A string that already names its id after ### is returned translated as is. Otherwise the
    // translation gets the English appended as its id, e.g. "Thème###Theme", so the widget id is
    // the same in every language.
    if (marker != std::string::npos) return shown == english ? id : std::string(shown);
    if (shown == english) return id;
    return std::string(shown) + "###" + id;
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
    const char* used = tr(format);
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    // A first pass on a copy of the arguments measures the length; a zero or negative length
    // leaves the result empty.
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
