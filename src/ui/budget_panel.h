// The "Budget Estimate###Budget Estimate" window: the document's exported
// textures against the PlayStation's video memory, computed again only when
// its key changes.
#pragma once

#include <cstdint>

#include "app/export/vram_budget.h"

struct Document;
struct ExportOptions;
struct RetroPreviewSettings;
namespace ModelViewRules {
struct Size;
}  // namespace ModelViewRules

struct BudgetPanelState {
    VramBudget::Budget budget;
    uint64_t key = 0;
    bool valid = false;
};

namespace BudgetPanel {

// Refreshes the cache when its key changed; true when it computed.
bool refresh(BudgetPanelState& panel, const Document& document, const ExportOptions& exportOptions, int framebufferWidth,
             int framebufferHeight);

// The window while `open`; the framebuffer follows the low-resolution
// setting of the 3D view of size `view`. Clicking a row makes its texture
// the active one (`activePaletteIndex` follows it).
void draw(BudgetPanelState& panel, Document& document, int32_t& activePaletteIndex, const ExportOptions& exportOptions,
          const RetroPreviewSettings& retroPreview, bool& open, const ModelViewRules::Size& view);

}  // namespace BudgetPanel
