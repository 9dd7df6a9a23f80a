// The core host with the real core linked in: a session captures the core's
// option table, the shared homebrew cartridge loads and runs, draws its
// known picture and round-trips a state file, its EEPROM is its save RAM,
// and a tiny cartridge without the boot ROM it needs is refused.
#include "host/core_host.h"

#include "machine/crc32.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

const std::string kHomebrew = std::string(testpaths::kTestData) + "/homebrew";

cx::CoreHost &host() { return cx::CoreHost::instance(); }

class CoreHostRealCore : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        host().stopSession();
        // Empty folders: no BIOS files, no saves.
        std::filesystem::create_directories(Path("system"));
        std::filesystem::create_directories(Path("saves"));
        host().setDirectories(Path("system/"), Path("saves/"));
    }
    void TearDown() override
    {
        host().stopSession();
        host().audioSink = nullptr;
        TempDirTest::TearDown();
    }

    // CRC-32 of the last frame, each XRGB8888 pixel as 4 bytes, least
    // significant first, as the core's own test tools hash it.
    static uint32_t frameCrc()
    {
        const std::vector<uint32_t> &px = host().framePixels;
        std::vector<uint8_t> bytes;
        bytes.reserve(px.size() * 4);
        for (uint32_t p : px)
            for (int i = 0; i < 4; i++)
                bytes.push_back((uint8_t)(p >> (8 * i)));
        return crc32_calcCheckSum(bytes.data(), (uint32_t)bytes.size());
    }
};

#define NEED_JAG_BALL(path)                                                                                   \
    const std::string path = kHomebrew + "/jag_ball.j64";                                                     \
    if (!std::filesystem::exists(path))                                                                       \
    GTEST_SKIP() << "test data missing: " << path << " (../shared/testdata)"

TEST_F(CoreHostRealCore, JagBallShakesHandsDrawsItsBallAndRoundTripsAState)
{
    NEED_JAG_BALL(cart);
    std::vector<size_t> batches;
    size_t fieldFrames = 0;
    host().audioSink = [&](const int16_t *, size_t count) { fieldFrames += count; };
    std::string error;
    ASSERT_TRUE(host().loadContent(cart, error)) << error;
    EXPECT_TRUE(host().extActive) << "the core took the private handshake";
    // The core's debugger table is taken: version 1, all 208 bytes.
    ASSERT_NE(host().debugIface, nullptr);
    uint32_t head[2];
    memcpy(head, host().debugIface, sizeof head);
    EXPECT_EQ(head[0], 208u);
    EXPECT_EQ(head[1], 1u);

    for (int i = 0; i < 60; i++) {
        fieldFrames = 0;
        host().runFrame();
        batches.push_back(fieldFrames);
        ASSERT_GT(host().frameWidth, 0u);
        ASSERT_GT(host().frameHeight, 0u);
    }
    for (size_t n : batches)
        ASSERT_EQ(n, 800u) << "stereo sample frames per NTSC field";
    for (int i = 0; i < 60; i++)
        host().runFrame();
    // The golden of the core's own run of this cartridge: the host hands the
    // core's frame over unchanged.
    EXPECT_EQ(frameCrc(), 0x7bd2cffcu);

    const std::string state = Path("ball.state");
    ASSERT_TRUE(host().saveStateToFile(state, error)) << error;
    const std::string bytes = ReadFile(state);
    ASSERT_EQ(bytes.size(), 0x280000u);
    EXPECT_EQ(bytes.substr(0, 4), "SSXC");
    std::vector<uint32_t> after;
    for (int i = 0; i < 60; i++) {
        host().runFrame();
        after.push_back(frameCrc());
    }
    ASSERT_TRUE(host().loadStateFromFile(state, error)) << error;
    for (int i = 0; i < 60; i++) {
        host().runFrame();
        ASSERT_EQ(frameCrc(), after[i]) << "frame " << i << " after the load";
    }
}

TEST_F(CoreHostRealCore, ACartridgesEepromIsItsSaveRam)
{
    NEED_JAG_BALL(cart);
    std::string eeprom(128, '\0');
    for (int i = 0; i < 128; i++)
        eeprom[i] = (char)(i * 7 + 3);
    WriteFile(Path("saves/jag_ball.srm"), eeprom);
    std::string error;
    ASSERT_TRUE(host().loadContent(cart, error)) << error;
    void *data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(host().memoryRegion(0, data, size));
    ASSERT_EQ(size, 128u);
    EXPECT_EQ(std::string((const char *)data, size), eeprom);
}

