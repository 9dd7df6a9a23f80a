// Shared set-up for tests through the libretro entry points: the machine
// fixture's clean globals, the libretro layer's recorders cleared, and a
// fake front-end that each test scripts before Start() connects it and
// calls retro_init. TearDown always ends with retro_deinit.
#pragma once

#include "machine/crash_detect.h"
#include "tests/support/fake_frontend.h"
#include "ports/inputdev.h"
#include "libretro/libretro_core.h"
#include "libretro/libretro_input.h"
#include "libretro/libretro_options.h"
#include "tests/support/machine_fixture.h"
#include "cartridges/memtrack.h"
#include "cartridges/nvmbios.h"
#include "tests/support/test_loader.h"

#include <gtest/gtest.h>

namespace libretrotest {

class LibretroTest : public machinetest::MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        crashDetectInitCalls = crashDetectResetCalls = crashDetectTickCalls = 0;
        crashDetectLastPicture = nullptr;
        checkVariablesCalls = 0;
        InputDevShutdown();
        tomWidth = tomHeight = 0;
        tomSkipVideoPresent = 0;
        cxDebugFrame = 0;
        mt_save_buf_dirty = 0;
        JaguarSetScreenBuffer(nullptr);
    }

    void TearDown() override
    {
        retro_deinit();
        MachineTest::TearDown();
    }

    // Connects the scripted front-end and initialises the core.
    void Start()
    {
        fe.Connect();
        retro_init();
    }

    // Start(), then the synthetic cartridge as loaded content.
    bool StartWithCart(const testload::LoadOptions &options = testload::LoadOptions())
    {
        Start();
        if (!testload::LoadSyntheticCart(options)) {
            ADD_FAILURE() << "output buffers could not be allocated";
            return false;
        }
        return true;
    }

    // Environment commands recorded since `from`.
    std::vector<unsigned> CommandsSince(size_t from) const
    {
        return std::vector<unsigned>(fe.commands.begin() + (long)from, fe.commands.end());
    }

    fakefe::FakeFrontend fe;
};

// In a test body: loads the cartridge or skips the test.
#define START_WITH_CART(...)                                                          \
    do {                                                                              \
        if (!StartWithCart(__VA_ARGS__)) {                                            \
            if (::testing::Test::HasFailure())                                        \
                return;                                                               \
            GTEST_SKIP() << "needs the MOVE/Bcc handlers of the synthetic cartridge"; \
        }                                                                             \
    } while (0)

}  // namespace libretrotest
