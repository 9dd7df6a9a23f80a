// The TV settings catalogue of the application's host adapter, on a headless
// App with the scripted core: which rows exist and in what order, the
// conditions of the optional rows, and what a chosen index changes and
// stores, including the slider, custom-entry and core-option rules and a
// save that writes nothing when nothing changed.
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"

#include "host/core_options.h"
#include "input/devices.h"
#include "shell/app.h"
#include "tv/app_host.h"
#include "video/shaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test runs on its own App, created after the base fixture's SetUp and started headless over
// the "data" path; `owned` keeps it alive until TearDown destroys it.
class TvSettingsCatalogue : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        owned = std::make_unique<cx::App>();
        StartHeadlessApp(app(), Path("data"));
    }
    void TearDown() override
    {
        // The core host tables that tests fill by hand (definitions, categories, user values,
        // overrides, visibility) are emptied before the App is destroyed, so it is destroyed with
        // none of them left in place.
        cx::CoreHost &h = app().host;
        h.defs.clear();
        h.categories.clear();
        h.userValues.clear();
        h.overrides.clear();
        h.visibility.clear();
        // Anything the App prints to stderr while shutting down is captured and thrown away, so it
        // never reaches the test log.
        testing::internal::CaptureStderr();
        owned.reset();
        testing::internal::GetCapturedStderr();
        CoreHostTest::TearDown();
    }

    cx::App &app() { return *owned; }
    // Dereferences tvHost unchecked; it relies on StartHeadlessApp having given the App one.
    cx::tv::AppHost &tv() { return *owned->tvHost; }

    // The catalogue is rebuilt on every call, so the keys reflect the settings as they stand at
    // that moment.
    std::vector<std::string> Keys()
    {
        std::vector<std::string> out;
        for (const cx::tv::SettingRow &r : tv().settingRows())
            out.push_back(r.key);
        return out;
    }
    // The pointer refers into `rows` and is valid only while that vector lives; it gives the first
    // row with the key, or nullptr when there is none.
    const cx::tv::SettingRow *Row(const std::vector<cx::tv::SettingRow> &rows, const std::string &key)
    {
        for (const cx::tv::SettingRow &r : rows)
            if (r.key == key)
                return &r;
        return nullptr;
    }
    int IndexOf(const std::string &key)
    {
        // The local copy keeps the rows alive while the found row's index is read.
        const std::vector<cx::tv::SettingRow> rows = tv().settingRows();
        const cx::tv::SettingRow *r = Row(rows, key);
        // -100 matches no valid index and none of the out-of-range values the tests pass, so a
        // missing row fails loudly.
        return r ? r->index : -100;
    }
    std::string ConfigFile() { return app().config.path; }

    std::unique_ptr<cx::App> owned;
};

