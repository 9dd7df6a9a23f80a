/*
 * Holds the CPU window's one process-wide state and the helpers its drawing code calls: tab
 * labels, listing geometry, wheel scrolling, column text, status messages, and the actions that go
 * to the debug session (registers, breakpoints, watchpoints, go-to). cpuOnHalt, cpuOnClose and
 * cpuDevFrame are driven by session events. A halt copies each tab's registers into its previous
 * set, bumps the session's view serial and brings the halted processor's tab forward. A close
 * releases the view feed and the run control's local state. Every action reports through the
 * shared status text and its error flag, and cpuEpochCheck drops each tab's listing when the view
 * table's epoch moves.
 */
#include "debug/cpu_window.h"

#include "desktop/ui.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <new>

namespace cx {

namespace {

CpuWindowState &state()
{
    // Function-local static, built on first use and shared by every helper here.
    static CpuWindowState window;
    return window;
}

const char *const kTabNames[3] = {"68000", "GPU", "DSP"};

}  // namespace

const CpuWatchChoice kCpuWatchLengths[7] = {{"1 byte", 1},   {"2 bytes", 2},   {"4 bytes", 4},    {"8 bytes", 8},
                                            {"16 bytes", 16}, {"64 bytes", 64}, {"256 bytes", 256}};
const CpuWatchChoice kCpuWatchKinds[3] = {{"writes", 1}, {"reads", 2}, {"reads and writes", 3}};

CpuWindowState &cpuWindow() { return state(); }

void cpuWindowReset()
{
    CpuWindowState &w = state();
    // Destroyed and rebuilt in place, so every field returns to its default while references from
    // cpuWindow stay valid.
    w.~CpuWindowState();
    new (&w) CpuWindowState();
}

bool cpuWindowOpen() { return state().open; }

std::string cpuTabLabel(int target, bool haltedHere)
{
    if (target < 0 || target > 2)
        return "?";
    // Example: target 1 halted gives "GPU *###t1"; the part from ### depends only on the target.
    return std::string(kTabNames[target]) + (haltedHere ? " *" : "") + "###t" + std::to_string(target);
}

int cpuListingRows(float availHeight, float pitch)
{
    // Example: 300 high at a pitch of 14 fits 21 rows; a pitch of zero or less, or fewer than five
    // rows, gives 4.
    const int fit = pitch > 0.0f ? (int)std::floor(availHeight / pitch) : 0;
    return fit > 4 ? fit : 4;
}

int cpuFollowBack(float availHeight, float pitch, int rows)
{
    const int fit = pitch > 0.0f ? (int)std::floor(availHeight / pitch) : 0;
    // More than 15 fitting rows gives 4, otherwise a quarter of rows by integer division, e.g. 12
    // rows give 3.
    return fit > 15 ? 4 : rows / 4;
}

bool cpuPcInView(const std::vector<DisasmLine> &listing, int rows, uint32_t pc)
{
    // The last row is not checked: only the first rows-1 entries count.
    for (int i = 0; i < rows - 1 && i < (int)listing.size(); ++i)
        if (listing[(size_t)i].addr == pc)
            return true;
    return false;
}

int cpuWheelSteps(float wheel, float &acc)
{
    // Each wheel unit is three steps and the fraction carries in acc: wheel 0.5 gives 1 step with
    // acc 0.5, and the next 0.5 gives 2; wheel -0.5 gives -1 with acc -0.5.
    const float total = wheel * 3.0f + acc;
    const int steps = (int)total; // toward zero
    acc = total - (float)steps;
    return steps;
}

void cpuApplyWheel(CpuTabState &tab, int steps, bool wheelJobPending)
{
    // Any move stops following the pc; positive steps are queued in pendingScroll, and navGen is
    // bumped only when no wheel job is already pending.
    if (steps == 0 || !tab.topKnown)
        return;
    tab.followPc = false;
    if (steps > 0) {
        tab.pendingScroll += steps;
        if (!wheelJobPending)
            tab.navGen++;
        return;
    }
    // Negative steps move top down the shown listing at once, only when that listing starts at
    // top: -3 steps with 20 lines set top to the fourth line's address, capped at the last line.
    if (tab.listing.empty() || tab.listing.front().addr != tab.top)
        return;
    const int last = (int)tab.listing.size() - 1;
    const int row = -steps < last ? -steps : last;
    tab.top = tab.listing[(size_t)row].addr;
    tab.navGen++;
    tab.pendingScroll = 0;
}

std::string cpuBytesColumn(const std::string &bytes)
{
    // Text over 14 characters is cut to 14 plus "..".
    return bytes.size() > 14 ? bytes.substr(0, 14) + ".." : bytes;
}

std::string cpuSymbolColumn(const std::string &name)
{
    const std::string text = name + ":";
    // Name plus colon over 16 characters is cut to 14 plus "..", so the column never exceeds 16.
    return text.size() > 16 ? text.substr(0, 14) + ".." : text;
}

std::string cpuWatchSummary(const DebugWatch &watch)
{
    // Kind 1 reads as writes, 2 as reads, and any other kind as touches.
    const char *verb = watch.kind == 1 ? "writes" : watch.kind == 2 ? "reads" : "touches";
    const std::string bound = DebugSession::boundName(watch.symbol, (int32_t)watch.offset);
    char text[160];
    // Example: a 4-byte write watch at 0xF00000 with no symbol reads "Halts when the 68000 writes
    // $F00000  (4 bytes)"; longer text is cut at 159 characters.
    snprintf(text, sizeof text, "Halts when the 68000 %s $%06X%s%s  (%u byte%s)", verb, (unsigned)watch.address,
             bound.empty() ? "" : "  ", bound.c_str(), (unsigned)watch.length, watch.length == 1 ? "" : "s");
    return text;
}

std::string cpuBreakArmedText(int target, bool stoppedRisc)
{
    std::string text = "Break armed on the " + cpuview::targetName(target);
    // The stopped-processor message applies only to targets other than 0.
    if (target != 0 && stoppedRisc)
        return text + ": it is stopped, the halt happens when the game starts it.";
    return text + ".";
}

std::string cpuStepLabel(int target, int halted)
{
    // Stepping the halted processor, or any target while nothing is halted, keeps the F10 label.
    if (halted >= 0 && target != halted)
        return "Step " + cpuview::targetName(target);
    return "Step  F10";
}

std::string cpuStepTooltip(int target, int halted, bool asleep)
{
    std::string text;
    if (halted >= 0 && target != halted) {
        const std::string t = cpuview::targetName(target), h = cpuview::targetName(halted);
        text = "The " + h + " is the one that is halted.  This resumes the machine and halts again at the " + t +
               "'s next instruction (F10 steps the " + h + ").";
    } else if (target == 0 && halted == 0 && asleep) {
        text = "The 68000 sleeps after STOP: this runs the machine until an interrupt wakes it (halting at the "
               "handler's first instruction), or for at most one field.";
    } else {
        text = "Execute one instruction.";
    }
    if (target != 0)
        text += "  A taken JUMP/JR runs its delay slot as part of the same step: the slot is never a stop of its own.";
    return text;
}

CpuDevHook parseCpuDevHook(const std::string &value)
{
    CpuDevHook hook;
    // ":gpu" gives target 1, else ":dsp" gives 2, else 0; e.g. "x:dsp:bp=f03000,F03010" gives
    // target 2 and breakpoints 0xF03000 and 0xF03010.
    hook.target = value.find(":gpu") != std::string::npos ? 1 : value.find(":dsp") != std::string::npos ? 2 : 0;
    const size_t at = value.find(":bp=");
    // A missing ":bp=" or nothing after it leaves the list empty.
    if (at == std::string::npos || at + 4 >= value.size())
        return hook;
    size_t i = at + 4;
    while (i < value.size()) {
        size_t end = i;
        uint32_t number = 0;
        while (end < value.size() && isxdigit((unsigned char)value[end])) {
            const char c = (char)tolower((unsigned char)value[end]);
            number = number * 16 + (uint32_t)(c <= '9' ? c - '0' : c - 'a' + 10);
            ++end;
        }
        // Parsing stops at the first entry without hex digits or at any character other than a
        // comma after one.
        if (end == i)
            break;
        hook.breakpoints.push_back(number);
        if (end >= value.size() || value[end] != ',')
            break;
        i = end + 1;
    }
    return hook;
}

void cpuJumpTab(CpuTabState &tab, uint32_t address)
{
    tab.navGen++;
    // Aligned to an even 24-bit address, e.g. 0x1802001 becomes 0x802000.
    tab.top = tab.cursor = address & 0xFFFFFEu;
    tab.topKnown = tab.hasCursor = true;
    tab.followPc = false;
    tab.pendingScroll = 0;
}

void cpuEpochCheck(DebugSession &session)
{
    CpuWindowState &w = state();
    const uint64_t epoch = session.views.epoch();
    if (epoch == w.viewsEpoch)
        return;
    w.viewsEpoch = epoch;
    // Runs only once per epoch; every tab loses its listing, cached registers and scroll, and must
    // place itself again.
    for (CpuTabState &tab : w.tabs) {
        tab.regsValid = tab.prevValid = false;
        tab.listing.clear();
        tab.navGen++;
        tab.topKnown = false;
        tab.lastPlacedPc = 0xFFFFFFFFu;
        tab.pendingScroll = 0;
        tab.listingRev = 0;
    }
}

bool cpuSetReg(DebugSession &session, int target, int index, uint32_t value, const std::string &name)
{
    CpuWindowState &w = state();
    // Refused with no status while the machine runs.
    if (!session.halted)
        return false;
    // The session advances the view serial itself on a successful write.
    if (session.setReg(target, index, value)) {
        w.status = name + " set";
        w.statusIsError = false;
        return true;
    }
    w.status = "The core refused to write " + name;
    w.statusIsError = true;
    return false;
}

void toggleBp(DebugSession &session, int target, uint32_t address)
{
    CpuWindowState &w = state();
    // Read before the toggle, so a removal is reported as such whatever toggleBreakpoint returns.
    const bool existed = session.hasBreakpoint(target, address);
    const bool added = session.toggleBreakpoint(target, address);
    w.statusIsError = false;
    if (existed) {
        w.status = "Breakpoint removed";
    } else if (added) {
        w.status = "Breakpoint set";
    } else {
        w.status = "Could not set the breakpoint (the core's table is full, or the debugger is not attached)";
        w.statusIsError = true;
    }
}

bool cpuGoTo(DebugSession &session, CpuTabState &tab, const std::string &text)
{
    CpuWindowState &w = state();
    uint32_t address = 0;
    // Symbols are tried before hex, so a symbol whose name reads as hex wins over the number.
    if (session.symbols.resolve(text, address) || cpuview::parseHex(text.c_str(), address, true)) {
        cpuJumpTab(tab, address);
        w.status.clear();
        w.statusIsError = false;
        return true;
    }
    // The message names symbols only when some are loaded.
    w.status = session.symbols.list().empty() ? "Not an address" : "Not an address or a symbol";
    w.statusIsError = true;
    return false;
}

bool cpuSetWatch(DebugSession &session)
{
    CpuWindowState &w = state();
    uint32_t address = 0;
    if (!session.symbols.resolve(w.watchText, address) && !cpuview::parseHex(w.watchText, address, true)) {
        w.status = "Not an address or a symbol";
        w.statusIsError = true;
        return false;
    }
    // Length and kind come from the rows chosen in the two tables above, by index.
    const uint32_t length = kCpuWatchLengths[w.watchLenIndex].value;
    const uint32_t kind = kCpuWatchKinds[w.watchKindIndex].value;
    if (session.setWatch(address, length, kind)) {
        w.status = "Watchpoint set";
        w.statusIsError = false;
        return true;
    }
    w.status = "Could not set the watchpoint (the range leaves the bus, or a gdb client holds the one slot)";
    w.statusIsError = true;
    return false;
}

cpuview::CpuControl &cpuControl(DebugSession &session)
{
    CpuWindowState &w = state();
    // A control made for another session is replaced, dropping its pending and
    // temporary-breakpoint state.
    if (!w.control || w.control->session != &session)
        w.control = std::make_unique<cpuview::CpuControl>(&session);
    return *w.control;
}

void cpuOnHalt(DebugSession &session, int32_t target, uint32_t address, int32_t reason)
{
    CpuWindowState &w = state();
    // The control runs first, so its temporary breakpoint is cleared before the tabs react.
    cpuControl(session).onHalt(target, address, reason);
    for (CpuTabState &tab : w.tabs) {
        tab.prevRegs = tab.regs;
        tab.prevValid = tab.regsValid;
        tab.lastPlacedPc = 0xFFFFFFFFu;
    }
    session.viewSerial.fetch_add(1);
    if (target >= 0 && target <= 2) {
        w.activeTab = w.requestTab = target;
        // A halt with reason 2 selects the tab but neither raises the window nor follows the pc.
        if (reason != 2) {
            // Brought up and unfolded even when it was open already.
            ui::showWindow(w.open);
            w.tabs[target].followPc = true;
        }
        w.status.clear();
        w.statusIsError = false;
    }
}

void cpuOnClose(DebugSession &session, const std::string &reason)
{
    CpuWindowState &w = state();
    // A reload keeps the window's open flag; any other close shuts it.
    if (reason != kCloseReload)
        w.open = false;
    w.feed.release(session);
    if (w.control)
        w.control->forget();
    for (CpuTabState &tab : w.tabs) {
        tab.listing.clear();
        tab.regsValid = tab.prevValid = tab.topKnown = false;
    }
}

void cpuDevFrame(DebugSession &session, const char *value)
{
    CpuWindowState &w = state();
    // The value is read once; a null value marks the hook as already fired, so it never runs.
    if (!w.devRead) {
        w.devRead = true;
        w.devValue = value ? value : "";
        w.devFired = value == nullptr;
    }
    if (w.devFired || !session.usable())
        return;
    // Only frames with a usable session count, and the hook fires on the 90th of them.
    if (++w.devFrames < 90)
        return;
    w.devFired = true;
    const CpuDevHook hook = parseCpuDevHook(w.devValue);
    for (uint32_t address : hook.breakpoints)
        session.addBreakpoint(hook.target, address);
    ui::showWindow(w.open);
    w.activeTab = w.requestTab = hook.target;
    cpuControl(session).breakIn(hook.target);
}

}  // namespace cx
