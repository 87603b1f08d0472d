// Drawing the GIF Export window: the preview with its transport, the
// Frames section (playback range or slicing), the effects, the output
// settings and the export buttons. Reads the record and calls the logic.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include <imgui.h>

#include "app/state/app_state.h"
#include "app/state/gpu_texture_cache.h"
#include "app/state/status_prompts.h"
#include "platform/choice_table.h"
#include "platform/image_limits.h"
#include "platform/text.h"
#include "tools/gif_export/gif_export_panel.h"
#include "ui/widgets.h"

namespace GifExportPanel {

namespace {

using Widgets::unit;

// The Playback combo: the frames over and over, or forward and then back.
enum class PlaybackOrder : uint8_t { Loop, PingPong };
// Each entry pairs a PlaybackOrder with its combo label; choiceRow shows these labels and writes
// the chosen enum value back.
constexpr ChoiceTable::Choice<PlaybackOrder> playbackOrders[] = {
    {PlaybackOrder::Loop, "Loop"},
    {PlaybackOrder::PingPong, "Ping-pong"},
};
// Stops the build if an entry is moved out of the enum's value order.
static_assert(ChoiceTable::inNumberOrder(playbackOrders), "the playback orders are out of number order");

// ImGui::Image takes an ImTextureID, so the integer texture id goes through intptr_t first to
// widen it to pointer size before the cast.
ImTextureID gifPreviewTextureId(const Texture2D& texture) {
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture.id));
}

// Used for the Frames, Effects and Output headings: a gap, the translated title, then a rule
// across the panel.
void gifSectionTitle(const char* title) {
    ImGui::Spacing();
    ImGui::TextUnformatted(tr(title));
    ImGui::Separator();
}

