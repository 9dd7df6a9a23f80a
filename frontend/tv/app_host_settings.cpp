// The TV host's settings catalogue: the application's everyday settings and
// the core's own options as TV rows, read afresh on every request, and a
// chosen index turned back into a value and applied at once. Every change
// ends with a save; the settings store writes the file only when something
// changed, so a held slider does not rewrite it on every repeat.
//
// The catalogue is one table in display order: each entry names its key and
// carries how its row is built from the application's state and what a
// chosen index changes, so a slider's range serves both directions.
#include "tv/app_host.h"

#include "desktop/platform.h"
#include "desktop/theme.h"
#include "desktop/theme_custom.h"
#include "desktop/ui_options.h"
#include "host/core_options.h"
#include "input/cheatsheet.h"
#include "input/devices.h"
#include "input/devices_ui.h"
#include "integrations/discord.h"
#include "integrations/neuro.h"
#include "library/library.h"
#include "library/library_lists.h"
#include "shell/app.h"
#include "tv/tv_settings_model.h"
#include "video/aspect_choices.h"
#include "video/shaders_ui.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace cx {
namespace tv {

namespace {

using Rows = std::vector<SettingRow>;

// A group of the Settings screen's rail.
struct Group {
    const char *key;
    const char *label;
};

constexpr Group kPicture{"picture", "Picture"};
constexpr Group kSound{"sound", "Sound"};
constexpr Group kInterface{"interface", "Interface"};
constexpr Group kLibrary{"library", "Library"};
constexpr Group kAchievements{"achievements", "Achievements"};
constexpr Group kDiscord{"discord", "Discord"};
constexpr Group kNeuro{"neuro", "Neuro"};

// The numbers a slider row offers: from min to max in steps, each shown
// with the printf format.
struct Range {
    float min;
    float max;
    float step;
    const char *format;
};

// The slider rebuilt with its range and step, so that an index maps to the
// value the screen showed (label and unit do not matter to stepValue).
float sliderStep(const Range &range, const char *groupKey, float current, int index)
{
    const SettingRow row = sliderRow("", "", groupKey, "", current, range.min, range.max, range.step, "%g");
    return stepValue(row, index, range.min, range.step, current);
}

int clampChoice(int value, int highest)
{
    return std::max(0, std::min(value, highest));
}

// One entry of the catalogue: the key its row carries, how the row is built
// and what a chosen index changes. A row is left out while `shown` says no;
// a choice is applied whatever `shown` says.
struct CatalogueRow {
    const char *key;
    // Appends the row as the application has it now.
    std::function<void(AppHost &host, Rows &rows)> add;
    // Applies a chosen index; empty: the choice changes nothing.
    std::function<void(AppHost &host, int index)> apply;
    bool (*shown)(App &app) = nullptr;       // null: always
    std::string (*note)(App &app) = nullptr; // the note of the row; null: none

