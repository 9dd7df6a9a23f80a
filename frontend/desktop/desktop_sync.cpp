// The application side of the platform layer: the window chrome follows the
// theme, the tray follows its setting, the screensaver follows the game, and
// the menu-state snapshot that the tray and native menus show is rebuilt at
// most every 100 ms while either exists.
#include "desktop/platform.h"
#include "desktop/theme.h"
#include "shell/app.h"
#include "shell/host_reads.h"

#include <SDL3/SDL_timer.h>

namespace cx {

namespace {

// How often desktopFrame may build a menu state.
constexpr uint64_t kMenuStateIntervalMs = 100;

// The title bar's scheme from the theme as it is now: a custom theme's own
// scheme, else the mode resolved against the system's.
bool desktopChromeDark()
{
    const theme::State &state = theme::state();
    if (state.mode == theme::CustomTheme)
        return state.customScheme == theme::Scheme::Dark;
    return theme::resolve(state.mode, state.system) == theme::Scheme::Dark;
}

}  // namespace

void App::desktopInit()
{
    platform::windowCreated(window);
    platform::setDarkChrome(desktopChromeDark());
    // Listeners live as long as the process, so this one holds nothing of
    // the application and is added once, however often a window is made.
    static bool chromeListening = false;
    if (!chromeListening) {
        chromeListening = true;
        theme::addListener([](theme::Scheme) { platform::setDarkChrome(desktopChromeDark()); });
    }
    if (settings.tray && (!window || !platform::setTray(true, window)))
        settings.tray = false;
    platform::updateState(menuState());
}

void App::desktopFrame()
{
    const bool running = hostGameLoaded(host) && !paused;
    platform::setGameRunning(running, settings.keepAwake);
    if (settings.tray != platform::trayActive()) {
        // Switching off never fails; switching on fails without a tray host.
        if (!window || !platform::setTray(settings.tray, window))
            settings.tray = false;
    }
    if (platform::nativeMenuActive() || platform::trayActive()) {
        const uint64_t now = SDL_GetTicks();
        if (now - lastMenuStateMs >= kMenuStateIntervalMs) {
            lastMenuStateMs = now;
            platform::updateState(menuState());
        }
    }
}

void App::desktopShutdown()
{
    platform::shutdown();
}

bool App::applyTray()
{
    if (!window)
        return false;
    return platform::setTray(settings.tray, window);
}

platform::MenuState App::menuState()
{
    menuStatesBuilt++;
    platform::MenuState s;
    s.loaded = hostGameLoaded(host);
    s.paused = paused;
    s.fastForward = fastForward;
    s.fullscreen = fullscreen;
    s.slot = currentSlot;
    for (int32_t n = 0; n < 10; n++)
        if (slotExists(n))
            s.usedSlots |= 1u << n;
    s.slotUsed = slotExists(currentSlot);
    s.muted = settings.mute;
    s.integerScale = settings.videoInteger;
    s.smoothFilter = settings.videoLinear;
    s.shader = video.chain.enabled;
    s.showFps = settings.showFps;
    s.keypadOverlay = input.keypadOverlay.open;
    s.controlsOverlay = input.overlayState.shown;
    s.vsync = settings.vsync;
    s.homeLibrary = settings.homeLibrary;
    s.tvMode = tvMode.isOn();
    s.tvAvailable = settings.tvSetting != tv::TvSetting::Off;
    if (library.visible) {
        s.libraryShown = true;
    } else if (tvMode.isOn()) {
        s.libraryShown = tvShell && tvShell->showingLibrary();
    } else if (settings.homeLibrary) {
        s.libraryShown = !hostGameLoaded(host);
    }
    // A closed game's discs must not show: the disc fields only while loaded.
    if (s.loaded) {
        const CoreHost::DiscInfo disc = host.discInfo();
        s.discControl = disc.active;
        s.trayOpen = disc.ejected;
        s.discCount = (int32_t)disc.count;
        s.discIndex = (int32_t)disc.index;
        s.discLabels = disc.labels;
    }
    s.recents = settings.recent;
    s.achAvailable = achievements.clientExists();
    s.achSignedIn = achievements.signedIn();
    s.achSigningIn = achievements.signingIn;
    s.achEnabled = achievements.enabled;
    s.achHardcore = achievements.hardcoreWanted;
    s.achUnofficial = achievements.unofficialWanted;
    s.netplayActive = netplay.role.load() != NetOff;
    s.debugAvailable = debug.usable();
    s.debugHalted = debug.halted;
    s.debugAttached = debug.tableAttached && debug.core.attached();
    s.breakAtBoot = devFlow.breakAtBoot;
    s.reloadOnChange = devFlow.reloadOnChange;
    s.debugLocked = debug.hardcore;
    // A tool's entry is enabled exactly when ToggleTool would toggle it.
    for (const DebugTool &tool : debug.tools) {
        platform::ToolEntry entry;
        entry.name = tool.label;
        entry.enabled = debug.toolAllowed(tool);
        entry.open = tool.isOpen && tool.isOpen();
        s.tools.push_back(entry);
    }
    s.debugReason = debug.disabledReason();
    return s;
}

}  // namespace cx
