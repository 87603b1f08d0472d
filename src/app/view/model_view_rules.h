// The arithmetic of the 3D view and its retro renderer, kept apart from the
// drawing so it can be checked without a window: picture sizes, the camera's
// orbit, zoom and preset rules, the grid's cell, the clear colour, the
// 15-bit dither the shader applies, and the key that decides whether the
// picture must be made again (a still scene is rendered once).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/retro_preview_settings.h"
#include "platform/vec3.h"

namespace Models {
struct Model;
}
struct Document;
struct LivePreviewView;

namespace ModelViewRules {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Resolutions 1..4 are fixed; otherwise the window size divided by the
// divisor (at least 2), each side at least 1.
Size retroRenderSize(const RetroPreviewSettings& settings, int windowWidth, int windowHeight);

// The low-resolution size while that is on, else twice the view (sharper
// when scaled down with bilinear filtering).
Size pictureSize(const RetroPreviewSettings& settings, int viewWidth, int viewHeight);

// 1..16384 a side and at most 67,108,864 pixels: what a render target may be.
bool pictureSizeUsable(Size size);

// What the view shows instead of a picture: the target could not be made
// although the size is usable, or the size is not usable.
std::string renderTargetProblemText(bool sizeUsable);

// Ground grid cell: a power of ten near a fifth of the framing distance.
float gridCellSize(float framingDistance);

// Distance that frames the model in a view of W x H: tall views move back.
float frameDistance(float framingDistance, int viewWidth, int viewHeight);

// The goal azimuth for a preset: the current one plus the short way round.
float presetGoalAzimuth(float currentAzimuth, float presetAzimuth);

// The camera angles the view offers by name, in the order of its choice.
enum class CameraPreset : int { Front, Back, Left, Right, Top, Bottom, ThreeQuarter, Isometric };
constexpr int cameraPresetCount = 8;
// A model opens seen from this one.
constexpr CameraPreset openingPreset = CameraPreset::ThreeQuarter;

struct PresetAngles {
    float azimuth = 0.0f;
    float elevation = 0.0f;
};
PresetAngles presetAngles(CameraPreset preset);

// Elevation after an orbit step, held off the poles.
float orbitElevation(float elevation, float step);

// The goal distance after a wheel step, kept between F/100 and 100 F.
float wheelDistance(float targetDistance, float wheel, float framingDistance);

// Unit vector from the centre towards a camera at azimuth/elevation in degrees;
// also the light direction of the retro look.
Vec3 orbitDirection(float azimuthDegrees, float elevationDegrees);

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

// Fog colour while fog is on, else the light or dark view background.
Rgba clearColor(const RetroPreviewSettings& settings, bool lightBackground);

// The 15-bit colour the shader writes for an 8-bit channel value at window
// pixel (x, y), as a 5-bit level 0..31 (4 x 4 ordered dither).
int color15Level(int channel, int x, int y);

// Everything the picture is made from; equal keys mean the old picture stands.
struct RenderKey {
    Vec3 position, target, up;
    float fovy = 0.0f;
    int projection = 0;
    uint32_t uploadHash = 0;
    uint32_t materialHash = 0;
    int32_t generation = 0;
    Size picture;
    RetroPreviewSettings settings;
    Rgba clear;
    bool lightBackground = false;
    bool showGrid = true;
    bool modelOpen = false;
    int64_t poseCount = 0;
};

bool sameRenderKey(const RenderKey& a, const RenderKey& b);

// Field equality of two looks (floats with ==).
bool renderSettingsEqual(const RetroPreviewSettings& a, const RetroPreviewSettings& b);

// Holds the key of the current picture and says when a new one is due.
struct PictureCache {
    RenderKey key;
    bool valid = false;
    int64_t renders = 0;
};

// True (and the key stored, the render counted) when the picture must be
// made for `key`.
bool needsRender(PictureCache& cache, const RenderKey& key);

// The orbit of the 3D view's camera: where it is and where it heads.
struct Orbit {
    float targetAzimuth = 45.0f, targetElevation = 30.0f, targetDistance = 5.0f;
    Vec3 targetCentre;
    float azimuth = 45.0f, elevation = 30.0f, distance = 5.0f;
    Vec3 centre;
    float framingDistance = 5.0f;  // F: the distance at which the whole model fits
    bool ortho = false;
    bool moving = false;
    // The preset the view's choice shows: the one the orbit heads for, or
    // none ("Free") once the camera was turned by hand or by auto-rotate.
    std::optional<CameraPreset> preset = openingPreset;
};

// Moves the state towards the goal (time constant 1/12 s); snaps and clears
// `moving` once the rest is too small to see.
void smoothOrbit(Orbit& orbit, float frameSeconds);

// Puts goal and state at the model's framing, seen from the opening preset,
// which the choice then shows.
void resetOrbit(Orbit& orbit, const Vec3& centre, float framingDistance);

// Heads for the preset's angles, turning the short way round.
void choosePreset(Orbit& orbit, CameraPreset preset);

struct CameraPose {
    Vec3 position, target, up{0.0f, 1.0f, 0.0f};
    float fovy = 45.0f;  // the visible height in orthographic mode
    bool ortho = false;
};

// The camera for an orbit position; orthographic views sit F further back.
CameraPose orbitCamera(const Orbit& orbit, float azimuth, float elevation, float distance, const Vec3& centre);

struct Fit {
    Vec3 centre;
    float radius = 0.0f;
    float distance = 5.0f;
    bool ok = false;
};

// The box centre and the distance at which the whole model fits a view of
// `fovy` degrees; the default (origin, 5, not ok) for an empty, inverted or
// non-finite box.
Fit fitCameraToModel(const Models::Model& model, float fovy);

// FNV-1a from 0 over texture upload counts, as the picture key takes them.
uint32_t uploadHashStep(uint32_t hash, uint32_t count);

// The picture key's texture part: every texture's upload count in list
// order, then the live preview's counter + 1 while it is current for the
// active texture (the preview stands in for it on the model).
uint32_t textureUploadHash(const Document& document, const LivePreviewView& livePreviewView);

}  // namespace ModelViewRules
