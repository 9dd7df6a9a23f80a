// The router over hand-made sources: slots merge their pads and keyboard,
// and each port kind turns the merged controls into what the core reads
// (buttons, mouse counts with their remainders, rotary, analog devices,
// light gun, Team Tap sockets and the Pro Controller's raw bits).
#include "input/router.h"

#include "input/remap.h"
#include "tests/frontend/input/profile_fixture.h"

#include <SDL3/SDL_gamepad.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using cx::Ctl;
using cx::DevKind;

// Turns a control into its joypad bit, so a test can check one button in the word the core reads
// for a slot.
uint32_t routerTestBit(Ctl c)
{
    return 1u << cx::CoreInput::padId(c);
}

// A config with nothing routed, no dead zone and every speed 1.
cx::RouterConfig routerTestConfig(DevKind port1, DevKind port2)
{
    // Starts from the defaults, with nothing routed: each test sets config.routes itself and only
    // then reaches a slot.
    cx::RouterConfig config;
    config.portKinds = {port1, port2};
    // A dead zone of zero lets small test values such as 3277 or 9000 reach the output unchanged.
    config.settings.deadzone = 0;
    return config;
}

// The snapshot comes from the fixture's {keys, pad buttons, {axis, value} pairs} triple. For the
// keyboard, index is kKeyboardSource rather than a pad number.
cx::HostSource routerTestSource(const cx::Profile *profile, inputtest::SnapInput input, uint32_t index)
{
    cx::HostSource s;
    s.profile = profile;
    s.snapshot = inputtest::snapshotOf(input);
    s.index = index;
    return s;
}

// Holds one Router across frames, so its mouse remainders and gun aim carry from one Route call to
// the next, as a real frame loop would.
struct RouterTestRun {
    cx::Router router;
    cx::CoreInput out;

    void Route(const cx::RouterConfig &config, const std::vector<cx::HostSource> &pads, const cx::HostSource *kb,
               const cx::PointerInput &pointer = {}, cx::KeypadOverlay *overlay = nullptr)
    {
        // beginFrame clears the previous frame's output first, so each expectation sees only what
        // this call routed.
        out.beginFrame();
        router.route(config, pads, kb, pointer, overlay, out);
    }
};

}  // namespace

TEST(RouterMerge, APadAndTheKeyboardOnOneSlotMerge)
{
    const cx::Profile pad = inputtest::profileOf({{Ctl::A, "ba"}, {Ctl::AxLxP, "a+leftx"}}, false);
    const cx::Profile kb = inputtest::profileOf({{Ctl::A, "k27"}, {Ctl::AxLxP, "k79"}}, false);
    struct Case {
        const char *name;
        inputtest::SnapInput padIn;
        inputtest::SnapInput kbIn;
        bool a;
        int analogX;
    };
    // Pad and keyboard map the same two controls. A button pressed on either or both gives the bit
    // once. The analog values add up: half a stick (16384) plus the key's full 32767 is capped at
    // 32767.
    const Case cases[] = {
        {"nothing", {}, {}, false, 0},
        {"A on the pad", {{}, {0}, {}}, {}, true, 0},
        {"A on the keyboard", {}, {{27}, {}, {}}, true, 0},
        {"A on both", {{}, {0}, {}}, {{27}, {}, {}}, true, 0},
        {"half a stick", {{}, {}, {{0, 16384}}}, {}, false, 16384},
        {"half a stick and its key", {{}, {}, {{0, 16384}}}, {{79}, {}, {}}, false, 32767},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cx::RouterConfig config = routerTestConfig(DevKind::Analog, DevKind::Pad);
        // Slot 0 takes pad list entry 0 and the keyboard, while slot 1 is left unrouted, which is
        // why joypad[1] must stay zero.
        config.routes.pad[0] = 0;
        config.routes.keyboard[0] = true;
        const std::vector<cx::HostSource> pads{routerTestSource(&pad, c.padIn, 0)};
        const cx::HostSource keyboard = routerTestSource(&kb, c.kbIn, cx::KeypadOverlay::kKeyboardSource);
        RouterTestRun run;
        run.Route(config, pads, &keyboard);
        EXPECT_EQ((run.out.joypad[0] & routerTestBit(Ctl::A)) != 0, c.a);
        EXPECT_EQ(run.out.ports[0].analog[0][0], c.analogX);
        EXPECT_EQ(run.out.joypad[1], 0u);
    }
}

