// Which entry a command line takes: the console batch command or the window.
#pragma once

namespace EntryRouting {

// True when the whole command line belongs to the batch command: the first
// argument begins with "--" and names nothing on disk, or any argument is
// exactly "--batch", "--help", "-h" or "--version".
bool isBatchCommandLine(int argc, char** argv);

}  // namespace EntryRouting
