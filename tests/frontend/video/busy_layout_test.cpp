// The busy screen's dots: size, circle and offset by the framebuffer's
// shorter side, their corners, and which one is lit when.
#include "video/busy_screen.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(BusyLayout, DotsAtOneHundredSquare)
{
    const cx::BusyLayout layout = cx::busyLayout(100, 100, 0.0);
    EXPECT_EQ(layout.dotSize, 4);
    EXPECT_EQ(layout.radius, 12);
    EXPECT_EQ(layout.offset, -2);
    EXPECT_EQ(layout.centreX, 50);
    EXPECT_EQ(layout.centreY, 50);
    EXPECT_EQ(layout.lit, 0);
    // Each corner is the centre, plus the radius along dot i's angle in 45-degree steps, plus the
    // offset. Dot 0 is 50+12-2 = 60 across and 50-2 = 48 down. Dot 1 is 50+12·0.707 ≈ 58, minus 2,
    // giving 56. The dots run clockwise on screen, since y grows downward.
    const int want[8][2] = {{60, 48}, {56, 56}, {48, 60}, {40, 56}, {36, 48}, {40, 40}, {48, 36}, {56, 40}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(layout.dotX[i], want[i][0]) << "dot " << i;
        EXPECT_EQ(layout.dotY[i], want[i][1]) << "dot " << i;
    }
}

TEST(BusyLayout, DotsAtFullHd)
{
    // 1080 is the shorter side, so the dot is 1080/40 = 27, the radius three dots (81) and the
    // offset minus half a dot rounded toward zero (-13). At 0.25 s dot 2 is lit.
    const cx::BusyLayout layout = cx::busyLayout(1920, 1080, 0.25);
    EXPECT_EQ(layout.dotSize, 27);
    EXPECT_EQ(layout.radius, 81);
    EXPECT_EQ(layout.offset, -13);
    EXPECT_EQ(layout.centreX, 960);
    EXPECT_EQ(layout.centreY, 540);
    EXPECT_EQ(layout.lit, 2);
    EXPECT_EQ(layout.dotX[2], 947);
    EXPECT_EQ(layout.dotY[2], 608);
    // Dot 0 lies right of the centre: 960+81-13 = 1028 across, 540-13 = 527 down.
    EXPECT_EQ(layout.dotX[0], 1028);
    EXPECT_EQ(layout.dotY[0], 527);
}

TEST(BusyLayout, SizesFollowTheShorterSide)
{
    // Each centre is half its side in integer division, so a 1 x 1 framebuffer centres at 0, 0.
    const struct {
        int width, height;
        int dot, radius, offset, centreX, centreY;
    } cases[] = {
        {199, 800, 4, 12, -2, 99, 400},    // 199 is still small
        {200, 800, 5, 15, -2, 100, 400},   // from 200: a fortieth
        {801, 640, 16, 48, -8, 400, 320},
        {1, 1, 4, 12, -2, 0, 0},
    };
    for (const auto &c : cases) {
        const cx::BusyLayout layout = cx::busyLayout(c.width, c.height, 0.0);
        EXPECT_EQ(layout.dotSize, c.dot) << c.width << "x" << c.height;
        EXPECT_EQ(layout.radius, c.radius) << c.width << "x" << c.height;
        EXPECT_EQ(layout.offset, c.offset) << c.width << "x" << c.height;
        EXPECT_EQ(layout.centreX, c.centreX) << c.width << "x" << c.height;
        EXPECT_EQ(layout.centreY, c.centreY) << c.width << "x" << c.height;
    }
}

TEST(BusyLayout, TheLightMovesOnTenTimesASecond)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        int lit;
    } cases[] = {
        {0.0, 0}, {0.099, 0}, {0.1, 1}, {0.25, 2}, {0.79, 7}, {0.8, 0}, {1.05, 2}, {12.34, 3},
        // A time that makes no sense lights the first dot.
        {-0.3, 0}, {nan, 0}, {inf, 0}, {1e300, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::busyLayout(640, 480, c.seconds).lit, c.lit) << c.seconds;
}

}  // namespace
