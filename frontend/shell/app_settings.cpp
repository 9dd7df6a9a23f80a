// The application's settings in the settings file: loading them into the App
// and its services, writing them back, the theme choice and the audio
// settings. This run's command-line choices (--theme, --shader, --pacing,
// --tv) change the App's values but stay out of the file.
#include "shell/app.h"

#include "desktop/viewports.h"
#include "shell/window_setup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace cx {

// The key texts that code outside the table names; the rows below use the same arrays, so each key
// text is spelled in only one place.
const char kWindowWidthKey[] = "window.w";
const char kWindowHeightKey[] = "window.h";
const char kBreakAtBootKey[] = "debug.break_at_boot";
const char kReloadOnChangeKey[] = "debug.reload_on_change";
const char kTvModeKey[] = "ui.tv_mode";
const char kTvManualOnKey[] = "ui.tv_manual_on";
const char kTvAutoFullscreenKey[] = "ui.tv_auto_fullscreen";
const char kTvAutoControllerKey[] = "ui.tv_auto_controller";
const char kTvHintShownKey[] = "ui.tv_hint_shown";

namespace {

// recent.0 to recent.9 are read at load; saving writes one key per list entry and erases the rest,
// so a list that shrank leaves no old entries behind.
constexpr int kRecentKeys = 10;

// The TV-mode setting of a file without one, and of one the setting's text
// does not name.
constexpr tv::TvSetting kDefaultTvSetting = tv::TvSetting::Manual;

// input.pads.N: "none" reads no pad, one digit 1 to 9 that pad, anything
// else every pad.
int32_t padFilterOf(const std::string &text)
{
    // For example "none" gives 0, "3" gives 3, and "all", "0" or "12" give -1.
    if (text == "none")
        return 0;
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '9')
        return text[0] - '0';
    return -1;
}

// A member of one of the App's parts (its settings, input, debug workflow),
// read and written as it is.
template <auto Part, auto Member>
SettingValue partMemberGet(const App &app, const AppSetting &)
{
    // Part picks the App's part and Member its field, so the field's type decides which
    // alternative the SettingValue holds.
    return SettingValue((app.*Part).*Member);
}

// std::get<Type> throws std::bad_variant_access unless the value holds exactly the field's type,
// so a row's fallback and its file type must match the member.
template <auto Part, auto Member>
void partMemberSet(App &app, const AppSetting &, const SettingValue &value)
{
    using Type = std::decay_t<decltype((app.*Part).*Member)>;
    (app.*Part).*Member = std::get<Type>(value);
}

// The same pair for fields of App::settings.
template <auto Member>
SettingValue settingsMemberGet(const App &app, const AppSetting &row)
{
    return partMemberGet<&App::settings, Member>(app, row);
}

template <auto Member>
void settingsMemberSet(App &app, const AppSetting &row, const SettingValue &value)
{
    partMemberSet<&App::settings, Member>(app, row, value);
}

// A size held to its least value.
template <auto Member, int32_t Least>
void settingsAtLeastSet(App &app, const AppSetting &, const SettingValue &value)
{
    // Only the lower bound is held: a width read below kMinWindowWidth becomes kMinWindowWidth,
    // and a larger one is kept as it is.
    app.settings.*Member = std::max(std::get<int32_t>(value), Least);
}

// A value kept only in the settings store.
SettingValue settingStoredGet(const App &app, const AppSetting &row)
{
    // For Store rows the store is the value: an absent key reads as the row's fallback.
    return readSetting(app.config, row);
}

// saveConfig skips Store rows, because each setting has already written its value to the store.
void settingStoredSet(App &app, const AppSetting &row, const SettingValue &value)
{
    storeSetting(app.config, row, value);
}

// Keys written where they are changed, not by every save.
bool writtenWhenChanged(const App &)
{
    // saveConfig leaves these rows out; storeAppSetting or storeSettingValue writes them where
    // they change.
    return false;
}

// A Member row; with saved left null, every saveConfig writes it.
AppSetting settingsMember(const char *key, KeyClass resetClass, SettingType type, SettingValue fallback,
                          SettingValue (*get)(const App &, const AppSetting &),
                          void (*set)(App &, const AppSetting &, const SettingValue &),
                          bool (*saved)(const App &) = nullptr)
{
    return AppSetting{key, resetClass, type, SettingHeld::Member, std::move(fallback), get, set, saved};
}

