// Options through the front-end's variables on a real program: repeatable
// runs with the fast blitter and true colour, and changes between fields.
#include "chips/shadowfb.h"
#include "tests/support/frame_crc.h"
#include "tests/support/libretro_fixture.h"
#include "tests/support/sanitizer_pass.h"
#include "machine/settings.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

using libretrotest::LibretroTest;

class OptionE2ETest : public LibretroTest
{
protected:
    // Reads the whole cartridge image into rom. A missing file returns false, so the tests skip
    // instead of failing.
    bool ReadBall()
    {
        const std::string path = std::string(testpaths::kTestData) + "/homebrew/jag_ball.j64";
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        rom.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }

    bool Load()
    {
        retro_game_info info = {"jag_ball.j64", rom.data(), rom.size(), nullptr};
        return retro_load_game(&info);
    }

    // Loads the game, runs the given number of fields, then combines the frame CRC and the RAM CRC
    // with XOR into one value. Unloading at the end makes the next call start from a fresh load,
    // so two calls with the same options should give the same value.
    uint32_t RunCRC(uint32_t fields)
    {
        EXPECT_TRUE(Load());
        for (uint32_t f = 0; f < fields; f++)
            retro_run();
        const uint32_t crc = FrameCRC() ^ RamCRC();
        retro_unload_game();
        return crc;
    }

    std::vector<uint8_t> rom;
};

TEST_F(OptionE2ETest, FastBlitterAndTrueColourRunsRepeatExactly)
{
    if (!ReadBall())
        GTEST_SKIP() << "test data missing: homebrew/jag_ball.j64 (../shared/testdata)";
    fe.keepAudioSamples = false;
    const char *keys[] = {"corvane_usefastblitter", "corvane_true_color"};
    Start();
    // Each key is enabled alone and set back to disabled after its runs, so the second key runs
    // with the first one off.
    for (const char *key : keys) {
        SCOPED_TRACE(key);
        fe.SetVariable(key, "enabled");
        const uint32_t first = RunCRC(120);
        // A second run serves only the comparison, which the sanitizer pass
        // leaves out.
        if (sanpass::RunsRepeats()) {
            const uint32_t second = RunCRC(120);
            EXPECT_EQ(first, second);
        }
        fe.SetVariable(key, "disabled");
    }
}

TEST_F(OptionE2ETest, ChangesBetweenFieldsApplyOrAreNoted)
{
    if (!ReadBall())
        GTEST_SKIP() << "test data missing: homebrew/jag_ball.j64 (../shared/testdata)";
    fe.keepAudioSamples = false;
    fe.SetVariable("corvane_usefastblitter", "disabled");
    fe.SetVariable("corvane_internal_resolution", "1x");
    Start();
    ASSERT_TRUE(Load());
    retro_run();
    EXPECT_EQ(cxs.fastBlitter, 0);

    // The value changes between two fields with content loaded, and the very next retro_run must
    // pick it up.
    fe.SetVariable("corvane_usefastblitter", "enabled");
    retro_run();
    EXPECT_EQ(cxs.fastBlitter, 1) << "the fast engine from the next field";

    // The resolution change is watched over two fields: the test expects exactly one notice across
    // both fields and shadowHiresN still at 1.
    fe.SetVariable("corvane_internal_resolution", "2x");
    retro_run();
    retro_run();
    EXPECT_EQ(shadowHiresN, 1) << "not applied live";
    EXPECT_EQ(fe.CountLogs("[HIRES] internal resolution change to 2x takes effect on restart"), 1u);
    retro_unload_game();
}

}  // namespace
