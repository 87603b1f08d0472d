// The GIF writer for frames with more colours than a table holds: each frame
// is cut to fewer than 256 colours by dropping bits per channel under a 4 x 4
// ordered dither, the bit depth is chosen frame by frame, and pixels that did
// not change since the previous frame are left transparent so they cost
// almost nothing. Only one quantising encode runs at a time in the process.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "io/encode_frames.h"
#include "io/gif_format.h"
#include "platform/image.h"

// One frame after quantising.
struct QuantisedFrame {
    std::vector<uint32_t> codes;  // one colour code per pixel of the scaled frame
    int level = 0;                // 1..16, see QuantisedGif::levelBits
    int usedCount = 0;            // distinct codes used, transparent excluded
    bool usesTransparent = false;
    int redBits = 0;
    int greenBits = 0;
    int blueBits = 0;
};

// The writer between its steps.
struct QuantisedGifState {
    int width = 0;
    int height = 0;
    // Pixels with alpha below this become transparent; 0 keeps every pixel.
    int alphaThreshold = 128;
    QuantisedFrame previous;
    QuantisedFrame current;
    std::unique_ptr<GifFormat::LzwTable> lzwTable;
    std::vector<uint8_t> paletteIndex;    // colour code to palette index
    std::vector<uint8_t> usedCodes;       // colour code in use, one per code and the transparent code
    std::vector<std::vector<uint8_t>> chunks;  // the 32-byte head, then one per frame
    int frameCount = 0;
};

namespace QuantisedGif {
struct ChannelBits {
    int red;
    int green;
    int blue;
};
// Bits per channel by level; level 16 is 5-6-5 (65,536 codes).
extern const ChannelBits levelBits[17];
}  // namespace QuantisedGif

// Allocates the tables and code buffers and writes the file head (no global
// table, looping forever). False unless both sides are 1..65535 and
// width x height stays below 2^28.
bool beginQuantisedGif(QuantisedGifState& state, int width, int height);

// Quantises and compresses one RGBA8 frame of the state's size. `pitch` is
// the byte distance between rows. On failure the state is released.
bool addQuantisedFrame(QuantisedGifState& state, const uint8_t* rgba, int delay, int pitch);

// The finished file (with its trailer); releases the state.
std::vector<uint8_t> endQuantisedGif(QuantisedGifState& state);

// Fills state.current from the pixels, starting at `startLevel` and going
// down while 256 or more codes are in use.
void quantiseFrame(QuantisedGifState& state, const uint8_t* rgba, int pitch, int startLevel);

// Writes state.current as one GIF frame block (control extension, image
// descriptor, local table, LZW data) into `out`.
void compressQuantisedFrame(QuantisedGifState& state, int delay, std::vector<uint8_t>& out);

// The whole file from equally sized frames. `delays` in hundredths of a
// second; `playCount` 0 plays forever and 1 writes no looping extension;
// `transparency` lets pixels with alpha below 128 become transparent. Empty
// on any failure or when `progress` cancels.
std::vector<uint8_t> encodeGifQuantised(const std::vector<Image>& frames, const std::vector<int>& delays,
                                        int playCount, int scale, bool transparency, const EncodeProgress& progress);
