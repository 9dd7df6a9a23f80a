// End-to-end runs of real homebrew through the headless driver, each in its
// own process, with an empty temporary system folder: no boot ROM or CD BIOS
// file anywhere, so cartridges and executables start through the
// high-level boot.
#include "tests/support/sanitizer_pass.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

const std::string kHomebrew = std::string(testpaths::kTestData) + "/homebrew";

using toolrun::Output;

Output Corerun(const std::vector<std::string> &args) { return toolrun::Run(testpaths::kCorerun, args); }

uint32_t Hex(const std::string &s) { return (uint32_t)strtoul(s.c_str(), nullptr, 16); }

// The fields of "cpu pc X sp Y stopped Z".
struct Cpu
{
    uint32_t pc = 0, sp = 0;
    int stopped = -1;
};

Cpu ParseCpu(const Output &run)
{
    Cpu cpu;
    std::istringstream in(run.One("cpu "));
    std::string w, pc, sp, stopped;
    in >> w >> w >> pc >> w >> sp >> w >> stopped;
    if (!pc.empty())
        cpu = {Hex(pc), Hex(sp), atoi(stopped.c_str())};
    return cpu;
}

// The bytes of the "ram ADDR: ..." line for `address`.
std::vector<uint8_t> RamBytes(const Output &run, uint32_t address)
{
    char prefix[32];
    snprintf(prefix, sizeof prefix, "ram %06x:", address);
    std::istringstream in(run.One(prefix).substr(strlen(prefix)));
    std::vector<uint8_t> bytes;
    for (std::string b; in >> b;)
        bytes.push_back((uint8_t)Hex(b));
    return bytes;
}

std::vector<uint8_t> ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t BE32(const std::vector<uint8_t> &b, size_t at)
{
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

// A frame CRC that corerun must show after `field` fields.
struct Golden
{
    unsigned long field;
    uint32_t frameCrc;
};

class CoreRun : public testing::Test
{
protected:
    void SetUp() override
    {
        const char *base = getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/corvane-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        std::filesystem::create_directories(dir + "/system");
        std::filesystem::create_directories(dir + "/saves");
    }

    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // corerun with the empty system folder and a save folder of its own.
    Output Start(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--system", dir + "/system", "--save", dir + "/saves"});
        return Corerun(args);
    }

    static bool HaveContent(const std::string &name) { return std::filesystem::exists(kHomebrew + "/" + name); }

    // Runs `content` to each golden's field and checks the picture (below).
    void ExpectGoldenPictures(const std::string &content, const std::vector<Golden> &goldens);

    std::string dir;
};

#define NEED_HOMEBREW(name)                                                                               \
    do {                                                                                                  \
        if (!HaveContent(name))                                                                           \
            GTEST_SKIP() << "test data missing: " << kHomebrew << "/" << name << " (../shared/testdata)"; \
    } while (0)

void ExpectLoadedWithoutErrors(const Output &run)
{
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Has("load ok"));
    EXPECT_TRUE(run.Starting("LOG ERROR").empty()) << run.Starting("LOG ERROR")[0];
    // The empty system folder holds no boot ROM, and none is needed.
    EXPECT_FALSE(run.One("LOG INFO [BOOT] no cart boot ROM file found").empty());
    EXPECT_TRUE(run.Has("LOG INFO [BOOT] Cart game -- showBootROM=0"));
}

TEST_F(CoreRun, JagBallStartsThroughTheHighLevelCartridgeBoot)
{
    NEED_HOMEBREW("jag_ball.j64");
    const std::string cart = kHomebrew + "/jag_ball.j64";

    Output start = Start({"--fields", "0", cart});
    ExpectLoadedWithoutErrors(start);
    EXPECT_TRUE(start.Has("LOG INFO [CART] Boot path: cartridge ROM"));
    const Cpu reset = ParseCpu(start);
    EXPECT_EQ(reset.pc, 0x802000u);
    EXPECT_EQ(reset.sp, 0x4000u);

    // The boot left its catch-all handler at $404 in vector 64; the
    // cartridge puts its own in during the first field.
    Output first = Start({"--fields", "1", "--dump-ram", "100:4", cart});
    const std::vector<uint8_t> vector64 = RamBytes(first, 0x100);
    ASSERT_EQ(vector64.size(), 4u);
    const uint32_t handler = BE32(vector64, 0);
    EXPECT_GE(handler, 0x802000u);
    EXPECT_LE(handler, 0x8FFFFFu);
}

