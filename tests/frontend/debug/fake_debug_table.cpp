/*
 * Implements every slot of the debugger table as a plain function over one process-wide State. A
 * test scripts the answers by writing fields of state() and reads back counters of what the
 * front-end called. reset() refills the table's function pointers and returns every field to its
 * default, and resetAsConsole() adds the console's region list over a memory of a chosen size.
 * haltLoop stands in for the core's blocking halt by calling the pump of the host that attach
 * stored. stopHaltLoops and joinHaltLoop let a test end such a loop when the pump never lets go. A
 * default State holds an empty table and no memory, so reset() has to run before &state().table is
 * handed over.
 */
#include "tests/frontend/debug/fake_debug_table.h"

#include "tests/frontend/debug/console_regions.h"
#include "tests/support/bounded_wait.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace fakedebug {

namespace {

// The one state that every slot reads and writes; state() hands out a reference to it.
State g_state;

// True when [address, address + count) lies wholly in memory. Comparing count with size - address,
// and only after address < size holds, avoids the overflow that address + count could reach. With
// 2 MiB of memory, address 0x1FFFFF passes with count 1 and fails with count 2, and a count of 0
// always fails.
bool inMemory(uint32_t address, uint32_t count)
{
    const size_t size = g_state.memory.size();
    return count > 0 && address < size && count <= size - address;
}

// A scripted list, when set, is indexed directly. Otherwise each index below regionCount gets the
// same single region over the whole of memory, so regionCount 0 gives no regions and 2 gives the
// DRAM region twice.
int region(uint32_t index, cx_debug_region *out)
{
    if (!out)
        return 0;
    if (!g_state.regions.empty()) {
        if (index >= g_state.regions.size())
            return 0;
        *out = g_state.regions[index];
        return 1;
    }
    if ((int)index >= g_state.regionCount)
        return 0;
    *out = {"DRAM", 0, (uint32_t)g_state.memory.size(), CX_DEBUG_REGION_RAM, 0};
    return 1;
}

// The call is counted and onPeek runs before any check. A test blocked in onPeek therefore already
// sees the raised count, even for a read that will fail. The answer is the byte count, or -1.
int peek(uint32_t address, uint8_t *out, uint32_t count)
{
    g_state.peekCalls.fetch_add(1);
    if (g_state.onPeek)
        g_state.onPeek();
    if (!out || !inMemory(address, count))
        return -1;
    memcpy(out, g_state.memory.data() + address, count);
    return (int)count;
}

// The flags are recorded and the call counted before the range check, so a refused write still
// updates lastPokeFlags. After reset it reads 0xFFFFFFFF until the first poke.
int poke(uint32_t address, const uint8_t *bytes, uint32_t count, uint32_t flags)
{
    g_state.lastPokeFlags = flags;
    g_state.pokeCalls.fetch_add(1);
    if (!bytes || !inMemory(address, count))
        return -1;
    memcpy(g_state.memory.data() + address, bytes, count);
    return (int)count;
}

// Only targets 0 to 2 are valid. The registers are copied out even when regsAnswer is scripted to
// 0, so a caller that ignores the answer still sees them.
int getRegs(int target, cx_debug_regs *out)
{
    if (target < 0 || target > 2 || !out)
        return 0;
    *out = g_state.regs[target];
    return g_state.regsAnswer;
}

// Only target 0 and its eight d registers can be written; any other target or index answers 0 and
// changes nothing.
int setReg(int target, int index, uint32_t value)
{
    if (target != 0 || index < 0 || index > 7)
        return 0;
    g_state.regs[0].d[index] = value;
    return 1;
}

// A line is found only at its exact address. snprintf cuts the text to capacity - 1 characters and
// terminates it. The length is written only when bytes is given.
int disasmRisc(int, uint32_t address, char *text, int capacity, uint32_t *bytes)
{
    const auto found = g_state.lines.find(address);
    if (found == g_state.lines.end() || !text || capacity <= 0)
        return 0;
    snprintf(text, (size_t)capacity, "%s", found->second.first.c_str());
    if (bytes)
        *bytes = found->second.second;
    return 1;
}

// Every call is counted, refused ones too. An attachAnswer of 0 refuses and keeps any earlier
// host. Any other value stores a copy of the host, whose pump haltLoop calls, and is passed back
// as the answer.
int attach(const cx_debug_host *host)
{
    g_state.attachCalls.fetch_add(1);
    if (!host || g_state.attachAnswer == 0)
        return 0;
    g_state.host = *host;
    g_state.attached.store(true);
    return g_state.attachAnswer;
}

void detach(void)
{
    // Counted even when nothing is attached; haltLoop also calls this when the pump answers 3.
    g_state.detachCalls.fetch_add(1);
    g_state.attached.store(false);
    // The host's breakpoints and watch go with it, as in the core.
    g_state.breakpoints.clear();
    g_state.watchOn = false;
}

// A breakAnswer of 0 refuses after counting. Setting the same target and address twice keeps one
// entry in the set, so a single breakClear removes it.
int breakSet(uint32_t target, uint32_t address)
{
    g_state.breakSetCalls.fetch_add(1);
    if (g_state.breakAnswer == 0)
        return 0;
    g_state.breakpoints.insert({target, address});
    return 1;
}

// Answers 1 only when that exact target and address pair was set.
int breakClear(uint32_t target, uint32_t address)
{
    return g_state.breakpoints.erase({target, address}) ? 1 : 0;
}

void haltNext(int)
{
    g_state.haltNextCalls.fetch_add(1);
}

// No target is ever reported as halted.
int haltedTarget(void)
{
    return -1;
}

void opArm(void)
{
    g_state.opArmCalls.fetch_add(1);
}

// opAnswer is returned as scripted, even when fewer records are copied. out gets at most max
// records and never more than ops holds, and the -1 left by reset copies none. halfline gets
// opLine whatever the count.
int opGet(cx_debug_op_obj *out, int max, uint32_t *halfline)
{
    if (halfline)
        *halfline = g_state.opLine;
    const int count = g_state.opAnswer;
    for (int i = 0; i < count && i < max && i < (int)g_state.ops.size(); ++i)
        out[i] = g_state.ops[(size_t)i];
    return count;
}

// A value with bits above the colour, which the bridge masks away.
uint32_t cryToRgb(uint32_t cry)
{
    // With the default mask, word 0x0010 gives 0xAB000030. A mask of 0xFF00 makes 0x12FF and
    // 0x1200 both give 0xAB003600. Any 16-bit word times 3 stays below 0x30000, so the product
    // never reaches the top byte.
    return 0xAB000000u | (cry & g_state.cryMask) * 3u;
}

void blitEnable(int on)
{
    (on ? g_state.blitOnCalls : g_state.blitOffCalls).fetch_add(1);
}

uint32_t blitHead(void)
{
    return g_state.blitHead;
}

// Sequences below blitHead are served unless listed in blitsRefused. Each record is zeroed, then
// only seq and cmd are set, with cmd twice the sequence: sequence 5 gives cmd 10.
int blitGet(uint32_t sequence, cx_debug_blit *out)
{
    if (sequence >= g_state.blitHead || g_state.blitsRefused.count(sequence) || !out)
        return 0;
    *out = {};
    out->seq = sequence;
    out->cmd = sequence * 2u;
    return 1;
}

int texReload(void)
{
    g_state.texCalls.fetch_add(1);
    return g_state.texAnswer;
}

uint32_t frame(void)
{
    return g_state.frame.load();
}

int haltReason(void)
{
    return g_state.haltReason.load();
}

// Every call is counted. The window is recorded only when watchAnswer is nonzero, so a refused set
// leaves an earlier window in place.
int watchSet(uint32_t address, uint32_t length, uint32_t kind)
{
    g_state.watchCalls.fetch_add(1);
    if (g_state.watchAnswer) {
        g_state.watchOn = true;
        g_state.watchAddress = address;
        g_state.watchLength = length;
        g_state.watchKind = kind;
    }
    return g_state.watchAnswer;
}

void watchClear(void)
{
    g_state.watchOn = false;
}

int videoMode(void)
{
    return g_state.videoMode;
}

int haltDetail(void)
{
    return g_state.haltDetail.load();
}

}  // namespace

