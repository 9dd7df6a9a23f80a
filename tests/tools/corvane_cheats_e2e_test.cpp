// Cheats of the real program on the shared homebrew: command-line codes,
// cheat sets and one-time codes checked through main RAM at the end of the
// run, the parser's and the checks' refusals, and the headless install of a
// community pack from a store on the loopback.
#include "cheats/sha256.h"
#include "tests/frontend/host/http_test_server.h"
#include "tests/support/env_var.h"
#include "tests/support/homebrew.h"
#include "tests/support/sanitizer_pass.h"
#include "tests/support/screenshot.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

std::string CheatRunHex8(uint32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "%08X", value);
    return text;
}

class CorvaneCheatRuns : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        cart = kHomebrew + "/jag_ball.j64";
    }

    toolrun::Output Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--headless", "--data-dir", Path("data")});
        return toolrun::Run(testpaths::kCorvaneExe, args);
    }

    // The cartridge's CRC-32, which keys its community pack.
    uint32_t CartCrc() const
    {
        std::ifstream in(cart, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return (uint32_t)crc32(0, (const Bytef *)bytes.data(), (uInt)bytes.size());
    }

    std::string cart;
};

TEST_F(CorvaneCheatRuns, ACommandLineCodeReachesMainRam)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    for (const char *thread : {"off", "on"}) {
        const toolrun::Output run =
            Run({cart, "--frames", "120", "--emu-thread", thread, "--cheat", "00001000:AB", "--expect-ram", "1000=AB"});
        EXPECT_EQ(run.exitCode, 0) << thread;
        EXPECT_TRUE(run.Has("RAM 0x001000 = AB ok")) << thread;
        EXPECT_TRUE(run.HasErr("[osd] 1 cheat on")) << thread;
    }
    // The negative control, in a data folder whose game state holds no
    // code: the game leaves the byte at 00.
    const toolrun::Output plain = toolrun::Run(
        testpaths::kCorvaneExe, {"--headless", "--data-dir", Path("fresh"), cart, "--frames", "120", "--expect-ram", "1000=AB"});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_TRUE(plain.HasErr("headless: FAIL ram 0x001000 is 00, expected AB"));
}

TEST_F(CorvaneCheatRuns, ACheatSetFromTheLibraryFolder)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    std::filesystem::create_directories(Path("lib"));
    WriteFile(Path("lib/Test.cht"), "cheats = 2\ncheat0_desc = Lives\ncheat0_code = 00001000:09\n"
                                    "cheat1_desc = Speed\ncheat1_code = 00001001:02\n");
    const toolrun::Output run = Run({cart, "--frames", "120", "--cheats-dir", Path("lib"), "--cheat-set", "Test",
                                     "--cheat-on", "lives", "--expect-ram", "1000=09", "--expect-ram", "1001=00"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Has("RAM 0x001000 = 09 ok"));

    const toolrun::Output missing = Run({cart, "--frames", "10", "--cheat-set", "nosuch"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.HasErr("cheats: no cheat set named 'nosuch' in the library"));
    EXPECT_TRUE(missing.HasErr("headless: FAIL a cheat command-line option was rejected"));
}

TEST_F(CorvaneCheatRuns, AOnceCodeIsWrittenAfterTheFirstLoad)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    // Two loads in one run: the byte is written after the first only.
    const toolrun::Output run = Run({cart, cart, "--frames", "2", "--allow-blank", "--cheat-once", "00001000:CD",
                                     "--expect-ram", "1000=CD"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.Starting("RAM 0x001000 = CD ok").size(), 1u);
    EXPECT_TRUE(run.HasErr("headless: FAIL ram 0x001000 is 00, expected CD"));
}

TEST_F(CorvaneCheatRuns, RamChecksAndTheParserRefuse)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const toolrun::Output far = Run({cart, "--frames", "2", "--allow-blank", "--expect-ram", "300000=00"});
    EXPECT_EQ(far.exitCode, 1);
    EXPECT_TRUE(far.HasErr("headless: FAIL ram 0x300000 is not readable"));

    const toolrun::Output wide = Run({cart, "--frames", "2", "--allow-blank", "--expect-ram", "1000=1FF"});
    EXPECT_EQ(wide.exitCode, 2);
    EXPECT_TRUE(wide.HasErr("--expect-ram wants ADDR=VV (hex, one byte), got '1000=1FF'"));
}

TEST_F(CorvaneCheatRuns, PackCodesAnywhereOnTheBusRunWithoutAFault)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const toolrun::Output run = Run({cart, "--frames", "60", "--cheat", "00FFFFFF:01", "--cheat", "00A00000:02",
                                     "--cheat", "001FFFFF:03", "--expect-ram", "1FFFFF=03"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Has("RAM 0x1FFFFF = 03 ok"));
}

