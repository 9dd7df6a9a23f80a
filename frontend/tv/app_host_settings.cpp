// The TV host's settings catalogue: the application's everyday settings and
// the core's own options as TV rows, read afresh on every request, and a
// chosen index turned back into a value and applied at once. Every change
// ends with a save; the settings store writes the file only when something
// changed, so a held slider does not rewrite it on every repeat.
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
#include "library/library.h"
#include "library/library_lists.h"
#include "shell/app.h"
#include "tv/tv_settings_model.h"
#include "video/aspect_choices.h"
#include "video/shaders_ui.h"

#include <algorithm>
#include <string>
#include <vector>

namespace cx {
namespace tv {

namespace {

SettingRow pictureRow(const std::string &key, const std::string &label, bool on)
{
    return onOffRow(key, label, "picture", "Picture", on);
}

SettingRow interfaceRow(const std::string &key, const std::string &label, bool on)
{
    return onOffRow(key, label, "interface", "Interface", on);
}

SettingRow libraryRow(const std::string &key, const std::string &label, bool on)
{
    return onOffRow(key, label, "library", "Library", on);
}

// The slider of a key rebuilt with the catalogue's range and step, so that
// an index maps to the value the screen showed (label and unit do not
// matter to stepValue).
float sliderStep(const std::string &groupKey, float current, float min, float max, float step, int index)
{
    const SettingRow row = sliderRow("", "", groupKey, "", current, min, max, step, "%g");
    return stepValue(row, index, min, step, current);
}

int clampChoice(int value, int highest)
{
    return std::max(0, std::min(value, highest));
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

}  // namespace

std::vector<SettingRow> AppHost::settingRows()
{
    App::Settings &s = app.settings;
    std::vector<SettingRow> rows;
    rows.reserve(64);

    ShaderChain &chain = app.video.chain;
    chain.probeLibrary(false);
    if (ShaderChain::builtWithHeaders() && chain.libraryLoaded())
        rows.push_back(shaderRow(chain.presetPath, chain.enabled, shaderPresetPaths(app)));
    rows.push_back(pictureRow("integer", "Integer scaling", s.videoInteger));
    rows.push_back(pictureRow("smooth", "Smooth (bilinear) filter", s.videoLinear));
    rows.push_back(pictureRow("stretch", "Stretch to window (ignore aspect ratio)", s.videoStretch));
    rows.push_back(aspectRow(s.videoAspect, kAspectChoices, kAspectChoiceCount));
    rows.push_back(pictureRow("vsync", "VSync", s.vsync));
    SettingRow pacing =
        choiceRow("pacing", "Frame pacing", "picture", "Picture", {"Jaguar rate", "Match display"}, s.displayPacing);
    pacing.note = app.pacingStatus();
    rows.push_back(pacing);
    rows.push_back(pictureRow("fullscreen", "Fullscreen", app.fullscreen));

    rows.push_back(volumeRow(s.volume));
    rows.push_back(onOffRow("mute", "Mute", "sound", "Sound", s.mute));
    rows.push_back(sliderRow("audio_buffer", "Audio buffer", "sound", "Sound", s.audioTargetMs, 20, 200, 10, "%.0f ms"));

    rows.push_back(interfaceRow("fps", "Show FPS", s.showFps));
    rows.push_back(interfaceRow("controls_at_start", "Show the controls overlay when a game starts",
                                app.config.getBool(kControlsAutoshowKey, false)));
    rows.push_back(themeRow(theme::choiceKey(), themeNames()));
    rows.push_back(tvModeRow(s.tvSetting));
    for (SettingRow &row : tvAutoRows(s.tvSetting, appSettingOn(app, kTvAutoFullscreenKey),
                                      appSettingOn(app, kTvAutoControllerKey)))
        rows.push_back(std::move(row));
    if (platform::nativeMenuActive())
        rows.push_back(interfaceRow("menu_in_window", "Show the menu bar inside the window", s.menubarInWindow));
    rows.push_back(interfaceRow("menu_autohide", "Auto-hide the menu bar in fullscreen", s.fullscreenAutohideMenu));
    SettingRow viewports = interfaceRow("windows_outside", "Let windows move outside the main window", s.viewports);
    const char *viewportsNote = app.viewportsNote();
    viewports.note = viewportsNote ? viewportsNote : "";
    rows.push_back(viewports);
    rows.push_back(interfaceRow("keep_awake", "Keep the display awake while a game is running", s.keepAwake));
    rows.push_back(interfaceRow("tray", "Show a tray icon", s.tray));
    SettingRow emuThread = interfaceRow("emu_thread", "Emulation thread", app.emuThreadWanted());
    if (app.emuThreadWanted() != app.useEmuThread)
        emuThread.note = "Restart the app to apply";
    rows.push_back(emuThread);
    const DeviceSettings tuning = DeviceSettings::load(app.config, app.input.contentId);
    rows.push_back(sliderRow("dead_zone", "Stick dead zone", "interface", "Interface", (float)tuning.deadzone, 0, 40,
                             5, "%.0f %%"));
    rows.push_back(choiceRow("mouse_port", "Mouse drives", "interface", "Interface",
                             {"Automatic", "Jaguar port 1", "Jaguar port 2"}, clampChoice(tuning.mouse_port + 1, 2)));
    rows.push_back(choiceRow("gun_source", "Light gun aims with", "interface", "Interface",
                             {"Automatic", "Mouse only", "Stick / keys only"}, clampChoice(tuning.gun_source, 2)));
    rows.push_back(interfaceRow("flush_saves", "Flush saves every few seconds", s.autosave));
    rows.push_back(moreRow());

    std::vector<std::string> resumeChoices;
    for (int mode = 0; mode <= 2; ++mode)
        resumeChoices.push_back(lib::resumeModeLabel(mode));
    rows.push_back(choiceRow("resume", "Resume where I left off", "library", "Library", resumeChoices,
                             clampChoice(s.resumeMode, 2)));
    rows.push_back(libraryRow("home_library", "Show the game library on the home screen", s.homeLibrary));
    std::vector<std::string> showAs;
    for (int mode = 0; mode <= 3; ++mode)
        showAs.push_back(lib::showAsLabel(mode));
    LibraryService &library = app.library;
    rows.push_back(choiceRow("show_as", "Favorites show as", "library", "Library", showAs,
                             clampChoice(library.favoritesShow, 3)));
    rows.push_back(choiceRow("show_as_recent", "Recently played shows as", "library", "Library", showAs,
                             clampChoice(library.recentsShow, 3)));
    rows.push_back(sliderRow("tile_size", "Tile size", "library", "Library", library.tileScale, 0.5f, 2.5f, 0.1f,
                             "%.1fx"));
    rows.push_back(libraryRow("download_art", "Download box art", library.downloadArt.load()));
    rows.push_back(libraryRow("close_on_launch", "Close the library on launch", library.hideOnLaunch));

    if (app.achievements.clientExists())
        rows.push_back(onOffRow("ra_images", "Download pictures", "achievements", "Achievements",
                                app.achievements.imagesWanted));
    if (!app.discord.appId.empty() && app.paths.instance <= 1) {
        rows.push_back(onOffRow("discord_enabled", "Show what I'm playing on Discord", "discord", "Discord",
                                discordSwitchOn(app.config, DiscordSwitch::Enabled)));
        rows.push_back(onOffRow("discord_art", "Show game artwork", "discord", "Discord",
                                discordSwitchOn(app.config, DiscordSwitch::Art)));
        rows.push_back(onOffRow("discord_buttons", "Show buttons", "discord", "Discord",
                                discordSwitchOn(app.config, DiscordSwitch::Buttons)));
    }
    rows.push_back(
        onOffRow("neuro_enabled", "Connect to Neuro", "neuro", "Neuro", app.config.getBool("neuro.enabled", false)));
    rows.push_back(onOffRow("neuro_auto_force", "Ask for the next move when the last one is done", "neuro", "Neuro",
                            app.config.getBool("neuro.auto_force", true)));
    rows.push_back(sliderRow("neuro_interval", "Pause between moves", "neuro", "Neuro",
                             app.config.getFloat("neuro.force_interval", 1.0f), 0, 10, 0.5f, "%.1f s"));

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
    App::Settings &s = app.settings;
    const bool on = index != 0;
    LibraryService &library = app.library;

    if (key.compare(0, 5, "core:") == 0) {
        setCoreOption(app, key.substr(5), index);
    } else if (key == "shader") {
        const std::vector<std::string> paths = shaderPresetPaths(app);
        if (index == 0)
            setShaderEnabled(app, false);
        else if (index >= 1 && index <= (int)paths.size())
            applyShaderPreset(app, paths[(size_t)index - 1]);
    } else if (key == "integer") {
        s.videoInteger = on;
    } else if (key == "smooth") {
        s.videoLinear = on;
    } else if (key == "stretch") {
        s.videoStretch = on;
    } else if (key == "aspect") {
        if (index >= 0 && index < kAspectChoiceCount)
            s.videoAspect = kAspectChoices[index].aspect;
    } else if (key == "vsync") {
        s.vsync = on;
        app.applyVsync();
    } else if (key == "pacing") {
        s.displayPacing = index == 1;
    } else if (key == "fullscreen") {
        app.setFullscreen(on);
    } else if (key == "volume") {
        const float v = stepValue(volumeRow(s.volume), index, 0.0f, 10.0f, s.volume * 100.0f);
        s.volume = v / 100.0f;
        app.applyAudioSettings();
    } else if (key == "mute") {
        s.mute = on;
        app.applyAudioSettings();
    } else if (key == "audio_buffer") {
        s.audioTargetMs = sliderStep("sound", s.audioTargetMs, 20.0f, 200.0f, 10.0f, index);
        app.applyAudioSettings();
    } else if (key == "fps") {
        s.showFps = on;
    } else if (key == "controls_at_start") {
        app.config.setBool(kControlsAutoshowKey, on);
    } else if (key == "theme") {
        const std::string choice = themeKeyAt(index, themeNames());
        if (!choice.empty())
            app.setThemeChoice(choice);
    } else if (key == "tv_mode") {
        if (index >= 0 && index <= 2)
            app.setTvSetting((TvSetting)index);
    } else if (key == "tv_auto_fs") {
        app.setTvAuto(true, index == 1);
    } else if (key == "tv_auto_pad") {
        app.setTvAuto(false, index == 1);
    } else if (key == "menu_in_window") {
        s.menubarInWindow = on;
    } else if (key == "menu_autohide") {
        s.fullscreenAutohideMenu = on;
    } else if (key == "windows_outside") {
        s.viewports = on;
    } else if (key == "keep_awake") {
        s.keepAwake = on;
    } else if (key == "tray") {
        s.tray = on;
        if (!app.applyTray()) {
            s.tray = false;
            app.toast("No system tray is available on this desktop", 4.0, 2);
        }
    } else if (key == "emu_thread") {
        s.emuThread = on ? 1 : 0;
    } else if (key == "dead_zone") {
        const float d = (float)DeviceSettings::load(app.config, app.input.contentId).deadzone;
        const float v = sliderStep("interface", d, 0.0f, 40.0f, 5.0f, index);
        if (v != d)
            writeDeviceKey(app, "deadzone", (int)v);
    } else if (key == "mouse_port") {
        if (index >= 0 && index <= 2)
            writeDeviceKey(app, "mouse_port", index - 1);
    } else if (key == "gun_source") {
        if (index >= 0 && index <= 2)
            writeDeviceKey(app, "gun_source", index);
    } else if (key == "flush_saves") {
        s.autosave = on;
    } else if (key == "resume") {
        if (index >= 0 && index <= 2)
            s.resumeMode = index;
    } else if (key == "home_library") {
        s.homeLibrary = on;
    } else if (key == "show_as" || key == "show_as_recent") {
        if (index >= 0 && index <= 3) {
            (key == "show_as" ? library.favoritesShow : library.recentsShow) = index;
            library.saveSettings();
        }
    } else if (key == "tile_size") {
        library.tileScale =
            lib::clampTileScale(sliderStep("library", library.tileScale, 0.5f, 2.5f, 0.1f, index));
        library.saveSettings();
    } else if (key == "download_art") {
        library.setDownloadArt(on);
    } else if (key == "close_on_launch") {
        library.hideOnLaunch = on;
        library.saveSettings();
    } else if (key == "ra_images") {
        app.achievements.setImagesWanted(on);
    } else if (key == "discord_enabled" || key == "discord_art" || key == "discord_buttons") {
        const DiscordSwitch which = key == "discord_enabled" ? DiscordSwitch::Enabled
                                    : key == "discord_art"   ? DiscordSwitch::Art
                                                             : DiscordSwitch::Buttons;
        setDiscordSwitch(app.config, which, on);
    } else if (key == "neuro_enabled") {
        app.config.setBool("neuro.enabled", on);
    } else if (key == "neuro_auto_force") {
        app.config.setBool("neuro.auto_force", on);
    } else if (key == "neuro_interval") {
        const float c = app.config.getFloat("neuro.force_interval", 1.0f);
        app.config.setFloat("neuro.force_interval", sliderStep("neuro", c, 0.0f, 10.0f, 0.5f, index));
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
