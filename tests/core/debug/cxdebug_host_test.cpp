// The debugger table's host: attaching, the breakpoints and the watchpoint it
// owns beside a GDB client's, halt requests and reasons as the host sees
// them in its pump, and a host halting the real core on the synthetic
// cartridge.
#include "debug/cxdebug.h"
#include "tests/core/debug/debug_target_fixture.h"
#include "tests/support/libretro_fixture.h"
#include "tests/support/synthetic_cart.h"

#include <vector>

namespace {

using debugtest::DebugTableTest;
using debugtest::RunFakeLoop;

// A host whose pump records each call, with the table's view of the halt,
// and answers from a script (the last answer repeats).
struct TableHost
{
    // One pump call as recorded: the target and PC the core passed in, plus what halt_reason and
    // halted_target reported while the pump was running.
    struct Call
    {
        int target;
        uint32_t pc;
        int haltReason;
        int haltedTarget;
    };
    // The script is indexed by call number and must not be empty, because Pump falls back to
    // answers.back() once the calls outrun it.
    explicit TableHost(std::vector<int> answers = {1}) : answers(std::move(answers)) {}

    // The size field carries sizeof(cx_debug_host), and attach checks it, so a copy with a smaller
    // size is refused. The user pointer is this, which is how the static Pump finds its object
    // again.
    cx_debug_host Record() { return cx_debug_host{sizeof(cx_debug_host), 0, this, Pump}; }
    int Attach()
    {
        // The record lives only in this frame, so a later pump that still reaches this host shows
        // that attach keeps its own copy.
        const cx_debug_host record = Record();
        return CXDebugIface()->attach(&record);
    }

    // The answer script: answer n goes to call n, and the last answer repeats.
    std::vector<int> answers;
    // Appended by Pump, one entry per halt, in the order the core called it.
    std::vector<Call> calls;

private:
    // Static so it fits the C callback type. It reads the halt state through the public table
    // while the halt is still in progress, which is how the tests see reasons from inside the
    // pump.
    static int Pump(void *user, int target, uint32_t pc)
    {
        auto *self = static_cast<TableHost *>(user);
        const cx_debug_iface *t = CXDebugIface();
        self->calls.push_back({target, pc, t->halt_reason(), t->halted_target()});
        // This is the zero-based index of this call. For the script {2, 1}, call 0 answers 2, call
        // 1 answers 1, and every later call answers back(), which is also 1.
        const size_t n = self->calls.size() - 1;
        return n < self->answers.size() ? self->answers[n] : self->answers.back();
    }
};

// Asks the target layer whether one particular owner (host or client) holds a breakpoint at this
// target and address.
bool HeldBy(uint32_t owner, uint32_t target, uint32_t address) { return GDBTargetBreakHeldBy(owner, target, address); }

TEST_F(DebugTableTest, AttachIsRefusedWithoutContentARecordOrAPumpAndWhileAttached)
{
    TableHost host;
    // Three variants of one valid record: the record itself, one with a size that is too short,
    // and one without a pump. Each variant is refused on its own.
    cx_debug_host record = host.Record();
    cx_debug_host shortRecord = record;
    // 16 is less than sizeof(cx_debug_host), so the table treats the record as too short.
    shortRecord.size = 16;
    cx_debug_host noPump = record;
    noPump.pump = nullptr;
    EXPECT_EQ(t.attach(nullptr), 0);
    EXPECT_EQ(t.attach(&shortRecord), 0);
    EXPECT_EQ(t.attach(&noPump), 0);
    CXDebugSetLoaded(0);
    EXPECT_EQ(t.attach(&record), 0) << "no content";
    CXDebugSetLoaded(1);
    EXPECT_EQ(CXDebugAttached(), 0);

    ASSERT_EQ(host.Attach(), 1);  // from a record that is gone after the call
    EXPECT_EQ(CXDebugAttached(), 1);
    EXPECT_EQ(t.attach(&record), 0) << "one host at a time";
    // The target layer holds the core's own record rather than the host's, and its pump is
    // CXDbgPump.
    const cx_debug_host *registered = GDBTargetGetDebugHost();
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->pump, CXDbgPump) << "the core's own record forwards to the host";
    // CXDbgPump is given a null user pointer and still reaches the attached host; it returns the
    // host's answer, 1 from the default script.
    EXPECT_EQ(CXDbgPump(nullptr, 1, 0xF03000), 1);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].target, 1);
    EXPECT_EQ(host.calls[0].pc, 0xF03000u);

    t.detach();
    EXPECT_EQ(CXDebugAttached(), 0);
    EXPECT_EQ(GDBTargetGetDebugHost(), nullptr);
    // After detach, CXDbgPump answers 1 by itself, and the host's call count stays at 1.
    EXPECT_EQ(CXDbgPump(nullptr, 0, 0), 1) << "without a host: resume";
    EXPECT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.Attach(), 1) << "attachable again";
}

