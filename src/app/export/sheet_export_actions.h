// File > Export > Export More: the compare sheet (the active texture's
// source beside its processed image) and the review sheet (one such row per
// texture that has both). The sheet is composed and written by the
// background export runner from snapshots, so the document may change
// meanwhile. Always an RGBA PNG without side files. User-interface thread.
#pragma once

#include <string>
#include <vector>

#include "app/state/export_refs.h"

struct TextureEntry;

namespace ExportActions {

// True when the job was handed to the runner (`exportJob`); the path is
// asked through the services' save dialog.
bool exportCompareSheetAction(ExportRefs exports, int scale);
bool exportReviewSheetAction(ExportRefs exports, int scale);

// Snapshots the listed textures' source and processed images and starts the
// sheet job; the handler reports `successText` with the folder, or the job's error.
bool startSheetExport(ExportRefs exports, const std::vector<const TextureEntry*>& textures, int scale,
                      const std::string& path, const std::string& successText, const std::string& tooLargeText,
                      const std::string& writeErrorText);

}  // namespace ExportActions