TEST_F(TvSettingsCatalogue, TheFixedRowsInOrder)
{
    // Manual leaves out the tv_auto_fs and tv_auto_pad rows that Auto adds after tv_mode, so the
    // expected list stays fixed.
    app().settings.tvSetting = cx::tv::TvSetting::Manual;
    // 64 ms is not one of the 10 ms steps, so the audio buffer row has to show it as a custom
    // entry.
    app().settings.audioTargetMs = 64.0f;
    std::vector<std::string> expected = {
        "integer", "smooth", "stretch", "aspect", "vsync", "pacing", "fullscreen", "volume", "mute", "audio_buffer",
        "fps", "controls_at_start", "theme", "tv_mode", "menu_autohide", "windows_outside", "keep_awake", "tray",
        "emu_thread", "dead_zone", "mouse_port", "gun_source", "flush_saves", "more", "resume", "home_library",
        "show_as", "show_as_recent", "tile_size", "download_art", "close_on_launch", "neuro_enabled",
        "neuro_auto_force", "neuro_interval"};
    cx::ShaderChain &chain = app().video.chain;
    // The library is probed first, so libraryLoaded() reflects the probe when it decides whether
    // "shader" leads the list.
    chain.probeLibrary(false);
    if (cx::ShaderChain::builtWithHeaders() && chain.libraryLoaded())
        expected.insert(expected.begin(), "shader");
    std::vector<std::string> keys = Keys();
    std::vector<std::string> fixed;
    // rfind with position 0 is a starts-with test: core option rows are dropped and only the fixed
    // rows are compared.
    for (const std::string &k : keys)
        if (k.rfind("core:", 0) != 0)
            fixed.push_back(k);
    EXPECT_EQ(fixed, expected);

    const std::vector<cx::tv::SettingRow> rows = tv().settingRows();
    struct Group {
        const char *key;
        const char *group;
        const char *label;
    };
    // One key from each group is enough to check the group key and label given to its rows.
    const Group groups[] = {{"integer", "picture", "Picture"},     {"audio_buffer", "sound", "Sound"},
                            {"dead_zone", "interface", "Interface"}, {"tile_size", "library", "Library"},
                            {"neuro_interval", "neuro", "Neuro"}};
    for (const Group &g : groups) {
        const cx::tv::SettingRow *r = Row(rows, g.key);
        ASSERT_NE(r, nullptr) << g.key;
        EXPECT_EQ(r->groupKey, g.group) << g.key;
        EXPECT_EQ(r->groupLabel, g.label) << g.key;
    }
    // 20 to 200 ms and the stored 64 ms as a custom entry in its place.
    ASSERT_EQ(Row(rows, "audio_buffer")->choices.size(), 20u);
    // Steps of 10 ms from 20 to 200 ms give 19 entries. 64 ms comes after 20, 30, 40, 50 and 60 at
    // indices 0 to 4, so the custom entry takes index 5 and makes 20.
    EXPECT_EQ(Row(rows, "audio_buffer")->choices.front(), "20 ms");
    EXPECT_EQ(Row(rows, "audio_buffer")->choices[5], "64 ms (custom)");
    EXPECT_EQ(Row(rows, "audio_buffer")->index, 5);
    // Dead zone steps of 5 % from 0 to 40 % give 9 entries, so the index is the value divided by
    // 5.
    EXPECT_EQ(Row(rows, "dead_zone")->choices.size(), 9u);
    EXPECT_EQ(Row(rows, "dead_zone")->choices.back(), "40 %");
    EXPECT_EQ(Row(rows, "tile_size")->choices.size(), 21u);
    EXPECT_EQ(Row(rows, "neuro_interval")->choices.size(), 21u);
    // Steps of 0.5 s from 0.0 give "1.0 s" at index 2; 21 entries reach 10 s.
    EXPECT_EQ(Row(rows, "neuro_interval")->choices[2], "1.0 s");
    EXPECT_EQ(Row(rows, "neuro_interval")->index, 2);
    EXPECT_EQ(Row(rows, "windows_outside")->note, std::string(app().viewportsNote()));
}