State &state()
{
    return g_state;
}

// The table is rebuilt in slot order with the real interface size and version, so a test that
// lowered size or nulled a slot gets a full table back. Every State field is then returned to its
// default.
void reset()
{
    State &s = g_state;
    s.table = {sizeof(cx_debug_iface), CX_DEBUG_IFACE_VERSION,
               region, peek, poke, getRegs, setReg, disasmRisc, attach, detach, breakSet, breakClear, haltNext,
               haltedTarget, opArm, opGet, cryToRgb, blitEnable, blitHead, blitGet, texReload, frame, haltReason,
               watchSet, watchClear, videoMode, haltDetail};
    // The loop rewrites every byte, so memory that a test changed is restored. For example, byte 1
    // is 10 and byte 37 is 262 mod 256 = 6.
    s.memory.resize(0x200000);
    for (size_t i = 0; i < s.memory.size(); ++i)
        s.memory[i] = (uint8_t)(i * 7 + 3);
    s.onPeek = nullptr;
    s.peekCalls.store(0);
    for (cx_debug_regs &r : s.regs)
        r = {};
    s.regsAnswer = 1;
    s.lines.clear();
    s.attachAnswer = 1;
    s.attachCalls.store(0);
    s.detachCalls.store(0);
    s.host = {};
    s.attached.store(false);
    s.breakpoints.clear();
    s.breakAnswer = 1;
    s.breakSetCalls.store(0);
    s.regionCount = 1;
    s.regions.clear();
    s.cryMask = 0xFFFFFFFFu;
    s.pokeCalls.store(0);
    s.lastPokeFlags = 0xFFFFFFFFu;
    s.haltNextCalls.store(0);
    s.opArmCalls.store(0);
    s.opAnswer = -1;
    s.ops.clear();
    s.opLine = 0;
    s.blitHead = 0;
    s.blitsRefused.clear();
    s.blitOnCalls.store(0);
    s.blitOffCalls.store(0);
    s.texAnswer = 7;
    s.texCalls.store(0);
    s.frame.store(0);
    s.haltReason.store(1);
    s.watchAnswer = 1;
    s.watchCalls.store(0);
    s.watchOn = false;
    s.watchAddress = s.watchLength = s.watchKind = 0;
    s.videoMode = 0x06C1;
    s.haltDetail.store(0);
    // Cleared last, so halt loops started after this reset run again.
    s.haltLoopsStopped.store(false);
}

