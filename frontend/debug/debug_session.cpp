/*
 * Keeps the interface thread's picture of a debugging session and drives DebugCore on its behalf.
 * Calls that need an answer go through callCore and have run when it returns; calls that only
 * change the core go through postCore, capturing copies and a pointer to core. syncCore and
 * syncHalt compare the core's generation and halt epoch with the values last seen, then reset
 * state or tell listeners, and offerForShown answers only the halt on show. Breakpoints and the
 * watch live in the session's own lists, are pushed to the core on attach or rearm, and cross a
 * reload as a DebugCarry rebound through the symbol table. viewSerial is bumped when state the
 * views show changes.
 */
#include "debug/debug_session.h"

#include <cstdio>

namespace cx {

// Callers capture locals by reference and read the result right after, so the hook must finish the
// job before it returns; without a hook the job runs inline.
void DebugSession::callCore(const std::function<void()> &job) const
{
    if (callCoreHook)
        callCoreHook(job);
    else
        job();
}

// Jobs posted here capture a core pointer and copies, never locals by reference; without a hook
// they run at once.
void DebugSession::postCore(std::function<void()> job)
{
    if (postCoreHook)
        postCoreHook(std::move(job));
    else
        job();
}

void DebugSession::onCoreIface(const cx_debug_iface *table)
{
    core.setIface(table);
    // The views' epoch is bumped with every table handed over.
    views.bumpEpoch();
}

void DebugSession::setIface(const cx_debug_iface *table)
{
    onCoreIface(table);
    // Applies the table and reconciles the session in one call.
    syncCore();
}

void DebugSession::syncCore()
{
    const uint64_t generation = core.generation();
    // Runs once per generation, however often it is called.
    if (generation == seenGeneration)
        return;
    seenGeneration = generation;
    fillInFlight.store(false);
    dropHalt();
    regionCache.clear();
    breakpoints.clear();
    resetWatch();
    viewSerial.fetch_add(1);
    const bool present = core.table() != nullptr;
    // wasReloading is read before present clears reloading. If reloading is set and the table
    // becomes null, tools close with kCloseReload and reloading stays set until a table arrives.
    const bool wasReloading = reloading;
    if (present)
        reloading = false;
    // Tools close only if a table was present before, so the first table to arrive closes nothing.
    if (hadCore)
        closeAllTools(wasReloading ? kCloseReload : kCloseNoCore);
    hadCore = present;
    tableAttached = present;
}

void DebugSession::setContentLoaded(bool loaded)
{
    if (loaded == contentLoaded)
        return;
    contentLoaded = loaded;
    if (!loaded) {
        // On unload the host is forgotten without calling the table, and open tools close with
        // kCloseClosed.
        core.forgetHost();
        dropHalt();
        closeAllTools(kCloseClosed);
    }
    viewSerial.fetch_add(1);
}

void DebugSession::setHardcore(bool on)
{
    if (on == hardcore)
        return;
    hardcore = on;
    if (on) {
        // Turning hardcore on detaches, dropping breakpoints and the watch, before the tools
        // close.
        detach();
        closeAllTools(kCloseHardcore);
    }
    viewSerial.fetch_add(1);
}

const char kBreakFirstText[] = "Break into the game first (F9)";
const char kGdbStillHaltedText[] =
    "gdb is attached and still believes the game is halted: its next command sees the game running "
    "(continue there, and Ctrl-C halts it again)";
const char kCloseReload[] = "reload";
const char kCloseNoCore[] = "no core";
const char kCloseClosed[] = "closed";
const char kCloseHardcore[] = "hardcore";

std::string DebugSession::disabledReason() const
{
    // The checks run in this order, so a missing table is reported before hardcore or no content.
    // An empty string means the tools may run.
    if (!core.table())
        return "This core build has no debug interface";
    if (hardcore)
        return "Disabled while RetroAchievements hardcore mode is on";
    if (!contentLoaded)
        return "No game is running";
    return {};
}

void DebugSession::closeAllTools(const std::string &reason)
{
    // Copied so a listener that edits closeListeners cannot invalidate the loop; empty entries are
    // skipped.
    const auto listeners = closeListeners;
    for (const auto &listener : listeners)
        if (listener)
            listener(reason);
}

bool DebugSession::attach()
{
    if (!core.table() || !contentLoaded || hardcore)
        return false;
    // Fast path: already attached, with no release or deferred detach pending that would undo it.
    if (sessionAttached && releasesInFlight.load() <= 0 && !core.deferredDetach() && core.attached())
        return true;
    // Snapshots are taken before the job, so it works on copies.
    const std::vector<DebugBreakpoint> list = enabledBreakpoints();
    const DebugWatch window = watch;
    bool ok = false;
    DebugCore *bridge = &core;
    callCore([&] {
        // Here bridge->attach answers true without a new hand-over, and the breakpoints are not
        // sent again.
        if (bridge->attached()) {
            // A GDB host attached it, or a detach is still pending.
            bridge->cancelDeferredDetach();
            ok = bridge->attach();
            return;
        }
        ok = bridge->attach();
        if (!ok)
            return;
        for (const DebugBreakpoint &bp : list)
            bridge->breakSet(bp.target, bp.address);
        if (window.on)
            bridge->watchSet(window.address, window.length, window.kind);
    });
    sessionAttached = ok;
    return ok;
}

void DebugSession::detach()
{
    // The enabled list is taken before the local list is cleared, so postRelease can clear those
    // breakpoints on the core.
    std::vector<DebugBreakpoint> list = enabledBreakpoints();
    if (!breakpoints.empty()) {
        breakpoints.clear();
        viewSerial.fetch_add(1);
    }
    // released is cleared so a later rearmBreakpoints sends nothing.
    released = false;
    postRelease(std::move(list), true);
    // resetWatch runs after postRelease has read watch.on, so the core's watch is cleared as well.
    if (watch.on) {
        resetWatch();
        viewSerial.fetch_add(1);
    }
}

void DebugSession::setShown(const DebugHalt &halt)
{
    shown = halt;
    halted = halt.halted;
    haltEpoch = halt.epoch;
}

void DebugSession::dropHalt()
{
    // Forgets the shown halt and every ownership mark; the core's own record is untouched.
    setShown(DebugHalt());
    sessionAttached = false;
    foreignHalt = false;
    ownRequestPending = false;
    released = false;
}

bool DebugSession::haltLive() const
{
    // Live only while the core's record is the very halt on show, with the same epoch.
    if (!shown.halted)
        return false;
    const DebugHalt record = core.halt();
    return record.halted && record.epoch == shown.epoch;
}

bool DebugSession::ownHalt(const DebugHalt &halt)
{
    switch (halt.reason) {
    case 1:
        // A breakpoint halt is the session's own when it is listed here or breakpointFilter
        // accepts it.
        return hasBreakpoint(halt.target, halt.pc) || (breakpointFilter && breakpointFilter(halt.target, halt.pc));
    case 4:
        return watch.on;
    case 3:
        // takeOwnHaltNext clears the mark, so one owned request claims a single break halt.
        if (core.takeOwnHaltNext())
            return true;
        return ownRequestPending;
    default:
        // Steps (2) and unknown reasons count as own only while a request from this session is
        // pending.
        return ownRequestPending;
    }
}

void DebugSession::syncHalt()
{
    // While a release with detach is in flight or a detach is deferred, sessionAttached keeps its
    // value rather than copying the core's flag.
    if (releasesInFlight.load() <= 0 && !core.deferredDetach())
        sessionAttached = core.attached();
    const DebugHalt record = core.halt();
    if (record.epoch == shown.epoch)
        return;
    const bool wasHalted = shown.halted;
    setShown(record);
    if (!record.halted) {
        // Resume listeners run only on a change from halted to not halted.
        if (wasHalted) {
            const auto listeners = resumeListeners;
            for (const auto &listener : listeners)
                if (listener)
                    listener();
        }
        return;
    }
    // foreignHalt is judged before ownRequestPending is cleared, since ownHalt reads it.
    foreignHalt = !ownHalt(record);
    ownRequestPending = false;
    viewSerial.fetch_add(1);
    const auto listeners = haltListeners;
    for (const auto &listener : listeners)
        if (listener)
            listener(record.target, record.pc, record.reason);
}

bool DebugSession::offerForShown(int code)
{
    // Refused during a release or deferred detach, and when no halt is on show.
    if (releasesInFlight.load() > 0 || core.deferredDetach() || !shown.halted)
        return false;
    const DebugHalt record = core.halt();
    if (!record.halted || record.epoch != shown.epoch)
        return false;
    // A step marks its coming halt as the session's own.
    if (code == DebugCore::PumpStep)
        ownRequestPending = true;
    // The verdict carries the shown epoch, so it cannot release a newer halt.
    core.offerVerdict(code, shown.epoch);
    return true;
}

void DebugSession::resume()
{
    // An attached gdb client was told of every halt, whoever asked for it
    // (gdb, Break, a breakpoint), and is not told the program let it go.
    const bool gdbHolds = gdbStub.state() == GdbStubStatus::Client;
    // The gdb notice is given only when the resume was actually offered.
    if (offerForShown(DebugCore::PumpResume) && gdbHolds && notice)
        notice(kGdbStillHaltedText);
}

void DebugSession::step()
{
    offerForShown(DebugCore::PumpStep);
}

void DebugSession::breakNow(int target)
{
    // Only targets 0 to 2, and never while a halt is already on show.
    if (!core.table() || !contentLoaded || hardcore || shown.halted || target < 0 || target > 2)
        return;
    if (!attach())
        return;
    // Marked before posting, so the break halt (reason 3) it causes counts as own in ownHalt.
    ownRequestPending = true;
    DebugCore *bridge = &core;
    postCore([bridge, target] { bridge->haltNext(target); });
}

void DebugSession::releaseHalt()
{
    if (!core.table())
        return;
    // released lets rearmBreakpoints restore the enabled breakpoints and the watch later.
    released = true;
    postRelease(enabledBreakpoints(), false);
}

void DebugSession::postRelease(std::vector<DebugBreakpoint> list, bool detach)
{
    // Counted before posting, so attach, syncHalt and offerForShown treat the release as in flight
    // until the job has run.
    if (detach)
        releasesInFlight.fetch_add(1);
    DebugCore *bridge = &core;
    std::atomic<int32_t> *inFlight = &releasesInFlight;
    const bool watchOn = watch.on;
    postCore([bridge, inFlight, list = std::move(list), detach, watchOn] {
        // Breakpoints and the watch are cleared only if the core is still halted when the job
        // runs. Then DebugCore::releaseHalt resumes that halt or, for a detach with no halt,
        // detaches at once.
        if (bridge->halt().halted) {
            for (const DebugBreakpoint &bp : list)
                bridge->breakClear(bp.target, bp.address);
            if (watchOn)
                bridge->watchClear();
        }
        bridge->releaseHalt(detach);
        if (detach)
            inFlight->fetch_sub(1);
    });
    // The session counts itself detached at once, before the job has run.
    if (detach)
        sessionAttached = false;
}

void DebugSession::rearmBreakpoints()
{
    // Only after a releaseHalt, and only while the core's generation is the one last synced.
    if (!released || core.generation() != seenGeneration)
        return;
    // Cleared before the early returns, so each release is rearmed at most once.
    released = false;
    std::vector<DebugBreakpoint> list = enabledBreakpoints();
    const DebugWatch window = watch;
    if (!core.attached() || (list.empty() && !window.on))
        return;
    DebugCore *bridge = &core;
    postCore([bridge, list = std::move(list), window] {
        for (const DebugBreakpoint &bp : list)
            bridge->breakSet(bp.target, bp.address);
        if (window.on)
            bridge->watchSet(window.address, window.length, window.kind);
    });
}

bool DebugSession::addBreakpoint(int32_t target, uint32_t address)
{
    // Duplicates and targets outside 0 to 2 are refused before attaching.
    if (target < 0 || target > 2 || hasBreakpoint(target, address))
        return false;
    if (!attach())
        return false;
    bool ok = false;
    DebugCore *bridge = &core;
    // Synchronous, so the breakpoint is listed only when the core accepted it.
    callCore([&] { ok = bridge->breakSet(target, address); });
    if (!ok)
        return false;
    DebugBreakpoint bp;
    bp.target = target;
    bp.address = address;
    // The binding to a nearby symbol lets rebind move the breakpoint when symbols shift.
    bindSymbol(address, bp.symbol, bp.offset);
    breakpoints.push_back(std::move(bp));
    return true;
}

void DebugSession::removeBreakpoint(int32_t target, uint32_t address)
{
    for (auto it = breakpoints.begin(); it != breakpoints.end(); ++it) {
        if (it->target != target || it->address != address)
            continue;
        // Only an enabled breakpoint was set on the core, so only that one is cleared there.
        if (core.attached() && it->enabled) {
            DebugCore *bridge = &core;
            postCore([bridge, target, address] { bridge->breakClear(target, address); });
        }
        // erase invalidates the iterator, hence the immediate return; addBreakpoint refuses
        // duplicates, so at most one entry matches.
        breakpoints.erase(it);
        return;
    }
}

void DebugSession::setBreakpointEnabled(int32_t target, uint32_t address, bool on)
{
    for (DebugBreakpoint &bp : breakpoints) {
        if (bp.target != target || bp.address != address || bp.enabled == on)
            continue;
        bp.enabled = on;
        // While released the core is sent nothing, because rearmBreakpoints will send the enabled
        // set.
        if (core.attached() && !released) {
            DebugCore *bridge = &core;
            postCore([bridge, target, address, on] {
                if (on)
                    bridge->breakSet(target, address);
                else
                    bridge->breakClear(target, address);
            });
        }
        return;
    }
}

bool DebugSession::toggleBreakpoint(int32_t target, uint32_t address)
{
    // True only when a breakpoint was added.
    if (hasBreakpoint(target, address)) {
        removeBreakpoint(target, address);
        return false;
    }
    return addBreakpoint(target, address);
}

bool DebugSession::hasBreakpoint(int32_t target, uint32_t address) const
{
    for (const DebugBreakpoint &bp : breakpoints)
        if (bp.target == target && bp.address == address)
            return true;
    return false;
}

std::vector<DebugBreakpoint> DebugSession::enabledBreakpoints() const
{
    std::vector<DebugBreakpoint> list;
    for (const DebugBreakpoint &bp : breakpoints)
        if (bp.enabled)
            list.push_back(bp);
    return list;
}

void DebugSession::clearBreakpoints()
{
    released = false;
    if (core.attached()) {
        DebugCore *bridge = &core;
        // The enabled list is captured before the local list is emptied.
        postCore([bridge, list = enabledBreakpoints()] {
            for (const DebugBreakpoint &bp : list)
                bridge->breakClear(bp.target, bp.address);
        });
    }
    breakpoints.clear();
}

void DebugSession::clearBreakpointList()
{
    // Local only: the core receives no call.
    breakpoints.clear();
    viewSerial.fetch_add(1);
}

bool DebugSession::setWatch(uint32_t address, uint32_t length, uint32_t kind)
{
    // Only the two low bits count as the access kind, and 0 is refused.
    kind &= 3u;
    // The range must end inside the 24-bit space. It is tested as a subtraction so it cannot
    // overflow: address 0xFFFFF0 allows a length up to 0x10, and 0x11 is refused.
    if (kind == 0 || length == 0 || address > 0xFFFFFFu || length > 0x1000000u - address)
        return false;
    if (!core.watchSupported() || !attach())
        return false;
    bool ok = false;
    DebugCore *bridge = &core;
    // Synchronous, so the local watch changes only when the core accepted it.
    callCore([&] { ok = bridge->watchSet(address, length, kind); });
    if (!ok)
        return false;
    watch.on = true;
    watch.address = address;
    watch.length = length;
    watch.kind = kind;
    int32_t offset = 0;
    bindSymbol(address, watch.symbol, offset);
    watch.offset = (uint32_t)offset;
    viewSerial.fetch_add(1);
    return true;
}

void DebugSession::clearWatch()
{
    if (!watch.on)
        return;
    // Local state is reset first; the core's clear is posted only while attached.
    resetWatch();
    if (core.attached()) {
        DebugCore *bridge = &core;
        postCore([bridge] { bridge->watchClear(); });
    }
    viewSerial.fetch_add(1);
}

DebugCarry DebugSession::carry() const
{
    DebugCarry out;
    // Disabled breakpoints are carried too.
    out.breakpoints = breakpoints;
    out.watchOn = watch.on;
    out.watchAddress = watch.address;
    out.watchLength = watch.length;
    out.watchAccess = watch.kind;
    out.watchSymbol = watch.symbol;
    out.watchOffset = watch.offset;
    return out;
}

int DebugSession::rebind(DebugCarry &carry) const
{
    int moved = 0;
    for (DebugBreakpoint &bp : carry.breakpoints) {
        uint32_t value = 0;
        // A breakpoint without a symbol, or whose symbol is no longer found, keeps its address.
        if (bp.symbol.empty() || !symbols.find(bp.symbol, value))
            continue;
        // The new address is the symbol plus the offset, kept to 24 bits and even: 0x801235 plus 4
        // gives 0x801239, stored as 0x801238.
        const uint32_t address = (value + (uint32_t)bp.offset) & 0xFFFFFEu;
        if (address != bp.address)
            ++moved;
        bp.address = address;
    }
    if (carry.watchOn) {
        uint32_t value = 0;
        if (!carry.watchSymbol.empty() && symbols.find(carry.watchSymbol, value)) {
            // The watch keeps odd addresses; only the 24-bit mask applies.
            const uint32_t address = (value + carry.watchOffset) & 0xFFFFFFu;
            if (address != carry.watchAddress)
                ++moved;
            carry.watchAddress = address;
        }
        // The length is cut to end at the top of the 24-bit space, whether or not the address
        // moved.
        if (carry.watchLength > 0x1000000u - carry.watchAddress)
            carry.watchLength = 0x1000000u - carry.watchAddress;
    }
    // Two breakpoints can land on the same target and address after moving; the first in list
    // order is kept.
    std::vector<DebugBreakpoint> unique;
    for (DebugBreakpoint &bp : carry.breakpoints) {
        bool seen = false;
        for (const DebugBreakpoint &kept : unique)
            seen = seen || (kept.target == bp.target && kept.address == bp.address);
        if (!seen)
            unique.push_back(std::move(bp));
    }
    carry.breakpoints = std::move(unique);
    return moved;
}

bool DebugSession::armOnCore(const DebugCarry &carry, bool bootHalt)
{
    // Calls core directly rather than through callCore or postCore. A successful attach cancels
    // any deferred detach, so a pending release cannot undo it at frame end.
    if (!core.attach())
        return false;
    core.cancelDeferredDetach();
    for (const DebugBreakpoint &bp : carry.breakpoints)
        if (bp.enabled)
            core.breakSet(bp.target, bp.address);
    if (carry.watchOn)
        core.watchSet(carry.watchAddress, carry.watchLength, carry.watchAccess);
    // haltNextOwned(0) makes the resulting 68000 break halt count as the session's own.
    if (bootHalt)
        core.haltNextOwned(0);
    return true;
}

void DebugSession::armBootHaltOnCore()
{
    if (core.attach())
        core.haltNextOwned(0);
}

void DebugSession::adopt(const DebugCarry &carry, bool armed)
{
    // syncCore runs first, or a pending generation change would clear the adopted breakpoints and
    // watch right after they were set.
    syncCore();
    breakpoints = carry.breakpoints;
    watch.on = carry.watchOn;
    watch.address = carry.watchAddress;
    watch.length = carry.watchLength;
    watch.kind = carry.watchAccess;
    watch.symbol = carry.watchSymbol;
    watch.offset = carry.watchOffset;
    // A watch the current table cannot set is dropped.
    if (watch.on && !core.watchSupported())
        resetWatch();
    sessionAttached = armed && core.attached();
    viewSerial.fetch_add(1);
}

void DebugSession::bindSymbol(uint32_t address, std::string &symbol, int32_t &offset)
{
    symbol.clear();
    offset = 0;
    // Without symbols the binding stays empty with offset 0.
    if (!symbols.ensure())
        return;
    std::string name;
    uint32_t distance = 0;
    // Binds only when nearest finds a symbol within the limit of 1024.
    if (symbols.nearest(address, 1024, name, distance)) {
        symbol = name;
        offset = (int32_t)distance;
    }
}

std::string DebugSession::boundName(const std::string &name, int32_t offset)
{
    if (name.empty() || offset == 0)
        return name;
    char text[16];
    // The offset follows in hex after "+$": "loop" with 0x1A gives "loop+$1A".
    snprintf(text, sizeof text, "+$%X", (unsigned)offset);
    return name + text;
}

const std::vector<cx_debug_region> &DebugSession::regions()
{
    // Queried once per table and cached, and syncCore clears the cache. If the core reports no
    // regions, the query runs again on the next call.
    if (regionCache.empty() && core.table()) {
        std::vector<cx_debug_region> found;
        const DebugCore *bridge = &core;
        callCore([&] {
            cx_debug_region region;
            // At most 64 regions, stopping at the first index the core refuses.
            for (int i = 0; i < 64 && bridge->region(i, region); ++i)
                found.push_back(region);
        });
        regionCache = std::move(found);
    }
    return regionCache;
}

bool DebugSession::read(uint32_t address, std::vector<uint8_t> &out, uint32_t length)
{
    out.clear();
    if (!core.table() || length == 0)
        return false;
    out.resize(length);
    int got = -4;
    const DebugCore *bridge = &core;
    callCore([&] { got = bridge->peek(address, out.data(), length); });
    // A short read counts as failure and leaves out empty.
    if (got < 0 || (uint32_t)got != length) {
        out.clear();
        return false;
    }
    return true;
}

bool DebugSession::readU(uint32_t address, uint32_t size, uint32_t &value)
{
    if ((size != 1 && size != 2 && size != 4) || !core.table())
        return false;
    uint8_t bytes[4] = {};
    int got = -4;
    const DebugCore *bridge = &core;
    callCore([&] { got = bridge->peek(address, bytes, size); });
    if (got < 0 || (uint32_t)got != size)
        return false;
    uint32_t combined = 0;
    // Bytes combine big-endian: 12 34 read at size 2 give 0x1234.
    for (uint32_t i = 0; i < size; ++i)
        combined = (combined << 8) | bytes[i];
    value = combined;
    return true;
}

int32_t DebugSession::poke(uint32_t address, const uint8_t *bytes, uint32_t length)
{
    if (!core.table() || !contentLoaded || hardcore) {
        // -4 is the code errorText reports as no game running.
        lastError = -4;
        return -4;
    }
    const uint32_t flags = allowRegisterWrites ? 1u : 0u;
    int result = -4;
    const DebugCore *bridge = &core;
    callCore([&] { result = bridge->poke(address, bytes, length, flags); });
    // lastError keeps a negative result and is 0 otherwise; any non-negative result bumps
    // viewSerial.
    lastError = result <= 0 ? result : 0;
    if (result >= 0)
        viewSerial.fetch_add(1);
    return result;
}

int32_t DebugSession::pokeU(uint32_t address, uint32_t size, uint32_t value)
{
    if (size != 1 && size != 2 && size != 4) {
        lastError = -1;
        return -1;
    }
    uint8_t bytes[4];
    // Split big-endian: 0x1234 at size 2 gives bytes 12 34.
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)(value >> (8 * (size - 1 - i)));
    return poke(address, bytes, size);
}

