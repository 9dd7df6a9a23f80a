// The keypad overlay: the tap player's timing and limits, the cursor that
// wraps at every edge, and the per-source filter that lets a pad or the
// keyboard drive the keypad while the game sees none of it.
#include "input/remap.h"
#include "tests/frontend/input/profile_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cx::Ctl;
using inputtest::ctlSet;

std::string keypadHeldText(const cx::KeypadOverlay &k)
{
    const cx::ControlSet h = k.held();
    for (int c = 0; c < cx::kCtlCount; c++)
        if (h == cx::ctlBit((Ctl)c))
            return cx::ctlId((Ctl)c);
    return h == 0 ? "-" : "?";
}

}  // namespace

TEST(KeypadOverlay, StartsClosedOnTheFirstKeyWithNothingPlaying)
{
    const cx::KeypadOverlay k;
    EXPECT_FALSE(k.open);
    EXPECT_EQ(k.player, 0);
    EXPECT_EQ(k.row, 0);
    EXPECT_EQ(k.col, 0);
    EXPECT_TRUE(k.queue.empty());
    EXPECT_EQ((int)k.current, cx::kCtlCount);
    EXPECT_EQ(k.held(), 0u);
    for (unsigned s = 0; s < cx::KeypadOverlay::kSources; s++) {
        EXPECT_EQ(k.prevIn[s], 0u);
        EXPECT_EQ(k.swallowed[s], 0u);
    }
}

TEST(KeypadOverlay, TwoTapsPlaySixFramesEachWithFourBetween)
{
    cx::KeypadOverlay k;
    k.tap(Ctl::K5);
    k.tap(Ctl::Hash);
    std::string played;
    for (int frame = 0; frame < 20; frame++) {
        k.tick();
        played += keypadHeldText(k) + " ";
    }
    EXPECT_EQ(played, "k5 k5 k5 k5 k5 k5 - - - - hash hash hash hash hash hash - - - - ");
    EXPECT_TRUE(k.queue.empty());
    EXPECT_EQ(k.held(), 0u);
}

TEST(KeypadOverlay, ATapQueuedWhileIdleStartsOnTheNextTick)
{
    cx::KeypadOverlay k;
    for (int i = 0; i < 5; i++)
        k.tick();
    k.tap(Ctl::K0);
    EXPECT_EQ(k.held(), 0u);
    k.tick();
    EXPECT_EQ(k.held(), cx::ctlBit(Ctl::K0));
}

TEST(KeypadOverlay, OnlyKeypadKeysAndAtMostThirtyTwoTapsAreQueued)
{
    cx::KeypadOverlay k;
    for (Ctl c : {Ctl::A, Ctl::Up, Ctl::Overlay, Ctl::Pause, Ctl::ProR, (Ctl)51, (Ctl)200})
        k.tap(c);
    EXPECT_TRUE(k.queue.empty());
    k.tap(Ctl::K0);
    k.tap(Ctl::Star);
    EXPECT_EQ(k.queue.size(), 2u);

    for (int i = 2; i < 32; i++)
        k.tap(Ctl::K1);
    ASSERT_EQ(k.queue.size(), 32u);
    k.tap(Ctl::K9); // the 33rd
    k.press();
    EXPECT_EQ(k.queue.size(), 32u);
    EXPECT_EQ(k.queue.back(), Ctl::K1);
    // Once one starts playing there is room again.
    k.tick();
    EXPECT_EQ(k.held(), cx::ctlBit(Ctl::K0));
    k.tap(Ctl::K9);
    EXPECT_EQ(k.queue.back(), Ctl::K9);
}

TEST(KeypadOverlay, TheGridAndItsWrapping)
{
    const Ctl grid[4][3] = {
        {Ctl::K1, Ctl::K2, Ctl::K3},
        {Ctl::K4, Ctl::K5, Ctl::K6},
        {Ctl::K7, Ctl::K8, Ctl::K9},
        {Ctl::Star, Ctl::K0, Ctl::Hash},
    };
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(cx::KeypadOverlay::keyAt(r, c), grid[r][c]) << r << "," << c;
            EXPECT_EQ(cx::KeypadOverlay::keyAt(r + 4, c - 3), grid[r][c]) << r << "," << c;
            EXPECT_EQ(cx::KeypadOverlay::keyAt(r - 8, c + 300), grid[r][c]) << r << "," << c;
        }
    EXPECT_EQ(cx::KeypadOverlay::keyAt(INT32_MIN, INT32_MIN), grid[0][INT32_MIN % 3 + 3]);

    cx::KeypadOverlay k;
    k.move(-1, 0); // up from row 0
    EXPECT_EQ(k.row, 3);
    EXPECT_EQ(k.col, 0);
    k.move(0, -1); // left from column 0
    EXPECT_EQ(k.col, 2);
    EXPECT_EQ(cx::KeypadOverlay::keyAt(k.row, k.col), Ctl::Hash);
    k.move(1, 1);
    EXPECT_EQ(k.row, 0);
    EXPECT_EQ(k.col, 0);
    k.move(INT32_MAX, INT32_MAX);
    EXPECT_EQ(k.row, 3);
    EXPECT_EQ(k.col, (int)(INT32_MAX % 3));
    k.press();
    EXPECT_EQ(k.queue.back(), cx::KeypadOverlay::keyAt(k.row, k.col));
}