// A Member row read and written through the generic get and set for its field in App::settings.
template <auto Member>
AppSetting settingsMember(const char *key, KeyClass resetClass, SettingType type, SettingValue fallback)
{
    return settingsMember(key, resetClass, type, std::move(fallback), settingsMemberGet<Member>,
                          settingsMemberSet<Member>);
}

// A Bool row of App::settings, so its member must be a bool.
template <auto Member>
AppSetting settingsSwitch(const char *key, KeyClass resetClass, bool fallback)
{
    return settingsMember<Member>(key, resetClass, SettingType::Bool, fallback);
}

// Vector order is load order within each held class: Member rows are all set before the Live rows,
// so a Live row can rely on any Member value, such as tvSetting.
std::vector<AppSetting> makeAppSettings()
{
    using S = App::Settings;
    using T = SettingType;
    return {
        settingsSwitch<&S::videoInteger>("video.integer", KeyClass::Video, false),
        settingsSwitch<&S::videoLinear>("video.linear", KeyClass::Video, false),
        settingsSwitch<&S::videoStretch>("video.stretch", KeyClass::Video, false),
        settingsMember<&S::videoAspect>("video.aspect", KeyClass::Video, T::Float, 0.0f),
        settingsSwitch<&S::vsync>("video.vsync", KeyClass::Video, true),
        // "display" paces by the display; any other text by the console.
        settingsMember(
            "video.pacing", KeyClass::Video, T::Text, std::string("jaguar"),
            [](const App &app, const AppSetting &) {
                return SettingValue(std::string(app.settings.displayPacing ? "display" : "jaguar"));
            },
            [](App &app, const AppSetting &, const SettingValue &value) {
                // Only the exact text "display" picks display pacing; "jaguar", an empty text or a
                // typo all give console pacing.
                app.settings.displayPacing = std::get<std::string>(value) == "display";
            },
            // A pacing chosen for this run only is not saved while it still holds.
            [](const App &app) {
                // cliPacing below 0 means no --pacing, so the row is always saved. With --pacing
                // display (cliPacing 1), the row is saved only once displayPacing turns false, and
                // the file keeps its earlier value until then.
                return app.settings.cliPacing < 0 || app.settings.displayPacing != (app.settings.cliPacing == 1);
            }),
        settingsMember<&S::volume>("audio.volume", KeyClass::Audio, T::Float, 1.0f),
        settingsSwitch<&S::mute>("audio.mute", KeyClass::Audio, false),
        settingsMember<&S::audioTargetMs>("audio.target_ms", KeyClass::Audio, T::Float, 64.0f),
        settingsSwitch<&S::showFps>("ui.show_fps", KeyClass::Interface, false),
        settingsSwitch<&S::homeLibrary>("ui.home_library", KeyClass::Interface, true),
        settingsSwitch<&S::autosave>("saves.autosave", KeyClass::Storage, true),
        settingsSwitch<&S::tray>("ui.tray", KeyClass::Interface, false),
        settingsSwitch<&S::keepAwake>("ui.keep_awake", KeyClass::Interface, true),
        settingsSwitch<&S::viewports>("ui.viewports", KeyClass::Interface, viewports::defaultEnabled()),
        settingsSwitch<&S::menubarInWindow>("ui.menubar_in_window", KeyClass::Interface, false),
        settingsSwitch<&S::fullscreenAutohideMenu>("ui.fullscreen_autohide_menu", KeyClass::Interface, false),
        settingsMember("saves.resume", KeyClass::Interface, T::Int, int32_t(1), settingsMemberGet<&S::resumeMode>,
                       [](App &app, const AppSetting &, const SettingValue &value) {
                           // clampResumeMode holds a number from the file to the range it accepts.
                           app.settings.resumeMode = lib::clampResumeMode(std::get<int32_t>(value));
                       }),
        settingsMember("input.stick_dpad", KeyClass::ControllerMappings, T::Bool, true,
                       partMemberGet<&App::input, &InputManager::stickDpad>,
                       partMemberSet<&App::input, &InputManager::stickDpad>),
        // Absent: the build decides whether the core runs on its own thread.
        settingsMember(
            "ui.emu_thread", KeyClass::Interface, T::Bool, std::monostate(),
            [](const App &app, const AppSetting &) {
                // emuThread is -1 when unset, and 0 or 1 otherwise; -1 gives monostate, which
                // storeSetting turns into erasing the key.
                return app.settings.emuThread < 0 ? SettingValue() : SettingValue(app.settings.emuThread == 1);
            },
            [](App &app, const AppSetting &, const SettingValue &value) {
                // An absent key reads as the monostate fallback, which sets -1 (the build
                // decides); a bool from the file sets 0 or 1.
                app.settings.emuThread = std::holds_alternative<bool>(value) ? (std::get<bool>(value) ? 1 : 0) : -1;
            }),
        settingsMember(kBreakAtBootKey, KeyClass::Other, T::Bool, false,
                       partMemberGet<&App::devFlow, &App::DebugWorkflow::breakAtBoot>,
                       partMemberSet<&App::devFlow, &App::DebugWorkflow::breakAtBoot>, writtenWhenChanged),
        settingsMember(kReloadOnChangeKey, KeyClass::Other, T::Bool, false,
                       partMemberGet<&App::devFlow, &App::DebugWorkflow::reloadOnChange>,
                       partMemberSet<&App::devFlow, &App::DebugWorkflow::reloadOnChange>, writtenWhenChanged),
        // The window size is written when the program ends.
        settingsMember(kWindowWidthKey, KeyClass::Other, T::Int, int32_t(960), settingsMemberGet<&S::windowWidth>,
                       settingsAtLeastSet<&S::windowWidth, kMinWindowWidth>, writtenWhenChanged),
        settingsMember(kWindowHeightKey, KeyClass::Other, T::Int, int32_t(760), settingsMemberGet<&S::windowHeight>,
                       settingsAtLeastSet<&S::windowHeight, kMinWindowHeight>, writtenWhenChanged),
        // Read only: the settings file or --ui-scale give it, held to its
        // range when the window is made.
        settingsMember("ui.scale", KeyClass::Other, T::Float, 1.0f, settingsMemberGet<&S::uiScale>,
                       settingsMemberSet<&S::uiScale>, writtenWhenChanged),
        // A text that names no setting keeps the default.
        settingsMember(
            kTvModeKey, KeyClass::Interface, T::Text, std::string(tv::settingKey(kDefaultTvSetting)),
            [](const App &app, const AppSetting &) {
                return SettingValue(std::string(tv::settingKey(app.settings.tvSetting)));
            },
            [](App &app, const AppSetting &, const SettingValue &value) {
                // The default is set before the parse, so whatever the text, tvSetting ends up
                // with a defined value.
                app.settings.tvSetting = kDefaultTvSetting;
                tv::settingFromKey(std::get<std::string>(value), app.settings.tvSetting);
            },
            writtenWhenChanged),
        AppSetting{kTvAutoFullscreenKey, KeyClass::Interface, T::Bool, SettingHeld::Store, true, settingStoredGet,
                   settingStoredSet, writtenWhenChanged},
        AppSetting{kTvAutoControllerKey, KeyClass::Interface, T::Bool, SettingHeld::Store, true, settingStoredGet,
                   settingStoredSet, writtenWhenChanged},
        // The first pad press told how to enter TV mode by hand: never again.
        AppSetting{kTvHintShownKey, KeyClass::Interface, T::Bool, SettingHeld::Store, false, settingStoredGet,
                   settingStoredSet, writtenWhenChanged},
        // Read once TV mode is configured by the settings above.
        AppSetting{"ui.theme", KeyClass::Interface, T::Text, SettingHeld::Live, std::string("system"),
                   [](const App &app, const AppSetting &) {
                       // While a theme is being previewed, the theme from before the preview is
                       // what saving writes, so a preview never reaches the file.
                       return SettingValue(app.settings.themePreview ? app.settings.themeBeforePreview
                                                                     : theme::choiceKey());
                   },
                   [](App &app, const AppSetting &, const SettingValue &value) {
                       // A --theme choice is applied in run() before loadConfig; skipping the
                       // file's theme here keeps that choice for this run.
                       if (!app.settings.themeFromCli)
                           app.applyThemeChoice(std::get<std::string>(value));
                   },
                   [](const App &app) { return !app.settings.themeFromCli; }},
        // TV mode left on by hand comes back on at start, unless --tv
        // forced it.
        AppSetting{kTvManualOnKey, KeyClass::Interface, T::Bool, SettingHeld::Live, false,
                   [](const App &app, const AppSetting &) { return SettingValue(app.tvMode.isOn()); },
                   [](App &app, const AppSetting &, const SettingValue &value) {
                       // This only turns TV mode on: a false value, or any setting other than
                       // Manual, leaves it as it is.
                       if (app.settings.tvSetting == tv::TvSetting::Manual && std::get<bool>(value))
                           app.tvMode.setOn(true);
                   },
                   [](const App &app) {
                       // Saved only in Manual mode and without --tv, so a state that --tv forced
                       // is never written as the user's choice.
                       return app.settings.tvSetting == tv::TvSetting::Manual && !app.settings.tvForced;
                   }},
        AppSetting{"ui.last_dir", KeyClass::Other, T::Text, SettingHeld::Live, std::string(),
                   [](const App &, const AppSetting &) { return SettingValue(g_openLastDir); },
                   [](App &, const AppSetting &, const SettingValue &value) {
                       // The last folder is a global shared with the file dialogs, not a member of
                       // the App.
                       g_openLastDir = std::get<std::string>(value);
                   },
                   nullptr},
    };
}

