// The table of the App's setting keys against the keys the settings file
// has always used: their reset classes, the default a fresh App and an App
// that read an empty file hold, the file's text for another value read into
// that setting alone and written back the same, and the resets that erase
// exactly the keys of their classes.
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace {

using cx::AppSetting;
using cx::KeyClass;
using cx::SettingValue;

// Turns a setting's value into text for failure messages. Only bool, int32_t, float and
// std::string are printed; any other alternative prints as "(absent)".
std::string Shown(const SettingValue &value)
{
    if (const bool *on = std::get_if<bool>(&value))
        return *on ? "true" : "false";
    if (const int32_t *number = std::get_if<int32_t>(&value))
        return std::to_string(*number);
    // std::to_string prints six decimals, so 1.25f shows as "1.250000". This text is only for
    // messages and is not the file's text.
    if (const float *real = std::get_if<float>(&value))
        return std::to_string(*real);
    // Quotes make an empty string visible in a message, such as the fallback of ui.last_dir.
    if (const std::string *text = std::get_if<std::string>(&value))
        return '"' + *text + '"';
    return "(absent)";
}

// Every key as the settings file knows it: the value a file without it
// means, another value, and the text the file holds for that one.
struct KnownSetting {
    // Full key as the settings file spells it, such as "audio.target_ms". It is also the key used
    // to find the App's row.
    const char *key;
    // Value the App must hold both when it is new and after reading a file that lacks the key.
    SettingValue fallback;
    // Value that must differ from fallback. Reading text from a file gives this value, and set()
    // puts it into the App before a save.
    SettingValue changed;
    // Exact text the file holds for changed. A save must write it back unchanged: 0.5f must save
    // as "0.5", and 64.0f saves as "64", as shown in the other test file.
    const char *text;
};
// Default-constructed value, used as the fallback of ui.emu_thread. The App's getter must return a
// value equal to it when the file has no choice.
const SettingValue kAbsent;
// One row per key with no duplicates. The tests below check that it has as many rows as the App's
// table and that each App row is found here, so an added App setting needs a row here too.
const KnownSetting kKnownSettings[] = {
    {"video.integer", false, true, "1"},
    {"video.linear", false, true, "1"},
    {"video.stretch", false, true, "1"},
    {"video.aspect", 0.0f, 1.25f, "1.25"},
    {"video.vsync", true, false, "0"},
    {"video.pacing", std::string("jaguar"), std::string("display"), "display"},
    {"audio.volume", 1.0f, 0.5f, "0.5"},
    {"audio.mute", false, true, "1"},
    {"audio.target_ms", 64.0f, 96.5f, "96.5"},
    {"input.stick_dpad", true, false, "0"},
    {"saves.autosave", true, false, "0"},
    {"saves.resume", int32_t(1), int32_t(2), "2"},
    {"ui.show_fps", false, true, "1"},
    {"ui.theme", std::string("system"), std::string("dark"), "dark"},
    {"ui.home_library", true, false, "0"},
    {"ui.tray", false, true, "1"},
    {"ui.keep_awake", true, false, "0"},
    {"ui.viewports", true, false, "0"},
    {"ui.menubar_in_window", false, true, "1"},
    {"ui.fullscreen_autohide_menu", false, true, "1"},
    {"ui.emu_thread", kAbsent, true, "1"},
    {"ui.tv_mode", std::string("manual"), std::string("auto"), "auto"},
    {"ui.tv_manual_on", false, true, "1"},
    {"ui.tv_auto_fullscreen", true, false, "0"},
    {"ui.tv_auto_controller", true, false, "0"},
    {"ui.tv_hint_shown", false, true, "1"},
    {"debug.break_at_boot", false, true, "1"},
    {"debug.reload_on_change", false, true, "1"},
    {"window.w", int32_t(960), int32_t(1280), "1280"},
    {"window.h", int32_t(760), int32_t(800), "800"},
    {"ui.scale", 1.0f, 1.5f, "1.5"},
    {"ui.last_dir", std::string(), std::string("/games"), "/games"},
};

// Linear search that compares the string's contents with each key. It returns the first match, or
// nullptr for a key the table lacks.
const KnownSetting *Known(const std::string &key)
{
    for (const KnownSetting &known : kKnownSettings)
        if (key == known.key)
            return &known;
    return nullptr;
}

class AppSettingKeys : public CoreHostTest
{
protected:
    // The theme mode and the last-opened folder are process-wide globals. They are reset before
    // each test so a theme or folder read by an earlier test cannot leak into this one.
    void SetUp() override
    {
        CoreHostTest::SetUp();
        cx::theme::setMode(cx::theme::System);
        cx::g_openLastDir.clear();
    }

    // The globals are reset again before the base fixture's teardown, so tests that follow start
    // from the system theme and an empty folder.
    void TearDown() override
    {
        cx::theme::setMode(cx::theme::System);
        cx::g_openLastDir.clear();
        CoreHostTest::TearDown();
    }

    // The App's paths for a fresh data directory of the test whose settings
    // file holds `file`.
    void Prepare(cx::App &app, const std::string &name, const std::string &file = "")
    {
        // Each caller passes its own name, such as "data0" and "data1". This keeps one App's saved
        // file from becoming the next App's input.
        const std::string data = Path(name);
        std::filesystem::create_directories(data);
        // The file is always written, even when empty. A test that passes no text therefore reads
        // an empty settings file rather than none.
        WriteFile(data + "/config.ini", file);
        std::string error;
        // A failed ASSERT here returns only from Prepare and not from the test, so the test goes
        // on with unresolved paths and its later checks report the failure.
        ASSERT_TRUE(app.paths.resolve(data, error)) << error;
        // Instance 1 reads and writes the shared config.ini. Higher numbers also use their own
        // config-N.ini, as the other test file shows.
        ASSERT_TRUE(app.paths.applyInstance(1, error)) << error;
    }
};

TEST_F(AppSettingKeys, TheTableHoldsTheKeysOfTheFileWithTheirResetClasses)
{
    // The full set of keys and their reset classes. Comparing whole maps catches both a missing
    // key and an extra one.
    const std::map<std::string, KeyClass> expected = {
        {"video.integer", KeyClass::Video},
        {"video.linear", KeyClass::Video},
        {"video.stretch", KeyClass::Video},
        {"video.aspect", KeyClass::Video},
        {"video.vsync", KeyClass::Video},
        {"video.pacing", KeyClass::Video},
        {"audio.volume", KeyClass::Audio},
        {"audio.mute", KeyClass::Audio},
        {"audio.target_ms", KeyClass::Audio},
        {"input.stick_dpad", KeyClass::ControllerMappings},
        {"saves.autosave", KeyClass::Storage},
        {"saves.resume", KeyClass::Interface},
        {"ui.show_fps", KeyClass::Interface},
        {"ui.theme", KeyClass::Interface},
        {"ui.home_library", KeyClass::Interface},
        {"ui.tray", KeyClass::Interface},
        {"ui.keep_awake", KeyClass::Interface},
        {"ui.viewports", KeyClass::Interface},
        {"ui.menubar_in_window", KeyClass::Interface},
        {"ui.fullscreen_autohide_menu", KeyClass::Interface},
        {"ui.emu_thread", KeyClass::Interface},
        {"ui.tv_mode", KeyClass::Interface},
        {"ui.tv_manual_on", KeyClass::Interface},
        {"ui.tv_auto_fullscreen", KeyClass::Interface},
        {"ui.tv_auto_controller", KeyClass::Interface},
        {"ui.tv_hint_shown", KeyClass::Interface},
        {"debug.break_at_boot", KeyClass::Other},
        {"debug.reload_on_change", KeyClass::Other},
        {"window.w", KeyClass::Other},
        {"window.h", KeyClass::Other},
        {"ui.scale", KeyClass::Other},
        {"ui.last_dir", KeyClass::Other},
    };
    // Each App row goes into this map. emplace returns false for a key it already holds, which
    // reports a key listed twice.
    std::map<std::string, KeyClass> table;
    for (const AppSetting &row : cx::appSettings()) {
        ASSERT_NE(row.key, nullptr);
        // Every row's key must be one the Config class accepts for storing.
        EXPECT_TRUE(cx::Config::keyStorable(row.key)) << row.key;
        EXPECT_TRUE(table.emplace(row.key, row.resetClass).second) << "twice: " << row.key;
        // A lookup must return the address of this very row, not a copy or a different row with
        // the same key.
        EXPECT_EQ(cx::findAppSetting(row.key), &row) << row.key;
        EXPECT_NE(row.get, nullptr) << row.key;
        EXPECT_NE(row.set, nullptr) << row.key;
        // The classifier the reset buttons use agrees with the row.
        EXPECT_EQ(cx::classifyKey(row.key), row.resetClass) << row.key;
    }
    // Passes only when the App's table has exactly the expected keys, each with the expected
    // class.
    EXPECT_EQ(table, expected);
    // Keys the file holds outside the table, such as recent.0, get no row. A key's prefix alone
    // ("video") is not a key either.
    EXPECT_EQ(cx::findAppSetting("recent.0"), nullptr);
    EXPECT_EQ(cx::findAppSetting("video"), nullptr);
}

TEST_F(AppSettingKeys, AFreshAppAndAnEmptyFileHoldEveryDefault)
{
    // Never loaded. The test compares it with an App that read an empty file, so the constructor
    // defaults and the load defaults must agree.
    cx::App fresh;
    cx::App loaded;
    Prepare(loaded, "data");
    loaded.loadConfig();
    // Together with the duplicate check in the test above, equal sizes and a match in the table
    // for every row mean both tables hold the same keys.
    EXPECT_EQ(cx::appSettings().size(), std::size(kKnownSettings));
    for (const AppSetting &row : cx::appSettings()) {
        SCOPED_TRACE(row.key);
        const KnownSetting *known = Known(row.key);
        ASSERT_NE(known, nullptr) << "a key the file never held";
        // The row's own fallback, the fresh App's getter and the loaded App's getter must all
        // equal the table's fallback.
        EXPECT_EQ(row.fallback, known->fallback) << Shown(row.fallback) << " != " << Shown(known->fallback);
        EXPECT_EQ(row.get(fresh, row), known->fallback) << Shown(row.get(fresh, row));
        EXPECT_EQ(row.get(loaded, row), known->fallback) << Shown(row.get(loaded, row));
    }
    // The audio queue starts at the setting's target.
    EXPECT_EQ(fresh.audio.targetMs.load(), fresh.settings.audioTargetMs);
}

TEST_F(AppSettingKeys, EveryKeyIsReadFromTheFilesTextAndSavedAsThatText)
{
    // Goes up twice for each key, so every App in this test gets its own directory (data0, data1,
    // and so on).
    int n = 0;
    for (const KnownSetting &known : kKnownSettings) {
        SCOPED_TRACE(known.key);
        const AppSetting *row = cx::findAppSetting(known.key);
        ASSERT_NE(row, nullptr);
        // If changed equalled fallback, the check that the file changed the setting would prove
        // nothing.
        ASSERT_NE(known.changed, known.fallback);

        // A file holding the key changes that setting and no other.
        cx::theme::setMode(cx::theme::System);
        // Each App below starts from the system theme and no folder. Otherwise a previous key's
        // "dark" or "/games" would still be held and the fallback checks would fail.
        cx::g_openLastDir.clear();
        cx::App read;
        // For example, "ui.theme=dark\n" for the theme row.
        Prepare(read, "data" + std::to_string(n++), std::string(known.key) + "=" + known.text + "\n");
        read.loadConfig();
        EXPECT_EQ(row->get(read, *row), known.changed) << Shown(row->get(read, *row));
        // Every other row must still read its fallback. This shows that one key's line touches
        // only its own setting.
        for (const KnownSetting &other : kKnownSettings) {
            const AppSetting *otherRow = cx::findAppSetting(other.key);
            if (&other == &known || !otherRow)
                continue;
            EXPECT_EQ(otherRow->get(read, *otherRow), other.fallback)
                << other.key << " is " << Shown(otherRow->get(read, *otherRow));
        }

        // A changed value is saved as that text and read back.
        cx::theme::setMode(cx::theme::System);
        cx::g_openLastDir.clear();
        cx::App app;
        Prepare(app, "data" + std::to_string(n++));
        app.loadConfig();
        // The value goes through the row's setter, the same path a settings screen would take.
        row->set(app, *row, known.changed);
        ASSERT_EQ(row->get(app, *row), known.changed) << Shown(row->get(app, *row));
        // A key that every save writes is written by the save alone; the
        // others by the code that changes them.
        if (row->held == cx::SettingHeld::Store || (row->saved && !row->saved(app)))
            cx::storeAppSetting(app, row->key);
        ASSERT_TRUE(app.saveConfig());
        cx::Config file;
        // The saved file is read with a separate Config object, so the check sees only what
        // reached the disk.
        file.load(app.paths.configFile);
        // "(absent)" is the default for a missing key, so a key that was not written fails with a
        // readable message.
        EXPECT_EQ(file.get(known.key, "(absent)"), known.text);

        cx::theme::setMode(cx::theme::System);
        cx::g_openLastDir.clear();
        cx::App again;
        // Copying the paths lets this App read the file just saved, without Prepare writing an
        // empty one over it.
        again.paths = app.paths;
        again.loadConfig();
        EXPECT_EQ(row->get(again, *row), known.changed) << Shown(row->get(again, *row));
    }
}

TEST_F(AppSettingKeys, ResetsEraseEveryKeyOfTheirClassesAndKeepTheOthers)
{
    // Values are stored straight into the App's config rather than through a file.
    cx::App app;
    Prepare(app, "data");
    app.loadConfig();
    for (const AppSetting &row : cx::appSettings()) {
        const KnownSetting *known = Known(row.key);
        ASSERT_NE(known, nullptr) << row.key;
        // After this loop, every key of the table is present in the config before the reset runs.
        cx::storeSetting(app.config, row, known->changed);
    }
    // Every class but Other belongs to a tab's "Reset group" or to "Reset
    // all settings".
    const std::vector<KeyClass> all = cx::classesFor({true, true, true});
    for (const AppSetting &row : cx::appSettings()) {
        if (row.resetClass == KeyClass::Other)
            continue;
        EXPECT_NE(std::find(all.begin(), all.end(), row.resetClass), all.end()) << row.key;
    }
    // The returned count must be above zero, because at least the non-Other keys stored above are
    // erased.
    EXPECT_GT(cx::resetAllAppKeys(app.config, {true, true, true}), 0u);
    for (const AppSetting &row : cx::appSettings())
        EXPECT_EQ(app.config.has(row.key), row.resetClass == KeyClass::Other) << row.key;
}

}  // namespace
