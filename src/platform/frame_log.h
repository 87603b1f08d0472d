// QUORVEL_FRAME_LOG: one line per frame, "<start seconds> <milliseconds>",
// for tests and timing by hand.
#pragma once

#include <cstdio>
#include <string>

class FrameLog {
public:
    FrameLog() = default;
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;
    ~FrameLog();

    // Opens (truncating) the file named by the variable when it is set;
    // a file that cannot be opened leaves the log off, silently.
    void openFromEnvironment();
    bool isOpen() const { return file_ != nullptr; }
    // Writes "%.4f %.2f\n" with the frame's start and its length in
    // milliseconds, and flushes so a crash keeps the lines.
    void write(double frameStart, double frameEnd);

    static std::string formatLine(double frameStart, double frameEnd);

private:
    std::FILE* file_ = nullptr;
};