TEST_F(DebugTableTest, BreakpointMirrorHoldsSixtyFourAddressesPerTarget)
{
    // Setting a breakpoint before any host is attached is refused.
    EXPECT_EQ(t.break_set(0, 0x1000), 0) << "no host";
    TableHost host;
    ASSERT_EQ(host.Attach(), 1);
    // Target 3 is refused; only targets 0, 1 and 2 appear in the accepted calls here.
    EXPECT_EQ(t.break_set(3, 0x1000), 0);
    EXPECT_EQ(t.break_set(0, 0x1000), 1);
    EXPECT_EQ(t.break_set(0, 0x1000), 1) << "already held";
    // gdbBp[0].count counts the distinct addresses armed on target 0, so setting an address a
    // second time takes no second slot.
    EXPECT_EQ(gdbBp[0].count, 1u) << "one slot";
    // Addresses 0x1002 to 0x107E, in steps of 2, fill slots 2 to 64.
    for (uint32_t i = 1; i < 64; i++)
        ASSERT_EQ(t.break_set(0, 0x1000 + 2 * i), 1) << i;
    EXPECT_EQ(t.break_set(0, 0x2000), 0) << "the 65th address";
    EXPECT_FALSE(HeldBy(GDB_OWNER_HOST, 0, 0x2000));
    EXPECT_EQ(t.break_set(1, 0xF03000), 1) << "each target has its own 64";
    EXPECT_EQ(t.break_clear(0, 0x1000), 1);
    EXPECT_EQ(t.break_set(0, 0x2000), 1) << "a freed slot is taken";
    // Clearing 0x1000 and then setting 0x2000 leaves target 0 at 64 armed addresses again.
    EXPECT_EQ(gdbArmed68K, 64);
}

TEST_F(DebugTableTest, BreakClearLeavesAGdbClientsBreakpoints)
{
    TableHost host;
    ASSERT_EQ(host.Attach(), 1);
    // The target layer's setter returns 0 on success, unlike the table's break_set, which returns
    // 1.
    ASSERT_EQ(GDBTargetBreakSetFor(GDB_OWNER_CLIENT, 0, 0x3000), 0);
    // Target 3 is refused here too. The clear on target 0 below returns 1 even though the host
    // holds nothing there.
    EXPECT_EQ(t.break_clear(3, 0x3000), 0);
    EXPECT_EQ(t.break_clear(0, 0x3000), 1) << "not the host's: nothing changes";
    EXPECT_TRUE(HeldBy(GDB_OWNER_CLIENT, 0, 0x3000));

    // Both hold one address: the host's clear drops its own hold only.
    ASSERT_EQ(t.break_set(0, 0x3000), 1);
    EXPECT_TRUE(HeldBy(GDB_OWNER_HOST, 0, 0x3000));
    EXPECT_EQ(t.break_clear(0, 0x3000), 1);
    EXPECT_FALSE(HeldBy(GDB_OWNER_HOST, 0, 0x3000));
    EXPECT_TRUE(HeldBy(GDB_OWNER_CLIENT, 0, 0x3000));
    // An address held by both owners occupies one slot, and it stays armed while either owner
    // still holds it.
    EXPECT_EQ(gdbBp[0].count, 1u);
}