// Draws wrapped text in the disabled-text colour; the push and pop must stay paired or later text
// keeps the dim colour.
void gifDimWrapped(const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

// Shows the seek buttons, play/pause, a frame or build-progress label with the frame's timing, and
// a timeline slider; every seek goes through seekFrame.
void drawTransport(GifExportPanelState& panel, AppState& state) {
    int count = 0;
    {
        // The built frames are only read under framesMutex, and the lock is held just long enough
        // to take their count.
        std::lock_guard<std::mutex> lock(panel.framesMutex);
        count = panel.frames ? int(panel.frames->frames.size()) : 0;
    }
    const bool haveFrames = count > 0;
    // With nothing built yet, the count falls back to the requested frame count, so the label
    // still shows a total while the seek buttons stay disabled.
    if (!haveFrames) count = panel.effects.frameCount;
    const ImVec2 size(30.0f * unit(), 0.0f);
    ImGui::BeginDisabled(!haveFrames);
    if (ImGui::Button("|<", size)) seekFrame(panel, state.document, state.services, 0);
    Widgets::helpTooltip("First frame");
    ImGui::SameLine();
    if (ImGui::Button("<", size)) seekFrame(panel, state.document, state.services, panel.currentFrame - 1);
    Widgets::helpTooltip("Previous frame");
    ImGui::EndDisabled();
    ImGui::SameLine();
    // The "###playpause" suffix keeps one ImGui ID while the visible label switches between pause
    // and play, so the button keeps its state across a toggle.
    if (ImGui::Button(panel.playing ? "||###playpause" : ">###playpause", size)) togglePlaying(panel, state.document,
                                                                                               state.services);
    Widgets::helpTooltip(panel.playing ? "Pause preview" : "Play preview");
    ImGui::SameLine();
    ImGui::BeginDisabled(!haveFrames);
    if (ImGui::Button(">", size)) seekFrame(panel, state.document, state.services, panel.currentFrame + 1);
    Widgets::helpTooltip("Next frame");
    ImGui::SameLine();
    if (ImGui::Button(">|", size)) seekFrame(panel, state.document, state.services, count - 1);
    Widgets::helpTooltip("Last frame");
    ImGui::EndDisabled();
    ImGui::SameLine();
    // While frames are building, the label shows build progress from the atomic counters instead
    // of the current frame.
    if (panel.building.load()) {
        ImGui::TextUnformatted(
            formatText("Building %d/%d", panel.builtCount.load(), panel.buildTotal.load()).c_str());
    } else {
        // The min keeps the label from passing the total: with currentFrame 9 and count 5 it reads
        // "Frame 5/5".
        ImGui::TextUnformatted(formatText("Frame %d/%d", std::min(panel.currentFrame + 1, count), count).c_str());
        std::string timing;
        {
            std::lock_guard<std::mutex> lock(panel.framesMutex);
            // The current frame's own delay is shown only when currentFrame indexes the playback
            // list; otherwise timing stays empty and the FPS setting is shown instead.
            if (panel.currentFrame >= 0 && panel.currentFrame < int(panel.playback.size()))
                timing = formatText(
                    "  %s",
                    formatText("%d ms", effectiveDelayMs(panel.playback[size_t(panel.currentFrame)].delayMs)).c_str());
        }
        if (timing.empty()) timing = formatText("  %d FPS", panel.effects.fps);
        // The item spacing is counted in, so sameLineIfFits keeps the timing on the label's row
        // only when both fit and wraps it otherwise.
        const float needed = ImGui::GetStyle().ItemSpacing.x + ImGui::CalcTextSize(timing.c_str()).x;
        Widgets::sameLineIfFits(needed);
        ImGui::TextUnformatted(timing.c_str());
    }
    // A timeline needs at least two frames. The slider is 1-based, so seeking subtracts one.
    if (haveFrames && count > 1) {
        // Clamps the shown position into 1..count: with count 5 and currentFrame 7 it shows 5.
        int shown = std::min(count - 1, panel.currentFrame) + 1;
        ImGui::SetNextItemWidth(-1.0f);
        if (Widgets::sliderIntCustom("##timeline", shown, 1, count, "%d", 0)) seekFrame(panel, state.document,
                                                                                        state.services, shown - 1);
    }
}

// Draws the preview texture centred, as wide as the pane and no taller than maxHeight when
// maxHeight is positive, keeping the texture's aspect ratio.
void drawPreview(GifExportPanelState& panel, float maxHeight) {
    const Texture2D& texture = panel.previewTexture;
    if (texture.id == 0 || texture.width <= 0 || texture.height <= 0) {
        // A stopped cache says why on the message line under the buttons.
        if (panel.stopReason.empty()) gifDimWrapped(tr("Load an image or model to preview"));
        return;
    }
    // Fits the width first, then caps the height. A 200x100 texture in a 400-wide pane gives
    // 400x200; with maxHeight 150 it becomes 150 high and 300 wide.
    const float available = ImGui::GetContentRegionAvail().x;
    float width = available;
    float height = available * float(texture.height) / float(texture.width);
    if (maxHeight > 0.0f && height > maxHeight) {
        height = maxHeight;
        width = maxHeight * float(texture.width) / float(texture.height);
    }
    // Whole pixels keep the nearest-filtered preview from blurring across half pixels.
    width = std::floor(width);
    height = std::floor(height);
    // Centres the image. The max stops a negative offset when the image is as wide as the pane.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (available - width) * 0.5f));
    ImGui::Image(gifPreviewTextureId(texture), ImVec2(width, height));
}

// Edits the range, step, order and speed of an animated source and prints the resulting frame
// count and length. Nothing is drawn without a source.
void drawPlaybackControls(GifExportPanelState& panel) {
    if (!panel.source) return;
    const int count = int(panel.source->frames.size());
    PlaybackOptions& options = panel.playbackOptions;
    bool changed = false;
    // The sliders are 1-based while the options are 0-based.
    int first = options.firstFrame + 1;
    if (Widgets::sliderRow("First frame", first, 1, count, 1, "%d",
                           "Frames before this one are left out.")) {
        options.firstFrame = first - 1;
        // Moving First past a set Last drags Last along, so the range never inverts.
        if (options.lastFrame >= 0 && options.lastFrame < options.firstFrame) options.lastFrame = options.firstFrame;
        changed = true;
    }
    // A negative lastFrame means the range runs through the final frame, so the slider shows
    // count.
    int last = (options.lastFrame < 0 ? count - 1 : options.lastFrame) + 1;
    if (Widgets::sliderRow("Last frame", last, 1, count, count, "%d",
                           "Frames after this one are left out.")) {
        options.lastFrame = last - 1;
        // Moving Last before First drags First back to it.
        if (options.firstFrame > options.lastFrame) options.firstFrame = options.lastFrame;
        changed = true;
    }
    if (Widgets::sliderRow("Frame step", options.step, 1, 16, 1, "%d",
                           "Keeps every nth frame. The total time stays the same."))
        changed = true;
    PlaybackOrder order = options.pingPong ? PlaybackOrder::PingPong : PlaybackOrder::Loop;
    if (Widgets::choiceRow("Playback", order, playbackOrders, "Ping-pong plays forward, then back.")) {
        options.pingPong = order == PlaybackOrder::PingPong;
        changed = true;
    }
    float speed = options.speed;
    // Speed goes through applySpeed instead of setting changed, so the cache is not invalidated
    // here for a speed change.
    if (Widgets::sliderRow("Speed", speed, 0.1f, 4.0f, 1.0f, "%.2fx", "Scales every frame's delay."))
        applySpeed(panel, speed);
    // Range, step and order changes all change which frames are output, so one invalidation after
    // all the rows covers them.
    if (changed) invalidateCache(panel, false);
    int frames = 0;
    double seconds = 0.0;
    playbackSummary(panel, frames, seconds);
    gifDimWrapped(formatText("Output frames: %d. Length: %.2f s.", frames, seconds));
}

// Two number fields whose typing is applied when they are left or Enter is
// pressed.
bool gifIntPair(GifExportPanelState& panel, SliceField field, const char* label, const char* help, const char* id,
                SlicePairRefs pair) {
    // Rows hidden by the settings search draw nothing and report no change.
    if (!Widgets::rowMatchesSearch(label, help)) return false;
    Widgets::labelColumn(trLabel(label), help, false, nullptr);
    std::array<int, 2> typed{};
    // The fields show the draft's pending text if one exists, otherwise the pair's values, as
    // chosen by sliceFieldShown.
    sliceFieldShown(panel.sliceDraft, field, pair.a, pair.b, typed.data());
    ImGui::SetNextItemWidth(-1.0f);
    // Typing only updates the draft. The recipe values in pair are written later, by
    // sliceFieldFrame.
    if (ImGui::InputInt2(id, typed.data())) sliceFieldTyped(panel.sliceDraft, field, typed);
    // Left before Held: a frame may report both, and leaving applies.
    const SliceFieldKeys keys = ImGui::IsItemDeactivated() ? SliceFieldKeys::Left
                                : ImGui::IsItemActive()    ? SliceFieldKeys::Held
                                                           : SliceFieldKeys::Away;
    // sliceFieldFrame decides from the key state whether to write the draft into pair, and its
    // result is returned.
    return sliceFieldFrame(panel.sliceDraft, field, keys, pair);
}

// The sheet fitted in a box, with every cell of a valid grid outlined.
void drawSheetPreview(const AppState& state, const TextureEntry& entry, const FrameRecipe& grid,
                      const SheetGrid* cells) {
    // Nothing is drawn without an uploaded source texture or with a sheet of zero size.
    const GpuTexturePair* gpu = GpuTextures::find(state.services.gpuTextures, entry.id);
    const int sheetWidth = entry.source.image.width;
    const int sheetHeight = entry.source.image.height;
    if (!gpu || gpu->source.id == 0 || sheetWidth <= 0 || sheetHeight <= 0) return;
    // Fits the sheet into a box at most 280 units wide (or the pane's width) and 200 units tall. A
    // 512x256 sheet at unit 1 first scales by 200/256, which makes it 400 wide; that exceeds 280,
    // so it scales by 280/512 instead and shows 280x140.
    const float boxWidth = std::min(280.0f * unit(), ImGui::GetContentRegionAvail().x);
    float shownHeight = 200.0f * unit();
    float scale = shownHeight / float(sheetHeight);
    if (float(sheetWidth) * scale > boxWidth) {
        scale = boxWidth / float(sheetWidth);
        shownHeight = float(sheetHeight) * scale;
    }
    const float shownWidth = std::floor(float(sheetWidth) * scale);
    shownHeight = std::floor(shownHeight);
    // The top-left corner is taken before the image is drawn, so the outlines line up with the
    // image on screen.
    const ImVec2 topLeft = ImGui::GetCursorScreenPos();
    ImGui::Image(gifPreviewTextureId(gpu->source), ImVec2(shownWidth, shownHeight));
    // An invalid grid shows only the sheet, with no outlines.
    if (!cells) return;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 outline = IM_COL32(64, 220, 255, 220);
    // sliceOutlines returns the cells already multiplied by the display scale. A filled cell gets
    // a translucent fill under its outline.
    for (const SheetOutline& cell : sliceOutlines(grid, *cells, scale)) {
        const ImVec2 from(topLeft.x + cell.x, topLeft.y + cell.y);
        const ImVec2 to(from.x + cell.width, from.y + cell.height);
        if (cell.filled) draw->AddRectFilled(from, to, IM_COL32(64, 220, 255, 70));
        draw->AddRect(from, to, outline, 0.0f, 0, 1.0f);
    }
}

void drawSliceSection(GifExportPanelState& panel, AppState& state, const TextureEntry& entry) {
    // Returns when the collapsible header is closed.
    if (!Widgets::persistentSectionHeader(trLabel("Slice sprite sheet###slicesheet"), false)) return;
    FrameRecipe& recipe = panel.sliceRecipe;
    const char* ways[] = {tr("Columns and rows"), tr("Cell size")};
    // The combo works on an int, and the result is written back to sliceBy every frame.
    int sliceBy = int(panel.sliceBy);
    Widgets::comboRow("Divide by", sliceBy, ways, 2, nullptr);
    panel.sliceBy = SliceBy(sliceBy);
    if (panel.sliceBy == SliceBy::ColumnsAndRows) {
        if (recipe.columns < 1) recipe.columns = 4;
        if (recipe.rows < 1) recipe.rows = 4;
        // Each pair carries its two values and their allowed range: 1 to 65535 here, 0 to 65535
        // for the gap and margin.
        gifIntPair(panel, SliceField::Grid, "Columns, rows", "Cells across and down.", "##slicegrid",
                   {recipe.columns, recipe.rows, 1, 65535});
    } else {
        if (recipe.cellWidth < 1) recipe.cellWidth = 32;
        if (recipe.cellHeight < 1) recipe.cellHeight = 32;
        gifIntPair(panel, SliceField::Cell, "Cell width, height", "Size of one frame in pixels.", "##slicecell",
                   {recipe.cellWidth, recipe.cellHeight, 1, 65535});
    }
    gifIntPair(panel, SliceField::Gap, "Gap X, Y", "Pixels between cells.", "##slicegap",
               {recipe.gapX, recipe.gapY, 0, 65535});
    gifIntPair(panel, SliceField::Margin, "Margin X, Y", "Pixels around the whole grid.", "##slicemargin",
               {recipe.marginX, recipe.marginY, 0, 65535});
    Widgets::sliderRow("Frame delay", recipe.delayMs, 10, 1000, 100, "%d ms",
                       "How long each frame shows.");
    Widgets::checkboxRow("Skip empty cells", recipe.skipEmpty,
                         "Leaves out cells with nothing visible, such as the end of the last row.");
    // The recipe is reduced to the fields that matter for the chosen way of dividing, then checked
    // against the sheet's size. That check fills cells, or an error message when the grid is
    // invalid.
    const FrameRecipe grid = sliceGridRecipe(recipe, panel.sliceBy);
    SheetGrid cells;
    std::string error;
    const bool valid = checkSliceGrid(entry.source.image.width, entry.source.image.height, grid, cells, error);
    drawSheetPreview(state, entry, grid, valid ? &cells : nullptr);
    if (valid) gifDimWrapped(formatText("Cells: %d. Each is %d x %d.", cells.columns * cells.rows, cells.cellWidth,
                                        cells.cellHeight));
    else gifDimWrapped(error);
    // A valid future means a slice is still running, so Slice stays disabled until it is polled
    // away.
    const bool sliceRunning = panel.sliceTask.valid();
    ImGui::BeginDisabled(!valid || sliceRunning);
    if (ImGui::Button(trLabel("Slice"))) startSlice(panel, state.document, state.status, grid);
    ImGui::EndDisabled();
}

// Shows playback controls for an animated entry, or the slicing and frame-file controls for a
// still image. Any other entry, or having no entry, shows nothing.
void drawFramesSection(GifExportPanelState& panel, AppState& state, UndoHistory& history) {
    const TextureEntry* entry = activeTextureEntry(state.document);
    if (!entry) return;
    const bool animated = entry->frames != nullptr;
    if (!state.document.isImage && !animated) return;
    gifSectionTitle("Frames");
    if (animated) {
        drawPlaybackControls(panel);
        // The && means the noise checkbox is only drawn, and can only invalidate, when the entry
        // has artifact noise.
        if (entry->edit.settings.artifactNoise > 0.0f &&
            Widgets::checkboxRow("New noise each frame", panel.newNoiseEachFrame,
                                 "Off keeps one noise pattern on all frames."))
            invalidateCache(panel, false);
        // The way back to the whole image is offered only when the entry kept its image from
        // before slicing.
        if (keepsImageBeforeSlice(*entry)) {
            if (ImGui::Button(trLabel("Use the whole image")))
                useWholeImage(panel, state.document, state.services, history);
            Widgets::helpTooltip("Goes back to the image before it was sliced.");
        }
        return;
    }
    drawSliceSection(panel, state, *entry);
    if (ImGui::Button(trLabel("Frames from files..."))) chooseFrameFiles(panel, state.requests, state.services);
    Widgets::helpTooltip("Choose several numbered images. They open as one animation, in number order.");
    Widgets::sliderRow("File frame delay", panel.fileFrameDelayMs, 10, 1000, 100, "%d ms",
                       "How long each frame from files shows.");
}

void drawEffectToggles(GifExportPanelState& panel) {
    gifSectionTitle("Effects");
    AnimationEffectSettings& e = panel.effects;
    struct Toggle {
        const char* label;
        bool* value;
        const char* description;
    };
    // Drives the six effect checkboxes from one table; each entry points at the bool it toggles.
    const Toggle toggles[] = {
        {"Glitch", &e.glitchEnabled, "Row displacement, channel splitting, and block corruption"},
        {"CRT", &e.crtEnabled, "Scanlines, barrel distortion, vignette, and flicker"},
        {"Cycle", &e.cycleEnabled, "Animated hue rotation through the color wheel"},
        {"Ghost", &e.ghostEnabled, "Fading afterimage trails from previous frames"},
        {"Dither", &e.ditherEnabled, "Animated ordered dither shimmer using Bayer patterns"},
        {"Chromatic", &e.chromaticEnabled, "Pulsing red/blue channel separation"},
    };
    const float gap = 12.0f * unit();
    bool first = true;
    for (const Toggle& toggle : toggles) {
        // After the first checkbox, each one joins the previous row only if its width plus the gap
        // still fits.
        if (!first) Widgets::sameLineIfFits(Widgets::checkboxWidth(toggle.label), gap);
        first = false;
        if (Widgets::styledCheckbox(toggle.label, *toggle.value)) invalidateCache(panel, false);
        if (ImGui::IsItemHovered()) Widgets::tooltipText(tr(toggle.description));
    }
}

void drawEffectSettings(GifExportPanelState& panel) {
    AnimationEffectSettings& e = panel.effects;
    bool changed = false;
    // Every slider reports into changed, so one invalidation at the end covers all edits. A
    // section is drawn only when its effect is on and its header is open.
    const auto floatRow = [&](const char* label, float& value, float low, float high, float def, const char* help,
                              const char* format = "%.2f") {
        changed |= Widgets::sliderRow(label, value, low, high, def, format, help);
    };
    if (e.glitchEnabled && Widgets::persistentSectionHeader(trLabel("Glitch Settings###glitchsettings"), true)) {
        floatRow("Intensity##glitch", e.glitch.intensity, 0, 1, 0.5f, "How far rows shift sideways.");
        floatRow("Speed##glitch", e.glitch.speed, 0.1f, 5, 1.0f, "How fast the pattern changes between frames.");
        floatRow("Block Corruption", e.glitch.blockCorruption, 0, 1, 0.3f,
                 "Chance of a block being copied from elsewhere.");
        floatRow("Channel Split", e.glitch.channelSplit, 0, 1, 0.5f, "Moves red and blue in opposite directions.");
    }
    if (e.crtEnabled && Widgets::persistentSectionHeader(trLabel("CRT Settings###crtsettings"), true)) {
        floatRow("Scanlines##crt", e.crt.scanlines, 0, 1, 0.5f, "Darkens every other row.");
        floatRow("Curvature##crt", e.crt.curvature, 0, 1, 0.3f, "Curves the image like a CRT screen.");
        floatRow("Vignette##crt", e.crt.vignette, 0, 1, 0.3f, "Darkens the edges and corners.");
        floatRow("Phosphor Glow##crt", e.crt.phosphorGlow, 0, 1, 0.2f, "Brightens the rows between scanlines.");
        floatRow("Flicker##crt", e.crt.flicker, 0, 1, 0.1f, "Brightness changes between frames.");
    }
    if (e.cycleEnabled && Widgets::persistentSectionHeader(trLabel("Cycle Settings###cyclesettings"), true)) {
        floatRow("Speed##cycle", e.cycle.speed, 0.1f, 5, 1.0f,
                 "Hue turns over the animation. Rounds to whole cycles so the GIF loops.");
        floatRow("Range##cycle", e.cycle.range, 0, 1, 1.0f, "How far around the color wheel. 1 is all the way.");
        changed |= Widgets::checkboxRow("Palette rotation##cycle", e.cycle.paletteRotation,
                                        "Rotates through the texture's palette instead of shifting hue.");
    }
    if (e.ghostEnabled && Widgets::persistentSectionHeader(trLabel("Ghost Settings###ghostsettings"), true)) {
        floatRow("Trail Opacity##ghost", e.ghost.trailOpacity, 0, 1, 0.5f, "How visible the trails are.");
        changed |= Widgets::sliderRow("Trail Length##ghost", e.ghost.trailLength, 1, 8, 3, "%d",
                                      "Earlier frames shown as trails.");
        floatRow("Decay##ghost", e.ghost.decay, 0.1f, 1, 0.6f, "Lower fades faster.");
        floatRow("Offset X##ghost", e.ghost.offsetX, -10, 10, 2.0f, "Pixels sideways per trail step.");
        floatRow("Offset Y##ghost", e.ghost.offsetY, -10, 10, 1.0f, "Pixels down per trail step.");
    }
    if (e.ditherEnabled && Widgets::persistentSectionHeader(trLabel("Dither Settings###dithersettings"), true)) {
        floatRow("Intensity##dither", e.dither.intensity, 0, 1, 0.5f, "Strength of the dither noise.");
        floatRow("Speed##dither", e.dither.speed, 0.1f, 5, 1.0f,
                 "How fast the pattern scrolls. Rounds to whole cycles so the GIF loops.");
        int pattern = e.dither.patternSize < 3 ? 0 : e.dither.patternSize < 5 ? 1 : 2;
        const char* sizes[] = {"2 x 2", "4 x 4", "8 x 8"};
        if (Widgets::comboRow("Pattern size##dither", pattern, sizes, 3, "Bayer matrix size.")) {
            e.dither.patternSize = pattern == 0 ? 2 : pattern == 1 ? 4 : 8;
            changed = true;
        }
    }
    if (e.chromaticEnabled &&
        Widgets::persistentSectionHeader(trLabel("Chromatic Settings###chromaticsettings"), true)) {
        floatRow("Max Offset##chroma", e.chromatic.maxOffset, 0, 10, 3.0f, "Pixels red and blue move at most.");
        floatRow("Speed##chroma", e.chromatic.speed, 0.1f, 5, 1.0f,
                 "How fast it pulses. Rounds to whole cycles so the GIF loops.");
        floatRow("Angle##chroma", e.chromatic.angle, 0, 360, 0.0f, "Direction in degrees. 0 is sideways.", "%.0f");
        changed |= Widgets::checkboxRow("Pulsing##chroma", e.chromatic.pulsing,
                                        "Off keeps the offset constant.");
    }
    if (changed) invalidateCache(panel, false);
}

void drawOutputSection(GifExportPanelState& panel, AppState& state) {
    gifSectionTitle("Output");
    // Index 1 means Source and 0 any other size. Picking 0 sets ExportSize::Native, which the
    // combo labels "Output".
    int size = state.exportOptions.size == ExportSize::Source ? 1 : 0;
    const char* sizes[] = {tr("Output"), tr("Source")};
    if (Widgets::comboRow("Export size", size, sizes, 2,
                          "Output keeps one pixel per block. Source keeps the original size."))
        setExportSize(panel, state.document, state.exportOptions, size == 1 ? ExportSize::Source : ExportSize::Native);
    // The scale only applies when the export is not at the source size.
    if (state.exportOptions.size != ExportSize::Source) {
        const int scales[] = {1, 2, 4, 8};
        int index = 0;
        // A scale missing from the list leaves index 0, so it shows as 1x until changed.
        for (int i = 0; i < 4; ++i)
            if (scales[i] == state.exportOptions.scale) index = i;
        const char* labels[] = {"1x", "2x", "4x", "8x"};
        if (Widgets::comboRow("Export scale", index, labels, 4,
                              "Multiplies the file's size. Pixels stay sharp.")) {
            state.exportOptions.scale = scales[index];
            // The scale is stored with the document, so changing it marks the document dirty, but
            // it does not invalidate the preview cache.
            state.document.dirty = true;
        }
    }
    bool changed = false;
    // Frame count and FPS are only asked for a still image; an animated source supplies its own
    // frames and timing.
    if (!panel.source) {
        changed |= Widgets::sliderRow("Frames", panel.effects.frameCount, 2, maxStillFrames, 30, "%d",
                                      "More frames make a larger file.");
        changed |= Widgets::sliderRow("FPS", panel.effects.fps, 1, 30, 10, "%d",
                                      "Some viewers limit high values.");
    }
    changed |= Widgets::sliderRow("Loop count", panel.effects.loopCount, 0, 10, 0,
                                  panel.effects.loopCount == 0 ? tr("Forever") : "%d",
                                  "Times the GIF plays. 0 loops forever.");
    // Sheet columns only affect the sheet export, so a change here does not invalidate the cache.
    Widgets::sliderRow("Sheet columns", panel.sheetColumns, 1, 16, 6, "%d", nullptr);
    if (changed) invalidateCache(panel, false);
}

// Where the export buttons stand: GIF beside APNG and PNGs beside Sheet,
// half the width each, when both labels of the pair fit there; else each of
// the pair on a full-width row. Translated labels can be twice as long as
// the English ones, so a pair may need two rows.
struct ExportButtonRows {
    std::array<bool, 2> pairShares{};  // GIF and APNG, PNGs and Sheet
    float half = 0.0f;                 // the width of a button that shares its row
    // Between 2 and 4, since each pair takes one row or two.
    int rows = 0;
    float height = 0.0f;  // of all rows, the spacing between them included
};

// Each pair shares a row when its wider label fits in half the width. With available 300 and
// spacing 8, half is 146, so a pair shares if both buttons are at most 146 wide.
ExportButtonRows exportButtonRows(float available) {
    const char* pairs[2][2] = {{"Export GIF...", "Export APNG..."}, {"Export PNGs...", "Export Sheet..."}};
    const ImGuiStyle& style = ImGui::GetStyle();
    ExportButtonRows layout;
    layout.half = (available - style.ItemSpacing.x) * 0.5f;
    for (size_t pair = 0; pair < 2; ++pair) {
        const float widest = std::max(Widgets::buttonWidth(pairs[pair][0]), Widgets::buttonWidth(pairs[pair][1]));
        layout.pairShares[pair] = layout.half >= widest;
        layout.rows += layout.pairShares[pair] ? 1 : 2;
    }
    // Row heights plus the gaps between rows: 3 rows of height 20 with spacing 4 give 60 + 8 = 68.
    layout.height = float(layout.rows) * ImGui::GetFrameHeight() + float(layout.rows - 1) * style.ItemSpacing.y;
    return layout;
}

void drawExportButtons(GifExportPanelState& panel, AppState& state, const PaletteLibrary& library) {
    // The error message is read before the buttons so it can be shown below them even while they
    // are disabled.
    const bool enabled = exportButtonsEnabled(panel, state.document, state.exportJob);
    const std::string message = errorText(panel);
    const float available = ImGui::GetContentRegionAvail().x;
    const ExportButtonRows layout = exportButtonRows(available);
    // A button that shares its row takes the half width; otherwise it fills the row.
    const auto size = [&](size_t pair) { return ImVec2(layout.pairShares[pair] ? layout.half : available, 0.0f); };
    ImGui::BeginDisabled(!enabled);
    // Records which button was pressed. The export is requested after EndDisabled, once the whole
    // group has been drawn.
    std::optional<AnimationExportKind> pressed;
    if (Widgets::accentButton("Export GIF...", size(0))) pressed = AnimationExportKind::Gif;
    // SameLine is used only when the pair shares a row, so the next button either sits beside this
    // one or starts a new row.
    if (layout.pairShares[0]) ImGui::SameLine();
    if (ImGui::Button(trLabel("Export APNG..."), size(0))) pressed = AnimationExportKind::Apng;
    Widgets::helpTooltip("Keeps every color and partial alpha.");
    if (ImGui::Button(trLabel("Export PNGs..."), size(1))) pressed = AnimationExportKind::PngSequence;
    Widgets::helpTooltip("One numbered PNG per frame, beside the name you choose.");
    if (layout.pairShares[1]) ImGui::SameLine();
    if (ImGui::Button(trLabel("Export Sheet..."), size(1))) pressed = AnimationExportKind::SpriteSheet;
    Widgets::helpTooltip("One PNG of all frames, with a JSON in Aseprite's hash layout.");
    ImGui::EndDisabled();
    if (!message.empty()) gifDimWrapped(message);
    if (pressed)
        requestExport(panel, state.document, state.exportOptions, state.services, state.status, library, *pressed);
}

// Frames, effects and output, in both layouts.
void drawSettingsSections(GifExportPanelState& panel, AppState& state, UndoHistory& history) {
    drawFramesSection(panel, state, history);
    ImGui::Spacing();
    drawEffectToggles(panel);
    ImGui::Spacing();
    drawEffectSettings(panel);
    ImGui::Spacing();
    drawOutputSection(panel, state);
}

}  // namespace

