// Core options with a UI thread beside the owner: the UI copies change at
// once and the real change is queued to the owner; the owner's changes and
// its table reach the UI side only when the UI thread pins the snapshot.
// The host logs each owner violation once per process, so every operation
// name checked here belongs to this file only.
#include "tests/frontend/host/core_options_fixture.h"
#include "tests/support/bounded_wait.h"

#include <functional>
#include <mutex>
#include <vector>

namespace {

// Tests core options when a second thread, the UI thread, calls the host while the test thread is
// the owner. SetUp scripts the option table and installs a queue for posted calls, so calls made
// off the owner wait until posted.runAll() runs them on the test thread and reports how many ran.
// Each ui() call finishes before the test reads the values it captured by reference. The test
// checks what the UI thread saw, then the owner-side maps and the scripted core after draining the
// queue or after a publish on the owner and a pin on the UI thread.
class CoreHostOptionsThreads : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        scriptOptionTable();
        // With the queue installed, work sent from the UI thread is held and counted by runAll
        // instead of running at once.
        posted.install();
    }
    void load()
    {
        std::string error;
        // The bytes are passed as the image, so the virtual path never has to exist on disk.
        const std::vector<uint8_t> image = {1, 2, 3};
        ASSERT_TRUE(host().loadContent("/virtual/game.j64", error, &image)) << error;
    }
    // Runs fn on a second thread, the UI thread, and waits for it.
    static void ui(const std::function<void()> &fn)
    {
        // Joining before return means every value the lambda writes is set before the test reads
        // it, and the host sees a thread id that is not the owner's.
        bounded::Thread("a call on the UI thread", fn).join();
    }
    PostedQueue posted;
};

TEST_F(CoreHostOptionsThreads, AChangeOffTheOwnerShowsAtOnceAndReachesTheCoreThroughTheQueue)
{
    ListenerLog told;
    told.install();
    load();
    // From here on, every call made inside ui() is an off-owner call.
    host().setOwner(std::this_thread::get_id());
    const cx::OptionDef region = optionDef("scripted_region");
    const cx::OptionDef port = optionDef("corvane_gdb_port");

    std::string regionSeen, portSeen, portFor;
    ui([&] {
        host().setOptionValue("scripted_region", "pal");
        host().overrideOption("corvane_gdb_port", "4000");
        host().resetOptionToDefault("scripted_free");
        regionSeen = host().optionValue(region);
        portSeen = host().optionValue(port);
        portFor = host().optionValueFor("corvane_gdb_port", "fb");
    });
    EXPECT_EQ(regionSeen, "pal") << "the UI copy changes at once";
    EXPECT_EQ(portSeen, "4000");
    EXPECT_EQ(portFor, "4000");
    // The set and the reset reach the listener at the moment of the UI-side change; the override
    // does not reach it.
    EXPECT_EQ(told.calls, (std::vector<std::string>{"scripted_region=pal", "scripted_free erased"}));

    // The core still holds its old value, because the owner-side change is only queued.
    EXPECT_EQ(scripted::variable("scripted_region"), "ntsc") << "the core has not seen it yet";
    EXPECT_EQ(host().userValues.count("scripted_region"), 0u);
    // One queued call for each change: the set, the override and the reset make three.
    EXPECT_EQ(posted.runAll(), 3u);
    EXPECT_EQ(scripted::variable("scripted_region"), "pal");
    EXPECT_EQ(scripted::variable("corvane_gdb_port"), "4000");
    EXPECT_TRUE(host().variablesUpdated);
    // Running the queue raises no event for the UI, since the UI copies were updated at the call.
    EXPECT_TRUE(host().events.take().empty()) << "the UI side already knows";
    // The listener is not told a second time when the queued changes reach the core.
    EXPECT_EQ(told.calls.size(), 2u);

    // Cleared off the owner likewise.
    ui([&] { host().clearOverride("corvane_gdb_port"); portSeen = host().optionValue(port); });
    // Without the override, the UI copy at once shows the port's value from the scripted table.
    EXPECT_EQ(portSeen, "1234");
    EXPECT_EQ(posted.runAll(), 1u);
    EXPECT_EQ(scripted::variable("corvane_gdb_port"), "1234");
}