TEST_F(DebugTableTest, DetachRemovesExactlyTheHostsBreakpointsAndWatchpoint)
{
    TableHost host;
    ASSERT_EQ(host.Attach(), 1);
    ASSERT_EQ(GDBTargetBreakSetFor(GDB_OWNER_CLIENT, 0, 0x4000), 0);
    ASSERT_EQ(GDBTargetBreakSetFor(GDB_OWNER_CLIENT, 2, 0xF1B010), 0);
    ASSERT_EQ(t.break_set(0, 0x4000), 1);  // shared with the client
    ASSERT_EQ(t.break_set(0, 0x4100), 1);
    ASSERT_EQ(t.break_set(1, 0xF03020), 1);
    // The client's read watch and the host's kind-1 watch merge on the same range, which gives the
    // combined mask 3.
    ASSERT_EQ(GDBTargetWatchMerge(GDB_OWNER_CLIENT, 0x2000, 2, GDB_WATCH_READ), 0);
    ASSERT_EQ(t.watch_set(0x2000, 2, 1), 1);
    EXPECT_EQ(gdbWatchKindMask, 3u);

    t.detach();
    EXPECT_TRUE(HeldBy(GDB_OWNER_CLIENT, 0, 0x4000));
    EXPECT_TRUE(HeldBy(GDB_OWNER_CLIENT, 2, 0xF1B010));
    EXPECT_FALSE(HeldBy(GDB_OWNER_HOST, 0, 0x4000));
    // Target 0 keeps only the client's 0x4000. Target 1 held only the host's 0xF03020, so it is
    // left empty.
    EXPECT_EQ(gdbBp[0].count, 1u);
    EXPECT_EQ(gdbBp[1].count, 0u);
    EXPECT_TRUE(gdbWatchArmed);
    // Detach drops only the host's kind from the merged watch mask.
    EXPECT_EQ(gdbWatchKindMask, (uint32_t)GDB_WATCH_READ) << "the client's kind stays";

    // A detach with nothing attached does nothing.
    t.detach();
    EXPECT_TRUE(HeldBy(GDB_OWNER_CLIENT, 0, 0x4000));
    EXPECT_TRUE(gdbWatchArmed);
}

TEST_F(DebugTableTest, WatchpointNeedsAKindAndMovesWithTheHost)
{
    // A watch set before any host is attached is refused.
    EXPECT_EQ(t.watch_set(0x2000, 4, 1), 0) << "no host";
    TableHost host;
    ASSERT_EQ(host.Attach(), 1);
    // Kind 4 alone carries neither bit of 3, so it is refused. Further down, 3|4 is accepted and
    // stored as mask 3.
    EXPECT_EQ(t.watch_set(0x2000, 4, 4), 0) << "neither read nor write";
    EXPECT_FALSE(gdbWatchArmed);
    EXPECT_EQ(t.watch_set(0x2000, 0, 1), 0) << "no length";
    ASSERT_EQ(t.watch_set(0x2000, 4, 3 | 4), 1);
    EXPECT_EQ(gdbWatchAddr, 0x2000u);
    EXPECT_EQ(gdbWatchKindMask, 3u);
    // A second set from the host replaces its own watch instead of being refused.
    ASSERT_EQ(t.watch_set(0x3000, 2, 1), 1) << "the host's own watch moves";
    EXPECT_EQ(gdbWatchAddr, 0x3000u);
    EXPECT_EQ(gdbWatchKindMask, 1u);
    t.watch_clear();
    EXPECT_FALSE(gdbWatchArmed);

    // A client's watch elsewhere refuses the host's, and the host's clear
    // leaves it.
    ASSERT_EQ(GDBTargetWatchMerge(GDB_OWNER_CLIENT, 0x5000, 2, GDB_WATCH_WRITE), 0);
    // The client already watches 0x5000, so the host's request for another range is refused.
    EXPECT_EQ(t.watch_set(0x2000, 2, 1), 0);
    t.watch_clear();
    EXPECT_TRUE(gdbWatchArmed);
    EXPECT_EQ(gdbWatchAddr, 0x5000u);
}

