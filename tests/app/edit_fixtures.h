// Documents for the edit and undo tests: still and animated textures with
// real pixels and no GPU textures, settled as after processing.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "support/test_images.h"

namespace EditFixtures {

inline SharedImage shared(int width, int height, Color fill = Color{10, 20, 30, 255}) {
    SharedImage image;
    EXPECT_TRUE(copyToSharedImage(image, TestImage(width, height, fill).image));
    return image;
}

inline std::unique_ptr<TextureEntry> stillTexture(int width, int height, const char* name = "tex") {
    auto texture = std::make_unique<TextureEntry>();
    texture->name = name;
    texture->source = shared(width, height);
    texture->loadedImage = texture->source;
    texture->processed.image = texture->source;
    texture->needsProcessing = false;
    return texture;
}

inline std::unique_ptr<TextureEntry> animatedTexture(int frameCount) {
    auto frames = std::make_shared<std::vector<SharedImage>>();
    for (int i = 0; i < frameCount; ++i) frames->push_back(shared(4, 4, Color{uint8_t(i), 0, 0, 255}));
    auto texture = std::make_unique<TextureEntry>();
    texture->frames = frames;
    texture->source = frames->front();
    texture->loadedImage = shared(4 * frameCount, 4);
    texture->processed.image = texture->source;
    texture->needsProcessing = false;
    return texture;
}

// A document of `count` still 8 x 8 textures, the first one active.
inline void fillDocument(AppState& state, int count) {
    for (int i = 0; i < count; ++i) state.document.textures.push_back(stillTexture(8, 8));
    state.document.activeTexture = 0;
    state.document.isImage = count == 1;
}

}  // namespace EditFixtures
