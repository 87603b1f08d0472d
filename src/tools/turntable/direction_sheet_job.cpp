/*
 * Builds a direction sheet of the open model on the UI thread, spreading the work over several
 * frames. `start` copies the section's choices into a job, then `poll` advances it each frame. In
 * the Measuring phase the job grows model-space bounds over every pose it will show. `frameCamera`
 * then fits one camera to all directions, and the Rendering phase draws and copies cells into a
 * single RGBA buffer. `finish` hands that buffer to the background export, and `clearJob` returns
 * the shared 3D view to normal posing.
 */
#include "tools/turntable/direction_sheet_job.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "app/jobs/background_export.h"
#include "app/jobs/failed_results.h"
#include "app/state/app_services.h"
#include "app/state/status_prompts.h"
#include "app/view/clip_playback.h"
#include "core/retro_preview_settings.h"
#include "doc/document.h"
#include "io/png_encoder.h"
#include "io/safe_file.h"
#include "io/sprite_atlas.h"
#include "models/anim_pose.h"
#include "models/anim_rig.h"
#include "models/model.h"
#include "models/model_math.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/trace_log.h"
#include "tools/turntable/turntable_exports.h"
#include "ui/model_view.h"
#include "ui/retro_preview_renderer.h"
#include "ui/widgets.h"

