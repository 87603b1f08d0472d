// File > Export > Export More: the compare sheet (the active texture's
// source beside its processed image) and the review sheet (one such row per
// texture that has both). The sheet is composed and written by the
// background export runner from snapshots, so the document may change
// meanwhile. Always an RGBA PNG without side files. User-interface thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct AppServices;
struct Document;
struct StatusLine;
struct TextureEntry;

namespace BackgroundExport {
struct Job;
}  // namespace BackgroundExport

namespace ExportActions {

// True when the job was handed to the runner (`exportJob`); the path is
// asked through the services' save dialog.
bool exportCompareSheetAction(const Document& document, const AppServices& services,
                              std::shared_ptr<BackgroundExport::Job>& exportJob, StatusLine& status, int scale);
bool exportReviewSheetAction(const Document& document, const AppServices& services,
                             std::shared_ptr<BackgroundExport::Job>& exportJob, StatusLine& status, int scale);

// Snapshots the listed textures' source and processed images and starts the
// sheet job; the handler reports `successText` with the folder, or the job's error.
bool startSheetExport(const Document& document, const AppServices& services,
                      std::shared_ptr<BackgroundExport::Job>& exportJob, StatusLine& status,
                      const std::vector<const TextureEntry*>& textures, int scale, const std::string& path,
                      const std::string& successText, const std::string& tooLargeText,
                      const std::string& writeErrorText);

}  // namespace ExportActions