// Frames of one source through the filter: what goes in, what the game gets,
// and the keypad afterwards.
TEST(KeypadOverlay, FilterFrames)
{
    const cx::ControlSet none = 0;
    const cx::ControlSet ov = ctlSet({Ctl::Overlay});
    struct Frame {
        unsigned source;
        cx::ControlSet in;
        cx::ControlSet out;
        bool open;
        int32_t row, col;
        size_t queued;
    };
    struct Case {
        const char *name;
        std::vector<Frame> frames;
    };
    const Case cases[] = {
        {"a held overlay control toggles once and never reaches the game",
         {{0, ov, none, true, 0, 0, 0},
          {0, ov, none, true, 0, 0, 0},
          {0, ov, none, true, 0, 0, 0},
          {0, none, none, true, 0, 0, 0},
          {0, ov, none, false, 0, 0, 0},
          {0, none, none, false, 0, 0, 0}}},
        {"controls held at a toggle stay withheld after closing until released",
         {{2, ctlSet({Ctl::A, Ctl::B}), ctlSet({Ctl::A, Ctl::B}), false, 0, 0, 0},
          {2, ctlSet({Ctl::A, Ctl::B, Ctl::Overlay}), none, true, 0, 0, 0},
          {2, ctlSet({Ctl::A, Ctl::B}), none, true, 0, 0, 0},
          {2, ctlSet({Ctl::A, Ctl::B, Ctl::Overlay}), none, false, 0, 0, 0},
          {2, ctlSet({Ctl::A, Ctl::B}), none, false, 0, 0, 0},
          {2, ctlSet({Ctl::A}), none, false, 0, 0, 0},
          {2, ctlSet({Ctl::A, Ctl::B}), ctlSet({Ctl::B}), false, 0, 0, 0},
          {2, none, none, false, 0, 0, 0},
          {2, ctlSet({Ctl::A}), ctlSet({Ctl::A}), false, 0, 0, 0}}},
        {"while open a source passes nothing; after closing a fresh press passes",
         {{1, ov, none, true, 0, 0, 0},
          {1, ctlSet({Ctl::Option, Ctl::K3, Ctl::Pause}), none, true, 0, 0, 0},
          {1, ov, none, false, 0, 0, 0},
          {1, none, none, false, 0, 0, 0},
          {1, ctlSet({Ctl::Option}), ctlSet({Ctl::Option}), false, 0, 0, 0}}},
        {"C closes, returns nothing, and stays hidden until released",
         {{0, ov, none, true, 0, 0, 0},
          {0, none, none, true, 0, 0, 0},
          {0, ctlSet({Ctl::C}), none, false, 0, 0, 0},
          {0, ctlSet({Ctl::C, Ctl::A}), ctlSet({Ctl::A}), false, 0, 0, 0},
          {0, ctlSet({Ctl::A}), ctlSet({Ctl::A}), false, 0, 0, 0},
          {0, ctlSet({Ctl::C}), ctlSet({Ctl::C}), false, 0, 0, 0}}},
        {"a direction and A in one frame press the key under the new cursor",
         {{0, ov, none, true, 0, 0, 0},
          {0, none, none, true, 0, 0, 0},
          {0, ctlSet({Ctl::Down, Ctl::A}), none, true, 1, 0, 1},
          {0, ctlSet({Ctl::Down, Ctl::A}), none, true, 1, 0, 1}, // held: no new edge
          {0, ctlSet({Ctl::Left, Ctl::Up, Ctl::B}), none, true, 0, 2, 2},
          {0, ctlSet({Ctl::Right, Ctl::A, Ctl::B}), none, true, 0, 0, 3}}},
        {"an index past the table passes unchanged even while open",
         {{0, ov, none, true, 0, 0, 0},
          {9, ctlSet({Ctl::Overlay, Ctl::A, Ctl::Down}), ctlSet({Ctl::Overlay, Ctl::A, Ctl::Down}), true, 0, 0, 0},
          {1000, ctlSet({Ctl::C}), ctlSet({Ctl::C}), true, 0, 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cx::KeypadOverlay k;
        for (size_t i = 0; i < c.frames.size(); i++) {
            const Frame &f = c.frames[i];
            SCOPED_TRACE("frame " + std::to_string(i));
            EXPECT_EQ(k.filter(f.source, f.in), f.out);
            EXPECT_EQ(k.open, f.open);
            EXPECT_EQ(k.row, f.row);
            EXPECT_EQ(k.col, f.col);
            EXPECT_EQ(k.queue.size(), f.queued);
        }
    }
}

TEST(KeypadOverlay, PressesQueueTheKeysUnderTheCursor)
{
    cx::KeypadOverlay k;
    k.filter(0, ctlSet({Ctl::Overlay}));
    k.filter(0, ctlSet({Ctl::Down, Ctl::A})); // k4
    k.filter(0, 0);
    k.filter(0, ctlSet({Ctl::Right, Ctl::B})); // k5
    k.filter(0, 0);
    k.filter(0, ctlSet({Ctl::Up, Ctl::Up, Ctl::A})); // one edge: k2
    ASSERT_EQ(k.queue.size(), 3u);
    EXPECT_EQ(k.queue[0], Ctl::K4);
    EXPECT_EQ(k.queue[1], Ctl::K5);
    EXPECT_EQ(k.queue[2], Ctl::K2);
}

// The keyboard (source 8) and the pad at position 7 alternate in every frame:
// each keeps its own edges and withheld controls.
TEST(KeypadOverlay, ThePadAtPositionSevenAndTheKeyboardKeepSeparateEdges)
{
    static_assert(cx::KeypadOverlay::kKeyboardSource == 8 && cx::KeypadOverlay::kSources == 9);
    cx::KeypadOverlay k;
    const cx::ControlSet ov = ctlSet({Ctl::Overlay});
    // The pad holds its overlay control for many frames; the keyboard holds nothing.
    for (int frame = 0; frame < 6; frame++) {
        EXPECT_EQ(k.filter(7, ov), 0u);
        EXPECT_EQ(k.filter(8, 0), 0u);
        EXPECT_TRUE(k.open) << "frame " << frame;
    }
    // The keyboard holds A while the pad holds its overlay control: one press.
    for (int frame = 0; frame < 6; frame++) {
        EXPECT_EQ(k.filter(7, ov), 0u);
        EXPECT_EQ(k.filter(8, ctlSet({Ctl::A})), 0u);
    }
    EXPECT_EQ(k.queue.size(), 1u);
    // The pad lets go; its overlay control closes the keypad on its next press.
    EXPECT_EQ(k.filter(7, 0), 0u);
    EXPECT_EQ(k.filter(8, ctlSet({Ctl::A})), 0u);
    EXPECT_EQ(k.filter(7, ov), 0u);
    EXPECT_FALSE(k.open);
    // Closed: the keyboard's A, held since the keypad was open, was never
    // swallowed by the pad's toggle, while the pad's own swallowed set is its own.
    EXPECT_EQ(k.filter(8, ctlSet({Ctl::A})), ctlSet({Ctl::A}));
    EXPECT_EQ(k.filter(7, ctlSet({Ctl::Overlay, Ctl::B})), ctlSet({Ctl::B}));
    EXPECT_EQ(k.swallowed[7], ov);
    EXPECT_EQ(k.swallowed[8], 0u);
    EXPECT_FALSE(k.open);
}

TEST(KeypadOverlay, TheOverlayControlNeverReachesTheGameWhileClosed)
{
    cx::KeypadOverlay k;
    const cx::ControlSet all = inputtest::ctlRange(Ctl::Up, Ctl::ProR);
    EXPECT_EQ(k.filter(4, all), 0u); // the overlay edge: toggles open
    EXPECT_EQ(k.filter(4, all), 0u);
    k.toggle(); // closed from the window; everything stays withheld
    EXPECT_FALSE(k.open);
    EXPECT_EQ(k.filter(4, all), 0u);
    EXPECT_EQ(k.filter(4, all & ~ctlSet({Ctl::A})), 0u);
    EXPECT_EQ(k.filter(4, all), ctlSet({Ctl::A})); // A again, freshly pressed
}
