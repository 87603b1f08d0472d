// Collects trace-log lines for the life of the object, from `lowest` up
// (debug lines only when asked for).
#pragma once

#include <string>
#include <vector>

#include "platform/process_state.h"
#include "platform/trace_log.h"

namespace TestSupport {

class LogCapture {
public:
    explicit LogCapture(TraceLog::Level lowest = TraceLog::Level::Info);
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Lines as "DEBUG: text", "INFO: text", "WARNING: text" or "ERROR: text", in order.
    const std::vector<std::string>& lines() const { return lines_; }
    // True when some line contains `text`.
    bool contains(const std::string& text) const;
    int count(const std::string& text) const;
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    ProcessState::Scoped<TraceLog::Level> level_;
    ProcessState::Scoped<TraceLog::Sink> sink_;
};

}  // namespace TestSupport
