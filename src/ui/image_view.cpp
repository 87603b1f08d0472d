/*
 * Draws the Image window. drawContents first applies any pending view command. It then draws
 * either an empty-state card (open, sample and recent-file rows) or, through drawImage, the active
 * texture. drawImage draws a wrapping toolbar, then decides once per frame what to show in a Shown
 * record. From that it draws the background, either the compare split or the tiles, the pixel
 * grid, the busy bar and the mask overlay, and then handles the divider, panning, wheel zoom, the
 * context menu and the colour pick. ImageViewState carries what lasts between frames: zoom, split
 * fraction, the overlay texture and its key, the minifying sampler and the key of the mip levels
 * built for the Original. Those GPU objects are made lazily and freed by releaseOverlay and
 * release; the toolbar's toggles live in AppState's preview options, and the zoom is written back
 * there at the end of each drawn frame.
 */
#include "ui/image_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <imgui.h>
#include <imgui_internal.h>
#include <string>
#include <system_error>

#include "app/state/app_state.h"
#include "app/jobs/live_preview.h"
#include "gpu/cell_texture.h"
#include "gpu/gpu_texture.h"
#include "gpu/mip_chain.h"
#include "gpu/texture_upload.h"
#include "io/app_paths.h"
#include "io/file_types.h"
#include "platform/clock.h"
#include "platform/image_limits.h"
#include "platform/text.h"
#include "ui/widgets.h"

namespace {

using ImageView::Placement;
using ImageView::ViewRect;

// The windowing library's code for the Backslash key, which indexes the UI
// layer's key array.
constexpr int backslashKey = 92;

// The GPU's numeric texture name is widened through intptr_t into the UI library's opaque handle,
// which every AddImage here takes; the value itself is not changed.
ImTextureID textureId(const Texture2D& texture) {
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture.id));
}

// Corner points for the draw list; bottomRight takes ViewRect's own right() and bottom(), so every
// rectangle drawn here agrees with the rectangle tests below.
ImVec2 topLeft(const ViewRect& r) { return ImVec2(r.x, r.y); }
ImVec2 bottomRight(const ViewRect& r) { return ImVec2(r.right(), r.bottom()); }

// Binds the sampler in the callback's data for the draws that follow; null
// unbinds it. Runs inside the UI layer's render, in draw order.
void bindSamplerForDraws(const ImDrawList*, const ImDrawCmd* command) {
    // drawOriginal stores the sampler name in the callback pointer as an integer, so the cast back
    // gives that same name, and the null callback gives 0.
    GpuTexture::bindSampler(0, unsigned(reinterpret_cast<uintptr_t>(command->UserCallbackData)));
}

// Building the levels of a large picture costs about as much as uploading
// it, so it waits until the result is on screen: not while the result is
// still being made, nor in the frame that first shows it.
bool resultSettled(ImageViewState& view, const TextureEntry& entry, const Texture2D& source) {
    // The frame number is what makes "not in the frame that first shows it" checkable: seen.frame
    // holds the frame in which this texture id and generation pair first arrived.
    const int frame = ImGui::GetFrameCount();
    auto& seen = view.originalSettling;
    // A new texture or a new generation of the same texture restarts the wait. For example, first
    // seen at frame 100 returns false in frame 100 and true from frame 101 on, if nothing is
    // processing.
    if (seen.textureId != source.id || seen.generation != entry.textureGeneration) {
        seen.textureId = source.id;
        seen.generation = entry.textureGeneration;
        seen.frame = frame;
    }
    // All three conditions must hold, so a result still queued (needsProcessing) counts as
    // unsettled as much as one being processed.
    return !entry.processing && !entry.needsProcessing && frame > seen.frame;
}

// The Original (the source texture) over `a`..`b`. Drawn smaller than its
// size, a photo sampled nearest shows moire: it then goes through the
// minifying sampler, over mip levels that came with the texture or were
// built once for each source picture (nearest until they are).
// Drawn at its size or larger it stays nearest.
void drawOriginal(ImDrawList* draw, ImageViewState& view, const TextureEntry& entry, const Texture2D& texture,
                  ImVec2 a, ImVec2 b) {
    // Minified when either axis is drawn smaller than the texture. For example, a 2048x1024
    // texture drawn 1000x1200 counts as minified because of its width alone.
    const bool minified = b.x - a.x < float(texture.width) || b.y - a.y < float(texture.height);
    bool smooth = false;
    if (minified && texture.id != 0) {
        // The sampler is made on the first minified draw and kept in the view until release, then
        // shared by every later Original.
        if (view.originalSampler == 0) view.originalSampler = GpuTexture::createMinifyingSampler();
        // Levels made with the texture belong to its pixels: a texture that
        // has them is replaced, never updated in place.
        const bool levelsCame = texture.mipmaps > 1;
        // Levels are built at most once per source: sameAs matches the key against this texture
        // and source, and the build also waits for resultSettled.
        if (!levelsCame && !view.originalMipmaps.sameAs(texture.id, entry.source) &&
            resultSettled(view, entry, texture)) {
            // The key is written before the build, so a failed build is not retried for the same
            // source. It records the texture name, the source pixel pointer and its owner, with
            // the last field true when the source has no owner.
            view.originalMipmaps =
                OriginalMipmapKey{texture.id, entry.source.image.data, entry.source.owner, !entry.source.owner};
            // Only a successful build, together with a key that still matches, lets the draw below
            // go smooth; otherwise it stays nearest.
            view.originalMipmapsBuilt = GpuTexture::buildMipmaps(texture);
        }
        // Smooth needs a sampler plus either levels that came with the texture or levels built for
        // exactly this texture and source. A key for an older source keeps it nearest until its
        // own build.
        smooth = view.originalSampler != 0 &&
                 (levelsCame || (view.originalMipmapsBuilt && view.originalMipmaps.sameAs(texture.id, entry.source)));
    }
    // The two callbacks bracket just this one image, so the minifying sampler applies only to it.
    // The null callback afterwards puts later draws back on their usual sampling.
    if (smooth) draw->AddCallback(bindSamplerForDraws, reinterpret_cast<void*>(uintptr_t(view.originalSampler)));
    draw->AddImage(textureId(texture), a, b);
    if (smooth) draw->AddCallback(bindSamplerForDraws, nullptr);
}