std::string DebugSession::errorText(int32_t code)
{
    if (code >= 0)
        return {};
    switch (code) {
    case -1:
        return "address is outside the Jaguar's memory map";
    case -2:
        return "register writes are off (tick \"Allow register writes\"); the CD registers are never writable";
    case -3:
        return "that region is read-only (ROM)";
    case -4:
        return "no game is running";
    default:
        return "write refused";
    }
}

bool DebugSession::getRegsNow(int target, cx_debug_regs &regs)
{
    bool ok = false;
    const DebugCore *bridge = &core;
    callCore([&] { ok = bridge->getRegs(target, regs); });
    return ok;
}

bool DebugSession::setReg(int target, int index, uint32_t value)
{
    bool ok = false;
    const DebugCore *bridge = &core;
    callCore([&] { ok = bridge->setReg(target, index, value); });
    if (ok)
        viewSerial.fetch_add(1);
    return ok;
}

bool DebugSession::buildCryTable(std::vector<uint32_t> &out)
{
    bool ok = false;
    const DebugCore *bridge = &core;
    callCore([&] { ok = bridge->buildCryTable(out); });
    return ok;
}

void DebugSession::opSnapshotArm()
{
    const DebugCore *bridge = &core;
    callCore([bridge] { bridge->opSnapshotArm(); });
}

