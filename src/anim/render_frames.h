// An animated texture's frames as they are previewed and exported: every
// playback entry through the pixelation pipeline, the animation effects and
// the ghost trails, all at one size (one pixel per cell, or the source size
// on request), with one shared palette when the settings generate one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "anim/animation_source.h"
#include "anim/color_cache.h"
#include "anim/effect_settings.h"
#include "anim/playback.h"
#include "core/image_records.h"
#include "core/map_slot.h"
#include "core/processing_settings.h"
#include "core/palette.h"
#include "platform/image.h"
#include "platform/owned_image.h"

struct AnimationRenderJob {
    std::shared_ptr<AnimationSource> source;
    std::vector<PlaybackFrame> playback;  // the frames to render, in order
    AnimationEffectSettings effects;
    ProcessingSettings settings;
    MapSlot mapType = MapSlot::Albedo;  // the material map the texture feeds
    bool processAsColor = false;
    bool hasPalette = false;  // `palette` is the texture's palette
    Palette palette;
    SharedImage mask;         // used when it has pixels
    SharedImage blueNoise;    // the Blue Noise dither's pattern; without pixels that dither is Bayer 8x8
    int maskGeneration = 0;   // part of the shared palette's key
    bool sourceSize = false;  // expand cells back to the source size
    bool newNoiseEachFrame = false;  // the wear seed moves with the source frame
    std::shared_ptr<AnimationRender::ColorCache> colorCache;  // null: a private cache for this run
};

// The defaults above.
inline AnimationRenderJob initAnimationRenderJob() { return AnimationRenderJob{}; }

struct AnimationRenderResult {
    std::vector<OwnedImage> frames;  // RGBA8, one per playback entry, all one size
    std::string error;          // translated; empty on success and on cancel
    bool canceled = false;
};

// Renders the job's playback list frame after frame on the calling thread
// (the pipeline spreads each frame's rows over threads). `progress` (may be
// empty) gets the frames done after each frame; false cancels. After a
// failure or a cancel no frames are returned.
AnimationRenderResult renderAnimationFrames(const AnimationRenderJob& job, const std::function<bool(int)>& progress);
