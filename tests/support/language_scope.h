// Installs a language table for the life of the object; English again after.
// Languages live for the whole run and a code keeps the table it was first
// built with, so each test names a code of its own.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/translator.h"

namespace TestSupport {

using TranslationEntries = std::vector<std::pair<std::string, std::string>>;

class LanguageScope {
public:
    LanguageScope(const std::string& code, const TranslationEntries& entries) {
        Translation::installTranslationTable(code, entries);
    }
    ~LanguageScope() { Translation::clearTranslation(); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
};

}  // namespace TestSupport
