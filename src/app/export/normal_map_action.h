// File > Export > Export More > "Normal Map...": a tangent-space normal map
// of the active texture, made on its own cell grid from the source read as a
// height field, written as a PNG by the background export runner. It does
// not use the processed result, so it does not wait for processing.
#pragma once

#include "app/state/export_refs.h"

namespace ExportActions {

void exportNormalMapAction(ExportRefs exports);

}  // namespace ExportActions
