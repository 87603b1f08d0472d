/*
 * Draws the look gallery window each frame and hands the look under the pointer to the live
 * preview. update fills in the thumbnail cache's upload hooks and refreshes the cache against the
 * active texture. It then draws the window, where each visible cell asks the cache for its
 * thumbnail and the hovered cell records its look. After that it starts at most one pending render
 * and runs the hover hand-off, which reads and clears what drawing recorded. Cell positions come
 * from placeCells alone, so draw and placeCells must agree on where category headings fall.
 */
#include "tools/looks/look_gallery.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "app/state/app_state.h"
#include "app/application.h"
#include "app/jobs/live_preview.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "ui/settings_window.h"
#include "ui/widget_rules.h"
#include "ui/widgets.h"

namespace LookGallery {

namespace {

// Colors match only in the same order with every channel equal; lists of different lengths never
// match.
bool sameColors(const std::vector<Color>& a, const std::vector<Color>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a) return false;
    return true;
}

// The look's preview would show what the texture shows already.
bool showsNothingNew(const PreviewRequest& request, const TextureEntry& texture, const PaletteLibrary& library) {
    // Any settings difference means a new picture. With the palette off, the palette does not
    // matter. With it on, the texture must hold a valid library palette and the request must carry
    // one with the same colors. For example, a texture with paletteIndex -1 and the palette
    // enabled returns false, so a preview is asked for.
    if (!settingsEqual(request.settings, texture.edit.settings)) return false;
    if (!request.settings.paletteEnabled) return true;
    const bool hasLibraryPalette =
        texture.edit.paletteIndex >= 0 && size_t(texture.edit.paletteIndex) < library.palettes.size();
    return hasLibraryPalette && request.usePalette &&
           sameColors(request.palette.colors, library.palettes[size_t(texture.edit.paletteIndex)].colors);
}

// A texture whose source the gallery can show.
const TextureEntry* galleryTexture(const AppState& state) {
    const TextureEntry* texture = activeTextureEntry(state.document);
    // Null when there is no active texture or its source is not a valid RGBA8 image; draw then
    // shows its empty message instead of cells.
    return texture && isValidRgba8(texture->source.image) ? texture : nullptr;
}

// The interface's move to the next line: to whole pixels, truncating.
float nextLine(float y, float height, float spacing) { return float(int(y + height + spacing)); }

// The look's cell: a selectable the size of the picture with its name under
// it. A click applies the look; hovering names it for the preview.
void cellSelectable(LooksPanel& panel, Application& app, const LookEntry& entry, const CellPlace& place,
                    const CellMetrics& metrics, bool selected) {
    // The cursor jumps to the place placeCells computed, so the hit box lines up with the drawn
    // picture rather than with the normal layout flow.
    ImGui::SetCursorScreenPos(ImVec2(place.x, place.y));
    // The "##look" label is unique only because draw pushes the look index as an ID around each
    // cell.
    if (ImGui::Selectable("##look", selected, 0, ImVec2(metrics.cell, metrics.cellHeight)))
        LooksSection::applyLookListEntry(panel, textureEditRefs(app.state, app.undoHistory),
                                         documentSettingsRefs(app.state), app.state.livePreviewView, app.paletteLibrary,
                                         entry);
    // hoveredLook is the look list index and hoveredPreset the preset; handOffHover reads and
    // clears them after the window is drawn, so they hold only this frame's hover.
    if (ImGui::IsItemHovered()) {
        panel.hoveredLook = place.look;
        panel.hoveredPreset = entry.look;
    }
}

// The look's picture on the texture (a plain box until its thumbnail is
// made) and its name below, cut to the cell's width.
void drawCellPicture(LookGalleryState& gallery, const PaletteLibrary& library, const TextureEntry& texture,
                     const LookEntry& entry, const CellPlace& place, const CellMetrics& metrics) {
    const float cell = metrics.cell;
    const ImVec2 topLeft(place.x, place.y);
    const Image& source = texture.source.image;
    // Fits the source's longer side to the cell and centres it. For example, a 256x128 source in a
    // 128 cell gives a 128x64 picture with 32 pixels of margin above and below.
    const float longSide = float(std::max(source.width, source.height));
    const float w = cell * float(source.width) / longSide, h = cell * float(source.height) / longSide;
    const ImVec2 pictureMin(topLeft.x + (cell - w) * 0.5f, topLeft.y + (cell - h) * 0.5f);
    const ImVec2 pictureMax(pictureMin.x + w, pictureMin.y + h);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // find either returns a ready thumbnail or queues a render request for this frame. Because
    // this function runs only for visible cells, only visible cells ask for renders.
    const LookThumbnails::Thumb* thumb =
        LookThumbnails::find(gallery.thumbnails, LookThumbnails::makeLookPreviewEntry(texture, library, entry.look));
    // An id of 0 means no GPU texture exists, either because the render has not finished or
    // because the upload failed, so a frame-colored box stands in.
    if (thumb && thumb->texture.id != 0) {
        draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(thumb->texture.id)), pictureMin, pictureMax);
    } else {
        draw->AddRectFilled(pictureMin, pictureMax, ImGui::GetColorU32(ImGuiCol_FrameBg));
    }
    const char* name = tr(entry.name.c_str());
    // The name sits 3 units below the picture; cellMetrics reserves 6 units plus one font line for
    // it.
    const ImVec2 textPos(topLeft.x, topLeft.y + cell + Widgets::units(3.0f));
    // Both clip and ellipsis limits are the cell's right edge, and ellipsisTextEnd gives the end
    // of the text that fits there.
    ImGui::RenderTextEllipsis(draw, textPos, ImVec2(topLeft.x + cell, textPos.y + metrics.fontSize), topLeft.x + cell,
                              topLeft.x + cell, name, Widgets::ellipsisTextEnd(name, cell), nullptr);
}

