// Start-up: SDL, the data directory and instance, the settings, the
// services' init functions, then the dispatch to a runner.
#include "shell/app.h"

#include "achievements/secret_store.h"
#include "desktop/platform.h"

#include <SDL3/SDL.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <system_error>

namespace cx {

namespace {

// Only stores the flag (an atomic is safe in a handler). SA_RESETHAND puts
// the default action back, so a second signal ends the process.
void onSignalQuit(int)
{
    g_signalQuit.store(true);
}

void installQuitSignals()
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onSignalQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// A new folder "cx-headless-XXXXXX" in the system's temporary folder (the
// current folder when that is unknown), made by mkdtemp with mode 0700: the
// name cannot be taken over beforehand by another user of a shared
// temporary folder. Empty with a message in error on failure.
std::string makeHeadlessDataDir(std::string &error)
{
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec || folder.empty())
        folder = std::filesystem::path(".");
    const std::string base = folder.string();
    std::string path = (folder / "cx-headless-XXXXXX").string();
    if (!mkdtemp(path.data())) {
        error = "cannot create a temporary data directory in " + base + ": " + strerror(errno);
        return {};
    }
    return path;
}

const char *savedChoiceName(int32_t saved)
{
    return saved < 0 ? "unset" : saved == 0 ? "off" : "on";
}

}  // namespace

bool App::initSdl(const CliArgs &args)
{
    headless = args.headless;
    if (headless) {
        SDL_SetHint("SDL_VIDEO_DRIVER", "dummy");
        SDL_SetHint("SDL_AUDIO_DRIVER", "dummy");
    }
    SDL_SetAppMetadata("Corvane", CORVANE_VERSION, secret::kService);
    SDL_SetAppMetadataProperty(SDL_PROP_APP_METADATA_TYPE_STRING, "game");
    SDL_SetAppMetadataProperty(SDL_PROP_APP_METADATA_CREATOR_STRING, "The Corvane developers");

    SDL_InitFlags flags = SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_GAMEPAD | SDL_INIT_EVENTS;
    // A headless run reads no pad unless a TV script drives one.
    if (headless && args.tvTestScript.empty())
        flags &= ~SDL_INIT_GAMEPAD;
    if (!SDL_Init(flags)) {
        startFailed(std::string("SDL_Init failed: ") + SDL_GetError());
        return false;
    }
    sdlUp = true;
    platform::initNetworking();
    // A windowed run leaves SIGTERM to SDL, which turns it into a quit event.
    if (headless)
        installQuitSignals();
    else
        platform::beforeWindow();
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    perfFrequency = frequency ? frequency : 1;
    return true;
}