// A large image's source texture is made here, when the Original is drawn
// (see document_commit.h): the coarsest mip level that covers the drawn
// size, with the levels below it. Drawn larger than that texture later, the
// Original gets a finer one: at more than half its size, the picture itself
// with all its levels. A texture already fine enough stays.
void prepareOriginal(AppState& state, const TextureEntry& entry, float shownWidth, float shownHeight) {
    const Image& source = entry.source.image;
    Texture2D& texture = GpuTextures::pairOf(state.services.gpuTextures, entry.id).source;
    // A source that is not valid RGBA8 leaves the current texture as it is, whatever the drawn
    // size.
    if (!isValidRgba8(source)) return;
    // The texture stays when it already holds the full picture, or when it covers the shown size
    // on both axes. For example, with a 2000x1500 texture, a shown size of 1800x1350 keeps it, and
    // 2500x1875 replaces it.
    if (texture.id != 0 && ((texture.width >= source.width && texture.height >= source.height) ||
                            (float(texture.width) >= shownWidth && float(texture.height) >= shownHeight)))
        return;
    // The coarsest level whose size still covers the shown size; 0 means the picture itself is
    // needed.
    const int level = MipChain::coarsestLevelCovering(source.width, source.height, shownWidth, shownHeight);
    // At least one level is built, so when level is 0 there is still a chain below the picture to
    // pass as its smaller levels.
    const OwnedImage levels = MipChain::build(source, std::max(level, 1));
    // At level 0 the source pixels are the base and the whole built chain is the levels below;
    // otherwise the base and the levels below both come from the built chain.
    const Image base = level == 0 ? source : MipChain::level(levels.image, 0);
    const Image smaller = level == 0 ? levels.image : MipChain::level(levels.image, 1);
    Texture2D made;
    // If creation fails, the old texture is kept untouched.
    if (!GpuTexture::createWithLevels(base, smaller, made)) return;
    // The old texture is unloaded only after the new one exists, so the pair never holds an empty
    // source between frames.
    GpuTexture::unload(texture);
    texture = made;
}

// The result over `a`..`b`; a texture of one texel per cell shows the part
// of it the picture covers.
void drawResult(ImDrawList* draw, const Texture2D& texture, const TextureEntry& entry, ImVec2 a, ImVec2 b) {
    // pictureSpan gives the UV sub-range the picture covers, so a one-texel-per-cell texture is
    // not stretched over its unused texels.
    const CellTexture::Span span =
        CellTexture::pictureSpan(texture, entry.source.image.width, entry.source.image.height);
    draw->AddImage(textureId(texture), a, b, ImVec2(span.u0, span.v0), ImVec2(span.u1, span.v1));
}

// What one frame draws, decided once.
struct Shown {
    // Points at the entry drawImage was given; every draw helper dereferences it without a check.
    const TextureEntry* entry = nullptr;
    // The Original is shown in place of the result, through the backslash key as
    // ImageView::originalForced decides.
    bool originalForced = false;
    bool split = false;
    bool overlay = false;
    bool grid = false;
    bool hasResult = false;  // the texture has a processed GPU texture
    const char* resultLabel = "Result";
    // Copies of the texture records taken this frame; the source copy is refreshed after
    // prepareOriginal may replace it.
    Texture2D sourceTexture;
    Texture2D resultTexture;
    // The pixels the colour pick reads for the result side: the processed image, or the live
    // preview's image when that preview is current.
    const Image* resultImage = nullptr;
};

// A wrapping row of toolbar controls.
class ToolbarRow {
public:
    // Places the next control of `width` after `gap`, on a new row when it
    // does not fit.
    void place(float width, float gap) {
        // The first control stays where the cursor is; each later one joins its line only when
        // `width` plus `gap` still fits, otherwise it starts a new row.
        if (started_) Widgets::sameLineIfFits(width, gap);
        started_ = true;
    }

private:
    bool started_ = false;
};