// On hover: the name in full when the cell cuts it, and the description.
void cellTooltip(const LookEntry& entry, float cell) {
    const char* name = tr(entry.name.c_str());
    // A cut name gets the full name in the tooltip, followed by the description on a second line
    // when there is one. A name that fits shows the description alone. A name that fits with no
    // description shows no tooltip.
    if (Widgets::widerThan(name, cell)) {
        const std::string text =
            entry.description ? formatText("%s\n%s", name, tr(entry.description)) : std::string(name);
        Widgets::helpTooltip(text.c_str());
    } else if (entry.description) {
        Widgets::helpTooltip(entry.description);
    }
}

// The steps must keep ImGui's pairing: End after every Begin, EndChild after BeginChild, and
// PopStyleVar and PopID matching their pushes, on every return path.
void draw(LookGalleryState& gallery, LooksPanel& panel, Application& app) {
    if (!panel.galleryOpen) return;
    Widgets::setNextWindowDefaultRectTopLeft(600.0f, 640.0f);
    // galleryFocus is one-shot: it is cleared right away, so the window is focused only in the
    // frame the request arrives.
    if (panel.galleryFocus) ImGui::SetNextWindowFocus();
    panel.galleryFocus = false;
    // The "###lookgallery" suffix keeps the window's ID fixed while the translated title changes.
    const bool shown = ImGui::Begin(trLabel("Looks###lookgallery"), &panel.galleryOpen, ImGuiWindowFlags_NoCollapse);
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    if (shown && closesOnEscape(ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows),
                                ImGui::GetIO().WantTextInput, escape))
        panel.galleryOpen = false;
    const TextureEntry* texture = galleryTexture(app.state);
    // ImGui requires End even when Begin returned false, so this early exit still calls it.
    if (!shown || !texture) {
        if (shown) Widgets::emptyStateMessage("No image", "Open an image to see the looks on it.");
        ImGui::End();
        return;
    }
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputTextWithHint("##looksearch", tr("Search looks"), panel.searchText.data(), panel.searchText.size());
    // strnlen is bounded by the buffer's size, so the query never reads past the fixed buffer even
    // without a terminator.
    std::string query(panel.searchText.data(), strnlen(panel.searchText.data(), panel.searchText.size()));
    for (char& c : query) c = char(std::tolower(static_cast<unsigned char>(c)));
    ImGui::BeginChild("##looks");
    // The list is rebuilt every frame, so the indices in shownIndices and in each place are valid
    // only for this frame.
    const std::vector<LookEntry> list = LooksSection::buildLookList(texture, app.paletteLibrary, app.presetStore);
    const std::string current =
        LooksSection::currentLookName(panel, app.state.document, app.paletteLibrary, app.presetStore);
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.0f, 0.0f));
    const std::vector<int> shownIndices = shownLooks(list, query);
    const CellMetrics metrics = cellMetrics();
    // The region is read right after BeginChild, so its start position already includes the
    // child's scroll offset.
    const std::vector<CellPlace> places =
        placeCells(list, shownIndices, cellRegion(*ImGui::GetCurrentWindow()), metrics);
    for (size_t position = 0; position < shownIndices.size(); ++position) {
        const LookEntry& entry = list[size_t(shownIndices[position])];
        const CellPlace& place = places[position];
        // This condition must stay identical to the one in placeCells, or the headings drawn here
        // will not match the space placeCells left for them.
        if (startsHeading(list, shownIndices, position) || position == 0)
            SettingsPanelUi::drawLookCategoryHeading(LooksSection::categoryHeading(entry.category));
        // The None category entry is marked selected when the current look name is "None"; every
        // other entry is matched by name.
        const bool selected = entry.category == LookCategory::None ? current == "None" : entry.name == current;
        ImGui::PushID(place.look);
        cellSelectable(panel, app, entry, place, metrics, selected);
        // Every cell still submits its selectable, so the child's content size covers all shown
        // looks and scrolling can reach them; only the picture is skipped when off-screen.
        if (place.visible) drawCellPicture(gallery, app.paletteLibrary, *texture, entry, place, metrics);
        cellTooltip(entry, metrics.cell);
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    if (shownIndices.empty()) Widgets::emptyStateMessage("No looks found", "Clear the search to see them all.");
    ImGui::EndChild();
    ImGui::End();
}

}  // namespace

