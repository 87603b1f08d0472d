// Generates the blue-noise threshold image used by blue-noise dithering:
// a 128 x 128 void-and-cluster rank map on a torus, written as an RGBA PNG
// whose red, green and blue hold the threshold (rank scaled to 0..255).
//
// usage: blue_noise_gen OUT.png [seed]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace {

constexpr int size = 128;
constexpr int count = size * size;
constexpr double sigma = 1.5;
constexpr int radius = 9;  // 6 sigma: the Gaussian is negligible beyond

// Energy field of a binary pattern under a toroidal Gaussian, updated
// incrementally as pixels toggle.
struct EnergyField {
    std::vector<double> kernel;
    std::vector<double> energy = std::vector<double>(count, 0.0);

    EnergyField() {
        const int side = 2 * radius + 1;
        kernel.resize(size_t(side) * side);
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                kernel[size_t((dy + radius) * side + dx + radius)] =
                    std::exp(-(dx * dx + dy * dy) / (2.0 * sigma * sigma));
    }

    void splat(int index, double sign) {
        const int x0 = index % size, y0 = index / size, side = 2 * radius + 1;
        for (int dy = -radius; dy <= radius; ++dy) {
            const int y = (y0 + dy + size) % size;
            for (int dx = -radius; dx <= radius; ++dx) {
                const int x = (x0 + dx + size) % size;
                energy[size_t(y * size + x)] += sign * kernel[size_t((dy + radius) * side + dx + radius)];
            }
        }
    }
};

// The set pixel with the highest energy (tightest cluster) or the unset pixel
// with the lowest (largest void).
int tightestCluster(const std::vector<uint8_t>& bits, const EnergyField& field) {
    int best = -1;
    for (int i = 0; i < count; ++i)
        if (bits[size_t(i)] && (best < 0 || field.energy[size_t(i)] > field.energy[size_t(best)])) best = i;
    return best;
}

int largestVoid(const std::vector<uint8_t>& bits, const EnergyField& field) {
    int best = -1;
    for (int i = 0; i < count; ++i)
        if (!bits[size_t(i)] && (best < 0 || field.energy[size_t(i)] < field.energy[size_t(best)])) best = i;
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png [seed]\n", argv[0]);
        return 2;
    }
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 12345u;
    std::mt19937 rng(seed);

    // Initial pattern: about a tenth of the pixels, then relaxed until the
    // tightest cluster and the largest void stop swapping.
    const int initialOnes = count / 10;
    std::vector<uint8_t> bits(count, 0);
    EnergyField field;
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i) order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (int i = 0; i < initialOnes; ++i) {
        bits[size_t(order[size_t(i)])] = 1;
        field.splat(order[size_t(i)], 1.0);
    }
    for (;;) {
        const int cluster = tightestCluster(bits, field);
        bits[size_t(cluster)] = 0;
        field.splat(cluster, -1.0);
        const int hole = largestVoid(bits, field);
        bits[size_t(hole)] = 1;
        field.splat(hole, 1.0);
        if (hole == cluster) break;
    }

    std::vector<int> rank(count, -1);
    const std::vector<uint8_t> prototype = bits;
    const EnergyField prototypeField = field;

    // Ranks below the initial count: remove clusters one by one.
    for (int r = initialOnes - 1; r >= 0; --r) {
        const int cluster = tightestCluster(bits, field);
        bits[size_t(cluster)] = 0;
        field.splat(cluster, -1.0);
        rank[size_t(cluster)] = r;
    }
    // Ranks up to half: fill voids starting again from the prototype.
    bits = prototype;
    field = prototypeField;
    int r = initialOnes;
    for (; r < count / 2; ++r) {
        const int hole = largestVoid(bits, field);
        bits[size_t(hole)] = 1;
        field.splat(hole, 1.0);
        rank[size_t(hole)] = r;
    }
    // Past half the roles swap: the densest region of the remaining zeros is
    // measured by an energy field of the zeros themselves.
    EnergyField zeros;
    for (int i = 0; i < count; ++i)
        if (!bits[size_t(i)]) zeros.splat(i, 1.0);
    for (; r < count; ++r) {
        int best = -1;
        for (int i = 0; i < count; ++i)
            if (!bits[size_t(i)] && (best < 0 || zeros.energy[size_t(i)] > zeros.energy[size_t(best)])) best = i;
        bits[size_t(best)] = 1;
        zeros.splat(best, -1.0);
        rank[size_t(best)] = r;
    }

    std::vector<uint8_t> rgba(size_t(count) * 4);
    for (int i = 0; i < count; ++i) {
        const auto v = uint8_t(int64_t(rank[size_t(i)]) * 256 / count);
        rgba[size_t(i) * 4 + 0] = v;
        rgba[size_t(i) * 4 + 1] = v;
        rgba[size_t(i) * 4 + 2] = v;
        rgba[size_t(i) * 4 + 3] = 255;
    }
    if (!stbi_write_png(argv[1], size, size, 4, rgba.data(), size * 4)) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
