/*
 * Formats each message into a fixed buffer and writes it under one mutex, so lines from different
 * threads never interleave. It goes to the test sink from ProcessState's hooks when one is set,
 * else to standard error with its level's prefix. The threshold is an atomic shared by all threads
 * and is checked before any formatting.
 */
#include "platform/trace_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/process_state.h"

namespace TraceLog {
namespace {

std::atomic<Level> currentLevel{Level::Info};
std::mutex outputMutex;

void emit(Level lvl, const char* format, va_list args) {
    // With the level at None every message is dropped, since Error, the highest a message takes,
    // is below it.
    if (lvl < currentLevel.load()) return;
    char buffer[1024];
    // A message longer than 1023 characters is cut there.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    std::lock_guard<std::mutex> lock(outputMutex);
    if (const Sink& sink = ProcessState::testHooks().logSink) {
        sink(lvl, buffer);
        return;
    }
    static const char* const prefixes[] = {"DEBUG: ", "INFO: ", "WARNING: ", "ERROR: "};
    // Debug is -1, so adding 1 maps Debug to Error onto the four prefixes in order.
    std::fprintf(stderr, "%s%s\n", prefixes[int(lvl) + 1], buffer);
}

}  // namespace

Level setLevel(Level lvl) { return currentLevel.exchange(lvl); }
Level level() { return currentLevel.load(); }

void debug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(Level::Debug, format, args);
    va_end(args);
}

void info(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(Level::Info, format, args);
    va_end(args);
}

void warning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(Level::Warning, format, args);
    va_end(args);
}

void error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(Level::Error, format, args);
    va_end(args);
}

}  // namespace TraceLog
