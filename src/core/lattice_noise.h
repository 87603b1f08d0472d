// Position-hashed noise for the artifact and wear stages: the same seed and
// coordinates always give the same value, with no stored noise texture.
#pragma once

#include <cstdint>

// A value in (-1, 1] from the seed and the integer lattice point (i, j).
float latticeNoise(uint32_t seed, int32_t i, int32_t j);