void drawToolbar(ImageViewState& view, AppState& state, TextureEntry& entry) {
    PreviewOptions& options = state.previewOptions;
    // The view's toolbar answers a hover at once.
    constexpr Widgets::TooltipDelay atOnce = Widgets::TooltipDelay::None;
    // The UI scale unit; every size below is a multiple of it, so the toolbar scales with the
    // interface.
    const float u = Widgets::unit();
    const float font = ImGui::GetFontSize();
    ToolbarRow row;
    // A zoom button lights only in fixed mode at exactly its zoom. For example, with Fit off and
    // view.zoom at 2.0, only "2x" is on.
    const bool fixed = !options.fit;
    const struct {
        const char* label;
        const char* tooltip;
        bool on;
        ViewCommand command;
    } zooms[] = {
        {"Fit", "Fit the image in the view.", options.fit, ViewCommand::Fit},
        {"1:1", "One output pixel to one screen pixel.", fixed && view.zoom == 1.0f, ViewCommand::Zoom100},
        {"2x", nullptr, fixed && view.zoom == 2.0f, ViewCommand::Zoom200},
        {"4x", nullptr, fixed && view.zoom == 4.0f, ViewCommand::Zoom400},
    };
    for (const auto& zoom : zooms) {
        row.place(Widgets::toolbarToggleWidth(zoom.label), 2.0f * u);
        // A click only records a request; applyViewCommand at the start of the next drawContents
        // changes the zoom.
        if (Widgets::toolbarToggle(zoom.label, zoom.on, zoom.tooltip, atOnce))
            state.requests.viewCommand = zoom.command;
    }

    // A gap of one font size, wider than the others, sets the Compare group apart from the zoom
    // buttons.
    row.place(Widgets::toolbarToggleWidth("Compare"), font);
    // While tiling, Compare is disabled and drawn off, even if splitView is still set underneath.
    ImGui::BeginDisabled(options.tile);
    if (Widgets::toolbarToggle("Compare", options.splitView && !options.tile,
                               options.tile ? "Turn off Tile to compare." : "Original and result, split on the image.",
                               atOnce))
        options.splitView = !options.splitView;
    ImGui::EndDisabled();

    row.place(Widgets::toolbarToggleWidth("Grid"), 2.0f * u);
    if (Widgets::toolbarToggle("Grid", options.pixelGrid, "Lines between output pixels. Shows at 4x zoom and up.",
                               atOnce))
        options.pixelGrid = !options.pixelGrid;

    row.place(Widgets::toolbarToggleWidth("Tile"), 2.0f * u);
    if (Widgets::toolbarToggle("Tile", options.tile, "Repeat the result to check that it tiles.", atOnce))
        ImageView::setTile(view, options, !options.tile);
    if (options.tile) {
        row.place(64.0f * u, ImGui::GetStyle().ItemSpacing.x);
        static const char* const counts[] = {"2x2", "3x3", "4x4"};
        // tileCount is clamped to 2..4 and shifted to a combo index. For example, 3 becomes index
        // 1 ("3x3"), and a pick of index 2 is stored as 4.
        int index = std::clamp(options.tileCount, 2, 4) - 2;
        ImGui::SetNextItemWidth(64.0f * u);
        if (ImGui::Combo("##tile", &index, counts, 3)) ImageView::setTileCount(view, options, index + 2);
    }

    if (entry.edit.settings.maskEnabled) {
        row.place(Widgets::toolbarToggleWidth("Mask"), 2.0f * u);
        if (Widgets::toolbarToggle("Mask", options.maskOverlay,
                                   view.maskSizeMismatch ? "The mask file does not match this image's size."
                                                         : "Cyan marks the pixels the mask affects.",
                                   atOnce))
            options.maskOverlay = !options.maskOverlay;
    } else {
        // With the mask turned off, the overlay option is cleared, so turning the mask back on
        // starts with the overlay off.
        options.maskOverlay = false;
    }

    row.place(Widgets::toolbarToggleWidth("GIF"), font);
    // Always drawn off, because it opens a window rather than holding a state; the click sets both
    // the window flag and a show request.
    if (Widgets::toolbarToggle("GIF", false, "Animate this image and export a GIF, APNG or sprite sheet.", atOnce)) {
        state.windows.gifExportOpen = true;
        state.requests.showGifExportRequest = true;
    }

    if (entry.frames && !entry.frames->empty()) {
        // The frame number is shown 1-based. For example, frameIndex 0 of 5 frames reads "Frame
        // 1/5".
        const std::string text = formatText("Frame %d/%d", entry.frameIndex + 1, static_cast<int>(entry.frames->size()));
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        // The text, both buttons and the two spacings between them are measured together, so the
        // whole stepper wraps as one group.
        const float width = ImGui::CalcTextSize(text.c_str()).x + Widgets::buttonWidth("<") +
                            Widgets::buttonWidth(">") + 2.0f * spacing;
        row.place(width, 16.0f * u);
        // Scopes the "<" and ">" buttons' ids so they cannot clash with other buttons in the
        // window.
        ImGui::PushID("frameStep");
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(text.c_str());
        ImGui::SameLine();
        if (ImGui::Button("<")) TextureRecords::showFrame(entry, entry.frameIndex - 1);
        Widgets::helpTooltip("Previous frame", atOnce);
        ImGui::SameLine();
        if (ImGui::Button(">")) TextureRecords::showFrame(entry, entry.frameIndex + 1);
        Widgets::helpTooltip("Next frame", atOnce);
        ImGui::PopID();
    }
}

void drawBackground(ImDrawList* draw, const ImageViewState& view, PreviewBackground background, const ViewRect& rect,
                    const ViewRect& content) {
    // One checker cell is 8 units; the 2x2 checker texture repeats, so one texel spans one cell.
    const float cell = 8.0f * Widgets::unit();
    auto checker = [&](const ViewRect& area, ImU32 tint) {
        if (view.checkerTexture.id == 0) {
            draw->AddRectFilled(topLeft(area), bottomRight(area), tint);
            return;
        }
        // Anchored to the view, so the pattern stays put while the image pans.
        const ImVec2 uv0((area.x - rect.x) / (2.0f * cell), (area.y - rect.y) / (2.0f * cell));
        const ImVec2 uv1((area.right() - rect.x) / (2.0f * cell), (area.bottom() - rect.y) / (2.0f * cell));
        draw->AddImage(textureId(view.checkerTexture), topLeft(area), bottomRight(area), uv0, uv1, tint);
    };
    // A checker background covers the whole view.
    if (background == PreviewBackground::Checker) {
        checker(rect, IM_COL32(0x5C, 0x5C, 0x5C, 0xFF));
        return;
    }
    // Light and dark fill the whole view, then put the checker only where the view and the picture
    // overlap.
    const bool light = background == PreviewBackground::Light;
    draw->AddRectFilled(topLeft(rect), bottomRight(rect),
                        light ? IM_COL32(0xC6, 0xC6, 0xC6, 0xFF) : IM_COL32(0x1E, 0x1E, 0x1E, 0xFF));
    // The overlap of the view and the content. For example, a view of 0..400 and content of
    // 300..700 give a 100-wide strip starting at 300.
    ViewRect under;
    under.x = std::max(rect.x, content.x);
    under.y = std::max(rect.y, content.y);
    under.width = std::min(rect.right(), content.right()) - under.x;
    under.height = std::min(rect.bottom(), content.bottom()) - under.y;
    // Nothing is drawn when the picture lies wholly outside the view.
    if (under.width > 0.0f && under.height > 0.0f)
        checker(under, light ? IM_COL32(0xEC, 0xEC, 0xEC, 0xFF) : IM_COL32(0x5C, 0x5C, 0x5C, 0xFF));
}

