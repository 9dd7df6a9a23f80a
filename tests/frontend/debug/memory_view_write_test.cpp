// The write policy of the memory tools over the console's region list, with
// register writes off and on and its exact refusal texts; the planner that
// puts palette bytes into both colour tables; and writes through the
// session over the fake debugger table (jobs run inline): a refused write
// pokes nothing, a poke the core refuses ends the write with its text.
#include "debug/debug_session.h"
#include "debug/memory_view_policy.h"
#include "debug/memory_view_write.h"

#include "tests/frontend/debug/console_regions.h"
#include "tests/frontend/debug/fake_debug_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Refusal texts shared by several cases below and by the session write tests.
const char kMvHwTom[] = "TOM regs are hardware registers: tick \"Allow register writes\" to edit them";
const char kMvPalette[] = "editing the palette (CLUT) needs \"Allow register writes\"";
const char kMvButch[] = "BUTCH ($DFFF00-$DFFFFF) is never writable: the CD-ROM registers have side effects";
const char kMv24Bit[] = "the write leaves the Jaguar's 24-bit address space";

struct MvPolicyCase {
    uint32_t address;
    uint32_t length;
    bool registerWrites;
    // -1 outside the map or the 24-bit bus, -2 blocked or needing the register permission, -3
    // read-only.
    int code; // 0: allowed
    const char *message;
};

// Each case checks the answer, the code and the exact text together. The cases show blocked
// registers refused even with the permission, and a range touching a blocked word refused for that
// word first, with or without the permission. A range touching LTXD and RTXD names LTXD.
TEST(MemoryViewPolicy, EveryRegionOfTheConsoleWithRegisterWritesOffAndOn)
{
    const MvPolicyCase cases[] = {
        // DRAM, LBUF, GPU RAM and DSP RAM are written either way.
        {0x000000, 4, false, 0, ""},
        {0x1FFFFC, 4, true, 0, ""},
        {0xF00800, 16, false, 0, ""},
        {0xF03000, 4, false, 0, ""},
        {0xF1B000, 0x2000, true, 0, ""},
        // ROM and the CD registers never.
        {0x800000, 2, false, -3, "Cartridge is read-only (ROM)"},
        {0xDFFEFF, 1, true, -3, "Cartridge is read-only (ROM)"},
        {0xDFFF00, 1, false, -2, kMvButch},
        {0xDFFFFF, 1, true, -2, kMvButch},
        {0xE00000, 1, false, -3, "BIOS is read-only (ROM)"},
        {0xE1FFFF, 1, true, -3, "BIOS is read-only (ROM)"},
        // Register spaces only with the permission, and never their blocked words.
        {0xF00000, 1, false, -2, kMvHwTom},
        {0xF00000, 1, true, 0, ""},
        {0xF00000, 64, true, -2, "OLP ($F00020) is never written from here: it is the Object Processor's list pointer"},
        {0xF00000, 64, false, -2, "OLP ($F00020) is never written from here: it is the Object Processor's list pointer"},
        {0xF00023, 1, true, -2, "OLP ($F00020) is never written from here: it is the Object Processor's list pointer"},
        {0xF00024, 1, true, 0, ""},
        {0xF0201C, 4, false, -2,
         "GPU/blitter regs are hardware registers: tick \"Allow register writes\" to edit them"},
        {0xF0201C, 4, true, 0, ""},
        {0xF0223A, 4, true, -2, "B_CMD ($F02238) is never written from here: writing it starts a blit"},
        {0xF02110, 8, true, -2, "G_CTRL ($F02114) is never written from here: writing it starts or stops the GPU"},
        {0xF10000, 2, false, -2, "JERRY regs are hardware registers: tick \"Allow register writes\" to edit them"},
        {0xF10000, 2, true, 0, ""},
        {0xF1A114, 1, true, -2, "D_CTRL ($F1A114) is never written from here: writing it starts or stops the DSP"},
        {0xF1A148, 4, true, -2, "LTXD ($F1A148) is never written from here: writing it transmits on the serial port"},
        {0xF1A14C, 2, true, -2, "RTXD ($F1A14C) is never written from here: writing it transmits on the serial port"},
        {0xF1A140, 0x10, true, -2,
         "LTXD ($F1A148) is never written from here: writing it transmits on the serial port"},
        // The palette only with the permission.
        {0xF00400, 1, false, -2, kMvPalette},
        {0xF007FF, 1, false, -2, kMvPalette},
        {0xF00400, 0x400, true, 0, ""},
        // A write that crosses regions is checked in each of them.
        {0xF003FE, 4, false, -2, kMvHwTom},
        {0xF007FE, 4, false, -2, kMvPalette},
        {0xF007FE, 4, true, 0, ""},
        // Outside the map and the bus.
        {0x200000, 1, true, -1, "$200000 is not mapped to anything"},
        {0x1FFFFF, 2, true, -1, "$200000 is not mapped to anything"},
        {0xF04000, 1, true, -1, "$F04000 is not mapped to anything"},
        {0xFFFFFF, 1, true, -1, "$FFFFFF is not mapped to anything"},
        {0xFFFFFF, 2, true, -1, kMv24Bit},
        {0x1000000, 1, true, -1, kMv24Bit},
        {0xFFFFFFFFu, 2, true, -1, kMv24Bit},
        {0x1000, 0, true, -1, kMv24Bit},
    };
    for (const MvPolicyCase &c : cases) {
        const cx::memview::WriteDecision decision =
            cx::memview::decideWrite(memview_test::consoleRegions(), c.address, c.length, c.registerWrites);
        // 64 bytes hold the longest label this format can produce.
        char where[64];
        snprintf(where, sizeof where, "$%06X length %u %s register writes", (unsigned)c.address,
                 (unsigned)c.length, c.registerWrites ? "with" : "without");
        EXPECT_EQ(decision.allowed, c.code == 0) << where;
        EXPECT_EQ(decision.code, c.code) << where;
        EXPECT_EQ(decision.message, c.message) << where;
    }
}

