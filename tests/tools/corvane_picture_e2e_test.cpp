// Where the program puts the game picture in its window, read back from its
// own --screenshot on a real X display (Xvfb with Mesa's software OpenGL):
// the test build's scripted core with a chosen frame size, fill colour and
// aspect under each fitting setting, and the real core on the shared
// homebrew, whose still picture must reach the screen pixel for pixel.
#include "tests/frontend/video/libra_fake/libra_fake.h"
#include "tests/support/homebrew.h"
#include "tests/support/sanitizer_pass.h"
#include "tests/support/screenshot.h"
#include "tests/tools/display_run_test.h"
#include "tests/tools/tool_run.h"

#include "common/png.h"
#include "video/present_util.h"
#include "video/shader_decisions.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

// The default window, and the backdrop behind a running game's picture.
constexpr uint32_t kPictureWindowW = 960;
constexpr uint32_t kPictureWindowH = 760;
constexpr uint8_t kPictureClear[3] = {0, 0, 0};

bool PictureIsClear(const uint8_t *p)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs((int)p[i] - (int)kPictureClear[i]) > 1)
            return false;
    return true;
}

// The height of the in-window menu bar at the top of a screenshot: the rows
// whose left pixel is the bar's colour (never the black backdrop).
template <class Png>
uint32_t PictureMenuHeight(const Png &shot)
{
    const uint8_t *bar = shot.At(0, 0);
    if (PictureIsClear(bar))
        return 0;
    uint32_t y = 0;
    while (y < shot.height && std::equal(bar, bar + 3, shot.At(0, y)))
        ++y;
    return y;
}

class CorvanePicture : public DisplayRunTest
{
protected:
    // A windowed run on a fresh data folder with the given settings that
    // ends with a screenshot once the core has shown the frames; after 300
    // the "Loaded" notice (3 s) and the first start's F3 hint (4 s) have gone
    // at the console's field rate.
    toolrun::Output Shoot(const std::string &exe, const std::string &content, const std::string &settings,
                          const char *frames)
    {
        std::filesystem::create_directories(Path("data"));
        WriteFile(Path("data") + "/config.ini", settings);
        return toolrun::Run(exe, {"--data-dir", Path("data"), content, "--screenshot", Path("shot.png"),
                                  "--screenshot-emu-frames", frames});
    }
};

struct ScriptedPictureCase {
    const char *name;
    const char *settings;
    cx::PresentOptions options;
    cx::PresentRect want;
};

// The case's name in test listings, in place of its bytes.
void PrintTo(const ScriptedPictureCase &c, std::ostream *out)
{
    *out << c.name;
}

cx::PresentOptions PictureOptions(bool integer, float aspect, bool stretch)
{
    cx::PresentOptions options;
    options.integer = integer;
    options.aspect = aspect;
    options.stretch = stretch;
    return options;
}

class CorvaneScriptedPicture : public CorvanePicture, public testing::WithParamInterface<ScriptedPictureCase>
{
};

