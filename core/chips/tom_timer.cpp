// TOM's time-derived registers: the programmable interval timer (PIT0, PIT1)
// and the horizontal count HC computed from the half-line event's progress.
#include "chips/gpu.h"
#include "chips/tom.h"
#include "machine/event.h"
#include "machine/jaguar.h"

#include <math.h>

uint32_t tomTimerPrescaler = 0;
uint32_t tomTimerDivider = 0;
int32_t tomTimerCounter = 0;

static inline double RiscPeriodUs(void) { return JaguarGetVideoStandard()->riscCycleUs; }

static inline double PITPeriodUs(void)
{
    return (double)(tomTimerPrescaler + 1) * (double)(tomTimerDivider + 1) * RiscPeriodUs();
}

// A PIT0 of 0 stops the timer whatever PIT1 holds.
void TOMPITRestart(void)
{
    RemoveCallback(TOMPITCallback);
    if (tomTimerPrescaler != 0)
        SetCallbackTime(TOMPITCallback, PITPeriodUs(), EVENT_MAIN);
}

void TOMPITCallback(void)
{
    TOMSetPendingTimerInt();
    GPUSetIRQLine(2, 1);
    TOMPITRestart();
}

// The counters count down through the remaining RISC periods of the current
// timer period: PIT0 fastest, PIT1 once per PIT0 + 1 periods.
uint16_t TOMPITRead(int divider)
{
    double t = GetCallbackTime(TOMPITCallback, EVENT_MAIN);
    if (tomTimerPrescaler == 0 || t < 0)
        return 0;
    double periods = t / RiscPeriodUs() + 0.5;
    if (!(periods >= 1.0))
        return 0;
    uint64_t n = periods >= 1.8e19 ? UINT64_MAX : (uint64_t)periods;
    uint64_t p = (uint64_t)tomTimerPrescaler + 1;
    return (uint16_t)(divider ? (n - 1) / p : (n - 1) % p);
}

// Count within the current half-line scaled to HP; bit 10 (second half of
// the scan line) comes from the stored value.
uint16_t TOMComputeHC(void)
{
    const uint16_t stored = TOMGetHC();
    const uint32_t hp = (uint32_t)(tomRam8[TOM_HP] << 8 | tomRam8[TOM_HP + 1]) & 0x3FF;
    const double period = JaguarGetHalflinePeriodUs();
    double t = GetCallbackTime(HalflineCallback, EVENT_MAIN);
    if (t < 0)
        return stored;
    double elapsed = period - (t - JaguarSliceElapsedUs());
    if (!(elapsed > 0))
        elapsed = 0;
    double c = trunc(elapsed * (hp + 1) / period);
    uint32_t count = c > hp ? hp : (uint32_t)c;
    return (uint16_t)(count | (stored & 0x400));
}
