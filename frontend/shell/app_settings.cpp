// The application's settings in the settings file: loading them into the App
// and its services, writing them back, the theme choice and the audio
// settings. This run's command-line choices (--theme, --shader, --pacing,
// --tv) change the App's values but stay out of the file.
#include "shell/app.h"

#include "desktop/viewports.h"
#include "shell/window_setup.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace cx {

namespace {

constexpr int kRecentKeys = 10;

// input.pads.N: "none" reads no pad, one digit 1 to 9 that pad, anything
// else every pad.
int32_t padFilterOf(const std::string &text)
{
    if (text == "none")
        return 0;
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '9')
        return text[0] - '0';
    return -1;
}

}  // namespace

void App::loadConfig()
{
    config.load(paths.configFile);
    if (paths.instance > 1) {
        // A secondary instance keeps only its window size and pad choice.
        config.overlay(paths.instanceConfigFile);
        config.path = paths.instanceConfigFile;
        config.savePrefixes = {"window.", "input.pads."};
    }
    input.init(config, paths.dataDir);
    const int32_t instance = paths.instance > 0 ? paths.instance : 1;
    input.setPadFilter(padFilterOf(config.get("input.pads." + std::to_string(instance), "all")));

    applySettingsFromConfig();

    g_openLastDir = config.get("ui.last_dir");
    settings.recent.clear();
    for (int i = 0; i < kRecentKeys; ++i) {
        const std::string file = config.get("recent." + std::to_string(i));
        if (!file.empty())
            settings.recent.push_back(file);
    }
    host.loadUserOptions(config.withPrefix("opt."));
    settings.bios = bios::loadSelection(config);
}

void App::applySettingsFromConfig()
{
    settings.videoInteger = config.getBool("video.integer", false);
    settings.videoLinear = config.getBool("video.linear", false);
    settings.videoStretch = config.getBool("video.stretch", false);
    settings.videoAspect = config.getFloat("video.aspect", 0.0f);
    settings.vsync = config.getBool("video.vsync", true);
    settings.displayPacing = config.get("video.pacing", "jaguar") == "display";

    video.chain.buildDefault = "cx-scanlines.slangp";
    video.chain.loadSettings(config, paths.dataDir);
    if (settings.shaderOverride == "off") {
        video.chain.enabled = false;
    } else if (!settings.shaderOverride.empty()) {
        std::string error;
        if (video.chain.usePreset(settings.shaderOverride, error))
            video.chain.enabled = true;
        else
            settings.shaderError = error;
    }

    settings.volume = config.getFloat("audio.volume", 1.0f);
    settings.mute = config.getBool("audio.mute", false);
    settings.audioTargetMs = config.getFloat("audio.target_ms", 64.0f);
    settings.showFps = config.getBool("ui.show_fps", false);

    fontSettings = fonts::load(config);
    fonts::request(fontSettings);

    if (!settings.themeFromCli)
        applyThemeChoice(config.get("ui.theme", "system"));

    settings.homeLibrary = config.getBool("ui.home_library", true);
    settings.autosave = config.getBool("saves.autosave", true);
    settings.tray = config.getBool("ui.tray", false);
    settings.keepAwake = config.getBool("ui.keep_awake", true);
    settings.viewports = config.getBool("ui.viewports", viewports::defaultEnabled());
    settings.menubarInWindow = config.getBool("ui.menubar_in_window", false);
    settings.fullscreenAutohideMenu = config.getBool("ui.fullscreen_autohide_menu", false);
    settings.resumeMode = lib::clampResumeMode(config.getInt("saves.resume", 1));
    input.stickDpad = config.getBool("input.stick_dpad", true);
    settings.emuThread = config.entries.count("ui.emu_thread") ? (config.getBool("ui.emu_thread") ? 1 : 0) : -1;
    devFlow.breakAtBoot = config.getBool("debug.break_at_boot", false);
    devFlow.reloadOnChange = config.getBool("debug.reload_on_change", false);

    settings.windowWidth = std::max(config.getInt("window.w", 960), kMinWindowWidth);
    settings.windowHeight = std::max(config.getInt("window.h", 760), kMinWindowHeight);
    settings.uiScale = config.getFloat("ui.scale", 1.0f);

    settings.tvSetting = tv::defaultSetting("manual");
    if (config.entries.count("ui.tv_mode"))
        tv::settingFromKey(config.get("ui.tv_mode"), settings.tvSetting);
    configureTvMode();
    if (settings.tvSetting == tv::TvSetting::Manual && config.getBool("ui.tv_manual_on", false))
        tvMode.setOn(true);
}

