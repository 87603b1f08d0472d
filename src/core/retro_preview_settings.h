// The retro 3D preview's look: one record per document, read by the 3D view's
// renderer and stored in settings and projects. The defaults are the look a
// new document starts with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/choice_table.h"
#include "platform/vec3.h"

enum class RetroResolution : int32_t { Window = 0, Size256x224 = 1, Size320x240 = 2, Size512x240 = 3, Size640x480 = 4, Count };
enum class RetroLight : int32_t { Off = 0, Vertex = 1, Pixel = 2, Count };

// Their tables: the 3D view's labels (English, untranslated) and the words
// projects store.
namespace RetroChoices {
inline constexpr ChoiceTable::Choice<RetroResolution> resolutions[] = {
    {RetroResolution::Window, "Window", "window"},
    {RetroResolution::Size256x224, "256x224", "256x224"},
    {RetroResolution::Size320x240, "320x240", "320x240"},
    {RetroResolution::Size512x240, "512x240", "512x240"},
    {RetroResolution::Size640x480, "640x480", "640x480"},
};
inline constexpr ChoiceTable::Choice<RetroLight> lights[] = {
    {RetroLight::Off, "Off", "off"},
    {RetroLight::Vertex, "Vertex", "vertex"},
    {RetroLight::Pixel, "Pixel", "pixel"},
};
static_assert(std::size(resolutions) == size_t(RetroResolution::Count) && ChoiceTable::inNumberOrder(resolutions));
static_assert(std::size(lights) == size_t(RetroLight::Count) && ChoiceTable::inNumberOrder(lights));
}  // namespace RetroChoices

struct RetroPreviewSettings {
    bool lowResFramebuffer = false;
    RetroResolution resolution = RetroResolution::Size320x240;
    int32_t framebufferDivisor = 4;  // of the window size when resolution is Window
    bool nearestUpscale = true;
    bool vertexSnap = false;
    bool affineWarp = false;
    float affineAmount = 1.0f;  // 0 perspective-correct .. 1 affine
    RetroLight light = RetroLight::Off;
    float lightAzimuth = 135.0f;   // degrees
    float lightElevation = 50.0f;  // degrees
    float ambient = 0.4f;
    bool fog = false;
    float fogStart = 1.0f;  // in framing distances of the model
    float fogEnd = 2.0f;
    Vec3 fogColor{0.55f, 0.6f, 0.65f};
    bool color15Bit = false;
    bool wireframeOverlay = false;
};
