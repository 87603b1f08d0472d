// The GIF Export window: the active texture as a looping animation with the
// six effects applied, exactly as it would be written, and its four exports.
// Every output frame goes through the pipeline on a background task into a
// frame cache; the window plays the cache back from memory, uploads the shown
// frame to one GPU texture, and the exports write the very frames of the
// cache. The state is one record; the logic is free functions tests call
// without a window; only the drawing needs one.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "anim/animated_export.h"
#include "anim/animation_source.h"
#include "anim/effect_settings.h"
#include "anim/frame_recipe.h"
#include "anim/playback.h"
#include "anim/render_frames.h"
#include "anim/sprite_sheet.h"
#include "app/state/document_settings_refs.h"
#include "app/state/export_refs.h"
#include "app/state/status_prompts.h"
#include "app/state/texture_edit_refs.h"
#include "core/image_records.h"
#include "core/palette.h"
#include "core/processing_settings.h"
#include "io/export_options.h"
#include "gpu/texture.h"
#include "platform/owned_image.h"

struct AppServices;
struct AppState;
struct Document;
struct PaletteLibrary;
struct StatusLine;
struct TextureEntry;
struct UndoHistory;
struct WindowRequests;

namespace BackgroundExport {
struct Job;
}  // namespace BackgroundExport

namespace GifExportPanel {

// The cached output frames. Made only by the poll and never changed after;
// the window and every running export hold it, so an export keeps its frames
// when the window drops its cache.
struct FrameSet {
    std::vector<OwnedImage> frames;  // RGBA8, one size
};

// The input of one generation, copied whole into the task.
struct CacheRequest {
    AnimationEffectSettings effects;  // frameCount: the playback length of an animated source
    int generation = 0;
    std::shared_ptr<const OwnedImage> image;  // still image only: the request's own RGBA8 copy
    std::vector<int32_t> columnEdges;  // still image in Source mode: the cell grid
    std::vector<int32_t> rowEdges;
    bool hasPalette = false;
    Palette palette;
    bool animated = false;
    AnimationRenderJob render;  // animated only
};

struct CacheGenerationResult {
    int generation = 0;
    std::vector<OwnedImage> frames;
    std::vector<PlaybackFrame> playback;  // empty for a still image
    std::string error;                    // translated; empty on success
};

// A rectangle the Slice section outlines over the sheet, in shown pixels
// from the sheet's top-left corner.
struct SheetOutline {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    bool filled = false;  // the whole grid, its cells too small to tell apart
};

// The Slice section's four number pairs.
enum class SliceField : int { Grid = 0, Cell = 1, Gap = 2, Margin = 3 };

// The numbers typed into one pair, not yet applied: a grid is cut again
// only when the field is left or Enter pressed, not on every keystroke.
struct SliceFieldDraft {
    std::optional<SliceField> field;  // the pair typed in
    int values[2] = {0, 0};
};

// Where a pair's keys are after one frame.
enum class SliceFieldKeys : uint8_t {
    Held,  // its fields have them
    Left,  // its fields were left, or Enter was pressed
    Away,  // elsewhere
};

// The two numbers a pair edits, and the range a typed number is clamped to.
struct SlicePairRefs {
    int& a;
    int& b;
    int low;
    int high;
};

struct SliceJob {
    std::shared_ptr<AnimationSource> source;  // empty on failure
    std::string error;                        // translated
    bool canceled = false;
    SharedImage sheet;  // the sliced sheet, its owner keeping the pixels alive
};

// The two ways the Slice section divides a sheet.
enum class SliceBy : int { ColumnsAndRows = 0, CellSize = 1 };

// Cells narrower or lower than this on screen are not outlined one by one.
constexpr float minOutlinedCellPixels = 3.0f;

// Seconds an invalidation waits before the input is prepared again, so a
// dragged slider starts one generation when it rests.
constexpr double debounceSeconds = 0.3;
// Cached frames above this many bytes are dropped on an invalidation rather
// than kept on screen until the new ones arrive.
constexpr int64_t keepFramesLimitBytes = 536870912;
// Frame count times frame pixels of an animation made from a still image.
constexpr int64_t stillPixelBudget = 33554432;
constexpr int maxStillFrames = 120;

}  // namespace GifExportPanel

