// Core options on one thread (no owner, or the test thread as owner): the
// captured table, locks, the value the core gets, changes and their
// callbacks, trace lines, the checks, the start-up probe and what the UI
// side lists.
#include "tests/frontend/host/core_options_fixture.h"

#include <cstring>

namespace {

// Every test here starts from the same scripted option table: five definitions in two categories,
// keys corvane_gdb_port, corvane_gdb_stub, corvane_netlink_host, scripted_region and
// scripted_free, as the assertions below rely on.
class CoreHostOptions : public CoreHostTest
{
protected:
    // The table is scripted only after the base set-up has reset the scripted core and the host,
    // so each test sees it fresh rather than left over from an earlier one.
    void SetUp() override
    {
        CoreHostTest::SetUp();
        scriptOptionTable();
    }
    // ASSERT_TRUE inside a void helper returns only from the helper; the calling test goes on
    // after a failed start, so later expectations may fail for that reason too.
    void start()
    {
        std::string error;
        ASSERT_TRUE(host().startSession(error)) << error;
    }
    // Loads from an in-memory three-byte image under a virtual path, so no file has to exist; the
    // name "game" later seen in the snapshot comes from this path.
    void load()
    {
        std::string error;
        const std::vector<uint8_t> image = {1, 2, 3};
        ASSERT_TRUE(host().loadContent("/virtual/game.j64", error, &image)) << error;
    }
};

TEST_F(CoreHostOptions, ACaptureCopiesCategoriesAndDefinitionsAndCounts)
{
    // resetHost never clears captureCount, so it keeps counting across tests and only the
    // difference from this reading is checked.
    const uint32_t captures = host().captureCount;
    start();
    EXPECT_EQ(host().captureCount, captures + 1);
    ASSERT_EQ(host().categories.size(), 2u);
    EXPECT_EQ(host().categories[1].key, "video");
    EXPECT_EQ(host().categories[1].desc, "scripted category");
    EXPECT_EQ(host().categories[1].info, "") << "an absent text is empty";
    ASSERT_EQ(host().defs.size(), 5u);
    EXPECT_EQ(host().defs[0].key, "corvane_gdb_port");
    EXPECT_EQ(host().defs[0].category, "net");
    EXPECT_EQ(host().defs[0].values.size(), 3u);
    EXPECT_EQ(host().defs[0].values[1].value, "2345");
    EXPECT_EQ(host().defs[0].values[1].label, "");
    // scripted_region declares no default, so its first listed value, ntsc, becomes the default;
    // scripted_free has neither a default nor values and ends up with an empty default.
    EXPECT_EQ(optionDef("scripted_region").defaultValue, "ntsc") << "no default: the first value";
    EXPECT_EQ(optionDef("scripted_free").defaultValue, "") << "neither default nor values";
    EXPECT_TRUE(optionDef("scripted_free").values.empty());

    // The core republishes (command 67) during a load or a frame.
    const uint32_t version = host().tableVersion;
    // Adds a second definition under an existing key; the capture does not merge it, so it lands
    // at index 5 and keeps its own default, pal.
    scripted::script().table.push_back({"scripted_region", "pal", {"pal"}, ""});
    ASSERT_TRUE(scripted::registerOptionsAgain());
    EXPECT_EQ(host().captureCount, captures + 2);
    EXPECT_GT(host().tableVersion, version);
    ASSERT_EQ(host().defs.size(), 6u) << "a key given twice gives two entries";
    EXPECT_EQ(host().defs[5].defaultValue, "pal");
}

// A null table counts as no capture and leaves the previous five definitions in place.
TEST_F(CoreHostOptions, ANullTableCapturesNothingAndValuesStopAt128)
{
    start();
    const uint32_t captures = host().captureCount;
    host().captureOptions(nullptr);
    EXPECT_EQ(host().captureCount, captures);
    EXPECT_EQ(host().defs.size(), 5u);

    // Fills every value slot of one definition; the texts live in a vector because the definition
    // only holds their c_str pointers, which must stay valid through the capture.
    std::vector<std::string> texts(RETRO_NUM_CORE_OPTION_VALUES_MAX);
    // The zeroed second definition has a null key, which ends the list by the libretro convention,
    // so only one definition is captured.
    retro_core_option_v2_definition defs[2] = {};
    defs[0].key = "full";
    for (size_t i = 0; i < texts.size(); i++) {
        texts[i] = "v" + std::to_string(i);
        defs[0].values[i] = {texts[i].c_str(), "label"};
    }
    // The null first member is the category list; the test expects it to give no categories rather
    // than fail.
    retro_core_options_v2 table = {nullptr, defs};
    host().captureOptions(&table);
    EXPECT_EQ(host().captureCount, captures + 1);
    EXPECT_TRUE(host().categories.empty()) << "a null category list is none";
    ASSERT_EQ(host().defs.size(), 1u);
    // With every slot used there is no terminating entry, so the capture stops at the array bound
    // of 128 values.
    EXPECT_EQ(host().defs[0].values.size(), 128u);
    EXPECT_EQ(host().defs[0].values[127].value, "v127");
    EXPECT_EQ(host().defs[0].defaultValue, "v0");
    EXPECT_EQ(host().defs[0].desc, "");
}

// The policy is asked about each of the five keys on every capture, and its answers pass through
// lockedValue before being stored.
TEST_F(CoreHostOptions, LocksComeFromThePolicyAtEachCapture)
{
    std::vector<std::string> asked;
    host().lockPolicy = [&](const std::string &key, std::string &value) {
        asked.push_back(key);
        if (key == "corvane_gdb_stub")
            value = "enabled";
        else if (key == "scripted_region")
            value = "secam"; // not listed: the default
        else if (key == "scripted_free")
            value = "anything"; // no values: the default
        else
            return false;
        return true;
    };
    start();
    EXPECT_EQ(asked.size(), 5u);
    // secam is not listed for scripted_region, so its lock becomes the default ntsc; scripted_free
    // has no values, so its lock is its empty default whatever the policy wanted.
    EXPECT_EQ(host().locks, (std::map<std::string, std::string>{
                                {"corvane_gdb_stub", "enabled"}, {"scripted_region", "ntsc"}, {"scripted_free", ""}}));

    host().lockPolicy = nullptr;
    ASSERT_TRUE(scripted::registerOptionsAgain());
    EXPECT_TRUE(host().locks.empty()) << "each capture rebuilds the locks";
}

// A wanted value is kept only if it appears in the list; anything else, the empty text included,
// becomes the default, and with no list the result is always the default.
TEST_F(CoreHostOptions, LockedValueIsTheWantedValueWhenListed)
{
    cx::OptionDef def;
    def.defaultValue = "b";
    def.values = {{"a", ""}, {"b", ""}};
    EXPECT_EQ(cx::CoreHost::lockedValue(def, "a"), "a");
    EXPECT_EQ(cx::CoreHost::lockedValue(def, "c"), "b");
    EXPECT_EQ(cx::CoreHost::lockedValue(def, ""), "b");
    def.values.clear();
    EXPECT_EQ(cx::CoreHost::lockedValue(def, "b"), "b");
    EXPECT_EQ(cx::CoreHost::lockedValue(def, "a"), "b");
}

// Each case sets at most one lock, one override and one saved value for the port option and names
// the value the core must see.
struct PrecedenceCase {
    const char *name;
    const char *lock, *override_, *user; // null: none
    const char *expected;
};

// The port option defaults to 1234 and lists 1234, 2345 and default, but a saved value or override
// is also valid as a port from 1 to 65535: 4000 passes, 70000 and 0 fall through to the next
// source, and a lock is used without any check.
const PrecedenceCase kPrecedence[] = {
    {"default", nullptr, nullptr, nullptr, "1234"},
    {"saved", nullptr, nullptr, "2345", "2345"},
    {"saved typed", nullptr, nullptr, "4000", "4000"},
    {"saved invalid", nullptr, nullptr, "70000", "1234"},
    {"override beats saved", nullptr, "5555", "2345", "5555"},
    {"invalid override falls to saved", nullptr, "nope", "2345", "2345"},
    {"invalid both", nullptr, "nope", "0", "1234"},
    {"lock beats override", "2345", "5555", "4000", "2345"},
    {"lock untested", "not-a-port", nullptr, nullptr, "not-a-port"},
};

TEST_F(CoreHostOptions, TheCoreGetsTheLockThenAValidOverrideThenAValidSavedValue)
{
    start();
    const cx::OptionDef &def = optionDef("corvane_gdb_port");
    for (const PrecedenceCase &c : kPrecedence) {
        SCOPED_TRACE(c.name);
        // The three maps persist between loop passes, so each case starts by clearing them all.
        host().locks.clear();
        host().overrides.clear();
        host().userValues.clear();
        if (c.lock)
            host().locks[def.key] = c.lock;
        if (c.override_)
            host().overrides[def.key] = c.override_;
        if (c.user)
            host().userValues[def.key] = c.user;
        EXPECT_EQ(host().optionValue(def), c.expected);
        EXPECT_EQ(scripted::variable("corvane_gdb_port"), c.expected) << "GET_VARIABLE answers the same";
    }
    // A key with no definition does not get a value; the helper reports it as "(none)".
    EXPECT_EQ(scripted::variable("not_an_option"), "(none)");
    host().locks.clear();
    // 0 is out of range, so the core gets the default 1234, yet the stored value is not removed.
    host().userValues[def.key] = "0";
    EXPECT_EQ(host().optionValue(def), "1234");
    EXPECT_EQ(host().userValues.at(def.key), "0") << "an unused value stays stored";
}

// For a key without a definition the locks are not consulted and nothing is validated: the
// override wins, then the saved value, then the caller's fallback.
TEST_F(CoreHostOptions, OptionValueForTakesOverrideThenSavedThenFallbackUntested)
{
    host().locks["k"] = "locked";
    EXPECT_EQ(host().optionValueFor("k", "fb"), "fb") << "no lock";
    host().userValues["k"] = "saved-but-invalid";
    EXPECT_EQ(host().optionValueFor("k", "fb"), "saved-but-invalid");
    host().overrides["k"] = "over";
    EXPECT_EQ(host().optionValueFor("k", "fb"), "over");
}

// Loading saved values is silent: the listener is not told and the update flag stays down, a
// repeated key keeps its last value and unknown keys are stored too.
TEST_F(CoreHostOptions, LoadedUserValuesTellNobodyAndLaterPairsWin)
{
    ListenerLog told;
    told.install();
    host().loadUserOptions({{"scripted_region", "pal"}, {"unknown", "x"}, {"scripted_region", "ntsc"}});
    EXPECT_EQ(host().userValues.at("scripted_region"), "ntsc");
    EXPECT_EQ(host().userValues.at("unknown"), "x");
    EXPECT_TRUE(told.calls.empty());
    EXPECT_FALSE(host().variablesUpdated);
}

// Saved values and overrides are kept through unloading, a new load and a fresh capture, so the
// core sees them again each time.
TEST_F(CoreHostOptions, ValuesAndOverridesSurviveCapturesSessionsAndContent)
{
    host().loadUserOptions({{"scripted_region", "pal"}});
    host().overrideOption("corvane_gdb_port", "2345");
    load();
    EXPECT_EQ(scripted::variable("scripted_region"), "pal");
    EXPECT_EQ(scripted::variable("corvane_gdb_port"), "2345");
    host().unloadContent();
    load();
    ASSERT_TRUE(scripted::registerOptionsAgain());
    EXPECT_EQ(scripted::variable("scripted_region"), "pal");
    EXPECT_EQ(scripted::variable("corvane_gdb_port"), "2345");
}

// Without an owner every change runs at once on this thread: a saved value tells the listener,
// raises the update flag and calls the core's display callback, while an override raises only the
// flag.
TEST_F(CoreHostOptions, WithoutAnOwnerChangesTellTheListenerAndTheCore)
{
    ListenerLog told;
    told.install();
    load();
    const int shown = scripted::record().displayCallbackCalls;

    host().setOptionValue("scripted_region", "pal");
    EXPECT_EQ(told.calls, std::vector<std::string>{"scripted_region=pal"});
    EXPECT_EQ(host().userValues.at("scripted_region"), "pal");
    EXPECT_TRUE(host().variablesUpdated);
    EXPECT_EQ(scripted::record().displayCallbackCalls, shown + 1);
    EXPECT_EQ(scripted::variable("scripted_region"), "pal");

    host().variablesUpdated = false;
    host().overrideOption("scripted_region", "ntsc");
    EXPECT_TRUE(host().variablesUpdated);
    EXPECT_EQ(scripted::record().displayCallbackCalls, shown + 1) << "overrides do not redisplay";
    EXPECT_EQ(scripted::variable("scripted_region"), "ntsc");

    host().variablesUpdated = false;
    host().clearOverride("scripted_region");
    EXPECT_TRUE(host().variablesUpdated);
    host().variablesUpdated = false;
    host().clearOverride("scripted_region");
    EXPECT_FALSE(host().variablesUpdated) << "clearing an absent override raises nothing";

    // Resetting erases the saved value and tells the listener even when nothing was stored, so the
    // display count rises by three in all: one set and two resets.
    host().resetOptionToDefault("scripted_region");
    EXPECT_TRUE(host().variablesUpdated);
    EXPECT_EQ(scripted::variable("scripted_region"), "ntsc");
    host().variablesUpdated = false;
    host().resetOptionToDefault("scripted_region");
    EXPECT_TRUE(host().variablesUpdated) << "resetting an absent value still raises the flag";
    EXPECT_EQ(scripted::record().displayCallbackCalls, shown + 3);
    EXPECT_EQ(told.calls, (std::vector<std::string>{"scripted_region=pal", "scripted_region erased",
                                                    "scripted_region erased"}))
        << "overrides never reach the listener";

    bool flag = false;
    // The core's update query returns the flag and also lowers it, so the next query reports false
    // until another change.
    ASSERT_TRUE(host().env(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(host().variablesUpdated) << "the core's query clears it";
}

// With this thread as owner the listener is not called; instead each of the four calls queues one
// event, in call order, and a cleared override carries an empty value.
TEST_F(CoreHostOptions, OnTheOwnerChangesAlsoGoToTheUiSideAsEvents)
{
    ListenerLog told;
    told.install();
    load();
    host().setOwner(std::this_thread::get_id());
    host().setOptionValue("scripted_region", "pal");
    host().overrideOption("corvane_gdb_port", "3000");
    host().resetOptionToDefault("scripted_free");
    host().clearOverride("corvane_gdb_port");
    EXPECT_TRUE(told.calls.empty()) << "the UI thread tells the settings";
    EXPECT_EQ(host().userValues.count("scripted_region"), 1u);
    const std::vector<cx::CoreEvent> events = host().events.take();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, 2);
    EXPECT_EQ(events[0].text, "scripted_region");
    EXPECT_EQ(events[0].value, "pal");
    EXPECT_FALSE(events[0].erased);
    EXPECT_EQ(events[1].kind, 3);
    EXPECT_EQ(events[1].value, "3000");
    EXPECT_EQ(events[2].kind, 2);
    EXPECT_TRUE(events[2].erased);
    EXPECT_EQ(events[3].kind, 3);
    EXPECT_TRUE(events[3].erased);
    EXPECT_EQ(events[3].value, "");
}

// Changes made while a frame runs are held until the frame ends: inside it the core still reads
// ntsc, and only afterwards are the listener, the values and the flag updated.
TEST_F(CoreHostOptions, AChangeMadeInsideAFrameTakesEffectAfterIt)
{
    ListenerLog told;
    told.install();
    load();
    std::string seenInside;
    scripted::script().onRun = [&] {
        // onRun stays installed for later frames, so the guard makes the changes happen on frame 1
        // only.
        if (scripted::record().frame != 1)
            return;
        host().setOptionValue("scripted_region", "pal");
        host().overrideOption("corvane_gdb_port", "2345");
        seenInside = scripted::variable("scripted_region");
    };
    host().runFrame();
    EXPECT_EQ(seenInside, "ntsc") << "not inside the frame";
    EXPECT_EQ(told.calls, std::vector<std::string>{"scripted_region=pal"});
    EXPECT_EQ(scripted::variable("scripted_region"), "pal");
    EXPECT_EQ(scripted::variable("corvane_gdb_port"), "2345");
    EXPECT_TRUE(host().variablesUpdated);

    // On the owner the same, with the event for the UI side.
    host().setOwner(std::this_thread::get_id());
    host().events.take();
    scripted::script().onRun = [&] {
        host().resetOptionToDefault("scripted_region");
        // A null value clears the override, so the port goes back to its default 1234; only the
        // reset produces an event, as the single erased entry below shows.
        host().applyOverride("corvane_gdb_port", nullptr);
    };
    host().runFrame();
    EXPECT_EQ(scripted::variable("scripted_region"), "ntsc");
    EXPECT_EQ(scripted::variable("corvane_gdb_port"), "1234");
    const std::vector<cx::CoreEvent> events = host().events.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].erased);
}