    CatalogueRow shownWhen(bool (*when)(App &app)) const
    {
        CatalogueRow row = *this;
        row.shown = when;
        return row;
    }
    CatalogueRow noted(std::string (*text)(App &app)) const
    {
        CatalogueRow row = *this;
        row.note = text;
        return row;
    }
};

// An on/off row over a value the App reads and sets.
CatalogueRow onOff(const char *key, Group group, const char *label, std::function<bool(App &app)> get,
                   std::function<void(App &app, bool on)> set)
{
    return {key,
            [=](AppHost &host, Rows &rows) {
                rows.push_back(onOffRow(key, label, group.key, group.label, get(host.app)));
            },
            [=](AppHost &host, int index) { set(host.app, index != 0); }};
}

// An on/off row over a switch of the App's settings, then what follows a
// change (may be null).
CatalogueRow settingSwitch(const char *key, Group group, const char *label, bool App::Settings::*field,
                           void (*then)(App &app) = nullptr)
{
    return onOff(
        key, group, label, [field](App &app) { return app.settings.*field; },
        [field, then](App &app, bool on) {
            app.settings.*field = on;
            if (then)
                then(app);
        });
}

// An on/off row over a key of the settings store, read with its default.
CatalogueRow storedSwitch(const char *key, Group group, const char *label, const char *settingKey, bool fallback)
{
    return onOff(
        key, group, label, [=](App &app) { return app.config.getBool(settingKey, fallback); },
        [=](App &app, bool on) { app.config.setBool(settingKey, on); });
}

CatalogueRow discordSwitch(const char *key, const char *label, DiscordSwitch which)
{
    return onOff(
        key, kDiscord, label, [which](App &app) { return discordSwitchOn(app.config, which); },
        [which](App &app, bool on) { setDiscordSwitch(app.config, which, on); });
}

// A row of fixed choices over a number the App keeps, shown held to the
// choices; an index outside them changes nothing.
CatalogueRow choices(const char *key, const char *label, Group group, std::vector<std::string> texts,
                     std::function<int(App &app)> get, std::function<void(App &app, int index)> set)
{
    const int highest = (int)texts.size() - 1;
    return {key,
            [=](AppHost &host, Rows &rows) {
                const int index = clampChoice(get(host.app), highest);
                rows.push_back(choiceRow(key, label, group.key, group.label, texts, index));
            },
            [=](AppHost &host, int index) {
                if (index >= 0 && index <= highest)
                    set(host.app, index);
            }};
}

std::vector<std::string> labels(const char *(*label)(int), int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(label(i));
    return out;
}

// How a list of the library shows, kept in the library's settings.
CatalogueRow showAs(const char *key, const char *label, int LibraryService::*field)
{
    return choices(
        key, label, kLibrary, labels(lib::showAsLabel, 4), [field](App &app) { return app.library.*field; },
        [field](App &app, int index) {
            app.library.*field = index;
            app.library.saveSettings();
        });
}

// A numeric range over a value the App keeps; a chosen index off the range,
// or the custom entry, sets the current value again.
CatalogueRow slider(const char *key, const char *label, Group group, Range range, float (*get)(App &app),
                    void (*set)(App &app, float value))
{
    return {key,
            [=](AppHost &host, Rows &rows) {
                rows.push_back(sliderRow(key, label, group.key, group.label, get(host.app), range.min, range.max,
                                         range.step, range.format));
            },
            [=](AppHost &host, int index) { set(host.app, sliderStep(range, group.key, get(host.app), index)); }};
}

// The core host's option table as the calling thread may read it: live on
// the owner thread or without an owner, else the published copy.
const OptionTable *publishedTable(CoreHost &host)
{
    return host.onOwner() || !host.ownerSet() ? nullptr : &host.uiTable();
}

// The scope a device-tuning key is written in: the running content's, when
// it already has a value of its own there, else the global one.
std::string deviceScope(App &app, const char *name)
{
    const std::string &id = app.input.contentId;
    if (!id.empty() && DeviceSettings::defined(app.config, id, name))
        return id;
    return std::string();
}

void writeDeviceKey(App &app, const char *name, int value)
{
    DeviceSettings::set(app.config, deviceScope(app, name), name, std::to_string(value));
    app.input.reresolve();
    applyPortDevices(app);
}

DeviceSettings deviceTuning(App &app)
{
    return DeviceSettings::load(app.config, app.input.contentId);
}

void setCoreOption(App &app, const std::string &key, int index)
{
    CoreHost &host = app.host;
    const OptionTable *table = publishedTable(host);
    const std::vector<OptionDef> &defs = table ? table->defs : host.defs;
    const auto it = std::find_if(defs.begin(), defs.end(), [&key](const OptionDef &d) { return d.key == key; });
    if (it == defs.end() || !host.optionVisible(key) || optionRowHas(host, key, true) || index < 0)
        return;
    const OptionDef &def = *it;
    const int custom = coreCustomPos(def, host.optionValue(def), typedOption(key));
    if (index == custom)
        return;
    const int chosen = custom >= 0 && custom < index ? index - 1 : index;
    if (chosen < (int)def.values.size())
        host.setOptionValue(key, def.values[(size_t)chosen].value);
}

void applyAudio(App &app)
{
    app.applyAudioSettings();
}

// Only the first running copy publishes, and only with an application id.
bool discordRowsShown(App &app)
{
    return !app.discord.appId.empty() && app.paths.instance <= 1;
}

// The rows of the catalogue in display order; the core's options follow
// them (settingRows).
const std::vector<CatalogueRow> &catalogue()
{
    static const std::vector<CatalogueRow> table = {
        CatalogueRow{"shader",
                     [](AppHost &host, Rows &rows) {
                         const ShaderChain &chain = host.app.video.chain;
                         rows.push_back(shaderRow(chain.presetPath, chain.enabled, shaderPresetPaths(host.app)));
                     },
                     [](AppHost &host, int index) {
                         const std::vector<std::string> paths = shaderPresetPaths(host.app);
                         if (index == 0)
                             setShaderEnabled(host.app, false);
                         else if (index >= 1 && index <= (int)paths.size())
                             applyShaderPreset(host.app, paths[(size_t)index - 1]);
                     }}
            .shownWhen([](App &app) {
                // The first probe of the run looks for the library; later
                // ones only say whether it is loaded.
                ShaderChain &chain = app.video.chain;
                chain.probeLibrary(false);
                return ShaderChain::builtWithHeaders() && chain.libraryLoaded();
            }),
        settingSwitch("integer", kPicture, "Integer scaling", &App::Settings::videoInteger),
        settingSwitch("smooth", kPicture, "Smooth (bilinear) filter", &App::Settings::videoLinear),
        settingSwitch("stretch", kPicture, "Stretch to window (ignore aspect ratio)", &App::Settings::videoStretch),
        {"aspect",
         [](AppHost &host, Rows &rows) {
             rows.push_back(aspectRow(host.app.settings.videoAspect, kAspectChoices, kAspectChoiceCount));
         },
         [](AppHost &host, int index) {
             if (index >= 0 && index < kAspectChoiceCount)
                 host.app.settings.videoAspect = kAspectChoices[index].aspect;
         }},
        settingSwitch("vsync", kPicture, "VSync", &App::Settings::vsync, [](App &app) { app.applyVsync(); }),
        CatalogueRow{"pacing",
                     [](AppHost &host, Rows &rows) {
                         rows.push_back(choiceRow("pacing", "Frame pacing", kPicture.key, kPicture.label,
                                                  {"Jaguar rate", "Match display"}, host.app.settings.displayPacing));
                     },
                     [](AppHost &host, int index) { host.app.settings.displayPacing = index == 1; }}
            .noted([](App &app) { return app.pacingStatus(); }),
        onOff(
            "fullscreen", kPicture, "Fullscreen", [](App &app) { return app.fullscreen; },
            [](App &app, bool on) { app.setFullscreen(on); }),

        {"volume", [](AppHost &host, Rows &rows) { rows.push_back(volumeRow(host.app.settings.volume)); },
         [](AppHost &host, int index) {
             App::Settings &s = host.app.settings;
             s.volume = stepValue(volumeRow(s.volume), index, 0.0f, 10.0f, s.volume * 100.0f) / 100.0f;
             host.app.applyAudioSettings();
         }},
        settingSwitch("mute", kSound, "Mute", &App::Settings::mute, applyAudio),
        slider(
            "audio_buffer", "Audio buffer", kSound, {20.0f, 200.0f, 10.0f, "%.0f ms"},
            [](App &app) { return app.settings.audioTargetMs; },
            [](App &app, float ms) {
                app.settings.audioTargetMs = ms;
                app.applyAudioSettings();
            }),

        settingSwitch("fps", kInterface, "Show FPS", &App::Settings::showFps),
        storedSwitch("controls_at_start", kInterface, "Show the controls overlay when a game starts",
                     kControlsAutoshowKey, false),
        {"theme", [](AppHost &host, Rows &rows) { rows.push_back(themeRow(theme::choiceKey(), host.themeNames())); },
         [](AppHost &host, int index) {
             const std::string choice = themeKeyAt(index, host.themeNames());
             if (!choice.empty())
                 host.app.setThemeChoice(choice);
         }},
        {"tv_mode", [](AppHost &host, Rows &rows) { rows.push_back(tvModeRow(host.app.settings.tvSetting)); },
         [](AppHost &host, int index) {
             if (index >= 0 && index <= 2)
                 host.app.setTvSetting((TvSetting)index);
         }},
        // tvAutoRows makes both Auto rows (or neither); the second entry
        // only applies its choice.
        {"tv_auto_fs",
         [](AppHost &host, Rows &rows) {
             App &app = host.app;
             for (SettingRow &row : tvAutoRows(app.settings.tvSetting, appSettingOn(app, kTvAutoFullscreenKey),
                                               appSettingOn(app, kTvAutoControllerKey)))
                 rows.push_back(std::move(row));
         },
         [](AppHost &host, int index) { host.app.setTvAuto(true, index == 1); }},
        {"tv_auto_pad", nullptr, [](AppHost &host, int index) { host.app.setTvAuto(false, index == 1); }},
        settingSwitch("menu_in_window", kInterface, "Show the menu bar inside the window",
                      &App::Settings::menubarInWindow)
            .shownWhen([](App &) { return platform::nativeMenuActive(); }),
        settingSwitch("menu_autohide", kInterface, "Auto-hide the menu bar in fullscreen",
                      &App::Settings::fullscreenAutohideMenu),
        settingSwitch("windows_outside", kInterface, "Let windows move outside the main window",
                      &App::Settings::viewports)
            .noted([](App &app) {
                const char *note = app.viewportsNote();
                return std::string(note ? note : "");
            }),
        settingSwitch("keep_awake", kInterface, "Keep the display awake while a game is running",
                      &App::Settings::keepAwake),
        onOff(
            "tray", kInterface, "Show a tray icon", [](App &app) { return app.settings.tray; },
            [](App &app, bool on) {
                app.settings.tray = on;
                if (!app.applyTray()) {
                    app.settings.tray = false;
                    app.toast("No system tray is available on this desktop", 4.0, 2);
                }
            }),
        onOff(
            "emu_thread", kInterface, "Emulation thread", [](App &app) { return app.emuThreadWanted(); },
            [](App &app, bool on) { app.settings.emuThread = on ? 1 : 0; })
            .noted([](App &app) {
                return std::string(app.emuThreadWanted() != app.useEmuThread ? "Restart the app to apply" : "");
            }),
        slider(
            "dead_zone", "Stick dead zone", kInterface, {0.0f, 40.0f, 5.0f, "%.0f %%"},
            [](App &app) { return (float)deviceTuning(app).deadzone; },
            [](App &app, float value) {
                if (value != (float)deviceTuning(app).deadzone)
                    writeDeviceKey(app, "deadzone", (int)value);
            }),
        choices(
            "mouse_port", "Mouse drives", kInterface, {"Automatic", "Jaguar port 1", "Jaguar port 2"},
            [](App &app) { return deviceTuning(app).mouse_port + 1; },
            [](App &app, int index) { writeDeviceKey(app, "mouse_port", index - 1); }),
        choices(
            "gun_source", "Light gun aims with", kInterface, {"Automatic", "Mouse only", "Stick / keys only"},
            [](App &app) { return deviceTuning(app).gun_source; },
            [](App &app, int index) { writeDeviceKey(app, "gun_source", index); }),
        settingSwitch("flush_saves", kInterface, "Flush saves every few seconds", &App::Settings::autosave),
        {"more", [](AppHost &, Rows &rows) { rows.push_back(moreRow()); }, nullptr},

        choices(
            "resume", "Resume where I left off", kLibrary, labels(lib::resumeModeLabel, 3),
            [](App &app) { return app.settings.resumeMode; },
            [](App &app, int index) { app.settings.resumeMode = index; }),
        settingSwitch("home_library", kLibrary, "Show the game library on the home screen",
                      &App::Settings::homeLibrary),
        showAs("show_as", "Favorites show as", &LibraryService::favoritesShow),
        showAs("show_as_recent", "Recently played shows as", &LibraryService::recentsShow),
        slider(
            "tile_size", "Tile size", kLibrary, {0.5f, 2.5f, 0.1f, "%.1fx"},
            [](App &app) { return app.library.tileScale; },
            [](App &app, float scale) {
                app.library.tileScale = lib::clampTileScale(scale);
                app.library.saveSettings();
            }),
        onOff(
            "download_art", kLibrary, "Download box art", [](App &app) { return app.library.downloadArt.load(); },
            [](App &app, bool on) { app.library.setDownloadArt(on); }),
        onOff(
            "close_on_launch", kLibrary, "Close the library on launch",
            [](App &app) { return app.library.hideOnLaunch; },
            [](App &app, bool on) {
                app.library.hideOnLaunch = on;
                app.library.saveSettings();
            }),

        onOff(
            "ra_images", kAchievements, "Download pictures", [](App &app) { return app.achievements.imagesWanted; },
            [](App &app, bool on) { app.achievements.setImagesWanted(on); })
            .shownWhen([](App &app) { return app.achievements.clientExists(); }),
        discordSwitch("discord_enabled", "Show what I'm playing on Discord", DiscordSwitch::Enabled)
            .shownWhen(discordRowsShown),
        discordSwitch("discord_art", "Show game artwork", DiscordSwitch::Art).shownWhen(discordRowsShown),
        discordSwitch("discord_buttons", "Show buttons", DiscordSwitch::Buttons).shownWhen(discordRowsShown),
        storedSwitch("neuro_enabled", kNeuro, "Connect to Neuro", kNeuroEnabledKey, kNeuroEnabledDefault),
        storedSwitch("neuro_auto_force", kNeuro, "Ask for the next move when the last one is done",
                     kNeuroAutoForceKey, kNeuroAutoForceDefault),
        slider(
            "neuro_interval", "Pause between moves", kNeuro, {0.0f, 10.0f, 0.5f, "%.1f s"},
            [](App &app) { return app.config.getFloat(kNeuroForceIntervalKey, kNeuroForceIntervalDefault); },
            [](App &app, float seconds) { app.config.setFloat(kNeuroForceIntervalKey, seconds); }),
    };
    return table;
}

}  // namespace

std::vector<SettingRow> AppHost::settingRows()
{
    std::vector<SettingRow> rows;
    rows.reserve(64);
    for (const CatalogueRow &entry : catalogue()) {
        if (!entry.add || (entry.shown && !entry.shown(app)))
            continue;
        entry.add(*this, rows);
        if (entry.note)
            rows.back().note = entry.note(app);
    }

    CoreHost &host = app.host;
    const OptionTable *table = publishedTable(host);
    const std::vector<OptionCategory> &categories = table ? table->categories : host.categories;
    const std::vector<OptionDef> &defs = table ? table->defs : host.defs;
    for (SettingRow &row : coreOptionRows(
             categories, defs, [&host](const OptionDef &def) { return host.optionValue(def); },
             [&host](const std::string &key) { return host.optionVisible(key); },
             [&host](const std::string &key) { return optionRowHas(host, key, true); },
             [](const std::string &key) { return typedOption(key); }))
        rows.push_back(std::move(row));
    return rows;
}

void AppHost::setSetting(const std::string &key, int index)
{
    if (key.compare(0, 5, "core:") == 0) {
        setCoreOption(app, key.substr(5), index);
    } else {
        for (const CatalogueRow &entry : catalogue())
            if (key == entry.key) {
                if (entry.apply)
                    entry.apply(*this, index);
                break;
            }
    }
    app.saveConfig();
}

const std::vector<std::string> &AppHost::themeNames()
{
    const double t = app.now();
    if (t - themeCacheTime > 1.0) {
        themeCache.clear();
        for (const theme::Custom &custom : app.themeStore().list())
            themeCache.push_back(custom.name);
        themeCacheTime = t;
    }
    return themeCache;
}

}  // namespace tv
}  // namespace cx
