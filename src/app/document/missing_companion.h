// The open model's missing companion file (a glTF's buffer or image, an
// OBJ's material library or texture; models/companion_files.h) as the
// application uses it: one cached answer per document for the texture list,
// the warning after an open, and "Locate..." that copies the chosen file into
// place and reloads the model. User-interface thread only.
#pragma once

#include <string>

struct Document;
struct StatusLine;
struct WindowRequests;

namespace Companions {

// The first missing companion of the open model, or "" (also without a
// model); read from disk again only when the document generation or the
// open path changed.
const std::string& cachedMissingCompanionFile(const Document& document);

// Copies `locatedFile` to where the model expects `reference` and asks for
// the open file to be reloaded (a window request); a refusal or failure
// becomes the error on the status line and false. For an image the model
// names, a file that does not read as an image, as an open reads it and as
// the reload will under its new name, is refused before anything is copied.
bool copyTextureBesideModel(const Document& document, WindowRequests& requests, StatusLine& status,
                            const std::string& reference, const std::string& locatedFile);

// After a successful open: the warning "Missing file: %s" when a companion
// of the open file is missing; nothing otherwise.
void warnAboutMissingCompanion(const Document& document, StatusLine& status);

}  // namespace Companions