// refreshLocks asks the policy again, but only about keys that are already locked.
TEST_F(CoreHostOptions, RefreshLocksUpdatesValuesOfLockedKeysOnly)
{
    std::string wanted = "enabled";
    bool answer = true;
    host().lockPolicy = [&](const std::string &key, std::string &value) {
        if (key != "corvane_gdb_stub")
            return false;
        value = wanted;
        return answer;
    };
    start();
    EXPECT_EQ(host().locks.at("corvane_gdb_stub"), "enabled");

    host().variablesUpdated = false;
    uint32_t version = host().tableVersion;
    // Same answer as at capture: the table version and the update flag stay as they were.
    host().refreshLocks();
    EXPECT_EQ(host().tableVersion, version) << "nothing changed";
    EXPECT_FALSE(host().variablesUpdated);

    wanted = "disabled";
    // A changed answer replaces the lock, bumps the table version by one, raises the flag and is
    // what the core reads next.
    host().refreshLocks();
    EXPECT_EQ(host().locks.at("corvane_gdb_stub"), "disabled");
    EXPECT_EQ(host().tableVersion, version + 1);
    EXPECT_TRUE(host().variablesUpdated);
    EXPECT_EQ(scripted::variable("corvane_gdb_stub"), "disabled");

    answer = false;
    wanted = "enabled";
    version = host().tableVersion;
    // When the policy declines, the old lock is kept and the version does not move; the policy's
    // new value is ignored.
    host().refreshLocks();
    EXPECT_EQ(host().locks.at("corvane_gdb_stub"), "disabled") << "kept until the next capture";
    EXPECT_EQ(host().tableVersion, version);
    EXPECT_EQ(host().locks.size(), 1u) << "no new keys";
}