void updateOverlay(ImageViewState& view, AppState& state, const TextureEntry& entry) {
    view.maskSizeMismatch = ImageView::maskSizeMismatch(entry);
    const MaskOverlayKey key =
        ImageView::maskOverlayKey(state.document.generation, state.document.activeTexture, entry);
    const bool wanted = state.previewOptions.maskOverlay;
    // The overlay is kept when the key is unchanged and it is either valid or not wanted. A wanted
    // but invalid overlay falls through and is tried again each frame.
    if (key == view.overlayKey && (view.overlayValid || !wanted)) return;
    // Any other case releases the old overlay first, so a stale texture is never shown under a new
    // key.
    ImageViewUi::releaseOverlay(view);
    view.overlayKey = key;
    if (!wanted) return;
    if (!ImageView::buildMaskOverlay(entry, view.overlayImage)) return;
    // Valid only when the upload succeeded and gave a non-zero texture; overlayShown also checks
    // the id.
    view.overlayValid = uploadTexture(view.overlayImage.image, view.overlayTexture) && view.overlayTexture.id != 0;
}

void drawGrid(ImDrawList* draw, const TextureEntry& entry, const Placement& placement, const ViewRect& rect) {
    // Screen pixels per source pixel on each axis. For example, a 256-wide source drawn in
    // 1024-wide tiles gives 4.
    const float scale = placement.tileWidth / static_cast<float>(entry.source.image.width);
    const float scaleY = placement.tileHeight / static_cast<float>(entry.source.image.height);
    // The line alpha comes from the zoom, through ImageView::gridAlpha.
    const ImU32 colour = IM_COL32(0x80, 0x80, 0x80, ImageView::gridAlpha(placement.zoom));
    for (int ty = 0; ty < placement.tiles; ++ty) {
        for (int tx = 0; tx < placement.tiles; ++tx) {
            const float left = placement.content.x + static_cast<float>(tx) * placement.tileWidth;
            const float top = placement.content.y + static_cast<float>(ty) * placement.tileHeight;
            const float right = left + placement.tileWidth, bottom = top + placement.tileHeight;
            // Tiles wholly outside the view are skipped.
            if (right <= rect.x || left >= rect.right() || bottom <= rect.y || top >= rect.bottom()) continue;
            // Lines are cut to the part of the tile inside the view, so they do not run past its
            // edges.
            const float y0 = std::max(top, rect.y), y1 = std::min(bottom, rect.bottom());
            const float x0 = std::max(left, rect.x), x1 = std::min(right, rect.right());
            // Each edge becomes a one-pixel filled rect at a screen x that gridLines derives from
            // the cell edges, the scale and the tile's left side, limited to the view.
            for (float x : ImageView::gridLines(entry.processed.xEdges, scale, left, rect.x, rect.right()))
                draw->AddRectFilled(ImVec2(x, y0), ImVec2(x + 1.0f, y1), colour);
            for (float y : ImageView::gridLines(entry.processed.yEdges, scaleY, top, rect.y, rect.bottom()))
                draw->AddRectFilled(ImVec2(x0, y), ImVec2(x1, y + 1.0f), colour);
        }
    }
}

// The compare split: original left of the divider, result right.
void drawCompare(ImDrawList* draw, ImageViewState& view, const Shown& shown, const Placement& placement,
                  const ViewRect& rect) {
    const ViewRect& c = placement.content;
    // The divider's screen x, found from the split fraction by ImageView::dividerX.
    const float x = ImageView::dividerX(placement, rect, view.split);
    const float top = std::max(rect.y, c.y), bottom = std::min(rect.bottom(), c.bottom());
    // Both sides are drawn over the full content rect and only clipped at the divider, so the two
    // pictures line up exactly across it.
    draw->PushClipRect(ImVec2(rect.x, rect.y), ImVec2(x, rect.bottom()), true);
    drawOriginal(draw, view, *shown.entry, shown.sourceTexture, topLeft(c), bottomRight(c));
    draw->PopClipRect();
    draw->PushClipRect(ImVec2(x, rect.y), bottomRight(rect), true);
    drawResult(draw, shown.resultTexture, *shown.entry, topLeft(c), bottomRight(c));
    // The mask overlay is drawn only on the result side of the divider.
    if (shown.overlay) draw->AddImage(textureId(view.overlayTexture), topLeft(c), bottomRight(c));
    draw->PopClipRect();

    const float u = Widgets::unit();
    // A wide translucent dark line under a thin light one keeps the divider visible on both light
    // and dark pictures; the half-pixel offset centres the lines on a pixel.
    draw->AddLine(ImVec2(x + 0.5f, top + 0.5f), ImVec2(x + 0.5f, bottom + 0.5f), IM_COL32(0, 0, 0, 0x5A), 3.0f);
    draw->AddLine(ImVec2(x + 0.5f, top + 0.5f), ImVec2(x + 0.5f, bottom + 0.5f), IM_COL32(255, 255, 255, 0xD7), 1.0f);
    const float length = bottom - top;
    const float h = 11.0f * u;
    // The grip is drawn only when the visible divider is longer than four grip half-heights (44
    // units), so it never crowds a short strip.
    if (length > 4.0f * h) {
        const float w = std::max(2.0f, 2.0f * u);
        const float mid = (top + bottom) / 2.0f;
        draw->AddRectFilled(ImVec2(x - w - 1.0f, mid - h - 1.0f), ImVec2(x + w + 2.0f, mid + h + 1.0f),
                            IM_COL32(0, 0, 0, 0x6E), w + 1.0f);
        draw->AddRectFilled(ImVec2(x - w, mid - h), ImVec2(x + w + 1.0f, mid + h), IM_COL32(255, 255, 255, 0xF5), w);
    }
    const char* leftText = tr("Original");
    const char* rightText = tr(shown.resultLabel);
    // Caption edges are the visible part of the content; compareCaptions decides from the room on
    // each side of the divider which captions fit.
    const float leftEdge = std::max(rect.x, c.x), rightEdge = std::min(rect.right(), c.right());
    const float leftWidth = ImGui::CalcTextSize(leftText).x, rightWidth = ImGui::CalcTextSize(rightText).x;
    const ImageView::CompareCaptions captions =
        ImageView::compareCaptions(x, leftEdge, rightEdge, length, ImGui::GetFontSize(), leftWidth, rightWidth);
    const float pad = 4.0f * u;
    if (captions.left) Widgets::captionBox(draw, ImVec2(leftEdge + pad, top + pad), leftText);
    if (captions.right)
        Widgets::captionBox(draw, ImVec2(rightEdge - pad - (10.0f * u + rightWidth), top + pad), rightText);
}

