// Stand-in: no Memory Track BIOS call is served until the BIOS is emulated.
#include "nvmbios.h"

#include "common/byteorder.h"
#include "jaguar.h"

#include <string.h>

int nvmHookResult = 0;
uint32_t nvmHookCalls = 0;
uint32_t nvmHookLastPC = 0;
uint32_t nvmResetCalls = 0;

int NVMBiosHook(uint32_t pc)
{
    nvmHookCalls++;  // placeholder: records only
    nvmHookLastPC = pc;
    return nvmHookResult != 0;
}

void NVMBiosReset(void) { nvmResetCalls++; }  // placeholder: no BIOS state yet

void NVMBiosInstall(void)
{
    memcpy(jaguarMainRAM + 0x2400, "_NVM", 4);
    SetBE16(jaguarMainRAM + 0x2404, 0x4E75);
}
