/*
 * Writes one timing line per frame to a file named by an environment variable. Nothing is written
 * until openFromEnvironment has opened that file, and the destructor closes it.
 */
#include "platform/frame_log.h"

#include <cstdlib>

FrameLog::~FrameLog() {
    if (file_) std::fclose(file_);
}

void FrameLog::openFromEnvironment() {
    // A second call keeps the file already open instead of reopening it, which would truncate the
    // lines written so far.
    if (file_) return;
    const char* path = std::getenv("QUORVEL_FRAME_LOG");
    if (!path) return;
    file_ = std::fopen(path, "w");
}

std::string FrameLog::formatLine(double frameStart, double frameEnd) {
    char line[64];
    // A frame from 1.5 to 1.5167 seconds gives "1.5000 16.70".
    std::snprintf(line, sizeof line, "%.4f %.2f\n", frameStart, (frameEnd - frameStart) * 1000.0);
    return line;
}

void FrameLog::write(double frameStart, double frameEnd) {
    if (!file_) return;
    std::fputs(formatLine(frameStart, frameEnd).c_str(), file_);
    std::fflush(file_);
}