// Opens the window, polls and updates the panel, then lays it out as two side-by-side panes or as
// one stacked column, depending on width.
void draw(GifExportPanelState& panel, AppState& state, PaletteLibrary& library, UndoHistory& history) {
    const float u = unit();
    Widgets::setNextWindowDefaultRectTopLeft(760.0f, 560.0f);
    // The show request is consumed once: it focuses the window this frame and is then cleared.
    const bool showRequest = state.requests.showGifExportRequest;
    if (showRequest) ImGui::SetNextWindowFocus();
    state.requests.showGifExportRequest = false;
    const bool visible = ImGui::Begin(trLabel("GIF Export###GIF Export"), &state.windows.gifExportOpen);
    // Collapsed or clipped: no poll, no update, no playback this frame,
    // unless an export waits, which is served all the same.
    if (!visible) {
        ImGui::End();
        // A hidden window still serves a waiting export, so that export is not held up while the
        // window is collapsed.
        if (panel.exportWaiting) update(panel, state, library);
        return;
    }
    // The slice job is polled and the panel updated before anything is drawn, so this frame shows
    // their results.
    pollSliceJob(panel, textureEditRefs(state, history), documentSettingsRefs(state), state.services, library);
    update(panel, state, library);
    const ImVec2 available = ImGui::GetContentRegionAvail();
    // At 640 units or wider, the preview pane takes 58% of the width and the settings take the
    // rest.
    if (available.x >= 640.0f * u) {
        const float previewWidth = std::floor(available.x * 0.58f);
        if (ImGui::BeginChild("##gifpreviewpane", ImVec2(previewWidth, available.y), true)) {
            drawTransport(panel, state);
            ImGui::Spacing();
            // The buttons, in as many rows as their labels need, and one line
            // of message fit below; a longer message takes room from the preview.
            const ImVec2 room = ImGui::GetContentRegionAvail();
            const std::string message = errorText(panel);
            // At least one line is reserved even with no message, so a one-line message appearing
            // does not shrink the preview.
            const float messageHeight = std::max(
                ImGui::GetTextLineHeight(),
                message.empty() ? 0.0f : ImGui::CalcTextSize(message.c_str(), nullptr, false, room.x).y);
            // The spacing after the preview, after ImGui::Spacing(), before the message.
            const float below =
                exportButtonRows(room.x).height + messageHeight + 3.0f * ImGui::GetStyle().ItemSpacing.y;
            // The preview gets what is left after the buttons and message, but never less than 200
            // units.
            drawPreview(panel, std::max(room.y - below, 200.0f * u));
            ImGui::Spacing();
            drawExportButtons(panel, state, library);
        }
        // EndChild is called whether or not BeginChild returned true, as ImGui requires.
        ImGui::EndChild();
        ImGui::SameLine();
        // The settings pane fills the width left after the preview pane and the spacing between
        // them.
        const float rest = available.x - previewWidth - ImGui::GetStyle().ItemSpacing.x;
        if (ImGui::BeginChild("##gifinspector", ImVec2(rest, available.y), true)) {
            drawSettingsSections(panel, state, history);
        }
        ImGui::EndChild();
    } else {
        drawTransport(panel, state);
        ImGui::Spacing();
        // In the narrow layout the preview is capped at 42% of the height, but allowed at least
        // 180 units.
        drawPreview(panel, std::max(0.42f * available.y, 180.0f * u));
        ImGui::Spacing();
        drawSettingsSections(panel, state, history);
        ImGui::Spacing();
        drawExportButtons(panel, state, library);
    }
    ImGui::End();
}

}  // namespace GifExportPanel
