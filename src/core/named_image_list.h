// Images that one job collects and owns together with a name each (atlas
// frames, look-sheet cells); freed when the list goes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/owned_image.h"

struct NamedImageList {
    std::vector<OwnedImage> images;
    std::vector<std::string> names;

    // Takes the image over (owned from the moment it is passed, even when
    // adding it runs out of memory).
    void add(OwnedImage image, std::string name) {
        images.push_back(std::move(image));
        names.push_back(std::move(name));
    }
    void add(Image image, std::string name) { add(OwnedImage(image), std::move(name)); }
};