TEST_F(CoreHostOptionsThreads, TheOwnersChangesReachTheUiCopiesAtThePin)
{
    ListenerLog told;
    told.install();
    load();
    host().setOwner(std::this_thread::get_id());
    host().setOptionValue("scripted_region", "pal");
    host().overrideOption("corvane_gdb_port", "2345");
    const cx::OptionDef region = optionDef("scripted_region");
    const cx::OptionDef port = optionDef("corvane_gdb_port");

    std::string before, after, portAfter;
    ui([&] {
        before = host().optionValue(region);
        host().pinSnapshot();
        after = host().optionValue(region);
        portAfter = host().optionValue(port);
    });
    // Before the pin, the UI copy still holds the value from when the owner was set.
    EXPECT_EQ(before, "ntsc");
    EXPECT_EQ(after, "pal");
    EXPECT_EQ(portAfter, "2345");
    // The pin tells the listener of the new user value on the UI thread.
    EXPECT_EQ(told.calls, std::vector<std::string>{"scripted_region=pal"}) << "told on the UI thread, overrides never";
    EXPECT_EQ(host().uiUserValues.at("scripted_region"), "pal");
    EXPECT_EQ(host().uiOverrides.at("corvane_gdb_port"), "2345");
}

TEST_F(CoreHostOptionsThreads, TheUiSeesANewTableAndItsLocksOnlyAfterPublishAndPin)
{
    bool lockStub = true;
    // The policy locks a key by returning true and writes the locked value; here only
    // corvane_gdb_stub is locked to "enabled", and only while lockStub holds.
    host().lockPolicy = [&](const std::string &key, std::string &value) {
        value = "enabled";
        return lockStub && key == "corvane_gdb_stub";
    };
    load();
    host().setOwner(std::this_thread::get_id());
    const cx::OptionDef stub = optionDef("corvane_gdb_stub");

    size_t defsBefore = 0, defsAfter = 0;
    bool stubVisible = true;
    unsigned visible = 0;
    std::string stubValue;
    const cx::OptionTable *tableBefore = nullptr;
    ui([&] {
        tableBefore = &host().uiTable();
        defsBefore = host().uiTable().defs.size();
        stubVisible = host().optionVisible("corvane_gdb_stub");
        visible = host().visibleOptionCount();
        stubValue = host().optionValue(stub);
    });
    // The five scripted options, minus the locked stub, leave four visible.
    EXPECT_EQ(defsBefore, 5u) << "pinned when the owner was set";
    EXPECT_FALSE(stubVisible) << "locked in the pinned table";
    EXPECT_EQ(visible, 4u);
    EXPECT_EQ(stubValue, "enabled") << "the pinned lock";

    lockStub = false;
    // A sixth option and a new registration change the owner's table, and the lock is lifted; the
    // UI can see neither before a publish and a pin.
    scripted::script().table.push_back({"scripted_extra", "a", {"a", "b"}, ""});
    ASSERT_TRUE(scripted::registerOptionsAgain());
    host().publishSnapshot();
    const cx::OptionTable *tableAfter = nullptr;
    ui([&] {
        defsBefore = host().uiTable().defs.size();
        host().pinSnapshot();
        tableAfter = &host().uiTable();
        defsAfter = host().uiTable().defs.size();
        stubVisible = host().optionVisible("corvane_gdb_stub");
        visible = host().visibleOptionCount();
    });
    EXPECT_EQ(defsBefore, 5u) << "not before the pin";
    EXPECT_EQ(defsAfter, 6u);
    EXPECT_NE(tableAfter, tableBefore);
    EXPECT_TRUE(stubVisible);
    // With the lock gone all six options are visible.
    EXPECT_EQ(visible, 6u);

    // A publication without a change keeps the UI's table.
    host().publishSnapshot();
    ui([&] {
        host().pinSnapshot();
        tableBefore = &host().uiTable();
    });
    // Pinning an unchanged publication gives back the same table object.
    EXPECT_EQ(tableBefore, tableAfter);
}