// A region without a name uses "region" in every message, and the never-writable text prints the
// region's first and last byte.
TEST(MemoryViewPolicy, ARegionWithoutANameIsCalledRegion)
{
    const std::vector<cx_debug_region> regions = {
        {nullptr, 0x0000, 0x100, CX_DEBUG_REGION_REGISTERS, 0},
        {nullptr, 0x0100, 0x100, CX_DEBUG_REGION_ROM, 0},
        {nullptr, 0x0200, 0x100, CX_DEBUG_REGION_NEVER_WRITABLE, 0},
    };
    EXPECT_EQ(cx::memview::decideWrite(regions, 0x10, 1, false).message,
              "region are hardware registers: tick \"Allow register writes\" to edit them");
    EXPECT_EQ(cx::memview::decideWrite(regions, 0x110, 1, true).message, "region is read-only (ROM)");
    EXPECT_EQ(cx::memview::decideWrite(regions, 0x210, 1, true).message,
              "region ($000200-$0002FF) is never writable: the CD-ROM registers have side effects");
}

// blockedRegisterAt returns the first table row whose four bytes overlap the range from address to
// address plus length, or nullptr; the end is exclusive, so $F02234 with length 4 stops just short
// of $F02238.
TEST(MemoryViewPolicy, TheBlockedTableAndItsOverlapRule)
{
    int count = 0;
    const cx::memview::BlockedRegister *rows = cx::memview::blockedRegisters(count);
    ASSERT_EQ(count, 6);
    const char *names[] = {"B_CMD", "G_CTRL", "D_CTRL", "OLP", "LTXD", "RTXD"};
    for (int i = 0; i < count; ++i) {
        EXPECT_STREQ(rows[i].name, names[i]);
        EXPECT_EQ(rows[i].length, 4u);
    }
    EXPECT_EQ(cx::memview::blockedRegisterAt(0xF02234, 4), nullptr) << "ends just before B_CMD";
    EXPECT_EQ(cx::memview::blockedRegisterAt(0xF0223C, 4), nullptr) << "starts just after B_CMD";
    EXPECT_EQ(cx::memview::blockedRegisterAt(0xF02238, 0), nullptr) << "an empty range touches nothing";
    // $F02235 with length 4 reaches $F02238, B_CMD's first byte.
    EXPECT_STREQ(cx::memview::blockedRegisterAt(0xF02235, 4)->name, "B_CMD");
    // $F1A14B with length 2 touches LTXD's last byte and RTXD's first; LTXD comes first in the
    // table.
    EXPECT_STREQ(cx::memview::blockedRegisterAt(0xF1A14B, 2)->name, "LTXD") << "the first row in table order";
    EXPECT_STREQ(cx::memview::blockedRegisterAt(0xF00000, 0x1000000)->name, "B_CMD");
    // The end of this range lies past 4 GiB; it is not wrapped to a low address that could overlap
    // a row.
    EXPECT_EQ(cx::memview::blockedRegisterAt(0xFFFFFFFFu, 0xFFFFFFFFu), nullptr) << "no wrap at 4 GiB";
}

