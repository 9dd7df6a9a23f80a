// Shared set-up for the 68000 driver tests: a clean register file and test
// bus, every opcode routed to IllegalOpcode, and small scripted test handlers
// installed at chosen opcodes.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <map>
#include <vector>

#include "tests/core/m68k/handler_fixture.h"
#include "m68k/m68kinterface.h"
#include "tests/core/m68k/testbus.h"

namespace m68ktest {

// Opcodes of the test handlers used by most tests.
constexpr uint16_t kStep4 = 0x0001;   // pc += 2, 4 cycles
constexpr uint16_t kStep10 = 0x0002;  // pc += 2, 10 cycles
constexpr uint16_t kScript = 0x0003;  // pc += 2, runs `script`, returns its cycles

inline std::map<uint16_t, std::function<int32_t(uint32_t)>> actions;
inline std::vector<uint32_t> executedPcs;   // pc of each test handler call
inline std::function<int32_t()> script;     // body of kScript

inline int32_t scripted(uint32_t opcode)
{
    executedPcs.push_back(regs.pc);
    return actions.at(uint16_t(opcode))(opcode);
}

inline void install(uint16_t opcode, std::function<int32_t(uint32_t)> f)
{
    actions[opcode] = std::move(f);
    cpuFunctionTable[opcode] = scripted;
}

// Fills [address, address + 2n) with n copies of an opcode.
inline void fill(uint32_t address, uint16_t opcode, int n)
{
    for (int i = 0; i < n; i++)
        testbus::poke16(address + 2 * i, opcode);
}

class CpuTest : public ::testing::Test {
protected:
    static constexpr uint32_t kResetSp = 0x00F000;
    static constexpr uint32_t kResetPc = 0x001000;

    void SetUp() override
    {
        testbus::reset();
        actions.clear();
        executedPcs.clear();
        script = nullptr;
        for (cpuop_func &f : cpuFunctionTable)
            f = IllegalOpcode;
        memset(&regs, 0, sizeof regs);
        memset(pfEntry, 0, sizeof pfEntry);
        pfCount = 0;
        initialCycles = 0;
        IRQLevelToHandle = 0;
        checkForIRQToHandle = 0;
        m68kInterruptsServiced = 0;
        last_fault_for_exception_3 = 0;
        last_addr_for_exception_3 = 0;
        last_op_for_exception_3 = 0;

        install(kStep4, [](uint32_t) {
            regs.pc += 2;
            return 4;
        });
        install(kStep10, [](uint32_t) {
            regs.pc += 2;
            return 10;
        });
        install(kScript, [](uint32_t) {
            regs.pc += 2;
            return script();
        });

        testbus::poke32(0, kResetSp);
        testbus::poke32(4, kResetPc);
        emulation_initialized = 1;  // keep the test handlers: no table build
        m68k_pulse_reset();
    }

    // Points every interrupt and exception vector at its own handler
    // address (vectorTarget), so the vector taken can be read back from pc.
    static void distinctVectors() { pointVectorsAtTargets(255); }
};

} // namespace m68ktest
