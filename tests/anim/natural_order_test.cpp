/*
 * Tests naturalLess, a comparator that orders names by the value of their digit runs. The pairs
 * are checked directly, and the function is also used as the std::sort predicate on frame paths.
 */
#include "anim/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(NaturalOrder, Pairs) {
    struct Case {
        const char* a;
        const char* b;
        bool aLess, bLess;
    };
    // Digit runs compare by value, so 9 beats 10 before the x is reached, and 20- and 21-digit
    // runs order correctly. A name ranks below a longer name it begins, even when the extra
    // characters are zeros.
    const Case cases[] = {
        {"f2.png", "f10.png", true, false},
        {"f007.png", "f7.png", false, false},
        {"frame01", "frame1", false, false},
        {"F1", "f1", true, false},
        {"f1", "f1b", true, false},
        {"f9x", "f10", true, false},
        {"f000", "f", false, true},
        {"a99999999999999999999", "a100000000000000000000", true, false},
        {"\xC3\xA9t\xC3\xA9", "zebra", true, false},  // non-ASCII bytes first
        {"same", "same", false, false},
        {"", "a", true, false},
    };
    // Each pair runs both ways, so equal-ranking names such as f007 and f7 must give false in both
    // directions, as std::sort needs.
    for (const Case& c : cases) {
        EXPECT_EQ(naturalLess(c.a, c.b), c.aLess) << c.a << " < " << c.b;
        EXPECT_EQ(naturalLess(c.b, c.a), c.bLess) << c.b << " < " << c.a;
    }
}

TEST(NaturalOrder, SortsFramePaths) {
    std::vector<std::string> paths = {"/d/f10.png", "/d/f2.png", "/d/f1.png", "/d/f100.png", "/d/f9.png"};
    std::sort(paths.begin(), paths.end(), naturalLess);
    EXPECT_EQ(paths, (std::vector<std::string>{"/d/f1.png", "/d/f2.png", "/d/f9.png", "/d/f10.png", "/d/f100.png"}));
}

}  // namespace
