// Rendering a direction sheet of the open model: the section's choices are
// copied into a job, which measures the model over every pose it will show,
// renders the cells a few at a time on the user-interface thread (the GPU
// lives there) and hands the finished pixels to the background export
// runner, whose task writes the PNG and its JSON.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/direction_sheet.h"
#include "app/state/export_refs.h"
#include "app/view/model_view_rules.h"
#include "export/export_job.h"
#include "gpu/render_target.h"
#include "platform/vec3.h"
#include "tools/turntable/turntable_settings.h"

struct ModelViewPanel;
struct RetroPreviewSettings;

enum class DirectionSheetPhase { Idle, Measuring, Rendering };

struct DirectionSheetJob {
    DirectionSheetPhase phase = DirectionSheetPhase::Idle;
    DirectionSheetSettings settings;
    std::vector<SheetClip> clips;
    DirectionSheetPlan plan;
    std::string outputPath;  // the PNG, UTF-8
    int64_t nextCell = 0;
    int64_t measureIndex = 0;
    int64_t measureTotal = 0;
    Vec3 boundsMin, boundsMax;  // model space, over every measured pose
    bool hasBounds = false;
    Vec3 target;  // world-space centre the camera looks at
    float distance = 0.0f;
    float fovy = 45.0f;  // degrees (perspective) or the view height (orthographic)
    RenderTarget::Target renderTarget;  // one cell; only while rendering
    std::vector<uint8_t> sheet;         // RGBA8 of the plan's size; only while rendering
    int32_t startGeneration = 0;
    int32_t startUnloadCount = 0;
    uint32_t texturesHash = 0;
    int posedClip = -1;
    int posedFrame = -1;
    double renderSeconds = 0.0;
};

namespace DirectionSheet {

constexpr double measureSecondsPerFrame = 0.008;
constexpr double renderSecondsPerFrame = 0.01;

// The direction counts the section offers; the index is clamped to 0..4.
int directionCount(int index);

// The section's choices as a job's settings.
DirectionSheetSettings settingsOf(const DirectionSheetSection& section);

// One flag per clip of the open model, all set, whenever the document
// generation moved on or the clip count differs; otherwise kept.
void refreshClipFlags(DirectionSheetSection& section, const Document& document);

// The ticked clips of the open model in rig order; the rest pose alone
// when it has no clips.
std::vector<SheetClip> selectedClips(const DirectionSheetSection& section, const Document& document);

// Widens the bounds by a finite vertex; others are skipped.
void growBounds(DirectionSheetJob& job, float x, float y, float z);

// Camera azimuth of direction d in degrees: direction 0 looks from +Z.
float azimuthDegrees(int direction, int directions);

// The camera for one cell of a measured job.
ModelViewRules::CameraPose cellCamera(const DirectionSheetJob& job, int direction);

// FNV step over every texture's upload counter, in list order.
uint32_t texturesFingerprint(const Document& document);

// The export button: refuses while an export runs (`exportJob` set), plans,
// asks for the path through the services' save dialog and starts measuring.
// Refusals go on the status line.
void start(ModelViewPanel& view, ExportRefs exports, DirectionSheetSection& section, DirectionSheetJob& job);

// Once per frame, with the Turntable window open or not: stops a job whose
// model or textures changed or whose window closed, else advances it; the
// finished sheet goes to the runner in `exportJob`. `document` is the one
// of `exports`, whose model the sheet poses cell by cell.
void poll(ModelViewPanel& view, Document& document, const RetroPreviewSettings& retroPreview, ExportRefs exports,
          DirectionSheetJob& job, bool windowOpen);

// Frees the render texture and the pixels, makes the job idle and lets the
// 3D view pose its model again.
void clearJob(ModelViewPanel& view, DirectionSheetJob& job);

// The export task: encodes the PNG and writes it with the JSON beside it
// (never on the PNG's path) as one pair: after a failure both are as they
// were.
BackgroundExport::Outcome writeFiles(BackgroundExport::Progress& progress, const std::vector<uint8_t>& sheet,
                                     int width, int height, const std::string& outputPath,
                                     const std::string& jsonText);

// The section under the turntable controls; its export button calls start.
void drawSection(ModelViewPanel& view, ExportRefs exports, DirectionSheetSection& section, DirectionSheetJob& job);

}  // namespace DirectionSheet