// A trace line is written each time the value answered for a key changes, tagged with its source;
// scripted_free keeps answering its default and gets no line, and the three repeated frames add
// nothing.
TEST_F(CoreHostOptions, VerboseTracesEachChangeOfTheAnsweredValueOnce)
{
    host().verbose = true;
    host().userValues["scripted_region"] = "pal";
    host().lockPolicy = [](const std::string &key, std::string &value) {
        value = "enabled";
        return key == "corvane_gdb_stub";
    };
    load();
    scripted::script().onRun = [] {
        scripted::variable("scripted_region");
        scripted::variable("corvane_gdb_stub");
        scripted::variable("corvane_gdb_port");
        scripted::variable("scripted_free");
    };
    // CaptureStderr is googletest's internal helper and collects everything written to stderr
    // until GetCapturedStderr.
    testing::internal::CaptureStderr();
    host().overrideOption("corvane_gdb_port", "4000");
    for (int i = 0; i < 3; i++)
        host().runFrame();
    host().setOptionValue("scripted_region", "ntsc");
    host().runFrame();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "[app] option scripted_region=pal (saved)\n"
                   "[app] option corvane_gdb_stub=enabled (locked)\n"
                   "[app] option corvane_gdb_port=4000 (override)\n"
                   "[app] option scripted_region=ntsc (saved)\n");
}

