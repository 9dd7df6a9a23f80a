// The field loop: 68000, GPU and DSP slices between scheduled events, the
// half-line event, bus stall and clock scaling of the 68000, and the hook the
// 68000 runs before every instruction.
#include "machine/jaguar.h"

#include "blitter/blitter.h"
#include "machine/bus_arbiter.h"
#include "cd/cdrom.h"
#include "chips/dsp.h"
#include "chips/gpu.h"
#include "chips/tom.h"
#include "debug/gdbstub.h"
#include "machine/event.h"
#include "cd/jagcd_hle.h"
#include "ports/joystick.h"
#include "m68k/m68kinterface.h"
#include "cartridges/nvmbios.h"
#include "machine/perf_iface.h"
#include "machine/settings.h"

#include <assert.h>

const JaguarVideoStandard jaguarStandardNTSC = {
    31.777777777, 524, 60.054449368896336, 0.07521368396, 0.03760684198, 845,
};
const JaguarVideoStandard jaguarStandardPAL = {
    32.0, 624, 50.080128205128204, 0.07520521624, 0.03760260812, 851,
};

uint32_t riscClockScalePct = 100;

uint8_t lowerField = 0;
uint8_t frameDone = 0;
double sliceDoneUs = 0;
uint32_t m68kSliceBudget = 0;
uint8_t m68kSliceActive = 0;
uint32_t m68kSliceStall = 0;
uint32_t m68kScaleAccum = 0;

#define VC_ADDRESS 0xF00006
#define VC_FIELD_BIT 0x0800
#define VC_LINE_MASK 0x07FF

const JaguarVideoStandard *JaguarGetVideoStandard(void)
{
    return cxs.ntsc ? &jaguarStandardNTSC : &jaguarStandardPAL;
}

double JaguarGetHalflinePeriodUs(void) { return JaguarGetVideoStandard()->halflineUs; }
uint32_t JaguarGetDefaultFieldHalflines(void) { return JaguarGetVideoStandard()->fieldHalflines; }
double JaguarGetFieldRateHz(void) { return JaguarGetVideoStandard()->fieldRateHz; }

uint32_t JaguarClampClockScalePct(uint32_t pct)
{
    if (pct < JAG_CLOCK_SCALE_MIN)
        return JAG_CLOCK_SCALE_MIN;
    if (pct > JAG_CLOCK_SCALE_MAX)
        return JAG_CLOCK_SCALE_MAX;
    return pct;
}

// A scale outside its range is a caller's bug; release builds run it clamped
// rather than dividing by zero or starving the processors.
static inline uint32_t CheckedScale(uint32_t pct)
{
    assert(pct >= JAG_CLOCK_SCALE_MIN && pct <= JAG_CLOCK_SCALE_MAX);
    return JaguarClampClockScalePct(pct);
}

// Whole cycles in a span of microseconds, rounded to nearest and saturated.
static inline uint32_t CyclesIn(double us, double cycleUs)
{
    double c = us / cycleUs + 0.5;
    if (!(c >= 0))
        return 0;
    if (c >= 4294967295.0)
        return 0xFFFFFFFF;
    return (uint32_t)c;
}

// Polling loops of the 68000 may be fast-forwarded inside a slice only when
// nothing but its own accesses can happen there: no bus timing, no clock
// scaling, no debugger, no instruction hooks and no Memory Track decoding.
static inline bool M68KPollSkipAllowed(void)
{
    const CDBootStrategy *strategy = bootConfig.strategy;
    return cxs.riscIdleSkip && !busArbiter.enabled && CheckedScale(m68kClockScalePct) == 100 && !gdbArmed68K &&
           !bpmActive && !hle_active && !jaguarMemTrackInserted && !(strategy && strategy->instruction_hook) &&
           !blitMemoRecording && !JaguarMemTrackDecodes();
}

static inline void RunM68K(uint32_t cycles)
{
    int32_t budget = cycles > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)cycles;
    m68kSliceBudget = (uint32_t)budget;
    m68kSliceActive = 1;
    m68kPollSkipAllowed = M68KPollSkipAllowed() ? 1 : 0;
    m68k_execute(budget);
    m68kSliceActive = 0;
}

void M68KExecuteWithStalls(uint32_t cycles)
{
    uint32_t c = cycles;
    m68kSliceStall = 0;
    uint32_t owed = busArbiter.stallOwed;
    if (owed > 1) {
        // Bus stall is paid at two RISC cycles per 68000 cycle, never more
        // than seven eighths of the slice.
        uint32_t maxStall = c - (c / 8 + (c % 8 != 0));
        uint32_t k = owed / 2 < maxStall ? owed / 2 : maxStall;
        m68kSliceStall = k;
        busArbiter.stallOwed = owed - 2 * k;
        c -= k;
        if (c == 0)
            return;
    }

    uint32_t pct = CheckedScale(m68kClockScalePct);
    if (pct == 100) {
        RunM68K(c);
        return;
    }
    uint64_t total = (uint64_t)c * pct + m68kScaleAccum;
    m68kScaleAccum = (uint32_t)(total % 100);
    uint64_t q = total / 100;
    if (q == 0)
        return;
    RunM68K(q > 0xFFFFFFFF ? 0xFFFFFFFF : (uint32_t)q);
}

