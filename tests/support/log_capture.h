// Collects trace-log lines for the life of the object.
#pragma once

#include <string>
#include <vector>

#include "platform/trace_log.h"

namespace TestSupport {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Lines as "WARNING: text", "INFO: text" or "ERROR: text", in order.
    const std::vector<std::string>& lines() const { return lines_; }
    // True when some line contains `text`.
    bool contains(const std::string& text) const;
    int count(const std::string& text) const;
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    TraceLog::Level savedLevel_;
};

}  // namespace TestSupport