// Names are compared in translation. When the query yields no words, all_of over nothing is true,
// so every entry is shown.
std::vector<int> shownLooks(const std::vector<LookEntry>& list, const std::string& query) {
    std::vector<int> shown;
    const std::vector<std::string_view> words = WidgetRules::searchWords(query);
    for (size_t i = 0; i < list.size(); ++i) {
        const char* name = tr(list[i].name.c_str());
        const bool matches = std::all_of(words.begin(), words.end(),
                                         [&](std::string_view word) { return WidgetRules::containsCaseFolded(name, word); });
        if (matches) shown.push_back(int(i));
    }
    return shown;
}

// The width runs from the first cursor position to the content region's right edge; the clip
// bounds come from the inner clip rectangle.
CellRegion cellRegion(const ImGuiWindow& looks) {
    CellRegion region;
    region.originX = looks.DC.CursorStartPos.x;
    region.originY = looks.DC.CursorStartPos.y;
    region.width = looks.ContentRegionRect.Max.x - looks.DC.CursorStartPos.x;
    region.clipMinX = looks.InnerClipRect.Min.x;
    region.clipMinY = looks.InnerClipRect.Min.y;
    region.clipMaxX = looks.InnerClipRect.Max.x;
    region.clipMaxY = looks.InnerClipRect.Max.y;
    return region;
}

CellMetrics cellMetrics() {
    CellMetrics metrics;
    metrics.fontSize = ImGui::GetFontSize();
    metrics.cell = Widgets::units(128.0f);
    // The extra 6 units are the 3-unit gap above the name plus 3 units below it.
    metrics.cellHeight = metrics.cell + metrics.fontSize + Widgets::units(6.0f);
    metrics.spacingX = ImGui::GetStyle().ItemSpacing.x;
    metrics.spacingY = ImGui::GetStyle().ItemSpacing.y;
    metrics.headingGap = Widgets::units(4.0f);
    return metrics;
}

std::vector<CellPlace> placeCells(const std::vector<LookEntry>& list, const std::vector<int>& shown,
                                  const CellRegion& region, const CellMetrics& metrics) {
    // Each cell needs cell plus spacing, with no spacing after the last. For example, width 400,
    // spacing 8 and cell 128 give 408 / 136 = 3 columns, with a minimum of 1 when the window is
    // narrow.
    const int columns =
        std::max(1, int((region.width + metrics.spacingX) / (metrics.spacingX + metrics.cell)));
    // The cursor, where each line starts, and where the last cell ended.
    const float lineX = float(int(region.originX));
    float x = region.originX, y = region.originY;
    float lastRight = x, lastY = y;
    // A cell hovers and clips with half the spacing around it.
    const float padLeft = float(int(metrics.spacingX * 0.5f)), padTop = float(int(metrics.spacingY * 0.5f));
    std::vector<CellPlace> places;
    places.reserve(shown.size());
    int column = 0;
    for (size_t position = 0; position < shown.size(); ++position) {
        const LookCategory category = list[size_t(shown[position])].category;
        // A heading advances y by the heading gap and then by one font line, as the two items draw
        // lays out. A None-category start has no heading and moves nothing, but it still resets
        // column so a new row begins.
        if (startsHeading(list, shown, position) || position == 0) {
            if (LooksSection::categoryHeading(category)) {
                y = nextLine(y, metrics.headingGap, metrics.spacingY);
                y = nextLine(y, metrics.fontSize, metrics.spacingY);
                x = lineX;
            }
            column = 0;
        } else if (column != 0) {
            x = lastRight + metrics.spacingX;
            y = lastY;
        }
        CellPlace place;
        place.look = shown[position];
        place.x = x;
        place.y = y;
        // The hover rectangle extends by half the spacing on the left and top and by the rest on
        // the right and bottom. The comparisons are strict, so a rectangle that only touches the
        // clip edge is not visible.
        const float left = x - padLeft, top = y - padTop;
        const float right = x + metrics.cell + (metrics.spacingX - padLeft);
        const float bottom = y + metrics.cellHeight + (metrics.spacingY - padTop);
        place.visible = region.clipMinY < bottom && region.clipMaxY > top && region.clipMinX < right &&
                        region.clipMaxX > left;
        places.push_back(place);
        lastRight = x + metrics.cell;
        lastY = y;
        // By default the cursor drops to the next line after every cell, as it does after an ImGui
        // item; the same-line branch above undoes this within a row.
        x = lineX;
        y = nextLine(y, metrics.cellHeight, metrics.spacingY);
        // With 3 columns, column runs 0, 1, 2, 0, so the fourth cell starts a new row.
        column = (column + 1) % columns;
    }
    return places;
}

