/*
 * Keeps a texture record consistent when its source changes. Replacing the source, switching
 * frames and appending a source edit each reset the transparency test and queue the texture for
 * processing. Replacing the source and adding an edit also show the new source as the result until
 * processing runs. Ids come from one process-wide atomic counter, and the result colour count is a
 * bitset scan over the processed pixels. Uploads and generation changes are left to the caller.
 */
#include "doc/texture_entry.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace TextureRecords {
namespace {

// The old result no longer matches the new source: show the source until the
// next result arrives.
void resetResultToSource(TextureEntry& entry) {
    // The result takes the source itself, with no frame delay. Its cells, edges and cell mask are
    // dropped so that no view reads a grid made from the old image.
    entry.processed.image = entry.source;
    entry.processed.image.durationMs = -1;
    resetSharedImage(entry.processed.cells);
    entry.processed.xEdges.clear();
    entry.processed.yEdges.clear();
    entry.processed.cellMask.clear();
}

}  // namespace

TextureId newTextureId() {
    static std::atomic<TextureId> counter{0};
    // fetch_add gives concurrent callers distinct counts. The modulo plus one keeps ids in 1 to
    // firstReservedTextureId - 1: if that constant were 100, counts 0 to 98 would give 1 to 99,
    // and count 99 would wrap to 1.
    return counter.fetch_add(1) % (firstReservedTextureId - 1) + 1;
}

void queueProcessing(TextureEntry& entry) { entry.needsProcessing = true; }

void replaceSource(TextureEntry& entry, const SharedImage& loaded,
                   std::shared_ptr<const std::vector<SharedImage>> frames, int32_t playCount) {
    // An empty frame list counts as a still image, so the source is `loaded` and `frames` is set
    // to null.
    const bool animated = frames && !frames->empty();
    entry.source = animated ? frames->front() : loaded;
    entry.source.durationMs = -1;
    entry.sourceTransparency = SourceTransparency::Unknown;
    entry.loadedImage = loaded;
    entry.loadedImage.durationMs = -1;
    entry.frames = animated ? std::move(frames) : nullptr;
    // A negative play count becomes 0, which plays forever.
    entry.playCount = animated ? std::max(0, playCount) : 0;
    // The shared palette was built from the old frames.
    entry.colorCache.reset();
    entry.frameIndex = 0;
    resetResultToSource(entry);
    // The old count described the old source, so it reads 0 until the next job counts the new
    // result.
    entry.processed.colorCount = 0;
    queueProcessing(entry);
}

bool showFrame(TextureEntry& entry, int index) {
    // Every check comes before any write, so a null frame list or an out-of-range index leaves the
    // entry untouched. The old result is not reset here; it stays shown until the new frame is
    // processed.
    if (!entry.frames || index < 0 || size_t(index) >= entry.frames->size()) return false;
    entry.source = (*entry.frames)[size_t(index)];
    // The frame's delay stays with the frame list.
    entry.source.durationMs = -1;
    entry.sourceTransparency = SourceTransparency::Unknown;
    entry.frameIndex = index;
    queueProcessing(entry);
    return true;
}

bool addSourceEdit(TextureEntry& entry, const SourceEdit& edit, const SharedImage& editedSource,
                   const SharedImage* editedMask) {
    // All refusals are checked before any field changes, so a false return leaves the entry
    // exactly as it was.
    if (entry.frames || entry.sourceEdits.size() >= size_t(maxSourceEdits) || !isValidRgba8(editedSource.image))
        return false;
    entry.source = editedSource;
    entry.source.durationMs = -1;
    entry.sourceTransparency = SourceTransparency::Unknown;
    // Without an edited mask, the old mask and its generation stay as they are.
    if (editedMask) {
        entry.mask = *editedMask;
        entry.mask.durationMs = -1;
        ++entry.maskGeneration;
    }
    entry.sourceEdits.push_back(edit);
    resetResultToSource(entry);
    entry.imageChanged = true;
    queueProcessing(entry);
    return true;
}

int32_t countResultColors(const Image& cells, const Image& expanded) {
    // A 1:1 grid leaves `cells` empty, so the full-size image is counted instead.
    const Image& image = cells.data ? cells : expanded;
    if (!isValidRgba8(image)) return 0;
    // One bit per 24-bit colour: 2 MiB, once per finished job.
    std::vector<uint64_t> seen(size_t(1) << 18, 0);
    const uint8_t* px = static_cast<const uint8_t*>(image.data);
    const size_t count = size_t(image.width) * size_t(image.height);
    int32_t distinct = 0;
    for (size_t i = 0; i < count; ++i, px += 4) {
        // Fully transparent pixels add no colour.
        if (px[3] == 0) continue;
        const uint32_t rgb = uint32_t(px[0]) | (uint32_t(px[1]) << 8) | (uint32_t(px[2]) << 16);
        // The high 18 bits pick the word and the low 6 bits pick the bit. For example, rgb 65 goes
        // to word 1, bit 1.
        uint64_t& word = seen[rgb >> 6];
        const uint64_t bit = uint64_t(1) << (rgb & 63);
        if (word & bit) continue;
        word |= bit;
        // The loop stops at maxCountedColors, so the result is never above 65,536.
        if (++distinct >= maxCountedColors) break;
    }
    return distinct;
}

}  // namespace TextureRecords