void resetAsConsole(size_t memoryBytes)
{
    reset();
    // reset() has already filled 2 MiB; the resize grows or cuts that, and the loop refills the
    // new size with the same pattern.
    g_state.memory.resize(memoryBytes);
    for (size_t i = 0; i < g_state.memory.size(); ++i)
        g_state.memory[i] = (uint8_t)(i * 7 + 3);
    // A non-empty regions list makes region() ignore regionCount.
    g_state.regions = memview_test::consoleRegions();
}

// The host is copied once, so a later attach does not change the pump this loop calls. Without an
// attachment or a pump it answers -1 at once. haltLoopsStopped is checked before each pump call. A
// pump answer of 3 detaches before it is returned, which also clears the breakpoints and the
// watch.
int haltLoop(int target, uint32_t pc)
{
    const cx_debug_host host = g_state.host;
    if (!g_state.attached.load() || !host.pump)
        return -1;
    while (!g_state.haltLoopsStopped.load()) {
        const int answer = host.pump(host.user, target, pc);
        if (answer != 0) {
            if (answer == 3)
                detach();
            return answer;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

void stopHaltLoops()
{
    g_state.haltLoopsStopped.store(true);
}

// A thread that is not joinable returns at once; otherwise tryJoin waits up to limit. On a timeout
// the failure is recorded first, and then the stop lets the loop return -1, so the plain join that
// follows cannot hang.
void joinHaltLoop(bounded::Thread &thread, const char *what, std::chrono::milliseconds limit)
{
    if (!thread.joinable() || thread.tryJoin(limit))
        return;
    ADD_FAILURE() << what << " did not end within " << limit.count() << " ms: its halt loop was never let go";
    stopHaltLoops();
    thread.join();
}

}  // namespace fakedebug
