/*
 * Checks how image sizes and processing settings become lists of cell edges. makeEvenEdges splits
 * a length into a given number of near-equal cells. makeFixedEdges cuts fixed-size blocks shifted
 * by an offset. buildCellGrid picks one of these for each axis from the pixel-size, tile-safe or
 * output-size settings. An edge vector holds every cut from 0 up to the full length, so n cells
 * have n + 1 edges and an empty axis has none. isOneToOne and gridCovers are then checked on
 * hand-built grids.
 */
#include "core/cell_grid.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using Edges = std::vector<int32_t>;

TEST(CellGrid, EvenAndFixedEdges) {
    struct EvenCase { int32_t size, cells; Edges expected; };
    // The expected edges match floor(i * size / cells): 10 in 4 cells gives 0, 2.5 to 2, 5, 7.5 to
    // 7, then 10. The cell count is held to 1..size, and a zero size yields no edges at all.
    for (const EvenCase& c : {EvenCase{10, 3, {0, 3, 6, 10}},
                              EvenCase{10, 4, {0, 2, 5, 7, 10}},
                              EvenCase{3, 8, {0, 1, 2, 3}},   // never more cells than pixels
                              EvenCase{10, 0, {0, 10}},       // at least one cell
                              EvenCase{0, 4, {}}}) {
        EXPECT_EQ(makeEvenEdges(c.size, c.cells), c.expected) << c.size << " / " << c.cells;
    }

    struct FixedCase { int32_t size, block, offset; Edges expected; };
    // The first cut sits at block minus (offset modulo block), then every block. Offset 1 on block
    // 4 cuts at 3 and 7, and -1 wraps to 3, cutting at 1, 5 and 9. With block INT_MAX and offset
    // INT_MIN the wrapped offset is INT_MAX - 1, so the single cut lands at 1 without overflowing.
    // With block 8 and offset 3 the cut at 5 is the end itself.
    for (const FixedCase& c : {FixedCase{10, 4, 0, {0, 4, 8, 10}},
                               FixedCase{10, 4, 1, {0, 3, 7, 10}},
                               FixedCase{10, 4, 4, {0, 4, 8, 10}},      // a whole block shifts nothing
                               FixedCase{10, 4, -1, {0, 1, 5, 9, 10}},  // negative offsets wrap too
                               FixedCase{3, 0, 0, {0, 1, 2, 3}},        // block below 1 counts as 1
                               FixedCase{5, 8, 3, {0, 5}},
                               FixedCase{5, INT_MAX, INT_MIN, {0, 1, 5}},
                               FixedCase{0, 4, 0, {}}}) {
        EXPECT_EQ(makeFixedEdges(c.size, c.block, c.offset), c.expected)
            << c.size << " / " << c.block << " / " << c.offset;
    }
}