// Callers name keys by constant, so a key missing from the table is an error in the program: it is
// reported and the process stops, rather than writing a key without a row.
const AppSetting &appSettingRow(const char *key)
{
    const AppSetting *row = findAppSetting(key);
    if (!row) {
        fprintf(stderr, "[settings] no setting %s\n", key);
        std::abort();
    }
    return *row;
}

}  // namespace

const std::vector<AppSetting> &appSettings()
{
    // Built once, on the first call, as a function-local static; the vector never changes
    // afterwards, so the row pointers that findAppSetting returns stay valid.
    static const std::vector<AppSetting> rows = makeAppSettings();
    return rows;
}

const AppSetting *findAppSetting(const std::string &key)
{
    // A linear search over the rows; the first row whose key matches wins.
    for (const AppSetting &row : appSettings())
        if (key == row.key)
            return &row;
    return nullptr;
}

SettingValue readSetting(const Config &config, const AppSetting &row)
{
    // An absent key gives the fallback, which may be monostate (ui.emu_thread); for example, an
    // absent video.vsync reads as true.
    if (!config.has(row.key))
        return row.fallback;
    switch (row.type) {
    case SettingType::Bool: return config.getBool(row.key);
    // The cast makes the variant hold int32_t, which the Int setters ask for with std::get.
    case SettingType::Int: return (int32_t)config.getInt(row.key);
    case SettingType::Float: return config.getFloat(row.key);
    case SettingType::Text: return config.get(row.key);
    }
    return row.fallback;
}

