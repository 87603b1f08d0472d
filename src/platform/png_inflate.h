// A PNG's image data inflated in one call of libdeflate, which runs about
// twice as fast as zlib's streaming inflate but needs the whole compressed
// stream and the whole output at once. The compressed bytes are placed at
// the end of the output buffer and inflated into its front, so the two
// share one buffer of about the inflated size; the zlib checksum tells if
// the output ever caught up with input not yet read. Images whose buffer
// would pass wholeStreamLimit are left to the streaming decoder, which
// holds a row at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace PngInflate {

// The most one whole-stream inflate holds.
constexpr size_t wholeStreamLimit = size_t(128) << 20;

// The buffer an inflate of `inflatedBytes` from `compressedBytes` takes:
// the output, an eighth more (a stream that spends up to 9 bits a byte on
// its last stretch, as fixed-code encoders do, never reaches unread input)
// and a little slack, and never less than the input itself.
size_t bufferBytes(size_t inflatedBytes, size_t compressedBytes);

struct PixelFree {
    void operator()(uint8_t* p) const;
};
using Buffer = std::unique_ptr<uint8_t, PixelFree>;

// The filtered rows of a PNG whose header promises `inflatedBytes` of them:
// a buffer whose first `inflatedBytes` bytes hold them. Null (nothing held)
// when the data is not plain (chunks cut short, IDAT chunks not in one
// run, no IDAT), the buffer would pass wholeStreamLimit, memory runs out,
// or the stream does not inflate to exactly that size with a matching
// checksum: the caller then decodes the stream its own way, which also
// decides whether the file is damaged.
Buffer inflateFromMemory(const uint8_t* png, size_t size, size_t inflatedBytes);
// The same for a file whose PNG signature starts at `start`; the file's
// position is left anywhere.
Buffer inflateFromFile(FILE* file, long start, size_t inflatedBytes);

}  // namespace PngInflate
