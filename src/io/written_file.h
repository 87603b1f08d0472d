// A file whose name the writer chose itself (the next free number, the first
// folder that takes it), with how its write went, so that the caller can
// name the file or say why there is none.
#pragma once

#include <string>

#include "io/safe_file.h"

struct WrittenFile {
    std::string path;    // UTF-8; empty when nothing was written
    WriteResult result;  // the cause when nothing was written
};
