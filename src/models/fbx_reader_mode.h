// The program run as the FBX reader: FbxChild starts this same program with
// the reader arguments to read one FBX file in a process of its own, where
// a reader-library abort or an allocation without end costs only that
// process. The entry (main) looks for them before anything else, so no
// window, GL, settings or user-data folder is touched.
//
// Not reachable by accident from a file name: the mode needs exactly the
// two arguments below and nothing else, and refuses to run unless its
// standard input is a socket, which only the program's own parent gives
// it (a terminal, a file or a pipe from a shell is refused with a line on
// standard error).
#pragma once

namespace FbxReaderMode {

constexpr const char* readerFlag = "--quorvel-internal-fbx-reader";
constexpr const char* protocolToken = "fbx-wire-1";

// argv is exactly: program, readerFlag, protocolToken.
bool isReaderCommandLine(int argc, char** argv);

// Reads one request from standard input (FbxWire), runs the reader over
// its bytes (the parent ran the pre-checks on them) and writes the answer
// to standard output. Ends the process: 0 after an answer; 2 when the
// request could not be read; ChildProcess::outOfMemoryExitCode when memory
// runs out. Never returns.
[[noreturn]] void runReader();

}  // namespace FbxReaderMode
