// The table of the App's setting keys walked row by row: the keys and their
// reset classes are the ones the settings file has always used, a fresh App
// and an App that read an empty file hold each default, every key reads back
// a changed value from the saved file, and the resets erase exactly the keys
// of their classes.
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

std::string Shown(const SettingValue &value)
{
    if (const bool *on = std::get_if<bool>(&value))
        return *on ? "true" : "false";
    if (const int32_t *number = std::get_if<int32_t>(&value))
        return std::to_string(*number);
    if (const float *real = std::get_if<float>(&value))
        return std::to_string(*real);
    if (const std::string *text = std::get_if<std::string>(&value))
        return '"' + *text + '"';
    return "(absent)";
}

// A value other than the row's default, by its type; texts name one.
bool ChangedValue(const AppSetting &row, SettingValue &out)
{
    static const std::map<std::string, std::string> kTexts = {
        {"video.pacing", "display"},
        {"ui.theme", "dark"},
        {"ui.tv_mode", "auto"},
        {"ui.last_dir", "/games"},
    };
    switch (row.type) {
    case cx::SettingType::Bool:
        out = std::holds_alternative<bool>(row.fallback) ? !std::get<bool>(row.fallback) : true;
        return true;
    case cx::SettingType::Int: out = std::get<int32_t>(row.fallback) + 1; return true;
    case cx::SettingType::Float: out = std::get<float>(row.fallback) + 0.5f; return true;
    case cx::SettingType::Text: {
        const auto it = kTexts.find(row.key);
        if (it == kTexts.end())
            return false;
        out = it->second;
        return true;
    }
    }
    return false;
}

class AppSettingKeys : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        cx::theme::setMode(cx::theme::System);
        cx::g_openLastDir.clear();
    }

    void TearDown() override
    {
        cx::theme::setMode(cx::theme::System);
        cx::g_openLastDir.clear();
        CoreHostTest::TearDown();
    }

    // The App's paths for a fresh data directory of the test with an empty
    // settings file.
    void Prepare(cx::App &app, const std::string &name)
    {
        const std::string data = Path(name);
        std::filesystem::create_directories(data);
        WriteFile(data + "/config.ini", "");
        std::string error;
        ASSERT_TRUE(app.paths.resolve(data, error)) << error;
        ASSERT_TRUE(app.paths.applyInstance(1, error)) << error;
    }
};

TEST_F(AppSettingKeys, TheTableHoldsTheKeysOfTheFileWithTheirResetClasses)
{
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
    std::map<std::string, KeyClass> table;
    for (const AppSetting &row : cx::appSettings()) {
        ASSERT_NE(row.key, nullptr);
        EXPECT_TRUE(cx::Config::keyStorable(row.key)) << row.key;
        EXPECT_TRUE(table.emplace(row.key, row.resetClass).second) << "twice: " << row.key;
        EXPECT_EQ(cx::findAppSetting(row.key), &row) << row.key;
        EXPECT_NE(row.get, nullptr) << row.key;
        EXPECT_NE(row.set, nullptr) << row.key;
        // The classifier the reset buttons use agrees with the row.
        EXPECT_EQ(cx::classifyKey(row.key), row.resetClass) << row.key;
    }
    EXPECT_EQ(table, expected);
    EXPECT_EQ(cx::findAppSetting("recent.0"), nullptr);
    EXPECT_EQ(cx::findAppSetting("video"), nullptr);
}

TEST_F(AppSettingKeys, AFreshAppAndAnEmptyFileHoldEveryDefault)
{
    cx::App fresh;
    cx::App loaded;
    Prepare(loaded, "data");
    loaded.loadConfig();
    for (const AppSetting &row : cx::appSettings()) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(row.get(fresh, row), row.fallback) << Shown(row.get(fresh, row)) << " != " << Shown(row.fallback);
        EXPECT_EQ(row.get(loaded, row), row.fallback) << Shown(row.get(loaded, row)) << " != " << Shown(row.fallback);
    }
    // The audio queue starts at the setting's target.
    EXPECT_EQ(fresh.audio.targetMs.load(), fresh.settings.audioTargetMs);
}

TEST_F(AppSettingKeys, EveryKeyReadsBackAChangedValueFromTheSavedFile)
{
    int n = 0;
    for (const AppSetting &row : cx::appSettings()) {
        SCOPED_TRACE(row.key);
        SettingValue changed;
        ASSERT_TRUE(ChangedValue(row, changed)) << "no changed value for a text key";
        ASSERT_NE(changed, row.fallback);
        cx::theme::setMode(cx::theme::System);
        cx::g_openLastDir.clear();

        cx::App app;
        Prepare(app, "data" + std::to_string(n++));
        app.loadConfig();
        row.set(app, row, changed);
        ASSERT_EQ(row.get(app, row), changed) << Shown(row.get(app, row));
        // A key that every save writes is written by the save alone; the
        // others by the code that changes them.
        if (row.held == cx::SettingHeld::Store || (row.saved && !row.saved(app)))
            cx::storeAppSetting(app, row.key);
        ASSERT_TRUE(app.saveConfig());
        cx::Config file;
        file.load(app.paths.configFile);
        EXPECT_TRUE(file.has(row.key)) << "not in the file";

        cx::theme::setMode(cx::theme::System);
        cx::g_openLastDir.clear();
        cx::App again;
        again.paths = app.paths;
        again.loadConfig();
        EXPECT_EQ(row.get(again, row), changed) << Shown(row.get(again, row)) << " != " << Shown(changed);
    }
}

TEST_F(AppSettingKeys, ResetsEraseEveryKeyOfTheirClassesAndKeepTheOthers)
{
    cx::App app;
    Prepare(app, "data");
    app.loadConfig();
    for (const AppSetting &row : cx::appSettings()) {
        SettingValue changed;
        ASSERT_TRUE(ChangedValue(row, changed)) << row.key;
        cx::storeSetting(app.config, row, changed);
    }
    // Every class but Other belongs to a tab's "Reset group" or to "Reset
    // all settings".
    const std::vector<KeyClass> all = cx::classesFor({true, true, true});
    for (const AppSetting &row : cx::appSettings()) {
        if (row.resetClass == KeyClass::Other)
            continue;
        EXPECT_NE(std::find(all.begin(), all.end(), row.resetClass), all.end()) << row.key;
    }
    EXPECT_GT(cx::resetAllAppKeys(app.config, {true, true, true}), 0u);
    for (const AppSetting &row : cx::appSettings())
        EXPECT_EQ(app.config.has(row.key), row.resetClass == KeyClass::Other) << row.key;
}

}  // namespace
