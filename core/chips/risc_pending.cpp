// Stand-ins for machine services that are not built yet: the settings flags
// the GPU and DSP read and the machine's xorshift generator.
#include "chips/risc_settings.h"

RiscSettings riscSettings = {1, 0, 0};

static uint32_t pendingRandState = 0xC6E5747A;

uint32_t JaguarRand(void)
{
    uint32_t x = pendingRandState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    pendingRandState = x;
    return x;
}
