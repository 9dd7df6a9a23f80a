// Shared set-up for tests of the whole machine: every global the lifecycle
// and the field loop read is put back to a known state, the debug targets
// and the placeholder recorders are cleared, and the console is powered on
// (JaguarInit).
// Scripted 68000 handlers can be installed at chosen opcodes; they are
// removed again after each test.
#pragma once

#include "blitter/blitter.h"
#include "machine/bus_arbiter.h"
#include "cd/cdrom.h"
#include "chips/dsp.h"
#include "chips/gpu.h"
#include "chips/tom.h"
#include "common/byteorder.h"
#include "debug/gdbstub.h"
#include "machine/event.h"
#include "content/file.h"
#include "cd/jagcd_hle.h"
#include "cartridges/jaggd.h"
#include "machine/jaguar.h"
#include "machine/jerry.h"
#include "ports/joystick.h"
#include "m68k/m68kinterface.h"
#include "cartridges/memtrack.h"
#include "cartridges/nvmbios.h"
#include "machine/settings.h"

#include "tests/support/ref_xorshift.h"

#include <gtest/gtest.h>

#include <string.h>

#include <map>

namespace machinetest {

inline uint32_t RamLong(uint32_t a) { return GetBE32(jaguarMainRAM + a); }
inline uint16_t RamWord(uint32_t a) { return GetBE16(jaguarMainRAM + a); }
inline uint16_t TomWord(uint32_t a) { return GetBE16(tomRam8 + (a & 0x3FFF)); }
inline void SetTomWord(uint32_t a, uint16_t v) { SetBE16(tomRam8 + (a & 0x3FFF), v); }
inline uint16_t JerryWord(uint32_t a) { return GetBE16(jerry_ram_8 + (a & 0xFFFF)); }

class MachineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cxs = CoreSettings{};
        cxs.ntsc = 1;
        bootConfig = BootConfig{};

        jaguarRunAddress = 0x802000;
        jaguarLoadedRAMStart = jaguarLoadedRAMEnd = 0;
        jaguarCartInserted = 0;
        jaguarMemTrackInserted = false;
        jaguarMainROMCRC32 = 0;

        m68kClockScalePct = 100;
        riscClockScalePct = 100;
        m68kScaleAccum = 0;
        bus_arbiter_init();
        m68kInLongRead = m68kInLongWrite = m68kBusNoCharge = 0;

        CXDebugReset();    // no debugger table host, nothing loaded
        GDBTargetClose();  // no breakpoint, watchpoint, host or halt time-out
        blitMemoMode = blitMemoRecording = 0;
        BlitterTimingSetBusy(0);
        jgdActive = jgdWriteEnabled = 0;
        jgdROM = nullptr;
        MTReset();
        mt_dirty_cb = nullptr;

        cd_boot_strategy_hle.reset();
        hle_active = false;
        NVMBiosReset();
        diag_butchExecCalls = 0;
        joystickExecCalls = 0;
        tomHalflineCalls = 0;

        memset(jaguarMainROM, 0, JAG_CART_WINDOW_SIZE);
        memset(jagMemSpace + JAG_BOOTROM_OFFSET, 0, JAG_BOOTROM_SIZE);
        JaguarInit();
    }

    void TearDown() override
    {
        for (auto &[opcode, handler] : savedHandlers)
            cpuFunctionTable[opcode] = handler;
        savedHandlers.clear();
        regs.haltedByStop = 0;
    }

    // Runs `handler` for `opcode` until the end of the test.
    void Install(uint16_t opcode, cpuop_func handler)
    {
        if (!savedHandlers.count(opcode))
            savedHandlers[opcode] = cpuFunctionTable[opcode];
        cpuFunctionTable[opcode] = handler;
    }

    std::map<uint16_t, cpuop_func> savedHandlers;
};

}  // namespace machinetest