void drawTiles(ImDrawList* draw, ImageViewState& view, const Shown& shown, const Placement& placement,
               const ViewRect& rect) {
    for (int ty = 0; ty < placement.tiles; ++ty) {
        for (int tx = 0; tx < placement.tiles; ++tx) {
            // Tile (tx, ty) starts at the content's corner plus whole tile sizes, so the tiles
            // abut with no gaps.
            const ImVec2 a(placement.content.x + static_cast<float>(tx) * placement.tileWidth,
                           placement.content.y + static_cast<float>(ty) * placement.tileHeight);
            const ImVec2 b(a.x + placement.tileWidth, a.y + placement.tileHeight);
            // Each tile shows the forced Original or the result; the overlay goes over every tile.
            if (shown.originalForced) drawOriginal(draw, view, *shown.entry, shown.sourceTexture, a, b);
            else drawResult(draw, shown.resultTexture, *shown.entry, a, b);
            if (shown.overlay) draw->AddImage(textureId(view.overlayTexture), a, b);
        }
    }
    // Only a forced Original is captioned; the result needs no caption.
    const char* caption = shown.originalForced ? "Original" : nullptr;
    if (!caption) return;
    const float u = Widgets::unit();
    const float pad = 4.0f * u;
    Widgets::captionBox(
        draw, ImVec2(std::max(rect.x, placement.content.x) + pad, std::max(rect.y, placement.content.y) + pad),
        tr(caption));
}

void drawBusyBar(ImDrawList* draw, ImageViewState& view, const TextureEntry& entry, const ViewRect& rect) {
    // updateBusyBar keeps its own timing in the view and is told "busy" while the entry is queued
    // or processing; it returns where the moving segment is.
    const ImageView::BusyBar bar =
        ImageView::updateBusyBar(view, entry.needsProcessing || entry.processing, Clock::now(), rect);
    if (!bar.shown) return;
    const float height = 2.0f * Widgets::unit();
    // A dark track 2 units tall across the top of the view, with the segment cut to the view's
    // width.
    draw->AddRectFilled(topLeft(rect), ImVec2(rect.right(), rect.y + height), IM_COL32(0, 0, 0, 0x78));
    const float x0 = std::max(rect.x, bar.segmentLeft), x1 = std::min(rect.right(), bar.segmentLeft + bar.segmentWidth);
    if (x1 > x0)
        draw->AddRectFilled(ImVec2(x0, rect.y), ImVec2(x1, rect.y + height),
                            ImGui::GetColorU32(ImGuiCol_PlotHistogram, ImGui::GetStyle().Alpha));
}

void colourPick(AppState& state, const Shown& shown, const Placement& placement, float split, bool hovered) {
    // Nothing happens unless the focused tool is picking.
    if (!FocusedTools::picking(state.focusedTool)) return;
    // Escape cancels the pick even when the mouse is not over the view.
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        ImageView::cancelColorPick(state.focusedTool, state.status);
        return;
    }
    if (!hovered) return;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // Chooses which picture is read from the forced flag, whether a result exists, the split and
    // the mouse x against the divider. The readout then matches the side under the cursor.
    const bool original = ImageView::pickReadsOriginal(shown.originalForced, shown.hasResult,
                                                       shown.split, mouse.x, placement, split);
    const Image& image = original ? shown.entry->source.image : *shown.resultImage;
    if (!isValidRgba8(image)) return;
    // pickPixel maps the mouse to a pixel of the chosen image, with tiling taken into account; it
    // returns nothing off the picture.
    const auto at = ImageView::pickPixel(mouse.x, mouse.y, placement, state.previewOptions.tile, image.width,
                                         image.height);
    if (!at) return;
    // Row-major RGBA8 offset. For example, pixel (5, 1) in a 10-wide image starts at byte (1*10 +
    // 5)*4 = 60.
    const uint8_t* p = static_cast<const uint8_t*>(image.data) +
                       (static_cast<size_t>(at->y) * static_cast<size_t>(image.width) + static_cast<size_t>(at->x)) * 4;
    const Color colour{p[0], p[1], p[2], p[3]};
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImGui::BeginTooltip();
    // The swatch drops alpha, but the colour delivered on click keeps all four channels.
    ImGui::ColorButton("##picked", ImVec4(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f),
                       ImGuiColorEditFlags_NoTooltip | ImGuiColorEditFlags_NoAlpha);
    ImGui::SameLine();
    ImGui::Text("#%02X%02X%02X", p[0], p[1], p[2]);
    ImGui::EndTooltip();
    // Only a click while hovered reaches here, so clicks elsewhere never deliver a colour.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left))
        ImageView::deliverColorPick(state.focusedTool, state.status, colour);
}