TEST_F(CoreRun, JagBallRunsInsideItsCartridgeAndRepeatsExactly)
{
    NEED_HOMEBREW("jag_ball.j64");
    const std::string cart = kHomebrew + "/jag_ball.j64";

    Output a = Start({"--fields", "300", "--frame-crc-every", "1", cart});
    ExpectLoadedWithoutErrors(a);
    const std::vector<std::string> fields = a.Starting("field ");
    ASSERT_EQ(fields.size(), 300u);
    for (const std::string &line : fields) {
        std::istringstream in(line);
        std::string w, n, crc, pc;
        in >> w >> n >> w >> crc >> w >> pc;
        const uint32_t at = Hex(pc);
        EXPECT_TRUE(at >= 0x802000 && at <= 0x8FFFFF) << line;
    }

    ASSERT_FALSE(a.One("frame ").empty());
    ASSERT_FALSE(a.One("ram crc ").empty());
    // A second run serves only the comparison, which the sanitizer pass
    // leaves out (tests/support/sanitizer_pass.h).
    if (sanpass::RunsRepeats()) {
        Output b = Start({"--fields", "300", cart});
        EXPECT_EQ(b.exitCode, 0);
        EXPECT_EQ(a.One("frame "), b.One("frame "));
        EXPECT_EQ(a.One("ram crc "), b.One("ram crc "));
    }
    // Four clocks per pixel (PWIDTH 3): 1409 / 4 = 352 pixels; the height is
    // half the program's own VDB..VDE span.
    EXPECT_EQ(a.One("frame ").rfind("frame 352x", 0), 0u) << a.One("frame ");
}

TEST_F(CoreRun, WavesStartsTheGpuAndStops)
{
    NEED_HOMEBREW("waves.cof");
    const std::string exe = kHomebrew + "/waves.cof";
    const std::vector<uint8_t> file = ReadBytes(exe);
    ASSERT_GT(file.size(), 0xA8u);
    const uint32_t textSize = BE32(file, 0x18), textStart = BE32(file, 0x28);
    ASSERT_EQ(textStart, 0x4000u);
    ASSERT_LE(0xA8 + textSize, file.size());

    Output start = Start({"--fields", "0", exe});
    ExpectLoadedWithoutErrors(start);
    const Cpu reset = ParseCpu(start);
    EXPECT_EQ(reset.pc, 0x4000u);
    EXPECT_EQ(reset.sp, 0x200000u);

    char dump[32];
    snprintf(dump, sizeof dump, "4000:%x", textSize);
    Output ten = Start({"--fields", "10", "--dump-ram", dump, exe});
    EXPECT_EQ(ten.exitCode, 0);
    const Cpu cpu = ParseCpu(ten);
    EXPECT_EQ(cpu.stopped, 1);
    EXPECT_EQ(cpu.pc, 0x4014u);
    // The 68000 pointed the GPU at $4020 and set GO; ten fields later the
    // GPU is still running, inside its local RAM.
    unsigned gpuPc = 0, gpuCtrl = 0;
    bool gpuLine = false;
    for (const std::string &line : ten.lines)
        gpuLine |= sscanf(line.c_str(), "gpu regs pc %x ctrl %x", &gpuPc, &gpuCtrl) == 2;
    ASSERT_TRUE(gpuLine);
    EXPECT_EQ(gpuCtrl & 1u, 1u) << "GPU not running";
    EXPECT_GE(gpuPc, 0xF03000u);
    EXPECT_LE(gpuPc, 0xF03FFFu);
    const std::vector<uint8_t> text(file.begin() + 0xA8, file.begin() + 0xA8 + textSize);
    EXPECT_EQ(RamBytes(ten, 0x4000), text);
}

