// Starts a headless App for the tests: SDL's dummy drivers, the data folder,
// its settings read and the core host's hooks wired, nothing loaded; the
// thread variant also starts the emulation thread at normal priority
// (running frames only when advanced). Started for a TV script, SDL keeps
// its gamepad subsystem, as the program does for --tv-test-script.
#pragma once

#include "shell/app.h"

#include <gtest/gtest.h>

#include <string>

inline void StartHeadlessApp(cx::App &app, const std::string &dataDir, const std::string &tvScript = std::string())
{
    cx::CliArgs args;
    args.headless = true;
    args.tvTestScript = tvScript;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.initSdl(args));
    testing::internal::GetCapturedStderr();
    std::string error;
    ASSERT_TRUE(app.paths.resolve(dataDir, error)) << error;
    app.loadConfig();
    app.wireHost();
}

// Opens content with its log lines kept from the output; fails the test
// with them when the open fails.
inline void OpenQuietly(cx::App &app, const std::string &path)
{
    testing::internal::CaptureStderr();
    const bool opened = app.openContent(path);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << err;
}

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
