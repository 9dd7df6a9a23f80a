// The library's save-state naming and resume rules.
#include "library/library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only 0, 1 and 2 pass through. Every other value, negative or large, becomes 1.
TEST(LibraryRules, ClampResumeModeKeepsOnlyTheThreeModes)
{
    const struct { int32_t in, out; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {7, 1}, {-1, 1}, {INT32_MIN, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(cx::lib::clampResumeMode(c.in), c.out) << c.in;
}

// Values outside 0 to 2 get an empty label rather than a null pointer, which EXPECT_STREQ checks.
TEST(LibraryRules, ResumeModeLabelsNameTheThreeModes)
{
    const struct {
        int in;
        const char *label;
    } cases[] = {{0, "Off"}, {1, "Ask"}, {2, "Always"}, {3, ""}, {-1, ""}, {INT32_MIN, ""}, {INT32_MAX, ""}};
    for (const auto &c : cases)
        EXPECT_STREQ(cx::lib::resumeModeLabel(c.in), c.label) << c.in;
}

// Slot -1 uses "auto" in both names. Slots 0 and up use "slotN". The state and the thumbnail share
// the stem and differ only in extension.
TEST(LibraryRules, StateAndThumbnailNames)
{
    const struct {
        int32_t slot;
        const char *state, *thumb;
    } cases[] = {
        {-1, "game.auto.state", "game.auto.png"},
        {0, "game.slot0.state", "game.slot0.png"},
        {3, "game.slot3.state", "game.slot3.png"},
        {12, "game.slot12.state", "game.slot12.png"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cx::lib::stateFileName("game", c.slot), c.state);
        EXPECT_EQ(cx::lib::thumbFileName("game", c.slot), c.thumb);
    }
}

// Instances 1 and below share the base folder. From 2 upward, "instance-N/" is appended to it.
TEST(LibraryRules, AutomaticStatesFolderPerInstance)
{
    const struct {
        int32_t instance;
        const char *out;
    } cases[] = {{-3, "/d/states/"}, {0, "/d/states/"}, {1, "/d/states/"}, {2, "/d/states/instance-2/"},
                 {16, "/d/states/instance-16/"}};
    for (const auto &c : cases)
        EXPECT_EQ(cx::lib::autoStatesDir("/d/states/", c.instance), c.out) << c.instance;
}

TEST(LibraryRules, StateLabels)
{
    EXPECT_EQ(cx::lib::stateLabel(-1), "Auto-save");
    EXPECT_EQ(cx::lib::stateLabel(0), "Slot 0");
    EXPECT_EQ(cx::lib::stateLabel(9), "Slot 9");
}

// With a state present and neither hardcore nor netplay, mode 1 gives 2, mode 2 gives 1 and mode 0
// gives 0. Hardcore, netplay or a missing state each give 0. Mode 7 acts as mode 1, as the clamp
// does.
TEST(LibraryRules, ResumeAction)
{
    const struct {
        int32_t mode;
        bool hardcore, netplay, exists;
        int32_t out;
    } cases[] = {
        {1, false, false, true, 2},  {2, false, false, true, 1},  {0, false, false, true, 0},
        {1, true, false, true, 0},   {2, false, true, true, 0},   {2, false, false, false, 0},
        {7, false, false, true, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::lib::resumeAction(c.mode, c.hardcore, c.netplay, c.exists), c.out)
            << c.mode << c.hardcore << c.netplay << c.exists;
}

// 5.0 s is enough and 4.99 s is not. Mode 0, hardcore, netplay or watchdog each rule out an
// auto-save.
TEST(LibraryRules, ShouldAutoSave)
{
    const struct {
        int32_t mode;
        bool hardcore, netplay;
        double seconds;
        bool watchdog, out;
    } cases[] = {
        {1, false, false, 5.0, false, true},   {2, false, false, 60.0, false, true},
        {1, false, false, 4.99, false, false}, {0, false, false, 60.0, false, false},
        {1, true, false, 60.0, false, false},  {1, false, true, 60.0, false, false},
        {1, false, false, 60.0, true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::lib::shouldAutoSave(c.mode, c.hardcore, c.netplay, c.seconds, c.watchdog), c.out)
            << c.mode << c.hardcore << c.netplay << c.seconds << c.watchdog;
}

// Scale 1 with factor 4 gives 2.0, not 4, so the factor is held. Scale 2 with factor 2 gives 2.5,
// so the result is held as well. 0.6 with factor 0.5 would give 0.3 but is raised to 0.5.
TEST(LibraryRules, PinchTileScaleHoldsFactorAndResult)
{
    const struct { float scale, factor, out; } cases[] = {
        {1.0f, 1.5f, 1.5f}, {1.0f, 4.0f, 2.0f}, {1.0f, 0.1f, 0.5f}, {2.0f, 2.0f, 2.5f}, {0.6f, 0.5f, 0.5f},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(cx::lib::pinchTileScale(c.scale, c.factor), c.out) << c.scale << " x " << c.factor;
}

}  // namespace
