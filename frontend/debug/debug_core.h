// The bridge to the core's debugger table: typed wrappers that answer a
// default when the table or one of its slots is missing, the host record
// whose pump the core's halt loop calls while a processor is halted, and the
// handshake that lets the interface thread answer that halt.
//
// A halt keeps the emulation thread inside retro_run. The pump records it
// under the mutex with a new epoch; the interface reads the record with
// halt() and answers with offerVerdict(code, epoch), one atomic word holding
// epoch * 4 + code (1 resume, 2 step, 3 detach), so a verdict never releases
// a halt other than the one it was given for.
#pragma once

#include "debug/cxdebug.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace cx {

// A copy of the halt record.
struct DebugHalt {
    bool halted = false;
    int32_t target = -1;  // 0 68000, 1 GPU, 2 DSP; -1 when not halted
    uint32_t pc = 0;
    int32_t reason = 0;   // 1 breakpoint, 2 step, 3 break, 4 watchpoint
    uint64_t epoch = 0;   // one more for every halt recorded or closed
    // CX_DEBUG_DETAIL_* bits: the 68000 sleeps after STOP, the halt ends a
    // step begun asleep.
    uint32_t sleep = 0;
    // The operand of the STOP the 68000 sleeps after; -1 when not read.
    int32_t stopOperand = -1;
};

using HaltListener = std::function<void(int32_t target, uint32_t address, int32_t reason)>;
using ResumeListener = std::function<void()>;

class DebugCore;
namespace debug_core_test {
void noteHalt(DebugCore &core, int32_t target, uint32_t pc, int32_t reason, uint32_t sleep = 0,
              int32_t stopOperand = -1);
void noteResume(DebugCore &core);
}  // namespace debug_core_test

class DebugCore
{
public:
    // Pump results, returned to the core's halt loop.
    enum { PumpStay = 0, PumpResume = 1, PumpStep = 2, PumpDetach = 3 };

    DebugCore();
    DebugCore(const DebugCore &) = delete;
    DebugCore &operator=(const DebugCore &) = delete;

    // Hooks the application installs, each optional. wake ends a pending
    // wait early; wait is one bounded wait step while halted; waitFallback
    // stands in for an empty wait (one interface frame); abort, polled
    // around the wait, ends the halt with resume when it answers true.
    std::function<void()> wake;
    std::function<void()> wait;
    std::function<void()> waitFallback;
    std::function<bool()> abort;
    // Called on the thread that runs the core, with the mutex released.
    std::vector<HaltListener> haltListeners;
    std::vector<ResumeListener> resumeListeners;

    // Table wrappers; each answers its default when the slot is missing.
    bool region(int index, cx_debug_region &out) const;
    int peek(uint32_t addr, uint8_t *out, uint32_t len) const; // -4
    int poke(uint32_t addr, const uint8_t *bytes, uint32_t len, uint32_t flags) const; // -4
    bool getRegs(int target, cx_debug_regs &out) const;
    bool setReg(int target, int index, uint32_t value) const;
    bool disasmRisc(int target, uint32_t addr, std::string &text, uint32_t &length) const;
    bool breakSet(int target, uint32_t addr) const;
    bool breakClear(int target, uint32_t addr) const;
    void haltNext(int target) const;
    // haltNext whose break halt the session takes as its own.
    void haltNextOwned(int target);
    void opSnapshotArm() const;
    // The count the core returned; out keeps that many records (none when
    // the count is not above 0).
    int opSnapshotGet(std::vector<cx_debug_op_obj> &out, uint32_t &line) const;
    uint32_t cryToRgb(uint32_t cry) const;
    // All 65536 CRY colours; false with out untouched without the slot.
    bool buildCryTable(std::vector<uint32_t> &out) const;
    void blitLogEnable(bool on) const;
    uint32_t blitLogHead() const;
    bool blitLogGet(uint32_t seq, cx_debug_blit &out) const;
    int texReplaceReload() const; // -1
    uint32_t frameNumber() const;
    bool watchSupported() const;
    bool watchSet(uint32_t addr, uint32_t len, uint32_t kind) const;
    void watchClear() const;

    // Takes the table the core handed over, or null when its session
    // stopped. A new pointer closes any halt record without calling a
    // listener and counts one more generation.
    void setIface(const cx_debug_iface *table);
    const cx_debug_iface *table() const { return iface_.load(); }
    uint64_t generation() const { return generation_.load(); }

    // Hands the core the host record; false without a table or when the
    // core refuses.
    bool attach();
    void detach();
    bool attached() const { return attached_.load(); }

    DebugHalt halt() const;
    // Codes outside 1 to 3 are ignored; a later verdict replaces an earlier.
    void offerVerdict(int code, uint64_t epoch);
    int pendingVerdict() const { return (int)(verdict_.load() & 3u); }
    // The code of a verdict for this epoch, taking the word; a stale word
    // is dropped and 0 returned.
    int takeVerdict(uint64_t epoch);
    // Resumes a halt in force (with detach: detaches at the end of the
    // frame the resume lets finish); without a halt, detach detaches now.
    // Whether a halt was in force.
    bool releaseHalt(bool detach);
    // The epoch at the last releaseHalt.
    uint64_t releasedEpoch() const { return releasedEpoch_.load(); }
    bool deferredDetach() const { return deferredDetach_.load(); }
    // Keeps the host attached after all (a new attach while one was due).
    void cancelDeferredDetach() { deferredDetach_.exchange(false); }
    // Forgets the host without calling the table: the core dropped it
    // itself when its content was unloaded.
    void forgetHost() { attached_.exchange(false); }
    // Whether the next break halt came from haltNextOwned; clears the mark.
    bool takeOwnHaltNext() { return ownHaltNext_.exchange(false); }

    static int haltPumpThunk(void *user, int target, uint32_t pc);
    // One pass of the core's halt loop: records the halt, waits at most
    // once and answers a pump result.
    int pump(int target, uint32_t pc);
    // After every emulated frame: a deferred detach, and the end of a halt
    // or step that finished without a verdict.
    void frameEnded();

private:
    friend void debug_core_test::noteHalt(DebugCore &, int32_t, uint32_t, int32_t, uint32_t, int32_t);
    friend void debug_core_test::noteResume(DebugCore &);

    // Records a halt unless (target, pc) is the one on record; the new
    // epoch, or the current one, in epoch. True for a new halt.
    bool recordHalt(const DebugHalt &halt, uint64_t &epoch);
    // The sleep of a 68000 halted at pc, as the table tells it.
    void readSleep(int target, uint32_t pc, DebugHalt &halt) const;
    void closeHaltLocked();
    int endWithVerdict(int code);
    int endWithAbort();
    void callResumeListeners();

    mutable std::mutex mutex_;
    DebugHalt halt_;
    std::atomic<bool> haltOpen_{false};
    std::atomic<bool> stepping_{false};
    std::atomic<uint64_t> verdict_{0};
    std::atomic<bool> deferredDetach_{false};
    std::atomic<uint64_t> releasedEpoch_{0};
    std::atomic<bool> ownHaltNext_{false};
    std::atomic<const cx_debug_iface *> iface_{nullptr};
    std::atomic<bool> attached_{false};
    std::atomic<uint64_t> generation_{0};
    cx_debug_host host_;
};

}  // namespace cx
