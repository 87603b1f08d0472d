// Exports, copies and renders read a texture's processed result. After a
// failed processing that result is an earlier one than the settings shown
// make, so every such action refuses it and says why instead of writing it
// as the current one. User-interface thread.
#pragma once

#include <functional>
#include <string>

struct Document;
struct StatusLine;
struct TextureEntry;

namespace FailedResults {

// Which textures an action reads; empty: every texture of the document.
using Uses = std::function<bool(const TextureEntry&)>;

// The texture's last processing failed and no new one is queued or running.
bool failed(const TextureEntry& texture);

// The first texture `uses` picks whose result failed; null when none.
const TextureEntry* firstFailed(const Document& document, const Uses& uses = {});

// "Nothing exported", naming the texture and the failure's cause.
std::string exportRefusal(const TextureEntry& texture);

// Says exportRefusal of the first failed texture `uses` picks (or of the
// one texture) on the status line; true when there was one and the export
// must not run.
bool refuseExport(const Document& document, StatusLine& status, const Uses& uses = {});
bool refuseExport(const TextureEntry& texture, StatusLine& status);

}  // namespace FailedResults
