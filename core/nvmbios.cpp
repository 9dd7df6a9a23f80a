// Stand-in: no Memory Track BIOS call is served until the BIOS is emulated.
#include "nvmbios.h"

int nvmHookResult = 0;
uint32_t nvmHookCalls = 0;
uint32_t nvmHookLastPC = 0;

int NVMBiosHook(uint32_t pc)
{
    nvmHookCalls++;  // placeholder: records only
    nvmHookLastPC = pc;
    return nvmHookResult != 0;
}
