// poly_engine from the shared homebrew puts its 68000 to sleep with STOP
// #$2700 and runs on the GPU and DSP. With the real core on the emulation
// thread, F9 halts it within a field at the instruction after the STOP, the
// halt bar and the CPU debugger say it sleeps, F10 runs a field and says no
// interrupt woke it, and F9 again lets the game go on: every picture after
// equals the picture of a run that was never halted.
#include "shell/app.h"

#include "debug/cpu_window.h"
#include "m68k/m68kinterface.h"

#include "tests/frontend/desktop/ui_frame_driver.h"
#include "tests/frontend/real_core/debug_real_core_fixture.h"
#include "tests/support/frame_crc.h"
#include "tests/support/gdb_client.h"
#include "tests/support/homebrew.h"
#include "tests/support/imgui_harness.h"

#include <SDL3/SDL_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const uint32_t kAfterStop = 0x80203E;  // poly_engine sleeps here, after STOP #$2700 at $80203A

class Sleeping68KRealCore : public DebugRealCoreThreadsTest
{
protected:
    void SetUp() override
    {
        DebugRealCoreThreadsTest::SetUp();
        cx::cpuWindowReset();
        REQUIRE_HOMEBREW("poly_engine.j64");
    }
    void TearDown() override
    {
        cx::cpuWindowReset();
        DebugRealCoreThreadsTest::TearDown();
    }

    // poly_engine loaded afresh, the session usable, no frame run yet.
    void Open(cx::App &app)
    {
        ASSERT_NO_FATAL_FAILURE(OpenQuietly(app, kHomebrew + "/poly_engine.j64"));
        ASSERT_NE(app.debug.core.table(), nullptr);
        app.debug.syncCore();
        app.debug.setContentLoaded(true);
    }

    // One frame on the emulation thread, then its picture and main RAM
    // (read while the thread waits for the next command).
    static uint32_t Frame(cx::App &app)
    {
        EXPECT_TRUE(app.emu.advance(1));
        return FrameCRC() ^ RamCRC();
    }

    static void Key(cx::App &app, SDL_Keycode key, SDL_Scancode code)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_EVENT_KEY_DOWN;
        event.key.key = key;
        event.key.scancode = code;
        event.key.down = true;
        app.handleEvent(event, true);
    }
};