TEST_F(TvSettingsCatalogue, OptionalRowsFollowTheirConditions)
{
    // The lambda calls Keys() each time, so it sees every setting changed between two checks.
    auto has = [this](const std::string &key) {
        const std::vector<std::string> keys = Keys();
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    app().settings.tvSetting = cx::tv::TvSetting::Off;
    EXPECT_FALSE(has("tv_auto_fs"));
    app().settings.tvSetting = cx::tv::TvSetting::Auto;
    std::vector<std::string> keys = Keys();
    const auto at = std::find(keys.begin(), keys.end(), "tv_mode");
    ASSERT_NE(at, keys.end());
    // Checking that at + 2 is before end makes both of the dereferences below valid.
    ASSERT_LT(at + 2, keys.end());
    EXPECT_EQ(*(at + 1), "tv_auto_fs");
    EXPECT_EQ(*(at + 2), "tv_auto_pad");

    EXPECT_FALSE(has("menu_in_window")) << "no native menu bar in this build";
    // The ra_images row exists exactly when the achievements client exists.
    EXPECT_EQ(has("ra_images"), app().achievements.clientExists());

    EXPECT_FALSE(has("discord_enabled"));
    // The Discord rows need an app id and instance 1; at instance 2, discord_art disappears.
    app().discord.appId = "1234";
    app().paths.instance = 1;
    EXPECT_TRUE(has("discord_enabled"));
    EXPECT_TRUE(has("discord_art"));
    EXPECT_TRUE(has("discord_buttons"));
    app().paths.instance = 2;
    EXPECT_FALSE(has("discord_art")) << "only the first copy publishes";

    // The note appears only when the stored emuThread differs from the threading in use. Setting
    // it equal leaves the note empty; setting it opposite asks for a restart.
    app().settings.emuThread = app().useEmuThread ? 1 : 0;
    const std::vector<cx::tv::SettingRow> same = tv().settingRows();
    EXPECT_EQ(Row(same, "emu_thread")->note, "");
    app().settings.emuThread = app().useEmuThread ? 0 : 1;
    const std::vector<cx::tv::SettingRow> differs = tv().settingRows();
    EXPECT_EQ(Row(differs, "emu_thread")->note, "Restart the app to apply");
}

TEST_F(TvSettingsCatalogue, ChoicesChangeAndStoreTheSetting)
{
    struct Case {
        const char *key;
        int index;
        const char *configKey;
        const char *stored;
    };
    // The cases run in order on shared state. Choosing tv_mode 2 sets Auto, which adds the
    // tv_auto_fs and tv_auto_pad rows the next cases use. Each out-of-range index (99, 3, 4, 21)
    // follows an in-range case that stored the same value, so it checks that the stored value
    // stays.
    const Case cases[] = {
        {"integer", 1, "video.integer", "1"},
        {"smooth", 5, "video.linear", "1"},
        {"stretch", 1, "video.stretch", "1"},
        {"vsync", 0, "video.vsync", "0"},
        {"pacing", 1, "video.pacing", "display"},
        {"pacing", 0, "video.pacing", "jaguar"},
        {"mute", 1, "audio.mute", "1"},
        {"audio_buffer", 0, "audio.target_ms", "20"},
        {"audio_buffer", 18, "audio.target_ms", "200"},
        {"audio_buffer", 99, "audio.target_ms", "200"},
        {"fps", 1, "ui.show_fps", "1"},
        {"controls_at_start", 1, "ui.controls.autoshow", "1"},
        {"tv_mode", 2, "ui.tv_mode", "auto"},
        {"tv_mode", 3, "ui.tv_mode", "auto"},
        {"tv_auto_fs", 0, "ui.tv_auto_fullscreen", "0"},
        {"tv_auto_pad", 0, "ui.tv_auto_controller", "0"},
        {"menu_autohide", 1, "ui.fullscreen_autohide_menu", "1"},
        {"windows_outside", 0, "ui.viewports", "0"},
        {"keep_awake", 0, "ui.keep_awake", "0"},
        {"emu_thread", 1, "ui.emu_thread", "1"},
        {"flush_saves", 0, "saves.autosave", "0"},
        {"resume", 2, "saves.resume", "2"},
        {"resume", 3, "saves.resume", "2"},
        {"home_library", 0, "ui.home_library", "0"},
        {"show_as", 1, "library.favorites.show", "1"},
        {"show_as", 4, "library.favorites.show", "1"},
        {"show_as_recent", 0, "library.recents.show", "0"},
        {"download_art", 0, "library.art", "0"},
        {"close_on_launch", 0, "library.hide_on_launch", "0"},
        {"neuro_enabled", 1, "neuro.enabled", "1"},
        {"neuro_auto_force", 0, "neuro.auto_force", "0"},
        {"neuro_interval", 3, "neuro.force_interval", "1.5"},
        {"neuro_interval", 21, "neuro.force_interval", "1.5"},
        {"discord_art", 0, "discord.art", "0"},
    };
    // The library's settings go to the App's store, as once it started.
    app().library.config = &app().config;
    // Every case checks the config afterwards: setSetting must both store the value and save,
    // which leaves dirty false.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.index));
        tv().setSetting(c.key, c.index);
        EXPECT_EQ(app().config.get(c.configKey), c.stored);
        EXPECT_FALSE(app().config.dirty) << "every choice ends with a save";
    }
    EXPECT_EQ(app().settings.tvSetting, cx::tv::TvSetting::Auto);

    // Aspect index 2 is 16:9. Index 4 is past the list and leaves the ratio unchanged, as
    // tile_size index 30 leaves the scale of index 5.
    tv().setSetting("aspect", 2);
    EXPECT_FLOAT_EQ(app().settings.videoAspect, 16.0f / 9.0f);
    tv().setSetting("aspect", 4);
    EXPECT_FLOAT_EQ(app().settings.videoAspect, 16.0f / 9.0f);
    tv().setSetting("tile_size", 5);
    EXPECT_FLOAT_EQ(app().library.tileScale, 1.0f);
    tv().setSetting("tile_size", 30);
    EXPECT_FLOAT_EQ(app().library.tileScale, 1.0f);
}