// A 320 x 200 frame of one colour that the core says is 4:3.
TEST_P(CorvaneScriptedPicture, FillsItsRectangleAndNothingElse)
{
    const ScriptedPictureCase &c = GetParam();
    // The table's rectangle is the presenter's own arithmetic.
    const cx::PresentRect r =
        cx::computePresentRect(0, 0, kPictureWindowW, kPictureWindowH, 320, 200, 4.0f / 3.0f, c.options);
    ASSERT_FLOAT_EQ(r.x, c.want.x);
    ASSERT_FLOAT_EQ(r.y, c.want.y);
    ASSERT_FLOAT_EQ(r.w, c.want.w);
    ASSERT_FLOAT_EQ(r.h, c.want.h);

    WriteFile(Path("game.j64"), "size=320x200 fill=336699 aspect=1.3333334\n");
    const toolrun::Output run = Shoot(testpaths::kScriptedExe, Path("game.j64"), c.settings, "300");
    ASSERT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_TRUE(run.ErrStarting("[shot]").empty()) << run.ErrText();
    Screenshot shot;
    ASSERT_TRUE(ReadScreenshot(Path("shot.png"), shot));
    ASSERT_EQ(shot.width, kPictureWindowW);
    ASSERT_EQ(shot.height, kPictureWindowH);
    // The picture fills the work area below the menu bar.
    const uint32_t mh = PictureMenuHeight(shot);
    ASSERT_GT(mh, 0u);
    ASSERT_LT(mh, 60u);
    const cx::PresentRect area = cx::computePresentRect(0, (float)mh, kPictureWindowW, (float)(kPictureWindowH - mh),
                                                        320, 200, 4.0f / 3.0f, c.options);
    const uint32_t left = (uint32_t)std::lround(area.x), top = (uint32_t)std::lround(area.y);
    const uint32_t right = left + (uint32_t)std::lround(area.w), bottom = top + (uint32_t)std::lround(area.h);
    size_t wrong = 0;
    for (uint32_t y = mh; y < shot.height; ++y)
        for (uint32_t x = 0; x < shot.width; ++x) {
            const uint8_t *p = shot.At(x, y);
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            const bool ok = inside ? p[0] == 0x33 && p[1] == 0x66 && p[2] == 0x99 : PictureIsClear(p);
            if (!ok && ++wrong <= 5)
                ADD_FAILURE() << (inside ? "inside" : "outside") << " at " << x << "," << y << ": "
                              << RgbText(p);
        }
    EXPECT_EQ(wrong, 0u);
}

const ScriptedPictureCase kScriptedPictureCases[] = {
    {"Plain", "", PictureOptions(false, 0.0f, false), {0, 20, 960, 720}},
    {"Integer", "video.integer=1\n", PictureOptions(true, 0.0f, false), {80, 80, 800, 600}},
    {"Stretch", "video.stretch=1\n", PictureOptions(false, 0.0f, true), {0, 0, 960, 760}},
    {"SquareAspect", "video.aspect=1\n", PictureOptions(false, 1.0f, false), {100, 0, 760, 760}},
};

INSTANTIATE_TEST_SUITE_P(Settings, CorvaneScriptedPicture, testing::ValuesIn(kScriptedPictureCases),
                         [](const testing::TestParamInfo<ScriptedPictureCase> &info) { return info.param.name; });

// The real core's last frame as its headless driver writes it.
bool CoreRunPicture(const std::string &cart, const std::string &png, Screenshot &frame, const char *fields = "300")
{
    const toolrun::Output core = toolrun::Run(testpaths::kCorerun, {"--fields", fields, "--png", png, cart});
    return core.exitCode == 0 && ReadScreenshot(png, frame);
}