void DebugSession::blitLogEnable(bool on)
{
    const DebugCore *bridge = &core;
    callCore([bridge, on] { bridge->blitLogEnable(on); });
}

int DebugSession::texReplaceReload()
{
    int result = -1;
    const DebugCore *bridge = &core;
    callCore([&] { result = bridge->texReplaceReload(); });
    return result;
}

void DebugSession::fillViews()
{
    views.fill(core.table(), viewSerial.load());
}

void DebugSession::wakeViews()
{
    if (!core.table() || !contentLoaded)
        return;
    // Without a post hook the views are filled right here.
    if (!postCoreHook) {
        fillViews();
        return;
    }
    // A fill is posted only when the views still need this serial and none is in flight; exchange
    // claims the slot.
    if (!views.pending(viewSerial.load()) || fillInFlight.exchange(true))
        return;
    postCoreHook([this] {
        // The flag is cleared before filling, so a serial bumped during the fill can post the next
        // one.
        fillInFlight.store(false);
        fillViews();
    });
}

void DebugSession::tick(double now, bool live)
{
    if (live && !shown.halted) {
        // While running, the serial moves at most every 0.1 s: with lastTick at 1.00, a tick at
        // 1.05 changes nothing and one at 1.10 bumps it. lastTick < 0 marks the first live tick,
        // and lastTick > now restarts the count after the clock went back.
        if (lastTick < 0.0 || now - lastTick >= 0.1 || lastTick > now) {
            viewSerial.fetch_add(1);
            lastTick = now;
        }
        return;
    }
    // When halted or not live: one last bump, then lastTick = -1 so the next live tick bumps at
    // once.
    if (lastTick >= 0.0) {
        viewSerial.fetch_add(1);
        lastTick = -1.0;
    }
}

