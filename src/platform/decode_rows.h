// How a decoder hands its pixels over one row at a time, so a caller can
// keep them whole (decodeImageBytes) or fold them into something smaller as
// they come (decodeImageFileRows). Shared by the decoders of this layer only.
#pragma once

#include <cstdint>
#include <functional>

struct DecodeRows {
    // Called once, before any row, with the image's size and the channel
    // count of its own layout (1 gray, 2 gray + alpha, 3 RGB, 4 RGBA), which
    // is also the layout of the rows. Returning false stops the decoder,
    // which then fails.
    std::function<bool(int width, int height, int channels)> begin;
    // Row `y` of width x channels bytes, valid only during the call. Rows
    // come top to bottom, each once. Returning false stops the decoder,
    // which then fails.
    std::function<bool(int y, const uint8_t* pixels)> row;
};