// The overrides map is ordered by key, so the messages come out in key order: port, stub, netlink
// host, the unknown key, free, region.
TEST_F(CoreHostOptions, CheckOverridesNamesLockedUnknownAndInvalidValues)
{
    host().lockPolicy = [](const std::string &key, std::string &value) {
        value = "enabled";
        return key == "corvane_gdb_stub";
    };
    start();
    host().overrides = {{"corvane_gdb_stub", "disabled"},
                        {"corvane_gdb_port", "99999"},
                        {"corvane_netlink_host", "host:80"},
                        {"scripted_region", "secam"},
                        {"scripted_free", "x"},
                        {"nothing_here", "1"}};
    EXPECT_EQ(host().checkOverrides(true),
              (std::vector<std::string>{
                  "'99999' is not a valid value for corvane_gdb_port (out of range, 1-65535; or one of: 1234, 2345, "
                  "default)",
                  "'corvane_gdb_stub' is locked by the app; --option cannot change it",
                  "'host:80' is not a valid value for corvane_netlink_host (use letters, digits, '.', '-' and '_' only "
                  "(no port, no spaces; IPv6 is not supported); or one of: 127.0.0.1)",
                  "'nothing_here' is not an option this core registers",
                  "'x' is not a valid value for scripted_free (valid: )",
                  "'secam' is not a valid value for scripted_region (valid: ntsc, pal)",
              }));

    // With false the saved values are checked instead: a saved value equal to the lock is not
    // reported, and 80 is a valid port.
    host().userValues = {{"corvane_gdb_stub", "enabled"}, {"corvane_gdb_port", "80"}, {"scripted_region", "pal"}};
    EXPECT_TRUE(host().checkOverrides(false).empty()) << "equal to the lock, or valid";
    host().userValues["corvane_gdb_stub"] = "disabled";
    EXPECT_EQ(host().checkOverrides(false),
              std::vector<std::string>{"'corvane_gdb_stub' is locked by the app; the saved value is ignored"});
}