TEST(RouterMerge, RouteIndicesOutsideThePadListAndAMissingKeyboardGiveNothing)
{
    const cx::Profile pad = inputtest::profileOf({{Ctl::A, "ba"}}, false);
    cx::RouterConfig config = routerTestConfig(DevKind::Pad, DevKind::Pad);
    // Entry 3 lies past the one-item pad list and -7 is negative. Both must be skipped rather than
    // read, and a null keyboard pointer is skipped the same way.
    config.routes.pad[0] = 3;
    config.routes.pad[1] = -7;
    config.routes.keyboard[0] = true;
    const std::vector<cx::HostSource> pads{routerTestSource(&pad, {{}, {0}, {}}, 0)};
    RouterTestRun run;
    run.Route(config, pads, nullptr);
    EXPECT_EQ(run.out.joypad[0], 0u);
    EXPECT_EQ(run.out.joypad[1], 0u);
    // A source without a profile adds nothing either.
    config.routes.pad[0] = 0;
    const std::vector<cx::HostSource> bare{routerTestSource(nullptr, {{}, {0}, {}}, 0)};
    run.Route(config, bare, nullptr);
    EXPECT_EQ(run.out.joypad[0], 0u);
}

TEST(RouterMouse, StickSpeedOneSendsEightCountsAtFullAndKeepsTheFraction)
{
    const cx::Profile pad = inputtest::profileOf({{Ctl::PtR, "a+leftx"}}, false);
    cx::RouterConfig config = routerTestConfig(DevKind::MouseSt, DevKind::Pad);
    config.routes.pad[0] = 0;
    config.mousePort = 0;
    struct Case {
        int axis;
        std::vector<int> counts;
    };
    const Case cases[] = {
        {32767, {8, 8, 8}},
        {3277, {0, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.axis);
        // A fresh run per case, so the remainder built up by the previous axis value cannot leak
        // into this one.
        RouterTestRun run;
        const std::vector<cx::HostSource> pads{routerTestSource(&pad, {{}, {}, {{0, c.axis}}}, 0)};
        for (int expected : c.counts) {
            run.Route(config, pads, nullptr);
            EXPECT_EQ(run.out.ports[0].mouseX, expected);
            EXPECT_EQ(run.out.ports[0].mouseY, 0);
        }
    }
}

TEST(RouterMouse, ThePointerMovesOnlyTheMousePortAndItsButtonsMerge)
{
    const cx::Profile kb = inputtest::profileOf({{Ctl::MbR, "k5"}}, false);
    // Both ports are mouse kinds and both take the keyboard, but only port 1 is the mouse port.
    // This separates what the pointer feeds from what the keys feed.
    cx::RouterConfig config = routerTestConfig(DevKind::MouseSt, DevKind::MouseAmiga);
    config.routes.keyboard[0] = true;
    config.routes.keyboard[1] = true;
    config.mousePort = 1;
    // At speed 2, dx 1.5 gives 3 counts and dy -2.25 gives -4.5, which sends -4 and keeps -0.5 for
    // the next frame.
    config.settings.mouse_speed = 2.0f;
    cx::PointerInput pointer;
    pointer.dx = 1.5f;
    pointer.dy = -2.25f;
    pointer.buttons = 1 | 4; // left and middle
    const cx::HostSource keyboard = routerTestSource(&kb, {{5}, {}, {}}, cx::KeypadOverlay::kKeyboardSource);
    RouterTestRun run;
    run.Route(config, {}, &keyboard, pointer);
    EXPECT_EQ(run.out.ports[0].mouseX, 0);
    // The right mouse button comes from key 5 through MbR. Port 0 gets no pointer buttons because
    // it is not the mouse port.
    EXPECT_EQ(run.out.ports[0].mouseButtons, 2u); // the key only
    EXPECT_EQ(run.out.ports[1].mouseX, 3);
    // The pointer adds left, the key adds right, and the middle button is dropped, so the result
    // is 1 | 2 = 3.
    EXPECT_EQ(run.out.ports[1].mouseY, -4); // -4.5 toward zero, -0.5 kept
    EXPECT_EQ(run.out.ports[1].mouseButtons, 3u); // the middle button is not passed
    pointer.dx = pointer.dy = 0.0f;
    pointer.buttons = 0;
    // With no movement the kept -0.5 alone is not a whole count, so 0 is sent.
    run.Route(config, {}, nullptr, pointer);
    EXPECT_EQ(run.out.ports[1].mouseY, 0);
    pointer.dy = -0.5f;
    // -0.5 at speed 2 is -1, and the kept -0.5 makes -1.5, which sends -1.
    run.Route(config, {}, nullptr, pointer);
    EXPECT_EQ(run.out.ports[1].mouseY, -1);
}

// A rotary port on the mouse port takes pointer dx: 2.5 sends 2 and keeps 0.5 in remainder[0][0].
// The next 0.5 makes 1.0, which sends exactly 1.
TEST(RouterMouse, ARotaryPortFedByTheMouseSendsWholeCounts)
{
    cx::RouterConfig config = routerTestConfig(DevKind::Rotary, DevKind::Pad);
    config.mousePort = 0;
    cx::PointerInput pointer;
    pointer.dx = 2.5f;
    RouterTestRun run;
    run.Route(config, {}, nullptr, pointer);
    EXPECT_EQ(run.out.ports[0].mouseX, 2);
    EXPECT_FLOAT_EQ(run.router.remainder[0][0], 0.5f);
    pointer.dx = 0.5f;
    run.Route(config, {}, nullptr, pointer);
    EXPECT_EQ(run.out.ports[0].mouseX, 1);
    EXPECT_EQ(run.out.ports[0].mouseY, 0);
}

TEST(RouterMouse, PointerActivityOnAPointerPortRemovesTheKeypadKeys)
{
    // Key 30 presses keypad 1, key 80 moves the pointer left and key 4 is the left mouse button.
    const cx::Profile kb = inputtest::profileOf({{Ctl::K1, "k30"}, {Ctl::PtL, "k80"}, {Ctl::MbL, "k4"}}, false);
    struct Case {
        DevKind kind;
        std::initializer_list<int> keys;
        bool keypadReaches;
    };
    // The keypad key reaches the core unless the port is a pointer kind (mouse, rotary or light
    // gun) and some pointer control is active in the same frame.
    const Case cases[] = {
        {DevKind::Pad, {30, 80}, true},         // a joypad keeps its keypad
        {DevKind::MouseSt, {30}, true},         // no pointer activity
        {DevKind::MouseSt, {30, 80}, false},    // pointer left
        {DevKind::Rotary, {30, 4}, false},      // a mouse button
        {DevKind::LightGun, {30, 80}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((int)c.kind);
        cx::RouterConfig config = routerTestConfig(c.kind, DevKind::Pad);
        config.routes.keyboard[0] = true;
        const cx::HostSource keyboard = routerTestSource(&kb, {c.keys, {}, {}}, cx::KeypadOverlay::kKeyboardSource);
        RouterTestRun run;
        run.Route(config, {}, &keyboard);
        // keypadKey(0, K1) is the keyboard slot for port 0's keypad 1.
        EXPECT_EQ(run.out.keyboard[cx::CoreInput::keypadKey(0, Ctl::K1)] != 0, c.keypadReaches);
    }
}

TEST(RouterGun, AutomaticModeFollowsWhicheverMovedLast)
{
    const cx::Profile pad = inputtest::profileOf({{Ctl::PtR, "a+leftx"}}, false);
    cx::RouterConfig config = routerTestConfig(DevKind::LightGun, DevKind::Pad);
    config.routes.pad[0] = 0;
    config.mousePort = 0;
    // The picture is 200 by 100 at the origin. The pointer at x 150 is three quarters across, and
    // the gun's expected coordinates are worked out by gunCoords from the same rect.
    config.rect = cx::PicRect{0.0f, 0.0f, 200.0f, 100.0f};
    const std::vector<cx::HostSource> still{routerTestSource(&pad, {}, 0)};
    const std::vector<cx::HostSource> pushed{routerTestSource(&pad, {{}, {}, {{0, 32767}}}, 0)};
    cx::PointerInput pointer;
    pointer.hasPosition = true;
    pointer.x = 150.0f; // three quarters across
    pointer.y = 50.0f;
    RouterTestRun run;

    run.Route(config, still, nullptr, pointer);
    int px = 0, py = 0;
    cx::gunCoords(config.rect, 150.0f, 50.0f, px, py);
    EXPECT_EQ(run.out.ports[0].gunX, px);
    EXPECT_FALSE(run.out.ports[0].gunOffscreen);

    // The stick aims from its own point (the middle), not from the pointer.
    run.Route(config, pushed, nullptr, pointer);
    // gunAim is a fraction of the picture's width: a full stick moves it right from 0.5 within one
    // frame, but not as far as the pointer's 0.75.
    const float aimX = run.router.gunAim[0][0];
    EXPECT_GT(aimX, 0.5f);
    EXPECT_LT(aimX, 0.75f);
    int sx = 0, sy = 0;
    cx::gunCoords(config.rect, aimX * 200.0f, 50.0f, sx, sy);
    EXPECT_EQ(run.out.ports[0].gunX, sx);

    // Released, the stick's point stays while the mouse rests.
    run.Route(config, still, nullptr, pointer);
    EXPECT_EQ(run.out.ports[0].gunX, sx);
    EXPECT_FLOAT_EQ(run.router.gunAim[0][0], aimX);

    // The mouse moves: the gun follows the pointer again.
    pointer.x = 20.0f;
    // A new pointer x is movement. The gun switches back to the pointer and the gunStick flag for
    // the port clears.
    run.Route(config, still, nullptr, pointer);
    cx::gunCoords(config.rect, 20.0f, 50.0f, px, py);
    EXPECT_EQ(run.out.ports[0].gunX, px);
    EXPECT_FALSE(run.router.gunStick[0]);
}

TEST(RouterGun, ARightClickFiresOffScreenAndAnEmptyPictureIsOffScreen)
{
    cx::RouterConfig config = routerTestConfig(DevKind::Pad, DevKind::LightGun);
    config.mousePort = 1;
    config.rect = cx::PicRect{10.0f, 10.0f, 320.0f, 240.0f};
    cx::PointerInput pointer;
    pointer.hasPosition = true;
    pointer.x = 100.0f;
    pointer.y = 100.0f;
    // Button 2 is taken as the right mouse button, which fires with the gun pointed off the
    // picture.
    pointer.buttons = 2;
    RouterTestRun run;
    run.Route(config, {}, nullptr, pointer);
    EXPECT_TRUE(run.out.ports[1].gunOffscreen);
    EXPECT_EQ(run.out.ports[1].gunButtons & 1u, 1u);

    // A left click on the picture: on-screen trigger.
    pointer.buttons = 1;
    run.Route(config, {}, nullptr, pointer);
    EXPECT_FALSE(run.out.ports[1].gunOffscreen);
    EXPECT_EQ(run.out.ports[1].gunButtons, 1u);

    // A width of zero makes the picture empty. With no button held, the gun reports off screen
    // with both coordinates at 0.
    config.rect = cx::PicRect{10.0f, 10.0f, 0.0f, 240.0f};
    pointer.buttons = 0;
    pointer.x = 120.0f;
    run.Route(config, {}, nullptr, pointer);
    EXPECT_TRUE(run.out.ports[1].gunOffscreen);
    EXPECT_EQ(run.out.ports[1].gunX, 0);
    EXPECT_EQ(run.out.ports[1].gunY, 0);
}

TEST(RouterGun, AGunOffTheMousePortWithoutAStickHasNoPointAndReloadFires)
{
    const cx::Profile kb = inputtest::profileOf({{Ctl::GunReload, "k21"}}, false);
    cx::RouterConfig config = routerTestConfig(DevKind::LightGun, DevKind::Pad);
    config.routes.keyboard[0] = true;
    // No port takes the mouse and gun_source 1 excludes the stick, so nothing gives the gun a
    // point. The reload key still sets trigger bit 1 while the gun stays off screen.
    config.mousePort = -1;
    config.settings.gun_source = 1; // pointer only, and no mouse here
    config.rect = cx::PicRect{0.0f, 0.0f, 100.0f, 100.0f};
    const cx::HostSource keyboard = routerTestSource(&kb, {{21}, {}, {}}, cx::KeypadOverlay::kKeyboardSource);
    RouterTestRun run;
    run.Route(config, {}, &keyboard);
    EXPECT_TRUE(run.out.ports[0].gunOffscreen);
    EXPECT_EQ(run.out.ports[0].gunX, 0);
    EXPECT_EQ(run.out.ports[0].gunButtons, 1u);
}

TEST(RouterTeamTap, SocketsGetTheirButtonsAndKeypadKeysZeroToSixOnly)
{
    const cx::Profile pad = inputtest::profileOf({{Ctl::A, "ba"},
                                                  {Ctl::K0, "bb"},
                                                  {Ctl::K3, "bx"},
                                                  {Ctl::K6, "by"},
                                                  {Ctl::K7, "bback"}},
                                                 false);
    struct Case {
        int button;
        uint32_t mask;
    };
    // A slot on a Team Tap socket sends keypad n as joypad bit 9 + n: K0 gives bit 9, K3 gives bit
    // 12 and K6 gives bit 15. K7 has no bit and is dropped.
    const Case cases[] = {
        {SDL_GAMEPAD_BUTTON_SOUTH, routerTestBit(Ctl::A)},
        {SDL_GAMEPAD_BUTTON_EAST, 1u << 9},
        {SDL_GAMEPAD_BUTTON_WEST, 1u << 12},
        {SDL_GAMEPAD_BUTTON_NORTH, 1u << 15},
        {SDL_GAMEPAD_BUTTON_BACK, 0u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        cx::RouterConfig config = routerTestConfig(DevKind::TeamTap, DevKind::Pad);
        // routes.pad[3] is the fourth slot, which only exists behind the Team Tap on port 0.
        config.routes.pad[3] = 0;
        const std::vector<cx::HostSource> pads{routerTestSource(&pad, {{}, {c.button}, {}}, 0)};
        RouterTestRun run;
        run.Route(config, pads, nullptr);
        EXPECT_EQ(run.out.joypad[3], c.mask);
        // The keypad keys go into the joypad bits only, and never into the core's keyboard array.
        for (unsigned code = 0; code < cx::CoreInput::kKeys; code++)
            ASSERT_EQ(run.out.keyboard[code], 0) << code;
    }
}

TEST(RouterPorts, ExtraButtonsBecomeRawBitsByPortKind)
{
    const cx::Profile kb = inputtest::profileOf({{Ctl::D, "k7"},
                                                 {Ctl::E, "k8"},
                                                 {Ctl::F, "k9"},
                                                 {Ctl::ProX, "k10"},
                                                 {Ctl::ProY, "k11"},
                                                 {Ctl::ProZ, "k12"},
                                                 {Ctl::ProL, "k13"},
                                                 {Ctl::ProR, "k14"}},
                                                false);
    struct Case {
        DevKind kind;
        int key;
        uint32_t bits;
    };
    // Each row is a port kind, a key and the raw joypad word it must make. SixD takes D, E and F.
    // Analog and Driving take only D, and Paddle takes none. PadPro takes X, Y, Z, L and R, while
    // a plain Pad ignores them.
    const Case cases[] = {
        {DevKind::SixD, 9, 0x8000},  {DevKind::SixD, 8, 0x4000},    {DevKind::SixD, 7, 0x200},
        {DevKind::Analog, 7, 0x200}, {DevKind::Driving, 7, 0x200},  {DevKind::Paddle, 7, 0},
        {DevKind::Analog, 9, 0},     {DevKind::PadPro, 10, 0x200},  {DevKind::PadPro, 11, 0x1000},
        {DevKind::PadPro, 12, 0x2000}, {DevKind::PadPro, 13, 0x400}, {DevKind::PadPro, 14, 0x800},
        {DevKind::Pad, 10, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.kind << " key " << c.key);
        cx::RouterConfig config = routerTestConfig(DevKind::Pad, c.kind);
        // Only port 1 is routed, so joypad[0] staying zero shows the bits land on the port that
        // was configured.
        config.routes.keyboard[1] = true;
        const cx::HostSource keyboard = routerTestSource(&kb, {{c.key}, {}, {}}, cx::KeypadOverlay::kKeyboardSource);
        RouterTestRun run;
        run.Route(config, {}, &keyboard);
        EXPECT_EQ(run.out.joypad[1], c.bits);
        EXPECT_EQ(run.out.joypad[0], 0u);
    }
}

TEST(RouterPorts, AnalogDevicesGetSticksAndAnalogButtons)
{
    const cx::Profile pad = inputtest::profileOf({{Ctl::AxLxN, "a-leftx"},
                                                  {Ctl::AxLyP, "a+lefty"},
                                                  {Ctl::AxRxP, "a+rightx"},
                                                  {Ctl::AxL2, "a+lefttrigger"},
                                                  {Ctl::AxR2, "a+righttrigger"},
                                                  {Ctl::AxL1, "bleftshoulder"}},
                                                 false);
    // The axis indices follow SDL_GamepadAxis: 0 and 1 are the left stick, 2 is right x, and 4 and
    // 5 are the left and right triggers. The left shoulder is also held for the analog L1 button.
    const inputtest::SnapInput in{{}, {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER}, {{0, -20000}, {1, 9000}, {2, 5000}, {4, 7000}, {5, 32767}}};
    struct Case {
        DevKind kind;
        bool rightStick;
        bool shoulders;
        bool triggers;
    };
    // Every kind gets the left stick. Only SixD gets the right stick and the analog shoulders, and
    // every kind except Paddle gets the analog triggers.
    const Case cases[] = {
        {DevKind::Analog, false, false, true},
        {DevKind::Driving, false, false, true},
        {DevKind::Paddle, false, false, false},
        {DevKind::SixD, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((int)c.kind);
        cx::RouterConfig config = routerTestConfig(c.kind, DevKind::Pad);
        config.routes.pad[0] = 0;
        const std::vector<cx::HostSource> pads{routerTestSource(&pad, in, 0)};
        RouterTestRun run;
        run.Route(config, pads, nullptr);
        const cx::CoreInput::PortState &p = run.out.ports[0];
        // AxLxN is mapped to the negative half of leftx, so -20000 comes through with its sign
        // intact.
        EXPECT_EQ(p.analog[0][0], -20000);
        EXPECT_EQ(p.analog[0][1], 9000);
        EXPECT_EQ(p.analog[1][0], c.rightStick ? 5000 : 0);
        EXPECT_EQ(p.analogButtons[10], c.shoulders ? 32767 : 0);
        // analogButtons[12] and [13] carry L2 and R2. A digital shoulder on [10] reads as the full
        // 32767.
        EXPECT_EQ(p.analogButtons[12], c.triggers ? 7000 : 0);
        EXPECT_EQ(p.analogButtons[13], c.triggers ? 32767 : 0);
    }
}

TEST(RouterOverlay, AnOpenKeypadOverlayTakesTheSourceAndItsAnalogValues)
{
    const cx::Profile pad = inputtest::profileOf({{Ctl::A, "ba"}, {Ctl::AxLxP, "a+leftx"}}, false);
    cx::RouterConfig config = routerTestConfig(DevKind::Analog, DevKind::Pad);
    config.routes.pad[0] = 0;
    const std::vector<cx::HostSource> pads{routerTestSource(&pad, {{}, {0}, {{0, 30000}}}, 0)};
    cx::KeypadOverlay overlay;
    RouterTestRun run;
    run.Route(config, pads, nullptr, {}, &overlay);
    EXPECT_NE(run.out.joypad[0] & routerTestBit(Ctl::A), 0u);
    EXPECT_EQ(run.out.ports[0].analog[0][0], 30000);
    // An open overlay takes the pad over. Its buttons and its analog values both stop reaching the
    // core, while a closed overlay changes nothing.
    overlay.open = true;
    run.Route(config, pads, nullptr, {}, &overlay);
    EXPECT_EQ(run.out.joypad[0], 0u);
    EXPECT_EQ(run.out.ports[0].analog[0][0], 0);
}