TEST_F(CorvanePicture, JagBallLiesInItsRectangleAtTheCoresAspect)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string cart = kHomebrew + "/jag_ball.j64";
    Screenshot frame;
    ASSERT_TRUE(CoreRunPicture(cart, Path("core.png"), frame));
    // The core reports 4:3 while its widescreen option is off (the default).
    const toolrun::Output run = Shoot(testpaths::kCorvaneExe, cart, "", "300");
    ASSERT_EQ(run.exitCode, 0) << run.ErrText();
    EXPECT_TRUE(run.ErrStarting("[shot]").empty()) << run.ErrText();
    Screenshot shot;
    ASSERT_TRUE(ReadScreenshot(Path("shot.png"), shot));
    ASSERT_EQ(shot.width, kPictureWindowW);
    ASSERT_EQ(shot.height, kPictureWindowH);
    // Below the menu bar, everything outside the picture is black.
    const uint32_t mh = PictureMenuHeight(shot);
    ASSERT_GT(mh, 0u);
    const cx::PresentRect r = cx::computePresentRect(0, (float)mh, kPictureWindowW, (float)(kPictureWindowH - mh),
                                                     frame.width, frame.height, 4.0f / 3.0f, cx::PresentOptions());
    // Pixels a fractional edge covers only in part may be either.
    const double left = std::floor(r.x), right = std::ceil(r.x + r.w);
    const double top = std::floor(r.y), bottom = std::ceil(r.y + r.h);
    std::set<uint32_t> colours;
    size_t outsideWrong = 0;
    for (uint32_t y = mh; y < shot.height; ++y)
        for (uint32_t x = 0; x < shot.width; ++x) {
            const uint8_t *p = shot.At(x, y);
            if (x >= left && x < right && y >= top && y < bottom)
                colours.insert((uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
            else if (!PictureIsClear(p) && ++outsideWrong <= 5)
                ADD_FAILURE() << "outside at " << x << "," << y << ": " << RgbText(p);
        }
    EXPECT_EQ(outsideWrong, 0u);
    EXPECT_GT(colours.size(), 64u);
}

TEST_F(CorvanePicture, JagBallAtIntegerScaleIsTheCoresFramePixelForPixel)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const std::string cart = kHomebrew + "/jag_ball.j64";
    cx::PresentOptions options;
    options.integer = true;
    const toolrun::Output run = Shoot(testpaths::kCorvaneExe, cart, "video.integer=1\n", "300");
    ASSERT_EQ(run.exitCode, 0) << run.ErrText();
    Screenshot shot;
    ASSERT_TRUE(ReadScreenshot(Path("shot.png"), shot));
    ASSERT_EQ(shot.width, kPictureWindowW);
    ASSERT_EQ(shot.height, kPictureWindowH);
    const uint32_t mh = PictureMenuHeight(shot);
    ASSERT_GT(mh, 0u);
    // The core's own frames serve only the comparison, which the sanitizer
    // pass leaves out (tests/support/sanitizer_pass.h): the CoreRun tests
    // run corerun so. Without input jag_ball alternates between two frames
    // a few pixels apart, two fields each: the window shows one of them,
    // whichever the shot caught.
    if (!sanpass::RunsRepeats())
        return;
    Screenshot frames[2];
    ASSERT_TRUE(CoreRunPicture(cart, Path("core.png"), frames[0], "300"));
    ASSERT_TRUE(CoreRunPicture(cart, Path("core-next.png"), frames[1], "302"));
    ASSERT_EQ(frames[0].width, frames[1].width);
    ASSERT_EQ(frames[0].height, frames[1].height);
    const Screenshot &frame = frames[0];
    const cx::PresentRect exact = cx::computePresentRect(0, (float)mh, kPictureWindowW,
                                                         (float)(kPictureWindowH - mh), frame.width, frame.height,
                                                         4.0f / 3.0f, options);
    ASSERT_FLOAT_EQ(std::fmod(exact.h, (float)frame.height), 0.0f);
    // Shaders are on by default: without a shader runtime the plain picture
    // takes the chain's rectangle, rounded to whole pixels (the 4:3 width of
    // an integer-scaled height is fractional).
    const cx::ShaderPlacement place = cx::shaderPlacement(exact);
    cx::PresentRect r;
    r.x = place.x;
    r.y = place.y;
    r.w = place.width;
    r.h = place.height;
    // The frame's pixels that the screen does not show, for each frame.
    std::vector<std::string> wrong[2];
    for (int f = 0; f < 2; ++f)
        for (uint32_t j = 0; j < frame.height; ++j)
            for (uint32_t i = 0; i < frame.width; ++i) {
                // The screen pixel at the centre of the frame's pixel.
                const uint32_t x = (uint32_t)std::floor(r.x + (i + 0.5) * r.w / frame.width);
                const uint32_t y = (uint32_t)std::floor(r.y + (j + 0.5) * r.h / frame.height);
                const uint8_t *p = shot.At(x, y);
                const uint8_t *want = frames[f].At(i, j);
                if (p[0] != want[0] || p[1] != want[1] || p[2] != want[2])
                    wrong[f].push_back("frame pixel " + std::to_string(i) + "," + std::to_string(j) + " is " +
                                       RgbText(want) + ", screen " + std::to_string(x) + "," + std::to_string(y) +
                                       " shows " + RgbText(p));
            }
    const std::vector<std::string> &closer = wrong[0].size() <= wrong[1].size() ? wrong[0] : wrong[1];
    if (!closer.empty())
        ADD_FAILURE() << closer.size() << " pixels differ from the nearer frame, first " << closer.front();
}


// The picture through the shader chain: the fake runtime of the shader tests
// clears the chain's output to a colour whose blue is a fixed marker; with no
// runtime in the folder the game's own picture shows instead.
class CorvaneShaderPicture : public CorvanePicture
{
protected:
    void TearDown() override
    {
        unsetenv("CX_LIBRASHADER");
        CorvanePicture::TearDown();
    }

