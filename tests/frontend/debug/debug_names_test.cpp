/*
 * Checks the lookup helpers that name halt reasons and targets, map an address to the processor
 * whose range holds it, decide whether a breakpoint may sit at an address, and keep or drop a
 * picked symbol file when the content changes. Each table-driven test streams its input into the
 * failure message, so a failing row names itself.
 */
#include "debug/debug_session.h"
#include "debug/symbols.h"

#include <gtest/gtest.h>

namespace {

TEST(DebugNames, Reasons)
{
    // Codes 1 to 4 have names, while 0, 5 and -1 all give the empty string, so both edges of the
    // range are probed.
    const struct {
        int32_t reason;
        const char *name;
    } cases[] = {{1, "breakpoint"}, {2, "step"}, {3, "break"}, {4, "watchpoint"}, {0, ""}, {5, ""}, {-1, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(cx::dbgReasonName(c.reason), c.name) << c.reason;
}

TEST(DebugNames, Targets)
{
    const struct {
        int32_t target;
        const char *name;
    } cases[] = {{0, "68000"}, {1, "GPU"}, {2, "DSP"}, {3, "?"}, {-1, "?"}};
    for (const auto &c : cases)
        EXPECT_EQ(cx::dbgTargetName(c.target), c.name) << c.target;
}

TEST(Symbols, TargetOfAnAddress)
{
    const struct {
        uint32_t address;
        int target;
    } cases[] = {
        {0xF02FFF, 0}, {0xF03000, 1}, {0xF03FFF, 1}, {0xF04000, 0}, {0xF1AFFF, 0},
        {0xF1B000, 2}, {0xF1CFFF, 2}, {0xF1D000, 0}, {0x802000, 0}, {0x000000, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::symbolTarget(c.address), c.target) << std::hex << c.address;
}

TEST(Symbols, CanBreakOnEvenAddressesBelow16MiB)
{
    const struct {
        uint32_t address;
        bool ok;
    } cases[] = {
        {0x000000, true}, {0x802000, true}, {0xFFFFFE, true}, {0x802001, false},
        {0x1000000, false}, {0xFF000000, false}, {0x80000000, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::symbolCanBreak(c.address), c.ok) << std::hex << c.address;
}

TEST(Symbols, PickedFileStaysAcrossContentOnlyWhenSticky)
{
    cx::SymbolStore store;
    store.setPicked("/p/prog.cof", true);
    store.setContent("/p/game.abs");
    EXPECT_EQ(store.picked, "/p/prog.cof");
    store.setPicked("/p/other.cof", false);
    // stale is cleared by hand so that the next setContent is seen to set it even when the pick is
    // kept.
    store.stale = false;
    store.setContent("/p/game.abs");
    EXPECT_EQ(store.picked, "/p/other.cof") << "a reload of the same program keeps the pick";
    EXPECT_TRUE(store.stale);
    store.setContent("/p/next.abs");
    EXPECT_TRUE(store.picked.empty());
    EXPECT_TRUE(store.stale);
}

}  // namespace
