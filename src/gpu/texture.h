// A GPU texture as the window's code refers to it. Zero id means none.
#pragma once

struct Texture2D {
    unsigned id = 0;
    int width = 0;
    int height = 0;
    int mipmaps = 0;
    int format = 0;
};