// On a real X display (Xvfb with Mesa's software OpenGL), the Cheats window
// opened at start-up draws over the game in the program's own screenshot:
// the middle differs from the same run without it, the left edge does not.
TEST_F(CorvaneCheatRuns, TheCheatsWindowDrawsOverTheGame)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display: run the tests under xvfb-run";
    std::filesystem::create_directories(Path("fix"));
    WriteFile(Path("fix/jag_ball.cht"), "cheats = 2\ncheat0_desc = Lives (1 One, 3 Three)\ncheat0_code = 00001000:03\n"
                                        "cheat1_desc = Speed\ncheat1_code = 00001001:05\n");
    ScopedEnvVar audio("SDL_AUDIO_DRIVER", "dummy");
    auto shoot = [&](const std::string &name, const std::vector<std::string> &extra) {
        std::vector<std::string> args = {"--data-dir", Path(name), "--cheats-dir", Path("fix"), cart,
                                         "--screenshot", Path(name + ".png"), "--screenshot-emu-frames", "120"};
        args.insert(args.end(), extra.begin(), extra.end());
        return toolrun::Run(testpaths::kCorvaneExe, args);
    };
    const toolrun::Output shown = shoot("shown", {"--show-window", "cheats"});
    ASSERT_EQ(shown.exitCode, 0) << shown.ErrText();
    Screenshot base, withWindow;
    ASSERT_TRUE(ReadScreenshot(Path("shown.png"), withWindow));
    // The run without the window serves only the comparison, which the
    // sanitizer pass leaves out (tests/support/sanitizer_pass.h): the run
    // with it takes its paths.
    if (!sanpass::RunsRepeats())
        return;
    const toolrun::Output plain = shoot("plain", {});
    ASSERT_EQ(plain.exitCode, 0) << plain.ErrText();
    ASSERT_TRUE(ReadScreenshot(Path("plain.png"), base));
    ASSERT_EQ(withWindow.width, base.width);
    ASSERT_EQ(withWindow.height, base.height);
    ASSERT_GT(base.width, 400u);
    ASSERT_GT(base.height, 300u);
    auto differing = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        size_t n = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x) {
                const uint8_t *p = withWindow.At(x, y), *q = base.At(x, y);
                n += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
            }
        return n;
    };
    const uint32_t w = base.width, h = base.height;
    // The window sits at the centre of the work area.
    EXPECT_GT(differing(w / 2 - 100, h / 2 - 60, w / 2 + 100, h / 2 + 60), 8000u);
    EXPECT_EQ(differing(0, h / 3, 40, 2 * h / 3), 0u);
}

class CorvaneCommunityRuns : public CorvaneCheatRuns
{
protected:
    // The settings point the store at the server.
    void UseStore(const httptest::Server &server)
    {
        std::filesystem::create_directories(Path("data"));
        WriteFile(Path("data/config.ini"), "cheats.community.url=" + server.url("/cheats/") + "\n");
    }

    static std::string Pack(uint32_t crc)
    {
        return "cx_rom_crc32 = " + CheatRunHex8(crc) +
               "\ncheats = 2\ncheat0_desc = Lives\ncheat0_code = 00001000:09\n"
               "cheat1_desc = Time\ncheat1_code = 00001002:05\n";
    }

    static std::string ManifestFor(uint32_t crc, const std::string &pack)
    {
        return "{\"format\":1,\"packs\":[{\"crc32\":\"" + CheatRunHex8(crc) +
               "\",\"file\":\"packs/ball.cht\",\"sha256\":\"" + cx::sha256Hex(pack.data(), pack.size()) +
               "\",\"bytes\":" + std::to_string(pack.size()) + "}]}";
    }
};

TEST_F(CorvaneCommunityRuns, InstallsTheCartridgesPack)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const uint32_t crc = CartCrc();
    const std::string pack = Pack(crc);
    httptest::Server server;
    server.serveByPath(2, {{"/cheats/manifest.json", httptest::reply(200, ManifestFor(crc, pack))},
                           {"/cheats/packs/ball.cht", httptest::reply(200, pack)}});
    UseStore(server);
    const toolrun::Output run = Run({cart, "--frames", "2", "--allow-blank", "--cheats-community-install"});
    EXPECT_EQ(run.exitCode, 0) << (run.errLines.empty() ? "" : run.errLines.back());
    EXPECT_TRUE(run.Has("COMMUNITY pack " + CheatRunHex8(crc) + " installed: 2 cheats"));
    EXPECT_TRUE(std::filesystem::exists(Path("data/cheats/community/packs")));
}

TEST_F(CorvaneCommunityRuns, AMissingPackFailsTheInstall)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const uint32_t crc = CartCrc();
    httptest::Server server;
    server.serveByPath(2, {{"/cheats/manifest.json", httptest::reply(200, ManifestFor(crc, Pack(crc)))}});
    UseStore(server);
    const toolrun::Output run = Run({cart, "--frames", "2", "--allow-blank", "--cheats-community-install"});
    EXPECT_EQ(run.exitCode, 1);
    // The install job ran and failed: the pack is reported as not installed,
    // with the store's reason.
    EXPECT_TRUE(run.HasErr("headless: FAIL community pack for " + CheatRunHex8(crc) +
                           " not installed (Could not reach the cheat store: HTTP 404. Installed packs still work.)"));
}

TEST_F(CorvaneCommunityRuns, ABootWithoutContentIsNoCartridge)
{
    std::filesystem::create_directories(Path("data/system"));
    std::vector<char> rom(131072, 0);
    const char head[] = {0x00, 0x20, 0x00, 0x00, 0x00, (char)0xE0, 0x00, 0x08, 0x60, (char)0xFE};
    std::copy(std::begin(head), std::end(head), rom.begin());
    WriteFile(Path("data/system/jagboot.rom"), std::string(rom.begin(), rom.end()));
    const toolrun::Output run =
        Run({"--boot-bios", "cart", "--frames", "2", "--allow-blank", "--cheats-community-install"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.HasErr("headless: FAIL --cheats-community-install needs a cartridge"));
}

TEST_F(CorvaneCommunityRuns, AManifestThatNeverArrivesEndsTheWait)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    httptest::Server server;
    httptest::Reply gated;
    gated.gated = true;
    // A reply that trickles on (so the client's stall limit never ends it)
    // past the program's 30 s wait; the test ends it right after.
    gated.head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    gated.drip = std::string(90, ' ');
    server.gateWait = std::chrono::seconds(45);
    server.start({gated});
    UseStore(server);
    const toolrun::Output run = Run({cart, "--frames", "2", "--allow-blank", "--cheats-community-install"});
    server.openGate();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.HasErr("headless: FAIL community manifest fetch did not finish"));
}

}  // namespace
