// The application's settings in the settings file. Only what start-up needs
// is read so far: the store itself (with an instance's own overlay), the
// emulation-thread choice, the homebrew workflow flags, this run's shader
// override and the user's core option values; the full mapping of every
// setting comes with the interface.
#include "shell/app.h"

namespace cx {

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

    video.chain.defaultPreset = "cx-scanlines.slangp";
    video.chain.loadSettings(config, paths.dataDir);
    if (settings.shaderOverride == "off") {
        video.chain.on = false;
    } else if (!settings.shaderOverride.empty()) {
        std::string error;
        if (video.chain.usePreset(settings.shaderOverride, error))
            video.chain.on = true;
        else
            settings.shaderError = error;
    }

    settings.emuThread = config.entries.count("ui.emu_thread") ? (config.getBool("ui.emu_thread") ? 1 : 0) : -1;
    devFlow.breakAtBoot = config.getBool("debug.break_at_boot");
    devFlow.reloadOnChange = config.getBool("debug.reload_on_change");
    g_openLastDir = config.get("ui.last_dir");
    host.loadUserOptions(config.withPrefix("opt."));
}

bool App::saveConfig()
{
    return config.save();
}

theme::Store App::themeStore() const
{
    return theme::Store(paths.dataDir + "themes", paths.instance > 1);
}

bool App::applyThemeChoice(const std::string &choice)
{
    const theme::Mode mode = theme::parseMode(choice);
    if (mode == theme::CustomTheme) {
        theme::Custom custom;
        if (themeStore().load(theme::customNameOf(choice), custom)) {
            theme::setCustom(custom);
            return true;
        }
        theme::setMode(theme::System);
        return false;
    }
    theme::setMode(mode);
    return true;
}

}  // namespace cx