namespace DirectionSheet {

namespace {

// Indexed by the Directions combo's position, so its labels 1, 4, 8, 16 and 36 map to these
// counts.
constexpr int directionCounts[] = {1, 4, 8, 16, 36};
// Pi divided by 180.
constexpr float degreesToRadians = 0.017453292f;

void stop(ModelViewPanel& view, StatusLine& status, DirectionSheetJob& job, const char* message) {
    clearJob(view, job);
    setStatus(status, message, StatusKind::Warning);
}

// The count is limited by both the array length and `vertexCount`, and a negative `vertexCount`
// gives zero. For example, 30 floats with `vertexCount` 12 measures 10 vertices.
void growByMesh(DirectionSheetJob& job, const Models::VertexArray<float>& positions, int vertexCount) {
    const size_t count = std::min(positions.size() / 3, size_t(std::max(0, vertexCount)));
    for (size_t v = 0; v < count; ++v) growBounds(job, positions[v * 3], positions[v * 3 + 1], positions[v * 3 + 2]);
}

void growByBindPositions(DirectionSheetJob& job, const Models::Model& model) {
    for (const Models::Mesh& mesh : model.meshes) growByMesh(job, mesh.positions, mesh.vertexCount);
}

// Target, distance and view size from the measured bounds.
void frameCamera(ModelViewPanel& view, const Models::Model& model, DirectionSheetJob& job) {
    // The eight corners of the model-space box are transformed and re-boxed in world space. This
    // keeps the framing correct under rotation or scale in `model.transform`.
    Vec3 low{INFINITY, INFINITY, INFINITY}, high{-INFINITY, -INFINITY, -INFINITY};
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p{corner & 1 ? job.boundsMax.x : job.boundsMin.x, corner & 2 ? job.boundsMax.y : job.boundsMin.y,
                     corner & 4 ? job.boundsMax.z : job.boundsMin.z};
        const Vec3 w = ModelMath::transformPoint(p, model.transform);
        low = {std::min(low.x, w.x), std::min(low.y, w.y), std::min(low.z, w.z)};
        high = {std::max(high.x, w.x), std::max(high.y, w.y), std::max(high.z, w.z)};
    }
    job.target = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    const float hx = (high.x - low.x) / 2, hy = (high.y - low.y) / 2, hz = (high.z - low.z) / 2;
    // The radius is the half-diagonal of the world box, floored so a single-point model still
    // gives a non-zero distance.
    const float radius = std::max(0.0001f, std::sqrt(hx * hx + hy * hy + hz * hz));
    if (job.settings.orthographic) {
        const float el = job.settings.elevation * degreesToRadians;
        float widest = 0.0f;
        for (int d = 0; d < job.settings.directions; ++d) {
            const float a = azimuthDegrees(d, job.settings.directions) * degreesToRadians;
            // This projects the box's half extents onto the screen's horizontal axis for this
            // azimuth. At direction 0 the azimuth is 90°, so the half width is just `hx`.
            const float halfWidth = std::abs(std::cos(a)) * hz + std::abs(std::sin(a)) * hx;
            // This is the vertical screen extent. Elevation tilts the view, mixing the x and z
            // extents into the height while `hy` shrinks by cos(el).
            const float halfHeight = std::abs(std::cos(a) * std::sin(el)) * hx + hy * std::cos(el) +
                                     std::abs(std::sin(a) * std::sin(el)) * hz;
            widest = std::max({widest, halfWidth, halfHeight});
        }
        // The orthographic view height is the widest half extent over every direction, doubled,
        // with a 2% margin. One scale serves all cells.
        job.fovy = std::max(0.0001f, widest) * 2.0f * 1.02f;
        job.distance = 2.0f * radius + view.orbit.framingDistance;
    } else {
        // Places the bounding sphere just inside a 45° vertical field with a 2% margin. For
        // example, radius 1 gives about 1.02 / 0.383 ≈ 2.67.
        job.distance = radius * 1.02f / std::sin(22.5f * degreesToRadians);
        job.fovy = 45.0f;
    }
}

// Measuring is time-sliced: each call poses until `measureSecondsPerFrame` passes, and the next
// call resumes from `measureIndex`. The index splits into a clip and a frame. With 8 frames, index
// 19 is clip 2, frame 3, posed at 3/8 of that clip's duration.
void prepare(ModelViewPanel& view, Document& document, StatusLine& status, DirectionSheetJob& job) {
    const double began = Clock::now();
    Models::Model& model = *document.model;
    const ModelAnim::Rig* rig = ClipPlayback::playableRig(document);
    const int frames = std::max(1, job.settings.framesPerClip);
    // Posed measuring needs real clips and a playable rig. Otherwise the bind positions are
    // measured in one pass and the phase ends at once.
    if (!job.clips.empty() && job.clips.front().clipIndex >= 0 && rig) {
        while (job.measureIndex < job.measureTotal) {
            const SheetClip& clip = job.clips[size_t(job.measureIndex / frames)];
            const int f = int(job.measureIndex % frames);
            ModelAnim::poseRig(*rig, clip.clipIndex, float(f) * clip.duration / float(frames), view.playback.pose);
            for (size_t i = 0; i < model.meshes.size(); ++i) {
                Models::Mesh& mesh = model.meshes[i];
                // Meshes the rig can pose are skinned into `animPositions` and measured there. The
                // rest are measured at their bind positions.
                if (ClipPlayback::meshPosable(*rig, mesh, i)) {
                    ModelAnim::skinMesh(*rig, view.playback.pose, int(i), mesh);
                    growByMesh(job, mesh.animPositions, mesh.vertexCount);
                } else {
                    growByMesh(job, mesh.positions, mesh.vertexCount);
                }
            }
            ++job.measureIndex;
            // The time check comes after a whole pose, so every call makes progress even when one
            // pose takes longer than the budget.
            if (Clock::now() - began > measureSecondsPerFrame) break;
        }
    } else {
        growByBindPositions(job, model);
        job.measureIndex = job.measureTotal;
    }
    // Still measuring: the next `poll` continues from here.
    if (job.measureIndex < job.measureTotal) return;
    if (!job.hasBounds) return stop(view, status, job, "The model has no vertices to draw.");
    frameCamera(view, model, job);
    bool allocated = true;
    // The sheet starts zeroed so unused cells stay transparent. The size is computed in `size_t`
    // so a large width × height cannot overflow `int`.
    try {
        job.sheet.assign(size_t(job.plan.width) * size_t(job.plan.height) * 4, 0);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    // The cell render target is created only once the sheet exists. Either failure gives the same
    // memory message and an idle job.
    if (allocated) allocated = RenderTarget::create(job.plan.cellSize, job.plan.cellSize, job.renderTarget);
    if (!allocated) {
        const std::string message =
            formatText("Not enough memory for a %d x %d sheet. Lower the cell size, directions, frames or clips.",
                       job.plan.width, job.plan.height);
        clearJob(view, job);
        setStatus(status, message, StatusKind::Warning);
        return;
    }
    // This snapshot lets `poll` stop the render if a texture changes between frames.
    job.texturesHash = texturesFingerprint(document);
    job.phase = DirectionSheetPhase::Rendering;
}

void finish(ModelViewPanel& view, ExportRefs exports, DirectionSheetJob& job) {
    // Floored at 1 so the per-cell time never divides by zero.
    const int64_t cells = std::max<int64_t>(1, int64_t(job.plan.cells.size()));
    TraceLog::info("Direction sheet: %d cells of %d px, %.2f s rendering, %.2f ms a cell", int(job.plan.cells.size()),
                   job.plan.cellSize, job.renderSeconds, job.renderSeconds * 1000.0 / double(cells));
    // Path, pixels and size are moved or copied out first, because `clearJob` below resets the
    // job. The shared pointer hands ownership of the pixels to the background task.
    const std::string path = job.outputPath;
    const std::string imageName = TurntableExports::fileNameOf(path);
    const std::string json = writeDirectionSheetJson(job.settings, job.clips, job.plan, imageName);
    auto pixels = std::make_shared<const std::vector<uint8_t>>(std::move(job.sheet));
    const int width = job.plan.width, height = job.plan.height;
    clearJob(view, job);
    // One item to write. The task encodes and writes off the UI thread, and the second callback
    // reports the error or the saved file with its folder.
    BackgroundExport::start(
        exports, formatText("Exporting %s", imageName.c_str()), 1,
        [pixels, width, height, path, json](BackgroundExport::Progress& progress) {
            return writeFiles(progress, *pixels, width, height, path, json);
        },
        [path, imageName](StatusLine& statusLine, WindowRequests&, const BackgroundExport::Outcome& outcome) {
            if (!outcome.error.empty()) setStatus(statusLine, outcome.error, StatusKind::Error);
            else
                setStatusWithFolder(statusLine, formatText("Saved %s", imageName.c_str()),
                                    TurntableExports::folderOf(path));
        });
}

// Renders cells in plan order until `renderSecondsPerFrame` passes, then resumes at `nextCell` on
// the next poll.
void renderCells(ModelViewPanel& view, Document& document, const RetroPreviewSettings& retroPreview,
                 ExportRefs exports, DirectionSheetJob& job) {
    const double began = Clock::now();
    if (!view.renderer.shaderBuilt && !view.renderer.whiteTexture) RetroPreviewRenderer::loadShader(view.renderer);
    while (job.nextCell < int64_t(job.plan.cells.size())) {
        const SheetCell& cell = job.plan.cells[size_t(job.nextCell)];
        // The model is re-posed only when the clip or frame changes, so consecutive cells sharing
        // a pose skip skinning. `posedClip` starts at -1, which forces a pose for the first cell.
        // A negative clip index leaves the model unposed.
        if (cell.clip != job.posedClip || cell.frame != job.posedFrame) {
            job.posedClip = cell.clip;
            job.posedFrame = cell.frame;
            const int clipIndex = job.clips[size_t(cell.clip)].clipIndex;
            if (clipIndex >= 0) ModelView::poseModel(view, document, clipIndex, cell.time);
        }
        RetroPreviewRenderer::Frame frame;
        frame.camera = cellCamera(job, cell.direction);
        // A transparent clear keeps everything around the model see-through in the sheet.
        frame.clear = ModelViewRules::Rgba{0, 0, 0, 0};
        frame.showGrid = false;
        frame.framingDistance = view.orbit.framingDistance;
        frame.viewWidth = job.plan.cellSize;
        frame.viewHeight = job.plan.cellSize;
        RetroPreviewRenderer::render(view.renderer, document, retroPreview, exports.services, job.renderTarget, frame);
        const std::vector<uint8_t> pixels = RenderTarget::readPixels(job.renderTarget);
        const size_t rowBytes = size_t(job.plan.cellSize) * 4;
        // A readback shorter than one full cell stops the job rather than copying past the read
        // pixels.
        if (pixels.size() < rowBytes * size_t(job.plan.cellSize))
            return stop(view, exports.status, job, "The sheet's cells could not be read back. Nothing was saved.");
        // Each row goes to byte offset ((cell.y + row) × width + cell.x) × 4. With 128 px cells in
        // a 1024-wide sheet, the cell at (256, 128) starts at (128 × 1024 + 256) × 4.
        for (int row = 0; row < job.plan.cellSize; ++row)
            std::copy_n(pixels.data() + size_t(row) * rowBytes, rowBytes,
                        job.sheet.data() + ((size_t(cell.y) + size_t(row)) * size_t(job.plan.width) + size_t(cell.x)) * 4);
        ++job.nextCell;
        if (Clock::now() - began > renderSecondsPerFrame) break;
    }
    // Accumulated across frames for the trace line written in `finish`.
    job.renderSeconds += Clock::now() - began;
    if (job.nextCell >= int64_t(job.plan.cells.size())) finish(view, exports, job);
}

}  // namespace

// Out-of-range indices clamp to the ends, so 7 gives 36 and -1 gives 1.
int directionCount(int index) { return directionCounts[std::clamp(index, 0, 4)]; }

DirectionSheetSettings settingsOf(const DirectionSheetSection& section) {
    DirectionSheetSettings settings;
    settings.directions = directionCount(section.sheetDirectionsIndex);
    settings.elevation = section.sheetElevation;
    settings.orthographic = section.sheetOrthographic;
    settings.cellSize = section.sheetCellSize;
    settings.framesPerClip = section.sheetFramesPerClip;
    return settings;
}

void refreshClipFlags(DirectionSheetSection& section, const Document& document) {
    const ModelAnim::Rig* rig = ClipPlayback::playableRig(document);
    const size_t clipCount = rig ? rig->clips.size() : 0;
    // A new document generation resets every flag to ticked, even to an empty list when there is
    // no rig. Within the same generation, flags are reset only when a rig's clip count differs.
    if (section.sheetClipsGeneration != document.generation) {
        section.sheetClipsGeneration = document.generation;
        section.sheetClipSelected.assign(clipCount, 1);
    } else if (rig && section.sheetClipSelected.size() != clipCount) {
        section.sheetClipSelected.assign(clipCount, 1);
    }
}

std::vector<SheetClip> selectedClips(const DirectionSheetSection& section, const Document& document) {
    const ModelAnim::Rig* rig = ClipPlayback::playableRig(document);
    // Without a rig, a single default `SheetClip` stands for the unposed model.
    if (!rig) return {SheetClip{}};
    std::vector<SheetClip> clips;
    // Bounded by both sizes, so flags that have not been refreshed never index past the rig's
    // clips. When nothing is ticked the result is empty, and `planDirectionSheet` decides whether
    // that is allowed.
    const size_t count = std::min(rig->clips.size(), section.sheetClipSelected.size());
    for (size_t i = 0; i < count; ++i)
        if (section.sheetClipSelected[i]) clips.push_back({int(i), rig->clips[i].name, rig->clips[i].duration});
    return clips;
}

void growBounds(DirectionSheetJob& job, float x, float y, float z) {
    // NaN or infinite coordinates are skipped. The first finite vertex sets both corners.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    if (!job.hasBounds) {
        job.boundsMin = job.boundsMax = Vec3{x, y, z};
        job.hasBounds = true;
        return;
    }
    job.boundsMin = {std::min(job.boundsMin.x, x), std::min(job.boundsMin.y, y), std::min(job.boundsMin.z, z)};
    job.boundsMax = {std::max(job.boundsMax.x, x), std::max(job.boundsMax.y, y), std::max(job.boundsMax.z, z)};
}