// The probe sets the environment once and deinitialises without init, runs the display callback
// once and then clears it, leaving no session but keeping the five definitions, with scripted_free
// hidden.
TEST_F(CoreHostOptions, TheProbeRegistersTheTableWithoutASession)
{
    scripted::script().display = {{"scripted_free", false}};
    host().probeOptions();
    EXPECT_EQ(scripted::record().setEnvironmentCalls, 1);
    EXPECT_EQ(scripted::record().initCalls, 0);
    EXPECT_EQ(scripted::record().deinitCalls, 1);
    EXPECT_EQ(scripted::record().displayCallbackCalls, 1);
    EXPECT_FALSE(host().probing);
    EXPECT_FALSE(host().sessionStarted);
    EXPECT_EQ(host().updateDisplayCallback, nullptr);
    EXPECT_EQ(host().defs.size(), 5u);
    EXPECT_EQ(host().visibleOptionCount(), 4u);

    // A second probe does not reach the core at all.
    host().probeOptions();
    EXPECT_EQ(scripted::record().setEnvironmentCalls, 1) << "once only";

    load();
    // Even with the definitions cleared, a probe while content is loaded does nothing.
    host().defs.clear();
    const int calls = scripted::record().setEnvironmentCalls;
    host().probeOptions();
    EXPECT_EQ(scripted::record().setEnvironmentCalls, calls) << "not with content";
}