struct GifExportPanelState {
    AnimationEffectSettings effects;
    FrameRecipe sliceRecipe = [] {
        FrameRecipe recipe;
        recipe.kind = FrameRecipeKind::SpriteSheet;
        recipe.skipEmpty = true;
        recipe.delayMs = 100;
        return recipe;
    }();
    GifExportPanel::SliceBy sliceBy = GifExportPanel::SliceBy::ColumnsAndRows;
    GifExportPanel::SliceFieldDraft sliceDraft;
    int fileFrameDelayMs = 100;
    std::future<GifExportPanel::SliceJob> sliceTask;
    int sliceTextureIndex = -1;
    int sliceGeneration = 0;

    std::shared_ptr<const GifExportPanel::FrameSet> frames;
    std::mutex framesMutex;  // guards frames and playback
    std::atomic<bool> cacheComplete{false};
    std::atomic<bool> building{false};
    std::atomic<int> builtCount{0};
    std::atomic<int> buildTotal{0};
    std::vector<PlaybackFrame> playback;  // one per cached frame of an animated source
    PlaybackOptions playbackOptions;

    // The texture's frame list is the identity of its animation; `source`
    // is the animation made from it once, so the shared palette cache keeps
    // one key across generations.
    std::shared_ptr<const std::vector<SharedImage>> sourceFrames;
    std::shared_ptr<AnimationSource> source;
    std::weak_ptr<const std::vector<SharedImage>> hiddenSource;
    bool loopCountFromSource = false;

    ProcessingSettings keySettings;
    std::string keyPaletteId;
    int keyPaletteIndex = -1;
    uint64_t keyLibraryVersion = 0;
    int keyMaskGeneration = 0;
    bool keyProcessAsColor = false;
    int lastSyncedFrame = -1;
    bool newNoiseEachFrame = false;
    std::atomic<int> generation{0};
    std::future<GifExportPanel::CacheGenerationResult> cacheTask;
    GifExportPanel::CacheRequest pendingRequest;
    bool hasPendingRequest = false;
    Texture2D previewTexture;
    int currentFrame = 0;
    bool playing = true;
    double lastAdvanceTime = 0.0;
    std::atomic<bool> needsUpload{false};
    bool preparePending = true;
    double invalidatedAt = 0.0;
    int keyTextureIndex = -1;
    int keyWidth = 0;
    int keyHeight = 0;
    int keyUploadCount = 0;
    ExportSize keyExportSize = ExportSize::Native;

    // Why the current input makes no frames (too large, a failed
    // generation or upload); empty while it can. Cleared by the next
    // invalidation.
    std::string stopReason;
    // The side of the largest still image its frame count allows, when that
    // is why; 0 otherwise. Each export button names the limit its own way.
    int stopLimitSide = 0;

    bool exportWaiting = false;
    std::string exportPath;
    int exportScale = 1;
    AnimationExportKind exportKind = AnimationExportKind::Gif;  // what the pressed button writes
    std::string exportStem;
    EngineLayoutId exportEngine = EngineLayoutId::Custom;
    int sheetColumns = 6;
    std::string errorText;
    std::mutex errorMutex;  // guards errorText; taken inside framesMutex only, never around it

    // How many generation tasks were started; tests count the debounce by it.
    int generationsStarted = 0;
};

