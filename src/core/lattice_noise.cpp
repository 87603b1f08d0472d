/*
 * Hashes the seed and lattice point into 31 bits v, then returns 1 - v / 2^30.
 */
#include "core/lattice_noise.h"

float latticeNoise(uint32_t seed, int32_t i, int32_t j) {
    uint32_t h = (seed * 83492791u) ^ (uint32_t(i) * 73856093u) ^ (uint32_t(j) * 19349663u);
    h ^= h << 13;
    const uint32_t v = (h * (h * h * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return 1.0f - float(v) / 1073741824.0f;
}