TEST_F(CoreHostOptionsThreads, ALockRefreshOffTheOwnerIsQueuedAndRepublishes)
{
    std::string wanted = "enabled";
    host().lockPolicy = [&](const std::string &key, std::string &value) {
        // The policy reads wanted on each call, so the switch to "disabled" after the load shows
        // only once a refresh runs.
        value = wanted;
        return key == "corvane_gdb_stub";
    };
    load();
    host().setOwner(std::this_thread::get_id());
    wanted = "disabled";
    ui([&] { host().refreshLocks(); });
    EXPECT_EQ(host().locks.at("corvane_gdb_stub"), "enabled") << "nothing changed off the owner";
    // The one queued call is the refresh, which updates the owner's lock map.
    EXPECT_EQ(posted.runAll(), 1u);
    EXPECT_EQ(host().locks.at("corvane_gdb_stub"), "disabled");
    std::string pinnedLock;
    ui([&] {
        host().pinSnapshot();
        pinnedLock = host().uiTable().locks.at("corvane_gdb_stub");
    });
    // The queued refresh also published, so a pin alone carries the new lock to the UI table.
    EXPECT_EQ(pinnedLock, "disabled") << "published by the refresh";
}

TEST_F(CoreHostOptionsThreads, TimingAndTheDiscRecordTravelWithThePin)
{
    scripted::script().discControl = true;
    scripted::script().discs = {"/d/one.cue", "/d/two.cue"};
    scripted::script().aspect = 1.5f;
    // The owner is set before the load and no publishSnapshot is called, so what the pin shows was
    // published by the load itself.
    host().setOwner(std::this_thread::get_id());
    load();
    cx::CoreHost::DiscInfo info;
    float aspect = 0.0f;
    std::string name;
    ui([&] {
        host().pinSnapshot();
        info = host().discInfo();
        aspect = host().pinned.aspect;
        name = host().pinned.displayName;
    });
    EXPECT_EQ(info.count, 2u);
    ASSERT_EQ(info.paths.size(), 2u);
    EXPECT_EQ(info.paths[1], "/d/two.cue");
    EXPECT_FLOAT_EQ(aspect, 1.5f);
    // The display name is the stem of the loaded file.
    EXPECT_EQ(name, "game");
}

TEST_F(CoreHostOptionsThreads, ChecksAndTheProbeOffTheOwnerReadNothing)
{
    // An override for a key no option has, so on the owner the check has a message to return.
    host().overrides["nothing_here"] = "1";
    host().setOwner(std::this_thread::get_id());
    std::vector<std::string> messages = {"untouched"};
    testing::internal::CaptureStderr();
    ui([&] {
        messages = host().checkOverrides(true);
        // Off the owner neither call reads anything: checkOverrides returns an empty list, and
        // each call logs its violation to stderr.
        host().probeOptions();
    });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(messages.empty());
    EXPECT_NE(log.find("[core_host] owner violation: checkOverrides called off the emulation thread\n"),
              std::string::npos) << log;
    EXPECT_NE(log.find("[core_host] owner violation: probeOptions called off the emulation thread\n"),
              std::string::npos) << log;
    // No load ran and the probe did not reach the core, so the core's environment was never set.
    EXPECT_EQ(scripted::record().setEnvironmentCalls, 0);
    EXPECT_EQ(host().checkOverrides(true),
              std::vector<std::string>{"'nothing_here' is not an option this core registers"})
        << "on the owner it reads the live maps";
}

}  // namespace
