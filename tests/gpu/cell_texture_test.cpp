// Which grids a texture of one texel per cell can stand for, and the texture
// coordinates that put its texels over the picture's cells.
#include "gpu/cell_texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Boundaries start at 0 and each pair brackets one cell; the inner cells must share one size, and
// only the first and last may be shorter. The offset is the part cut from the first cell: columns
// 0, 3, 8, 13, 15 have cells of 5 and a first of 3, so offsetX is 5 - 3 = 2, and rows 0, 1, 6 give
// 5 - 1 = 4.
TEST(CellTexture, RegularLattices) {
    struct Case {
        const char* what;
        std::vector<int32_t> columns, rows;
        std::optional<CellTexture::Lattice> lattice;
    } cases[] = {
        {"whole cells", {0, 4, 8, 12}, {0, 4, 8}, CellTexture::Lattice{4, 4, 0, 0}},
        {"last cells cut by the edge", {0, 4, 8, 10}, {0, 3, 6, 7}, CellTexture::Lattice{4, 3, 0, 0}},
        {"a grid offset cuts the first cells", {0, 3, 8, 13, 15}, {0, 1, 6}, CellTexture::Lattice{5, 5, 2, 4}},
        {"one cell", {0, 9}, {0, 5}, CellTexture::Lattice{9, 5, 0, 0}},
        {"two cells, the second cut", {0, 6, 8}, {0, 6, 12}, CellTexture::Lattice{6, 6, 0, 0}},
        {"two cells, the first cut", {0, 2, 8}, {0, 6, 12}, CellTexture::Lattice{6, 6, 4, 0}},
        {"near-equal cells (an even split)", {0, 3, 6, 10}, {0, 4}, std::nullopt},
        {"a middle cell off", {0, 4, 8, 13, 16}, {0, 4}, std::nullopt},
        {"a last cell longer than the rest", {0, 4, 8, 13}, {0, 4}, std::nullopt},
        {"not starting at 0", {1, 4, 8}, {0, 4}, std::nullopt},
        {"no cells", {0}, {0, 4}, std::nullopt},
        {"an empty axis", {}, {0, 4}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lattice = CellTexture::regularLattice(c.columns, c.rows);
        ASSERT_EQ(lattice.has_value(), c.lattice.has_value());
        // Sizes and offsets are compared only when both sides found a lattice.
        if (!lattice) continue;
        EXPECT_EQ(lattice->cellWidth, c.lattice->cellWidth);
        EXPECT_EQ(lattice->cellHeight, c.lattice->cellHeight);
        EXPECT_EQ(lattice->offsetX, c.lattice->offsetX);
        EXPECT_EQ(lattice->offsetY, c.lattice->offsetY);
    }
}

// Picture pixel x sits at texel (x + offset) / cell: every pixel's centre
// lands in its own cell's texel.
TEST(CellTexture, PictureSpanPutsEachPixelInItsCell) {
    // Cells of 6 x 4 with the grid moved 2 left and 3 up.
    const std::vector<int32_t> columns{0, 4, 10, 16, 22, 28, 34, 37}, rows{0, 1, 5, 9, 13, 17, 20};
    // One texel per cell: 7 columns and 6 rows of texels for a 37 x 20 picture.
    Texture2D texture{5, int(columns.size()) - 1, int(rows.size()) - 1, 1, PixelFormat::Rgba8};
    const auto lattice = CellTexture::regularLattice(columns, rows);
    ASSERT_TRUE(lattice);
    // pictureSpan is given only the texture and the picture size, so the lattice must be set on
    // the texture first.
    CellTexture::setLattice(texture, *lattice);
    const CellTexture::Span span = CellTexture::pictureSpan(texture, 37, 20);
    for (int x = 0; x < 37; ++x) {
        // Each pixel's centre is mapped through the span; with offset 2 and cells of 6, x = 4
        // lands at (4 + 2) / 6 = 1, the column from 4 to 10.
        const float u = span.u0 + (span.u1 - span.u0) * (float(x) + 0.5f) / 37.0f;
        const int column = int(std::floor(u * float(texture.width)));
        EXPECT_GE(x, columns[size_t(column)]) << x;
        EXPECT_LT(x, columns[size_t(column) + 1]) << x;
    }
    for (int y = 0; y < 20; ++y) {
        const float v = span.v0 + (span.v1 - span.v0) * (float(y) + 0.5f) / 20.0f;
        const int row = int(std::floor(v * float(texture.height)));
        EXPECT_GE(y, rows[size_t(row)]) << y;
        EXPECT_LT(y, rows[size_t(row) + 1]) << y;
    }
    // A texture with one texel per pixel and no lattice set spans the whole picture, 0 to 1 on
    // both axes.
    const CellTexture::Span whole = CellTexture::pictureSpan(Texture2D{6, 37, 20, 1, PixelFormat::Rgba8}, 37, 20);
    EXPECT_EQ(whole.u0, 0.0f);
    EXPECT_EQ(whole.v0, 0.0f);
    EXPECT_EQ(whole.u1, 1.0f);
    EXPECT_EQ(whole.v1, 1.0f);
}

}  // namespace