TEST_F(DebugTableTest, HaltNextAndHaltReasonsAsTheHostSeesThem)
{
    EXPECT_EQ(t.halt_reason(), 0);
    EXPECT_EQ(t.halted_target(), -1);
    t.halt_next(0);
    // halt_next without a host arms nothing.
    EXPECT_EQ(gdbArmed68K, 0) << "no host: nothing armed";

    // Break, then a step, then a breakpoint, then a watch hit.
    TableHost host({2, 1});
    ASSERT_EQ(host.Attach(), 1);
    // This arms a halt on target 2's next instruction, which shows up as gdbArmedDSP becoming 1.
    t.halt_next(2);
    EXPECT_EQ(gdbArmedDSP, 1);
    // The halt at 0xF1B000 reports reason 3, the step halt at 0xF1B002 reports reason 2, and
    // 0xF1B004 runs without halting.
    RunFakeLoop(2, {0xF1B000, 0xF1B002, 0xF1B004});
    ASSERT_EQ(t.break_set(0, 0x5008), 1);
    // Of the three PCs, only 0x5008 is a breakpoint, and it halts with reason 1.
    RunFakeLoop(0, {0x5004, 0x5008, 0x500A});
    ASSERT_EQ(t.watch_set(0x2000, 2, 1), 1);
    // A simulated kind-1 hit on the watched range. The next pump reports the watched address,
    // 0x2000, as its pc, with reason 4.
    GDBMemWatchHit(0x2000, 2, 1);
    RunFakeLoop(0, {0x500C});

    struct Want { int target; uint32_t pc; int reason; };
    const Want want[] = {{2, 0xF1B000, 3}, {2, 0xF1B002, 2}, {0, 0x5008, 1}, {0, 0x2000, 4}};
    ASSERT_EQ(host.calls.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(host.calls[i].target, want[i].target) << i;
        EXPECT_EQ(host.calls[i].pc, want[i].pc) << i;
        EXPECT_EQ(host.calls[i].haltReason, want[i].reason) << i;
        EXPECT_EQ(host.calls[i].haltedTarget, want[i].target) << i;
    }
    // Once each pump has returned, the table reports no reason and target -1 again.
    EXPECT_EQ(t.halt_reason(), 0) << "resumed";
    EXPECT_EQ(t.halted_target(), -1);
}

TEST_F(DebugTableTest, PumpAnsweringThreeDetachesTheHost)
{
    TableHost host({3});
    ASSERT_EQ(host.Attach(), 1);
    ASSERT_EQ(t.break_set(0, 0x6000), 1);
    ASSERT_EQ(t.watch_set(0x2000, 2, 1), 1);
    // RunFakeLoop returns the PCs it executed. Both visits to 0x6000 run, but only the first one
    // halts.
    const std::vector<uint32_t> ran = RunFakeLoop(0, {0x6000, 0x6000});
    EXPECT_EQ(ran.size(), 2u);
    ASSERT_EQ(host.calls.size(), 1u) << "the breakpoint went with the host";
    EXPECT_EQ(CXDebugAttached(), 0);
    EXPECT_EQ(gdbBp[0].count, 0u);
    EXPECT_FALSE(gdbWatchArmed);
    EXPECT_EQ(GDBTargetGetDebugHost(), nullptr);
}