// Runs the content to each golden's field in its own process, writing the
// frame as PNG into the build's pictures folder for a look, and checks the
// frame CRC; a second process run to the last field must agree with it
// (outside the sanitizer pass, for which it only repeats the last run).
void CoreRun::ExpectGoldenPictures(const std::string &content, const std::vector<Golden> &goldens)
{
    const std::string stem = content.substr(0, content.find('.'));
    std::filesystem::create_directories(testpaths::kTestPictures);
    Output last;
    for (const Golden &g : goldens) {
        SCOPED_TRACE(testing::Message() << content << " field " << g.field);
        const std::string png = std::string(testpaths::kTestPictures) + "/" + stem + "_field" + std::to_string(g.field) + ".png";
        last = Start({"--fields", std::to_string(g.field), "--png", png, kHomebrew + "/" + content});
        ExpectLoadedWithoutErrors(last);
        EXPECT_TRUE(last.Has("png " + png));
        unsigned w = 0, h = 0, crc = 0;
        ASSERT_EQ(sscanf(last.One("frame ").c_str(), "frame %ux%u crc %x", &w, &h, &crc), 3) << last.One("frame ");
        EXPECT_EQ(crc, g.frameCrc) << std::hex << "frame crc " << crc << ", picture in " << png;
        const std::vector<uint8_t> bytes = ReadBytes(png);
        ASSERT_GT(bytes.size(), 24u);
        EXPECT_EQ(BE32(bytes, 16), w);
        EXPECT_EQ(BE32(bytes, 20), h);
    }
    ASSERT_FALSE(last.One("ram crc ").empty());
    // A second process running as far gives the same frame and RAM.
    if (!sanpass::RunsRepeats())
        return;
    Output again = Start({"--fields", std::to_string(goldens.back().field), kHomebrew + "/" + content});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.One("frame "), last.One("frame "));
    EXPECT_EQ(again.One("ram crc "), last.One("ram crc "));
}

// Golden pictures: the CRC of the frame corerun shows after 120 and after 300
// fields, with default options (NTSC, accurate blitter) and the empty system
// folder, taken after looking at the PNGs: jag_ball shows its shaded ball of
// dots with its logos and colour square (still: its rotation speeds start at
// zero and only the pad changes them, so both fields show the same picture),
// waves its green Gouraud-shaded wave field.
TEST_F(CoreRun, JagBallDrawsItsBall)
{
    NEED_HOMEBREW("jag_ball.j64");
    ExpectGoldenPictures("jag_ball.j64", {{120, 0x7bd2cffc}, {300, 0x7bd2cffc}});
}

TEST_F(CoreRun, WavesDrawsItsWaves)
{
    NEED_HOMEBREW("waves.cof");
    ExpectGoldenPictures("waves.cof", {{120, 0x665c8666}, {300, 0xdfd43710}});
}

TEST_F(CoreRun, NoContentWithoutCdBiosFailsToLoad)
{
    Output run = Start({"--no-content"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.Has("load failed"));
    EXPECT_TRUE(run.Has("LOG ERROR [BOOT] starting with no content needs the console's CD BIOS and none was found"));
}

TEST_F(CoreRun, BadArgumentsExitWithTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {},                                      // no content
        {"--no-content", "x.j64"},               // both
        {"--bogus", "x.j64"},                    // unknown option
        {"--fields", "many", "x.j64"},           // not a number
        {"--dump-ram", "1ffffe:4", "x.j64"},     // past the end of RAM
        {"--dump-ram", "100", "x.j64"},          // no length
        {"--option", "novalue", "x.j64"},        // no '='
        {"x.j64", "--system"},                   // missing value
    };
    for (const auto &args : cases) {
        Output run = Corerun(args);
        std::string joined;
        for (const std::string &a : args)
            joined += a + " ";
        EXPECT_EQ(run.exitCode, 2) << joined;
        EXPECT_FALSE(run.Has("load ok")) << joined;
    }
}

TEST_F(CoreRun, WritesTheLastFrameAsPng)
{
    NEED_HOMEBREW("waves.cof");
    const std::string png = dir + "/last.png";
    Output run = Start({"--fields", "2", "--png", png, kHomebrew + "/waves.cof"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Has("png " + png));
    const std::vector<uint8_t> bytes = ReadBytes(png);
    ASSERT_GT(bytes.size(), 33u);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, bytes.begin()));
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
    EXPECT_EQ(BE32(bytes, 16), 352u);  // width: the program's PWIDTH 3 gives 1409 / 4
    EXPECT_GT(BE32(bytes, 20), 200u);  // height: half the program's VDB..VDE span
    EXPECT_LE(BE32(bytes, 20), 256u);
    EXPECT_EQ(bytes[24], 8);           // bits per channel
    EXPECT_EQ(bytes[25], 2);           // truecolour RGB
}

}  // namespace