float azimuthDegrees(int direction, int directions) {
    if (directions < 1) return 90.0f;
    // The 90° offset puts direction 0 on +Z, because `cellCamera` uses cos for x and sin for z.
    // With 4 directions the azimuths are 90°, 180°, 270° and 360°.
    return float(direction) * 360.0f / float(directions) + 90.0f;
}

ModelViewRules::CameraPose cellCamera(const DirectionSheetJob& job, int direction) {
    const float az = azimuthDegrees(direction, job.settings.directions) * degreesToRadians;
    const float el = job.settings.elevation * degreesToRadians;
    ModelViewRules::CameraPose camera;
    camera.target = job.target;
    // Spherical placement at `distance` from the target. Elevation raises the camera and shrinks
    // its horizontal radius by cos(el).
    camera.position = {job.target.x + std::cos(az) * std::cos(el) * job.distance,
                       job.target.y + std::sin(el) * job.distance,
                       job.target.z + std::sin(az) * std::cos(el) * job.distance};
    camera.up = {0.0f, 1.0f, 0.0f};
    camera.fovy = job.fovy;
    camera.ortho = job.settings.orthographic;
    return camera;
}

uint32_t texturesFingerprint(const Document& document) {
    uint32_t hash = 0;
    for (const std::unique_ptr<TextureEntry>& entry : document.textures)
        hash = (hash ^ uint32_t(entry ? entry->textureGeneration : 0)) * 16777619u;
    return hash;
}

