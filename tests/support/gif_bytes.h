// GIF files built by hand for reader tests, and a walk over the blocks of a
// GIF for encoder tests. Both are written from the file format alone, apart
// from the code under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestGif {

struct Rgb {
    uint8_t r, g, b;
};

// Every field has an initializer, so that a designated initializer may
// leave any out without a GCC warning.
struct FrameSpec {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices{};  // width x height, row-major
    std::vector<Rgb> localTable{};   // empty: use the global table
    bool control = true;             // write a graphic control extension
    int disposal = 0;
    int transparentIndex = -1;       // -1: none
    int delay = 0;                   // hundredths
};

struct GifLayout {
    bool version87 = false;
    int width = 0;
    int height = 0;
    std::vector<Rgb> globalTable;  // empty: none
    int loopCount = -1;            // -1: no looping extension
    std::vector<FrameSpec> frames;
    bool trailer = true;
};

// Image data is written without compression gains: codes are the indices
// themselves, with a clear code before the code width would grow.
std::vector<uint8_t> build(const GifLayout& layout);

// Byte offsets of each image descriptor (0x2C) and where its image data
// sub-blocks begin, in a file built by `build`.
struct Layout {
    std::vector<size_t> descriptors;
    std::vector<size_t> dataStarts;
};
Layout layoutOf(const std::vector<uint8_t>& bytes);

// What a GIF's blocks say, read without decoding the image data.
struct ControlBlock {
    int packed = -1;  // -1 when the frame has no control extension
    int delay = 0;
    int transparentIndex = 0;
};
struct FrameBlock {
    ControlBlock control;
    int left = 0, top = 0, width = 0, height = 0;
    int packed = 0;         // image descriptor packed byte
    int localEntries = 0;   // 0 without a local table
    std::vector<uint8_t> localTable;
    int minCodeSize = 0;
    size_t dataOffset = 0;  // of the minimum code size byte
};
struct Walk {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    int packed = 0;       // logical screen packed byte
    int globalEntries = 0;
    std::vector<uint8_t> globalTable;
    bool hasLoop = false;
    int loopCount = 0;
    std::vector<FrameBlock> frames;
    size_t loopOffset = 0;  // offset of the 0x21 of the looping extension
};
Walk walk(const std::vector<uint8_t>& bytes);

// Decodes one frame's image data (from its minimum code size byte) by the
// letter of the format: it must start with a clear code, use only defined
// codes at the right widths, hold exactly `pixelCount` indices and end with
// the end code, zero padding bits and the block terminator. False with the
// reason otherwise.
bool decodeImageDataStrictly(const std::vector<uint8_t>& bytes, size_t dataOffset, size_t pixelCount,
                             std::vector<uint8_t>& indices, std::string& error);

}  // namespace TestGif
