// A headless App over the scripted test core (with room for its states) for
// the tests of TV mode inside the application: its host adapter and shell.
#pragma once

#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"

#include "shell/app.h"
#include "tv/app_host.h"

#include <gtest/gtest.h>

#include <memory>

class TvAppTest : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        scripted::script().stateSize = 64;
        owned = std::make_unique<cx::App>();
        StartHeadlessApp(app(), Path("data"));
    }
    void TearDown() override
    {
        testing::internal::CaptureStderr();
        owned.reset();
        testing::internal::GetCapturedStderr();
        CoreHostTest::TearDown();
    }

    cx::App &app() { return *owned; }
    cx::tv::AppHost &tvHost() { return *owned->tvHost; }

    std::unique_ptr<cx::App> owned;
};
