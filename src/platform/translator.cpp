#include "platform/translator.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "platform/text.h"

namespace Translation {
namespace {

// One language. `code`, `store` and `table` are fixed once the language is
// published and are read without a lock; the caches and the texts composed
// for them change under `mutex`. Deques, because appending never moves the
// strings whose characters the maps and callers point at.
struct Translator {
    std::string code;
    std::deque<std::string> store;  // every English key and translation
    std::unordered_map<std::string_view, const std::string*> table;
    std::mutex mutex;
    std::deque<std::string> textCacheKeys;  // whole "##" texts, the keys of textCache
    std::unordered_map<std::string_view, const std::string*> textCache;
    std::unordered_map<const std::string*, const std::string*> labelCache;  // by table entry
    std::deque<std::string> composedStore;
};

struct Languages {
    std::mutex mutex;  // guards byCode; the translators themselves are immutable or self-locked
    std::unordered_map<std::string, std::unique_ptr<Translator>> byCode;
};

struct TextLog {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::unordered_set<std::string> written;  // for the whole run, across reopenings
};

// Never destroyed: worker threads may still translate while static objects
// are torn down at exit, and the texts handed out must outlive them.
Languages& languages() {
    static Languages* all = new Languages;
    return *all;
}

TextLog& textLog() {
    static TextLog* log = new TextLog;
    return *log;
}

std::atomic<Translator*> current{nullptr};

// Where the "Text##context" key of a text whose first "##" is at `marker`
// ends: at its "###" identifier, or at its end. One English word may need two
// translations ("H" for hue and for height), so a context picks its own entry.
size_t contextEnd(std::string_view text, size_t marker) {
    if (text.compare(marker, 3, "###") == 0) return marker;
    return std::min(text.find("###", marker + 2), text.size());
}

void buildTable(Translator& t, const std::vector<std::pair<std::string, std::string>>& entries) {
    t.table.reserve(entries.size());
    for (const auto& [english, translation] : entries) {
        if (english.empty()) continue;
        const std::string& key = t.store.emplace_back(english);
        const std::string& value = t.store.emplace_back(translation);
        t.table.insert_or_assign(std::string_view(key), &value);
    }
}

// A JSON string; bytes that are not UTF-8 become U+FFFD rather than
// making a line no reader can parse.
std::string jsonString(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void logI18nText(const char* text) {
    TextLog& log = textLog();
    std::lock_guard lock(log.mutex);
    if (!log.file || !text) return;
    std::string shown = Text::textBeforeId(text);
    if (shown.empty()) return;
    const auto [entry, added] = log.written.insert(std::move(shown));
    if (!added) return;
    const std::string line = jsonString(*entry) + "\n";
    std::fwrite(line.data(), 1, line.size(), log.file);
    std::fflush(log.file);
}

}  // namespace

void installTranslationTable(const std::string& code, const std::vector<std::pair<std::string, std::string>>& entries) {
    Translator* chosen = nullptr;
    {
        Languages& all = languages();
        std::lock_guard lock(all.mutex);
        std::unique_ptr<Translator>& slot = all.byCode[code];
        if (!slot) {
            slot = std::make_unique<Translator>();
            slot->code = code;
            buildTable(*slot, entries);
        }
        chosen = slot.get();
    }
    current.store(chosen, std::memory_order_release);
    installTranslationHooks();
}

void clearTranslation() {
    current.store(nullptr, std::memory_order_release);
    installTranslationHooks();
}

std::string currentLanguageCode() {
    const Translator* t = current.load(std::memory_order_acquire);
    return t ? t->code : "en";
}

void installTranslationHooks() {
    bool logOpen = false;
    {
        TextLog& log = textLog();
        std::lock_guard lock(log.mutex);
        logOpen = log.file != nullptr;
    }
    if (logOpen) {
        Text::setTextHook(translateTextLogged);
        Text::setLabelHook(translateLabelLogged);
    } else if (current.load(std::memory_order_acquire)) {
        Text::setTextHook(translateText);
        Text::setLabelHook(translateLabel);
    } else {
        Text::setTextHook(nullptr);
        Text::setLabelHook(nullptr);
    }
}

const char* translateText(const char* text) {
    Translator* t = current.load(std::memory_order_acquire);
    if (!t || !text) return text;
    const std::string_view whole(text);
    const size_t marker = whole.find("##");
    if (marker == std::string_view::npos) {
        const auto found = t->table.find(whole);
        return found == t->table.end() ? text : found->second->c_str();
    }
    if (marker == 0) return text;
    const size_t keyEnd = contextEnd(whole, marker);
    auto found = t->table.find(whole.substr(0, keyEnd));
    if (found == t->table.end() && keyEnd != marker) found = t->table.find(whole.substr(0, marker));
    if (found == t->table.end()) return text;

    std::lock_guard lock(t->mutex);
    if (const auto cached = t->textCache.find(whole); cached != t->textCache.end()) return cached->second->c_str();
    if (t->textCache.size() >= translationCacheLimit) return text;
    const std::string& composed = t->composedStore.emplace_back(*found->second + std::string(whole.substr(marker)));
    const std::string& key = t->textCacheKeys.emplace_back(whole);
    t->textCache.emplace(std::string_view(key), &composed);
    return composed.c_str();
}

const char* translateLabel(const char* label) {
    Translator* t = current.load(std::memory_order_acquire);
    if (!t || !label) return label;
    const std::string_view english(label);
    if (english.find("##") != std::string_view::npos) return translateText(label);
    const auto found = t->table.find(english);
    if (found == t->table.end()) return label;
    const std::string* entry = found->second;

    std::lock_guard lock(t->mutex);
    if (const auto cached = t->labelCache.find(entry); cached != t->labelCache.end()) return cached->second->c_str();
    if (t->labelCache.size() >= translationCacheLimit) return label;
    const std::string& composed = t->composedStore.emplace_back(*entry + "###" + std::string(english));
    t->labelCache.emplace(entry, &composed);
    return composed.c_str();
}

// The log lock is released before translating: the two locks are never held
// together.
const char* translateTextLogged(const char* text) {
    logI18nText(text);
    return translateText(text);
}

const char* translateLabelLogged(const char* label) {
    logI18nText(label);
    return translateLabel(label);
}

void openI18nLog(const std::string& path) {
    {
        TextLog& log = textLog();
        std::lock_guard lock(log.mutex);
        if (log.file) std::fclose(log.file);
        log.file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
    }
    installTranslationHooks();
}

}  // namespace Translation