void start(ModelViewPanel& view, ExportRefs exports, DirectionSheetSection& section, DirectionSheetJob& job) {
    const Document& document = exports.document;
    AppServices& services = exports.services;
    StatusLine& status = exports.status;
    if (exports.exportJob) {
        setStatus(status, "Another export is running. Wait for it or cancel it.", StatusKind::Warning);
        return;
    }
    // Pending processing is finished first, so the failed-results check sees current texture
    // results.
    if (services.finishProcessing) services.finishProcessing();
    // The model is drawn with every texture's result.
    if (FailedResults::refuseExport(document, status)) return;
    // The new job is built apart from `job`, so every refusal or cancelled dialog leaves the
    // current job as it was.
    DirectionSheetJob next;
    next.settings = settingsOf(section);
    next.clips = selectedClips(section, document);
    std::string error;
    if (!planDirectionSheet(next.settings, next.clips, next.plan, &error)) {
        setStatus(status, error, StatusKind::Warning);
        return;
    }
    const std::string suggested = TurntableExports::defaultStem(document.filePath) + "_directions.png";
    const std::string chosen = services.exportSaveDialog
                                   ? services.exportSaveDialog("Export Direction Sheet", suggested, "*.png",
                                                                     "PNG Image")
                                   : std::string();
    // An empty path means the dialog was cancelled or no dialog service exists. Either way nothing
    // starts, silently.
    if (chosen.empty()) return;
    // ".png" when none was typed, and never the path the JSON takes.
    next.outputPath = Atlas::atlasImagePath(chosen);
    next.phase = DirectionSheetPhase::Measuring;
    // Generation and serial are recorded so `poll` can stop when the model is edited or reloaded.
    next.startGeneration = document.generation;
    next.startUnloadCount = document.serial;
    // `clips` is non-empty here because the plan was accepted. A rest-pose clip measures one pose
    // instead of `framesPerClip`.
    const int framesEach = next.clips.front().clipIndex < 0 ? 1 : next.settings.framesPerClip;
    next.measureTotal = int64_t(next.clips.size()) * framesEach;
    // The old job is cleared before the move, so its render target is released and not dropped.
    clearJob(view, job);
    job = std::move(next);
    view.directionSheetRunning = true;
}

