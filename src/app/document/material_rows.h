// The open model's materials as the Textures window lists them: each row
// with the textures that feed it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "doc/material_row.h"

struct Document;
struct StatusLine;
struct WindowRequests;

namespace MaterialRows {

// A row is listed when a mesh uses it or it has textures.
bool listed(const MaterialRow& row);

// A used row none of whose valid textures is a base colour: it is offered
// "Choose image...".
bool needsBaseColor(const Document& document, const MaterialRow& row);

// Makes texture `index` the active one, picked in row `materialRow`; an
// index outside the list clears the selection and the palette
// (`activePaletteIndex`).
void selectTexture(Document& document, int32_t& activePaletteIndex, int32_t index, int32_t materialRow);

// The Textures window is shown for two or more textures, or for a used
// material without a base colour.
bool panelWanted(const Document& document);

// The "Missing: %s" line shows for a missing companion file unless the
// user's own images already give every used material its base colour.
bool missingLineShown(const Document& document, const std::string& missingFile);

// "Locate...": copies the chosen file to where the model expects
// `reference`, inside the model's folder only, and asks for a reload; a
// refusal or failure goes to the status line. An empty choice does nothing.
void locateMissingFile(const Document& document, WindowRequests& requests, StatusLine& status,
                       const std::string& reference, const std::string& chosenFile);

}  // namespace MaterialRows