// Flattens each operation to its address and bytes so a whole plan can be compared in one
// expectation.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> MvPieces(const std::vector<cx::memview::WriteOp> &ops)
{
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> out;
    for (const cx::memview::WriteOp &op : ops)
        out.push_back({op.address, op.bytes});
    return out;
}

// The palette spans $F00400-$F007FF as two $200-byte tables, and each palette byte is also written
// at the same offset in the other table. Writing four bytes at $F005FE covers table A's offsets
// $1FE and $1FF and table B's offsets 0 and 1, so copies go to $F007FE and $F00400, with all
// pieces in ascending address order.
TEST(MemoryViewPlan, PaletteBytesGoIntoBothTablesInAscendingPieces)
{
    const uint8_t four[] = {1, 2, 3, 4};
    using Pieces = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;
    EXPECT_EQ(MvPieces(cx::memview::planWrite(0xF005FE, four, 4)),
              (Pieces{{0xF00400, {3, 4}}, {0xF005FE, {1, 2, 3, 4}}, {0xF007FE, {1, 2}}}));
    EXPECT_EQ(MvPieces(cx::memview::planWrite(0xF00610, four, 2)), (Pieces{{0xF00410, {1, 2}}, {0xF00610, {1, 2}}}));
    EXPECT_EQ(MvPieces(cx::memview::planWrite(0x1000, four, 4)), (Pieces{{0x1000, {1, 2, 3, 4}}}));
    // The two bytes before $F00400 are registers and get no copy; only the two palette bytes are
    // repeated at $F00600.
    EXPECT_EQ(MvPieces(cx::memview::planWrite(0xF003FE, four, 4)), (Pieces{{0xF003FE, {1, 2, 3, 4}}, {0xF00600, {3, 4}}}))
        << "register bytes stay where they are";
    EXPECT_TRUE(cx::memview::planWrite(0x1000, four, 0).empty());

    // A whole palette written at once: table B's bytes replace table A's.
    std::vector<uint8_t> both(0x400);
    for (size_t i = 0; i < both.size(); ++i)
        both[i] = (uint8_t)i;
    const auto pieces = cx::memview::planWrite(0xF00400, both.data(), (uint32_t)both.size());
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].address, 0xF00400u);
    ASSERT_EQ(pieces[0].bytes.size(), 0x400u);
    // Both halves of the single piece hold table B's bytes, so offset 0 and offset $200 both carry
    // both[0x200].
    EXPECT_EQ(pieces[0].bytes[0], both[0x200]);
    EXPECT_EQ(pieces[0].bytes[0x200], both[0x200]);
}

// Pokes as the fake core saw them.
std::vector<std::pair<uint32_t, uint32_t>> g_mvPokes;
// When nonzero, a poke at g_mvPokeRefusedAt returns this code instead of reaching the fake core.
int g_mvPokeAnswer = 0; // 0: the fake core's own answer
// An address no piece in these tests uses, so by default nothing is refused.
uint32_t g_mvPokeRefusedAt = 0xFFFFFFFFu;
int (*g_mvFakePoke)(uint32_t, const uint8_t *, uint32_t, uint32_t) = nullptr;

// Each poke is recorded before any refusal, so the log also counts the refused piece.
int MvRecordingPoke(uint32_t address, const uint8_t *bytes, uint32_t count, uint32_t flags)
{
    g_mvPokes.push_back({address, count});
    if (g_mvPokeAnswer && address == g_mvPokeRefusedAt)
        return g_mvPokeAnswer;
    return g_mvFakePoke(address, bytes, count, flags);
}