void poll(ModelViewPanel& view, Document& document, const RetroPreviewSettings& retroPreview, ExportRefs exports,
          DirectionSheetJob& job, bool windowOpen) {
    StatusLine& status = exports.status;
    if (job.phase == DirectionSheetPhase::Idle) return;
    // The model-change check comes first, so a reload stops the job even when its window has
    // closed.
    if (!document.model || document.generation != job.startGeneration || document.serial != job.startUnloadCount)
        return stop(view, status, job, "Direction sheet stopped because the model changed. Export it again.");
    if (!windowOpen) return stop(view, status, job, "Direction sheet canceled.");
    if (job.phase == DirectionSheetPhase::Measuring) return prepare(view, document, status, job);
    // Textures are checked only while rendering, because `texturesHash` is taken when measuring
    // ends.
    if (texturesFingerprint(document) != job.texturesHash)
        return stop(view, status, job, "Direction sheet stopped because a texture changed. Export it again.");
    renderCells(view, document, retroPreview, exports, job);
}

void clearJob(ModelViewPanel& view, DirectionSheetJob& job) {
    // Read before the reset below, which always leaves the job idle.
    const bool wasRunning = job.phase != DirectionSheetPhase::Idle;
    // Unloaded before the reset, which would otherwise lose the only handle to the GPU
    // framebuffer.
    if (job.renderTarget.framebuffer) RenderTarget::unload(job.renderTarget);
    job = DirectionSheetJob();
    if (wasRunning) {
        // The sheet posed the model the view shares: the view poses it again.
        view.directionSheetRunning = false;
        view.playback.poseDirty = true;
    }
}

BackgroundExport::Outcome writeFiles(BackgroundExport::Progress& progress, const std::vector<uint8_t>& sheet,
                                     int width, int height, const std::string& outputPath,
                                     const std::string& jsonText) {
    BackgroundExport::Outcome outcome;
    const Image image{const_cast<uint8_t*>(sheet.data()), width, height, 1, PixelFormat::Rgba8};
    const std::vector<uint8_t> png = encodePngRgba(image);
    // A cancel after encoding returns an outcome with neither a write nor an error, and does not
    // count the item done.
    if (progress.cancel.load()) return outcome;
    const std::string jsonPath = Atlas::atlasJsonPath(outputPath);
    // The sheet and its JSON change as a pair: a failure leaves the earlier pair.
    const WriteResult written =
        png.empty() || jsonPath == outputPath
            ? writeNotTried
            : writeFileWithSideFiles({{outputPath, png.data(), png.size()}, {jsonPath, jsonText.data(), jsonText.size()}});
    if (written) outcome.written = 1;
    else outcome.error = writeFailureText(written, "The direction sheet could not be written.");
    progress.done.fetch_add(1);
    return outcome;
}

