/*
 * Implements the bridge to the core's debugger table and the halt handshake built on it. Each
 * wrapper loads the table pointer atomically, looks up its slot and answers a fixed default when
 * either is missing. The halt path runs on the thread that runs the core. The core calls
 * haltPumpThunk, and pump records the halt under mutex_ with a fresh epoch, tells the halt
 * listeners once, then looks for a verdict before and after a single wait, answering PumpStay
 * until one arrives. The interface thread answers through offerVerdict or releaseHalt, which pack
 * the epoch with the code into verdict_. Closing a halt bumps the epoch, except on a step, so a
 * late verdict no longer matches.
 */
#include "debug/debug_core.h"

#include "debug/debug_table.h"

#include <algorithm>

namespace cx {

namespace {

// Later slots need a table at least this large, whatever else it holds.
constexpr uint32_t kTexReloadSize = 160;
constexpr uint32_t kWatchSize = 192;
// Every 16-bit CRY value: buildCryTable converts each of 0 to 65535 through the core's slot.
constexpr uint32_t kCryColours = 65536;

// Packs the epoch above a two-bit code. Epoch 5 with step (2) gives 22, and takeVerdict recovers
// 22 / 4 = 5 and 22 & 3 = 2. Codes are 1 to 3, so a real word is never 0, the value that means no
// verdict.
uint64_t verdictWord(uint64_t epoch, int code)
{
    return epoch * 4u + (uint64_t)code;
}

}  // namespace

// user points back at this object so haltPumpThunk can reach pump; size carries the record's
// length to the core.
DebugCore::DebugCore()
{
    host_.size = sizeof(cx_debug_host);
    host_.reserved = 0;
    host_.user = this;
    host_.pump = &DebugCore::haltPumpThunk;
}

// ---------------------------------------------------------------------------
// Table wrappers

bool DebugCore::region(int index, cx_debug_region &out) const
{
    const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::region);
    // The index is checked before the cast, so a negative one is refused rather than wrapped to a
    // huge unsigned index.
    return fn && index >= 0 && fn((uint32_t)index, &out) != 0;
}

int DebugCore::peek(uint32_t addr, uint8_t *out, uint32_t len) const
{
    const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::peek);
    return fn ? fn(addr, out, len) : -4;
}

int DebugCore::poke(uint32_t addr, const uint8_t *bytes, uint32_t len, uint32_t flags) const
{
    const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::poke);
    return fn ? fn(addr, bytes, len, flags) : -4;
}

bool DebugCore::getRegs(int target, cx_debug_regs &out) const
{
    const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::get_regs);
    return fn && fn(target, &out) != 0;
}

bool DebugCore::setReg(int target, int index, uint32_t value) const
{
    const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::set_reg);
    return fn && fn(target, index, value) != 0;
}

bool DebugCore::disasmRisc(int target, uint32_t addr, std::string &text, uint32_t &length) const
{
    const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::disasm_risc);
    if (!fn)
        return false;
    char buffer[kDebugDisasmText] = {};
    uint32_t bytes = 0;
    const int ok = fn(target, addr, buffer, kDebugDisasmText, &bytes);
    // The terminator is forced before the result is tested, so text never reads past the buffer
    // even when the core filled it to the end.
    buffer[kDebugDisasmText - 1] = '\0';
    if (!ok)
        return false;
    text = buffer;
    length = bytes;
    return true;
}

bool DebugCore::breakSet(int target, uint32_t addr) const
{
    const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::break_set);
    // target is cast to unsigned for the slot, so a negative target is refused first.
    return fn && target >= 0 && fn((uint32_t)target, addr) != 0;
}

bool DebugCore::breakClear(int target, uint32_t addr) const
{
    const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::break_clear);
    return fn && target >= 0 && fn((uint32_t)target, addr) != 0;
}

void DebugCore::haltNext(int target) const
{
    if (const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::halt_next))
        fn(target);
}

void DebugCore::haltNextOwned(int target)
{
    // The mark is set before the request is sent, so it is already in place when the resulting
    // break halt is judged through takeOwnHaltNext.
    ownHaltNext_.exchange(true);
    haltNext(target);
}