TEST_F(Sleeping68KRealCore, F9HaltsTheSleeping68000AndTheGameGoesOnAsIfNeverHalted)
{
    const int before = 40, after = 30;
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(StartHeadlessAppThread(app, Path("data")));
    ASSERT_NO_FATAL_FAILURE(Open(app));
    std::vector<uint32_t> plain;
    for (int i = 0; i < before + 1 + after; i++)
        plain.push_back(Frame(app));
    ASSERT_NE(plain[before], plain[before + after]) << "the game draws a moving picture";

    ASSERT_NO_FATAL_FAILURE(Open(app));
    std::vector<uint32_t> halted;
    for (int i = 0; i < before; i++)
        halted.push_back(Frame(app));
    ASSERT_TRUE(m68k_is_stopped()) << "poly_engine's 68000 sleeps after its STOP";
    ASSERT_EQ(m68k_get_reg(nullptr, 16), kAfterStop);

    testing::internal::CaptureStderr();
    const uint64_t epoch = app.debug.haltEpoch;
    const uint32_t requested = app.debug.core.frameNumber();
    Key(app, SDLK_F9, SDL_SCANCODE_F9);
    AdvanceInBackground(app);
    ASSERT_TRUE(WaitShown(app, epoch)) << "F9 halts a sleeping 68000";
    const cx::DebugHalt shown = app.debug.shown;
    EXPECT_EQ(shown.target, 0);
    EXPECT_EQ(shown.pc, kAfterStop);
    EXPECT_EQ(shown.reason, 3);
    EXPECT_EQ(shown.sleep, (uint32_t)CX_DEBUG_DETAIL_ASLEEP);
    EXPECT_EQ(shown.stopOperand, 0x2700);
    EXPECT_FALSE(app.debug.foreignHalt) << "the program's own break";
    uint32_t frameAtHalt = 0;
    app.debug.callCore([&] { frameAtHalt = app.debug.core.frameNumber(); });
    EXPECT_EQ(frameAtHalt, requested) << "halted inside the field that followed the key";

    ImGuiHarness ui(1280.0f, 800.0f);
    std::string text;
    for (int i = 0; i < 40 && text.find("HALTED 68000 at $80203E") == std::string::npos; i++)
        text = drawUiFrameText(ui, app);
    EXPECT_NE(text.find("HALTED 68000 at $80203E (break)"), std::string::npos) << text;
    EXPECT_NE(text.find("The 68000 sleeps after STOP #$2700; halted between instructions"), std::string::npos)
        << text;

    // F10: a field of sleep, and the halt says nothing woke it.
    Key(app, SDLK_F10, SDL_SCANCODE_F10);
    advancer.join();
    halted.push_back(FrameCRC() ^ RamCRC());
    const uint64_t stepEpoch = app.debug.core.halt().epoch;
    app.debug.syncHalt();
    AdvanceInBackground(app);
    ASSERT_TRUE(WaitShown(app, stepEpoch)) << "the step halts after a field";
    EXPECT_EQ(app.debug.shown.reason, 2);
    EXPECT_EQ(app.debug.shown.pc, kAfterStop);
    EXPECT_EQ(app.debug.shown.sleep, (uint32_t)(CX_DEBUG_DETAIL_ASLEEP | CX_DEBUG_DETAIL_SLEEP_STEP));
    text = drawUiFrameText(ui, app);
    EXPECT_NE(text.find("The step ran a whole field: no interrupt woke the 68000, which sleeps after STOP #$2700"),
              std::string::npos)
        << text;

    // F9 resumes; it sleeps on and the game runs on.
    Key(app, SDLK_F9, SDL_SCANCODE_F9);
    advancer.join();
    halted.push_back(FrameCRC() ^ RamCRC());
    EXPECT_TRUE(m68k_is_stopped());
    app.debug.syncHalt();
    EXPECT_FALSE(app.debug.halted);
    while ((int)halted.size() < before + 1 + after)
        halted.push_back(Frame(app));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[debug] halt: 68000 at $80203E (break): The 68000 sleeps after STOP #$2700; halted "
                       "between instructions"),
              std::string::npos)
        << err;
    ASSERT_EQ(halted.size(), plain.size());
    for (size_t i = 0; i < plain.size(); i++)
        EXPECT_EQ(halted[i], plain[i]) << "frame " << i << " differs from the run never halted";
    app.stopEmuThread();
    app.shutdown();
}

