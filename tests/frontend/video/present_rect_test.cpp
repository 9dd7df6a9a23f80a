// Where the game picture goes inside its box: aspect choice, fitting,
// integer scaling, stretch and centring, and the boxes and frames that give
// no picture.
#include "video/present_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One table row: the box as x, y, w, h, the frame size in pixels, the aspect the core reports, the
// options, and the rectangle expected back, with the name printed beside any field that differs.
struct PresentRectCase {
    const char *name;
    float x, y, w, h;
    uint32_t frameW, frameH;
    // A zero, NaN or negative value here falls back to frameW over frameH. For example, 320x160
    // gives 2, so a 1000x700 box shows a 1000x500 picture at y 100.
    float coreAspect;
    cx::PresentOptions options;
    cx::PresentRect want;
};

// An aspect of 0 means no override, so the core's aspect is used. In the first row, 326x240 still
// shows at 4:3.
cx::PresentOptions PresentRectOptions(bool integer, float aspect = 0.0f, bool stretch = false)
{
    cx::PresentOptions options;
    options.integer = integer;
    options.aspect = aspect;
    options.stretch = stretch;
    return options;
}

TEST(PresentRect, FitsScalesAndCentres)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float fourThirds = 4.0f / 3.0f;
    // Offsets come back as whole numbers rounded down, while sizes stay exact. 4:3 in 1000x700
    // gives width 933.33, and x 33.33 becomes 33. 16:9 gives height 562.5, and y 68.75 becomes 68.
    // Integer scale takes the fit's height over the frame height, rounded down. 700 / 240 gives k
    // = 2, so the picture is 640x480 at (180, 110). 720 / 200 gives 3, so it is 800x600 at (80,
    // 80).
    const PresentRectCase cases[] = {
        {"326x240 in 1280x720", 0, 0, 1280, 720, 326, 240, fourThirds, PresentRectOptions(false), {160, 0, 960, 720}},
        {"... integer, k = 3", 0, 0, 1280, 720, 326, 240, fourThirds, PresentRectOptions(true), {160, 0, 960, 720}},
        {"326x240 in 1000x700", 0, 0, 1000, 700, 326, 240, fourThirds, PresentRectOptions(false),
         {33, 0, 700.0f * fourThirds, 700}},
        {"... integer, k = 2", 0, 0, 1000, 700, 326, 240, fourThirds, PresentRectOptions(true), {180, 110, 640, 480}},
        {"integer below one frame height keeps the fit", 0, 0, 1000, 200, 326, 240, fourThirds,
         PresentRectOptions(true), {366, 0, 200.0f * fourThirds, 200}},
        {"no aspect: the frame's own", 10, 20, 1000, 700, 326, 240, 0.0f, PresentRectOptions(false),
         {34, 20, 700.0f * (326.0f / 240.0f), 700}},
        {"stretch wins over integer and the override", 0, 0, 1000, 700, 326, 240, fourThirds,
         PresentRectOptions(true, 16.0f / 9.0f, true), {0, 0, 1000, 700}},
        {"override 16:9 on 320x240", 0, 0, 1000, 700, 320, 240, fourThirds, PresentRectOptions(false, 16.0f / 9.0f),
         {0, 68, 1000, 562.5f}},
        {"320x200 at 4:3 in the default window", 0, 0, 960, 760, 320, 200, fourThirds, PresentRectOptions(false),
         {0, 20, 960, 720}},
        {"... integer", 0, 0, 960, 760, 320, 200, fourThirds, PresentRectOptions(true), {80, 80, 800, 600}},
        {"... override 1", 0, 0, 960, 760, 320, 200, fourThirds, PresentRectOptions(false, 1.0f), {100, 0, 760, 760}},
        {"NaN override: the core's aspect", 0, 0, 1000, 700, 320, 240, 2.0f, PresentRectOptions(false, nan),
         {0, 100, 1000, 500}},
        {"negative override: the core's aspect", 0, 0, 1000, 700, 320, 240, 2.0f, PresentRectOptions(false, -1.0f),
         {0, 100, 1000, 500}},
        {"infinite override: the core's aspect", 0, 0, 1000, 700, 320, 240, 2.0f, PresentRectOptions(false, inf),
         {0, 100, 1000, 500}},
        {"NaN core aspect: the frame's own", 0, 0, 1000, 700, 320, 160, nan, PresentRectOptions(false),
         {0, 100, 1000, 500}},
        {"negative core aspect: the frame's own", 0, 0, 1000, 700, 320, 160, -1.5f, PresentRectOptions(false),
         {0, 100, 1000, 500}},
        {"frame width 0", 5, 6, 1000, 700, 0, 240, fourThirds, PresentRectOptions(false), {5, 6, 0, 0}},
        {"frame height 0", 5, 6, 1000, 700, 320, 0, fourThirds, PresentRectOptions(true), {5, 6, 0, 0}},
        {"box narrower than 1", 5, 6, 0.5f, 700, 320, 240, fourThirds, PresentRectOptions(false), {5, 6, 0, 0}},
        {"box lower than 1", 5, 6, 1000, 0.9f, 320, 240, fourThirds, PresentRectOptions(false, 0, true),
         {5, 6, 0, 0}},
        {"NaN box", 5, 6, nan, 700, 320, 240, fourThirds, PresentRectOptions(false), {5, 6, 0, 0}},
    };
    for (const PresentRectCase &c : cases) {
        const cx::PresentRect r =
            cx::computePresentRect(c.x, c.y, c.w, c.h, c.frameW, c.frameH, c.coreAspect, c.options);
        EXPECT_FLOAT_EQ(r.x, c.want.x) << c.name;
        EXPECT_FLOAT_EQ(r.y, c.want.y) << c.name;
        EXPECT_FLOAT_EQ(r.w, c.want.w) << c.name;
        EXPECT_FLOAT_EQ(r.h, c.want.h) << c.name;
    }
}

TEST(PresentRect, IntegerPictureIsAWholeMultipleAndNeverLargerThanTheFit)
{
    const cx::PresentOptions integer = PresentRectOptions(true);
    const cx::PresentOptions plain = PresentRectOptions(false);
    // Heights run from 240 in steps of 37 while below 1500. The widths include 300, so some boxes
    // are width-limited and their fit falls below one frame height.
    for (float h = 240.0f; h < 1500.0f; h += 37.0f)
        for (float w : {300.0f, 641.0f, 960.0f, 1919.0f}) {
            // The plain fit for the same box is the bound the integer picture is held to.
            const cx::PresentRect fit = cx::computePresentRect(0, 0, w, h, 326, 240, 4.0f / 3.0f, plain);
            const cx::PresentRect r = cx::computePresentRect(0, 0, w, h, 326, 240, 4.0f / 3.0f, integer);
            EXPECT_LE(r.w, fit.w) << w << "x" << h;
            EXPECT_LE(r.h, fit.h) << w << "x" << h;
            EXPECT_GE(r.x, 0.0f) << w << "x" << h;
            EXPECT_GE(r.y, 0.0f) << w << "x" << h;
            // With w 300 the fit is 300x225, less than one frame, and the integer rect keeps that
            // fit. So the whole-multiple check applies only once the fit holds a full frame.
            if (fit.h >= 240.0f) {
                const float k = r.h / 240.0f;
                EXPECT_FLOAT_EQ(k, std::floor(k)) << w << "x" << h;
                EXPECT_GE(k, 1.0f) << w << "x" << h;
            }
        }
}

}  // namespace