void DebugCore::opSnapshotArm() const
{
    if (const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::op_arm))
        fn();
}

int DebugCore::opSnapshotGet(std::vector<cx_debug_op_obj> &out, uint32_t &line) const
{
    out.clear();
    const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::op_get);
    if (!fn)
        return 0;
    // The core fills a fixed buffer of kDebugOpRecords and may report a count above that capacity.
    // Only min(count, capacity) records are copied, while the raw count is returned. A count of 0
    // or below leaves out empty.
    std::vector<cx_debug_op_obj> records(kDebugOpRecords);
    const int count = fn(records.data(), kDebugOpRecords, &line);
    if (count > 0)
        out.assign(records.begin(), records.begin() + std::min(count, kDebugOpRecords));
    return count;
}

uint32_t DebugCore::cryToRgb(uint32_t cry) const
{
    const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::cry_to_rgb);
    // Only the low 24 bits are kept; 0 without the slot.
    return fn ? fn(cry) & 0xFFFFFFu : 0;
}

bool DebugCore::buildCryTable(std::vector<uint32_t> &out) const
{
    const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::cry_to_rgb);
    if (!fn)
        return false;
    out.resize(kCryColours);
    for (uint32_t i = 0; i < kCryColours; ++i)
        out[i] = fn(i) & 0xFFFFFFu;
    return true;
}

void DebugCore::blitLogEnable(bool on) const
{
    if (const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::blit_enable))
        fn(on ? 1 : 0);
}

uint32_t DebugCore::blitLogHead() const
{
    const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::blit_head);
    return fn ? fn() : 0;
}

bool DebugCore::blitLogGet(uint32_t seq, cx_debug_blit &out) const
{
    const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::blit_get);
    return fn && fn(seq, &out) != 0;
}

int DebugCore::texReplaceReload() const
{
    const cx_debug_iface *table = iface_.load();
    // The size is tested before tex_reload is read, so a table shorter than kTexReloadSize is
    // never read past its end.
    if (!table || table->size < kTexReloadSize)
        return -1;
    const auto fn = debugTableSlot(table, &cx_debug_iface::tex_reload);
    return fn ? fn() : -1;
}

uint32_t DebugCore::frameNumber() const
{
    const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::frame);
    return fn ? fn() : 0;
}

bool DebugCore::watchSupported() const
{
    const cx_debug_iface *table = iface_.load();
    // Both the set and clear slots must be present, and they are read only once the size test
    // passes.
    return table && table->size >= kWatchSize && table->watch_set && table->watch_clear;
}

bool DebugCore::watchSet(uint32_t addr, uint32_t len, uint32_t kind) const
{
    if (!watchSupported())
        return false;
    // Only a result of exactly 1 counts as success.
    return iface_.load()->watch_set(addr, len, kind) == 1;
}

void DebugCore::watchClear() const
{
    if (watchSupported())
        iface_.load()->watch_clear();
}

// ---------------------------------------------------------------------------
// Table and attachment

void DebugCore::setIface(const cx_debug_iface *table)
{
    // The same pointer again changes nothing, not even the generation.
    if (iface_.load() == table)
        return;
    // The host is counted as detached without calling the old table's detach slot.
    attached_.exchange(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An open halt or a step in progress is closed and its epoch bumped, so a verdict already
        // offered for it no longer matches.
        if (halt_.halted || stepping_.load()) {
            closeHaltLocked();
            ++halt_.epoch;
        }
        stepping_.exchange(false);
        verdict_.exchange(0);
        deferredDetach_.exchange(false);
    }
    ownHaltNext_.exchange(false);
    iface_.store(table);
    // DebugSession::syncCore compares this counter to notice the change.
    generation_.fetch_add(1);
}

bool DebugCore::attach()
{
    const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::attach);
    if (!fn)
        return false;
    // When already attached, the answer is true without handing the host over again, but only
    // while the table still has an attach slot.
    if (attached_.load())
        return true;
    if (!fn(&host_))
        return false;
    attached_.exchange(true);
    return true;
}

