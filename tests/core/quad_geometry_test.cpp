/*
 * Checks quad validation and the homography taking the unit square onto a quad. The validity table
 * covers winding, self-crossing, minimum area, near-zero edges, near-straight corners, concavity
 * and non-finite coordinates. The mapping tests check corners in order, zero perspective terms for
 * a parallelogram, and that a failed build writes nothing.
 */
#include "core/quad_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct Corner {
    double x, y;
};

// Takes corners in outline order and splits them into parallel x and y arrays.
QuadCorners quad(Corner a, Corner b, Corner c, Corner d) {
    return QuadCorners{{a.x, b.x, c.x, d.x}, {a.y, b.y, c.y, d.y}};
}

TEST(QuadGeometry, ValidityCases) {
    // Rise over a 10-pixel run that turns the outline by that many degrees.
    auto rise = [](double degrees) { return std::tan(degrees * M_PI / 180.0) * 10.0; };
    struct Case {
        const char* name;
        QuadCorners q;
        bool valid;
    };
    // Both windings pass. Area 1 passes and 0.9 fails, so the floor is 1 inclusive. The vanishing
    // edge is 0.0005 long. A turn of 0.1 degrees, rise about 0.0175 over 10, fails, while 0.2
    // degrees passes.
    const Case cases[] = {
        {"square clockwise", quad({0, 0}, {10, 0}, {10, 10}, {0, 10}), true},
        {"square counter-clockwise", quad({0, 0}, {0, 10}, {10, 10}, {10, 0}), true},
        {"bow-tie", quad({0, 0}, {10, 10}, {10, 0}, {0, 10}), false},
        {"area 0.9", quad({0, 0}, {0.9, 0}, {0.9, 1}, {0, 1}), false},
        {"area exactly 1", quad({0, 0}, {1, 0}, {1, 1}, {0, 1}), true},
        {"vanishing edge", quad({0, 0}, {10, 0}, {10, 10}, {9.9995, 10}), false},
        {"corner turning 0.1 degrees", quad({0, 0}, {10, 0}, {20, rise(0.1)}, {0, 10}), false},
        {"corner turning 0.2 degrees", quad({0, 0}, {10, 0}, {20, rise(0.2)}, {0, 10}), true},
        {"non-convex dart", quad({0, 0}, {10, 0}, {3, 3}, {0, 10}), false},
        {"NaN corner", quad({0, 0}, {std::nan(""), 0}, {10, 10}, {0, 10}), false},
        {"infinite corner", quad({0, 0}, {std::numeric_limits<double>::infinity(), 0}, {10, 10}, {0, 10}), false},
        {"perspective trapezoid", quad({2, 1}, {8, 0}, {10, 10}, {0, 9}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(isValidQuad(c.q), c.valid) << c.name;
}

TEST(QuadGeometry, HomographyMapsUnitSquareCornersOntoQuad) {
    const QuadCorners q = quad({2, 1}, {8, 0.5}, {10, 10}, {0.5, 9});
    Homography m;
    ASSERT_TRUE(quadToHomography(q, m));
    // Unit-square corners (0,0), (1,0), (1,1), (0,1) in the same order as the quad's corners.
    const double us[4] = {0, 1, 1, 0};
    const double vs[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
        double x = 0;
        double y = 0;
        mapUnitSquarePoint(m, us[k], vs[k], x, y);
        EXPECT_NEAR(x, q.x[k], 1e-9) << k;
        EXPECT_NEAR(y, q.y[k], 1e-9) << k;
    }
}

TEST(QuadGeometry, ParallelogramHasNoPerspectiveTermsAndBadQuadLeavesMapUntouched) {
    Homography m;
    ASSERT_TRUE(quadToHomography(quad({0, 0}, {10, 2}, {14, 12}, {4, 10}), m));
    // Opposite sides are parallel, so the map is affine and g and h come out exactly zero.
    EXPECT_EQ(m.g, 0.0);
    EXPECT_EQ(m.h, 0.0);

    Homography untouched;
    untouched.a = 42.0;
    // The bow-tie is rejected, and the sentinel 42 shows m is left as it was.
    EXPECT_FALSE(quadToHomography(quad({0, 0}, {10, 10}, {10, 0}, {0, 10}), untouched));
    EXPECT_EQ(untouched.a, 42.0);
}

}  // namespace
