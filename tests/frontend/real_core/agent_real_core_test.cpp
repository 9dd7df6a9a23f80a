// The Neuro agent's input reaches the real core through the application's
// input-poll hook: a published live programme holding B for three frames
// shows B in the core's own record of what it read (hostPadMask) on exactly
// three frames, beside the user's own Up held on the keyboard, both inline
// and with the emulation thread running the frames.
#include "input/core_input.h"
#include "libretro/libretro_input.h"
#include "shell/app.h"

#include "tests/frontend/real_core/real_core_app_reset.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/homebrew.h"
#include "tests/support/temp_dir.h"

#include <SDL3/SDL_scancode.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool g_agentRealCoreKeys[SDL_SCANCODE_COUNT] = {};

const bool *agentRealCoreKeyboard(int *count)
{
    if (count)
        *count = SDL_SCANCODE_COUNT;
    return g_agentRealCoreKeys;
}

class AgentRealCore : public TempDirTest
{
protected:
    void TearDown() override
    {
        g_agentRealCoreKeys[SDL_SCANCODE_UP] = false;
        unwireRealCoreHost();
        TempDirTest::TearDown();
    }

    // One frame as the program runs it; returns the joypad bits the core
    // read on port 1.
    uint16_t AgentFrame(cx::App &app, bool threaded)
    {
        if (threaded)
            app.publishInput();
        app.runHeadlessFrames(1);
        return hostPadMask[0];
    }

    void PlaysBForThreeFramesBesideTheUser(bool threaded)
    {
        cx::App app;
        if (threaded)
            ASSERT_NO_FATAL_FAILURE(StartHeadlessAppThread(app, Path("data")));
        else
            ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
        app.input.keyboardState = agentRealCoreKeyboard;
        ASSERT_NO_FATAL_FAILURE(OpenQuietly(app, kHomebrew + "/jag_ball.j64"));
        ASSERT_EQ(app.emu.active(), threaded);
        // Pressed after the load: keys held through an open are kept from the
        // game until released.
        g_agentRealCoreKeys[SDL_SCANCODE_UP] = true;

        const uint16_t up = (uint16_t)(1u << cx::CoreInput::padId(cx::Ctl::Up));
        const uint16_t b = (uint16_t)(1u << cx::CoreInput::padId(cx::Ctl::B));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(AgentFrame(app, threaded), up) << "the user's own input alone";

        cx::AgentProgram program;
        program.sequence = 1;
        program.epoch = 1;
        program.live = true;
        program.steps = {{cx::ctlBit(cx::Ctl::B), 3}};
        app.inputHandOver.publishProgram(program);
        std::vector<uint16_t> masks;
        for (int i = 0; i < 6; ++i)
            masks.push_back(AgentFrame(app, threaded));
        EXPECT_EQ(masks, (std::vector<uint16_t>{(uint16_t)(up | b), (uint16_t)(up | b), (uint16_t)(up | b), up, up,
                                                up}));
        const cx::AgentProgress progress = app.inputHandOver.agentProgress();
        EXPECT_EQ(progress.sequence, 1u);
        EXPECT_EQ(progress.framesPlayed, 3u);
        EXPECT_TRUE(progress.exhausted);

        if (threaded)
            app.stopEmuThread();
        app.shutdown();
    }
};

using AgentRealCoreThreads = AgentRealCore;

}  // namespace

TEST_F(AgentRealCore, AProgrammeHoldingBPlaysItOnThreeFramesInline)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    PlaysBForThreeFramesBesideTheUser(false);
}

TEST_F(AgentRealCoreThreads, AProgrammeHoldingBPlaysItOnThreeFramesOnTheEmulationThread)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    PlaysBForThreeFramesBesideTheUser(true);
}
