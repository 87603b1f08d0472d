// Images that one job collects and owns together with a name each (atlas
// frames, look-sheet cells); freed when the list goes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/image.h"

struct NamedImageList {
    std::vector<Image> images;
    std::vector<std::string> names;

    NamedImageList() = default;
    NamedImageList(const NamedImageList&) = delete;
    NamedImageList& operator=(const NamedImageList&) = delete;
    ~NamedImageList() {
        for (Image& image : images) ImageOps::unload(image);
    }

    // Takes the image over (owned from the moment it is in the list).
    void add(Image image, std::string name) {
        images.push_back(image);
        names.push_back(std::move(name));
    }
};