void storeSetting(Config &config, const AppSetting &row, const SettingValue &value)
{
    // The value's own alternative chooses the write, not row.type, and a monostate value removes
    // the key from the file.
    if (const bool *on = std::get_if<bool>(&value))
        config.setBool(row.key, *on);
    else if (const int32_t *number = std::get_if<int32_t>(&value))
        config.setInt(row.key, *number);
    else if (const float *real = std::get_if<float>(&value))
        config.setFloat(row.key, *real);
    else if (const std::string *text = std::get_if<std::string>(&value))
        config.set(row.key, *text);
    else
        config.erase(row.key);
}

void storeAppSetting(App &app, const char *key)
{
    const AppSetting &row = appSettingRow(key);
    // The App's current value goes into the store through the row's getter; saving the file is
    // left to the caller.
    storeSetting(app.config, row, row.get(app, row));
}

void storeSettingValue(Config &config, const char *key, const SettingValue &value)
{
    storeSetting(config, appSettingRow(key), value);
}

bool appSettingOn(const App &app, const char *key)
{
    const AppSetting &row = appSettingRow(key);
    const SettingValue value = row.get(app, row);
    // Anything that is not a bool reads as off, including the monostate of ui.emu_thread when it
    // is unset.
    return std::holds_alternative<bool>(value) && std::get<bool>(value);
}

