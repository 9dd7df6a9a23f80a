// Hardcore switched for a test through the client state its conditions read,
// without a server: a client (made by a headless start of the achievements
// client when there is none), RetroAchievements enabled, hardcore wanted,
// options allowed, a sign-in in flight and a game loading. Off takes the
// wish, the sign-in and the load back.
#pragma once

#include "achievements/achievements.h"
#include "shell/app.h"
#include "shell/cli.h"

#include <gtest/gtest.h>

inline void AchSetHardcoreState(cx::App &app, bool on)
{
    cx::Achievements &ach = app.achievements;
    if (!ach.clientExists()) {
        cx::CliArgs args;
        args.headless = true;  // the memory credential store, no sign-in
        testing::internal::CaptureStderr();
        ach.init(app, args);
        testing::internal::GetCapturedStderr();
    }
    ach.enabled = true;
    ach.settingsOk = true;
    ach.hardcoreWanted = on;
    ach.signingIn = on;
    ach.gameLoading = on;
}