bool App::saveConfig()
{
    config.setBool("video.integer", settings.videoInteger);
    config.setBool("video.linear", settings.videoLinear);
    config.setBool("video.stretch", settings.videoStretch);
    config.setFloat("video.aspect", settings.videoAspect);
    config.setBool("video.vsync", settings.vsync);
    // A pacing chosen for this run only is not saved while it still holds.
    if (settings.cliPacing < 0 || settings.displayPacing != (settings.cliPacing == 1))
        config.set("video.pacing", settings.displayPacing ? "display" : "jaguar");
    if (settings.shaderOverride.empty())
        video.chain.saveSettings(config);
    config.setFloat("audio.volume", settings.volume);
    config.setBool("audio.mute", settings.mute);
    config.setFloat("audio.target_ms", settings.audioTargetMs);
    config.setBool("ui.show_fps", settings.showFps);
    fonts::store(config, fontSettings);
    if (!settings.themeFromCli)
        config.set("ui.theme", settings.themePreview ? settings.themeBeforePreview : theme::choiceKey());
    config.setBool("ui.home_library", settings.homeLibrary);
    if (settings.tvSetting == tv::TvSetting::Manual && !settings.tvForced)
        config.setBool("ui.tv_manual_on", tvMode.isOn());
    config.setBool("saves.autosave", settings.autosave);
    config.setBool("ui.tray", settings.tray);
    config.setBool("ui.keep_awake", settings.keepAwake);
    config.setBool("ui.viewports", settings.viewports);
    config.setBool("ui.menubar_in_window", settings.menubarInWindow);
    config.setBool("ui.fullscreen_autohide_menu", settings.fullscreenAutohideMenu);
    if (settings.emuThread < 0)
        config.erase("ui.emu_thread");
    else
        config.setBool("ui.emu_thread", settings.emuThread == 1);
    config.setInt("saves.resume", settings.resumeMode);
    config.setBool("input.stick_dpad", input.stickDpad);
    config.set("ui.last_dir", g_openLastDir);
    bios::storeSelection(config, settings.bios);
    for (int i = 0; i < kRecentKeys; ++i) {
        const std::string key = "recent." + std::to_string(i);
        if ((size_t)i < settings.recent.size())
            config.set(key, settings.recent[i]);
        else
            config.erase(key);
    }
    return config.save();
}

theme::Store App::themeStore() const
{
    return theme::Store(paths.dataDir + "themes", paths.instance > 1);
}

bool App::applyThemeChoice(const std::string &choice)
{
    const theme::Store store = themeStore();
    // A theme file the list leaves out is named once, with the reason, so
    // a typo in a hand-edited file does not just make the theme vanish.
    for (const std::string &problem : store.unusable()) {
        if (!themeProblemsReported.insert(problem).second)
            continue;
        const std::string text = "Theme file left out: " + problem;
        fprintf(stderr, "[theme] %s\n", text.c_str());
        toast(text, 8.0, 2);
    }
    const theme::Mode mode = theme::parseMode(choice);
    if (mode == theme::CustomTheme) {
        theme::Custom custom;
        const std::string name = theme::customNameOf(choice);
        if (store.load(name, custom)) {
            theme::setCustom(custom);
            return true;
        }
        const std::string text = theme::missingThemeText(name, store.dir);
        fprintf(stderr, "[theme] %s\n", text.c_str());
        toast(text, 8.0, 2);
        theme::setMode(theme::System);
        return false;
    }
    theme::setMode(mode);
    return true;
}

bool App::setThemeChoice(const std::string &choice)
{
    settings.themeFromCli = false;
    settings.themePreview = false;
    return applyThemeChoice(choice);
}

void App::applyAudioSettings()
{
    audio.setVolume(settings.volume);
    audio.targetMs.store(settings.audioTargetMs);
}

void App::configureTvMode()
{
    tv::TvConfig tvConfig;
    tvConfig.setting = settings.tvSetting;
    tvConfig.autoFullscreen = config.getBool("ui.tv_auto_fullscreen", true);
    tvConfig.autoController = config.getBool("ui.tv_auto_controller", true);
    tvMode.configure(tvConfig, fullscreen);
    tvToldFullscreen = fullscreen;
}

}  // namespace cx