void DebugCore::detach()
{
    // exchange makes the table's detach run only for a host counted as attached, once per attach.
    if (attached_.exchange(false))
        if (const auto fn = debugTableSlot(iface_.load(), &cx_debug_iface::detach))
            fn();
}

// ---------------------------------------------------------------------------
// Halt handshake

DebugHalt DebugCore::halt() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return halt_;
}

void DebugCore::offerVerdict(int code, uint64_t epoch)
{
    // Codes outside PumpResume to PumpDetach would spill out of the two-bit field, so they are
    // dropped.
    if (code < PumpResume || code > PumpDetach)
        return;
    // exchange overwrites any earlier verdict, whatever its epoch.
    verdict_.exchange(verdictWord(epoch, code));
    if (wake)
        wake();
}

int DebugCore::takeVerdict(uint64_t epoch)
{
    // The word is taken even when stale, so an old verdict cannot linger to release a later halt.
    const uint64_t word = verdict_.exchange(0);
    if (word == 0 || word / 4u != epoch)
        return 0;
    return (int)(word & 3u);
}

void DebugCore::closeHaltLocked()
{
    // The caller holds mutex_ and bumps the epoch itself; pc keeps its last value.
    halt_.halted = false;
    halt_.target = -1;
    halt_.reason = 0;
    halt_.sleep = 0;
    halt_.stopOperand = -1;
    haltOpen_.exchange(false);
}

bool DebugCore::releaseHalt(bool detachToo)
{
    bool halted;
    uint64_t epoch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        halted = halt_.halted;
        epoch = halt_.epoch;
        // Recorded even when nothing is halted.
        releasedEpoch_.store(epoch);
        // A halted core is still inside its halt loop, so the detach is deferred to frameEnded,
        // which runs after the resumed frame.
        if (halted && detachToo)
            deferredDetach_.exchange(true);
    }
    if (halted) {
        // Written directly for the epoch read under the lock, so it releases exactly that halt.
        verdict_.exchange(verdictWord(epoch, PumpResume));
        if (wake)
            wake();
        return true;
    }
    if (detachToo)
        detach();
    return false;
}

int DebugCore::haltPumpThunk(void *user, int target, uint32_t pc)
{
    return static_cast<DebugCore *>(user)->pump(target, pc);
}

bool DebugCore::recordHalt(const DebugHalt &halt, uint64_t &epoch)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The halt loop calls pump again for the same halt. A matching target and pc keep the epoch,
    // so listeners are told once and a verdict offered for it still matches.
    if (halt_.halted && halt_.target == halt.target && halt_.pc == halt.pc) {
        epoch = halt_.epoch;
        return false;
    }
    const uint64_t next = halt_.epoch + 1;
    halt_ = halt;
    halt_.halted = true;
    epoch = halt_.epoch = next;
    haltOpen_.exchange(true);
    // A new record ends any step in progress and cancels a deferred detach.
    stepping_.exchange(false);
    deferredDetach_.exchange(false);
    return true;
}

int DebugCore::pump(int target, uint32_t pc)
{
    // While the program quits, a breakpoint met in the rest of the frame
    // resumes at once, without a new halt or its notices: a tight loop on
    // a breakpoint would otherwise announce thousands of halts on the way out.
    if (abort && abort()) {
        bool open;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Only a halt already on record may carry on; anything new resumes at once.
            open = halt_.halted;
        }
        if (!open)
            return PumpResume;
    }
    const auto reasonFn = debugTableSlot(iface_.load(), &cx_debug_iface::halt_reason);
    DebugHalt seen;
    seen.target = target;
    seen.pc = pc;
    // Without the reason slot the halt is taken as a breakpoint (1).
    seen.reason = reasonFn ? reasonFn() : 1;
    readSleep(target, pc, seen);
    uint64_t epoch = 0;
    if (recordHalt(seen, epoch)) {
        // The copy keeps the loop valid if a listener changes haltListeners; listeners run without
        // the mutex.
        const std::vector<HaltListener> listeners = haltListeners;
        for (const HaltListener &listener : listeners)
            listener(target, pc, seen.reason);
    }
    if (abort && abort())
        return endWithAbort();
    // A verdict that arrived before this pass ends it without waiting.
    int code = takeVerdict(epoch);
    if (code)
        return endWithVerdict(code);
    // At most one wait per pass; after PumpStay the loop calls pump again.
    if (wait)
        wait();
    else if (waitFallback)
        waitFallback();
    if (abort && abort())
        return endWithAbort();
    code = takeVerdict(epoch);
    return code ? endWithVerdict(code) : PumpStay;
}