void App::applySettingDefaults()
{
    // Only Member rows are given defaults: Live rows would change running state, and Store rows
    // hold nothing in the App.
    for (const AppSetting &row : appSettings())
        if (row.held == SettingHeld::Member)
            row.set(*this, row, row.fallback);
}

void App::loadConfig()
{
    config.load(paths.configFile);
    // A secondary copy reads the shared file, then its own file on top, and saves only the window
    // and pad keys, to its own file.
    if (paths.instance > 1) {
        // A secondary instance keeps only its window size and pad choice.
        config.overlay(paths.instanceConfigFile);
        config.path = paths.instanceConfigFile;
        config.savePrefixes = {"window.", "input.pads."};
    }
    input.init(config, paths.dataDir);
    // An instance number of 0 is treated as 1, and an absent key reads "all", which means every
    // pad.
    const int32_t instance = paths.instance > 0 ? paths.instance : 1;
    input.setPadFilter(padFilterOf(config.get("input.pads." + std::to_string(instance), "all")));

    applySettingsFromConfig();

    settings.recent.clear();
    // Empty entries are skipped, so gaps in the numbering close up in the list.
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
    for (const AppSetting &row : appSettings())
        if (row.held == SettingHeld::Member)
            row.set(*this, row, readSetting(config, row));

    // Must be set before loadSettings; a --shader "off" turns the chain off, and a preset that
    // fails leaves shaderError set, which makes run() return 2.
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

    fontSettings = fonts::load(config);
    fonts::request(fontSettings);

    // configureTvMode runs after the Member rows, so tvSetting comes from the file; the Live rows
    // then run once TV mode is configured.
    configureTvMode();
    for (const AppSetting &row : appSettings())
        if (row.held == SettingHeld::Live)
            row.set(*this, row, readSetting(config, row));
}

bool App::saveConfig()
{
    // Store rows are already in the store; a row whose saved is null is written on every save.
    for (const AppSetting &row : appSettings())
        if (row.held != SettingHeld::Store && (!row.saved || row.saved(*this)))
            storeSetting(config, row, row.get(*this, row));
    // With --shader, this run's preset stays out of the file.
    if (settings.shaderOverride.empty())
        video.chain.saveSettings(config);
    fonts::store(config, fontSettings);
    bios::storeSelection(config, settings.bios);
    for (int i = 0; i < kRecentKeys; ++i) {
        const std::string key = "recent." + std::to_string(i);
        if ((size_t)i < settings.recent.size())
            config.set(key, settings.recent[i]);
        else
            config.erase(key);
    }
    // The result is config.save()'s, so a failed write gives false; run() ignores it.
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
        // insert().second is false for a problem already reported, so each unusable file is named
        // once for the App's lifetime, even though this runs at every theme choice.
        if (!themeProblemsReported.insert(problem).second)
            continue;
        const std::string text = "Theme file left out: " + problem;
        fprintf(stderr, "[theme] %s\n", text.c_str());
        toast(text, 8.0, 2);
    }
    const theme::Mode mode = theme::parseMode(choice);
    // A custom theme that cannot be loaded falls back to the system mode and returns false, after
    // telling the user where the theme was looked for.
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
    // A choice made here ends both the --theme override and any preview, so the theme row's getter
    // and saved function treat this choice as the one to write.
    settings.themeFromCli = false;
    settings.themePreview = false;
    return applyThemeChoice(choice);
}

void App::applyAudioSettings()
{
    audio.setVolume(settings.volume);
    // targetMs is an atomic, stored rather than set through a call.
    audio.targetMs.store(settings.audioTargetMs);
}

void App::configureTvMode()
{
    tv::TvConfig tvConfig;
    tvConfig.setting = settings.tvSetting;
    // Both switches are Store rows, read from the settings store at each call, and count as on
    // only when they hold true.
    tvConfig.autoFullscreen = appSettingOn(*this, kTvAutoFullscreenKey);
    tvConfig.autoController = appSettingOn(*this, kTvAutoControllerKey);
    tvMode.configure(tvConfig, fullscreen);
    // Records the fullscreen state that TV mode was configured with.
    tvToldFullscreen = fullscreen;
}

}  // namespace cx