// A session with a game running over the fake table, whose memory covers
// the whole bus and whose region list is the console's.
class MemoryViewWriteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fakedebug::reset();
        // 16 MiB of memory covers the whole 24-bit bus, so register and palette addresses have
        // real bytes to land in.
        fakedebug::state().memory.assign(0x1000000, 0);
        g_mvPokes.clear();
        g_mvPokeAnswer = 0;
        g_mvPokeRefusedAt = 0xFFFFFFFFu;
        // Saved before the swap on the next line; after it the table's entry is MvRecordingPoke
        // itself.
        g_mvFakePoke = fakedebug::state().table.poke;
        fakedebug::state().table.poke = MvRecordingPoke;
        session.setIface(&fakedebug::state().table);
        session.setContentLoaded(true);
        // writeBytes decides with the session's cached region list, so the console map is placed
        // there directly.
        session.regionCache = memview_test::consoleRegions();
    }
    void TearDown() override { fakedebug::reset(); }

    uint8_t At(uint32_t address) const { return fakedebug::state().memory[address]; }

    cx::DebugSession session;
};

TEST_F(MemoryViewWriteTest, AnAllowedWritePokesEveryPieceAndReturnsTheLength)
{
    std::string message = "old";
    const uint8_t bytes[] = {0xDE, 0xAD, 0xBE, 0xEF};
    // Success returns the length written and clears the message; a write inside DRAM is one poke.
    EXPECT_EQ(cx::memview::writeBytes(session, 0x1000, bytes, 4, &message), 4);
    EXPECT_EQ(message, "");
    EXPECT_EQ(At(0x1000), 0xDE);
    EXPECT_EQ(At(0x1003), 0xEF);
    EXPECT_EQ(g_mvPokes, (std::vector<std::pair<uint32_t, uint32_t>>{{0x1000, 4}}));
    EXPECT_EQ(fakedebug::state().lastPokeFlags, 0u) << "register writes off";

    session.allowRegisterWrites = true;
    g_mvPokes.clear();
    // With the permission the palette write becomes three pokes in ascending order, and each one
    // carries flag 1.
    EXPECT_EQ(cx::memview::writeBytes(session, 0xF005FE, bytes, 4, &message), 4);
    EXPECT_EQ(g_mvPokes, (std::vector<std::pair<uint32_t, uint32_t>>{{0xF00400, 2}, {0xF005FE, 4}, {0xF007FE, 2}}));
    EXPECT_EQ(At(0xF005FE), 0xDE);
    EXPECT_EQ(At(0xF005FF), 0xAD);
    EXPECT_EQ(At(0xF007FE), 0xDE) << "table B holds table A's bytes";
    EXPECT_EQ(At(0xF00600), 0xBE);
    EXPECT_EQ(At(0xF00401), 0xEF) << "table A holds table B's bytes";
    EXPECT_EQ(fakedebug::state().lastPokeFlags, 1u);
    EXPECT_EQ(cx::memview::writeBytes(session, 0x2000, bytes, 2), 2) << "the message is optional";
}

// The policy is decided before any poke, so each refused write returns its code and text and the
// fake core sees nothing.
TEST_F(MemoryViewWriteTest, ARefusedWritePokesNothing)
{
    std::string message;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    struct {
        uint32_t address, length;
        bool allow;
        int code;
        const char *message;
    } cases[] = {
        {0x1FFFFF, 2, true, -1, "$200000 is not mapped to anything"},
        {0xF00400, 1, false, -2, kMvPalette},
        {0xF0223A, 4, true, -2, "B_CMD ($F02238) is never written from here: writing it starts a blit"},
        {0x800000, 1, true, -3, "Cartridge is read-only (ROM)"},
        {0xFFFFFF, 2, true, -1, kMv24Bit},
    };
    for (const auto &c : cases) {
        session.allowRegisterWrites = c.allow;
        EXPECT_EQ(cx::memview::writeBytes(session, c.address, bytes, c.length, &message), c.code) << c.message;
        EXPECT_EQ(message, c.message);
    }
    EXPECT_TRUE(g_mvPokes.empty());
    // The first byte of the $1FFFFF write lies in DRAM and would be writable alone; refusing the
    // whole write leaves it at 0.
    EXPECT_EQ(At(0x1FFFFF), 0) << "the part inside DRAM stays unwritten";
}

