/*
 * Draws the 3D preview window: a toolbar with the camera preset, Ortho, Grid, Frame, the Retro 3D
 * and Camera popups and the clip bar, then the rendered picture under an invisible button that
 * takes the mouse. State is kept across frames in ModelViewPanel. refitForDocument resets the
 * orbit once per document generation, the mouse moves only the orbit's targets, smoothOrbit eases
 * the live values toward them, and the camera is built from the result. The model is rendered into
 * a RenderTarget only when the RenderKey differs from the last picture, and the target is drawn
 * letterboxed for fixed resolutions.
 */
#include "ui/model_view.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>

#include "app/state/app_state.h"
#include "app/jobs/live_preview.h"
#include "app/input/shortcuts.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "ui/widgets.h"

namespace ModelView {

using namespace Widgets;

namespace {

using ModelViewRules::CameraPreset;

// The "##view" choice's names, in the order of CameraPreset.
constexpr const char* PresetNames[] = {"Front", "Back", "Left", "Right", "Top", "Bottom", "3/4", "Isometric"};
// PresetNames is indexed by int(CameraPreset), so its length must equal the preset count.
static_assert(int(std::size(PresetNames)) == ModelViewRules::cameraPresetCount);

// Runs once for each document generation. With no model, or when the fit fails, the centre stays
// at the origin and the framing distance at 5. The fit uses a 45-degree field of view.
// needsFraming defers setting the distance until draw knows the view size.
void refitForDocument(ModelViewPanel& view, const Document& document) {
    if (view.seenGeneration == document.generation) return;
    view.seenGeneration = document.generation;
    view.modelCentre = Vec3{};
    float framing = 5.0f;
    if (document.model) {
        const ModelViewRules::Fit fit = ModelViewRules::fitCameraToModel(*document.model, 45.0f);
        if (fit.ok) {
            view.modelCentre = fit.centre;
            framing = fit.distance;
        }
    }
    ModelViewRules::resetOrbit(view.orbit, view.modelCentre, framing);
    view.needsFraming = true;
}

// Sets only the targets; smoothOrbit moves the live distance and centre toward them over later
// frames.
void frameModel(ModelViewPanel& view) {
    view.orbit.targetDistance = ModelViewRules::frameDistance(view.orbit.framingDistance, view.viewWidth, view.viewHeight);
    view.orbit.targetCentre = view.modelCentre;
}

// A transparent button that uses the header's hover and active colours and dim text. It pushes two
// vars and four colours and pops the same counts before the hover check, which still refers to the
// button.
bool flatButton(const char* label, const char* tooltip) {
    const float unit = Widgets::unit();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(7.0f * unit, ImGui::GetStyle().FramePadding.y));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImGui::GetStyleColorVec4(ImGuiCol_HeaderHovered));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImGui::GetStyleColorVec4(ImGuiCol_HeaderActive));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    const bool pressed = ImGui::Button(trLabel(label));
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(2);
    if (tooltip && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr(tooltip));
    return pressed;
}