// The mirror alone would report a breakpoint the debug targets lost (their
// tables reset under the host) as set, and it would never fire.
TEST_F(DebugTableTest, BreakSetArmsAMirroredAddressTheTargetsLost)
{
    TableHost host;
    ASSERT_EQ(host.Attach(), 1);
    ASSERT_EQ(t.break_set(0, 0x7000), 1);
    // The mirror still lists 0x7000, so break_set has to re-arm it in the target tables rather
    // than answer "already held".
    GDBTargetOpen();  // the stub reopened: every table starts over
    ASSERT_FALSE(HeldBy(GDB_OWNER_HOST, 0, 0x7000));
    ASSERT_EQ(gdbArmed68K, 0);
    EXPECT_EQ(t.break_set(0, 0x7000), 1);
    EXPECT_TRUE(HeldBy(GDB_OWNER_HOST, 0, 0x7000));
    EXPECT_EQ(gdbArmed68K, 1);
    RunFakeLoop(0, {0x7000});
    EXPECT_EQ(host.calls.size(), 1u) << "and it fires";
    EXPECT_EQ(t.break_clear(0, 0x7000), 1);
    // Clearing disarms the address in the target table as well as in the mirror.
    EXPECT_EQ(gdbArmed68K, 0);
}

TEST_F(DebugTableTest, ResetForgetsTheHostButLeavesTheTargetsBreakpoints)
{
    TableHost host;
    ASSERT_EQ(host.Attach(), 1);
    ASSERT_EQ(t.break_set(0, 0x7100), 1);
    // A non-zero frame count, set so the test can show that the reset zeroes it.
    cxDebugFrame = 3;
    CXDebugReset();
    EXPECT_EQ(CXDebugAttached(), 0);
    EXPECT_EQ(GDBTargetGetDebugHost(), nullptr);
    EXPECT_EQ(t.frame(), 0u);
    // The reset forgets the host while target 0's table still holds the host-owned breakpoint.
    EXPECT_TRUE(HeldBy(GDB_OWNER_HOST, 0, 0x7100)) << "closing the targets removes those";
    EXPECT_EQ(t.peek(0, nullptr, 1), -4) << "nothing loaded";
}

// ---------------------------------------------------------------------------
// The real core

class DebugTableCoreTest : public libretrotest::LibretroTest
{
};

TEST_F(DebugTableCoreTest, PeekReadsTheCartridgeAndAHostHaltsAtItsBreakpoint)
{
    START_WITH_CART();
    const cx_debug_iface *t = CXDebugIface();
    // kProgram is compared as big-endian 16-bit words, so n bytes are peeked and n / 2 words are
    // checked.
    const size_t n = sizeof synthcart::kProgram;
    std::vector<uint8_t> program(n);
    // peek returns the number of bytes copied out of the cartridge at kCode.
    ASSERT_EQ(t->peek(synthcart::kCode, program.data(), (uint32_t)n), (int)n);
    for (size_t i = 0; i < n / 2; i++)
        ASSERT_EQ(GetBE16(&program[2 * i]), synthcart::kProgram[i]) << i;

    TableHost host({3});  // detach at the first halt, or the loop halts all field
    ASSERT_EQ(host.Attach(), 1);
    // A breakpoint in cartridge space on target 0. The single retro_run below meets it once, with
    // reason 1.
    ASSERT_EQ(t->break_set(0, 0x80200E), 1);
    retro_run();
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].target, 0);
    EXPECT_EQ(host.calls[0].pc, 0x80200Eu);
    EXPECT_EQ(host.calls[0].haltReason, 1);
    EXPECT_EQ(host.calls[0].haltedTarget, 0);
    EXPECT_EQ(CXDebugAttached(), 0);
    // The counter in main RAM reached 1, so the rest of the field ran after the host detached at
    // its halt.
    EXPECT_EQ(GetBE16(jaguarMainRAM + synthcart::kCounter), 1u) << "the field ran on";
    // One retro_run advances the table's frame count from 0 to 1.
    EXPECT_EQ(t->frame(), 1u);
}

}  // namespace
