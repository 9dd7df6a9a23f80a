// The capture filter with synthetic SDL events, and the libretro code of
// every scancode. Neither needs SDL to be started.
#include "input/input.h"

#include "tests/frontend/input/input_test_events.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <string>
#include <vector>

namespace {

using cx::BindCapture;
using cx::Binding;
using cx::DeviceClass;

// Builds an event of the given type with every other field zeroed, for types the capture must
// ignore.
SDL_Event captureTestOther(uint32_t type)
{
    SDL_Event e{};
    e.type = type;
    return e;
}

// A resting axis value to register before feeding, so that movement is measured from it rather
// than from zero.
struct CaptureTestBaseline {
    SDL_JoystickID pad;
    int axis;
    int value;
};

// One feed per row. A result of 0 means nothing was taken, 1 means a binding was taken, and 2
// means the capture was cancelled; kind, code and dir are checked only when the result is 1.
struct CaptureTestCase {
    const char *name;
    bool active;
    DeviceClass cls;
    std::vector<CaptureTestBaseline> baselines;
    SDL_Event event;
    int result;
    Binding::Kind kind; // of the captured binding (result 1)
    int code;
    int dir;
};

}  // namespace

TEST(BindCapture, FeedTakesTheRightInputOfEachClass)
{
    // The rows show which input each class takes. Keyboard takes fresh key downs with a nonzero
    // scancode. Pad takes gamepad button downs and axes. A fresh Escape cancels in every class,
    // including one outside the named classes. Repeats and inactive captures take nothing.
    constexpr DeviceClass kb = DeviceClass::Keyboard;
    constexpr DeviceClass pad = DeviceClass::Pad;
    const DeviceClass none = (DeviceClass)7;
    // Axes 0 to 3 need a move of 20000 from their baseline: 15000 to 32767 is only 17767, but
    // 15000 to -5000 is -20000, giving dir -1. Axes 4 and 5 need 12000: 30000 to 18001 is -11999,
    // while 18000 is -12000. A baseline of another pad does not count, so 18000 from zero is
    // +18000 and gives dir 1. Button 200 and axis 6 lie past the tables.
    const CaptureTestCase cases[] = {
        {"inactive", false, kb, {}, inputTestKeyDown(SDL_SCANCODE_A), 0, Binding::None, 0, 0},
        {"repeat", true, kb, {}, inputTestKeyDown(SDL_SCANCODE_A, true), 0, Binding::None, 0, 0},
        {"repeated escape", true, kb, {}, inputTestKeyDown(SDL_SCANCODE_ESCAPE, true), 0, Binding::None, 0, 0},
        {"escape, keyboard", true, kb, {}, inputTestKeyDown(SDL_SCANCODE_ESCAPE), 2, Binding::None, 0, 0},
        {"escape, pad", true, pad, {}, inputTestKeyDown(SDL_SCANCODE_ESCAPE), 2, Binding::None, 0, 0},
        {"escape, other class", true, none, {}, inputTestKeyDown(SDL_SCANCODE_ESCAPE), 2, Binding::None, 0, 0},
        {"key", true, kb, {}, inputTestKeyDown(SDL_SCANCODE_F4), 1, Binding::Key, SDL_SCANCODE_F4, 0},
        {"key 0", true, kb, {}, inputTestKeyDown(SDL_SCANCODE_UNKNOWN), 0, Binding::None, 0, 0},
        {"key, pad class", true, pad, {}, inputTestKeyDown(SDL_SCANCODE_A), 0, Binding::None, 0, 0},
        {"key, other class", true, none, {}, inputTestKeyDown(SDL_SCANCODE_A), 0, Binding::None, 0, 0},
        {"button, keyboard class", true, kb, {}, inputTestButtonDown(3, 0), 0, Binding::None, 0, 0},
        {"button", true, pad, {}, inputTestButtonDown(3, SDL_GAMEPAD_BUTTON_WEST), 1, Binding::Button, 2, 0},
        {"button of another pad", true, pad, {{3, 0, 0}}, inputTestButtonDown(99, 15), 1, Binding::Button, 15, 0},
        {"button past the table", true, pad, {}, inputTestButtonDown(3, 200), 0, Binding::None, 0, 0},
        {"stick 19999", true, pad, {}, inputTestAxis(3, 0, 19999), 0, Binding::None, 0, 0},
        {"stick 20000", true, pad, {}, inputTestAxis(3, 1, 20000), 1, Binding::Axis, 1, 1},
        {"stick -20000", true, pad, {}, inputTestAxis(3, 2, -20000), 1, Binding::Axis, 2, -1},
        {"stick from a held place", true, pad, {{3, 3, 15000}}, inputTestAxis(3, 3, 32767), 0, Binding::None, 0, 0},
        {"stick past a held place", true, pad, {{3, 3, 15000}}, inputTestAxis(3, 3, -5000), 1, Binding::Axis, 3, -1},
        {"trigger 11999", true, pad, {}, inputTestAxis(3, 4, 11999), 0, Binding::None, 0, 0},
        {"trigger 12000", true, pad, {}, inputTestAxis(3, 5, 12000), 1, Binding::Axis, 5, 1},
        {"resting trigger to 18001", true, pad, {{3, 4, 30000}}, inputTestAxis(3, 4, 18001), 0, Binding::None, 0, 0},
        {"resting trigger to 18000", true, pad, {{3, 4, 30000}}, inputTestAxis(3, 4, 18000), 1, Binding::Axis, 4, -1},
        {"another pad's baseline", true, pad, {{4, 4, 30000}}, inputTestAxis(3, 4, 18000), 1, Binding::Axis, 4, 1},
        {"axis, keyboard class", true, kb, {}, inputTestAxis(3, 0, 32767), 0, Binding::None, 0, 0},
        {"axis past the table", true, pad, {}, inputTestAxis(3, 6, 32767), 0, Binding::None, 0, 0},
        {"mouse motion", true, pad, {}, captureTestOther(SDL_EVENT_MOUSE_MOTION), 0, Binding::None, 0, 0},
        {"key up", true, kb, {}, captureTestOther(SDL_EVENT_KEY_UP), 0, Binding::None, 0, 0},
        {"button up", true, pad, {}, captureTestOther(SDL_EVENT_GAMEPAD_BUTTON_UP), 0, Binding::None, 0, 0},
    };
    // Each row gets a fresh capture. begin sets active and empties the baselines, so baselines are
    // added after it and active is forced afterwards for the inactive row.
    for (const CaptureTestCase &c : cases) {
        SCOPED_TRACE(c.name);
        BindCapture capture;
        capture.begin(c.cls);
        for (const CaptureTestBaseline &b : c.baselines)
            capture.setBaseline(b.pad, b.axis, (int16_t)b.value);
        capture.active = c.active;
        // Pre-filled with a kind and code that no row captures, so an untouched binding can be
        // told from a written one.
        Binding out;
        out.kind = Binding::Key;
        out.code = 77;
        const Binding before = out;
        EXPECT_EQ(capture.feed(c.event, out), c.result);
        if (c.result == 1) {
            Binding want;
            want.kind = c.kind;
            want.code = c.code;
            want.dir = c.dir;
            EXPECT_EQ(out, want);
            // A captured binding never carries the hold flag.
            EXPECT_FALSE(out.hold);
        } else {
            EXPECT_EQ(out, before) << "the binding is written only when one is taken";
        }
        // A capture runs until it takes a binding or is cancelled.
        EXPECT_EQ(capture.active, c.active && c.result == 0);
    }
}