// A raw remote-protocol client attached to the stub while poly_engine runs:
// it continues, F9 halts the sleeping 68000 (the client is told), and F9
// again lets the game go on with the notice that gdb still believes it
// halted. The client's interrupt byte is then answered with a stop reply
// within the field that reads it; during that halt the stub refuses what
// it cannot do with an error reply, and the client detaches.
TEST_F(Sleeping68KRealCore, AfterF9F9WithAClientAttachedTheNoticeShowsAndItsInterruptIsAnswered)
{
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(StartHeadlessAppThread(app, Path("data")));
    int port = 0;
    {
        gdbclient::PortHolder probe;
        ASSERT_TRUE(probe.Hold(0));
        port = probe.port;
    }
    testing::internal::CaptureStderr();
    app.host.overrideOption("corvane_gdb_stub", "enabled");
    app.host.overrideOption("corvane_gdb_wait", "disabled");
    app.host.overrideOption("corvane_gdb_port", std::to_string(port));
    // Bounds a hold that a fault leaves without an answer.
    app.host.overrideOption("corvane_gdb_halt_timeout", "60");
    app.host.probeOptions();
    testing::internal::GetCapturedStderr();
    ASSERT_NO_FATAL_FAILURE(Open(app));
    for (int i = 0; i < 40; i++)
        Frame(app);
    ASSERT_TRUE(m68k_is_stopped()) << "poly_engine's 68000 sleeps after its STOP";

    // What the client got once `want` arrived (bounded).
    gdbclient::Client client;
    const auto readUntil = [&](const std::string &want) {
        std::string got;
        bounded::Until([&] {
            got += client.ReadAvailable();
            return got.find(want) != std::string::npos;
        });
        return got;
    };
    using gdbclient::Frame;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Send(Frame("c")));
    Sleeping68KRealCore::Frame(app);
    EXPECT_EQ(readUntil("+"), "+") << "a continue while the game runs: the client waits";
    ASSERT_TRUE(bounded::Until([&] { return app.debug.gdbStub.state() == cx::GdbStubStatus::Client; }));

    // F9: the program's own break, told to the client.
    uint64_t epoch = app.debug.haltEpoch;
    Key(app, SDLK_F9, SDL_SCANCODE_F9);
    AdvanceInBackground(app);
    ASSERT_TRUE(WaitShown(app, epoch)) << "F9 halts the sleeping 68000";
    EXPECT_EQ(app.debug.shown.pc, kAfterStop);
    EXPECT_FALSE(app.debug.foreignHalt) << "the program's break";
    std::string got = readUntil("T05");
    EXPECT_NE(got.find(Frame("T05thread:1;")), std::string::npos) << got;

    // F9 again: the game goes on, and the user hears that gdb still thinks
    // it halted; the halt's own notice has gone.
    Key(app, SDLK_F9, SDL_SCANCODE_F9);
    advancer.join();
    app.debug.syncHalt();
    ASSERT_FALSE(app.debug.halted);
    ASSERT_FALSE(app.notices.empty());
    EXPECT_EQ(app.notices.back().text, cx::kGdbStillHaltedText);
    EXPECT_TRUE(std::none_of(app.notices.begin(), app.notices.end(), [](const cx::App::Notice &n) {
        return n.text.rfind("Halted: ", 0) == 0;
    })) << "the halt's notice left with the halt";

    // The interrupt: answered within the one field that reads it.
    ASSERT_TRUE(client.Send("\x03"));
    epoch = app.debug.haltEpoch;
    const uint32_t requested = app.debug.core.frameNumber();
    AdvanceInBackground(app);
    ASSERT_TRUE(WaitShown(app, epoch)) << "the interrupt halts the game";
    got = readUntil("T02");
    EXPECT_EQ(got, Frame("O" + gdbclient::Hex("68000 sleeps after STOP: halted between instructions\n")) +
                       Frame("T02thread:1;"));
    uint32_t frameAtHalt = 0;
    app.debug.callCore([&] { frameAtHalt = app.debug.core.frameNumber(); });
    EXPECT_EQ(frameAtHalt, requested) << "halted inside the field that read the interrupt";
    EXPECT_TRUE(app.debug.foreignHalt) << "gdb's halt";

    // What the stub cannot do gets an error reply; the halt holds.
    for (const char *packet : {"vCont;x", "vCont;c:99", "Z0,802041,2"}) {
        ASSERT_TRUE(client.Send(Frame(packet)));
        EXPECT_EQ(readUntil("#"), "+" + Frame("E01")) << packet;
    }
    EXPECT_TRUE(app.debug.haltLive());
    ASSERT_TRUE(client.Send(Frame("D")));
    EXPECT_EQ(readUntil("#"), "+" + Frame("OK"));
    advancer.join();
    app.debug.syncHalt();
    EXPECT_FALSE(app.debug.halted) << "the client's detach lets the game go on";
    EXPECT_TRUE(client.ClosedByPeer());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.debug.gdbStub.state(), cx::GdbStubStatus::Listening);
    app.stopEmuThread();
    app.shutdown();
}

}  // namespace
