// The histogram front of palette generation and the palette order.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/image_records.h"
#include "core/palette_generation_internal.h"
#include "core/parallel_rows.h"
#include "platform/owned_image.h"

namespace PaletteGeneration {

// Sorts by luma with the Rec. 709 weights and breaks ties by red, then green, then blue; alpha is
// ignored. For example, pure blue (0,0,255) has a luma of about 18.4 and pure red (255,0,0) about
// 54.2, so blue sorts first.
bool paletteOrderLess(Color a, Color b) {
    const float la = 0.2126f * float(a.r) + 0.7152f * float(a.g) + 0.0722f * float(a.b);
    const float lb = 0.2126f * float(b.r) + 0.7152f * float(b.g) + 0.0722f * float(b.b);
    if (la != lb) return la < lb;
    if (a.r != b.r) return a.r < b.r;
    if (a.g != b.g) return a.g < b.g;
    return a.b < b.b;
}

void sortPaletteOrder(std::vector<Color>& colors) {
    // The comparison only treats two colours as equal when their RGB matches, so the stable sort
    // keeps such colours, which differ at most in alpha, in their input order.
    std::stable_sort(colors.begin(), colors.end(), paletteOrderLess);
}

}  // namespace PaletteGeneration

namespace {

using PaletteGeneration::BinTotals;
using PaletteGeneration::ImageHistogram;
using PaletteGeneration::minAlpha;

// Open-addressing set of 24-bit RGB values that gives up once it would hold
// more than `limit` values.
class BoundedColorSet {
public:
    // The capacity is the smallest power of two that is at least 64 and at least 4 * (limit + 1);
    // for a limit of 256 that is 2048. The table is at most about a quarter full, so probing
    // always finds an empty slot, and the mask works as a modulus.
    explicit BoundedColorSet(int limit) : limit_(size_t(limit)) {
        size_t capacity = 64;
        while (capacity < 4 * (limit_ + 1)) capacity *= 2;
        slots_.assign(capacity, empty);
        mask_ = capacity - 1;
    }

    // False once the set has overflowed (it stays overflowed).
    bool insert(uint32_t rgb) {
        if (overflow_) return false;
        // Multiplicative hashing with linear probing; the mask wraps the probe because the
        // capacity is a power of two.
        size_t i = (rgb * 2654435761u) & mask_;
        while (slots_[i] != empty) {
            if (slots_[i] == rgb) return true;
            i = (i + 1) & mask_;
        }
        // Only a new value overflows the set, since a repeat has already returned true above. The
        // set can therefore hold exactly `limit` values and still report success.
        if (size_ == limit_) {
            overflow_ = true;
            return false;
        }
        slots_[i] = rgb;
        ++size_;
        return true;
    }

    bool overflow() const { return overflow_; }

    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (uint32_t v : slots_)
            if (v != empty) visit(v);
    }

private:
    // The sentinel cannot clash with a stored value, because packed 24-bit RGB stays below 2^24.
    static constexpr uint32_t empty = 0xFFFFFFFFu;
    std::vector<uint32_t> slots_;
    size_t mask_ = 0;
    size_t size_ = 0;
    size_t limit_;
    bool overflow_ = false;
};

// An RGBA8 view of an image, converting a copy when needed.
class Rgba8View {
public:
    // The view stays unusable when the image has no data, has a non-positive size, exceeds the
    // pixel limit, or cannot be converted. A converted copy is owned by converted_, and view_
    // refers to it.
    explicit Rgba8View(const Image& image) {
        if (!image.data || image.width < 1 || image.height < 1 ||
            int64_t(image.width) * image.height > ImageLimits::maxPixels)
            return;
        if (image.format == PixelFormat::Rgba8) {
            view_ = image;
            return;
        }
        converted_ = ImageOps::copy(image);
        if (converted_.image.data) ImageOps::convert(converted_.image, PixelFormat::Rgba8);
        if (converted_.image.data && converted_.image.format == PixelFormat::Rgba8) view_ = converted_.image;
    }

    const Image& image() const { return view_; }
    bool usable() const { return view_.data != nullptr; }

private:
    Image view_{};
    OwnedImage converted_;
};

