// File > Export > Export More > "Normal Map...": a tangent-space normal map
// of the active texture, made on its own cell grid from the source read as a
// height field, written as a PNG by the background export runner. It does
// not use the processed result, so it does not wait for processing.
#pragma once

#include <memory>

struct AppServices;
struct Document;
struct ExportOptions;
struct StatusLine;

namespace BackgroundExport {
struct Job;
}  // namespace BackgroundExport

namespace ExportActions {

void exportNormalMapAction(const Document& document, const ExportOptions& exportOptions, const AppServices& services,
                           std::shared_ptr<BackgroundExport::Job>& exportJob, StatusLine& status);

}  // namespace ExportActions
