// Idle-loop fast-forward of the GPU and the DSP. Within one call of an
// execution loop nothing but the processor's own stores changes memory, so a
// short loop in local RAM that only re-reads data it does not store to and
// steps registers by constants repeats itself exactly until the budget runs
// out. Such a loop is recognised on its third closing jump (two snapshots,
// then verification) and all but the last iterations the budget allows are
// skipped in one step, leaving registers, flags, budget and instruction count
// where interpreting them would have. A loop proven once is kept for later
// calls, which check one iteration against it and skip on its second close;
// a loop rejected is remembered until what the rejection rested on changes.
#include "chips/dsp.h"
#include "chips/gpu.h"
#include "chips/risc_timing.h"
#include "machine/jaguar.h"

#include <string.h>

RiscIdleProbeCall riscIdleProbeLog[RISC_IDLE_PROBE_LOG_SIZE];
uint32_t riscIdleProbeCalls = 0;

RiscIdleState gpu_idle_state;
RiscIdleState dsp_idle_state;

uint32_t gpu_idle_skip_fires = 0, gpu_idle_skip_iters = 0, gpu_idle_skip_opcodes = 0, gpu_idle_skip_rejects = 0;
uint32_t dsp_idle_skip_fires = 0, dsp_idle_skip_iters = 0, dsp_idle_skip_opcodes = 0, dsp_idle_skip_rejects = 0;

RiscRepeatState gpu_repeat_state;
RiscRepeatState dsp_repeat_state;
uint32_t gpu_idle_effects = 0, dsp_idle_effects = 0;
uint32_t gpu_idle_repeat_fires = 0, gpu_idle_repeat_iters = 0, gpu_idle_repeat_opcodes = 0, gpu_idle_repeat_rejects = 0;
uint32_t dsp_idle_repeat_fires = 0, dsp_idle_repeat_iters = 0, dsp_idle_repeat_opcodes = 0, dsp_idle_repeat_rejects = 0;

// Opcodes admitted in a loop body or delay slot (bit n: opcode n).
const uint64_t gpu_idle_whitelist = 0x3E069BFEFB40FFFFull;
const uint64_t dsp_idle_whitelist = 0x0E001BFEFB40FFFFull;