    // A one-pass preset (the fake reads no shader source).
    std::string WriteShaderPreset()
    {
        WriteFile(Path("pass.slang"), "#version 450\n");
        WriteFile(Path("look.slangp"), "shaders = 1\nshader0 = pass.slang\n");
        return Path("look.slangp");
    }

    // The jag_ball run with the preset for this run and the shader runtime
    // looked for in runtimeDir; the picture rectangle below the menu bar.
    bool ShootWithShader(const std::string &runtimeDir, Screenshot &shot, cx::PresentRect &rect,
                         toolrun::Output &run)
    {
        setenv("CX_LIBRASHADER", runtimeDir.c_str(), 1);
        std::filesystem::create_directories(Path("data"));
        run = toolrun::Run(testpaths::kCorvaneExe, {"--data-dir", Path("data"), kHomebrew + "/jag_ball.j64", "--shader",
                                         WriteShaderPreset(), "--screenshot", Path("shot.png"),
                                         "--screenshot-emu-frames", "120"});
        if (run.exitCode != 0 || !ReadScreenshot(Path("shot.png"), shot))
            return false;
        const uint32_t mh = PictureMenuHeight(shot);
        const cx::PresentRect exact = cx::computePresentRect(0, (float)mh, (float)shot.width,
                                                             (float)(shot.height - mh), 352, 241, 4.0f / 3.0f,
                                                             cx::PresentOptions());
        const cx::ShaderPlacement place = cx::shaderPlacement(exact);
        rect.x = place.x;
        rect.y = place.y;
        rect.w = place.width;
        rect.h = place.height;
        return mh > 0 && rect.w > 0 && rect.h > 0;
    }

    // Pixels of the rectangle, one in every 3 each way, 2 pixels in from its
    // edges, skipping the bottom rows where the notices may stand (the
    // "Loaded" notice and, above it, the first start's F3 hint).
    template <class F>
    void ForPicturePixels(const Screenshot &shot, const cx::PresentRect &r, F f)
    {
        const uint32_t bottom = (uint32_t)(r.y + r.h) - 90;
        for (uint32_t y = (uint32_t)r.y + 2; y < bottom && y < shot.height; y += 3)
            for (uint32_t x = (uint32_t)r.x + 2; x + 2 < (uint32_t)(r.x + r.w) && x < shot.width; x += 3)
                f(x, y, shot.At(x, y));
    }
};

TEST_F(CorvaneShaderPicture, TheChainsOutputFillsThePictureRectangle)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    Screenshot shot;
    cx::PresentRect r;
    toolrun::Output run;
    ASSERT_TRUE(ShootWithShader(std::string(testpaths::kLibraFakes) + "/abi2", shot, r, run)) << run.ErrText();
    EXPECT_TRUE(run.ErrStarting("[shader] " + Path("look.slangp") + " built: GLSL").size() == 1) << run.ErrText();
    size_t marked = 0, other = 0;
    ForPicturePixels(shot, r, [&](uint32_t x, uint32_t y, const uint8_t *p) {
        if (p[1] == 0 && p[2] == kLibraFakeBlue)
            ++marked;
        else if (++other <= 5)
            ADD_FAILURE() << "picture pixel " << x << "," << y << " is " << RgbText(p);
    });
    EXPECT_GT(marked, 1000u);
    EXPECT_EQ(other, 0u);
}

TEST_F(CorvaneShaderPicture, WithoutTheRuntimeTheGameItselfShows)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    Screenshot shot;
    cx::PresentRect r;
    toolrun::Output run;
    ASSERT_TRUE(ShootWithShader(Path("no_runtime"), shot, r, run)) << run.ErrText();
    EXPECT_TRUE(run.ErrStarting("[shader] " + Path("look.slangp") + " built").empty()) << run.ErrText();
    std::set<uint32_t> colours;
    size_t marked = 0;
    ForPicturePixels(shot, r, [&](uint32_t, uint32_t, const uint8_t *p) {
        colours.insert((uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
        marked += p[1] == 0 && p[2] == kLibraFakeBlue;
    });
    EXPECT_GT(colours.size(), 64u);
    EXPECT_EQ(marked, 0u);
}

}  // namespace
