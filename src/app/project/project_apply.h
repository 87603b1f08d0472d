// Putting a read project back onto a freshly loaded asset: each texture
// record finds its texture (by key, then material and map, then name) and
// gives it its settings, slots, mask, assigned image and saved image edits;
// then the document's export and preview choices and the selection. Also the
// asynchronous load of a project's asset that ends with the project applied
// and the document a clean, opened project. User-interface thread only;
// problems are status warnings and the rest is still applied.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/document/open_files.h"
#include "palettes/palette_library.h"
#include "persist/project_data.h"

struct AppState;
struct Document;

// The texture a record belongs to, or null.
TextureEntry* findTextureForRecord(Document& document, const ProjectSerializer::ProjectTextureRecord& record);

// The texture each of the project's records belongs to, in the records'
// order (null: none): findTextureForRecord, except that a project of one
// plain image gives its record to the document's one plain image even when
// the file was located under another name.
std::vector<TextureEntry*> matchRecordsToTextures(Document& document, const ProjectSerializer::ProjectData& project);

// Applies the record to the open document. Edits are replayed only onto a
// texture that has none, so applying twice does not double them. Records
// that match no texture are kept (as their elements of the project's
// document, when it has one) in AppState::projectFile for the next save,
// and a status warning names them. Always true.
bool applyLoadedProject(AppState& state, const ProjectSerializer::ProjectData& record, const PaletteLibrary& library);

// Before a reload's project is applied: the opened project's records that
// matched no texture (`kept`, elements of its file) and whose texture the
// reload brought back (one whose key was not among `earlierKeys`) are read
// into `captured`, so they apply as the others do. A record whose key a
// texture had all along goes (it would be saved twice). The rest, odd
// elements too, are returned to stay kept.
nlohmann::json takeReturningRecords(Document& document, const std::vector<std::string>& earlierKeys,
                                    const nlohmann::json& kept, const std::string& projectPath,
                                    ProjectSerializer::ProjectData& captured);

using ProjectLoadContinuation = std::function<void(bool ok, const std::string& error)>;

// Starts loading the record's asset; when it is in, applies the project, sets
// projectPath and the project's document, makes the state clean and, when
// asked, puts the project first in the recent files. The continuation gets
// (true, "") then, or (false, the load's error) with nothing applied.
void loadProjectAsset(OpenContext& context, const std::string& projectPath, const ProjectSerializer::ProjectData& record,
                      bool addToRecent, ProjectLoadContinuation continuation);
