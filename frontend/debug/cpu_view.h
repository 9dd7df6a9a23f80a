// The CPU debugger without its window: code listings of the 68000, GPU and
// DSP, the walk back through variable-length 68000 code, decoders of the
// status and control registers, and run control (break, continue, step,
// step over, run to) with its one temporary breakpoint.
//
// The producers take the core's table and run on the emulation thread only
// (inside a view fill, a CoreJob or a callCore job). The objects further
// down live on the interface thread and reach the core only through the
// session. Addresses are 24-bit bus addresses; instruction addresses are
// even.
#pragma once

#include "debug/debug_session.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cx::cpuview {

// One decoded instruction.
struct Line {
    uint32_t addr = 0;
    int32_t len = 2; // 2 when it could not be decoded
    std::string bytes; // "4E75 0000"; empty when not decoded
    std::string text = "??";
    bool ok = false;
};

// One named bit of the 68000 status register.
struct Flag {
    const char *name = "";
    bool set = false;
    uint32_t mask = 0;
};

// The GPU's or DSP's FLAGS register.
struct RiscFlags {
    bool zero = false, carry = false, negative = false, imask = false, regPage = false, dmaEn = false;
    uint32_t intEnable = 0; // bit n: interrupt n enabled (5 only on the DSP)
    uint32_t intClear = 0;
};

// G_CTRL or D_CTRL.
struct RiscCtrl {
    bool go = false, singleStep = false, singleGo = false, busHog = false;
    uint32_t intLatch = 0; // bit n: interrupt n latched (5 only on the DSP)
    uint32_t version = 0;
};

// What step over found at the PC.
struct CallSite {
    bool isCall = false;
    uint32_t next = 0; // the instruction after the whole call
    std::string mnemonic; // "jsr", "bsr" or "trap"
};

// ---- Producers (emulation thread; a null table gives the default answer) ----

Line disasmOne(const cx_debug_iface *iface, int32_t target, uint32_t addr);
// The address after the instruction at addr, modulo the 24-bit bus.
uint32_t nextAddr(const cx_debug_iface *iface, int32_t target, uint32_t addr);
std::vector<Line> disasmForward(const cx_debug_iface *iface, int32_t target, uint32_t addr, int32_t count);
// The view table's disassembly function (DebugViews::setDisasm).
std::vector<DisasmLine> disasmRows(const cx_debug_iface *iface, uint32_t target, uint32_t addr, uint32_t rows);
// What the walk back weighs of the instruction at addr: its length (0 when
// it cannot be decoded) and whether it is weak evidence of code: a 68000
// word that reads only as data (dc.w: undefined, line-A and line-F words)
// or one beginning with the word 0000 (padding reads as ori.b).
struct CodeShape {
    uint32_t length = 0;
    bool weak = false;
};
CodeShape codeShape(const cx_debug_iface *iface, int32_t target, uint32_t addr);
// The start of the instruction n instructions before addr along the longest
// consistent decoding (as far back as such a chain goes, up to n), taking
// at each step the candidate with the longest run of real instructions
// behind it.
uint32_t backStart(const cx_debug_iface *iface, int32_t target, uint32_t addr, int32_t n);
// The start of an instruction ending exactly at addr, or addr.
uint32_t prevAddr(const cx_debug_iface *iface, int32_t target, uint32_t addr);
CallSite stepOverTarget(const cx_debug_iface *iface, int32_t target, uint32_t pc);

// ---- Pure functions (any thread) ----

std::string targetName(int32_t target);
std::string stopReasonName(int32_t reason);
// "D0".."D7", "A0".."A7", "PC", "SR", "USP", "SSP" for 0 to 19, else "?".
const char *reg68kName(int32_t index);
// T, S, X, N, Z, V, C in this order.
std::vector<Flag> decodeSr(uint32_t sr);
// The set flags among X N Z V C joined by blanks, or "-".
std::string srFlagString(uint32_t sr);
RiscFlags decodeRiscFlags(uint32_t flags, bool isDsp);
RiscCtrl decodeRiscCtrl(uint32_t ctrl, bool isDsp);
// "0 3" for bits 0 and 3, "none" without any.
std::string intList(uint32_t bits, bool isDsp);
// "[#][$|0x]1-8 hex digits" between blanks; out is untouched on failure.
bool parseHex(const char *text, uint32_t &out, bool mask24);
// Drops the RISC disassembler's "$address:" and the len / 2 code words.
std::string stripRiscPrefix(const std::string &text, int32_t len);
// Operands at column 8 after a mnemonic of up to 7 characters.
std::string tidyRiscSpacing(const std::string &text);

