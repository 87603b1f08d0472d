#include "platform/process_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/trace_log.h"

namespace {

using ProcessState::Scoped;
using ProcessState::TestHooks;
using ProcessState::testHooks;

// A scope puts back what it found, not the default, so scopes nest.
TEST(ProcessState, FieldScopesNestAndRestore) {
    ASSERT_EQ(testHooks().threadCount, 0);
    {
        Scoped outer(&TestHooks::threadCount, 5);
        EXPECT_EQ(testHooks().threadCount, 5);
        {
            Scoped inner(&TestHooks::threadCount, 2);
            EXPECT_EQ(testHooks().threadCount, 2);
        }
        EXPECT_EQ(testHooks().threadCount, 5);
    }
    EXPECT_EQ(testHooks().threadCount, 0);

    {
        Scoped folder(&TestHooks::assetsDir, "/x/assets");
        EXPECT_EQ(testHooks().assetsDir, std::filesystem::path("/x/assets"));
    }
    EXPECT_TRUE(testHooks().assetsDir.empty());
}

TEST(ProcessState, SetterScopesNestAndRestore) {
    // Hooks are plain functions, so each language is a lambda of its own.
    const Text::Hook german = [](const char* text) -> const char* {
        return std::strcmp(text, "Saved") == 0 ? "Gespeichert" : nullptr;
    };
    const Text::Hook dutch = [](const char* text) -> const char* {
        return std::strcmp(text, "Saved") == 0 ? "Opgeslagen" : nullptr;
    };
    {
        Scoped outer(Text::setTextHook, german);
        {
            Scoped inner(Text::setTextHook, dutch);
            EXPECT_STREQ(tr("Saved"), "Opgeslagen");
        }
        EXPECT_STREQ(tr("Saved"), "Gespeichert");
    }
    EXPECT_STREQ(tr("Saved"), "Saved");

    const TraceLog::Level before = TraceLog::level();
    {
        Scoped quiet(TraceLog::setLevel, TraceLog::Level::None);
        EXPECT_EQ(TraceLog::level(), TraceLog::Level::None);
    }
    EXPECT_EQ(TraceLog::level(), before);
}

// The log hook takes the lines that pass the level, and standard error gets
// them back when it ends.
TEST(ProcessState, LogSinkTakesLinesThatPassTheLevel) {
    std::vector<std::string> lines;
    {
        Scoped level(TraceLog::setLevel, TraceLog::Level::Warning);
        Scoped sink(&TestHooks::logSink, [&](TraceLog::Level, const std::string& text) { lines.push_back(text); });
        TraceLog::info("dropped %d", 1);
        TraceLog::warning("kept %d", 2);
        TraceLog::error("kept %d", 3);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"kept 2", "kept 3"}));
    EXPECT_FALSE(testHooks().logSink);
}

}  // namespace
