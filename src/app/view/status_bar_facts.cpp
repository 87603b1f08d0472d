/*
 * Builds the status bar's texts and its room plan every frame. gather scans every texture for the
 * processing state, then takes the active texture's export image and hands its scaled size and
 * colour count to VramBudget::textureVramCost for the bits and memory facts. plan adds up the
 * measured widths of the state and the non-empty facts. When a message is shown it drops facts
 * until the message has room, then splits what is left between the message, the "Details" button
 * and the document name.
 */
#include "app/view/status_bar_facts.h"

#include <algorithm>
#include <cmath>

#include "app/export/vram_cost.h"
#include "doc/document.h"
#include "io/export_options.h"
#include "io/file_types.h"
#include "models/model.h"
#include "platform/image_limits.h"
#include "platform/text.h"

namespace StatusBarFacts {

// The unit switches at exactly 1 MiB: 524,288 bytes gives "PS1 VRAM 512.0 KiB", while 1,048,576
// gives "PS1 VRAM 1.0 MiB".
std::string memoryText(int64_t bytes) {
    if (bytes < 1048576) return formatText("PS1 VRAM %.1f KiB", double(bytes) / 1024.0);
    return formatText("PS1 VRAM %.1f MiB", double(bytes) / 1048576.0);
}

// Zero or a negative count returns empty, which hides the fact. From 65,536 on a plus follows the
// number, so 70,000 gives "Colors: 70000+".
std::string colorsText(int count) {
    if (count <= 0) return "";
    if (count < 65536) return formatText("Colors: %d", count);
    return formatText("Colors: %d+", count);
}

std::string modelStatsText(const Document& document) {
    if (!document.modelLoaded || !document.model) return "";
    const Models::Model& model = *document.model;
    // The sums are long long to match the %lld conversions below.
    long long vertices = 0, triangles = 0;
    for (const Models::Mesh& mesh : model.meshes) {
        vertices += mesh.vertexCount;
        triangles += mesh.triangleCount;
    }
    return formatText("Meshes: %d, vertices: %lld, triangles: %lld, materials: %d, textures: %d",
                      int(model.meshes.size()), vertices, triangles, int(model.materials.size()),
                      int(document.textures.size()));
}

namespace {

// The export image: the one-pixel-per-cell result when it is valid, else
// the full-size result.
const Image& exportImage(const TextureEntry& entry) {
    return isValidRgba8(entry.processed.cells.image) ? entry.processed.cells.image : entry.processed.image.image;
}

}  // namespace

Facts gather(const Document& document, const ExportOptions& exportOptions, bool imageViewVisible, float zoom) {
    Facts facts;
    bool processing = false, queued = false;
    // Null entries are skipped. Any texture still processing outranks a queued one, so the state
    // reads "Processing" even when others are only queued.
    for (const auto& entry : document.textures) {
        if (!entry) continue;
        processing = processing || entry->processing;
        queued = queued || entry->needsProcessing;
    }
    facts.state = processing ? "Processing" : queued ? "Queued" : "Ready";

    const TextureEntry* active = nullptr;
    // A negative or out-of-range index leaves active null, and the function then returns only the
    // state and the name.
    if (document.activeTexture >= 0 && size_t(document.activeTexture) < document.textures.size())
        active = document.textures[size_t(document.activeTexture)].get();
    // A loaded model names the document by its file path; only without a model does the active
    // texture's name show.
    if (document.modelLoaded)
        facts.name = displayName(document.filePath);
    else if (active)
        facts.name = active->name;

    // Without a valid processed image no size, colour, memory or zoom texts are set.
    if (!active || !isValidRgba8(active->processed.image.image)) return facts;
    const Image& exported = exportImage(*active);
    // With a Native export size the cost is measured on the export image, which is the per-cell
    // image when valid. Otherwise it is measured on the full-size image. The size text below
    // always reports the export image.
    const Image& measured = exportOptions.size == ExportSize::Native ? exported : active->processed.image.image;
    if (isValidRgba8(measured)) {
        // A scale below 1 counts as 1; a 64 x 64 image at scale 2 is costed as 128 x 128.
        const int s = std::max(1, exportOptions.scale);
        // Transparency takes one more colour, so 15 colours plus transparency are costed as 16. A
        // negative count counts as 0.
        const int colors = std::max(0, active->processed.colorCount) + (active->processed.hasTransparency ? 1 : 0);
        const VramBudget::TextureCost cost = VramBudget::textureVramCost(measured.width * s, measured.height * s, colors);
        facts.texts[at(Fact::Bits)] = formatText("%d bpp", cost.bits);
        facts.texts[at(Fact::Memory)] = memoryText(cost.bytes);
        facts.overPage = cost.overPage;
    }
    facts.texts[at(Fact::Size)] = formatText("%d x %d", exported.width, exported.height);
    facts.texts[at(Fact::Colors)] = colorsText(active->processed.colorCount);
    // The zoom is rounded to a whole percent: 1.5 gives "150%".
    if (imageViewVisible && zoom > 0.0f) facts.texts[at(Fact::Zoom)] = formatText("%d%%", int(std::lround(zoom * 100.0f)));
    return facts;
}

Plan plan(const Widths& widths, bool messageShown) {
    Plan result;
    // Each kept fact adds its width plus one separator to the state's width.
    float info = widths.state;
    for (size_t i = 0; i < factCount; ++i) {
        result.keep[i] = widths.facts[i] > 0.0f;
        if (result.keep[i]) info += widths.facts[i] + widths.separator;
    }
    const float buttons = widths.folderButton + widths.actionButton;
    const float margin = 16.0f * widths.unit;
    if (messageShown) {
        // Facts are dropped in the order memory, bits, zoom, colours. The loop stops once the free
        // width reaches 96 units plus the Details button. The size fact is never dropped.
        for (const Fact fact : {Fact::Memory, Fact::Bits, Fact::Zoom, Fact::Colors}) {
            if (widths.content - info - buttons - margin >= 96.0f * widths.unit + widths.detailsButton) break;
            if (!result.keep[at(fact)]) continue;
            result.keep[at(fact)] = false;
            info -= widths.facts[at(fact)] + widths.separator;
        }
    }
    // The room is the content width minus the kept info, both buttons and a 16-unit margin.
    result.room = widths.content - info - buttons - margin;
    const float message = messageShown ? widths.message : 0.0f;
    // A message that fits shows whole. Otherwise it is cut to the room minus the Details button,
    // never below 0.
    if (message <= result.room) {
        result.messageWidth = message;
    } else {
        result.cut = true;
        result.messageWidth = std::max(result.room - widths.detailsButton, 0.0f);
    }
    const float details = result.cut ? widths.detailsButton : 0.0f;
    // The message ends flush against Details (when cut) and the buttons on the right.
    result.messageStart = widths.content - (buttons + details + result.messageWidth);
    // The name gets what remains after the message, Details and one separator. It shows only with
    // at least 48 units of room and is never wider than its own text.
    const float nameRoom = result.room - result.messageWidth - details - widths.separator;
    result.showName = widths.name > 0.0f && nameRoom >= 48.0f * widths.unit;
    result.nameWidth = result.showName ? std::min(nameRoom, widths.name) : 0.0f;
    return result;
}

}  // namespace StatusBarFacts
