// Where the document-wide settings live beside the document: the export
// options, the retro preview and the live reimport switch. An undo step and a
// project keep them with the document's textures, so the functions that
// capture, restore or record them take this one record, not the three places.
// It refers to the records; it owns nothing.
#pragma once

struct ExportOptions;
struct RetroPreviewSettings;

struct DocumentSettingsRefs {
    ExportOptions& exportOptions;
    RetroPreviewSettings& retroPreview;
    bool& liveReimport;
};
