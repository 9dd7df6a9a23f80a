// Starts a headless App for the emulation-thread tests: SDL's dummy drivers,
// the data folder, its settings read, the core host's hooks wired and the
// emulation thread up at normal priority (running frames only when
// advanced); nothing loaded.
#pragma once

#include "shell/app.h"

#include <gtest/gtest.h>

#include <string>

inline void StartHeadlessAppThread(cx::App &app, const std::string &dataDir)
{
    cx::CliArgs args;
    args.headless = true;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.initSdl(args));
    std::string error;
    ASSERT_TRUE(app.paths.resolve(dataDir, error)) << error;
    app.loadConfig();
    app.wireHost();
    app.emu.realTimePriority = false;
    app.startEmuThread();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app.emu.active()) << err;
}