namespace GifExportPanel {

// ---- Frame cache (user-interface thread unless noted) ----------------------

// Once per drawn frame: polls the task, follows the active texture and the
// settings its frames are made with, prepares a new generation 0.3 s after
// the last change, uploads the shown frame, starts a waiting export and
// advances playback.
void update(GifExportPanelState& panel, AppState& state, PaletteLibrary& library);
// The frames are stale: a new generation follows after the debounce. Old
// frames stay on screen unless `dropFrames` or they exceed 512 MiB.
void invalidateCache(GifExportPanelState& panel, bool dropFrames);
// Takes a finished task's result over; a stale one is dropped silently.
void pollCacheGeneration(GifExportPanelState& panel);
// The current input can make no frames: the reason goes on the message
// line, the frames of an older input leave the preview, and a waiting
// export is refused with the reason. `limitSide`: a still image over the
// size limit, that limit.
void stopCache(GifExportPanelState& panel, const std::string& reason, int limitSide = 0);
// Nothing runs, waits or is due for the current input, and no complete
// cache came of it: only a change of input or settings can bring frames.
bool cacheStopped(const GifExportPanelState& panel);
// Starts the request now, or keeps it as the one pending request while a
// generation task still runs (replacing an earlier pending one).
void submitRequest(GifExportPanelState& panel, CacheRequest request);
void startCacheGeneration(GifExportPanelState& panel, CacheRequest request);
// The task body: reads only the request and `generation`, writes only
// `builtCount`. Any thread.
CacheGenerationResult generateCacheFrames(GifExportPanelState* panel, const CacheRequest& request);
void clearPendingJob(GifExportPanelState& panel);
// Shows that cached frame in the preview texture (in place when the size
// matches). Without a window only the flags move.
void uploadPreviewFrame(GifExportPanelState& panel, int index);
void setErrorText(GifExportPanelState& panel, const std::string& text);
std::string errorText(GifExportPanelState& panel);
void releaseFrames(GifExportPanelState& panel);
// What the shell does in a frame that does not draw the window. A waiting
// export is still served (the update runs as if drawn), so closing the
// window never leaves it waiting.
void updateHidden(GifExportPanelState& panel, AppState& state, PaletteLibrary& library);
// At exit: waits for the tasks, frees their frames, releases the texture.
void shutdown(GifExportPanelState& panel);
// A task runs or a result waits to be taken.
bool busy(const GifExportPanelState& panel);
// Frames cached now (0 when none).
int cachedFrameCount(GifExportPanelState& panel);

// ---- Frame sources and slicing ----------------------------------------------

// The largest side s with s x s x frames within the still-image budget (and
// at most 16384); 0 for no frames. 1057 for 30 frames.
int stillLimitSide(int frameCount);
// A still image of that size can be animated over that many frames.
bool stillAnimationFits(int64_t width, int64_t height, int frameCount);
// The grid the Slice section asks for: the recipe with the counts or the
// cell sizes cleared by `sliceBy`; kind Sheet.
FrameRecipe sliceGridRecipe(const FrameRecipe& recipe, SliceBy sliceBy);
// The cells of that grid on a W x H sheet, or the translated reason.
bool checkSliceGrid(int sheetWidth, int sheetHeight, const FrameRecipe& grid, SheetGrid& cells, std::string& error);
// What the Slice section outlines over the sheet shown at `scale`: every
// cell when each is at least minOutlinedCellPixels on screen (so never more
// than the box can show), else the grid's whole area, filled.
std::vector<SheetOutline> sliceOutlines(const FrameRecipe& grid, const SheetGrid& cells, float scale);
// What a Slice number pair shows: the numbers being typed into it, else its
// values.
void sliceFieldShown(const SliceFieldDraft& draft, SliceField field, int a, int b, int shown[2]);
// Numbers typed into the pair this frame (what its fields hold now): kept in
// the draft until the pair is left.
void sliceFieldTyped(SliceFieldDraft& draft, SliceField field, const std::array<int, 2>& typed);
// After the pair was drawn, with where its keys are. The numbers typed are
// applied only when it is left, clamped to low .. high; true when that
// changed a value. A pair that lost the keys without being left (the window
// went away) forgets what was typed.
bool sliceFieldFrame(SliceFieldDraft& draft, SliceField field, SliceFieldKeys keys, SlicePairRefs pair);
// Builds the request for the active texture and submits it, or says on the
// message line why it cannot (a still image too large for its frame count
// also drops a waiting export).
// The export size comes from `exportOptions`.
void prepareSource(GifExportPanelState& panel, Document& document, const ExportOptions& exportOptions,
                   PaletteLibrary& library);
// Starts slicing the active texture's source image with the grid; a failure
// to start goes on the status line.
bool startSlice(GifExportPanelState& panel, const Document& document, StatusLine& status, const FrameRecipe& grid);
// Applies a finished slice as one undo step "Slice" in `history`, when the
// document and the active texture are still those it started with. The
// status line's Undo refers to the records given here.
void pollSliceJob(GifExportPanelState& panel, TextureEditRefs refs, DocumentSettingsRefs settings,
                  AppServices& services, PaletteLibrary& library);
// The texture has frames cut from an image it keeps (a sliced sheet).
bool keepsImageBeforeSlice(const TextureEntry& entry);
// "Use the whole image": the kept sheet as the texture's image again.
void useWholeImage(GifExportPanelState& panel, Document& document, AppServices& services, UndoHistory& history);
// "Frames from files...": asks through the services' open dialog and hands
// the chosen files (with the frame delay) to the document as a request.
void chooseFrameFiles(GifExportPanelState& panel, WindowRequests& requests, AppServices& services);
// An animation of the texture's frame list, sharing its pixels, that plays
// `playCount` times (0 forever).
std::shared_ptr<AnimationSource> animationSourceOf(const std::vector<SharedImage>& frames, int playCount);

// ---- Playback ----------------------------------------------------------------

// A delay below 20 ms plays and shows as 100 ms, as browsers do.
int effectiveDelayMs(int delayMs);
// index modulo count, never negative.
int wrapFrameIndex(int index, int count);
// Shows one cached frame and pauses; the document follows for a source.
void seekFrame(GifExportPanelState& panel, Document& document, AppServices& services, int index);
// Play/pause; a pause shows the current frame in the document.
void togglePlaying(GifExportPanelState& panel, Document& document, AppServices& services);
// Re-times the cached frames for a new speed without a new generation.
void applySpeed(GifExportPanelState& panel, float speed);
// Output frames and length in seconds of the current playback options.
void playbackSummary(const GifExportPanelState& panel, int& frames, double& seconds);
// "Export size": Source forces scale 1; the document is marked changed.
void setExportSize(GifExportPanelState& panel, Document& document, ExportOptions& exportOptions,
                   ExportSize exportSize);

// ---- Exports -----------------------------------------------------------------

// stem + "_animation.gif", "_animation.apng", "_sheet.png" or "_frames.png".
std::string defaultExportName(const std::string& stem, AnimationExportKind kind);
// The path an export writes: the kind's extension appended when the chosen
// path has none; a sheet never writes its image to a ".json" name, since its
// JSON goes there: the image keeps the chosen stem with ".png".
std::string exportPathFor(const std::string& chosen, AnimationExportKind kind);
// Numbered frame files of a sequence of `count` named after `fileName` that
// already exist in `folder`.
int countExistingFrameFiles(const std::string& folder, const std::string& fileName, int count);
// The success line of a finished export.
std::string exportReportText(AnimationExportKind kind, const std::string& fileName, int frameCount, int width, int height);
// A button: finish processing, ask for the file, then wait for the cache;
// refused before the file is asked for, with the reason on the message line
// and the status line, when the cache can never serve it. The scale and
// engine are the export options' at the time of asking.
void requestExport(GifExportPanelState& panel, Document& document, const ExportOptions& exportOptions,
                   AppServices& services, StatusLine& status, const PaletteLibrary& library,
                   AnimationExportKind kind);
// Why the cache can never serve an export of that kind: a still image's
// last processing failed, or the cache stopped and no processing can change
// its input. Empty while it may still make frames. Only the GIF export
// names GIF in the size limit.
std::string unservableExportReason(const GifExportPanelState& panel, const Document& document,
                                   AnimationExportKind kind);
// Ends a waiting export the cache can never serve. The reason goes on the
// message line and the buttons work again. True when it ended one.
bool dropUnservableExport(GifExportPanelState& panel, const Document& document);
// Follows the active texture and the input its frames are made with,
// invalidating the cache when either changed; the texture, or null (then
// the input is dropped, and a waiting export's end said on the status line)
// when there is no usable one.
TextureEntry* followActiveTexture(GifExportPanelState& panel, Document& document, const ExportOptions& exportOptions,
                                  StatusLine& status, const PaletteLibrary& library);
// The cache is complete: start the background job in `exportJob` (a
// sequence that would replace files asks first, in `prompts`, whose answer
// refers to the records given here).
void startExport(GifExportPanelState& panel, ExportRefs exports, PromptQueue& prompts,
                 std::shared_ptr<const FrameSet> frames);
// No other export runs (`exportJob` empty), none waits, and there is an
// active texture.
bool exportButtonsEnabled(const GifExportPanelState& panel, const Document& document,
                          const std::shared_ptr<BackgroundExport::Job>& exportJob);

// ---- Window ------------------------------------------------------------------

// Once per frame while the window's open flag is set.
void draw(GifExportPanelState& panel, AppState& state, PaletteLibrary& library, UndoHistory& history);

}  // namespace GifExportPanel
