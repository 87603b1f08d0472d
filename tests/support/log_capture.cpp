/*
 * Collects trace-log lines in memory: the constructor sets the lowest level logged and installs a
 * sink that tags each line with its level and appends it to lines_, and contains and count search
 * those lines for a substring.
 */
#include "support/log_capture.h"

namespace TestSupport {

LogCapture::LogCapture(TraceLog::Level lowest)
    : level_(TraceLog::setLevel, lowest),
      sink_(&ProcessState::TestHooks::logSink, [this](TraceLog::Level level, const std::string& text) {
          // Any level other than Debug, Info or Warning is tagged ERROR.
          const char* prefix = level == TraceLog::Level::Debug  ? "DEBUG: "
                               : level == TraceLog::Level::Info ? "INFO: "
                               : level == TraceLog::Level::Warning ? "WARNING: "
                                                                   : "ERROR: ";
          lines_.push_back(prefix + text);
      }) {}

bool LogCapture::contains(const std::string& text) const { return count(text) > 0; }

// Counts lines, not occurrences: a line that holds `text` twice counts once.
int LogCapture::count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : lines_) n += line.find(text) != std::string::npos;
    return n;
}

}  // namespace TestSupport