// `before` is copied so a change is detected by comparing afterwards. A Reset counts as a change
// too, since the comparison runs after it. A change marks the document dirty only when a document
// is open, meaning it has textures or a file path.
void drawRetroOptions(AppState& state) {
    const float unit = Widgets::unit();
    ImGui::SetNextWindowSizeConstraints(ImVec2(330.0f * unit, 0.0f),
                                        ImVec2(330.0f * unit, ImGui::GetMainViewport()->WorkSize.y * 0.8f));
    if (!ImGui::BeginPopup("##retro3d")) return;
    RetroPreviewSettings& s = state.retroPreview;
    const RetroPreviewSettings before = s;
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // Turntables and direction sheets render with these settings too.
    ImGui::TextWrapped("%s",
                       tr("Used by this preview, turntables and direction sheets. Texture exports do not change."));
    ImGui::PopStyleColor();
    checkboxRow("Low-res render", s.lowResFramebuffer, nullptr);
    if (s.lowResFramebuffer) {
        choiceRow("Resolution", s.resolution, RetroChoices::resolutions, nullptr);
        if (s.resolution == RetroResolution::Window) {
            // The slider edits an int copy in the range 2 to 8 (default 4), which is stored only
            // when the slider reports a change.
            int divisor = s.framebufferDivisor;
            if (sliderRow("Divide by", divisor, 2, 8, 4, "%d", nullptr)) s.framebufferDivisor = divisor;
        }
        checkboxRow("Sharp pixels", s.nearestUpscale, "Off smooths the render when it scales up.");
    }
    checkboxRow("Vertex snap", s.vertexSnap, "Rounds vertices to whole pixels of the render.");
    checkboxRow("Texture wobble", s.affineWarp, "Affine texture mapping, as on the PS1.");
    if (s.affineWarp) sliderRow("Amount", s.affineAmount, 0.0f, 1.0f, 1.0f, "%.2f", nullptr);
    choiceRow("Lighting", s.light, RetroChoices::lights, "Pixel also shows the normal map.");
    if (s.light != RetroLight::Off) {
        sliderRow("Azimuth", s.lightAzimuth, -180.0f, 180.0f, 135.0f, "%.0f deg", nullptr);
        sliderRow("Elevation", s.lightElevation, -90.0f, 90.0f, 50.0f, "%.0f deg", nullptr);
        sliderRow("Ambient", s.ambient, 0.0f, 1.0f, 0.4f, "%.2f", nullptr);
    }
    checkboxRow("Fog", s.fog, nullptr);
    if (s.fog) {
        sliderRow("Start", s.fogStart, 0.0f, 8.0f, 1.0f, "%.2f", "In model framing distances.");
        sliderRow("End", s.fogEnd, 0.0f, 8.0f, 2.0f, "%.2f", "In model framing distances.");
        float rgb[3] = {s.fogColor.x, s.fogColor.y, s.fogColor.z};
        if (colorRow("Color", rgb, nullptr)) s.fogColor = Vec3{rgb[0], rgb[1], rgb[2]};
    }
    checkboxRow("15-bit color", s.color15Bit, "5 bits per channel with the PS1 4x4 dither.");
    checkboxRow("Wireframe", s.wireframeOverlay, nullptr);
    if (ImGui::Button(trLabel("Reset"))) s = RetroPreviewSettings{};
    const bool documentOpen = !state.document.textures.empty() || !state.document.filePath.empty();
    if (!ModelViewRules::renderSettingsEqual(before, s) && documentOpen) state.document.dirty = true;
    ImGui::EndPopup();
}

// The sliders write straight into the UI preferences, which handleMouse reads.
void drawCameraOptions(ModelViewPanel& view, AppState& state) {
    const float unit = Widgets::unit();
    ImGui::SetNextWindowSize(ImVec2(330.0f * unit, 0.0f));
    if (!ImGui::BeginPopup("##camera3d")) return;
    sliderRow("Orbit sensitivity", state.uiPreferences.orbitSensitivity, 0.1f, 4.0f, 1.0f, "%.2f",
              "Hold Shift to orbit 3 times as fast.");
    sliderRow("Pan speed", state.uiPreferences.panSpeed, 0.1f, 4.0f, 1.0f, "%.2f",
              "Hold Shift to pan 3 times as fast.");
    const std::string autoRotateHelp = formatText("Press %s over the view to turn this on or off.",
                                                  Shortcuts::actionLabel(Shortcuts::Action::AutoRotate));
    checkboxRow("Auto-rotate", view.autoRotate, autoRotateHelp.c_str());
    ImGui::EndPopup();
}

void itemTooltip(const char* text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr(text));
}