// ---- Interface-thread objects ----

// The one temporary breakpoint of step over and run to. An enabled user
// breakpoint on the same place is borrowed, never removed.
struct TempBreak {
    bool armed = false;
    bool owned = false; // set on the core by this object
    int32_t target = 0;
    uint32_t addr = 0;

    bool arm(DebugSession &session, int32_t target, uint32_t addr);
    void disarm(DebugSession &session);
};

// Run control of the CPU window; refusals leave their text in status.
class CpuControl
{
public:
    explicit CpuControl(DebugSession *session) : session(session) {}

    DebugSession *session = nullptr;
    TempBreak temp;
    bool pending[3] = {}; // a halt asked of that processor, not seen yet
    std::string status;

    bool breakIn(int32_t target);
    bool cont();
    bool stepIn(int32_t target);
    bool stepOver(int32_t target);
    bool runTo(int32_t target, uint32_t addr);
    // Each new halt: the temporary breakpoint goes, the processor's request
    // is answered.
    void onHalt(int32_t target, uint32_t pc, int32_t reason);
    // The core or the content went away: nothing is sent to the core.
    void forget();

private:
    bool haltedNow() const { return session && session->halted; }
    int32_t haltedTarget() const { return session ? session->shown.target : -1; }
};

// The window's two view slots: the registers and the listing of one
// processor, posted only when they change.
struct CpuFeed {
    int32_t linesRev = 0; // one more for every listing taken
    uint32_t regsSlot = 0, linesSlot = 0;
    ViewRequest regsReq, linesReq;
    bool posted = false;
    uint64_t epoch = 0; // the view epoch of the data below

    bool haveRegs = false, regsValid = false;
    int32_t regsTarget = -1;
    uint64_t regsSerial = 0;
    cx_debug_regs regs = {};

    bool haveLines = false;
    int32_t linesTarget = -1;
    uint32_t linesAddr = 0, linesRows = 0;
    uint64_t linesSerial = 0;
    std::vector<DisasmLine> lines;

    void want(DebugSession &session, int32_t target, uint32_t addr, uint32_t rows);
    // Whether anything shown changed.
    bool update(DebugSession &session);
    void forget();
    void release(DebugSession &session);
};

// At most one backward navigation job in flight for the whole window.
struct DisasmNav {
    // A polled result; apply says whether it is still wanted.
    struct Result {
        int32_t target = -1;
        uint32_t addr = 0;
        bool fromWheel = false;
        bool apply = false;
    };

    CoreJob<uint32_t> job;
    int32_t target = -1; // the processor of the pending job; -1 when idle
    uint32_t generation = 0;
    bool fromWheel = false;
    uint64_t epoch = 0;

    bool pending() const { return target != -1; }
    // Post backStart(addr, n) or n times prevAddr from addr, recording the
    // tab's navigation generation; false while a job is pending.
    bool back(DebugSession &session, int32_t target, uint32_t addr, int32_t n, uint32_t tabGeneration);
    bool prev(DebugSession &session, int32_t target, uint32_t addr, int32_t n, uint32_t tabGeneration);
    // Takes a finished job's result (true); it is to be applied only when
    // the view epoch and the tab's generation (generationOf(target)) are
    // unchanged. False while nothing is pending or the job still runs.
    bool poll(const DebugSession &session, const std::function<uint32_t(int32_t target)> &generationOf,
              Result &out);

private:
    template <typename Fn>
    bool post(DebugSession &session, int32_t target, uint32_t tabGeneration, bool wheel, Fn fn);
};

}  // namespace cx::cpuview