int App::run(const CliArgs &args)
{
    if (!initSdl(args))
        return 1;

    std::string error;
    std::string dataDir = args.dataDir;
    if (headless && dataDir.empty()) {
        tempDataDir = makeHeadlessDataDir(error);
        if (tempDataDir.empty()) {
            startFailed(error);
            return 1;
        }
        dataDir = tempDataDir;
    }
    if (!paths.resolve(dataDir, error)) {
        startFailed(error);
        return 1;
    }
    dataDirArg = args.dataDir.empty() ? std::string() : absolutePath(args.dataDir);

    if (!takeInstance())
        return 1;
    host.verbose = args.verbose;

    if (!args.theme.empty()) {
        settings.themeFromCli = true;
        applyThemeChoice(args.theme);
    }
    if (!args.shader.empty()) {
        settings.shaderOverride = args.shader == "off" ? std::string("off") : video.chain.resolvePresetArg(args.shader);
        if (settings.shaderOverride.empty()) {
            fprintf(stderr,
                    "--shader: no preset '%s' (a name in the bundled shaders folder such as cx-scanlines or "
                    "slang-shaders/crt/crt-easymode, a .slangp file, or off)\n",
                    args.shader.c_str());
            return 2;
        }
        fprintf(stderr, "[shader] this run: %s (--shader)\n", settings.shaderOverride.c_str());
    }

    loadConfig();
    if (!settings.shaderError.empty()) {
        fprintf(stderr, "--shader %s: %s\n", settings.shaderOverride.c_str(), settings.shaderError.c_str());
        return 2;
    }

    if (args.emuThread >= 0)
        useEmuThread = args.emuThread == 1;
    else
        useEmuThread = !headless && emuThreadWanted();

    // A headless run never halts at boot or watches its file unless asked.
    if (headless) {
        devFlow.breakAtBoot = false;
        devFlow.reloadOnChange = false;
    }
    if (args.breakAtBoot)
        devFlow.breakAtBoot = true;
    if (args.reloadOnChange)
        devFlow.reloadOnChange = true;
    devFlow.breaks = args.breakpoints;
    devFlow.watch = args.watch;
    devFlow.arm = !devFlow.breaks.empty() || !devFlow.watch.empty();
    if (!args.symbols.empty())
        debug.symbols.setPicked(absolutePath(args.symbols), true);

    if (headless && !args.tvTestScript.empty() && useEmuThread) {
        useEmuThread = false;
        fputs("[emu] --emu-thread on is ignored with --headless --tv-test-script (the script runs the core inline)\n",
              stderr);
    }
    fprintf(stderr, "[emu] channel=%s, emulation thread default %s, this run %s\n", "release", "on",
            useEmuThread ? "on" : "off");
    fprintf(stderr, "[emu] ui.emu_thread %s -> wanted %s\n", savedChoiceName(settings.emuThread),
            settings.emuThread == 0 ? "off" : "on");

    if (args.tv) {
        settings.tvForced = true;
        tvMode.setOn(true);
    }
    if (paths.instance > 1)
        fprintf(stderr, "[app] instance %d (saves in %s)\n", paths.instance, paths.savesDir.c_str());

    wireHost();
    achievements.init(*this, args);
    cheatsInit(*this, args);
    host.verbose = args.verbose;
    for (const auto &pair : args.optionOverrides)
        host.overrideOption(pair.first, pair.second);

    if (!args.cartBios.empty())
        cliBios[bios::CartBoot] = absolutePath(args.cartBios);
    if (!args.cdBios.empty())
        cliBios[bios::CdBios] = absolutePath(args.cdBios);
    bootRole = args.bootBios == "cart" ? 1 : 0;

    if (!netplayInit(*this, args))
        return 2;
    neuroInit(*this, args);
    host.probeOptions();

    int code;
    if (!headless)
        code = runInteractive(args);
    else if (!args.tvTestScript.empty())
        code = runTvScript(args);
    else
        code = runHeadless(args);

    saveConfig();
    exitCode = code;
    shutdown();
    removeTempDataDir();
    return code;
}

bool App::takeInstance()
{
    const int32_t number = instanceLock.acquire(paths.dataDir);
    if (number == 0) {
        startFailed(std::to_string(16) + " copies of Corvane are already running on " + paths.dataDir);
        return false;
    }
    instanceUnlocked = !instanceLock.held;
    std::string error;
    instanceSavesFailure.clear();
    if (!paths.applyInstance(number, error)) {
        // The copy still starts: its save RAM goes where a save that its
        // folder cannot take goes, where its next start looks for it.
        const std::string told = "cannot create " + paths.savesDir + ": ";
        instanceSavesFailure = error.compare(0, told.size(), told) == 0 ? error.substr(told.size()) : error;
        paths.savesDir = lib::rescuedSavesDir(paths.dataDir, paths.instance);
        std::string either;
        if (!SDL_CreateDirectory(paths.savesDir.c_str()))
            either = std::string(" (which cannot be made either: ") + SDL_GetError() + ")";
        fprintf(stderr, "[app] %s: this copy's save RAM goes to %s%s\n", error.c_str(), paths.savesDir.c_str(),
                either.c_str());
    }
    if (paths.instance > 1)
        host.saveFallbackDir = paths.sharedSavesDir;
    return true;
}

void App::startFailed(const std::string &text)
{
    fprintf(stderr, "%s\n", text.c_str());
    startupFailure = text;
}

void App::removeTempDataDir()
{
    if (tempDataDir.empty())
        return;
    // remove_all deletes symbolic links themselves and never follows them,
    // so nothing outside the folder this run made is touched.
    std::error_code ec;
    std::filesystem::remove_all(tempDataDir, ec);
    tempDataDir.clear();
}

}  // namespace cx
