#include "platform/png_inflate.h"

#include <libdeflate.h>

#include <cstring>

#include "platform/pixel_memory.h"

namespace PngInflate {

namespace {

constexpr size_t signatureBytes = 8;
constexpr size_t chunkHeaderBytes = 8;  // length, type
constexpr size_t chunkCrcBytes = 4;
constexpr size_t slackBytes = size_t(64) << 10;
// A chunk length with the top bit set is not a PNG.
constexpr uint32_t maxChunkLength = 0x7FFFFFFFu;

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool isIdat(const uint8_t* type) { return std::memcmp(type, "IDAT", 4) == 0; }

// The run of IDAT chunks: where the first one starts (its header) and the
// sum of their data.
struct IdatRun {
    uint64_t firstChunk = 0;
    uint64_t chunks = 0;
    uint64_t dataBytes = 0;
};

// Walks chunk headers from just after the signature through the first run
// of IDAT chunks. `header(offset, out)` reads the 8 header bytes at that
// offset; `size` bounds every chunk. False when the run is missing or a
// chunk overruns.
template <typename ReadHeader>
bool findIdatRun(uint64_t size, ReadHeader&& header, IdatRun& run) {
    uint64_t offset = signatureBytes;
    bool inRun = false;
    for (;;) {
        uint8_t bytes[chunkHeaderBytes];
        if (offset + chunkHeaderBytes > size || !header(offset, bytes)) return inRun;
        const uint32_t length = bigEndian32(bytes);
        if (length > maxChunkLength) return false;
        const uint64_t end = offset + chunkHeaderBytes + length + chunkCrcBytes;
        const bool idat = isIdat(bytes + 4);
        if (inRun && !idat) return true;
        if (!idat && std::memcmp(bytes + 4, "IEND", 4) == 0) return false;
        // An IDAT cut short is left to the streaming decoder to judge.
        if (end > size) return false;
        if (idat) {
            if (!inRun) run.firstChunk = offset;
            inRun = true;
            ++run.chunks;
            run.dataBytes += length;
        }
        offset = end;
    }
}

size_t checkedBufferBytes(size_t inflatedBytes, uint64_t compressedBytes) {
    if (inflatedBytes == 0 || inflatedBytes > wholeStreamLimit || compressedBytes > wholeStreamLimit) return 0;
    const size_t bytes = bufferBytes(inflatedBytes, size_t(compressedBytes));
    return bytes <= wholeStreamLimit ? bytes : 0;
}

Buffer allocate(size_t bytes) { return Buffer(static_cast<uint8_t*>(PixelMemory::allocatePixels(bytes))); }

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Inflates `in` into the front of `buffer`; true only for exactly
// `inflatedBytes` with the stream's checksum matching. Data after the
// stream's end is ignored, as the streaming decoder ignores it.
bool inflateInto(const uint8_t* in, size_t inBytes, uint8_t* out, size_t inflatedBytes) {
    std::unique_ptr<libdeflate_decompressor, DecompressorFree> d(libdeflate_alloc_decompressor());
    if (!d) return false;
    size_t consumed = 0;
    return libdeflate_zlib_decompress_ex(d.get(), in, inBytes, out, inflatedBytes, &consumed, nullptr) ==
           LIBDEFLATE_SUCCESS;
}

}  // namespace

void PixelFree::operator()(uint8_t* p) const { PixelMemory::releasePixels(p); }

size_t bufferBytes(size_t inflatedBytes, size_t compressedBytes) {
    const size_t room = inflatedBytes + inflatedBytes / 8;
    return (room > compressedBytes ? room : compressedBytes) + slackBytes;
}

Buffer inflateFromMemory(const uint8_t* png, size_t size, size_t inflatedBytes) {
    IdatRun run;
    const bool found = png && findIdatRun(size, [&](uint64_t offset, uint8_t* out) {
        std::memcpy(out, png + offset, chunkHeaderBytes);
        return true;
    }, run);
    if (!found || run.dataBytes == 0) return {};
    if (run.chunks == 1) {
        // One chunk: inflate straight from the caller's bytes.
        if (inflatedBytes == 0 || inflatedBytes > wholeStreamLimit) return {};
        Buffer out = allocate(inflatedBytes);
        const uint8_t* data = png + run.firstChunk + chunkHeaderBytes;
        if (!out || !inflateInto(data, size_t(run.dataBytes), out.get(), inflatedBytes)) return {};
        return out;
    }
    const size_t bytes = checkedBufferBytes(inflatedBytes, run.dataBytes);
    if (bytes == 0) return {};
    Buffer buffer = allocate(bytes);
    if (!buffer) return {};
    uint8_t* in = buffer.get() + bytes - size_t(run.dataBytes);
    uint8_t* at = in;
    uint64_t offset = run.firstChunk;
    for (uint64_t k = 0; k < run.chunks; ++k) {
        const uint32_t length = bigEndian32(png + offset);
        std::memcpy(at, png + offset + chunkHeaderBytes, length);
        at += length;
        offset += chunkHeaderBytes + length + chunkCrcBytes;
    }
    if (!inflateInto(in, size_t(run.dataBytes), buffer.get(), inflatedBytes)) return {};
    return buffer;
}

Buffer inflateFromFile(FILE* file, long start, size_t inflatedBytes) {
    if (!file || start < 0 || std::fseek(file, 0, SEEK_END) != 0) return {};
    const long end = std::ftell(file);
    if (end < start) return {};
    const uint64_t size = uint64_t(end - start);
    // Headers are read in order, so the stream's buffer serves the small
    // chunks and only long ones cost a seek.
    IdatRun run;
    const bool found = findIdatRun(size, [&](uint64_t offset, uint8_t* out) {
        return std::fseek(file, start + long(offset), SEEK_SET) == 0 &&
               std::fread(out, 1, chunkHeaderBytes, file) == chunkHeaderBytes;
    }, run);
    if (!found || run.dataBytes == 0) return {};
    const size_t bytes = checkedBufferBytes(inflatedBytes, run.dataBytes);
    if (bytes == 0) return {};
    Buffer buffer = allocate(bytes);
    if (!buffer) return {};
    uint8_t* in = buffer.get() + bytes - size_t(run.dataBytes);
    uint8_t* at = in;
    if (std::fseek(file, start + long(run.firstChunk), SEEK_SET) != 0) return {};
    for (uint64_t k = 0; k < run.chunks; ++k) {
        uint8_t header[chunkHeaderBytes], crc[chunkCrcBytes];
        if (std::fread(header, 1, chunkHeaderBytes, file) != chunkHeaderBytes) return {};
        const uint32_t length = bigEndian32(header);
        // The file may have changed since the walk.
        if (!isIdat(header + 4) || uint64_t(at - in) + length > run.dataBytes) return {};
        if (std::fread(at, 1, length, file) != length || std::fread(crc, 1, chunkCrcBytes, file) != chunkCrcBytes)
            return {};
        at += length;
    }
    if (at != in + run.dataBytes) return {};
    if (!inflateInto(in, size_t(run.dataBytes), buffer.get(), inflatedBytes)) return {};
    return buffer;
}

}  // namespace PngInflate