namespace {

enum Op : uint8_t
{
    OP_ADD = 0, OP_ADDC = 1, OP_ADDQ = 2, OP_ADDQT = 3, OP_SUB = 4, OP_SUBC = 5, OP_SUBQ = 6, OP_SUBQT = 7,
    OP_NEG = 8, OP_AND = 9, OP_OR = 10, OP_XOR = 11, OP_NOT = 12, OP_BTST = 13, OP_BSET = 14, OP_BCLR = 15,
    OP_ABS = 22, OP_SHLQ = 24, OP_SHRQ = 25, OP_SHARQ = 27, OP_ROR = 28, OP_RORQ = 29, OP_CMP = 30,
    OP_CMPQ = 31, OP_SAT16 = 33, OP_MOVE = 34, OP_MOVEQ = 35, OP_MOVETA = 36, OP_MOVEFA = 37, OP_MOVEI = 38,
    OP_LOADB = 39, OP_LOADW = 40, OP_LOAD = 41, OP_LOAD14N = 43, OP_LOAD15N = 44, OP_STORE = 47,
    OP_STORE14N = 49, OP_STORE15N = 50, OP_JR = 53, OP_NOP = 57, OP_LOAD14R = 58, OP_LOAD15R = 59,
    OP_STORE14R = 60, OP_STORE15R = 61,
};

constexpr uint32_t kMainRamEnd = 0x1FFFFF;

// One processor's globals, seen through the same names.
template <bool kDsp> struct Cpu;

template <> struct Cpu<false>
{
    static constexpr uint32_t kBase = GPU_RAM_BASE, kSize = GPU_RAM_SIZE;
    static RiscIdleState &S() { return gpu_idle_state; }
    static const uint8_t *Ram() { return gpu_ram_8; }
    static uint64_t Whitelist() { return gpu_idle_whitelist; }
    static uint32_t *Bank0() { return gpu_reg_bank_0; }
    static uint32_t *Bank1() { return gpu_reg_bank_1; }
    static uint32_t *Current() { return gpu_reg; }
    static uint8_t Z() { return gpu_flag_z; }
    static uint8_t N() { return gpu_flag_n; }
    static uint8_t C() { return gpu_flag_c; }
    static uint32_t &Count() { return gpu_exec_opcode_count; }
    static uint64_t LoadFixups() { return gpu_load_wb_fixups; }
    static uint64_t DivFixups() { return 0; }
    static uint32_t &JrTaken()
    {
        static uint32_t none = 0;
        return none;
    }
    static bool Pending() { return false; }
    static uint32_t &Fires() { return gpu_idle_skip_fires; }
    static uint32_t &Iters() { return gpu_idle_skip_iters; }
    static uint32_t &Opcodes() { return gpu_idle_skip_opcodes; }
    static uint32_t &Rejects() { return gpu_idle_skip_rejects; }

    static RiscRepeatState &R() { return gpu_repeat_state; }
    static uint64_t Acc() { return gpu_acc; }
    static uint32_t Remain() { return gpu_remain; }
    static uint32_t MatrixPointer() { return gpu_pointer_to_matrix; }
    static uint32_t Hidata() { return gpu_hidata; }
    static uint32_t Effects() { return gpu_idle_effects; }
    // A flags write still to take effect, or an interrupt check it owes.
    static bool RetirePending() { return gpuFlagsRetireDelay != 0 || gpuFlagsIRQPending != 0; }
    static uint32_t &RepeatFires() { return gpu_idle_repeat_fires; }
    static uint32_t &RepeatIters() { return gpu_idle_repeat_iters; }
    static uint32_t &RepeatOpcodes() { return gpu_idle_repeat_opcodes; }
    static uint32_t &RepeatRejects() { return gpu_idle_repeat_rejects; }
};

template <> struct Cpu<true>
{
    static constexpr uint32_t kBase = DSP_RAM_BASE, kSize = DSP_RAM_SIZE;
    static RiscIdleState &S() { return dsp_idle_state; }
    static const uint8_t *Ram() { return dsp_ram_8; }
    static uint64_t Whitelist() { return dsp_idle_whitelist; }
    static uint32_t *Bank0() { return dsp_reg_bank_0; }
    static uint32_t *Bank1() { return dsp_reg_bank_1; }
    static uint32_t *Current() { return dsp_reg; }
    static uint8_t Z() { return dsp_flag_z; }
    static uint8_t N() { return dsp_flag_n; }
    static uint8_t C() { return dsp_flag_c; }
    static uint32_t &Count() { return dsp_exec_opcode_count; }
    static uint64_t LoadFixups() { return dsp_load_wb_fixups; }
    static uint64_t DivFixups() { return dsp_div_store_fixups; }
    static uint32_t &JrTaken() { return dsp_jr_taken; }
    // An interrupt check or a flags write is still to come.
    static bool Pending() { return IMASKCleared != 0 || dspFlagsRetireDelay != 0; }
    static uint32_t &Fires() { return dsp_idle_skip_fires; }
    static uint32_t &Iters() { return dsp_idle_skip_iters; }
    static uint32_t &Opcodes() { return dsp_idle_skip_opcodes; }
    static uint32_t &Rejects() { return dsp_idle_skip_rejects; }

    static RiscRepeatState &R() { return dsp_repeat_state; }
    static uint64_t Acc() { return dsp_acc; }
    static uint32_t Remain() { return dsp_remain; }
    static uint32_t MatrixPointer() { return dsp_pointer_to_matrix; }
    static uint32_t Hidata() { return 0; }
    static uint32_t Effects() { return dsp_idle_effects; }
    static bool RetirePending() { return Pending(); }
    static uint32_t &RepeatFires() { return dsp_idle_repeat_fires; }
    static uint32_t &RepeatIters() { return dsp_idle_repeat_iters; }
    static uint32_t &RepeatOpcodes() { return dsp_idle_repeat_opcodes; }
    static uint32_t &RepeatRejects() { return dsp_idle_repeat_rejects; }
};

inline bool Admitted(uint64_t whitelist, uint32_t op) { return (whitelist >> op) & 1; }

// JR's displacement field as a signed count of words.
inline int32_t JrWords(uint32_t first) { return first & 16 ? (int32_t)first - 32 : (int32_t)first; }

// The aligned long at `at` in local or main RAM (the caller keeps `at` inside
// one of them).
template <bool kDsp> uint32_t LongAt(uint32_t at)
{
    using P = Cpu<kDsp>;
    const uint8_t *m = at - P::kBase < P::kSize ? P::Ram() + (at - P::kBase) : jaguarMainRAM + at;
    return ((uint32_t)m[0] << 24) | ((uint32_t)m[1] << 16) | ((uint32_t)m[2] << 8) | m[3];
}

// ---------------------------------------------------------------------------
// Memo of rejected loops

inline int MemoFind(const RiscIdleState &s, uint32_t head, uint32_t jr)
{
    for (uint32_t i = 0; i < s.idleMemoCount; i++)
        if (s.idleMemoHead[i] == head && s.idleMemoJr[i] == jr)
            return (int)i;
    return -1;
}

// What a rejection rests on: nothing the probe can check again (a loop left
// or changing before its proof), the loop's code alone (its body cannot be
// taken), or its decoded body as it ran from the first snapshot, failing the
// analysis (code, bank and the data it read).
enum Why : uint8_t
{
    WHY_CALL,
    WHY_CODE,
    WHY_BODY,
};

template <bool kDsp> bool RecordReads(const RiscIdleState &s, RiscIdleReject &w);
template <bool kDsp> uint8_t CurrentBank();

template <bool kDsp> void Record(const RiscIdleState &s, RiscIdleReject &w, uint32_t head, uint32_t jr, Why why)
{
    using P = Cpu<kDsp>;
    w.call = s.idleCall;
    w.irqs = s.idleIrqs;
    w.codeBytes = 0;
    w.loads = w.inputs = 0;
    const uint32_t bytes = jr + 4 - head;
    if (why == WHY_CALL || head < P::kBase || head > jr || jr + 4 > P::kBase + P::kSize || bytes > sizeof w.code)
        return;
    w.bank = 0xFF;  // any
    if (why == WHY_BODY) {
        w.bank = s.idleProbeBank;
        if (!RecordReads<kDsp>(s, w))
            return;
    }
    memcpy(w.code, P::Ram() + (head - P::kBase), bytes);
    w.codeBytes = (uint8_t)bytes;
}

// A rejection recorded in an earlier call still holds: nothing it rested on
// has changed.
template <bool kDsp> bool Holds(const RiscIdleState &s, const RiscIdleReject &w, uint32_t head)
{
    using P = Cpu<kDsp>;
    if (w.codeBytes == 0 || (w.bank != 0xFF && (w.bank != CurrentBank<kDsp>() || w.irqs != s.idleIrqs)))
        return false;
    if (memcmp(w.code, P::Ram() + (head - P::kBase), w.codeBytes) != 0)
        return false;
    const uint32_t *banks[2] = {P::Bank0(), P::Bank1()};
    for (uint32_t i = 0; i < w.inputs; i++)
        if (banks[w.inputReg[i] >> 5][w.inputReg[i] & 31] != w.inputValue[i])
            return false;
    for (uint32_t i = 0; i < w.loads; i++)
        if (LongAt<kDsp>(w.loadAt[i]) != w.loadValue[i])
            return false;
    return true;
}

template <bool kDsp> void MemoReject(uint32_t head, uint32_t jr, Why why)
{
    RiscIdleState &s = Cpu<kDsp>::S();
    s.idleMemoLastHead = head;
    s.idleMemoLastJr = jr;
    if (MemoFind(s, head, jr) >= 0)
        return;
    const uint32_t slot = s.idleMemoNext % RISC_IDLE_MEMO_SIZE;
    s.idleMemoHead[slot] = head;
    s.idleMemoJr[slot] = jr;
    Record<kDsp>(s, s.idleMemoWhy[slot], head, jr, why);
    s.idleMemoTransient += s.idleMemoWhy[slot].codeBytes == 0;
    s.idleMemoNext = (slot + 1) % RISC_IDLE_MEMO_SIZE;
    if (s.idleMemoCount < RISC_IDLE_MEMO_SIZE)
        s.idleMemoCount++;
    Cpu<kDsp>::Rejects()++;
}

// Is the loop in the memo? A rejection from an earlier call is checked once
// in this one; one that no longer holds leaves the memo.
template <bool kDsp> bool Remembered(RiscIdleState &s, uint32_t head, uint32_t jr)
{
    const int i = MemoFind(s, head, jr);
    if (i < 0)
        return false;
    RiscIdleReject &w = s.idleMemoWhy[i];
    if (w.call != s.idleCall) {
        if (!Holds<kDsp>(s, w, head)) {
            s.idleMemoHead[i] = s.idleMemoJr[i] = 1;  // matches no loop
            s.idleMemoTransient++;
            return false;
        }
        w.call = s.idleCall;
    }
    s.idleMemoLastHead = head;
    s.idleMemoLastJr = jr;
    return true;
}

// ---------------------------------------------------------------------------
// Decoding the body

template <bool kDsp> uint32_t Word(uint32_t address)
{
    const uint8_t *m = Cpu<kDsp>::Ram() + (address - Cpu<kDsp>::kBase);
    return ((uint32_t)m[0] << 8) | m[1];
}

// Walks from H to J and appends the delay slot at J + 2. The caller's range
// gate keeps every read inside local RAM.
template <bool kDsp> bool Decode(uint32_t head, uint32_t jr)
{
    RiscIdleState &s = Cpu<kDsp>::S();
    const uint64_t white = Cpu<kDsp>::Whitelist();
    uint32_t addr[RISC_IDLE_BODY_MAX];
    uint32_t n = 0;
    int exitJr = -1;
    s.idleBody.intJr = -1;
    s.idleBody.intFrom = s.idleBody.intTo = 0;
    uint32_t innerTarget = 0;

    uint32_t a = head;
    while (a < jr) {
        if (n >= RISC_IDLE_BODY_MAX - 1)  // at most 15 before the JR
            return false;
        const uint32_t w = Word<kDsp>(a);
        const uint32_t op = w >> 10;
        s.idleBody.idx[n] = (uint8_t)op;
        s.idleBody.p1[n] = (uint8_t)((w >> 5) & 31);
        s.idleBody.p2[n] = (uint8_t)(w & 31);
        s.idleBody.imm[n] = 0;
        addr[n] = a;
        if (kDsp && op == OP_JR) {
            const uint32_t target = a + 2 + 2 * (uint32_t)JrWords(s.idleBody.p1[n]);
            if (target > jr + 2) {
                exitJr = (int)n;
            } else {
                if (s.idleBody.intJr >= 0 || target < a + 6 || target > jr)
                    return false;
                s.idleBody.intJr = (int8_t)n;
                innerTarget = target;
            }
        } else if (!Admitted(white, op)) {
            return false;
        }
        if (op == OP_MOVEI) {
            if (a + 6 > jr)
                return false;
            s.idleBody.imm[n] = Word<kDsp>(a + 2) | (Word<kDsp>(a + 4) << 16);
            a += 6;
        } else {
            a += 2;
        }
        n++;
    }
    if (a != jr)
        return false;
    const uint32_t beforeJr = n;

    const uint32_t w = Word<kDsp>(jr + 2);
    const uint32_t op = w >> 10;
    if (!Admitted(white, op) || op == OP_MOVEI)
        return false;
    s.idleBody.idx[n] = (uint8_t)op;
    s.idleBody.p1[n] = (uint8_t)((w >> 5) & 31);
    s.idleBody.p2[n] = (uint8_t)(w & 31);
    s.idleBody.imm[n] = 0;
    n++;
    s.idleBody.count = (uint8_t)n;

    if (s.idleBody.intJr >= 0) {
        const uint32_t i = (uint32_t)s.idleBody.intJr;
        const uint32_t slot = s.idleBody.idx[i + 1];
        if (exitJr >= 0 || slot == OP_MOVEI || slot == OP_JR)
            return false;
        uint32_t to = beforeJr;
        if (innerTarget != jr) {
            to = RISC_IDLE_BODY_MAX;
            for (uint32_t k = 0; k < beforeJr; k++)
                if (addr[k] == innerTarget)
                    to = k;
            if (to == RISC_IDLE_BODY_MAX)
                return false;  // lands inside a MOVEI
        }
        s.idleBody.intFrom = (uint8_t)(i + 2);
        s.idleBody.intTo = (uint8_t)to;
        if (s.idleBody.intTo <= s.idleBody.intFrom)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Snapshots

// Registers in physical order: bank 0, then bank 1.
template <bool kDsp> void Registers(int32_t *out)
{
    memcpy(out, Cpu<kDsp>::Bank0(), 32 * sizeof(uint32_t));
    memcpy(out + 32, Cpu<kDsp>::Bank1(), 32 * sizeof(uint32_t));
}

template <bool kDsp> inline uint8_t CurrentBank() { return Cpu<kDsp>::Current() == Cpu<kDsp>::Bank1() ? 1 : 0; }

// ---------------------------------------------------------------------------
// Dependence analysis

// DSP: are the flags an ADDQ or SUBQ at entry i sets overwritten by a full
// flag setter before anything can read them?
bool FlagsDead(const RiscIdleState &s, uint32_t i)
{
    const uint32_t last = s.idleBody.count - 1u;  // the delay slot
    const bool inner = s.idleBody.intJr >= 0;
    const bool beforeRange = inner && i < s.idleBody.intFrom;
    for (uint32_t k = i + 1; k < last; k++) {
        if (inner && (int)k == s.idleBody.intJr)
            return false;
        const bool inRange = beforeRange && k >= s.idleBody.intFrom && k < s.idleBody.intTo;
        switch (s.idleBody.idx[k]) {
        case OP_ADDQT: case OP_SUBQT: case OP_AND: case OP_OR: case OP_XOR: case OP_NOT: case OP_BTST:
        case OP_BSET: case OP_BCLR: case OP_MOVE: case OP_MOVEQ: case OP_MOVETA: case OP_MOVEFA: case OP_MOVEI:
        case OP_LOADB: case OP_LOADW: case OP_LOAD: case OP_LOAD14N: case OP_LOAD15N: case OP_LOAD14R:
        case OP_LOAD15R: case OP_NOP:
            continue;
        case OP_ADD: case OP_ADDQ: case OP_SUB: case OP_SUBQ: case OP_NEG: case OP_ABS: case OP_SHLQ:
        case OP_SHRQ: case OP_SHARQ: case OP_ROR: case OP_RORQ: case OP_CMP: case OP_CMPQ:
            if (inRange)
                continue;
            return true;
        default:
            return false;
        }
    }
    return false;
}

struct Access
{
    uint32_t address[RISC_IDLE_BODY_MAX];
    uint32_t count = 0;
};

// Registers numbered current bank first (0-31), the other bank second.
template <bool kDsp> bool Analyse(const RiscIdleState &s, const int32_t *delta, const uint32_t *now, uint32_t head,
                                  uint32_t jr)
{
    constexpr uint32_t kBase = Cpu<kDsp>::kBase, kEnd = Cpu<kDsp>::kBase + Cpu<kDsp>::kSize - 1;
    bool tracked[64];
    uint32_t value[64];
    memset(tracked, 1, sizeof tracked);
    memcpy(value, now, sizeof value);
    uint64_t rangeWritten = 0, counters = 0;
    Access loads, stores;
    const bool inner = kDsp && s.idleBody.intJr >= 0;

    for (uint32_t i = 0; i < s.idleBody.count; i++) {
        if (inner && i == s.idleBody.intTo)
            for (int r = 0; r < 64; r++)
                if ((rangeWritten >> r) & 1)
                    tracked[r] = false;

        const uint32_t op = s.idleBody.idx[i], rs = s.idleBody.p1[i], rd = s.idleBody.p2[i];
        int reads[3], nreads = 0, write = -1;
        uint32_t address = 0;
        bool isLoad = false, isStore = false, addressKnown = true;
        auto base = [&](int r, uint32_t offset) {
            reads[nreads++] = r;
            addressKnown = addressKnown && tracked[r];
            address = value[r] + offset;
        };
        auto plus = [&](int r) {
            reads[nreads++] = r;
            addressKnown = addressKnown && tracked[r];
            address += value[r];
        };
        const uint32_t quick4 = 4 * (rs ? rs : 32);

        switch (op) {
        case OP_ADD: case OP_ADDC: case OP_SUB: case OP_SUBC: case OP_AND: case OP_OR: case OP_XOR: case OP_ROR:
            reads[nreads++] = (int)rs;
            reads[nreads++] = (int)rd;
            write = (int)rd;
            break;
        case OP_ADDQ: case OP_ADDQT: case OP_SUBQ: case OP_SUBQT: case OP_NEG: case OP_NOT: case OP_BSET:
        case OP_BCLR: case OP_ABS: case OP_SHLQ: case OP_SHRQ: case OP_SHARQ: case OP_RORQ: case OP_SAT16:
            reads[nreads++] = (int)rd;
            write = (int)rd;
            break;
        case OP_BTST: case OP_CMPQ: reads[nreads++] = (int)rd; break;
        case OP_CMP:
            reads[nreads++] = (int)rs;
            reads[nreads++] = (int)rd;
            break;
        case OP_MOVE: reads[nreads++] = (int)rs; write = (int)rd; break;
        case OP_MOVEQ: case OP_MOVEI: write = (int)rd; break;
        case OP_MOVETA: reads[nreads++] = (int)rs; write = 32 + (int)rd; break;
        case OP_MOVEFA: reads[nreads++] = 32 + (int)rs; write = (int)rd; break;
        case OP_LOADB: case OP_LOADW: case OP_LOAD: base((int)rs, 0); isLoad = true; write = (int)rd; break;
        case OP_LOAD14N: base(14, quick4); isLoad = true; write = (int)rd; break;
        case OP_LOAD15N: base(15, quick4); isLoad = true; write = (int)rd; break;
        case OP_LOAD14R: base(14, 0); plus((int)rs); isLoad = true; write = (int)rd; break;
        case OP_LOAD15R: base(15, 0); plus((int)rs); isLoad = true; write = (int)rd; break;
        case OP_STORE: base((int)rs, 0); reads[nreads++] = (int)rd; isStore = true; break;
        case OP_STORE14N: base(14, quick4); reads[nreads++] = (int)rd; isStore = true; break;
        case OP_STORE15N: base(15, quick4); reads[nreads++] = (int)rd; isStore = true; break;
        case OP_STORE14R: base(14, 0); plus((int)rs); reads[nreads++] = (int)rd; isStore = true; break;
        case OP_STORE15R: base(15, 0); plus((int)rs); reads[nreads++] = (int)rd; isStore = true; break;
        case OP_NOP: case OP_JR: break;
        default: return false;
        }

        // A register that changes from one iteration to the next may only be
        // a counter stepping itself.
        bool counter = false;
        if (write >= 0 && delta[write] != 0) {
            if (op == OP_ADDQT || op == OP_SUBQT)
                counter = true;
            else if (kDsp && (op == OP_ADDQ || op == OP_SUBQ))
                counter = FlagsDead(s, i);
            if (!counter)
                return false;
        }
        for (int k = 0; k < nreads; k++)
            if (delta[reads[k]] != 0 && !(counter && reads[k] == write))
                return false;

        if (isLoad) {
            if (!addressKnown)
                return false;
            const uint32_t a = address & ~3u;
            const bool local = a >= kBase && a <= kEnd;
            if (op == OP_LOADB || op == OP_LOADW ? !local : !(local || a <= kMainRamEnd))
                return false;
            if (!kDsp && local)
                loads.address[loads.count++] = a;
        }
        if (isStore) {
            if (kDsp || !addressKnown)
                return false;
            if ((address & 3) || address < kBase || address > kEnd - 3)
                return false;
            if (!(address + 3 < head || address > jr + 3))
                return false;  // into the loop's own code
            stores.address[stores.count++] = address;
        }

        if (write >= 0) {
            if (counter) {
                tracked[write] = false;
                counters |= 1ull << write;
            } else if (op == OP_MOVEQ) {
                tracked[write] = true;
                value[write] = rs;
            } else if (op == OP_MOVEI) {
                tracked[write] = true;
                value[write] = s.idleBody.imm[i];
            } else if (op == OP_MOVE) {
                tracked[write] = tracked[rs];
                value[write] = value[rs];
            } else {
                tracked[write] = false;
            }
            if (inner && i >= s.idleBody.intFrom && i < s.idleBody.intTo)
                rangeWritten |= 1ull << write;
        }
    }

    // Only the body's counters may change between iterations: with their
    // steps taken out, no step is left (one pass in vector code).
    int32_t others[64];
    memcpy(others, delta, sizeof others);
    for (uint64_t c = counters; c != 0; c &= c - 1)
        others[__builtin_ctzll(c)] = 0;
    int32_t moving = 0;
    for (int r = 0; r < 64; r++)
        moving |= others[r];
    if (moving != 0)
        return false;
    for (uint32_t i = 0; i < stores.count; i++)
        for (uint32_t k = 0; k < loads.count; k++)
            if (stores.address[i] == loads.address[k])
                return false;
    return true;
}

// The registers an admitted instruction reads and writes, numbered current
// bank first (0-31), the other bank second; a load or store names its
// address registers first.
struct Operands
{
    int8_t reads[3];
    uint8_t nreads = 0, naddr = 0;
    int8_t write = -1;
    bool load = false;
};

Operands OperandsOf(uint32_t op, uint32_t rs, uint32_t rd)
{
    Operands o;
    auto read = [&](uint32_t r) { o.reads[o.nreads++] = (int8_t)r; };
    auto address = [&](uint32_t r) {
        read(r);
        o.naddr++;
    };
    switch (op) {
    case OP_ADD: case OP_ADDC: case OP_SUB: case OP_SUBC: case OP_AND: case OP_OR: case OP_XOR: case OP_ROR:
        read(rs);
        read(rd);
        o.write = (int8_t)rd;
        break;
    case OP_CMP: read(rs); read(rd); break;
    case OP_BTST: case OP_CMPQ: read(rd); break;
    case OP_MOVE: read(rs); o.write = (int8_t)rd; break;
    case OP_MOVEQ: case OP_MOVEI: o.write = (int8_t)rd; break;
    case OP_MOVETA: read(rs); o.write = (int8_t)(32 + rd); break;
    case OP_MOVEFA: read(32 + rs); o.write = (int8_t)rd; break;
    case OP_LOADB: case OP_LOADW: case OP_LOAD: address(rs); o.write = (int8_t)rd; o.load = true; break;
    case OP_LOAD14N: address(14); o.write = (int8_t)rd; o.load = true; break;
    case OP_LOAD15N: address(15); o.write = (int8_t)rd; o.load = true; break;
    case OP_LOAD14R: address(14); address(rs); o.write = (int8_t)rd; o.load = true; break;
    case OP_LOAD15R: address(15); address(rs); o.write = (int8_t)rd; o.load = true; break;
    case OP_STORE: address(rs); read(rd); break;
    case OP_STORE14N: address(14); read(rd); break;
    case OP_STORE15N: address(15); read(rd); break;
    case OP_STORE14R: address(14); address(rs); read(rd); break;
    case OP_STORE15R: address(15); address(rs); read(rd); break;
    case OP_NOP: case OP_JR: break;
    default:  // the rest of the admitted opcodes update their destination
        read(rd);
        o.write = (int8_t)rd;
        break;
    }
    return o;
}

// Physical number (bank 0, then bank 1) of a register numbered current bank
// first, with `bank` current.
inline uint32_t Physical(uint32_t r, uint8_t bank) { return (r & 31) + 32 * ((r >> 5) ^ bank); }

// Every register the body reads and writes, physical numbers.
void BodyRegisters(const RiscIdleBody &body, uint8_t bank, uint64_t *reads, uint64_t *writes)
{
    *reads = *writes = 0;
    for (uint32_t i = 0; i < body.count; i++) {
        const Operands o = OperandsOf(body.idx[i], body.p1[i], body.p2[i]);
        for (uint32_t k = 0; k < o.nreads; k++)
            *reads |= 1ull << Physical((uint32_t)o.reads[k], bank);
        if (o.write >= 0)
            *writes |= 1ull << Physical((uint32_t)o.write, bank);
    }
}

// What the body under probe read from its first snapshot on: the registers
// it reads and does not write, and every load's aligned long, where its
// address comes from such registers or from constants the body sets first,
// in local or main RAM. Fails where a load reads anything else, or where
// the body reads more registers than a record holds.
template <bool kDsp> bool RecordReads(const RiscIdleState &s, RiscIdleReject &w)
{
    using P = Cpu<kDsp>;
    const RiscIdleBody &body = s.idleBody;
    const uint8_t bank = s.idleProbeBank;
    // src[r]: the register whose value at the snapshot r holds (-1 a
    // constant, -2 unknown), numbered current bank first.
    int src[64];
    uint32_t value[64];
    for (int r = 0; r < 64; r++) {
        src[r] = r;
        value[r] = (uint32_t)s.idleProbeS0[Physical((uint32_t)r, bank)];
    }
    for (uint32_t i = 0; i < body.count; i++) {
        const Operands o = OperandsOf(body.idx[i], body.p1[i], body.p2[i]);
        if (o.write >= 0)
            src[o.write] = -2;  // another iteration may hold another value
    }
    const bool inner = kDsp && body.intJr >= 0;
    uint64_t rangeWritten = 0;
    uint64_t inputs = 0;
    w.loads = 0;
    for (uint32_t i = 0; i < body.count; i++) {
        if (inner && i == body.intTo)
            for (int r = 0; r < 64; r++)
                if ((rangeWritten >> r) & 1)
                    src[r] = -2;
        const uint32_t op = body.idx[i], rs = body.p1[i], rd = body.p2[i];
        const Operands o = OperandsOf(op, rs, rd);
        for (uint32_t k = 0; k < o.nreads; k++)
            if (src[o.reads[k]] >= 0)
                inputs |= 1ull << src[o.reads[k]];
        if (o.load) {
            uint32_t address = op == OP_LOAD14N || op == OP_LOAD15N ? 4 * (rs ? rs : 32) : 0;
            for (uint32_t k = 0; k < o.naddr; k++) {
                const int r = o.reads[k];
                if (src[r] == -2)
                    return false;
                address += value[r];
            }
            const uint32_t at = address & ~3u;
            if (!(at - P::kBase <= P::kSize - 4 || at <= JAG_RAM_SIZE - 4))
                return false;
            w.loadAt[w.loads] = at;
            w.loadValue[w.loads] = LongAt<kDsp>(at);
            w.loads++;
        }
        if (o.write >= 0) {
            if (op == OP_MOVEQ || op == OP_MOVEI) {
                src[o.write] = -1;
                value[o.write] = op == OP_MOVEQ ? rs : body.imm[i];
            } else if (op == OP_MOVE) {
                src[o.write] = src[rs];
                value[o.write] = value[rs];
            } else {
                src[o.write] = -2;
            }
            if (inner && i >= body.intFrom && i < body.intTo)
                rangeWritten |= 1ull << o.write;
        }
    }
    w.inputs = 0;
    for (uint64_t b = inputs; b != 0; b &= b - 1) {
        if (w.inputs == RISC_IDLE_INPUTS_MAX)
            return false;
        const uint32_t r = (uint32_t)__builtin_ctzll(b);
        w.inputReg[w.inputs] = (uint8_t)Physical(r, bank);
        w.inputValue[w.inputs] = value[r];
        w.inputs++;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Verification and the skip

// The analysis on the registers as they are now, with every register's step
// (both in physical order).
template <bool kDsp> bool AnalyseNow(const RiscIdleState &s, const int32_t *step, const int32_t *now, uint32_t head,
                                     uint32_t jr)
{
    // Current bank first for the analysis.
    const int cur = s.idleProbeBank ? 32 : 0, alt = 32 - cur;
    int32_t delta[64];
    uint32_t value[64];
    memcpy(delta, step + cur, 32 * sizeof(uint32_t));
    memcpy(delta + 32, step + alt, 32 * sizeof(uint32_t));
    memcpy(value, now + cur, 32 * sizeof(uint32_t));
    memcpy(value + 32, now + alt, 32 * sizeof(uint32_t));
    return Analyse<kDsp>(s, delta, value, head, jr);
}

struct Measured
{
    int32_t d;       // budget per iteration
    uint32_t n;      // instructions per iteration
    uint32_t j;      // taken JRs per iteration (DSP)
    int32_t delta[64];  // physical order
    uint64_t moving;    // bit r: register r steps
    int32_t now[64];    // the registers the analysis ran on, physical order
    bool analysed;      // two iterations did the same and the analysis ran
};

template <bool kDsp> bool Verify(const RiscIdleState &s, int32_t cycles, uint32_t head, uint32_t jr, Measured *m)
{
    using P = Cpu<kDsp>;
    const uint8_t z = P::Z(), n = P::N(), c = P::C();
    if (s.idleProbeFz0 != z || s.idleProbeFn0 != n || s.idleProbeFc0 != c || s.idleProbeFz1 != z ||
        s.idleProbeFn1 != n || s.idleProbeFc1 != c)
        return false;
    if (P::LoadFixups() != s.idleProbeLdxFix || P::DivFixups() != s.idleProbeDivFix)
        return false;
    if (CurrentBank<kDsp>() != s.idleProbeBank)
        return false;

    const int64_t d = (int64_t)s.idleProbeCyc0 - s.idleProbeCyc1;
    if (d <= 0 || d > INT32_MAX || d != (int64_t)s.idleProbeCyc1 - cycles)
        return false;
    const uint32_t count = P::Count();
    const uint32_t per = s.idleProbeOpc1 - s.idleProbeOpc0;
    if (per == 0 || per != count - s.idleProbeOpc1)
        return false;
    uint32_t j = 1;
    if (kDsp) {
        j = s.idleProbeJrt1 - s.idleProbeJrt0;
        if (j != P::JrTaken() - s.idleProbeJrt1)
            return false;
        if (j == 1) {
            if (per != s.idleBody.count + 1u)
                return false;
        } else if (j == 2) {
            if (s.idleBody.intJr < 0 || per != s.idleBody.count + 1u - (s.idleBody.intTo - s.idleBody.intFrom))
                return false;
        } else {
            return false;
        }
    } else if (per != s.idleBody.count) {
        return false;
    }

    int32_t *now = m->now;
    Registers<kDsp>(now);
    // Every register's step, the same in both iterations (one pass over all
    // of them on local copies, which the compiler turns into vector code).
    const int32_t *__restrict s0 = s.idleProbeS0, *__restrict s1 = s.idleProbeS1;
    uint32_t step[64];
    uint32_t differ = 0;
    for (int r = 0; r < 64; r++) {
        const uint32_t d1 = (uint32_t)s1[r] - (uint32_t)s0[r];
        const uint32_t d2 = (uint32_t)now[r] - (uint32_t)s1[r];
        differ |= d1 ^ d2;
        step[r] = d1;
    }
    if (differ != 0)
        return false;
    memcpy(m->delta, step, sizeof step);
    uint64_t moving = 0;
    for (int r = 0; r < 64; r++)
        moving |= (uint64_t)(step[r] != 0) << r;
    m->moving = moving;
    m->analysed = true;
    if (!AnalyseNow<kDsp>(s, m->delta, now, head, jr))
        return false;
    m->d = (int32_t)d;
    m->n = per;
    m->j = j;
    return true;
}

// ---------------------------------------------------------------------------
// The loop kept across calls

// Its code and the bank it ran in are still there: one iteration may be
// checked against it.
template <bool kDsp> bool KeptCodeHolds(const RiscIdleKept &k)
{
    // A few words: compared in place rather than through a library call.
    const uint8_t *ram = Cpu<kDsp>::Ram() + (k.head - Cpu<kDsp>::kBase);
    uint32_t differ = 0;
    for (uint32_t i = 0; i < k.codeBytes; i += 2)
        differ |= (uint32_t)(k.code[i] ^ ram[i]) | (uint32_t)(k.code[i + 1] ^ ram[i + 1]);
    return differ == 0;
}

template <bool kDsp> bool KeptHolds(const RiscIdleKept &k)
{
    return k.bank == CurrentBank<kDsp>() && KeptCodeHolds<kDsp>(k);
}

template <bool kDsp> void Keep(RiscIdleState &s, uint32_t head, uint32_t jr, const Measured &m)
{
    RiscIdleKept &k = s.idleKept;
    const uint32_t bytes = jr + 4 - head;  // up to the delay slot
    k.valid = bytes <= sizeof k.code;
    if (!k.valid)
        return;
    k.bank = s.idleProbeBank;
    k.codeBytes = (uint8_t)bytes;
    k.head = head;
    k.jr = jr;
    memcpy(k.code, Cpu<kDsp>::Ram() + (head - Cpu<kDsp>::kBase), bytes);
    k.body = s.idleBody;
    k.d = m.d;
    k.n = m.n;
    k.j = m.j;
    memcpy(k.delta, m.delta, sizeof k.delta);
    k.moving = m.moving;
    memcpy(k.now, m.now, sizeof k.now);
    BodyRegisters(k.body, k.bank, &k.reads, &k.writes);
}

// One iteration since the first snapshot did what the kept loop's did when
// it was proven: together they are the two equal iterations the proof asks
// for. With no interrupt taken, its instruction count says the iteration ran
// the body's instructions and nothing else, so only the registers the body
// writes can have moved. The analysis runs again where a register it reads
// holds another value than when the loop was proven.
template <bool kDsp> bool Recheck(RiscIdleState &s, int32_t cycles, uint32_t head, uint32_t jr)
{
    using P = Cpu<kDsp>;
    const RiscIdleKept &k = s.idleKept;
    if (s.idleIrqs != s.idleProbeIrqs)
        return false;
    if (s.idleProbeFz0 != P::Z() || s.idleProbeFn0 != P::N() || s.idleProbeFc0 != P::C())
        return false;
    if (P::LoadFixups() != s.idleProbeLdxFix || P::DivFixups() != s.idleProbeDivFix)
        return false;
    if (CurrentBank<kDsp>() != s.idleProbeBank)
        return false;
    if ((int64_t)s.idleProbeCyc0 - cycles != k.d || P::Count() - s.idleProbeOpc0 != k.n)
        return false;
    if (kDsp && P::JrTaken() - s.idleProbeJrt0 != k.j)
        return false;
    // The GPU's own stores could have rewritten the code it ran.
    if (!kDsp && !KeptCodeHolds<kDsp>(k))
        return false;

    const uint32_t *banks[2] = {P::Bank0(), P::Bank1()};
    uint32_t differ = 0, moved = 0;
    for (uint64_t b = k.writes; b != 0; b &= b - 1) {
        const int r = __builtin_ctzll(b);
        differ |= (banks[r >> 5][r & 31] - (uint32_t)s.idleProbeS0[r]) ^ (uint32_t)k.delta[r];
    }
    if (differ != 0)
        return false;
    for (uint64_t b = k.reads & ~k.moving; b != 0; b &= b - 1) {
        const int r = __builtin_ctzll(b);
        moved |= banks[r >> 5][r & 31] ^ (uint32_t)k.now[r];
    }
    if (moved != 0) {
        int32_t now[64];
        Registers<kDsp>(now);
        s.idleBody = k.body;
        if (!AnalyseNow<kDsp>(s, k.delta, now, head, jr))
            return false;
    }
    return true;
}

// Skips all but the last one or two iterations the budget allows: the
// registers that step move by k steps at once.
template <bool kDsp> int32_t Skip(int32_t cycles, int32_t d, uint32_t n, uint32_t j, const int32_t *delta,
                                  uint64_t moving)
{
    using P = Cpu<kDsp>;
    const int32_t k = cycles / d - 1;
    if (k <= 0)
        return cycles;
    uint32_t *banks[2] = {P::Bank0(), P::Bank1()};
    for (uint64_t b = moving; b != 0; b &= b - 1) {
        const int r = __builtin_ctzll(b);
        banks[r >> 5][r & 31] += (uint32_t)k * (uint32_t)delta[r];
    }
    P::Count() += n * (uint32_t)k;
    if (kDsp)
        P::JrTaken() += j * (uint32_t)k;
    P::Fires()++;
    P::Iters() += (uint32_t)k;
    P::Opcodes() += n * (uint32_t)k;
    return cycles - k * d;
}

// The first snapshot's state besides the registers, and the loop it is of.
template <bool kDsp> void FirstSnapshot(RiscIdleState &s, int32_t cycles, uint32_t head, uint32_t jr, bool recheck)
{
    using P = Cpu<kDsp>;
    s.idleProbeFz0 = P::Z();
    s.idleProbeFn0 = P::N();
    s.idleProbeFc0 = P::C();
    s.idleProbeOpc0 = P::Count();
    s.idleProbeCyc0 = cycles;
    s.idleProbeJrt0 = P::JrTaken();
    s.idleProbeBank = CurrentBank<kDsp>();
    s.idleProbeLdxFix = P::LoadFixups();
    s.idleProbeDivFix = P::DivFixups();
    s.idleProbeIrqs = s.idleIrqs;
    s.idleProbeHead = head;
    s.idleProbeJr = jr;
    s.idleProbeStage = 1;
    s.idleProbeRecheck = recheck;
}

template <bool kDsp> void SecondSnapshot(RiscIdleState &s, int32_t cycles)
{
    using P = Cpu<kDsp>;
    Registers<kDsp>(s.idleProbeS1);
    s.idleProbeFz1 = P::Z();
    s.idleProbeFn1 = P::N();
    s.idleProbeFc1 = P::C();
    s.idleProbeOpc1 = P::Count();
    s.idleProbeCyc1 = cycles;
    s.idleProbeJrt1 = P::JrTaken();
}

// The first snapshot of a loop's probe.
template <bool kDsp> void Begin(RiscIdleState &s, int32_t cycles, uint32_t head, uint32_t jr)
{
    Registers<kDsp>(s.idleProbeS0);
    FirstSnapshot<kDsp>(s, cycles, head, jr, false);
}

// The first snapshot of a check against the kept loop: of the registers, only
// those its body writes.
template <bool kDsp> void BeginRecheck(RiscIdleState &s, int32_t cycles, uint32_t head, uint32_t jr)
{
    using P = Cpu<kDsp>;
    const uint32_t *banks[2] = {P::Bank0(), P::Bank1()};
    for (uint64_t b = s.idleKept.writes; b != 0; b &= b - 1) {
        const int r = __builtin_ctzll(b);
        s.idleProbeS0[r] = (int32_t)banks[r >> 5][r & 31];
    }
    FirstSnapshot<kDsp>(s, cycles, head, jr, true);
}

template <bool kDsp> __attribute__((noinline)) int32_t ProbeSlow(int32_t cycles, uint32_t head, uint32_t jr)
{
    using P = Cpu<kDsp>;
    RiscIdleState &s = P::S();
    RiscIdleKept &kept = s.idleKept;
    s.idleProbeDone = 1;
    const bool inRam = head >= P::kBase && head <= jr && jr <= P::kBase + P::kSize - 4;
    if (!inRam || P::Pending()) {
        if (s.idleProbeStage != 0 && (s.idleProbeHead != head || s.idleProbeJr != jr))
            MemoReject<kDsp>(s.idleProbeHead, s.idleProbeJr, WHY_CALL);
        s.idleProbeStage = 0;
        return cycles;
    }
    if (s.idleProbeStage != 0 && (s.idleProbeHead != head || s.idleProbeJr != jr)) {
        MemoReject<kDsp>(s.idleProbeHead, s.idleProbeJr, WHY_CALL);
        s.idleProbeStage = 0;
    }

    // The kept loop comes before the memo: it is checked anyway.
    s.idleProbeDone = 0;
    if (kept.valid && kept.head == head && kept.jr == jr) {
        if (s.idleProbeStage == 0) {
            // With less than three iterations' budget left, the iteration
            // checked leaves none to skip.
            if (cycles < 3 * (int64_t)kept.d)
                return cycles;
            if (KeptHolds<kDsp>(kept)) {
                BeginRecheck<kDsp>(s, cycles, head, jr);
                return cycles;
            }
            kept.valid = 0;
        } else if (s.idleProbeRecheck) {
            s.idleProbeRecheck = 0;
            s.idleProbeStage = 0;
            if (Recheck<kDsp>(s, cycles, head, jr))
                return Skip<kDsp>(cycles, kept.d, kept.n, kept.j, kept.delta, kept.moving);
            // The checked iteration took only part of a snapshot: the proof
            // of the loop starts afresh here.
            kept.valid = 0;
        }
    }
    if (s.idleMemoCount != 0 && Remembered<kDsp>(s, head, jr)) {
        s.idleProbeDone = 1;
        return cycles;
    }
    switch (s.idleProbeStage) {
    case 0:
        if (!Decode<kDsp>(head, jr)) {
            MemoReject<kDsp>(head, jr, WHY_CODE);
            s.idleProbeDone = 1;
            return cycles;
        }
        Begin<kDsp>(s, cycles, head, jr);
        return cycles;
    case 1:
        SecondSnapshot<kDsp>(s, cycles);
        s.idleProbeStage = 2;
        return cycles;
    default: {
        s.idleProbeStage = 0;
        Measured m;
        m.analysed = false;
        if (!Verify<kDsp>(s, cycles, head, jr, &m)) {
            // Two iterations that did not do the same may be the first after
            // a change; an analysis that fails on two equal ones fails again
            // while what it read stays.
            MemoReject<kDsp>(head, jr, m.analysed ? WHY_BODY : WHY_CALL);
            s.idleProbeDone = 1;
            return cycles;
        }
        Keep<kDsp>(s, head, jr, m);
        return Skip<kDsp>(cycles, m.d, m.n, m.j, m.delta, m.moving);
    }
    }
}

// The offers answered at once, the most frequent ones, without the cost of a
// call: the kept loop's closes (its check and skip, and the closes after the
// skip, with too little budget left to skip again) and the last loop found
// in or put into the memo.
template <bool kDsp> inline int32_t Probe(int32_t cycles, uint32_t head, uint32_t jr)
{
    using P = Cpu<kDsp>;
    RiscIdleState &s = P::S();
    riscIdleProbeLog[riscIdleProbeCalls % RISC_IDLE_PROBE_LOG_SIZE] = {kDsp ? (uint8_t)1 : (uint8_t)0, cycles, head,
                                                                       jr};
    riscIdleProbeCalls++;
    RiscIdleKept &kept = s.idleKept;
    if (kept.valid && kept.head == head && kept.jr == jr && !P::Pending()) {
        if (s.idleProbeStage == 0) {
            s.idleProbeDone = 0;
            if (cycles < 3 * (int64_t)kept.d)
                return cycles;
            if (KeptHolds<kDsp>(kept)) {
                BeginRecheck<kDsp>(s, cycles, head, jr);
                return cycles;
            }
        } else if (s.idleProbeRecheck && s.idleProbeHead == head && s.idleProbeJr == jr) {
            s.idleProbeDone = 0;
            s.idleProbeRecheck = 0;
            s.idleProbeStage = 0;
            if (Recheck<kDsp>(s, cycles, head, jr))
                return Skip<kDsp>(cycles, kept.d, kept.n, kept.j, kept.delta, kept.moving);
            // The checked iteration took only part of a snapshot: the proof
            // of the loop starts afresh.
            kept.valid = 0;
        }
    }
    if (s.idleProbeStage == 0 && s.idleMemoCount != 0 && head == s.idleMemoLastHead && jr == s.idleMemoLastJr) {
        s.idleProbeDone = 1;
        return cycles;
    }
    return ProbeSlow<kDsp>(cycles, head, jr);
}

// Keeps the rejections that recorded what they rest on, oldest first.
void MemoCompact(RiscIdleState &s)
{
    const uint32_t count = s.idleMemoCount;
    s.idleMemoTransient = 0;
    const uint32_t first = count == RISC_IDLE_MEMO_SIZE ? s.idleMemoNext : 0;
    uint32_t kept = 0;
    uint32_t head[RISC_IDLE_MEMO_SIZE], jr[RISC_IDLE_MEMO_SIZE], slot[RISC_IDLE_MEMO_SIZE];
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t i = (first + k) % RISC_IDLE_MEMO_SIZE;
        if (s.idleMemoWhy[i].codeBytes != 0 && s.idleMemoHead[i] != 1) {
            head[kept] = s.idleMemoHead[i];
            jr[kept] = s.idleMemoJr[i];
            slot[kept] = i;
            kept++;
        }
    }
    RiscIdleReject why[RISC_IDLE_MEMO_SIZE];
    for (uint32_t k = 0; k < kept; k++)
        why[k] = s.idleMemoWhy[slot[k]];
    for (uint32_t k = 0; k < kept; k++) {
        s.idleMemoHead[k] = head[k];
        s.idleMemoJr[k] = jr[k];
        s.idleMemoWhy[k] = why[k];
    }
    s.idleMemoCount = kept;
    s.idleMemoNext = kept % RISC_IDLE_MEMO_SIZE;
}

template <bool kDsp> void Reset()
{
    RiscIdleState &s = Cpu<kDsp>::S();
    s.idleProbeStage = 0;
    s.idleProbeRecheck = 0;
    // Rejections from earlier calls stay until a check finds what they rest
    // on changed; none of them is the last one found in this call.
    s.idleCall++;
    s.idleMemoLastHead = s.idleMemoLastJr = 1;
    if (s.idleMemoTransient != 0)
        MemoCompact(s);
    // A proven repeat stays; a loop under probe and the rejections do not.
    RiscRepeatState &r = Cpu<kDsp>::R();
    if (r.stage != 2)
        r.stage = 0;
    r.misses = 0;
    r.memoCount = 0;
    r.memoNext = 0;
}

// ---------------------------------------------------------------------------
// Exact repeats

// The whole state an iteration may change without a store or a read from
// outside local RAM (PC is the loop head at every offer).
template <bool kDsp> void RepeatTake(RiscRepeatState &r)
{
    using P = Cpu<kDsp>;
    memcpy(r.regs, P::Bank0(), 32 * sizeof(uint32_t));
    memcpy(r.regs + 32, P::Bank1(), 32 * sizeof(uint32_t));
    r.z = P::Z();
    r.n = P::N();
    r.c = P::C();
    r.bank = CurrentBank<kDsp>();
    r.acc = P::Acc();
    r.remain = P::Remain();
    r.matrixPointer = P::MatrixPointer();
    r.hidata = P::Hidata();
    r.effects = P::Effects();
}

template <bool kDsp> bool RepeatSame(const RiscRepeatState &r)
{
    using P = Cpu<kDsp>;
    return r.effects == P::Effects() && r.z == P::Z() && r.n == P::N() && r.c == P::C() &&
           r.bank == CurrentBank<kDsp>() && r.acc == P::Acc() && r.remain == P::Remain() &&
           r.matrixPointer == P::MatrixPointer() && r.hidata == P::Hidata() &&
           !memcmp(r.regs, P::Bank0(), 32 * sizeof(uint32_t)) &&
           !memcmp(r.regs + 32, P::Bank1(), 32 * sizeof(uint32_t));
}

template <bool kDsp> void RepeatReject(RiscRepeatState &r, uint32_t head, uint32_t jump)
{
    const uint32_t slot = r.memoNext % RISC_REPEAT_MEMO_SIZE;
    r.memoHead[slot] = head;
    r.memoJump[slot] = jump;
    r.memoNext = (slot + 1) % RISC_REPEAT_MEMO_SIZE;
    if (r.memoCount < RISC_REPEAT_MEMO_SIZE)
        r.memoCount++;
    r.lastHead = head;
    r.lastJump = jump;
    r.stage = 0;
    Cpu<kDsp>::RepeatRejects()++;
}

// Skips whole iterations of a proven loop, leaving between one and two
// iterations' worth of budget for the interpreter to end the call on.
template <bool kDsp> int32_t RepeatSkip(RiscRepeatState &r, int32_t cycles)
{
    using P = Cpu<kDsp>;
    const int32_t k = cycles / r.d - 1;
    if (k > 0) {
        P::Count() += r.ops * (uint32_t)k;
        if (kDsp)
            P::JrTaken() += r.jrs * (uint32_t)k;
        P::RepeatFires()++;
        P::RepeatIters() += (uint32_t)k;
        P::RepeatOpcodes() += r.ops * (uint32_t)k;
        cycles -= k * r.d;
    }
    r.count = P::Count();
    r.jrTaken = P::JrTaken();
    r.cycles = cycles;
    return cycles;
}

// Stages: 0 nothing; 1 the loop's first close noted (effects only, which
// turns most busy loops away without copying registers); 3 the whole state
// taken at a close with no effects since the previous one; 2 proven.
template <bool kDsp> __attribute__((noinline)) int32_t RepeatSlow(int32_t cycles, uint32_t head, uint32_t jump)
{
    using P = Cpu<kDsp>;
    RiscRepeatState &r = P::R();
    if (P::RetirePending()) {
        if (r.stage != 2)
            r.stage = 0;
        return cycles;
    }
    if (r.stage != 0 && r.head == head && r.jump == jump) {
        if (r.stage == 1 && r.effects == P::Effects()) {
            RepeatTake<kDsp>(r);
            r.stage = 3;
            r.count = P::Count();
            r.jrTaken = P::JrTaken();
            r.cycles = cycles;
            return cycles;
        }
        if (r.stage != 1 && RepeatSame<kDsp>(r)) {
            if (r.stage == 2)  // proven earlier, possibly in an earlier call
                return RepeatSkip<kDsp>(r, cycles);
            const int64_t d = (int64_t)r.cycles - cycles;
            const uint32_t ops = P::Count() - r.count;
            if (d > 0 && d <= INT32_MAX && ops != 0) {
                r.stage = 2;
                r.d = (int32_t)d;
                r.ops = ops;
                r.jrs = P::JrTaken() - r.jrTaken;
                return RepeatSkip<kDsp>(r, cycles);
            }
        }
        // It did not repeat: once more from here, then it is left alone for
        // the rest of the call.
        if (++r.misses >= 2) {
            RepeatReject<kDsp>(r, head, jump);
            return cycles;
        }
    } else {
        // The last loop found in or put into the memo, without a search.
        if (r.memoCount != 0 && head == r.lastHead && jump == r.lastJump)
            return cycles;
        for (uint32_t i = 0; i < r.memoCount; i++) {
            if (r.memoHead[i] == head && r.memoJump[i] == jump) {
                r.lastHead = head;
                r.lastJump = jump;
                return cycles;
            }
        }
        r.misses = 0;
    }
    r.stage = 1;
    r.head = head;
    r.jump = jump;
    r.effects = P::Effects();
    return cycles;
}

// Answered without a call: the last loop found in or put into the memo, and
// the first close of a loop while the memo is empty.
template <bool kDsp> inline int32_t Repeat(int32_t cycles, uint32_t head, uint32_t jump)
{
    using P = Cpu<kDsp>;
    RiscRepeatState &r = P::R();
    const bool underWay = r.stage != 0 && r.head == head && r.jump == jump;
    if (underWay || P::RetirePending())
        return RepeatSlow<kDsp>(cycles, head, jump);
    if (r.memoCount != 0) {
        if (head == r.lastHead && jump == r.lastJump)
            return cycles;
        return RepeatSlow<kDsp>(cycles, head, jump);
    }
    r.misses = 0;
    r.stage = 1;
    r.head = head;
    r.jump = jump;
    r.effects = P::Effects();
    return cycles;
}

}  // namespace

void GPUIdleProbeReset(void) { Reset<false>(); }
void DSPIdleProbeReset(void) { Reset<true>(); }

int32_t GPUIdleLoopProbe(int32_t cycles, uint32_t target, uint32_t jr) { return Probe<false>(cycles, target, jr); }
int32_t DSPIdleLoopProbe(int32_t cycles, uint32_t target, uint32_t jr) { return Probe<true>(cycles, target, jr); }

int32_t GPUIdleRepeatProbe(int32_t cycles, uint32_t head, uint32_t jump) { return Repeat<false>(cycles, head, jump); }
int32_t DSPIdleRepeatProbe(int32_t cycles, uint32_t head, uint32_t jump) { return Repeat<true>(cycles, head, jump); }

int32_t GPUIdleOffer(int32_t cycles, uint32_t head, uint32_t jump, bool jr)
{
    if (jr && jump - head <= 30) {
        cycles = Probe<false>(cycles, head, jump);
        if (!gpu_idle_state.idleProbeDone)
            return cycles;
    }
    return Repeat<false>(cycles, head, jump);
}

int32_t DSPIdleOffer(int32_t cycles, uint32_t head, uint32_t jump, bool jr)
{
    if (jr && jump - head <= 30) {
        cycles = Probe<true>(cycles, head, jump);
        if (!dsp_idle_state.idleProbeDone)
            return cycles;
    }
    return Repeat<true>(cycles, head, jump);
}

void gpu_idle_memo_reject(uint32_t head, uint32_t jr) { MemoReject<false>(head, jr, WHY_CALL); }
void dsp_idle_memo_reject(uint32_t head, uint32_t jr) { MemoReject<true>(head, jr, WHY_CALL); }