void drawSection(ModelViewPanel& view, ExportRefs exports, DirectionSheetSection& section, DirectionSheetJob& job) {
    const Document& document = exports.document;
    using namespace Widgets;
    // Refreshed before the controls so the checkbox loop below has a flag for each clip.
    refreshClipFlags(section, document);
    ImGui::Separator();
    ImGui::TextUnformatted(tr("Direction sheet"));
    const bool running = job.phase != DirectionSheetPhase::Idle;
    ImGui::BeginDisabled(running);
    static const char* const counts[] = {"1", "4", "8", "16", "36"};
    // Clamped before the combo so a stored index outside 0..4 cannot select past the five labels.
    section.sheetDirectionsIndex = std::clamp(section.sheetDirectionsIndex, 0, 4);
    comboRow("Directions", section.sheetDirectionsIndex, counts, 5,
             "The first direction faces the camera. Start the model facing +Z.");
    sliderRow("Elevation", section.sheetElevation, 0.0f, 89.0f, 30.0f, "%.0f deg",
              "Camera height. 0 is side on, 89 is from above.");
    checkboxRow("Ortho", section.sheetOrthographic, "No perspective.");
    sliderRow("Cell size", section.sheetCellSize, 16, 1024, 128, "%d px", nullptr);
    if (const ModelAnim::Rig* rig = ClipPlayback::playableRig(document)) {
        sliderRow("Frames per clip", section.sheetFramesPerClip, 1, 64, 8, "%d", nullptr);
        const ImGuiStyle& style = ImGui::GetStyle();
        const float rowHeight = style.FramePadding.y * 2 + ImGui::GetFontSize() + style.ItemSpacing.y;
        // The clip list shows at most five rows at once. Longer lists scroll inside the child.
        const int rows = std::min<int>(int(rig->clips.size()), 5);
        if (ImGui::BeginChild("##sheetclips", ImVec2(0, rowHeight * float(rows) + style.WindowPadding.y), true)) {
            for (size_t i = 0; i < rig->clips.size() && i < section.sheetClipSelected.size(); ++i) {
                ImGui::PushID(int(i));
                bool on = section.sheetClipSelected[i] != 0;
                if (styledCheckbox("##on", on)) section.sheetClipSelected[i] = on ? 1 : 0;
                ImGui::SameLine();
                ImGui::TextUnformatted(rig->clips[i].name.c_str());
                ImGui::PopID();
            }
        }
        ImGui::EndChild();
    }
    ImGui::EndDisabled();

    if (running) {
        const bool measuring = job.phase == DirectionSheetPhase::Measuring;
        // Measuring shows poses measured out of the total, and rendering shows cells done. The
        // `total > 0` check keeps the fraction defined.
        const int64_t done = measuring ? job.measureIndex : job.nextCell;
        const int64_t total = measuring ? job.measureTotal : int64_t(job.plan.cells.size());
        const std::string overlay = measuring ? std::string(tr("Measuring"))
                                              : formatText("Cell %d of %d", int(done), int(total));
        ImGui::ProgressBar(total > 0 ? float(double(done) / double(total)) : 0.0f, ImVec2(-1.0f, 0.0f),
                           overlay.c_str());
        if (ImGui::Button(trLabel("Cancel###sheetcancel"))) stop(view, exports.status, job, "Direction sheet canceled.");
        return;
    }
    DirectionSheetPlan plan;
    std::string error;
    // The plan is rebuilt each frame while idle, so the summary and the button's enabled state
    // follow the controls as they change.
    const bool ok = planDirectionSheet(settingsOf(section), selectedClips(section, document), plan, &error);
    const std::string summary =
        ok ? formatText("Sheet: %d x %d. Cells: %d", plan.width, plan.height, int(plan.cells.size())) : error;
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", summary.c_str());
    ImGui::PopStyleColor();
    ImGui::BeginDisabled(!ok);
    if (ImGui::Button(trLabel("Export Direction Sheet...###sheetexport")))
        start(view, exports, section, job);
    ImGui::EndDisabled();
}

}  // namespace DirectionSheet