TEST_F(TvSettingsCatalogue, VolumeStepsAndKeepsACustomValue)
{
    // Volume steps by 10 %, so index 5 is 0.5.
    tv().setSetting("volume", 5);
    EXPECT_FLOAT_EQ(app().settings.volume, 0.5f);
    // 0.333 lies between 30 % and 40 %, so a custom entry is placed at index 4 and 40 % moves to
    // index 5.
    app().settings.volume = 0.333f;
    EXPECT_EQ(IndexOf("volume"), 4) << "the custom entry sits between 30 % and 40 %";
    // Choosing the custom entry keeps 0.333. Index 5 then means 40 %. Index 40 is out of range and
    // leaves 0.4, so it is not clamped to the last step.
    tv().setSetting("volume", 4);
    EXPECT_FLOAT_EQ(app().settings.volume, 0.333f);
    tv().setSetting("volume", 5);
    EXPECT_FLOAT_EQ(app().settings.volume, 0.4f);
    tv().setSetting("volume", 40);
    EXPECT_FLOAT_EQ(app().settings.volume, 0.4f);
}

TEST_F(TvSettingsCatalogue, DeviceTuningIsWrittenInItsScope)
{
    cx::Config &cfg = app().config;
    // The empty content id is the global scope. Index 0 stores -1 and index 2 stores 1, so the
    // port is the index minus one; index 3 leaves 1.
    tv().setSetting("mouse_port", 0);
    EXPECT_EQ(cx::DeviceSettings::load(cfg, "").mouse_port, -1);
    EXPECT_TRUE(cx::DeviceSettings::defined(cfg, "", "mouse_port"));
    tv().setSetting("mouse_port", 2);
    EXPECT_EQ(cx::DeviceSettings::load(cfg, "").mouse_port, 1);
    tv().setSetting("mouse_port", 3);
    EXPECT_EQ(cx::DeviceSettings::load(cfg, "").mouse_port, 1);
    tv().setSetting("gun_source", 2);
    EXPECT_EQ(cx::DeviceSettings::load(cfg, "").gun_source, 2);
    // The rows are rebuilt from the stored device settings, so both indices read back what was
    // just set.
    EXPECT_EQ(IndexOf("mouse_port"), 2);
    EXPECT_EQ(IndexOf("gun_source"), 2);

    // The current value writes nothing at all.
    const int current = cx::DeviceSettings::load(cfg, "").deadzone;
    // A multiple of 5 makes current / 5 the exact index of the current value.
    ASSERT_EQ(current % 5, 0);
    tv().setSetting("dead_zone", current / 5);
    // Choosing the value already in effect leaves the global deadzone key undefined, so nothing
    // was written.
    EXPECT_FALSE(cx::DeviceSettings::defined(cfg, "", "deadzone"));
    // Index 4 is 4 × 5 = 20 %.
    tv().setSetting("dead_zone", 4);
    EXPECT_EQ(cx::DeviceSettings::load(cfg, "").deadzone, 20);
    EXPECT_EQ(app().input.deviceSettings.deadzone, 20) << "the input routing was refreshed";

    // A game with a dead zone of its own is edited in place; another game
    // changes the global one.
    app().input.contentId = "game-a";
    // game-a's own 30 % shows at index 30 / 5 = 6. Index 1 then writes 5 into game-a's scope and
    // leaves the global 20 alone.
    cx::DeviceSettings::set(cfg, "game-a", "deadzone", "30");
    EXPECT_EQ(IndexOf("dead_zone"), 6);
    tv().setSetting("dead_zone", 1);
    EXPECT_EQ(cx::DeviceSettings::load(cfg, "game-a").deadzone, 5);
    EXPECT_EQ(cx::DeviceSettings::load(cfg, "").deadzone, 20);
    // game-b has no dead zone of its own, so index 2 writes 10 to the global scope and game-b
    // stays undefined.
    app().input.contentId = "game-b";
    tv().setSetting("dead_zone", 2);
    EXPECT_EQ(cx::DeviceSettings::load(cfg, "").deadzone, 10);
    EXPECT_FALSE(cx::DeviceSettings::defined(cfg, "game-b", "deadzone"));
}