// A repeated pad and axis pair overwrites its value in place (index 0 becomes 30000), and a new
// pair is appended, so three entries remain from four calls.
TEST(BindCapture, BeginRestartsAndABaselineIsKeptOncePerPadAndAxis)
{
    BindCapture capture;
    capture.begin(DeviceClass::Pad);
    capture.setBaseline(3, 4, 100);
    capture.setBaseline(3, 5, 200);
    capture.setBaseline(3, 4, 30000);
    capture.setBaseline(8, 4, -5);
    ASSERT_EQ(capture.baselines.size(), 3u);
    EXPECT_EQ(capture.baselines[0].value, 30000);
    EXPECT_EQ(capture.baselines[1].value, 200);
    EXPECT_EQ(capture.baselines[2].padId, 8u);

    Binding out;
    // From 30000 to 20000 is a move of 10000 on a trigger axis, short of 12000.
    EXPECT_EQ(capture.feed(inputTestAxis(3, 4, 20000), out), 0) << "counted from 30000";
    // begin on an active capture restarts it: the new class, active again, and no baselines.
    capture.begin(DeviceClass::Keyboard);
    EXPECT_TRUE(capture.active);
    EXPECT_EQ(capture.deviceClass, DeviceClass::Keyboard);
    EXPECT_TRUE(capture.baselines.empty());
    EXPECT_EQ(capture.feed(inputTestKeyDown(SDL_SCANCODE_ESCAPE), out), 2);
    // The Escape above returned 2 and ended the capture, so a key that would otherwise be taken
    // gives 0.
    EXPECT_EQ(capture.feed(inputTestKeyDown(SDL_SCANCODE_A), out), 0) << "ended by the cancel";
}