void DebugSession::registerTool(const DebugTool &tool)
{
    // A tool with an existing id is replaced in place.
    if (DebugTool *entry = findTool(tool.id)) {
        *entry = tool;
        return;
    }
    tools.push_back(tool);
}

void DebugSession::registerPlaceholderTools()
{
    // Placeholders carry only an id and a label, with no draw, and never replace a registered
    // tool.
    for (const DebugToolName &name : kTools) {
        if (findTool(name.id))
            continue;
        DebugTool tool;
        tool.id = name.id;
        tool.label = name.label;
        tools.push_back(std::move(tool));
    }
}

DebugTool *DebugSession::findTool(const std::string &id)
{
    for (DebugTool &tool : tools)
        if (tool.id == id)
            return &tool;
    return nullptr;
}

void DebugSession::addProvider(const DebugProvider &provider)
{
    providers.push_back(provider);
    // setup runs once, when the provider is added.
    if (provider.setup)
        provider.setup(*this);
}

void DebugSession::drawTools()
{
    // Providers and tool draws are copied first, so a draw that registers tools or providers
    // cannot invalidate the loops; providers draw before tools.
    const std::vector<DebugProvider> modules = providers;
    for (const DebugProvider &provider : modules)
        if (provider.draw)
            provider.draw(*this);
    std::vector<std::function<void()>> draws;
    for (const DebugTool &tool : tools)
        if (tool.draw)
            draws.push_back(tool.draw);
    for (const std::function<void()> &draw : draws)
        draw();
}