TEST_F(TvSettingsCatalogue, StoredValuesOutsideARowsRangeAreCustomEntries)
{
    cx::Config &cfg = app().config;
    // 25 s is past the 10 s top of the interval steps, and 60 % is past the 40 % top of the dead
    // zone steps. Each is therefore appended as a custom entry at the end: index 21 for the
    // interval and index 9 for the dead zone.
    cfg.set("neuro.force_interval", "25");
    cx::DeviceSettings::set(cfg, "", "deadzone", "60");
    cfg.set("saves.resume", "9");
    app().settings.resumeMode = 9;
    app().library.tileScale = 7.0f;
    const std::vector<cx::tv::SettingRow> rows = tv().settingRows();
    ASSERT_NE(Row(rows, "neuro_interval"), nullptr);
    EXPECT_EQ(Row(rows, "neuro_interval")->choices.back(), "25 s (custom)");
    EXPECT_EQ(Row(rows, "neuro_interval")->index, 21);
    EXPECT_EQ(Row(rows, "dead_zone")->choices.back(), "60 % (custom)");
    // A stored resume mode of 9 gets no custom entry; the row shows index 2.
    EXPECT_EQ(Row(rows, "resume")->index, 2);
    EXPECT_EQ(Row(rows, "tile_size")->choices.back(), "7x (custom)");

    // Choosing the custom entry keeps the value and writes nothing new.
    tv().setSetting("neuro_interval", 21);
    EXPECT_FLOAT_EQ(cfg.getFloat("neuro.force_interval"), 25.0f);
    tv().setSetting("dead_zone", 9);
    EXPECT_EQ(cx::DeviceSettings::load(cfg, "").deadzone, 60);
    // Index 0 is an ordinary step and replaces the custom 25 s with 0.0.
    tv().setSetting("neuro_interval", 0);
    EXPECT_FLOAT_EQ(cfg.getFloat("neuro.force_interval"), 0.0f);
}

TEST_F(TvSettingsCatalogue, ThemeChoicesAndTheirNames)
{
    // Index 2 names "light". Index 9 names no theme and must leave the stored name as it is.
    tv().setSetting("theme", 2);
    EXPECT_EQ(app().config.get("ui.theme"), "light");
    tv().setSetting("theme", 9);
    EXPECT_EQ(app().config.get("ui.theme"), "light") << "an index naming no theme changes nothing";
    EXPECT_TRUE(tv().themeNames().empty());
}

TEST_F(TvSettingsCatalogue, TheTrayFallsBackWithANotice)
{
    // The fallback's message to stderr is captured and thrown away. The test checks the outcome
    // instead: tray off, "0" stored, and a notice of kind 2 shown for 4 seconds.
    testing::internal::CaptureStderr();
    tv().setSetting("tray", 1);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(app().settings.tray) << "a headless App has no window for a tray";
    EXPECT_EQ(app().config.get("ui.tray"), "0");
    ASSERT_FALSE(app().notices.empty());
    EXPECT_EQ(app().notices.back().text, "No system tray is available on this desktop");
    EXPECT_EQ(app().notices.back().kind, 2);
    EXPECT_DOUBLE_EQ(app().notices.back().duration, 4.0);
}