void M68KClockScaleReset(void) { m68kScaleAccum = 0; }

double JaguarSliceElapsedUs(void)
{
    if (!m68kSliceActive)
        return sliceDoneUs;
    int32_t n = m68k_cycles_run();
    double x = 0;
    if (n >= 0)
        x = ((uint32_t)n < m68kSliceBudget ? (uint32_t)n : m68kSliceBudget) * 100.0;
    return (x / CheckedScale(m68kClockScalePct) + m68kSliceStall) * JaguarGetVideoStandard()->m68kCycleUs;
}

void JaguarExecuteNew(void)
{
    const JaguarVideoStandard *vs = JaguarGetVideoStandard();
    frameDone = 0;
    do {
        // Nothing scheduled means the machine was never reset; there is no
        // event that could end the field.
        if (eventCount == 0 && eventCountJERRY == 0)
            return;

        double tm = GetTimeToNextEvent(EVENT_MAIN);
        double tj = GetTimeToNextEvent(EVENT_JERRY);
        int32_t list = tm > tj ? EVENT_JERRY : EVENT_MAIN;
        int32_t other = list == EVENT_MAIN ? EVENT_JERRY : EVENT_MAIN;
        double t = list == EVENT_MAIN ? tm : tj;

        uint64_t risc = (uint64_t)CyclesIn(t, vs->riscCycleUs) * CheckedScale(riscClockScalePct) / 100;
        GPUBeginSlice((int32_t)(uint32_t)risc);
        DSPBeginSlice((int32_t)(uint32_t)risc);

        if (cxPerfActive)
            CXPerfEnter(0);
        M68KExecuteWithStalls(CyclesIn(t, vs->m68kCycleUs));
        if (cxPerfActive)
            CXPerfLeave(0);

        sliceDoneUs = t;
        GPUExec((int32_t)GPUSliceRemaining());
        DSPExec((int32_t)DSPSliceRemaining());
        sliceDoneUs = 0;

        SubtractEventTimes(t, other);
        HandleNextEvent(list);
    } while (!frameDone);
}

void HalflineCallback(void)
{
    const JaguarVideoStandard *vs = JaguarGetVideoStandard();
    uint16_t v = (uint16_t)(TOMReadWord(VC_ADDRESS, WHO_JAGUAR) + 1);
    uint16_t line = v & VC_LINE_MASK;
    uint16_t vp = TOMGetVP();
    uint16_t vi = TOMGetVI();

    if (line < (uint16_t)(vp + 1)) {
        TOMWriteWord(VC_ADDRESS, v, WHO_JAGUAR);
        if (line == vi && line != 0)
            TOMSetPendingVideoInt();
    } else {
        lowerField ^= 1;
        v = lowerField ? VC_FIELD_BIT : 0;
        TOMWriteWord(VC_ADDRESS, v, WHO_JAGUAR);
        line = 0;
    }

    TOMExecHalfline(v, 1);

    // Object Processor fetches and DRAM refresh of this half-line, paid by
    // the 68000 later as stall.
    if (busArbiter.enabled)
        bus_arbiter_halfline(vs->riscCyclesPerHalfline);
    BlitterTimingTick(vs->riscCyclesPerHalfline);

    if (line == 0) {
        JoystickExec();
        frameDone = 1;
    }
    if (bootConfig.cdContent) {
        BUTCHExec(0);
        JaguarCDHLEStreamTick();
    }
    SetCallbackTime(HalflineCallback, vs->halflineUs, EVENT_MAIN);
}

void M68KStoppedHook(void) { GDBTargetSleepingSlice(regs.pc); }

void M68KInstructionHook(void)
{
    const uint32_t pc = regs.pc;

    M68KRecordPC(pc);

    if (gdbArmed68K && GDBCheckPC(0, pc))
        GDBHalt(0, 0, pc);
    if (pc & 1)
        return;

    // High-level CD service first, then the Memory Track BIOS, then the boot
    // strategy; the first that serves the instruction ends the chain.
    const CDBootStrategy *strategy = bootConfig.strategy;
    bool strategyHook = strategy && strategy->instruction_hook;
    if (!hle_active && !jaguarMemTrackInserted && !strategyHook)
        return;
    if (JaguarCDHLEHook(pc))
        return;
    if (NVMBiosHook(pc))
        return;
    if (strategyHook)
        strategy->instruction_hook(pc);
}