// During the probe a saved value produces no trace line, the no-game declaration is not recorded
// and no keyboard callback is set.
TEST_F(CoreHostOptions, TheProbeRefusesOtherRequestsAndTracesNothing)
{
    host().verbose = true;
    host().userValues["scripted_region"] = "pal";
    scripted::script().declareNoGame = true;
    host().supportsNoGame = false;
    testing::internal::CaptureStderr();
    host().probeOptions();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "");
    EXPECT_FALSE(host().supportsNoGame) << "only option requests are answered";
    EXPECT_EQ(host().keyboardCallback, nullptr);
}

TEST_F(CoreHostOptions, WithNoOwnerEverSetTheUiListsTheLiveTable)
{
    // The policy locks the stub without setting a value, so its lock is the option's default,
    // disabled.
    host().lockPolicy = [](const std::string &key, std::string &value) { return key == "corvane_gdb_stub"; };
    scripted::script().display = {{"scripted_free", false}, {"scripted_region", true}, {"corvane_gdb_stub", true}};
    load();
    host().updateDisplayCallback();
    // A locked option is hidden even when the core flags it visible, and an option the core never
    // flags counts as visible.
    EXPECT_FALSE(host().optionVisible("corvane_gdb_stub")) << "locked, though flagged visible";
    EXPECT_FALSE(host().optionVisible("scripted_free"));
    EXPECT_TRUE(host().optionVisible("scripted_region"));
    EXPECT_TRUE(host().optionVisible("corvane_gdb_port")) << "never flagged";
    EXPECT_EQ(host().visibleOptionCount(), 3u);

    const cx::OptionTable &table = host().uiTable();
    ASSERT_EQ(table.defs.size(), 5u);
    EXPECT_EQ(table.locks.at("corvane_gdb_stub"), "disabled");
    EXPECT_FALSE(table.visible.at("scripted_free"));
    // uiTable returns the same object until the table changes; after re-registration it returns a
    // new one, while the old object is still readable.
    EXPECT_EQ(&host().uiTable(), &table) << "rebuilt only when the table changes";
    ASSERT_TRUE(scripted::registerOptionsAgain());
    EXPECT_NE(&host().uiTable(), &table);
    EXPECT_EQ(table.defs.size(), 5u) << "the previous table outlives one change";
}

