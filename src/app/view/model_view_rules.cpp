/*
 * Pure arithmetic for the 3D view. It covers picture sizes and their limits, camera orbit state
 * with its smoothing, presets, zoom and fitting, the grid cell, the clear colour, and the 15-bit
 * dither. A RenderKey gathers everything a picture depends on; needsRender compares it with the
 * key held in a PictureCache, so a still scene is drawn once. The Orbit helpers set goal fields
 * (resetOrbit, choosePreset, wheelDistance), and smoothOrbit moves the current fields towards
 * those goals each frame. orbitCamera turns a position into a pose.
 */
#include "app/view/model_view_rules.h"

#include <algorithm>
#include <cmath>

#include "app/state/live_preview_view.h"
#include "doc/document.h"
#include "app/jobs/live_preview.h"
#include "models/model.h"
#include "platform/text.h"

namespace ModelViewRules {

namespace {

constexpr float DegreesToRadians = 0.017453292f;
constexpr int MaxPictureSide = 16384;
constexpr int64_t MaxPicturePixels = 67108864;

// Exact float comparison with no tolerance.
bool sameVec(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

Size retroRenderSize(const RetroPreviewSettings& settings, int windowWidth, int windowHeight) {
    switch (settings.resolution) {
        case RetroResolution::Size256x224: return {256, 224};
        case RetroResolution::Size320x240: return {320, 240};
        case RetroResolution::Size512x240: return {512, 240};
        case RetroResolution::Size640x480: return {640, 480};
        default: break;
    }
    // The default case is the window-divided size; a divisor below 2 is raised to 2. For example,
    // 1280x720 with divisor 3 gives 426x240.
    const int divisor = std::max(2, settings.framebufferDivisor);
    return {std::max(1, windowWidth / divisor), std::max(1, windowHeight / divisor)};
}

Size pictureSize(const RetroPreviewSettings& settings, int viewWidth, int viewHeight) {
    if (settings.lowResFramebuffer) return retroRenderSize(settings, viewWidth, viewHeight);
    // The doubled size is not limited here; a large view can exceed what pictureSizeUsable
    // accepts.
    return {viewWidth * 2, viewHeight * 2};
}

bool pictureSizeUsable(Size size) {
    // The side limits are checked first and the product is taken in 64 bits. 16384x4096
    // (67,108,864 pixels) passes; 16384x4097 fails.
    return size.width >= 1 && size.height >= 1 && size.width <= MaxPictureSide && size.height <= MaxPictureSide &&
           int64_t(size.width) * size.height <= MaxPicturePixels;
}

std::string renderTargetProblemText(bool sizeUsable) {
    return sizeUsable ? tr("The 3D view could not create its render target.")
                      : tr("This view is too large to render. Make the window smaller.");
}

float gridCellSize(float framingDistance) {
    // The negated test also sends NaN to 1. The log is rounded to the nearest integer: F = 50
    // gives 10/…→10, F = 20 gives log10 4 ≈ 0.6 → 10, and F = 15 gives log10 3 ≈ 0.48 → 1.
    if (!(framingDistance > 0.0f)) return 1.0f;
    return std::pow(10.0f, std::floor(std::log10(framingDistance / 5.0f) + 0.5f));
}

float frameDistance(float framingDistance, int viewWidth, int viewHeight) {
    // Aspect ratio is clamped to 0.2..1, so wide views keep F and tall ones move back. A 400x800
    // view gives 2F, and a zero height counts as square.
    const float ratio = viewHeight < 1 ? 1.0f : float(viewWidth) / float(viewHeight);
    return framingDistance / std::clamp(ratio, 0.2f, 1.0f);
}

float presetGoalAzimuth(float currentAzimuth, float presetAzimuth) {
    // fmod keeps the sign of its first operand, so d starts in (-360, 360) and is folded into
    // [-180, 180]. For current 350 and preset 10, d = -340 → 20, and the goal is 370, which is not
    // wrapped into 0..360.
    float d = std::fmod(presetAzimuth - currentAzimuth, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return currentAzimuth + d;
}

PresetAngles presetAngles(CameraPreset preset) {
    switch (preset) {
        case CameraPreset::Front: return {90.0f, 0.0f};
        case CameraPreset::Back: return {-90.0f, 0.0f};
        case CameraPreset::Left: return {180.0f, 0.0f};
        case CameraPreset::Right: return {0.0f, 0.0f};
        case CameraPreset::Top: return {90.0f, 89.0f};
        case CameraPreset::Bottom: return {90.0f, -89.0f};
        case CameraPreset::ThreeQuarter: return {45.0f, 30.0f};
        case CameraPreset::Isometric: return {45.0f, 35.264f};
    }
    // Reached only for a value outside the enum; it matches ThreeQuarter.
    return {45.0f, 30.0f};
}

// At ±90 the view direction would be parallel to the pose's fixed up vector (0, 1, 0).
float orbitElevation(float elevation, float step) { return std::clamp(elevation + step, -89.0f, 89.0f); }

float wheelDistance(float targetDistance, float wheel, float framingDistance) {
    const float nearest = std::max(framingDistance * 0.01f, 0.001f);
    const float farthest = std::max(framingDistance * 100.0f, 50.0f);
    // Each wheel unit moves 15% of the current goal distance, positive wheel moving closer: 10
    // becomes 8.5. With F = 5 the bounds are 0.05 and max(500, 50) = 500.
    return std::clamp(targetDistance - wheel * targetDistance * 0.15f, nearest, farthest);
}

Vec3 orbitDirection(float azimuthDegrees, float elevationDegrees) {
    const float az = azimuthDegrees * DegreesToRadians;
    const float el = elevationDegrees * DegreesToRadians;
    // Y is up; azimuth 0 points along +x (Right) and 90 along +z (Front).
    return {std::cos(el) * std::cos(az), std::sin(el), std::cos(el) * std::sin(az)};
}

Rgba clearColor(const RetroPreviewSettings& settings, bool lightBackground) {
    if (settings.fog) {
        // Fog channels are clamped to 0..1 and rounded to the nearest byte.
        auto channel = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        return {channel(settings.fogColor.x), channel(settings.fogColor.y), channel(settings.fogColor.z), 255};
    }
    return lightBackground ? Rgba{0xBE, 0xBE, 0xBE, 255} : Rgba{0x26, 0x26, 0x26, 255};
}

int color15Level(int channel, int x, int y) {
    static constexpr int Table[16] = {-4, 0, -3, 1, 2, -2, 3, -1, -3, 1, -4, 0, 3, -1, 2, -2};
    // The index picks one of 16 offsets that repeat every 4 pixels in x and y. The offset is
    // added, clamped to 0..255 and divided by 8, so any pixel gives a level in 0..31.
    const int i = (y & 3) * 4 + (x & 3);
    return std::clamp(channel + Table[i], 0, 255) / 8;
}

bool renderSettingsEqual(const RetroPreviewSettings& a, const RetroPreviewSettings& b) {
    // Only these fields count; a change to any other setting leaves the key equal and the old
    // picture stands.
    return a.lowResFramebuffer == b.lowResFramebuffer && a.resolution == b.resolution &&
           a.framebufferDivisor == b.framebufferDivisor && a.nearestUpscale == b.nearestUpscale &&
           a.vertexSnap == b.vertexSnap && a.affineWarp == b.affineWarp && a.affineAmount == b.affineAmount &&
           a.light == b.light && a.lightAzimuth == b.lightAzimuth && a.lightElevation == b.lightElevation &&
           a.ambient == b.ambient && a.fog == b.fog && a.fogStart == b.fogStart && a.fogEnd == b.fogEnd &&
           sameVec(a.fogColor, b.fogColor) && a.color15Bit == b.color15Bit &&
           a.wireframeOverlay == b.wireframeOverlay;
}

bool sameRenderKey(const RenderKey& a, const RenderKey& b) {
    return sameVec(a.position, b.position) && sameVec(a.target, b.target) && sameVec(a.up, b.up) &&
           a.fovy == b.fovy && a.projection == b.projection && a.uploadHash == b.uploadHash &&
           a.materialHash == b.materialHash && a.generation == b.generation && a.picture == b.picture &&
           renderSettingsEqual(a.settings, b.settings) && a.clear == b.clear &&
           a.lightBackground == b.lightBackground && a.showGrid == b.showGrid && a.modelOpen == b.modelOpen &&
           a.poseCount == b.poseCount;
}

bool needsRender(PictureCache& cache, const RenderKey& key) {
    // When this returns true the key is already stored, so a caller that then skips the render
    // gets false on the next identical call.
    if (cache.valid && sameRenderKey(cache.key, key)) return false;
    cache.key = key;
    cache.valid = true;
    ++cache.renders;
    return true;
}

void smoothOrbit(Orbit& o, float frameSeconds) {
    // The step is frame-rate independent: two frames of 1/120 s leave the same remainder,
    // exp(-0.2), as one frame of 1/60 s, where t ≈ 0.181.
    const float t = 1.0f - std::exp(-12.0f * frameSeconds);
    o.azimuth += (o.targetAzimuth - o.azimuth) * t;
    o.elevation += (o.targetElevation - o.elevation) * t;
    o.distance += (o.targetDistance - o.distance) * t;
    o.centre.x += (o.targetCentre.x - o.centre.x) * t;
    o.centre.y += (o.targetCentre.y - o.centre.y) * t;
    o.centre.z += (o.targetCentre.z - o.centre.z) * t;
    // Distance and centre use a tolerance of one ten-thousandth of the distance; the angles use
    // 0.01 degrees.
    const float near = 0.0001f * o.distance;
    const bool settled = std::fabs(o.targetAzimuth - o.azimuth) < 0.01f &&
                         std::fabs(o.targetElevation - o.elevation) < 0.01f &&
                         std::fabs(o.targetDistance - o.distance) <= near &&
                         std::fabs(o.targetCentre.x - o.centre.x) <= near &&
                         std::fabs(o.targetCentre.y - o.centre.y) <= near &&
                         std::fabs(o.targetCentre.z - o.centre.z) <= near;
    if (settled) {
        // Snapping makes the state exactly equal to the goal, so render keys built from it stop
        // changing.
        o.azimuth = o.targetAzimuth;
        o.elevation = o.targetElevation;
        o.distance = o.targetDistance;
        o.centre = o.targetCentre;
    }
    o.moving = !settled;
}

void resetOrbit(Orbit& o, const Vec3& centre, float framingDistance) {
    const PresetAngles opening = presetAngles(openingPreset);
    o.framingDistance = framingDistance;
    // Both goal and state are set, so there is no animation; `ortho` is kept.
    o.targetCentre = o.centre = centre;
    o.targetDistance = o.distance = framingDistance;
    o.targetAzimuth = o.azimuth = opening.azimuth;
    o.targetElevation = o.elevation = opening.elevation;
    o.preset = openingPreset;
}

void choosePreset(Orbit& o, CameraPreset preset) {
    const PresetAngles angles = presetAngles(preset);
    o.preset = preset;
    o.targetElevation = angles.elevation;
    // Only the angles are new goals; distance and centre goals are left as they are.
    o.targetAzimuth = presetGoalAzimuth(o.azimuth, angles.azimuth);
}

CameraPose orbitCamera(const Orbit& orbit, float azimuth, float elevation, float distance, const Vec3& centre) {
    CameraPose pose;
    pose.ortho = orbit.ortho;
    pose.target = centre;
    // Orthographic cameras sit F further out, and fovy then carries `distance` as the visible
    // height.
    const float d = orbit.ortho ? distance + orbit.framingDistance : distance;
    const Vec3 direction = orbitDirection(azimuth, elevation);
    pose.position = {centre.x + d * direction.x, centre.y + d * direction.y, centre.z + d * direction.z};
    pose.fovy = orbit.ortho ? distance : 45.0f;
    return pose;
}

Fit fitCameraToModel(const Models::Model& model, float fovy) {
    Fit fit;
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    bool any = false;
    for (const Models::Mesh& mesh : model.meshes) {
        // Reads the smaller of the stored positions and vertexCount (negative counts as 0), so
        // neither extra positions nor counts past the array are used.
        const size_t n = std::min(mesh.positions.size() / 3, size_t(std::max(0, mesh.vertexCount)));
        for (size_t v = 0; v < n; ++v)
            for (size_t a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], mesh.positions[v * 3 + a]);
                hi[a] = std::max(hi[a], mesh.positions[v * 3 + a]);
                any = true;
            }
    }
    if (!any) return fit;
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(lo[a]) || !std::isfinite(hi[a]) || lo[a] > hi[a]) return fit;
    const Vec3 centre{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    // The midpoint can overflow to infinity even when both bounds are finite.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z)) return fit;
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    const float halfDiagonal = std::sqrt(dx * dx + dy * dy + dz * dz) / 2.0f;
    if (!std::isfinite(halfDiagonal)) return fit;
    fit.centre = centre;
    // A single point still gets a radius of 0.001.
    fit.radius = std::max(halfDiagonal, 0.001f);
    const float halfAngle = std::clamp(fovy, 1.0f, 179.0f) / 2.0f * DegreesToRadians;
    // Radius over the tangent of the half angle, plus 25% margin: fovy 45 and radius 1 give 1 /
    // tan 22.5° ≈ 2.414, then × 1.25 ≈ 3.02.
    fit.distance = std::max(fit.radius / std::tan(halfAngle) * 1.25f, 0.01f);
    fit.ok = std::isfinite(fit.distance);
    // A non-finite distance falls back to 5 with ok false, while centre and radius stay set.
    if (!fit.ok) fit.distance = 5.0f;
    return fit;
}

uint32_t uploadHashStep(uint32_t hash, uint32_t count) { return (hash ^ count) * 16777619u; }

uint32_t textureUploadHash(const Document& document, const LivePreviewView& livePreviewView) {
    uint32_t hash = 0;
    for (const auto& entry : document.textures)
        hash = uploadHashStep(hash, uint32_t(entry ? entry->textureGeneration : 0));
    if (LivePreviews::isPreviewSlotCurrent(livePreviewView, document.activeTexture, document.generation))
        hash = uploadHashStep(hash, uint32_t(livePreviewView.previewVersion) + 1u);
    return hash;
}

}  // namespace ModelViewRules
