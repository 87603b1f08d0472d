/*
 * Writes GIFs whose frames have too many colours by reducing each frame to a fixed number of bits
 * per channel with 4 × 4 ordered dithering. quantiseFrame tries levels from a starting level
 * downward until the frame's codes fit in 255 palette entries. compressQuantisedFrame builds a
 * local table from the used codes only and LZW-compresses the indices; when the channel split
 * matches the previous frame, unchanged pixels become transparent index 0. The state is set up by
 * beginQuantisedGif, takes each frame through addQuantisedFrame, which swaps current and previous,
 * and is joined into one file by endQuantisedGif. encodeGifQuantised drives these steps in order
 * while holding a process-wide lock.
 */
#include "io/gif_quantised_encoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "io/gif_format.h"

namespace QuantisedGif {
// At level n the three bit counts add up to n, so a level has 2^n codes; green gets each new bit
// first. For example, level 16 gives 5, 6 and 5.
const ChannelBits levelBits[17] = {
    {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {1, 2, 1}, {2, 2, 1}, {2, 2, 2}, {2, 3, 2}, {3, 3, 2},
    {3, 3, 3}, {3, 4, 3}, {4, 4, 3}, {4, 4, 4}, {4, 5, 4}, {5, 5, 4}, {5, 5, 5}, {5, 6, 5},
};
}  // namespace QuantisedGif

namespace {

constexpr int topLevel = 16;
// 65537 is 2^16 codes plus one transparent code.
constexpr size_t codeSlots = 65537;  // every code of level 16 plus its transparent code

// Scales a channel so that its top `bits` bits, after the dither offset,
// spread evenly over 0..255: (255 - (2^(8-bits) - 1)) / 255 * 257, truncated.
constexpr uint32_t channelMultiplier[7] = {0, 129, 193, 225, 241, 249, 253};

// The 4 x 4 Bayer matrix times 4096, by (y mod 4, x mod 4).
constexpr uint32_t bayer4096[4][4] = {
    {0 * 4096, 8 * 4096, 2 * 4096, 10 * 4096},
    {12 * 4096, 4 * 4096, 14 * 4096, 6 * 4096},
    {3 * 4096, 11 * 4096, 1 * 4096, 9 * 4096},
    {15 * 4096, 7 * 4096, 13 * 4096, 5 * 4096},
};

// The process-wide lock: one quantising encode at a time, so its two
// frame-sized code buffers and the upscaled frame exist once however many
// exports run.
std::mutex& quantiserMutex() {
    // A function-local static is created once and safely even when called from several threads.
    static std::mutex mutex;
    return mutex;
}

// A channel of `bits` bits spread to 8 bits by repeating its bits, so the
// top value becomes 255.
uint8_t expandChannel(uint32_t value, int bits) {
    // Worked example: value 5 with 3 bits gives top = 160, and 160 | 20 | 2 = 182. The value 7
    // gives 224 | 28 | 3 = 255.
    if (bits == 0) return 0;
    const uint32_t top = value << (8 - bits);
    uint32_t result = 0;
    for (int shift = 0; shift < 8; shift += bits) result |= top >> shift;
    return uint8_t(result);
}

// Replacing the state with a default one frees all of its buffers and chunks.
void releaseState(QuantisedGifState& state) { state = QuantisedGifState{}; }

// Per level, the code bits each channel value gives at each of the 16 dither
// positions; a pixel's code is the OR of its three entries.
struct CodeTables {
    uint32_t red[16][256];
    uint32_t green[16][256];
    uint32_t blue[16][256];

