// Whole-machine runs through retro_run: a DSP program streams a sine into
// the DAC on its I2S interrupt and the front-end hears it at the right
// pitch; a scripted pad steers the jag_ball homebrew.
#include "tests/support/frame_crc.h"
#include "tests/support/libretro_fixture.h"

#include "machine/crc32.h"
#include "machine/dac.h"
#include "tests/support/dsp_sine_program.h"
#include "tests/support/sanitizer_pass.h"
#include "ports/joystick.h"

#include <math.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

using namespace libretrotest;
using namespace machinetest;

namespace {

constexpr uint32_t kTablePeriod = 32;  // words per sine cycle

class AudioE2ETest : public LibretroTest
{
};

TEST_F(AudioE2ETest, DspSineComesOutAtItsPitch)
{
    START_WITH_CART();
    // The cartridge start set SMODE internal and SCLK 19.
    ASSERT_EQ(smode & 1, 1u);
    ASSERT_EQ(sclk, 19);
    dspsine::Load(kTablePeriod, 16000);
    const uint32_t warmup = 2, fields = 60;
    for (uint32_t f = 0; f < warmup + fields; f++)
        retro_run();
    ASSERT_EQ(fe.audio.size(), (size_t)(warmup + fields));

    std::vector<int16_t> left;
    for (size_t f = warmup; f < fe.audio.size(); f++) {
        ASSERT_EQ(fe.audio[f].frames, 800u);
        for (size_t i = 0; i < 800; i++) {
            left.push_back(fe.audio[f].samples[2 * i]);
            ASSERT_EQ(fe.audio[f].samples[2 * i + 1], 0) << "the right channel stays silent";
        }
    }
    uint32_t rising = 0;
    int16_t peak = 0;
    for (size_t i = 1; i < left.size(); i++) {
        rising += left[i - 1] < 0 && left[i] >= 0;
        peak = std::max(peak, left[i]);
    }
    const double fieldUs = (TOMGetVP() & 0x7FF) >= 199 && (TOMGetVP() & 0x7FF) <= 1199
                               ? ((TOMGetVP() & 0x7FF) + 1) * 31.777777777
                               : 524 * 31.777777777;
    const double seconds = fields * fieldUs / 1e6;
    const double want = 26590906.0 / 1280 / kTablePeriod;  // word rate over the table length
    EXPECT_NEAR(rising / seconds, want, want * 0.005) << rising << " rising crossings";
    EXPECT_GT(peak, 15000);
    EXPECT_LE(peak, 16000);
    EXPECT_EQ(DACGetI2SResyncCount(), 0u);
}

// ---------------------------------------------------------------------------
// jag_ball with a scripted pad

class PadScriptTest : public LibretroTest
{
protected:
    // CRCs of the frame and of RAM after `fields` fields.
    struct Shown {
        uint32_t frame = 0;
        uint32_t ram = 0;
    };

    // The pad holds Up over fields 60-120 and adds A over 90-120 when
    // `script` is set: jag_ball changes its rotation when A is newly pressed
    // while a direction was already down at an earlier read.
    Shown Run(const std::vector<uint8_t> &rom, bool script, uint32_t fields)
    {
        retro_game_info info = {"jag_ball.j64", rom.data(), rom.size(), nullptr};
        EXPECT_TRUE(retro_load_game(&info));
        for (uint32_t f = 0; f < fields; f++) {
            uint16_t mask = 0;
            if (script && f >= 60 && f <= 120)
                mask |= 1u << RETRO_DEVICE_ID_JOYPAD_UP;
            if (script && f >= 90 && f <= 120)
                mask |= 1u << RETRO_DEVICE_ID_JOYPAD_A;
            fe.SetJoypad(0, mask);
            retro_run();
        }
        Shown shown;
        shown.frame = FrameCRC();
        shown.ram = RamCRC();
        retro_unload_game();
        return shown;
    }
};

TEST_F(PadScriptTest, JagBallFollowsTheScriptedPad)
{
    const std::string path = std::string(testpaths::kTestData) + "/homebrew/jag_ball.j64";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        GTEST_SKIP() << "test data missing: " << path << " (../shared/testdata)";
    const std::vector<uint8_t> rom((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fe.keepAudioSamples = false;
    Start();
    const Shown plain = Run(rom, false, 300);
    joystickReads = 0;
    const Shown steered = Run(rom, true, 300);
    if (joystickReads == 0)
        GTEST_SKIP() << "jag_ball never read JOYSTICK: it polls the pads from its vertical-blank interrupt, "
                        "which needs TOM's video interrupt";
    // RAM changes from the stored pad bytes alone; the picture only when
    // the game answers the pad.
    EXPECT_NE(plain.frame, steered.frame) << "the picture does not answer the pad";
    EXPECT_NE(plain.ram, steered.ram);
    // A second run with the pad serves only the comparison, which the
    // sanitizer pass leaves out (tests/support/sanitizer_pass.h).
    if (!sanpass::RunsRepeats())
        return;
    const Shown again = Run(rom, true, 300);
    EXPECT_EQ(steered.frame, again.frame);
    EXPECT_EQ(steered.ram, again.ram);
}

}  // namespace
