// The port devices applied through the core host reach the real core: with
// jag_ball.j64 loaded, a Team Tap on port 1 and the Amiga mouse adapter on
// port 2 are attached (the core says so in its log), and the Pro Controller
// on port 1 reaches the core through the held device option.
#include "host/config.h"
#include "host/core_host.h"
#include "input/input.h"
#include "libretro/libretro_input.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

// Drives the process-wide core host with jag_ball.j64 loaded and checks that port devices set in
// the config reach the core: a Team Tap on port 1 and an Amiga mouse adapter on port 2 appear as
// attach lines in the core's log, and a Pro Controller on port 1 sets the core's pro_controller
// flag through a locked option. The fixture keeps each log line under a mutex and answers option
// locks from its own pro flags, which Apply passes to applyPortDevicesWith with the config and
// input manager.
cx::CoreHost &devicesUiHost() { return cx::CoreHost::instance(); }

class DevicesUiRealCore : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        cart = std::string(testpaths::kTestData) + "/homebrew/jag_ball.j64";
        if (!std::filesystem::exists(cart))
            GTEST_SKIP() << "test data missing: " << cart << " (../shared/testdata)";
        devicesUiHost().stopSession();
        std::filesystem::create_directories(Path("system"));
        std::filesystem::create_directories(Path("saves"));
        devicesUiHost().setDirectories(Path("system/"), Path("saves/"));
        // Each line is appended under logMutex, the lock Logged also takes, so a read never
        // overlaps an append.
        devicesUiHost().logListener = [this](int, const std::string &text) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(text);
        };
        // Locked options follow the current pro flags of both ports, loaded atomically on each
        // call.
        devicesUiHost().lockPolicy = [this](const std::string &key, std::string &value) {
            return cx::lockedCoreOptionFor(key, value, {pro[0].load(), pro[1].load()});
        };
        input.init(config, Path("data/"));
    }
    void TearDown() override
    {
        // Both callbacks capture this fixture while the host outlives it, so they are cleared
        // here.
        devicesUiHost().stopSession();
        devicesUiHost().logListener = nullptr;
        devicesUiHost().lockPolicy = nullptr;
        TempDirTest::TearDown();
    }

    bool Logged(const std::string &text)
    {
        std::lock_guard<std::mutex> lock(logMutex);
        for (const std::string &line : log)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // Each call starts from a fresh CoreHostPortDevices; the tests run a frame before looking at
    // the result.
    void Apply()
    {
        cx::CoreHostPortDevices core;
        cx::applyPortDevicesWith(input, config, pro, core);
    }

    std::string cart;
    cx::Config config;
    cx::InputManager input;
    // One flag per console port, read by lockPolicy whenever the core asks for a locked option.
    std::atomic<bool> pro[cx::kConsolePortCount] = {false, false};
    std::mutex logMutex;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(DevicesUiRealCore, TheTeamTapAndTheAmigaMouseAreAttached)
{
    std::string error;
    ASSERT_TRUE(devicesUiHost().loadContent(cart, error)) << error;
    cx::setPortDevice(config, 0, "", 257);
    cx::setPortDevice(config, 1, "", 770);
    Apply();
    // The attach lines that Logged searches for are checked only after this frame has run.
    devicesUiHost().runFrame();
    EXPECT_TRUE(Logged("[input] port 1: Team Tap attached (4 sockets)"));
    EXPECT_TRUE(Logged("[input] port 2: Amiga mouse (Amiga adapter) attached"));
    EXPECT_EQ(input.portKinds[0], cx::DevKind::TeamTap);
    EXPECT_EQ(input.portKinds[1], cx::DevKind::MouseAmigaAdapter);
}

TEST_F(DevicesUiRealCore, TheProControllerReachesTheCoreThroughItsOption)
{
    std::string error;
    ASSERT_TRUE(devicesUiHost().loadContent(cart, error)) << error;
    // A frame with nothing applied shows the flag starts at 0, so the later 1 comes from the
    // applied device.
    devicesUiHost().runFrame();
    EXPECT_EQ(pro_controller[0], 0);
    cx::setPortDevice(config, 0, "", 65537);
    Apply();
    devicesUiHost().runFrame();
    EXPECT_EQ(pro_controller[0], 1);
    EXPECT_EQ(input.portKinds[0], cx::DevKind::PadPro);

    // Clearing the device and applying again brings the flag back to 0: the option follows the
    // config both ways.
    cx::clearPortDevice(config, 0, "");
    Apply();
    devicesUiHost().runFrame();
    EXPECT_EQ(pro_controller[0], 0);
}
