#include "platform/png_unfilter.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PngUnfilter {

namespace {

void none(const uint8_t* in, uint8_t* out, size_t bytes) { std::memcpy(out, in, bytes); }

// Up reads only the row above: a plain byte loop, which the compiler
// vectorises across whole registers.
void up(const uint8_t* __restrict in, const uint8_t* __restrict above, uint8_t* __restrict out, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out[i] = uint8_t(in[i] + above[i]);
}

#if defined(__SSE2__)

// One pixel's bytes in 16-bit lanes, so sums and differences cannot
// overflow. Pixels move as one 8-byte word while the row has 8 bytes left,
// so nothing goes a byte at a time: a store's bytes past the pixel land
// where the next pixel is stored next, and the output is never read back
// within the row, so no load waits on a store. The last pixels of a row
// move exactly.
template <int Bpp, bool Wide>
struct Pixels {
    static constexpr size_t size = Wide ? 8 : size_t(Bpp);

    static __m128i load(const uint8_t* p) {
        uint64_t w = 0;
        std::memcpy(&w, p, size);
        return _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(w)), _mm_setzero_si128());
    }
    static void store(uint8_t* p, __m128i v) { storeBytes(p, _mm_packus_epi16(v, v)); }

    // The same in byte lanes, for filters that cannot overflow them.
    static __m128i loadBytes(const uint8_t* p) {
        uint64_t w = 0;
        std::memcpy(&w, p, size);
        return _mm_cvtsi64_si128(int64_t(w));
    }
    static void storeBytes(uint8_t* p, __m128i v) {
        const uint64_t w = uint64_t(_mm_cvtsi128_si64(v));
        std::memcpy(p, &w, size);
    }
};

// One pixel of each filter. `left` and `aboveLeft` carry the unfiltered
// neighbours from pixel to pixel; lanes past the pixel's bytes hold
// whatever followed it and are never stored where they count (a wide store
// writes them, and the next pixel's store covers them).
// Sub and Average stay in byte lanes: the wrapping add is the filter's
// own, and the mean rounds down as the rounding-up average less the low
// bit the two values do not share.
template <typename P>
inline void subPixel(const uint8_t* in, const uint8_t*, uint8_t* out, __m128i& left, __m128i&) {
    left = _mm_add_epi8(P::loadBytes(in), left);
    P::storeBytes(out, left);
}

template <typename P>
inline void averagePixel(const uint8_t* in, const uint8_t* above, uint8_t* out, __m128i& left, __m128i&) {
    const __m128i b = P::loadBytes(above);
    const __m128i odd = _mm_and_si128(_mm_xor_si128(left, b), _mm_set1_epi8(1));
    left = _mm_add_epi8(P::loadBytes(in), _mm_sub_epi8(_mm_avg_epu8(left, b), odd));
    P::storeBytes(out, left);
}

inline __m128i absolute(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// Predicts from left (a), above (b) and above-left (c): whichever is
// nearest to a + b - c, preferring a, then b.
template <typename P>
inline void paethPixel(const uint8_t* in, const uint8_t* above, uint8_t* out, __m128i& left, __m128i& aboveLeft) {
    const __m128i b = P::load(above);
    const __m128i bc = _mm_sub_epi16(b, aboveLeft), ac = _mm_sub_epi16(left, aboveLeft);
    const __m128i pa = absolute(bc), pb = absolute(ac), pc = absolute(_mm_add_epi16(bc, ac));
    // pa <= pb and pa <= pc picks a; else pb <= pc picks b; else c.
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i notB = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, aboveLeft));
    const __m128i predicted = _mm_or_si128(_mm_andnot_si128(notA, left), _mm_and_si128(notA, bOrC));
    left = _mm_and_si128(_mm_add_epi16(P::load(in), predicted), _mm_set1_epi16(0xFF));
    P::store(out, left);
    aboveLeft = b;
}

using PixelStep = void (*)(const uint8_t*, const uint8_t*, uint8_t*, __m128i&, __m128i&);

// The pixels of a row: wide moves for its body, exact ones at its end.
template <int Bpp, PixelStep Wide, PixelStep Exact>
void eachPixel(const uint8_t* __restrict in, const uint8_t* __restrict above, uint8_t* __restrict out, size_t bytes) {
    __m128i left = _mm_setzero_si128(), aboveLeft = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 8 <= bytes; i += Bpp) Wide(in + i, above + i, out + i, left, aboveLeft);
    for (; i + Bpp <= bytes; i += Bpp) Exact(in + i, above + i, out + i, left, aboveLeft);
}

template <int Bpp>
void unfilter(uint8_t type, const uint8_t* in, const uint8_t* above, uint8_t* out, size_t bytes) {
    using Wide = Pixels<Bpp, true>;
    using Exact = Pixels<Bpp, false>;
    switch (type) {
        case 0: none(in, out, bytes); break;
        case 1: eachPixel<Bpp, subPixel<Wide>, subPixel<Exact>>(in, above, out, bytes); break;
        case 2: up(in, above, out, bytes); break;
        case 3: eachPixel<Bpp, averagePixel<Wide>, averagePixel<Exact>>(in, above, out, bytes); break;
        default: eachPixel<Bpp, paethPixel<Wide>, paethPixel<Exact>>(in, above, out, bytes); break;
    }
}

#else

inline int paethPredict(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// Without SSE2: the plain byte loops.
template <int Bpp>
void unfilter(uint8_t type, const uint8_t* in, const uint8_t* above, uint8_t* out, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        const int a = i >= Bpp ? out[i - Bpp] : 0, b = above[i], c = i >= Bpp ? above[i - Bpp] : 0;
        const int predicted = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : type == 4 ? paethPredict(a, b, c) : 0;
        out[i] = uint8_t(in[i] + predicted);
    }
}

#endif

}  // namespace

bool unfilterRow(uint8_t filterType, const uint8_t* filtered, const uint8_t* above, uint8_t* out, size_t bytes,
                 int bpp) {
    if (filterType > 4 || bpp < 1 || bpp > 8) return false;
    switch (bpp) {
        case 1: unfilter<1>(filterType, filtered, above, out, bytes); break;
        case 2: unfilter<2>(filterType, filtered, above, out, bytes); break;
        case 3: unfilter<3>(filterType, filtered, above, out, bytes); break;
        case 4: unfilter<4>(filterType, filtered, above, out, bytes); break;
        case 5: unfilter<5>(filterType, filtered, above, out, bytes); break;
        case 6: unfilter<6>(filterType, filtered, above, out, bytes); break;
        case 7: unfilter<7>(filterType, filtered, above, out, bytes); break;
        default: unfilter<8>(filterType, filtered, above, out, bytes); break;
    }
    return true;
}

}  // namespace PngUnfilter
