// The core host is one per process: every core-host test against the
// scripted core starts and ends with it idle, without the application's
// callables and with the defaults of its switches.
#pragma once

#include "host/core_host.h"

#include "tests/frontend/scripted_core/scripted_core.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

inline cx::CoreHost &host() { return cx::CoreHost::instance(); }

// Stands in for the owner thread's queue: install() makes the host post its
// off-owner work here, and the test runs it when it plays the owner.
struct PostedQueue {
    std::mutex mutex;
    std::vector<std::function<void()>> fns;

    void install()
    {
        host().poster = [this](std::function<void()> fn) {
            std::lock_guard<std::mutex> lock(mutex);
            fns.push_back(std::move(fn));
        };
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return fns.size();
    }
    // Runs what was queued, in order; returns how many.
    size_t runAll()
    {
        std::vector<std::function<void()>> taken;
        {
            std::lock_guard<std::mutex> lock(mutex);
            taken.swap(fns);
        }
        for (auto &fn : taken)
            fn();
        return taken.size();
    }
};

inline void resetHost()
{
    cx::CoreHost &h = host();
    // Before the session ends: its last flush must not ask a gone App.
    h.saveRamKeeper = cx::CoreHost::SaveRamKeeper();
    h.stopSession();
    h.setOwner(std::thread::id());
    h.logListener = nullptr;
    h.audioSink = nullptr;
    h.audioTap = nullptr;
    h.inputState = nullptr;
    h.inputPoll = nullptr;
    h.extEnabled = true;
    h.extEventListener = nullptr;
    h.uiEventListener = nullptr;
    h.offerBiosServices = true;
    h.offerDebugger = true;
    h.debugIfaceListener = nullptr;
    h.valueListener = nullptr;
    h.poster = nullptr;
    h.audioStatus = nullptr;
    h.videoEnabled = true;
    h.uiWaiting = false;
    h.primeKeyboard = true;
    h.probing = false;
    h.verbose = false;
    cx::g_logVerbose = false;
    h.forgetNotesForTest();
    h.watchdogCount.store(0);
    h.bootTarget = 0;
    for (std::string &p : h.biosPath)
        p.clear();
    h.saveFallbackDir.clear();
    h.setDirectories("", "");
    h.takeMessages();
    h.events.take();
    h.uiUserValues.clear();
    h.uiOverrides.clear();
    // Options: no policy, no values, nothing published or pinned.
    h.lockPolicy = nullptr;
    h.categories.clear();
    h.defs.clear();
    h.visibility.clear();
    h.tableVersion++;
    h.locks.clear();
    h.userValues.clear();
    h.overrides.clear();
    h.traced.clear();
    h.variablesUpdated = false;
    h.pinned = cx::CoreHost::Snapshot();
    {
        std::lock_guard<std::mutex> lock(h.snapshotMutex);
        h.published = cx::CoreHost::Snapshot();
    }
}

class CoreHostTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        scripted::reset();
        resetHost();
    }
    void TearDown() override
    {
        resetHost();
        scripted::reset();
        TempDirTest::TearDown();
    }

    std::string cartridge(const std::string &name, const std::string &bytes = "JAGUAR")
    {
        WriteFile(Path(name), bytes);
        return Path(name);
    }
};
