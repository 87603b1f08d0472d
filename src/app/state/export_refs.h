// What an export reads and writes beside its own choices: the document and
// the export options it writes from, the services that ask for the path, the
// one running background export (app/jobs/background_export.h) and the
// status line that reports. The export actions and the tools' exports take
// this one record instead of the five places. It refers to the records; it
// owns nothing, so a copy kept by a deferred action refers to the same ones.
#pragma once

#include <memory>

struct AppServices;
struct Document;
struct ExportOptions;
struct StatusLine;

namespace BackgroundExport {
struct Job;
}  // namespace BackgroundExport

struct ExportRefs {
    const Document& document;
    const ExportOptions& exportOptions;
    AppServices& services;
    std::shared_ptr<BackgroundExport::Job>& exportJob;
    StatusLine& status;
};
