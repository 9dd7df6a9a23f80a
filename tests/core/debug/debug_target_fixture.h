// Shared set-up for the debug target tests: a powered machine, clean debug
// targets, a fake halt-loop clock whose time moves only when the loop sleeps
// (or a test moves it), the scripted front-end for log lines, and a processor
// loop in miniature that checks and halts as the real loops do; the debugger
// table's tests add a loaded machine.
#pragma once

#include "debug/gdbstub.h"
#include "libretro/libretro.h"
#include "tests/support/debug_host.h"
#include "tests/support/fake_frontend.h"
#include "tests/support/machine_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace debugtest {

inline uint32_t fakeNowMs = 0;
inline std::vector<uint32_t> fakeSleeps;
inline uint32_t FakeSeconds(void) { return fakeNowMs / 1000; }
inline void FakeSleep(uint32_t ms)
{
    fakeSleeps.push_back(ms);
    fakeNowMs += ms;
}

inline int32_t &ArmedOf(int target) { return target == 0 ? gdbArmed68K : target == 1 ? gdbArmedGPU : gdbArmedDSP; }

// Runs the instructions at `pcs` on `target` as a processor loop would:
// while the armed counter is not 0, the check before each one and the halt on
// a hit. `ran` receives each pc after its instruction "ran", so a pump sees
// how far the loop got.
inline void RunFakeLoop(int target, const std::vector<uint32_t> &pcs, std::vector<uint32_t> &ran)
{
    for (uint32_t pc : pcs) {
        if (ArmedOf(target) && GDBCheckPC(target, pc))
            GDBHalt(target, 0, pc);
        ran.push_back(pc);
    }
}

inline std::vector<uint32_t> RunFakeLoop(int target, const std::vector<uint32_t> &pcs)
{
    std::vector<uint32_t> ran;
    RunFakeLoop(target, pcs, ran);
    return ran;
}

class DebugTargetTest : public machinetest::MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        fakeNowMs = 0;
        fakeSleeps.clear();
        GDBTargetSetClock(FakeSeconds, FakeSleep);
        fe.Connect();
        fe.ClearRecords();
    }

    void TearDown() override
    {
        GDBTargetClose();
        GDBTargetSetClock(nullptr, nullptr);
        retro_set_environment(nullptr);
        MachineTest::TearDown();
    }

    fakefe::FakeFrontend fe;
};

// The same with the core's debugger table over a loaded machine.
class DebugTableTest : public DebugTargetTest
{
protected:
    void SetUp() override
    {
        DebugTargetTest::SetUp();
        CXDebugSetLoaded(1);
    }

    void TearDown() override
    {
        CXDebugReset();
        DebugTargetTest::TearDown();
    }

    const cx_debug_iface &t = *CXDebugIface();
};

}  // namespace debugtest