void drawImage(ImageViewState& view, AppState& state, TextureEntry& entry) {
    const float u = Widgets::unit();
    // A unit of space above the toolbar; the indent is undone before the image, which uses the
    // full width.
    ImGui::Dummy(ImVec2(0.0f, u));
    ImGui::Indent(8.0f * u);
    drawToolbar(view, state, entry);
    ImGui::Unindent(8.0f * u);

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    ViewRect rect{origin.x, origin.y, avail.x, avail.y};
    // A view under one pixel on either axis draws nothing and places no input items this frame.
    if (rect.width < 1.0f || rect.height < 1.0f) return;

    Shown shown;
    shown.entry = &entry;
    // There may be no GPU pair yet; then the source copy keeps a zero id and hasResult is false.
    const GpuTexturePair* gpu = GpuTextures::find(state.services.gpuTextures, entry.id);
    if (gpu) shown.sourceTexture = gpu->source;
    const bool hasResult = gpu && gpu->result.id != 0;
    shown.hasResult = hasResult;
    // Backslash counts only while no text field wants the keyboard, so typing a backslash does not
    // flip the view.
    const bool backslash = ImGui::IsKeyDown(backslashKey) && !ImGui::GetIO().WantTextInput;
    shown.originalForced = ImageView::originalForced(backslash, hasResult);
    // A current live preview stands in for the stored result.
    if (gpu) shown.resultTexture = gpu->result;
    shown.resultImage = &entry.processed.image.image;
    const LivePreviewView& preview = state.livePreviewView;
    // The live preview counts only while its slot belongs to this texture and this document
    // generation.
    if (preview.previewTexture.id != 0 &&
        LivePreviews::isPreviewSlotCurrent(preview, state.document.activeTexture, state.document.generation)) {
        shown.resultTexture = preview.previewTexture;
        shown.resultImage = &preview.previewImage.image;
    }
    PreviewOptions& options = state.previewOptions;

    const ImageView::CellSize cells = ImageView::cellSize(entry);
    const Placement placement = ImageView::placeContent(view, options, cells.outputWidth, cells.outputHeight, rect);
    // The Original's texture is prepared only when it will show, at the size of one tile. The pair
    // is looked up again so the copy reflects a texture prepareOriginal replaced.
    if (shown.originalForced || ImageView::splitShown(options, false, hasResult, true)) {
        prepareOriginal(state, entry, placement.tileWidth, placement.tileHeight);
        gpu = GpuTextures::find(state.services.gpuTextures, entry.id);
        shown.sourceTexture = gpu->source;
    }
    // Decided again, now with the real source id, since the earlier test assumed a source was
    // there.
    shown.split = ImageView::splitShown(options, shown.originalForced, hasResult, shown.sourceTexture.id != 0);
    updateOverlay(view, state, entry);
    shown.overlay = ImageView::overlayShown(options, shown.originalForced, view.overlayValid && view.overlayTexture.id != 0);
    shown.grid = ImageView::gridShown(options, cells.gridAvailable, placement.zoom, shown.originalForced);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Every draw below is clipped to the view, so panned content never spills over the toolbar or
    // neighbouring windows.
    draw->PushClipRect(topLeft(rect), bottomRight(rect), true);
    drawBackground(draw, view, options.background, rect, placement.content);
    if (shown.split)
        drawCompare(draw, view, shown, placement, rect);
    else
        drawTiles(draw, view, shown, placement, rect);
    if (shown.grid) drawGrid(draw, entry, placement, rect);
    drawBusyBar(draw, view, entry, rect);
    draw->PopClipRect();

    // The whole view takes the mouse; submitted first and open to overlap,
    // so the divider handle drawn over it keeps the mouse where they meet.
    ImGui::SetCursorScreenPos(origin);
    // Left, right and middle buttons all activate the view item, so any of them can start a pan or
    // open the menu.
    ImGui::InvisibleButton("##texpreview", ImVec2(rect.width, rect.height),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle | ImGuiButtonFlags_AllowItemOverlap);
    ImGui::SetItemAllowOverlap();
    const bool held = ImGui::IsItemActive();
    bool hovered = ImGui::IsItemHovered();

    // Cleared each frame and set only while the divider is held, so panning stops for exactly that
    // time.
    view.splitDragging = false;
    if (shown.split) {
        const ViewRect& c = placement.content;
        const float top = std::max(rect.y, c.y), bottom = std::min(rect.bottom(), c.bottom());
        if (bottom - top >= 1.0f) {
            const float handle = 12.0f * u;
            const float low = std::max(rect.x, c.x);
            // The handle sits on the divider's exact x, clamped into the visible part of the
            // content so it stays reachable when the divider is panned off screen.
            const float exact = std::clamp(c.x + c.width * view.split, low, std::max(low, std::min(rect.right(), c.right())));
            ImGui::SetCursorScreenPos(ImVec2(exact - handle / 2.0f, top));
            ImGui::InvisibleButton("##split", ImVec2(handle, bottom - top));
            if (ImGui::IsItemActive()) {
                // The mouse x becomes a fraction of the content width, clamped to 0..1. For
                // example, content at x=100 and 400 wide with the mouse at 300 gives 0.5. The
                // max(1, width) guards a zero width.
                view.split = std::clamp((ImGui::GetIO().MousePos.x - c.x) / std::max(1.0f, c.width), 0.0f, 1.0f);
                view.splitDragging = true;
            }
            const bool dividerHovered = ImGui::IsItemHovered();
            hovered = hovered || dividerHovered;
            if (dividerHovered || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
        }
    }

    // Right click without a drag: the menu; a right drag pans instead.
    const ImGuiIO& io = ImGui::GetIO();
    // Compares squared distances, so a right press that moved at least the drag threshold at any
    // time counts as a drag.
    const bool rightDragged =
        io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Right] >= io.MouseDragThreshold * io.MouseDragThreshold;
    if (hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right) && !rightDragged)
        ImGui::OpenPopup("##imagemenu");
    if (ImGui::BeginPopup("##imagemenu")) {
        if (ImGui::MenuItem(trLabel("Perspective Rip...###perspectiverip"))) {
            state.windows.imageToolsOpen = true;
            state.windows.imageToolsMode = ImageToolsTab::PerspectiveRip;
        }
        if (ImGui::MenuItem(trLabel("Crop and Rotate...###cropandrotate"))) {
            state.windows.imageToolsOpen = true;
            state.windows.imageToolsMode = ImageToolsTab::CropAndRotate;
        }
        ImGui::EndPopup();
    }

    colourPick(state, shown, placement, view.split, hovered);

    const ImVec2 delta = ImGui::GetIO().MouseDelta;
    const bool picking = FocusedTools::picking(state.focusedTool);
    // Panning needs the view item held, no pick in progress, no divider drag, and actual mouse
    // movement this frame.
    if (held && !picking && !view.splitDragging && (delta.x != 0.0f || delta.y != 0.0f)) {
        // The first button found dragging pans once; break stops a second button from doubling the
        // step.
        for (ImGuiMouseButton button : {ImGuiMouseButton_Left, ImGuiMouseButton_Middle, ImGuiMouseButton_Right}) {
            if (ImGui::IsMouseDragging(button)) {
                ImageView::panBy(view, options, delta.x, delta.y);
                break;
            }
        }
    }
    const float wheel = ImGui::GetIO().MouseWheel;
    if (hovered && wheel != 0.0f) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        // Wheel zoom is around the mouse position inside the view rect, as applyWheel computes.
        ImageView::applyWheel(view, options, wheel, mouse.x, mouse.y, rect);
    }
    // The view's zoom is mirrored into the preview options each drawn frame.
    options.zoom = view.zoom;
}

