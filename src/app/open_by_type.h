// The front door for documents: a path opened by its type (the command-line
// file, the recent list, a dropped file, the Open dialog's pick), dropped
// files, and numbered images chosen as animation frames. A path may name a
// project, so this sits above the project flows. User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "app/document/open_files.h"

// By type: a project, an image or model (openAssetFile), a palette (imported
// into the library); anything else sets describeOpenFailure as an error.
// True when the file is being opened or was imported; false when it failed
// or waits on a question.
bool openFile(OpenContext& context, const std::string& path);

// File > Open and its shortcut: the "Open Model or Image" dialog, then the
// one file picked goes to openFile, as a dropped file does. Only a pick that
// replaces the document asks about its unsaved changes; several images go to
// the Batch window and leave the document as it is.
bool openAssetWithDialog(OpenContext& context);

// Dropped paths: refused with a warning while a question waits; two or more
// images and no model go to the Batch window's inputs; otherwise the first
// model, or else the first path, is opened.
void handleDroppedFiles(OpenContext& context, const std::vector<std::string>& dropped);

// Image files chosen as animation frames (pendingFramePaths), taken over when
// no question waits: sorted naturally, 2..2000 of them open as one animation.
void takePendingFramePaths(OpenContext& context);