TEST(CellGrid, BuildFromSettings) {
    struct Case {
        const char* name;
        int32_t width, height;
        ProcessingSettings settings;
        Edges x, y;
    };
    // A pixelHeight of 0 falls back to pixelSize for rows. The cases show this: a 4-row image with
    // size 4 gets {0, 4}, not one row per pixel.
    auto pixel = [](int32_t size, int32_t height, int32_t offX, int32_t offY, bool tileSafe) {
        ProcessingSettings s;
        s.pixelSize = size;
        s.pixelHeight = height;
        s.gridOffsetX = offX;
        s.gridOffsetY = offY;
        s.tileSafe = tileSafe;
        return s;
    };
    // Targets are capped at the source size. With keepAspect the smaller ratio wins: 64 x 64 on
    // 100 x 50 gives 64 x 32, while 64 x 10 lets the height lead at 20 x 10.
    auto output = [](int32_t w, int32_t h, bool keepAspect) {
        ProcessingSettings s;
        s.sizeMode = SizeMode::OutputSize;
        s.targetWidth = w;
        s.targetHeight = h;
        s.targetKeepAspect = keepAspect;
        return s;
    };
    // Tile-safe turns a 10-pixel axis with size 4 into three even cells rather than two full ones
    // and a part, and it ignores the offsets. The output-size cases are compared with
    // makeEvenEdges, so that mode splits each axis evenly.
    const Case cases[] = {
        {"partial last cell", 10, 4, pixel(4, 0, 0, 0, false), {0, 4, 8, 10}, {0, 4}},
        {"tile-safe spreads cells", 10, 4, pixel(4, 0, 0, 0, true), {0, 3, 6, 10}, {0, 4}},
        {"offset", 10, 10, pixel(4, 0, 1, 2, false), {0, 3, 7, 10}, {0, 2, 6, 10}},
        {"offset of a whole block", 10, 4, pixel(4, 0, 4, 0, false), {0, 4, 8, 10}, {0, 4}},
        {"tile-safe ignores offsets", 10, 4, pixel(4, 0, 1, 1, true), {0, 3, 6, 10}, {0, 4}},
        {"pixel height", 4, 6, pixel(2, 3, 0, 0, false), {0, 2, 4}, {0, 3, 6}},
        {"tile-safe small image keeps one cell", 3, 1, pixel(8, 0, 0, 0, true), {0, 3}, {0, 1}},
        {"pixel size 0 is 1", 3, 2, pixel(0, 0, 0, 0, false), {0, 1, 2, 3}, {0, 1, 2}},
        {"output never above source", 100, 50, output(256, 256, false), makeEvenEdges(100, 100),
         makeEvenEdges(50, 50)},
        {"output keeps aspect", 100, 50, output(64, 64, true), makeEvenEdges(100, 64), makeEvenEdges(50, 32)},
        {"output height leads", 100, 50, output(64, 10, true), makeEvenEdges(100, 20), makeEvenEdges(50, 10)},
        {"output stretched", 100, 50, output(64, 64, false), makeEvenEdges(100, 64), makeEvenEdges(50, 50)},
        {"output below 1", 100, 50, output(0, -3, false), {0, 100}, {0, 50}},
        {"no width", 0, 5, pixel(4, 0, 0, 0, false), {}, {}},
    };
    for (const Case& c : cases) {
        const CellGrid grid = buildCellGrid(c.width, c.height, c.settings);
        EXPECT_EQ(grid.xEdges, c.x) << c.name;
        EXPECT_EQ(grid.yEdges, c.y) << c.name;
    }
    // columns() and rows() count cells, which is one less than the number of edges on each axis.
    const CellGrid keep = buildCellGrid(100, 50, output(64, 64, true));
    EXPECT_EQ(keep.columns(), 64);
    EXPECT_EQ(keep.rows(), 32);
}

TEST(CellGrid, OneToOneAndCoverage) {
    ProcessingSettings s;
    s.pixelSize = 1;
    // A pixel size of 1 gives one cell per pixel. An empty grid also counts as one-to-one, but a
    // single cell two pixels wide or tall does not.
    EXPECT_TRUE(buildCellGrid(5, 3, s).isOneToOne());
    EXPECT_TRUE(CellGrid{}.isOneToOne());
    EXPECT_FALSE((CellGrid{{0, 2}, {0, 1}}).isOneToOne());
    EXPECT_FALSE((CellGrid{{0, 1}, {0, 2}}).isOneToOne());

    // gridCovers needs edges that start at 0, end exactly at the size and rise strictly. A
    // repeated edge, a wrong start, a step back or a zero-height axis each fail it.
    EXPECT_TRUE(gridCovers(CellGrid{{0, 3, 5}, {0, 1}}, 5, 1));
    EXPECT_FALSE(gridCovers(CellGrid{{0, 3, 5}, {0, 1}}, 6, 1));
    EXPECT_FALSE(gridCovers(CellGrid{{0, 3, 3, 5}, {0, 1}}, 5, 1));
    EXPECT_FALSE(gridCovers(CellGrid{{1, 5}, {0, 1}}, 5, 1));
    EXPECT_FALSE(gridCovers(CellGrid{{0, 7, 5}, {0, 1}}, 5, 1));
    EXPECT_FALSE(gridCovers(CellGrid{{0, 5}, {0}}, 5, 0));
}

}  // namespace
