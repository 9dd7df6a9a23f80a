// The core option reset from the UI thread while another thread owns the
// core: the plan reads the table the UI thread pinned and its copies of the
// saved values and overrides, the UI copy and the settings listener change at
// once, and the owner drops the values when it runs what was queued to it.
#include "desktop/settings_reset.h"

#include "tests/frontend/host/core_options_fixture.h"
#include "tests/support/bounded_wait.h"

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class SettingsResetThreads : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        scriptOptionTable();
        posted.install();
        host().lockPolicy = [](const std::string &key, std::string &value) {
            value = "enabled";
            return key == "corvane_gdb_stub";
        };
        std::string error;
        const std::vector<uint8_t> image = {1, 2, 3};
        ASSERT_TRUE(host().loadContent("/virtual/game.j64", error, &image)) << error;
        host().setOwner(std::this_thread::get_id());
    }
    PostedQueue posted;
};

TEST_F(SettingsResetThreads, ACategoryResetOffTheOwnerUsesTheUiCopiesAndQueuesTheDrops)
{
    ListenerLog told;
    told.install();
    host().setOptionValue("corvane_gdb_port", "2345");
    host().setOptionValue("corvane_gdb_stub", "disabled");
    host().setOptionValue("scripted_region", "pal");
    host().overrideOption("corvane_netlink_host", "10.0.0.1");
    host().publishSnapshot();

    const std::string net = "net";
    cx::OptionResetPlan unpinned, plan;
    size_t uiValuesAfter = 0;
    bounded::Thread ui("the reset on the UI thread", [&] {
        // Before the first pin the UI thread knows no definitions: nothing
        // of a category can be planned.
        unpinned = cx::planHostOptionReset(host(), &net);
        host().pinSnapshot(); // tells the listener the owner's three values
        told.calls.clear();
        plan = cx::resetCoreOptions(host(), &net);
        uiValuesAfter = host().uiUserValues.count("corvane_gdb_port");
    });
    ui.join();

    EXPECT_TRUE(unpinned.reset.empty());
    EXPECT_EQ(plan.reset, std::vector<std::string>{"corvane_gdb_port"});
    EXPECT_EQ(plan.locked, std::vector<std::string>{"corvane_gdb_stub"});
    EXPECT_EQ(plan.overridden, std::vector<std::string>{"corvane_netlink_host"});
    EXPECT_EQ(uiValuesAfter, 0u);
    EXPECT_EQ(told.calls, std::vector<std::string>{"corvane_gdb_port erased"});

    // The owner still holds the value until it runs the queued drop.
    EXPECT_EQ(host().userValues.count("corvane_gdb_port"), 1u);
    EXPECT_EQ(posted.runAll(), 1u);
    EXPECT_EQ(host().userValues.count("corvane_gdb_port"), 0u);
    EXPECT_EQ(scripted::variable("corvane_gdb_port"), "1234");
    EXPECT_EQ(host().userValues.at("scripted_region"), "pal");
    EXPECT_EQ(host().userValues.count("corvane_gdb_stub"), 1u);
}

}  // namespace
