// Stand-in: no disc boots and no CD BIOS call is served until the high-level
// CD boot is emulated.
#include "jagcd_hle.h"

bool hle_active = false;
int hleHookResult = 0;
uint32_t hleHookCalls = 0;
uint32_t hleHookLastPC = 0;
uint32_t hleStreamTickCalls = 0;

static bool hle_strategy_boot(const CDBootContext *context) { return false; }
static bool hle_strategy_instruction_hook(uint32_t pc) { return false; }
static void hle_strategy_reset(void) { hle_active = false; }

const CDBootStrategy cd_boot_strategy_hle = {
    "hle", hle_strategy_boot, hle_strategy_instruction_hook, hle_strategy_reset,
};

bool JaguarCDHLEHook(uint32_t pc)
{
    hleHookCalls++;  // placeholder: records only
    hleHookLastPC = pc;
    return hleHookResult != 0;
}

void JaguarCDHLEStreamTick(void) { hleStreamTickCalls++; }
