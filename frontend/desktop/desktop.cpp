// The native command runner: the application's side of the native command
// set. The tray, the native menus, test scripts and the headless disc checks
// hand it a command; dispatch checks the argument against the counts taken
// here and makes one call on Run, which acts on the application. Nothing here
// writes the settings file: a changed setting is saved with the rest.
#include "desktop/desktop.h"

#include "desktop/ui.h"

#include "shell/app.h"
#include "shell/host_reads.h"

#include <SDL3/SDL_video.h>

#include <string>
#include <vector>

namespace cx {

// The counts below are taken at the moment of the call, and Run lives only for this one dispatch,
// holding a reference to the application.
bool App::runNativeCommand(platform::Cmd cmd, int32_t arg)
{
    class Run : public platform::Actions
    {
    public:
        explicit Run(App &app) : app(app) {}

        void open() override { app.showOpenDialog(); }
        void openRecent(int index) override
        {
            // Opening a file moves it to the front of the live list while
            // its path is still in use: open from a copy.
            const std::vector<std::string> recents = app.settings.recent;
            // The index is checked again against the copy itself before its path is used.
            if (index >= 0 && (size_t)index < recents.size())
                app.handleDrop(recents[(size_t)index]);
        }
        void clearRecents() override
        {
            app.settings.recent.clear();
            // Both the application's list and the platform's own recent list are emptied.
            platform::clearRecents();
        }
        void bootBiosCd() override { app.bootBios(bios::CdBios, std::string()); }
        void bootBiosCart() override { app.bootBios(bios::CartBoot, std::string()); }
        void showBiosSettings() override { app.openBiosSettings(); }
        void newWindow() override { app.newWindow(); }
        void toggleLibrary() override { app.openLibrary(); }
        void closeGame() override { app.closeContent(); }
        void revealGame() override { platform::revealFile(hostContentPath(app.host)); }
        // Only sets the flag; quitting happens wherever the application reads it.
        void quit() override { app.quitRequested = true; }
        void togglePause() override { app.togglePause(); }
        void reset() override { app.reset(); }
        void toggleFastForward() override { app.fastForward = !app.fastForward; }
        // Saves to the slot last chosen with setSlot.
        void saveState() override { app.saveState(app.currentSlot, false, EmuThread::GiveUp()); }
        void loadState() override { app.loadState(app.currentSlot); }
        // dispatch has already kept slot within 0 to 9.
        void setSlot(int slot) override { app.currentSlot = slot; }
        void showStateManager() override { ui::showWindow(app.statesWindowOpen); }
        void showCheats() override { ui::showWindow(app.cheatsOpen); }
        void toggleDiscTray() override
        {
            const CoreHost::DiscInfo info = app.host.discInfo();
            // Nothing happens without an active disc set or with no discs.
            if (!info.active || info.count == 0)
                return;
            // The tray's state is read again where it is changed: a toggle
            // goes the other way from the tray as it is, not as last
            // published, so two toggles in a row never both open it.
            App &a = app;
            app.callReleased([&a] { a.host.discSetEject(!a.host.discInfo().ejected); });
        }
        void selectDisc(int index) override
        {
            App &a = app;
            // dispatch has checked index against the disc count, so the unsigned cast never sees a
            // negative value.
            app.callReleased([&a, index] { a.host.discSetIndex((unsigned)index); });
        }
        void addDisc() override { app.showDiscDialog(); }
        void toggleFullscreen() override { app.setFullscreen(!app.fullscreen); }
        // These toggles only flip a setting; whatever reads it picks up the new value.
        void toggleIntegerScale() override { app.settings.videoInteger = !app.settings.videoInteger; }
        void toggleSmoothFilter() override { app.settings.videoLinear = !app.settings.videoLinear; }
        void toggleShader() override
        {
            ShaderChain &chain = app.video.chain;
            // The shader's on/off state lives on the video chain, not in the settings.
            chain.enabled = !chain.enabled;
            chain.retry();
        }
        void toggleFps() override { app.settings.showFps = !app.settings.showFps; }
        void toggleKeypadOverlay() override { app.input.keypadOverlay.open = !app.input.keypadOverlay.open; }
        void toggleControlsOverlay() override { overlayEvent(app.input.overlayState, OverlayEvent::Toggle); }
        void toggleVsync() override
        {
            app.settings.vsync = !app.settings.vsync;
            // Unlike the plain setting flips, VSync and mute each need an apply call after the
            // flip.
            app.applyVsync();
        }
        void toggleHomeLibrary() override { app.settings.homeLibrary = !app.settings.homeLibrary; }
        void toggleTvMode() override { app.tvMode.toggle(); }
        void showSettings() override { app.openSettings(); }
        void toggleMute() override
        {
            app.settings.mute = !app.settings.mute;
            app.applyAudioSettings();
        }
        void showAbout() override { ui::showWindow(app.aboutOpen); }
        void showDataFolder() override { platform::openFolder(app.paths.dataDir); }
        void openUrl(const char *url) override { platform::openUrl(url); }
        // Opens the sign-in window rather than signing in at once.
        void achSignIn() override { app.achievements.signInWindowOpen = true; }
        void achSignOut() override { app.achievements.logout(); }
        void achToggleEnabled() override { app.achievements.setEnabled(!app.achievements.enabled); }
        void achToggleHardcore() override { app.achievements.setHardcoreWanted(!app.achievements.hardcoreWanted); }
        void achToggleUnofficial() override
        {
            app.achievements.setUnofficialWanted(!app.achievements.unofficialWanted);
        }
        void achShowList() override { ui::showWindow(app.achievements.listWindowOpen); }
        void showNetplay() override { ui::showWindow(app.netplayOpen); }
        void netplayDisconnect() override { app.netplay.stop(); }
        void toggleTool(int index) override
        {
            DebugSession &debug = app.debug;
            // The index is checked again against the live tool list, and the tool toggles only if
            // toolAllowed accepts it.
            if (index < 0 || (size_t)index >= debug.tools.size())
                return;
            const DebugTool &tool = debug.tools[(size_t)index];
            if (debug.toolAllowed(tool))
                tool.toggle();
        }
        void debugBreakContinue() override
        {
            // Resumes when halted; otherwise breaks only when the debugger is usable, as the
            // menu's enabled state expects.
            if (app.debug.halted)
                app.debug.resume();
            else if (app.debug.usable())
                app.debug.breakNow(0);
        }
        void debugStep() override
        {
            if (app.debug.halted)
                app.debug.step();
        }
        void debugDetach() override
        {
            // Detaches only when both the table and the core report an attached debugger.
            if (app.debug.tableAttached && app.debug.core.attached())
                app.debug.detach();
        }
        void debugToggleBreakAtBoot() override
        {
            // Ignored while the debugger is in hardcore mode.
            if (!app.debug.hardcore)
                app.setBreakAtBoot(!app.devFlow.breakAtBoot);
        }
        void debugToggleReloadOnChange() override { app.setReloadOnChange(!app.devFlow.reloadOnChange); }
        void showWindow() override
        {
            if (!app.window)
                return;
            // Unhides the window, restores it from minimized, then raises it to the front.
            SDL_ShowWindow(app.window);
            SDL_RestoreWindow(app.window);
            SDL_RaiseWindow(app.window);
        }

    private:
        App &app;
    };

    Run run(*this);
    const int recentCount = (int)settings.recent.size();
    // With no game loaded the disc count is 0, so dispatch rejects every SelectDisc.
    const int discCount = hostGameLoaded(host) ? (int)host.discInfo().count : 0;
    const int toolCount = (int)debug.tools.size();
    return platform::dispatch(cmd, arg, run, recentCount, discCount, toolCount);
}

}  // namespace cx