TEST_F(CoreHostRealCore, ASessionKeepsTheKeysOfTheCoresOptions)
{
    std::string error;
    ASSERT_TRUE(host().startSession(error)) << error;
    ASSERT_EQ(host().defs.size(), 118u);
    for (const cx::OptionDef &def : host().defs) {
        EXPECT_EQ(def.key.rfind("corvane_", 0), 0u) << def.key;
        EXPECT_FALSE(def.values.empty()) << def.key;
        EXPECT_FALSE(def.defaultValue.empty()) << def.key;
    }
    EXPECT_EQ(host().categories.size(), 10u);
    // The core opens disc images itself.
    EXPECT_EQ(host().fullpathExtensions, "cue|cdi|chd");
    EXPECT_TRUE(host().supportsNoGame);
    EXPECT_NE(host().validExtensions().find("j64"), std::string::npos);
    host().stopSession();
    EXPECT_FALSE(host().sessionStarted);
}

TEST_F(CoreHostRealCore, TheStartUpProbeCapturesTheTableWithoutASession)
{
    // Earlier sessions leave their table behind; the probe runs only on an
    // empty one.
    host().defs.clear();
    host().categories.clear();
    host().visibility.clear();
    host().probeOptions();
    EXPECT_FALSE(host().sessionStarted);
    EXPECT_FALSE(host().probing);
    EXPECT_EQ(host().updateDisplayCallback, nullptr);
    ASSERT_EQ(host().defs.size(), 118u);
    for (const cx::OptionDef &def : host().defs)
        EXPECT_EQ(def.key.rfind("corvane_", 0), 0u) << def.key;
    EXPECT_EQ(host().categories.size(), 10u);
    const unsigned visible = host().visibleOptionCount();
    EXPECT_GT(visible, 0u);
    EXPECT_LE(visible, 118u);

    // Every typed option is one of the core's, and its default passes.
    size_t rows = 0;
    const cx::TypedOption *typed = cx::typed_detail::table(rows);
    for (size_t i = 0; i < rows; i++) {
        const cx::OptionDef *def = nullptr;
        for (const cx::OptionDef &d : host().defs)
            if (d.key == typed[i].key)
                def = &d;
        ASSERT_NE(def, nullptr) << typed[i].key;
        EXPECT_TRUE(cx::validFor(*def, def->defaultValue)) << typed[i].key;
    }

    // A session after the probe starts the core as usual.
    std::string error;
    ASSERT_TRUE(host().startSession(error)) << error;
    EXPECT_EQ(host().defs.size(), 118u);
}

TEST_F(CoreHostRealCore, JagBallLoadsAndDeliversFrames352PixelsWide)
{
    const std::string cart = kHomebrew + "/jag_ball.j64";
    if (!std::filesystem::exists(cart))
        GTEST_SKIP() << "test data missing: " << cart << " (../shared/testdata)";

    size_t soundFrames = 0;
    host().audioSink = [&](const int16_t *, size_t count) { soundFrames += count; };
    std::string error;
    ASSERT_TRUE(host().loadContent(cart, error)) << error;
    EXPECT_TRUE(host().isLoaded());
    EXPECT_EQ(host().displayName, "jag_ball");
    EXPECT_EQ(host().saveStem, "jag_ball");
    EXPECT_GT(host().avInfo.timing.fps, 0.0);

    for (int i = 0; i < 30; i++)
        host().runFrame();
    uint32_t w = 0, h = 0;
    const uint32_t *pixels = nullptr;
    uint64_t serial = 0;
    ASSERT_TRUE(host().frame(w, h, pixels, serial));
    EXPECT_EQ(w, 352u);
    EXPECT_GT(h, 0u);
    EXPECT_EQ(serial, 30u);
    EXPECT_GT(soundFrames, 0u);
    EXPECT_GT(host().aspectLive(), 0.0f);
}

TEST_F(CoreHostRealCore, ATinyCartridgeWithoutItsBootRomIsRejected)
{
    // 16 zero bytes count as a GPU-only cartridge, which cannot start without
    // the boot ROM, and the empty system folder has none.
    const std::string junk = Path("junk.j64");
    WriteFile(junk, std::string(16, '\0'));
    std::string error;
    EXPECT_FALSE(host().loadContent(junk, error));
    // The core's reason ends the text, so the user knows what is missing.
    EXPECT_EQ(error, "the core rejected " + junk +
                         ": this content needs the console's cartridge boot ROM and none was found -- put jagboot.rom "
                         "(131072 bytes) in the system directory");
    EXPECT_FALSE(host().isLoaded());
    EXPECT_FALSE(host().sessionStarted);
    EXPECT_EQ(host().mountedPath, "");
    EXPECT_EQ(host().displayName, "");
}

}  // namespace