TEST_F(TvSettingsCatalogue, UnknownKeysOnlySaveAndASecondEqualChoiceWritesNothing)
{
    const std::string file = ConfigFile();
    ASSERT_FALSE(file.empty());
    tv().setSetting("integer", 1);
    ASSERT_TRUE(std::filesystem::exists(file));
    // Removing the file lets the test see whether a later call writes it again.
    std::filesystem::remove(file);
    tv().setSetting("integer", 1);
    EXPECT_FALSE(std::filesystem::exists(file)) << "the same value again does not rewrite the file";
    // "more" and an unknown key save nothing while nothing has changed.
    tv().setSetting("more", 0);
    tv().setSetting("no_such_key", 3);
    EXPECT_FALSE(std::filesystem::exists(file));
    // setInt leaves a pending change; the unknown-key save then writes it, so the file comes back.
    app().config.setInt("ui.something", 1);
    tv().setSetting("more", 0);
    EXPECT_TRUE(std::filesystem::exists(file)) << "an unknown key still saves";
}

TEST_F(TvSettingsCatalogue, CoreOptionRowsAndTheirChoices)
{
    // A whole-number option whose current value 7 sits as a custom entry
    // between the allowed 5 and 10.
    cx::CoreHost &h = app().host;
    cx::OptionDef def;
    def.key = "corvane_mouse_deadzone_x";
    def.desc = "Mouse dead zone";
    def.defaultValue = "0";
    // The allowed values carry empty labels.
    for (const char *v : {"0", "5", "10", "20"})
        def.values.push_back({v, ""});
    cx::OptionDef other;
    other.key = "corvane_other";
    other.desc = "Other";
    other.defaultValue = "a";
    other.values = {{"a", "A"}, {"b", "B"}};
    h.defs = {def, other};
    // 7 is not among 0, 5, 10 and 20, so it is placed as a custom entry after 5. It takes index 2
    // and moves 10 to index 3 and 20 to index 4.
    h.userValues[def.key] = "7";

    const std::vector<cx::tv::SettingRow> rows = tv().settingRows();
    const cx::tv::SettingRow *row = Row(rows, "core:corvane_mouse_deadzone_x");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->index, 2);
    // Core option rows come after the fixed rows, in the order of the definitions.
    EXPECT_EQ(rows.back().key, "core:corvane_other");

    struct Case {
        int index;
        const char *value;
    };
    // 5 and -1 lie outside the six entries and leave 7 in place. Index 2 picks the custom entry
    // and also keeps 7.
    const Case cases[] = {{1, "5"}, {2, "7"}, {3, "10"}, {4, "20"}, {5, "7"}, {-1, "7"}, {0, "0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        // The value is reset to 7 before each case, so every index is read against the same list
        // that holds the custom entry.
        h.userValues[def.key] = "7";
        tv().setSetting("core:corvane_mouse_deadzone_x", c.index);
        EXPECT_EQ(h.optionValue(def), c.value);
    }

    // Overridden, hidden or unknown options change nothing.
    h.overrides[other.key] = "a";
    tv().setSetting("core:corvane_other", 1);
    EXPECT_EQ(h.optionValue(other), "a");
    const std::vector<cx::tv::SettingRow> overridden = tv().settingRows();
    ASSERT_NE(Row(overridden, "core:corvane_other"), nullptr);
    EXPECT_TRUE(Row(overridden, "core:corvane_other")->locked);
    h.overrides.clear();
    // An option made invisible loses its row and takes no change either.
    h.visibility[other.key] = false;
    tv().setSetting("core:corvane_other", 1);
    EXPECT_EQ(h.optionValue(other), "a");
    const std::vector<cx::tv::SettingRow> hidden = tv().settingRows();
    EXPECT_EQ(Row(hidden, "core:corvane_other"), nullptr);
    h.visibility.clear();
    // An unknown core key changes nothing. Once the override and visibility entries are cleared,
    // index 1 sets "b".
    tv().setSetting("core:corvane_missing", 1);
    tv().setSetting("core:corvane_other", 1);
    EXPECT_EQ(h.optionValue(other), "b");
}

}  // namespace
