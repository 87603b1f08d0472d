// A request to load a document in the background (document_load.h), as
// callers hand it to the requestLoad hook of AppServices.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "anim/frame_recipe.h"

struct PreparedAsset;

struct AssetLoadRequest {
    std::string path;
    bool showProgress = true;  // a new document with the modal overlay; false: a quiet reload
    std::shared_ptr<const FrameRecipe> frames;  // how to make the frames; empty for a plain file
    // Called on the user-interface thread with the finished asset, loaded or
    // failed; it may take what it wants out of the asset.
    std::function<void(PreparedAsset&)> onLoaded;
    std::function<void()> onCanceled;  // may be empty
};