// A session without a game, or in hardcore mode, refuses with -4 and its own reason before the
// policy is asked, for writeBytes and writeCell alike.
TEST_F(MemoryViewWriteTest, ADisabledSessionAnswersMinusFourWithItsReason)
{
    std::string message;
    const uint8_t byte = 7;
    session.setContentLoaded(false);
    EXPECT_EQ(cx::memview::writeBytes(session, 0x1000, &byte, 1, &message), -4);
    EXPECT_EQ(message, "No game is running");
    session.setContentLoaded(true);
    session.setHardcore(true);
    EXPECT_EQ(cx::memview::writeCell(session, 0x1000, 1, 7, &message), -4);
    EXPECT_EQ(message, "Disabled while RetroAchievements hardcore mode is on");
    EXPECT_TRUE(g_mvPokes.empty());
}

TEST_F(MemoryViewWriteTest, ACoreRefusalEndsTheWriteWithItsText)
{
    std::string message;
    const uint8_t bytes[] = {9, 8, 7, 6};
    session.allowRegisterWrites = true;
    // The first piece goes to $F00400; the refusal hits the second, at $F005FE.
    g_mvPokeAnswer = -4; // the game closed meanwhile, before the second piece
    g_mvPokeRefusedAt = 0xF005FE;
    EXPECT_EQ(cx::memview::writeBytes(session, 0xF005FE, bytes, 4, &message), -4);
    EXPECT_EQ(message, cx::DebugSession::errorText(-4));
    EXPECT_EQ(message, "no game is running");
    // Two pokes were recorded: the written first piece and the refused second one.
    EXPECT_EQ(g_mvPokes.size(), 2u) << "the third piece is never poked";
    // bytes[2], which is 7, goes to table A's offset 0 at $F00400 and stays written after the
    // refusal.
    EXPECT_EQ(At(0xF00400), 7) << "the piece before stays written";
    EXPECT_EQ(At(0xF007FE), 0);

    g_mvPokeAnswer = -2;
    g_mvPokeRefusedAt = 0x3000;
    EXPECT_EQ(cx::memview::writeCell(session, 0x3000, 2, 0x1234, &message), -2);
    EXPECT_EQ(message, cx::DebugSession::errorText(-2));
}

// Widths 1, 2 and 4 are accepted; any other width returns -1 before the message is touched or
// anything is poked.
TEST_F(MemoryViewWriteTest, CellsAreWrittenBigEndianInWidthsOneTwoAndFour)
{
    std::string message = "kept";
    EXPECT_EQ(cx::memview::writeCell(session, 0x100, 3, 0x123456, &message), -1);
    EXPECT_EQ(message, "kept") << "a bad width leaves the message as it was";
    EXPECT_EQ(cx::memview::writeCell(session, 0x100, 0, 1, &message), -1);
    EXPECT_TRUE(g_mvPokes.empty());

    EXPECT_EQ(cx::memview::writeCell(session, 0x100, 4, 0x89ABCDEFu, &message), 4);
    EXPECT_EQ(message, "");
    EXPECT_EQ(At(0x100), 0x89);
    EXPECT_EQ(At(0x103), 0xEF);
    // Only the low two bytes of 0xFFFF1234 are written, high byte first: $12 then $34.
    EXPECT_EQ(cx::memview::writeCell(session, 0x200, 2, 0xFFFF1234u, &message), 2);
    EXPECT_EQ(At(0x200), 0x12);
    EXPECT_EQ(At(0x201), 0x34);
    EXPECT_EQ(At(0x202), 0) << "only the low width bytes";
    // At width 1 only the low byte of 0x1AB, $AB, is written.
    EXPECT_EQ(cx::memview::writeCell(session, 0x300, 1, 0x1AB, &message), 1);
    EXPECT_EQ(At(0x300), 0xAB);
}

}  // namespace
