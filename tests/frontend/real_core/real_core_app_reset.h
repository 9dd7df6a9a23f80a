// The core host is one per process: a test that wired an App to it puts it
// back idle, without the App's callables (the App is gone after the test,
// and the next test's core run would call into it).
#pragma once

#include "host/core_host.h"
#include "shell/app.h"

#include "tests/frontend/shell/app_start.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

inline void unwireRealCoreHost()
{
    cx::CoreHost &host = cx::CoreHost::instance();
    host.saveRamKeeper = cx::CoreHost::SaveRamKeeper();
    host.stopSession();
    host.setOwner(std::thread::id());
    host.overrides.clear();
    host.uiOverrides.clear();
    host.userValues.clear();
    host.uiUserValues.clear();
    host.lockPolicy = nullptr;
    host.locks.clear();
    host.audioSink = nullptr;
    host.audioTap = nullptr;
    host.inputPoll = nullptr;
    host.inputState = nullptr;
    host.audioStatus = nullptr;
    host.valueListener = nullptr;
    host.debugIfaceListener = nullptr;
    host.extEventListener = nullptr;
    host.poster = nullptr;
    cx::g_openLastDir.clear();
}

// A headless App on the test's data folder, wired to the real core, whose
// option table the core host has probed; put back idle after the test.
class ProbedRealCoreAppTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        owned = std::make_unique<cx::App>();
        ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(*owned, Path("data")));
        testing::internal::CaptureStderr();
        cx::CoreHost::instance().defs.clear();
        cx::CoreHost::instance().probeOptions();
        testing::internal::GetCapturedStderr();
    }
    void TearDown() override
    {
        if (owned)
            owned->shutdown();
        owned.reset();
        unwireRealCoreHost();
        TempDirTest::TearDown();
    }

    std::unique_ptr<cx::App> owned;
};
