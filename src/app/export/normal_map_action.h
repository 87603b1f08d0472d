// File > Export > Export More > "Normal Map...": a tangent-space normal map
// of the active texture, made on its own cell grid from the source read as a
// height field, written as a PNG by the background export runner. It does
// not use the processed result, so it does not wait for processing.
#pragma once

struct AppState;

namespace ExportActions {

void exportNormalMapAction(AppState& state);

}  // namespace ExportActions