// A full-width row of the empty-state card.
bool cardRow(const char* id, const char* label, const char* second, bool accent, const ImVec2& at, float width) {
    const float u = Widgets::unit();
    const float font = ImGui::GetFontSize();
    // The same height drawEmptyState uses as rowHeight, so its precomputed card height matches the
    // rows drawn.
    const float height = 2.0f * ImGui::GetStyle().FramePadding.y + font + 4.0f * u;
    ImGui::SetCursorScreenPos(at);
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(width, height));
    const bool hovered = ImGui::IsItemHovered(), held = ImGui::IsItemActive();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 end(at.x + width, at.y + height);
    const float rounding = ImGui::GetStyle().FrameRounding;
    ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    if (accent) {
        const Widgets::AccentColors colors = Widgets::shadedAccentColors();
        // Held wins over hovered, which wins over the plain accent.
        const ImVec4 fill = held ? colors.accentActive : hovered ? colors.accentHovered : colors.accent;
        draw->AddRectFilled(at, end, ImGui::GetColorU32(fill), rounding);
        text = ImGui::GetColorU32(colors.accentText);
    } else if (held || hovered) {
        draw->AddRectFilled(at, end, ImGui::GetColorU32(held ? ImGuiCol_HeaderActive : ImGuiCol_HeaderHovered), rounding);
    }
    const float inset = 10.0f * u;
    const float room = width - 2.0f * inset;
    const float y = at.y + (height - font) / 2.0f;
    // The right-hand text gets what the label leaves, but at least a third of the room. For
    // example, room 300 with a 250-wide label gives it max(50, 100) = 100.
    const float secondRoom = second ? std::max(room - ImGui::CalcTextSize(label).x, room / 3.0f) : 0.0f;
    const float secondWidth = second ? std::min(ImGui::CalcTextSize(second).x, secondRoom) : 0.0f;
    // The label is clipped short of the right-hand text, with an inset-sized gap between them.
    const float labelRoom = room - (second ? secondWidth + inset : 0.0f);
    draw->PushClipRect(ImVec2(at.x + inset, at.y), ImVec2(at.x + inset + std::max(0.0f, labelRoom), end.y), true);
    draw->AddText(ImVec2(at.x + inset, y), text, label);
    draw->PopClipRect();
    if (second) {
        draw->PushClipRect(ImVec2(end.x - inset - secondWidth, at.y), ImVec2(end.x - inset, end.y), true);
        // Dim on the card; on the accent fill the dim colour would not read.
        ImVec4 onAccent = Widgets::shadedAccentColors().accentText;
        onAccent.w *= 0.7f;
        const ImU32 dim = accent ? ImGui::GetColorU32(onAccent) : ImGui::GetColorU32(ImGuiCol_TextDisabled);
        draw->AddText(ImVec2(end.x - inset - secondWidth, y), dim, second);
        draw->PopClipRect();
    }
    return clicked;
}

bool sampleExists(ImageViewState& view, std::string& path) {
    // The path is always filled in, even when the sample is missing, so the caller can use it
    // directly.
    path = (AppPaths::assetsDir() / "samples" / "sample.png").string();
    // The file system is checked only once; the optional keeps the answer until the view state is
    // reset.
    if (!view.samplePresent) {
        std::error_code ec;
        view.samplePresent = std::filesystem::exists(AppPaths::assetsDir() / "samples" / "sample.png", ec);
    }
    return *view.samplePresent;
}