    // A code puts red in the low r bits, green above it and blue at the top. Each channel becomes
    // v × multiplier plus a dither offset smaller than one 16-bit step, and then its top bits are
    // kept. For r = 3, the value 255 gives 57375 + 7680 >> 13 = 7, and 0 always gives 0.
    void build(int r, int g, int b) {
        const uint32_t gmask = ((1u << g) - 1) << r;
        const uint32_t bmask = ((1u << b) - 1) << (r + g);
        for (int position = 0; position < 16; ++position) {
            const uint32_t k = bayer4096[position >> 2][position & 3];
            for (uint32_t v = 0; v < 256; ++v) {
                const uint32_t vr = std::min<uint32_t>(65535, v * channelMultiplier[r] + (k >> r));
                const uint32_t vg = std::min<uint32_t>(65535, v * channelMultiplier[g] + (k >> g));
                const uint32_t vb = std::min<uint32_t>(65535, v * channelMultiplier[b] + (k >> b));
                red[position][v] = vr >> (16 - r);
                green[position][v] = (vg >> (16 - r - g)) & gmask;
                blue[position][v] = (vb >> (16 - r - g - b)) & bmask;
            }
        }
    }
};

}  // namespace

bool beginQuantisedGif(QuantisedGifState& state, int width, int height) {
    releaseState(state);
    // Width and height are written as 16-bit GIF fields.
    if (width < 1 || height < 1 || width > 65535 || height > 65535) return false;
    // Keeps width × height below 2^28 pixels.
    if (width >= 268435456 / height) return false;
    try {
        const size_t pixels = size_t(width) * size_t(height);
        state.lzwTable = std::make_unique<GifFormat::LzwTable>();
        // Both tables are sized for every code at the top level, so any level can index them.
        state.paletteIndex.assign(codeSlots, 0);
        state.usedCodes.assign(codeSlots, 0);
        // Each frame keeps one code per pixel; previous is used to find pixels that did not
        // change.
        state.previous.codes.resize(pixels);
        state.current.codes.resize(pixels);
        std::vector<uint8_t> head;
        head.reserve(32);
        head.insert(head.end(), {'G', 'I', 'F', '8', '9', 'a'});
        GifFormat::appendU16(head, uint32_t(width));
        GifFormat::appendU16(head, uint32_t(height));
        // 0x70 means there is no global table; each frame brings its own table.
        head.insert(head.end(), {0x70, 0, 0});  // no global table, background 0, aspect 0
        // Forever is written here; applyPlayCount fixes it once the file is finished.
        GifFormat::appendLoopExtension(head, 0);
        state.chunks.push_back(std::move(head));
    } catch (const std::bad_alloc&) {
        releaseState(state);
        return false;
    }
    state.width = width;
    state.height = height;
    return true;
}

void quantiseFrame(QuantisedGifState& state, const uint8_t* rgba, int pitch, int startLevel) {
    QuantisedFrame& frame = state.current;
    const int width = state.width;
    const int height = state.height;
    // A threshold of 0 makes no pixel transparent, because no alpha is below 0.
    const uint8_t threshold = uint8_t(std::clamp(state.alphaThreshold, 0, 255));
    auto tables = std::make_unique<CodeTables>();
    uint8_t* used = state.usedCodes.data();
    // Steps down one level at a time. Level 1 is always accepted, since the refusal needs level >
    // 1 and level 1 has only 2 codes.
    for (int level = std::clamp(startLevel, 1, topLevel);; --level) {
        const QuantisedGif::ChannelBits bits = QuantisedGif::levelBits[level];
        const uint32_t transparentCode = 1u << (bits.red + bits.green + bits.blue);
        tables->build(bits.red, bits.green, bits.blue);
        // Only the flags for this level's codes and its transparent code are cleared.
        std::memset(used, 0, size_t(transparentCode) + 1);
        int count = 0;
        bool tooMany = false;
        for (int y = 0; y < height && !tooMany; ++y) {
            const uint8_t* p = rgba + size_t(y) * size_t(pitch);
            uint32_t* codes = frame.codes.data() + size_t(y) * size_t(width);
            // Bayer position = (y mod 4) × 4 + x mod 4.
            const int row = (y & 3) << 2;
            for (int x = 0; x < width; ++x, p += 4) {
                uint32_t code;
                if (p[3] < threshold) {
                    code = transparentCode;
                } else {
                    const int position = row | (x & 3);
                    code = tables->red[position][p[0]] | tables->green[position][p[1]] | tables->blue[position][p[2]];
                }
                codes[x] = code;
                if (!used[code]) {
                    used[code] = 1;
                    if (code != transparentCode) ++count;
                }
            }
            // Past 255 codes this level is refused whatever the rest holds.
            tooMany = count >= 256 && level > 1;
        }
        if (!tooMany) {
            frame.level = level;
            frame.usedCount = count;
            frame.usesTransparent = used[transparentCode] != 0;
            frame.redBits = bits.red;
            frame.greenBits = bits.green;
            frame.blueBits = bits.blue;
            return;
        }
    }
}

void compressQuantisedFrame(QuantisedGifState& state, int delay, std::vector<uint8_t>& out) {
    const QuantisedFrame& frame = state.current;
    const QuantisedFrame& previous = state.previous;
    const int r = frame.redBits;
    const int g = frame.greenBits;
    const int b = frame.blueBits;
    const uint32_t transparentCode = 1u << (r + g + b);

    // Index 0 is transparent; used codes follow in ascending order.
    std::vector<uint8_t> table;
    table.reserve(768);
    table.insert(table.end(), {0, 0, 0});
    int indexCount = 1;
    // Going through codes in ascending order gives palette indices in code order, starting at 1.
    for (uint32_t code = 0; code < transparentCode; ++code) {
        if (!state.usedCodes[code]) continue;
        state.paletteIndex[code] = uint8_t(indexCount++);
        table.push_back(expandChannel(code & ((1u << r) - 1), r));
        table.push_back(expandChannel((code >> r) & ((1u << g) - 1), g));
        table.push_back(expandChannel((code >> (r + g)) & ((1u << b) - 1), b));
    }
    // 1 entry gives 2 bits, 6 entries give bitLength(5) = 3 and 256 entries give 8.
    const int bits = std::max(2, GifFormat::bitLength(uint32_t(indexCount - 1)));
    table.resize(size_t(3) << bits, 0);

    // With the same split, equal codes show the same colour, so an unchanged pixel can be skipped.
    // A frame with transparent pixels cannot skip any, because its predecessor is set to clear
    // itself.
    const bool compatible = state.frameCount > 0 && previous.redBits == r && previous.greenBits == g &&
                            previous.blueBits == b && !frame.usesTransparent;
    // The previous frame must clear itself away for transparent pixels here
    // to show nothing instead of it.
    if (frame.usesTransparent && state.frameCount > 0) state.chunks.back()[3] = 0x09;

    const size_t pixels = size_t(state.width) * size_t(state.height);
    out.clear();
    out.reserve(pixels * 3 / 2 + 1076);
    // 0x05 means disposal 1 with the transparent flag, since index 0 is always the transparent
    // entry.
    out.insert(out.end(), {0x21, 0xF9, 0x04, 0x05});  // leave in place, transparent index on
    GifFormat::appendU16(out, uint32_t(delay) & 0xFFFF);
    out.push_back(0);
    out.push_back(0);
    out.push_back(0x2C);
    GifFormat::appendU16(out, 0);
    GifFormat::appendU16(out, 0);
    GifFormat::appendU16(out, uint32_t(state.width));
    GifFormat::appendU16(out, uint32_t(state.height));
    // Local table flag with size bits − 1; interlacing is off.
    out.push_back(uint8_t(0x80 | (bits - 1)));
    out.insert(out.end(), table.begin(), table.end());
    out.push_back(uint8_t(bits));

    // Transparent pixels, and in a compatible frame unchanged ones, are
    // index 0; the codes are written at the width the decoder expects, one
    // bit wider once the next free code passes a power of two.
    const uint32_t* codes = frame.codes.data();
    const uint32_t* previousCodes = previous.codes.data();
    const uint8_t* paletteIndex = state.paletteIndex.data();
    auto indexAt = [&](size_t i) -> uint32_t {
        const uint32_t code = codes[i];
        // Index 0 lets the previous frame show through where the code has not changed.
        if (code == transparentCode || (compatible && code == previousCodes[i])) return 0;
        return paletteIndex[code];
    };
    GifFormat::LzwTable& lzw = *state.lzwTable;
    lzw.clear();

    GifFormat::CodeWriter writer(out);
    const uint32_t clearCode = 1u << bits;
    const uint32_t endCode = clearCode + 1;
    uint32_t nextCode = clearCode + 2;
    // The clear code goes out at bits + 1, which is bitLength(clearCode + 1).
    writer.put(clearCode, GifFormat::bitLength(nextCode - 1));
    uint32_t pending = indexAt(0);
    for (size_t i = 1; i < pixels; ++i) {
        const uint32_t index = indexAt(i);
        const int found = lzw.find(pending, index);
        if (found >= 0) {
            pending = uint32_t(found);
            continue;
        }
        // With bits 2: nextCode 6 or 8 gives width 3 and nextCode 9 gives 4. At nextCode 4096 the
        // width is bitLength(4095) = 12.
        const int width = GifFormat::bitLength(nextCode - 1);
        writer.put(pending, width);
        // 4096 codes do not fit in 12 bits, so a clear code is sent at 12 bits and numbering
        // starts over.
        if (nextCode == uint32_t(GifFormat::maxCodes)) {
            writer.put(clearCode, width);
            lzw.clear();
            nextCode = clearCode + 2;
        } else {
            lzw.insert(pending, index, nextCode++);
        }
        pending = index;
    }
    writer.put(pending, std::min(12, GifFormat::bitLength(nextCode - 1)));
    // bitLength(4096) would be 13, so both final widths are capped at 12.
    writer.put(endCode, std::min(12, GifFormat::bitLength(nextCode)));
    writer.finish();
    // The reservation of 1.5 bytes per pixel can be far more than needed, and each block is kept
    // until the end, so the extra capacity is freed here.
    out.shrink_to_fit();
}

bool addQuantisedFrame(QuantisedGifState& state, const uint8_t* rgba, int delay, int pitch) {
    // Bad input also clears the state, so every later call fails until a new begin.
    if (!rgba || !state.lzwTable || state.width < 1 || pitch < state.width * 4) {
        releaseState(state);
        return false;
    }
    // Few colours in the last frame start the search higher. For example, level 12 with 40 codes
    // starts at 16, and with 200 codes it starts at 12; a count of 0 jumps straight to 16.
    const int startLevel = state.frameCount == 0
                               ? topLevel
                               : std::min(topLevel, state.previous.level + 160 / std::max(1, state.previous.usedCount));
    quantiseFrame(state, rgba, pitch, startLevel);
    try {
        std::vector<uint8_t> block;
        compressQuantisedFrame(state, delay, block);
        state.chunks.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
        releaseState(state);
        return false;
    }
    ++state.frameCount;
    // The swap turns this frame into the one to compare against, and reuses the old previous
    // buffer as the next current frame.
    std::swap(state.previous, state.current);
    return true;
}

std::vector<uint8_t> endQuantisedGif(QuantisedGifState& state) {
    std::vector<uint8_t> bytes;
    if (!state.chunks.empty()) {
        // The 1 is for the 0x3B trailer.
        size_t total = 1;
        for (const auto& chunk : state.chunks) total += chunk.size();
        try {
            bytes.reserve(total);
            for (const auto& chunk : state.chunks) bytes.insert(bytes.end(), chunk.begin(), chunk.end());
            bytes.push_back(0x3B);
        } catch (const std::bad_alloc&) {
            // When the buffer cannot be allocated, the result is empty.
            bytes = {};
        }
    }
    // The state is released whether joining succeeds or fails.
    releaseState(state);
    return bytes;
}

std::vector<uint8_t> encodeGifQuantised(const std::vector<Image>& frames, const std::vector<int>& delays,
                                        int playCount, int scale, bool transparency, const EncodeProgress& progress) {
    if (frames.empty() || delays.size() != frames.size() || !isSupportedEncodeScale(scale)) return {};
    const int width = frames[0].width;
    const int height = frames[0].height;
    // The scaled size must fit the 16-bit GIF fields.
    if (width < 1 || height < 1 || int64_t(width) * scale > 65535 || int64_t(height) * scale > 65535) return {};

    // The lock is held for the whole encode, including frame preparation and progress calls.
    std::lock_guard<std::mutex> lock(quantiserMutex());
    auto state = std::make_unique<QuantisedGifState>();
    if (!beginQuantisedGif(*state, width * scale, height * scale)) return {};
    // Without transparency the threshold is 0, so no pixel becomes transparent and unchanged
    // pixels can be skipped in every frame.
    state->alphaThreshold = transparency ? 128 : 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        RgbaFrame working;
        // Each frame is scaled to width × scale by height × scale, the size the state was set up
        // with.
        if (!prepareRgbaFrame(frames[i], width, height, scale, working)) return {};
        if (!addQuantisedFrame(*state, static_cast<const uint8_t*>(working.image.data), delays[i],
                               working.image.width * 4))
            return {};
        // A false return from progress cancels and throws away the file.
        if (progress && !progress(int(i) + 1)) return {};
    }
    std::vector<uint8_t> bytes = endQuantisedGif(*state);
    // The file has no global table, so applyPlayCount finds the extension right after the 13-byte
    // header.
    GifFormat::applyPlayCount(bytes, playCount);
    return bytes;
}
