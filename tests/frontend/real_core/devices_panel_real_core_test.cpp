// The devices panel's port lists built from the controller types the real
// core declares once jag_ball.j64 is loaded: the same nine and eleven
// entries as the built-in lists, in the same order.
#include "host/core_host.h"
#include "input/devices_ui.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

// Loads jag_ball.j64 into the process-wide core host and checks that, for ports 0 and 1, the
// choices built from the core's controller types match those built from an empty list in count (9
// and 11), labels, ids and order. SetUp skips when the cartridge is absent and stops any earlier
// session, as TearDown does again.
class DevicesPanelRealCore : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        cart = std::string(testpaths::kTestData) + "/homebrew/jag_ball.j64";
        if (!std::filesystem::exists(cart))
            GTEST_SKIP() << "test data missing: " << cart << " (../shared/testdata)";
        // The host is a single instance for the process, so a session left by an earlier test is
        // stopped before its directories change.
        cx::CoreHost::instance().stopSession();
        std::filesystem::create_directories(Path("system"));
        std::filesystem::create_directories(Path("saves"));
        cx::CoreHost::instance().setDirectories(Path("system/"), Path("saves/"));
    }
    void TearDown() override
    {
        cx::CoreHost::instance().stopSession();
        TempDirTest::TearDown();
    }
    std::string cart;
};

// Joins each label to its id as "label=id", so comparing two results checks labels, ids and order
// at once.
std::vector<std::string> DevicesPanelRealLabels(const std::vector<cx::devicesui::Choice> &choices)
{
    std::vector<std::string> labels;
    for (const cx::devicesui::Choice &c : choices)
        labels.push_back(c.label + "=" + std::to_string(c.id));
    return labels;
}

}  // namespace

TEST_F(DevicesPanelRealCore, TheCoresListsMatchTheBuiltInOnes)
{
    cx::CoreHost &host = cx::CoreHost::instance();
    std::string error;
    ASSERT_TRUE(host.loadContent(cart, error)) << error;
    ASSERT_TRUE(host.isLoaded());
    // At least two ports are needed because the loop reads ports 0 and 1.
    ASSERT_GE(host.controllerPorts.size(), 2u);
    for (unsigned port = 0; port < 2; port++) {
        std::vector<cx::devicesui::Choice> core;
        for (const cx::CoreHost::ControllerType &t : host.controllerPorts[port])
            core.push_back({t.description, t.id});
        ASSERT_FALSE(core.empty()) << port;
        const std::vector<cx::devicesui::Choice> fromCore = cx::devicesui::portChoices(port, core);
        EXPECT_EQ(fromCore.size(), port == 0 ? 9u : 11u) << port;
        // An empty core list yields the built-in choices, so this compares the two lists entry for
        // entry.
        EXPECT_EQ(DevicesPanelRealLabels(fromCore), DevicesPanelRealLabels(cx::devicesui::portChoices(port, {}))) << port;
    }
}