void drawEmptyState(ImageViewState& view, AppState& state, RecentFiles& recent, const ImageView::Openers& openers) {
    // A loaded model with no textures gets a message, not the open card.
    if (state.document.modelLoaded) {
        Widgets::emptyStateMessage("No textures in this model", "Its materials use colors only.");
        return;
    }
    ImageView::refreshRecentShown(view, recent);
    const float u = Widgets::unit();
    const float font = ImGui::GetFontSize();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const char* title = tr("Drop an image or model here");
    const char* images = tr("PNG JPG BMP TGA GIF");
    const char* models = tr("OBJ GLTF GLB FBX IQM VOX");
    const float imagesWidth = ImGui::CalcTextSize(images).x, modelsWidth = ImGui::CalcTextSize(models).x;
    const float bothWidth = imagesWidth + 24.0f * u + modelsWidth;
    // Card width is the widest of title, file-type line and 360 units, but no wider than the view
    // less 32 units, and never under 120 units.
    const float cardWidth = std::min(std::max(avail.x - 32.0f * u, 120.0f * u),
                                     std::max({ImGui::CalcTextSize(title).x + 20.0f * u, bothWidth + 20.0f * u,
                                               360.0f * u}));
    const float pad = 10.0f * u;
    const float inner = cardWidth - 2.0f * pad;
    // The two file-type lists share a line only when both fit inside the card's padding.
    const bool oneLine = bothWidth <= inner;
    const float rowHeight = 2.0f * ImGui::GetStyle().FramePadding.y + font + 4.0f * u;
    const float titleHeight = ImGui::CalcTextSize(title, nullptr, false, inner).y;
    std::string samplePath;
    const bool sample = sampleExists(view, samplePath);
    // The height is computed ahead of drawing so the card can be centred; it must add up the same
    // steps as the drawing below.
    float height = font * (oneLine ? 1.0f : 2.0f) + 4.0f * u + titleHeight + 24.0f * u + rowHeight;
    if (sample) height += 4.0f * u + rowHeight;
    if (!view.recentShown.empty())
        height += 6.0f * u + font + 24.0f * u + rowHeight * static_cast<float>(view.recentShown.size());
    const float left = origin.x + std::max(0.0f, (avail.x - cardWidth) / 2.0f);
    // 44% of the spare height puts the card slightly above centre, and never closer than 16 units
    // to the top.
    float y = origin.y + std::max((avail.y - height) * 0.44f, 16.0f * u);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImGui::SetCursorScreenPos(ImVec2(left + pad, y));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner);
    ImGui::TextUnformatted(title);
    ImGui::PopTextWrapPos();
    y += titleHeight + 4.0f * u;
    const ImU32 dim = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    draw->AddText(ImVec2(left + pad, y), dim, images);
    if (oneLine) {
        draw->AddText(ImVec2(left + pad + imagesWidth + 24.0f * u, y), dim, models);
        y += font;
    } else {
        draw->AddText(ImVec2(left + pad, y + font), dim, models);
        y += 2.0f * font;
    }
    y += 24.0f * u;
    // The Open row is the accent row and shows the open shortcut's label on its right.
    if (cardRow("##openfile", tr("Open File..."), openers.openKeyLabel.c_str(), true, ImVec2(left, y), cardWidth) &&
        openers.openWithDialog)
        openers.openWithDialog();
    y += rowHeight;
    if (sample) {
        y += 4.0f * u;
        if (cardRow("##opensample", tr("Open Sample"), nullptr, false, ImVec2(left, y), cardWidth) && openers.openAsset)
            openers.openAsset(samplePath);
        y += rowHeight;
    }
    std::string clickedPath;
    if (!view.recentShown.empty()) {
        y += 24.0f * u;
        draw->AddText(ImVec2(left + pad, y), dim, tr("Recent"));
        y += font + 6.0f * u;
        for (size_t i = 0; i < view.recentShown.size(); ++i) {
            const std::string& path = view.recentShown[i];
            // The index id keeps the shared "##recent" button id distinct for each row.
            ImGui::PushID(static_cast<int>(i));
            const std::string name = displayName(path);
            const std::string folder = ImageView::recentFolderName(path);
            if (cardRow("##recent", name.c_str(), folder.empty() ? nullptr : folder.c_str(), false, ImVec2(left, y),
                        cardWidth))
                clickedPath = path;
            if (ImGui::IsItemHovered()) Widgets::tooltipText(path.c_str());
            ImGui::PopID();
            y += rowHeight;
        }
    }
    // The dummy records the card's end in the window's layout, so scrolling reaches the last row.
    ImGui::SetCursorScreenPos(ImVec2(left, y));
    ImGui::Dummy(ImVec2(1.0f, 16.0f * u));
    // After the loop: opening may change the list being drawn.
    if (!clickedPath.empty())
        ImageView::openRecentEntry(state.status, recent, clickedPath, AppPaths::recentFilesPath(), openers);
}

}  // namespace

namespace ImageViewUi {

void draw(ImageViewState& view, AppState& state, RecentFiles& recent, const ImageView::Openers& openers) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // Outside the column layout: the work area above the status bar.
    const float statusBar = Widgets::units(28.0f);
    // FirstUseEver sizes and places the window only when it has no saved position, leaving it just
    // above the status bar.
    ImGui::SetNextWindowPos(viewport->WorkPos, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(viewport->WorkSize.x, viewport->WorkSize.y - statusBar), ImGuiCond_FirstUseEver);
    // Zero padding lets the image reach the window edges; it is popped right after Begin because
    // it is only read when the window begins.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    const bool open = ImGui::Begin(trLabel("Image###Image"), nullptr, windowFlags);
    ImGui::PopStyleVar();
    // Called whether or not the window is open, so the visible flag and pending commands are still
    // updated; End follows Begin in either case.
    drawContents(view, state, recent, openers, open);
    ImGui::End();
}

void drawContents(ImageViewState& view, AppState& state, RecentFiles& recent, const ImageView::Openers& openers,
                  bool windowOpen) {
    // Commands apply even when the window is hidden, so a zoom request is not left pending.
    ImageView::applyViewCommand(view, state.previewOptions, state.requests);
    view.visible = windowOpen;
    if (!view.visible) return;
    TextureEntry* entry = activeTextureEntry(state.document);
    // A missing entry or a non-RGBA8 source falls back to the empty-state card.
    if (!entry || !isValidRgba8(entry->source.image)) {
        drawEmptyState(view, state, recent, openers);
    } else {
        // The shown texture is noted against this generation before drawing, for the view to react
        // to a newly shown texture.
        ImageView::noteShownTexture(view, state.previewOptions, state.document.generation,
                                    state.document.activeTexture);
        drawImage(view, state, *entry);
    }
}

void makeCheckerTexture(ImageViewState& view) {
    // Made only once; drawBackground uses a flat tint while the id is 0, including when creation
    // fails.
    if (view.checkerTexture.id != 0) return;
    uint8_t pixels[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xCE, 0xCE, 0xCE, 0xFF,
                          0xCE, 0xCE, 0xCE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // A 2x2 RGBA8 image of the two checker tones; with repeat set, drawBackground's UV of one per
    // two cells tiles it across the view.
    const Image image{pixels, 2, 2, 1, PixelFormat::Rgba8};
    if (GpuTexture::create(image, view.checkerTexture)) GpuTexture::setRepeat(view.checkerTexture);
}

void releaseOverlay(ImageViewState& view) {
    // Clearing the key as well as the texture makes the next updateOverlay build afresh.
    resetSharedImage(view.overlayImage);
    view.overlayKey = MaskOverlayKey{};
    view.overlayValid = false;
    GpuTexture::unload(view.overlayTexture);
}

void release(ImageViewState& view) {
    // Frees every GPU object the view owns; clearing the mipmap key makes a later Original build
    // its levels again.
    releaseOverlay(view);
    GpuTexture::unload(view.checkerTexture);
    GpuTexture::deleteSampler(view.originalSampler);
    view.originalMipmaps = OriginalMipmapKey{};
    view.originalMipmapsBuilt = false;
}

}  // namespace ImageViewUi
