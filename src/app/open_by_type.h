// The front door for documents: a path opened by its type (the command-line
// file, the recent list, a dropped file), dropped files, and numbered images
// chosen as animation frames. A path may name a project, so this sits above
// the project flows. User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "app/document/open_files.h"

// By type: a project, an image or model (openAssetFile), a palette (imported
// into the library); anything else sets describeOpenFailure as an error.
void openFile(OpenContext& context, const std::string& path);

// Dropped paths: refused with a warning while a question waits; two or more
// images and no model go to the Batch window's inputs; otherwise the first
// model, or else the first path, is opened.
void handleDroppedFiles(OpenContext& context, const std::vector<std::string>& dropped);

// Image files chosen as animation frames (pendingFramePaths), taken over when
// no question waits: sorted naturally, 2..2000 of them open as one animation.
void takePendingFramePaths(OpenContext& context);
