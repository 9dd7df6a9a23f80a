// blitcmp on a generated cartridge whose 68000 code launches four blits and
// then parks: two that the engines agree on (a phrase-mode copy from the
// cartridge and a uniform pixel-mode fill) and two distinct commands that
// they do not (a phrase-mode fill with four different pattern pixels, which
// the engines number from opposite ends).
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

constexpr uint32_t kCopy = 0x01800601;     // SRCEN, UPDA1, UPDA2, "S"
constexpr uint32_t kFill = 0x00010200;     // PATDSEL, UPDA1
constexpr uint32_t kFillHi = 0x20010200;   // the same with BUSHI, which no engine reads
constexpr uint32_t kPhrase16 = 0x00003020;  // 16 bpp, phrase mode, 64 pixels wide

class Cart
{
public:
    Cart() : rom(0x100000, 0)
    {
        Long(0x400, 0x04040404);  // header marker
        Long(0x404, 0x802000);    // entry
        for (uint32_t i = 0; i < 0x2000; i++)
            rom[0x80000 + i] = (uint8_t)(i * 7 + (i >> 8));  // copy source at $880000
    }

    // MOVE.L #value,(address).L
    void Move(uint32_t address, uint32_t value)
    {
        Word(0x23FC);
        Long32(value);
        Long32(address);
    }

    void Blitter(const std::vector<std::pair<uint32_t, uint32_t>> &regs)
    {
        for (const auto &[offset, value] : regs)
            Move(0xF02200 + offset, value);
    }

    std::string Finish()
    {
        Word(0x60FE);  // BRA.S to itself
        return std::string(rom.begin(), rom.end());
    }

private:
    void Long(uint32_t at, uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            rom[at + i] = (uint8_t)(v >> (24 - 8 * i));
    }
    void Word(uint16_t w)
    {
        rom[pc++] = (uint8_t)(w >> 8);
        rom[pc++] = (uint8_t)w;
    }
    void Long32(uint32_t v)
    {
        Word((uint16_t)(v >> 16));
        Word((uint16_t)v);
    }

    std::vector<uint8_t> rom;
    uint32_t pc = 0x2000;
};

std::string BlitCart()
{
    Cart c;
    // 64x8 copy from the cartridge into RAM.
    c.Blitter({{0x00, 0x100000}, {0x04, kPhrase16}, {0x0C, 0}, {0x10, 0x0001FFC0}, {0x24, 0x880000},
               {0x28, kPhrase16}, {0x30, 0}, {0x34, 0x0001FFC0}, {0x3C, 0x00080040}, {0x38, kCopy}});
    // 16x4 fill with four different pattern pixels.
    c.Blitter({{0x00, 0x110000}, {0x0C, 0}, {0x10, 0x0001FFF0}, {0x3C, 0x00040010}, {0x68, 0x11112222},
               {0x6C, 0x33334444}, {0x38, kFill}});
    // 32x2 pixel-mode byte fill with one pattern byte; the unread source stays.
    c.Blitter({{0x00, 0x120000}, {0x04, 0x00013018}, {0x0C, 0}, {0x10, 0x0001FFE0}, {0x28, 0x00020000},
               {0x3C, 0x00020020}, {0x68, 0x5A5A5A5A}, {0x6C, 0x5A5A5A5A}, {0x38, kFill}});
    // The second differing command.
    c.Blitter({{0x00, 0x130000}, {0x04, kPhrase16}, {0x0C, 0}, {0x10, 0x0001FFF0}, {0x28, kPhrase16}, {0x3C, 0x00040010},
               {0x68, 0x11112222}, {0x6C, 0x33334444}, {0x38, kFillHi}});
    return c.Finish();
}

class BlitCmp : public TempDirTest
{
protected:
    toolrun::Output Run(std::vector<std::string> args)
    {
        const std::string cart = Path("blits.j64");
        WriteFile(cart, BlitCart());
        args.insert(args.begin(), {"--system", dir, "--save", dir});
        args.push_back(cart);
        return toolrun::Run(testpaths::kBlitcmp, args);
    }
};

TEST_F(BlitCmp, CountsAndListsTheDifferingBlits)
{
    const toolrun::Output run = Run({"--fields", "3"});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Has("load ok"));
    EXPECT_TRUE(run.Has("blits total 4 differing 2 skipped 0"));
    EXPECT_TRUE(run.Has("LOG INFO [BLIT CMP] Command distribution of differing blits (2 unique patterns):"));
    EXPECT_TRUE(run.Has("LOG INFO   cmd=00010200 count=1 PATDSEL"));
    EXPECT_TRUE(run.Has("LOG INFO   cmd=20010200 count=1 PATDSEL"));
    EXPECT_EQ(run.Starting("LOG WARN [BLIT CMP] #").size(), 2u);
    EXPECT_TRUE(run.Has("LOG WARN [BLIT CMP] #2 DIFF cmd=00010200 dst=A1 base=110000 pix=16x4 sz=16bpp PATDSEL PHRASE "
                        "diff=128 bytes [110000-11019F]"));
    EXPECT_TRUE(run.Starting("LOG WARN [BLIT CMP V]").empty());
}

TEST_F(BlitCmp, WindowsFiltersAndVerboseDumps)
{
    struct Case
    {
        std::vector<std::string> args;
        const char *stats;
    } cases[] = {
        {{"--frames", "2:5"}, "blits total 4 differing 0 skipped 4"},
        {{"--cmd-mask", "20000000:20000000"}, "blits total 4 differing 1 skipped 3"},
        {{"--fast", "--frames", "2:2"}, "blits total 4 differing 0 skipped 4"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--fields", "2"});
        const toolrun::Output run = Run(args);
        EXPECT_EQ(run.exitCode, 0) << c.stats;
        EXPECT_TRUE(run.Has(c.stats)) << c.stats;
    }
    const toolrun::Output verbose = Run({"--verbose", "--cmd-mask", "20000000:20000000"});
    EXPECT_TRUE(verbose.Has("LOG WARN [BLIT CMP V] cmd=20010200 dst=A1 base=130000 frame=1"));
    EXPECT_EQ(verbose.Starting("LOG WARN [BLIT CMP V]   PX").size(), 48u) << "at most 48 pixel lines";
}

TEST_F(BlitCmp, BadArgumentsExitWithTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--frames", "5"}, {"--frames", "9:2"}, {"--cmd-mask", "xyz:1"}, {"--fields", "-1", "a.j64"},
        {"--bogus", "a.j64"}, {"a.j64", "b.j64"},
    };
    for (const auto &args : cases) {
        const toolrun::Output run = toolrun::Run(testpaths::kBlitcmp, args);
        EXPECT_EQ(run.exitCode, 2) << (args.empty() ? "" : args[0]);
    }
}

}  // namespace