std::string dbgReasonName(int32_t reason)
{
    switch (reason) {
    case 1:
        return "breakpoint";
    case 2:
        return "step";
    case 3:
        return "break";
    case 4:
        return "watchpoint";
    default:
        return {};
    }
}

std::string dbgTargetName(int32_t target)
{
    switch (target) {
    case 0:
        return "68000";
    case 1:
        return "GPU";
    case 2:
        return "DSP";
    default:
        return "?";
    }
}

std::string dbgSleepText(const DebugHalt &halt)
{
    // Only a 68000 halt with a sleep bit has a text.
    if (!halt.halted || halt.target != 0 || halt.sleep == 0)
        return {};
    char stop[24] = "a STOP";
    // The operand appears when readSleep could read it: 0x2300 gives "STOP #$2300".
    if (halt.stopOperand >= 0)
        snprintf(stop, sizeof stop, "STOP #$%04X", (unsigned)halt.stopOperand);
    const bool asleep = (halt.sleep & CX_DEBUG_DETAIL_ASLEEP) != 0;
    char text[160];
    // Without the step bit it is a plain halt while asleep. With the step bit and asleep, the step
    // ran without waking the 68000. With the step bit alone, an interrupt woke it.
    if (!(halt.sleep & CX_DEBUG_DETAIL_SLEEP_STEP))
        snprintf(text, sizeof text, "The 68000 sleeps after %s; halted between instructions", stop);
    else if (asleep)
        snprintf(text, sizeof text, "The step ran a whole field: no interrupt woke the 68000, which sleeps after %s",
                 stop);
    else
        return "The step ended when an interrupt woke the 68000: halted at its handler's first instruction";
    return text;
}

}  // namespace cx
