// A unit cube as an OBJ with two coloured materials and no texture: the top
// and bottom faces "Red", the four sides "Blue". The model the colour bake
// tests open.
#pragma once

#include <filesystem>

#include "support/temp_folder.h"

namespace ColoredObj {

inline void write(const std::filesystem::path& objPath) {
    TestSupport::writeBytes(objPath.parent_path() / "colors.mtl",
                            "newmtl Red\nKd 0.8 0.1 0.1\n\nnewmtl Blue\nKd 0.1 0.2 0.9\n");
    TestSupport::writeBytes(objPath,
                            "mtllib colors.mtl\n"
                            "v -0.5 -0.5 -0.5\nv 0.5 -0.5 -0.5\nv 0.5 0.5 -0.5\nv -0.5 0.5 -0.5\n"
                            "v -0.5 -0.5 0.5\nv 0.5 -0.5 0.5\nv 0.5 0.5 0.5\nv -0.5 0.5 0.5\n"
                            "usemtl Red\n"
                            "f 4 8 7 3\nf 1 2 6 5\n"
                            "usemtl Blue\n"
                            "f 1 4 3 2\nf 5 6 7 8\nf 1 5 8 4\nf 2 3 7 6\n");
}

}  // namespace ColoredObj
