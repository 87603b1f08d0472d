/*
 * Builds an RGBA8 picture that each texture layout can hold, along with that picture's file bytes.
 * PNGs go through libpng's write API into a growing vector, and JPEGs go through TurboJPEG.
 * picture chooses the pixels from the layout's grey, alpha and JPEG flags. encode lays those
 * pixels out as the layout's samples, row by row, and hands them to writePng or writeJpeg.
 * largestDifference measures a decode against the picture, to be checked against the tolerance in
 * the case table. Any encoding failure comes back as an empty byte vector.
 */
#include "support/texture_layouts.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace TextureLayouts {

namespace {

bool isGrey(Layout layout) { return layout == Layout::GreyPng || layout == Layout::GreyAlphaPng; }
bool hasAlpha(Layout layout) { return layout == Layout::RgbaPng || layout == Layout::GreyAlphaPng; }
bool isJpeg(Layout layout) { return layout == Layout::BaselineJpeg || layout == Layout::ProgressiveJpeg; }

// libpng's write callback. The io pointer is the vector that writePng registers, so every chunk
// libpng emits is appended in order.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Rows of `bytesPerPixel` samples each, written as the given PNG colour type.
std::vector<uint8_t> writePng(int width, int height, int colorType, int bitDepth,
                              const std::vector<std::vector<uint8_t>>& rows,
                              const std::vector<png_color>& palette = {}) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by a longjmp back to this setjmp. The jump lands in this branch, which
    // frees both structs and returns no bytes, so a caller gets an empty vector rather than a
    // half-written file.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    // Rows are written one at a time, without interlacing. Each row must hold width samples of the
    // colour type at bitDepth, e.g. 6 bytes a pixel for 16-bit RGB.
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Only the palette layout passes entries. PLTE has to be set before png_write_info writes the
    // header chunks.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_write_info(png, info);
    for (const std::vector<uint8_t>& row : rows) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Alpha is dropped and the pixels are packed as tight RGB, with pitch 0 letting TurboJPEG take
// width times 3 as the row length. Quality 95 with 4:4:4 sampling keeps chroma at full resolution.
std::vector<uint8_t> writeJpeg(const TestImage& picture, bool progressive) {
    tjhandle handle = tjInitCompress();
    if (!handle) return {};
    std::vector<uint8_t> rgb;
    for (const Color& c : picture.colors()) rgb.insert(rgb.end(), {c.r, c.g, c.b});
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int flags = progressive ? TJFLAG_PROGRESSIVE : 0;
    const int status = tjCompress2(handle, rgb.data(), picture.width(), 0, picture.height(), TJPF_RGB, &jpeg, &size,
                                   TJSAMP_444, 95, flags);
    std::vector<uint8_t> out;
    // When compression fails the output stays empty. The buffer TurboJPEG allocated is freed
    // either way.
    if (status == 0) out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

}  // namespace

const std::vector<Case>& all() {
    // A tolerance of 0 means a PNG must decode bit for bit. Only the two JPEG layouts allow a
    // per-sample difference, of 12.
    static const std::vector<Case> cases = {
        {Layout::RgbPng, "rgb_png", ".png", "image/png", 0},
        {Layout::RgbaPng, "rgba_png", ".png", "image/png", 0},
        {Layout::GreyPng, "grey_png", ".png", "image/png", 0},
        {Layout::GreyAlphaPng, "grey_alpha_png", ".png", "image/png", 0},
        {Layout::PalettePng, "palette_png", ".png", "image/png", 0},
        {Layout::Rgb16Png, "rgb16_png", ".png", "image/png", 0},
        {Layout::BaselineJpeg, "baseline_jpeg", ".jpg", "image/jpeg", 12},
        {Layout::ProgressiveJpeg, "progressive_jpeg", ".jpg", "image/jpeg", 12},
    };
    return cases;
}

const Case& caseOf(Layout layout) {
    for (const Case& c : all())
        if (c.layout == layout) return c;
    // Reached only for a Layout value that is missing from the table.
    throw std::logic_error("unknown layout");
}

TestImage picture(Layout layout, int width, int height, uint32_t seed) {
    return TestImages::fromFunction(width, height, [&](int x, int y) {
        // In the JPEG branch the seed only shifts red, by 3 times seed % 7 (0 to 18). For example,
        // seed 1 at (0, 0) gives red 43, green 60 and blue 210.
        const int s = int(seed % 7);
        Color c;
        if (isJpeg(layout)) {
            // Smooth, so the JPEG round trip stays close.
            c = Color{uint8_t(40 + 20 * x + 3 * s), uint8_t(60 + 15 * y), uint8_t(210 - 10 * (x + y)), 255};
        } else {
            // Non-JPEG pixels take the low three bytes of a hash of x, y and the seed, so
            // neighbouring pixels differ sharply.
            const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (seed * 83492791u);
            c = Color{uint8_t(h & 0xFF), uint8_t((h >> 8) & 0xFF), uint8_t((h >> 16) & 0xFF), 255};
        }
        // Grey layouts store one sample, so green and blue are set equal to red and the grey value
        // expands back to the same RGB.
        if (isGrey(layout)) c.g = c.b = c.r;
        // Alpha cycles through 12 levels along x + 2y, from 255 down to 156. For example, (1, 2)
        // gives 255 - 9 * 5 = 210. Layouts without alpha keep 255.
        if (hasAlpha(layout)) c.a = uint8_t(255 - 9 * ((x + 2 * y) % 12));
        return c;
    });
}

std::vector<uint8_t> encode(Layout layout, const TestImage& picture) {
    const int w = picture.width(), h = picture.height();
    // One byte vector per row. The palette and JPEG layouts pass through the first switch with
    // their rows empty; the palette rows are filled with indices further down.
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t>& row = rows[size_t(y)];
        for (int x = 0; x < w; ++x) {
            const Color c = picture.at(x, y);
            switch (layout) {
                case Layout::RgbPng: row.insert(row.end(), {c.r, c.g, c.b}); break;
                case Layout::RgbaPng: row.insert(row.end(), {c.r, c.g, c.b, c.a}); break;
                case Layout::GreyPng: row.push_back(c.r); break;
                case Layout::GreyAlphaPng: row.insert(row.end(), {c.r, c.a}); break;
                // A 16-bit PNG sample is two bytes, high byte first. Repeating the 8-bit value
                // turns 0xAB into 0xABAB, which narrows back to 0xAB.
                case Layout::Rgb16Png: row.insert(row.end(), {c.r, c.r, c.g, c.g, c.b, c.b}); break;
                default: break;
            }
        }
    }
    switch (layout) {
        case Layout::RgbPng: return writePng(w, h, PNG_COLOR_TYPE_RGB, 8, rows);
        case Layout::RgbaPng: return writePng(w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows);
        case Layout::GreyPng: return writePng(w, h, PNG_COLOR_TYPE_GRAY, 8, rows);
        case Layout::GreyAlphaPng: return writePng(w, h, PNG_COLOR_TYPE_GRAY_ALPHA, 8, rows);
        case Layout::Rgb16Png: return writePng(w, h, PNG_COLOR_TYPE_RGB, 16, rows);
        case Layout::PalettePng: {
            std::vector<png_color> palette;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const Color c = picture.at(x, y);
                    // A linear search over the colours met so far. Only red, green and blue are
                    // compared; alpha is not.
                    auto found = std::find_if(palette.begin(), palette.end(), [&](const png_color& p) {
                        return p.red == c.r && p.green == c.g && p.blue == c.b;
                    });
                    if (found == palette.end()) {
                        // A PNG palette holds at most 256 entries, so a picture with more distinct
                        // colours yields no file.
                        if (palette.size() == 256) return {};
                        palette.push_back(png_color{c.r, c.g, c.b});
                        found = palette.end() - 1;
                    }
                    // The index is the entry's position in the palette. It fits in a byte because
                    // the palette never grows past 256 entries.
                    rows[size_t(y)].push_back(uint8_t(found - palette.begin()));
                }
            }
            return writePng(w, h, PNG_COLOR_TYPE_PALETTE, 8, rows, palette);
        }
        case Layout::BaselineJpeg: return writeJpeg(picture, false);
        case Layout::ProgressiveJpeg: return writeJpeg(picture, true);
    }
    // Reached only for a Layout value outside the enumerators.
    return {};
}

int largestDifference(const Image& a, const Image& b) {
    // 256 is one more than any byte difference can be, so this result fails any tolerance.
    if (a.width != b.width || a.height != b.height || a.format != b.format || !a.data || !b.data) return 256;
    const auto* p = static_cast<const uint8_t*>(a.data);
    const auto* q = static_cast<const uint8_t*>(b.data);
    int largest = 0;
    // Compares every byte of the first level as a raw sample, alpha included.
    for (size_t i = 0; i < ImageOps::dataSize(a); ++i) largest = std::max(largest, std::abs(int(p[i]) - int(q[i])));
    return largest;
}

}  // namespace TextureLayouts