// Every scancode from 0 to 511 is checked against five ranges plus a table of single keys;
// anything else must map to 0.
TEST(InputRetroKey, EveryScancode)
{
    struct Row {
        int scancode;
        uint32_t code;
    };
    // The keys no rule covers.
    const Row table[] = {
        {40, 13},   {41, 27},   {42, 8},    {43, 9},    {44, 32},   {45, 45},   {46, 61},   {47, 91},   {48, 93},
        {49, 92},   {51, 59},   {52, 39},   {53, 96},   {54, 44},   {55, 46},   {56, 47},   {79, 275},  {80, 276},
        {81, 274},  {82, 273},  {84, 267},  {85, 268},  {86, 269},  {87, 270},  {88, 271},  {98, 256},  {99, 266},
        {103, 272}, {224, 306}, {225, 304}, {226, 308}, {228, 305}, {229, 303}, {230, 307},
    };
    // Pins the row count so that a dropped or added row fails here rather than silently changing
    // which scancodes expect 0.
    ASSERT_EQ(std::size(table), 34u);
    for (int s = 0; s < 512; s++) {
        uint32_t want = 0;
        // Worked ends: 4 to 29 map to 97 to 122, 30 to 38 to 49 to 57, 39 to 48, 58 to 69 to 282
        // to 293, and 89 to 97 to 257 to 265.
        if (s >= 4 && s <= 29)
            want = (uint32_t)s + 93;
        else if (s >= 30 && s <= 38)
            want = (uint32_t)s + 19;
        else if (s == 39)
            want = 48;
        else if (s >= 58 && s <= 69)
            want = (uint32_t)s + 224;
        else if (s >= 89 && s <= 97)
            want = (uint32_t)s + 168;
        // No table scancode falls inside a range, so a table row never overrides a range value; it
        // only fills a gap.
        for (const Row &r : table)
            if (r.scancode == s)
                want = r.code;
        EXPECT_EQ(cx::InputManager::retroKey((SDL_Scancode)s), want) << "scancode " << s;
    }
    // Spot checks of the rules' ends and of keys that have no code.
    EXPECT_EQ(cx::InputManager::retroKey(SDL_SCANCODE_A), 97u);
    EXPECT_EQ(cx::InputManager::retroKey(SDL_SCANCODE_Z), 122u);
    EXPECT_EQ(cx::InputManager::retroKey(SDL_SCANCODE_F12), 293u);
    EXPECT_EQ(cx::InputManager::retroKey(SDL_SCANCODE_KP_9), 265u);
    // Gaps between ranges and table rows, plus 512 and -1 outside the 0 to 511 loop, all map to 0.
    for (int s : {0, 1, 2, 3, 50, 57, 70, 71, 72, 73, 74, 75, 76, 77, 78, 83, 227, 231, 232, 511, 512, -1})
        EXPECT_EQ(cx::InputManager::retroKey((SDL_Scancode)s), 0u) << "scancode " << s;
}
