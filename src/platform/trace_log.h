// Levelled trace log. Lines go to standard error as "DEBUG: ", "INFO: ",
// "WARNING: " or "ERROR: " followed by the message; components put their own
// prefix in the message ("IMAGE: ..."). Debug lines are dropped unless the
// level is lowered to Debug. The batch command switches the log off.
#pragma once

#include <functional>
#include <string>

namespace TraceLog {

enum class Level { Debug = -1, Info = 0, Warning = 1, Error = 2, None = 3 };

// Messages below this level are dropped. setLevel returns the level it
// replaced.
Level setLevel(Level level);
Level level();

// A replacement for standard error; tests capture lines with it through
// ProcessState's logSink hook.
using Sink = std::function<void(Level, const std::string&)>;

void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace TraceLog
