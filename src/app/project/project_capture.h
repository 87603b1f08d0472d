// The open document as a project: the record a project file is written from,
// the file itself, and the change signature by which unsaved changes,
// autosave and exports tell whether anything that a project keeps changed.
// User-interface thread only.
#pragma once

#include <string>

#include "app/state/document_settings_refs.h"
#include "io/safe_file.h"
#include "persist/project_data.h"

struct Document;

namespace ProjectSerializer {

struct OpenProjectFile;

// The record of the open document with the document settings a project keeps
// (export options, live reimport, retro preview); its `document` stays null.
ProjectData capture(const Document& document, DocumentSettingsRefs settings);

// Writes the open document as the project at `path`, merging the document
// it was opened from (unknown keys survive) and the texture records that
// matched no texture (both kept in `projectFile`). A failure that wrote
// nothing when nothing is open, else the write's.
WriteResult writeFile(const Document& document, DocumentSettingsRefs settings, const OpenProjectFile& projectFile,
               const std::string& path);

// A compact text of what a project keeps of the document, without the
// selection, without palette indices that a palette id stands behind, and
// independent of where (or whether) a project file exists.
std::string changeSignature(const Document& document, DocumentSettingsRefs settings);

}  // namespace ProjectSerializer