// A position out of range returns false, and None never heads a group. Otherwise the first shown
// entry, or any entry whose category differs from the previous shown entry, starts a heading.
bool startsHeading(const std::vector<LookEntry>& list, const std::vector<int>& shown, size_t position) {
    if (position >= shown.size()) return false;
    const LookCategory category = list[size_t(shown[position])].category;
    if (category == LookCategory::None) return false;
    return position == 0 || list[size_t(shown[position - 1])].category != category;
}

void handOffHover(LooksPanel& panel, AppState& state, const PaletteLibrary& library, double now, bool wheelMoved) {
    // -2 means no hover. While a picking tool is focused, the gallery's hover is ignored.
    const int hovered = FocusedTools::picking(state.focusedTool) ? -2 : panel.hoveredLook;
    panel.hoveredLook = -2;
    // A new candidate, or a wheel turn, restarts the dwell, so scrolling under a still pointer
    // waits again. For example, a hover starting at t = 1.00 becomes ready at 1.15.
    if (hovered != panel.hoverCandidate || wheelMoved) {
        panel.hoverCandidate = hovered;
        panel.hoverStart = now;
    }
    const bool ready = panel.hoverCandidate != -2 && now - panel.hoverStart >= hoverDwellSeconds;
    const TextureEntry* texture = activeTextureEntry(state.document);
    if (hovered == -2 || !texture) {
        LivePreviews::releasePreviewSlot(state.livePreviewView, PreviewSlot::LookGalleryHover);
        // Resetting previewedLook makes a return to the same look preview it again after the
        // dwell.
        panel.previewedLook = -2;
        return;
    }
    if (!ready || hovered == panel.previewedLook) return;
    const PreviewRequest request = LookThumbnails::makeLookPreviewEntry(*texture, library, panel.hoveredPreset);
    // previewedLook is set before the no-change check, so a look that adds nothing is not rebuilt
    // and rechecked every frame.
    panel.previewedLook = hovered;
    if (showsNothingNew(request, *texture, library)) {
        LivePreviews::releasePreviewSlot(state.livePreviewView, PreviewSlot::LookGalleryHover);
        return;
    }
    LivePreviewView& view = state.livePreviewView;
    // The request is copied into the gallery's own slot, marked requested and not held.
    LivePreviews::copyPreviewRequest(view.previewRequests[PreviewSlot::LookGalleryHover], request);
    view.previewRequested[PreviewSlot::LookGalleryHover] = true;
    view.previewHeld[PreviewSlot::LookGalleryHover] = false;
}

bool closesOnEscape(bool windowFocused, bool typing, bool escapePressed) {
    return windowFocused && !typing && escapePressed;
}

void update(LookGalleryState& gallery, LooksPanel& panel, Application& app) {
    LookThumbnails::Cache& cache = gallery.thumbnails;
    // The GPU hooks are filled in only when unset, so hooks set elsewhere are kept.
    if (!cache.upload) cache.upload = app.state.services.gpu.upload;
    if (!cache.unload) cache.unload = app.state.services.gpu.unload;
    // This must run before draw: it adopts finished renders and clears the old requests, so the
    // find calls made in draw build this frame's request list, and startPendingRender then
    // launches from it.
    LookThumbnails::updateLookThumbnails(cache, app.state.document);
    draw(gallery, panel, app);
    LookThumbnails::startPendingRender(cache);
    handOffHover(panel, app.state, app.paletteLibrary, Clock::now(), ImGui::GetIO().MouseWheel != 0.0f);
}

void shutdown(LookGalleryState& gallery) { LookThumbnails::shutdown(gallery.thumbnails); }

}  // namespace LookGallery