// Clip choice, Play/Pause, Rest, the time slider and the speed slider; only
// for a model with clips.
void drawClipBar(ModelViewPanel& view, Document& document) {
    const ModelAnim::Rig* rig = ClipPlayback::playableRig(document);
    // With no playable rig, the bar is not drawn.
    if (!rig) return;
    ClipPlayback::Playback& playback = view.playback;
    // The clip index is clamped before it is used to index rig->clips.
    ClipPlayback::clampClipIndex(playback, *rig);
    const ModelAnim::AnimationClip& clip = rig->clips[size_t(playback.clipIndex)];
    const float unit = Widgets::unit();
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetNextItemWidth(130.0f * unit);
    if (ImGui::BeginCombo("##clip", clip.name.c_str())) {
        for (size_t i = 0; i < rig->clips.size(); ++i) {
            ImGui::PushID(int(i));
            if (ImGui::Selectable(rig->clips[i].name.c_str(), int(i) == playback.clipIndex))
                ClipPlayback::chooseClip(playback, int(i));
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    itemTooltip("Clip to preview.");
    const char* play = tr("Play");
    const char* pause = tr("Pause");
    // The width fits the wider of Play and Pause, so the button keeps its size when it toggles.
    // The ###clipplay ID keeps it the same item across both labels.
    const float playWidth =
        std::max(ImGui::CalcTextSize(play).x, ImGui::CalcTextSize(pause).x) + 2.0f * style.FramePadding.x;
    sameLineIfFits(playWidth, style.ItemSpacing.x);
    char playLabel[128];
    std::snprintf(playLabel, sizeof playLabel, "%s###clipplay", playback.playing ? pause : play);
    if (ImGui::Button(playLabel, ImVec2(playWidth, 0.0f))) ClipPlayback::togglePlay(playback);
    const char* restLabel = trLabel("Rest###cliprest");
    sameLineIfFits(ImGui::CalcTextSize(tr("Rest")).x + 2.0f * style.FramePadding.x, style.ItemSpacing.x);
    if (ImGui::Button(restLabel)) ClipPlayback::rest(playback);
    itemTooltip("Back to the pose the model opened in.");

    // The scrub bar takes the rest of the row, at least 80 units of it.
    const float speedWidth = 84.0f * unit;
    // The scrub bar gets the row's free width minus the speed slider, its spacing and 8 units, but
    // never less than 80 units. For example, with unit 1, spacing 8 and 300 free: besideScrub is
    // 84+8+8=100, so the scrub bar is 200 wide. sameLineIfFits starts a new row when 180 does not
    // fit.
    const float besideScrub = speedWidth + style.ItemSpacing.x + 8.0f * unit;
    sameLineIfFits(80.0f * unit + besideScrub);
    const float width = std::max(80.0f * unit, ImGui::GetContentRegionAvail().x - besideScrub);
    const ImGuiSliderFlags flags = ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput;
    ImGui::SetNextItemWidth(width);
    // Disabled unless the duration is above zero; a NaN duration also disables it.
    ImGui::BeginDisabled(!(clip.duration > 0.0f));
    float time = playback.clipTime;
    if (ImGui::SliderFloat("##clipscrub", &time, 0.0f, ClipPlayback::scrubEnd(clip), tr("%.2f s"), flags))
        ClipPlayback::scrub(playback, clip, time);
    // holdScrub is called every frame the slider is held, not only on frames where the value
    // changes.
    if (ImGui::IsItemActive()) ClipPlayback::holdScrub(playback);
    ImGui::EndDisabled();
    itemTooltip("Drag to move through the clip.");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(speedWidth);
    float speed = playback.clipSpeed;
    if (ImGui::SliderFloat("##clipspeed", &speed, 0.1f, 3.0f, tr("%.2fx"), flags))
        ClipPlayback::setSpeed(playback, speed);
    // A double-click or a right-click on the speed slider sets the speed back to 1x.
    if (ImGui::IsItemHovered() &&
        (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right)))
        ClipPlayback::setSpeed(playback, 1.0f);
    itemTooltip("Playback speed. Double-click for 1x.");
}

void drawToolbar(ModelViewPanel& view, AppState& state) {
    const float unit = Widgets::unit();
    const std::optional<CameraPreset> chosen = view.orbit.preset;
    const char* preview = chosen ? tr(PresetNames[int(*chosen)]) : tr("Free");
    // The combo is as wide as the widest of "Free" and the preset names, and at least 100 units.
    float width = std::max(ImGui::CalcTextSize(tr("Free")).x, 0.0f);
    for (int k = 0; k < ModelViewRules::cameraPresetCount; ++k)
        width = std::max(width, ImGui::CalcTextSize(tr(PresetNames[k])).x);
    width = std::max(width, 100.0f * unit);
    ImGui::SetNextItemWidth(width);
    if (beginComboFrame("##view", preview)) {
        for (int k = 0; k < ModelViewRules::cameraPresetCount; ++k) {
            const CameraPreset preset = CameraPreset(k);
            if (ImGui::Selectable(tr(PresetNames[k]), chosen == preset)) ModelViewRules::choosePreset(view.orbit, preset);
        }
        ImGui::EndCombo();
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Camera angle."));
    sameLineIfFits(toolbarToggleWidth("Ortho"), ImGui::GetFontSize());
    if (toolbarToggle("Ortho", view.orbit.ortho, "No perspective.")) {
        view.orbit.ortho = !view.orbit.ortho;
        // Flipping Ortho also marks the orbit as moving.
        view.orbit.moving = true;
    }
    sameLineIfFits(toolbarToggleWidth("Grid##3d"), 2.0f * unit);
    if (toolbarToggle("Grid##3d", view.showGrid, nullptr)) view.showGrid = !view.showGrid;
    sameLineIfFits(ImGui::CalcTextSize(tr("Frame")).x + 14.0f * unit, 2.0f * unit);
    if (flatButton("Frame", "Center the whole model.")) frameModel(view);
    sameLineIfFits(ImGui::CalcTextSize(tr("Retro 3D")).x + 14.0f * unit, ImGui::GetFontSize());
    // Each popup is drawn right after the button that opens it, in the same ID scope, so
    // BeginPopup finds the ID that OpenPopup used.
    if (flatButton("Retro 3D", "Console look for this preview.")) ImGui::OpenPopup("##retro3d");
    drawRetroOptions(state);
    sameLineIfFits(ImGui::CalcTextSize(tr("Camera")).x + 14.0f * unit, 2.0f * unit);
    if (flatButton("Camera###cameraoptions", nullptr)) ImGui::OpenPopup("##camera3d");
    drawCameraOptions(view, state);
    drawClipBar(view, state.document);
}

// The clip time moves, and a pose is made when one is due.
void updateAnimation(ModelViewPanel& view, Document& document, float frameSeconds) {
    // The pose is made only when the request is due. Its start and end times go to
    // ClipPlayback::posed.
    const ClipPlayback::PoseRequest request = ClipPlayback::updateAnimation(
        view.playback, document, frameSeconds, Clock::now(), view.directionSheetRunning);
    if (!request.due) return;
    const double start = Clock::now();
    poseModel(view, document, request.clip, request.time);
    ClipPlayback::posed(view.playback, start, Clock::now());
}

void handleMouse(ModelViewPanel& view, AppState& state, float displayHeight) {
    ImGuiIO& io = ImGui::GetIO();
    ModelViewRules::Orbit& o = view.orbit;
    // Called only while the viewport is hovered or active, so the frame and auto-rotate requests
    // take effect only then; the frame clears them afterwards.
    if (state.requests.frameModelRequested) frameModel(view);
    if (state.requests.autoRotateToggleRequested) view.autoRotate = !view.autoRotate;
    const float shift = io.KeyShift ? 3.0f : 1.0f;
    if (ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        const float m = shift * state.uiPreferences.orbitSensitivity;
        // Orbiting moves 0.3 per pixel times the sensitivity, tripled with Shift. For example, 10
        // px at sensitivity 1 gives 3. The preset is dropped only if the mouse actually moved.
        o.targetAzimuth += io.MouseDelta.x * 0.3f * m;
        o.targetElevation = ModelViewRules::orbitElevation(o.targetElevation, io.MouseDelta.y * 0.3f * m);
        if (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f) o.preset.reset();
    }
    if (ImGui::IsMouseDragging(ImGuiMouseButton_Right) || ImGui::IsMouseDragging(ImGuiMouseButton_Middle)) {
        // The height of the visible world at the centre: the distance itself in ortho, otherwise
        // 2·d·tan(22.5°), about 0.83·d. With d=10 and a 500 px display, one pixel pans about
        // 0.0166 at speed 1.
        const float visible = o.ortho ? o.distance : 2.0f * o.distance * std::tan(45.0f * 0.017453292f / 2.0f);
        const float u = visible / std::max(displayHeight, 1.0f) * shift * state.uiPreferences.panSpeed;
        const Vec3 f0{o.centre.x - view.camera.position.x, o.centre.y - view.camera.position.y,
                      o.centre.z - view.camera.position.z};
        auto normalise = [](Vec3 v) {
            const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            return l > 0 ? Vec3{v.x / l, v.y / l, v.z / l} : v;
        };
        auto cross = [](Vec3 a, Vec3 b) {
            return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        };
        // The camera's forward, right and up unit vectors. normalise leaves a zero vector as it
        // is.
        const Vec3 f = normalise(f0);
        const Vec3 r = normalise(cross(f, view.camera.up));
        const Vec3 v = normalise(cross(r, f));
        const float dx = io.MouseDelta.x, dy = io.MouseDelta.y;
        // Screen y grows downward, so dy enters with the opposite sign to dx.
        o.targetCentre.x -= (r.x * dx - v.x * dy) * u;
        o.targetCentre.y -= (r.y * dx - v.y * dy) * u;
        o.targetCentre.z -= (r.z * dx - v.z * dy) * u;
    }
    if (io.MouseWheel != 0.0f)
        o.targetDistance = ModelViewRules::wheelDistance(o.targetDistance, io.MouseWheel, o.framingDistance);
}

void dimText(const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

}  // namespace

// Does nothing without a playable rig. After posing, the renderer's scene is synced and the new
// pose is uploaded.
void poseModel(ModelViewPanel& view, Document& document, int clip, float time) {
    const ModelAnim::Rig* rig = ClipPlayback::playableRig(document);
    if (!rig) return;
    ClipPlayback::poseModel(view.playback.pose, *rig, *document.model, clip, time);
    RetroPreviewRenderer::syncScene(view.renderer, document);
    RetroPreviewRenderer::uploadPose(view.renderer, document);
}

// renderTargetValid is cleared, and draw creates a new target again once the framebuffer is gone.
void release(ModelViewPanel& view) {
    RenderTarget::unload(view.renderTarget);
    view.renderTargetValid = false;
    RetroPreviewRenderer::release(view.renderer);
}

void draw(ModelViewPanel& view, AppState& state, bool focusMode) {
    (void)focusMode;  // the frame gives the window; its contents are the same
    refitForDocument(view, state.document);
    const float unit = Widgets::unit();
    const float frameSeconds = ImGui::GetIO().DeltaTime;
    updateAnimation(view, state.document, frameSeconds);
    // advancing starts from the playback state; auto-rotate with a loaded model also sets it and
    // turns the azimuth target 30 per second, in the same units as the drag's 0.3 per pixel.
    view.advancing = view.playback.advancing;
    if (view.autoRotate && state.document.modelLoaded) {
        view.orbit.targetAzimuth += frameSeconds * 30.0f;
        view.orbit.preset.reset();
        view.advancing = true;
    }
    ImGui::Dummy(ImVec2(0.0f, unit));
    ImGui::Indent(8.0f * unit);
    drawToolbar(view, state);
    ImGui::Unindent(8.0f * unit);

    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // Both sides are at least 1 pixel, even in a collapsed region.
    const int w = std::max(1, int(avail.x)), h = std::max(1, int(avail.y));
    view.viewWidth = w;
    view.viewHeight = h;
    if (view.needsFraming) {
        view.needsFraming = false;
        // Setting both the distance and its target places the first framing at once, without
        // easing toward it.
        view.orbit.targetDistance = view.orbit.distance = ModelViewRules::frameDistance(view.orbit.framingDistance, w, h);
    }
    const ModelViewRules::Size size = ModelViewRules::pictureSize(state.retroPreview, w, h);
    const bool usable = ModelViewRules::pictureSizeUsable(size);
    // The target is rebuilt when it is missing or the picture size changed, and the old picture is
    // marked invalid so it renders again. Creation is attempted only for a usable size.
    if (!view.renderTarget.framebuffer || size.width != view.pictureWidth || size.height != view.pictureHeight) {
        RenderTarget::unload(view.renderTarget);
        view.pictureWidth = size.width;
        view.pictureHeight = size.height;
        view.renderTargetValid = usable && RenderTarget::create(size.width, size.height, view.renderTarget);
        view.picture.valid = false;
    }
    // Without a valid target, a dim message takes the place of the picture.
    if (!view.renderTargetValid) {
        dimText(ModelViewRules::renderTargetProblemText(usable));
        return;
    }
    // The renderer's shader is loaded only while neither shaderBuilt nor whiteTexture is set.
    if (!view.renderer.shaderBuilt && !view.renderer.whiteTexture) RetroPreviewRenderer::loadShader(view.renderer);

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImVec2 displayMin = origin;
    ImVec2 displaySize{float(w), float(h)};
    const RetroPreviewSettings& settings = state.retroPreview;
    // The fixed resolutions keep their aspect ratio. For example, a 256x224 picture in an 800x600
    // view scales by min(3.125, 2.68)=2.68 to about 686x600, centred with about 57 px on each
    // side.
    if (settings.lowResFramebuffer && settings.resolution >= RetroResolution::Size256x224 &&
        settings.resolution <= RetroResolution::Size640x480) {
        const float scale = std::min(float(w) / float(size.width), float(h) / float(size.height));
        displaySize = ImVec2(float(size.width) * scale, float(size.height) * scale);
        displayMin = ImVec2(origin.x + (float(w) - displaySize.x) / 2, origin.y + (float(h) - displaySize.y) / 2);
    }
    // The button covers the whole view, not just the letterboxed picture, and allows overlap so
    // the toolbar's items still take input.
    ImGui::InvisibleButton("model_viewport", ImVec2(float(w), float(h)),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    ImGui::SetItemAllowOverlap();
    // Panning is scaled by the displayed picture height, not the view height.
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) handleMouse(view, state, displaySize.y);

    // Smoothing runs every frame, including when the mouse is elsewhere, so the camera keeps
    // easing toward its targets.
    ModelViewRules::smoothOrbit(view.orbit, frameSeconds);
    view.camera = ModelViewRules::orbitCamera(view.orbit, view.orbit.azimuth, view.orbit.elevation,
                                              view.orbit.distance, view.orbit.centre);

    const bool lightBackground = state.previewOptions.background == PreviewBackground::Light;
    // Everything that changes the picture goes into the key; needsRender compares it with the last
    // picture, so a still view is not rendered again.
    ModelViewRules::RenderKey key;
    key.position = view.camera.position;
    key.target = view.camera.target;
    key.up = view.camera.up;
    key.fovy = view.camera.fovy;
    key.projection = view.camera.ortho ? 1 : 0;
    key.uploadHash = ModelViewRules::textureUploadHash(state.document, state.livePreviewView);
    key.materialHash = RetroPreviewRenderer::stateHash(state.document, state.services);
    key.generation = state.document.generation;
    key.picture = size;
    key.settings = settings;
    key.clear = ModelViewRules::clearColor(settings, lightBackground);
    key.lightBackground = lightBackground;
    key.showGrid = view.showGrid;
    key.modelOpen = state.document.modelLoaded;
    key.poseCount = view.playback.poseCount;
    if (ModelViewRules::needsRender(view.picture, key)) {
        RenderTarget::setNearest(view.renderTarget, settings.lowResFramebuffer && settings.nearestUpscale);
        RetroPreviewRenderer::Frame frame;
        frame.camera = view.camera;
        frame.clear = key.clear;
        frame.showGrid = view.showGrid;
        frame.lightBackground = lightBackground;
        frame.framingDistance = view.orbit.framingDistance;
        frame.viewWidth = w;
        frame.viewHeight = h;
        // The swap is a scoped object that lasts for the render call.
        const PreviewTextureSwap swap(state.document, state.livePreviewView, state.services);
        RetroPreviewRenderer::render(view.renderer, state.document, state.retroPreview, state.services,
                                     view.renderTarget, frame);
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Letterboxed pictures get black bars over the full view rectangle.
    if (displaySize.x < float(w) || displaySize.y < float(h))
        draw->AddRectFilled(origin, ImVec2(origin.x + float(w), origin.y + float(h)), IM_COL32(0, 0, 0, 255));
    // The UVs run from (0,1) to (1,0), which flips the render target's image vertically.
    draw->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(view.renderTarget.color.id)), displayMin,
                   ImVec2(displayMin.x + displaySize.x, displayMin.y + displaySize.y), ImVec2(0, 1), ImVec2(1, 0));
}

}  // namespace ModelView