// Setting the owner publishes and pins a snapshot at once, copying the table, the name taken from
// the path, the rate and the user values and overrides for the UI side.
TEST_F(CoreHostOptions, SettingTheOwnerPublishesAndPinsAtOnce)
{
    load();
    host().userValues["scripted_region"] = "pal";
    host().overrides["corvane_gdb_port"] = "2345";
    host().setOwner(std::this_thread::get_id());
    ASSERT_NE(host().pinned.table, nullptr);
    EXPECT_EQ(host().pinned.table->defs.size(), 5u);
    EXPECT_EQ(host().pinned.displayName, "game");
    EXPECT_DOUBLE_EQ(host().pinned.fps, 60.0);
    // With no aspect from the core and no frame yet the snapshot uses 4/3.
    EXPECT_FLOAT_EQ(host().pinned.aspect, 4.0f / 3.0f) << "no aspect and no frame yet";
    EXPECT_EQ(host().uiUserValues.at("scripted_region"), "pal");
    EXPECT_EQ(host().uiOverrides.at("corvane_gdb_port"), "2345");

    // Without a table change a publication keeps the table.
    const std::shared_ptr<const cx::OptionTable> first = host().published.table;
    // Publishing again with an unchanged table reuses the same shared table; after a
    // re-registration the next publication carries a new one.
    host().publishSnapshot();
    EXPECT_EQ(host().published.table, first);
    ASSERT_TRUE(scripted::registerOptionsAgain());
    host().publishSnapshot();
    EXPECT_NE(host().published.table, first);
    EXPECT_EQ(host().pinned.table, first) << "the owner does not pin";
    // On the owner thread the pinned table stays the first one, even after pinSnapshot is called.
    host().pinSnapshot();
    EXPECT_EQ(host().pinned.table, first);
}

}  // namespace
