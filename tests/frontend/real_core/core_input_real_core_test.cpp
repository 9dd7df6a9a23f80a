// The real core reads one frame of core input: the scripted front-end of the
// core tests runs the synthetic cartridge with its input-state callback
// answered by cx::CoreInput::state.
#include "input/core_input.h"
#include "tests/support/libretro_fixture.h"

#include <gtest/gtest.h>

namespace {

cx::CoreInput g_coreInputForCore;

int16_t coreInputAnswer(unsigned port, unsigned device, unsigned index, unsigned id)
{
    return g_coreInputForCore.state(port, device, index, id);
}

}  // namespace

class CoreInputRealCore : public libretrotest::LibretroTest
{
protected:
    void SetUp() override
    {
        LibretroTest::SetUp();
        g_coreInputForCore.beginFrame();
    }
};

TEST_F(CoreInputRealCore, OneFieldReadsThePadAndTheKeypadOnceAKeyEventArrived)
{
    START_WITH_CART();
    g_coreInputForCore.addControls(0, cx::ctlBit(cx::Ctl::A));
    g_coreInputForCore.addControls(1, cx::ctlBit(cx::Ctl::K3));
    retro_set_input_state(coreInputAnswer);

    retro_run();
    EXPECT_EQ(hostPadMask[0], 1u << RETRO_DEVICE_ID_JOYPAD_A);
    EXPECT_EQ(hostPadMask[1], 0u) << "a keypad control is no pad bit";
    EXPECT_EQ(hostKeypadKeys[1], 0u) << "the core reads keypad keys only after a key event";

    ASSERT_TRUE(fe.SendKey(true, RETROK_e));
    retro_run();
    EXPECT_EQ(hostPadMask[0], 1u << RETRO_DEVICE_ID_JOYPAD_A);
    EXPECT_EQ(hostKeypadKeys[1], 1u << 3) << "k3 of port 2";
    EXPECT_EQ(hostKeypadKeys[0], 0u);
}