// Each channel keeps its top `bits` bits, which gives 2^(3*bits) bins (262,144 for 6 bits). Pixels
// below minAlpha are skipped. Exact colours are collected alongside until there are more than
// `limit` of them.
ImageHistogram buildHistogram(std::span<const Image> images, int bits, int limit) {
    const int shift = 8 - bits;
    const size_t binCount = size_t(1) << (3 * bits);
    ImageHistogram out;
    out.bins.assign(binCount, BinTotals{});
    BoundedColorSet distinct(limit);
    std::atomic<bool> tooMany{false};
    std::mutex mergeMutex;

    for (const Image& source : images) {
        const Rgba8View view(source);
        if (!view.usable()) continue;
        const Image& image = view.image();
        const size_t width = size_t(image.width);
        const uint8_t* pixels = static_cast<const uint8_t*>(image.data);
        parallelRows(image.height, int64_t(image.width) * image.height, [&](int firstRow, int lastRow) {
            // 32-bit sums stay exact for 2^24 pixels, after which they are
            // flushed into the shared 64-bit totals.
            struct LocalBin {
                uint32_t count, r, g, b;
            };
            std::vector<LocalBin> local(binCount, LocalBin{0, 0, 0, 0});
            BoundedColorSet localDistinct(limit);
            bool collecting = !tooMany.load(std::memory_order_relaxed);
            uint64_t sinceFlush = 0;
            uint64_t countedHere = 0;
            auto flush = [&] {
                std::lock_guard<std::mutex> lock(mergeMutex);
                for (size_t i = 0; i < binCount; ++i) {
                    LocalBin& l = local[i];
                    if (l.count == 0) continue;
                    BinTotals& t = out.bins[i];
                    t.count += l.count;
                    t.r += l.r;
                    t.g += l.g;
                    t.b += l.b;
                    l = LocalBin{0, 0, 0, 0};
                }
                sinceFlush = 0;
            };
            uint32_t previous = 0xFFFFFFFFu;
            for (int y = firstRow; y < lastRow; ++y) {
                // Flushing before a row would take the local count past 2^24 keeps every 32-bit
                // channel sum exact: 255 * 2^24 is still below 2^32.
                if (sinceFlush + width > (uint64_t(1) << 24)) flush();
                if (collecting && tooMany.load(std::memory_order_relaxed)) collecting = false;
                const uint8_t* px = pixels + size_t(y) * width * 4;
                for (size_t x = 0; x < width; ++x, px += 4) {
                    if (px[3] < minAlpha) continue;
                    const uint32_t r = px[0], g = px[1], b = px[2];
                    // For example, with bits 6 (shift 2), the pixel (200,100,40) maps to 50<<12 |
                    // 25<<6 | 10 = 206410.
                    LocalBin& bin = local[(r >> shift) << (2 * bits) | (g >> shift) << bits | (b >> shift)];
                    ++bin.count;
                    bin.r += r;
                    bin.g += g;
                    bin.b += b;
                    ++sinceFlush;
                    ++countedHere;
                    if (!collecting) continue;
                    const uint32_t rgb = r << 16 | g << 8 | b;
                    // Runs of one colour, which are common in flat areas, are inserted only once.
                    // This saves a hash probe per pixel.
                    if (rgb == previous) continue;
                    previous = rgb;
                    // If this row range alone exceeds the limit, the total does too. The shared
                    // flag makes the other tasks stop collecting at their next row.
                    if (!localDistinct.insert(rgb)) {
                        collecting = false;
                        tooMany.store(true, std::memory_order_relaxed);
                    }
                }
            }
            flush();
            std::lock_guard<std::mutex> lock(mergeMutex);
            out.counted += countedHere;
            // A task's colours are merged only if neither it nor any other task has overflowed;
            // otherwise the distinct list is not used.
            if (collecting && !tooMany.load(std::memory_order_relaxed)) {
                localDistinct.forEach([&](uint32_t rgb) {
                    if (!distinct.insert(rgb)) tooMany.store(true, std::memory_order_relaxed);
                });
            }
        });
    }
    // Colours come out in hash-slot order with alpha 255; callers sort them afterwards.
    out.tooManyColors = tooMany.load() || distinct.overflow();
    if (!out.tooManyColors)
        distinct.forEach([&](uint32_t rgb) {
            out.distinct.push_back(Color{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255});
        });
    return out;
}

}  // namespace

namespace PaletteGeneration {

// If no pixel was counted, the front is returned with no colours. If the exact colours fit within
// `count`, they become the sorted palette. Otherwise done is set to false, so the caller must
// reduce the histogram itself.
HistogramFront runFront(std::span<const Image> images, int count, int bits) {
    HistogramFront front;
    front.histogram = buildHistogram(images, bits, count);
    if (front.histogram.counted == 0) return front;
    if (!front.histogram.tooManyColors) {
        front.colors = std::move(front.histogram.distinct);
        PaletteGeneration::sortPaletteOrder(front.colors);
        return front;
    }
    front.done = false;
    return front;
}

// Removes later repeats, then sorts.
std::vector<Color> finishPalette(std::vector<Color> colors) {
    // Keeps the first of each repeated colour with a linear search, so the cost is quadratic in
    // the palette size.
    std::vector<Color> unique;
    unique.reserve(colors.size());
    for (const Color& c : colors)
        if (std::find(unique.begin(), unique.end(), c) == unique.end()) unique.push_back(c);
    PaletteGeneration::sortPaletteOrder(unique);
    return unique;
}

}  // namespace PaletteGeneration