void DebugCore::readSleep(int target, uint32_t pc, DebugHalt &halt) const
{
    const auto detailFn = debugTableSlot(iface_.load(), &cx_debug_iface::halt_detail);
    if (target != 0 || !detailFn)
        return;
    // Only the two detail bits are kept.
    halt.sleep = (uint32_t)detailFn() & (CX_DEBUG_DETAIL_ASLEEP | CX_DEBUG_DETAIL_SLEEP_STEP);
    // STOP #imm is the four bytes before the pc it sleeps at.
    uint8_t bytes[4] = {};
    // pc >= 4 keeps pc - 4 from wrapping. All four bytes must read back and begin with 4E 72. The
    // operand is the last two bytes, big-endian, so bytes 4E 72 23 00 give 0x2300.
    if ((halt.sleep & CX_DEBUG_DETAIL_ASLEEP) && pc >= 4 && peek(pc - 4, bytes, 4) == 4 && bytes[0] == 0x4E &&
        bytes[1] == 0x72)
        halt.stopOperand = (int32_t)(bytes[2] << 8 | bytes[3]);
}

int DebugCore::endWithVerdict(int code)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closeHaltLocked();
        verdict_.exchange(0);
        // stepping_ stays true across the step, so frameEnded can close it if no halt ends it.
        stepping_.exchange(code == PumpStep);
        // The step's own halt follows as a new record, with no resume
        // in between.
        if (code == PumpStep)
            return PumpStep;
        if (code == PumpDetach)
            attached_.exchange(false);
        // The bump makes syncHalt see the closed record.
        ++halt_.epoch;
    }
    callResumeListeners();
    return code;
}

int DebugCore::endWithAbort()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Closes like a resume verdict, but any offered verdict is discarded and PumpResume
        // returned.
        closeHaltLocked();
        verdict_.exchange(0);
        stepping_.exchange(false);
        ++halt_.epoch;
    }
    callResumeListeners();
    return PumpResume;
}

void DebugCore::callResumeListeners()
{
    // Copied so a listener that edits resumeListeners cannot invalidate the loop; called without
    // the mutex.
    const std::vector<ResumeListener> listeners = resumeListeners;
    for (const ResumeListener &listener : listeners)
        listener();
}

void DebugCore::frameEnded()
{
    // The deferred detach runs first, even when no halt is open.
    if (deferredDetach_.exchange(false))
        detach();
    // Fast path without the lock when no halt or step is open.
    if (!haltOpen_.load() && !stepping_.load())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closeHaltLocked();
        stepping_.exchange(false);
        ++halt_.epoch;
        verdict_.exchange(0);
    }
    callResumeListeners();
}

// ---------------------------------------------------------------------------
// Test accessors: a halt recorded and closed as the pump would, without the
// listeners.

namespace debug_core_test {

// Records like pump, with the same duplicate rule, but calls no listener and waits for nothing.
void noteHalt(DebugCore &core, int32_t target, uint32_t pc, int32_t reason, uint32_t sleep, int32_t stopOperand)
{
    DebugHalt halt;
    halt.target = target;
    halt.pc = pc;
    halt.reason = reason;
    halt.sleep = sleep;
    halt.stopOperand = stopOperand;
    uint64_t epoch = 0;
    core.recordHalt(halt, epoch);
}

void noteResume(DebugCore &core)
{
    // Closes like frameEnded without clearing verdict_ or calling resume listeners.
    std::lock_guard<std::mutex> lock(core.mutex_);
    core.closeHaltLocked();
    core.stepping_.exchange(false);
    ++core.halt_.epoch;
}

}  // namespace debug_core_test

}  // namespace cx
