// The core host is one per process: a test that wired an App to it puts it
// back idle, without the App's callables (the App is gone after the test,
// and the next test's core run would call into it).
#pragma once

#include "host/core_host.h"
#include "shell/app.h"

#include <thread>

inline void unwireRealCoreHost()
{
    cx::CoreHost &host = cx::CoreHost::instance();
    host.stopSession();
    host.setOwner(std::thread::id());
    host.overrides.clear();
    host.uiOverrides.clear();
    host.userValues.clear();
    host.uiUserValues.clear();
    host.lockPolicy = nullptr;
    host.locks.clear();
    host.audioSink = nullptr;
    host.inputPoll = nullptr;
    host.inputState = nullptr;
    host.audioStatus = nullptr;
    host.valueListener = nullptr;
    host.debugIfaceListener = nullptr;
    host.poster = nullptr;
    cx::g_openLastDir.clear();
}
