// Window commands: full screen with the menu bar's auto-hide, another copy of
// the program in a new window, the library and Settings windows, and the
// window title with the frame rate.
#include "shell/app.h"

#include "desktop/ui.h"

#include "shell/host_reads.h"
#include "shell/window_setup.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_video.h>

#include <stdio.h>

#include <memory>
#include <mutex>
#include <string>

namespace cx {

namespace {

constexpr double kTitleInterval = 1.0; // s between title changes and frame-rate windows

}  // namespace

void App::engageAutoHide(bool engage)
{
    // The interface frame applies the same transition every frame.
    ui::applyAutoHide(engage, {menuPinned, autoHideActive, pinBeforeAutoHide, pinnedByKey});
}

void App::setFullscreen(bool on)
{
    fullscreen = on;
    engageAutoHide(settings.fullscreenAutohideMenu && on);
    if (window && !SDL_SetWindowFullscreen(window, on)) {
        // The window stays as it is: so do the menu bar and TV mode.
        fprintf(stderr, "[app] cannot %s full screen: %s\n", on ? "enter" : "leave", SDL_GetError());
        fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
        engageAutoHide(settings.fullscreenAutohideMenu && fullscreen);
    }
    tvFullscreenEdge();
}

void App::tvFullscreenEdge()
{
    if (fullscreen == tvToldFullscreen)
        return;
    tvToldFullscreen = fullscreen;
    tvMode.onFullscreen(fullscreen);
}

void App::newWindow()
{
    std::string error;
    auto report = std::make_shared<StartReport>();
    if (spawnWindow && spawnWindow(dataDirArg, error, report)) {
        toast("Opening another window...", 2.0, 1);
        newWindowReports.push_back(std::move(report));
        return;
    }
    if (!spawnWindow)
        error = "no way to start a program here";
    toast("Could not open a new window: " + error, 5.0, 3);
    fprintf(stderr, "new window failed: %s\n", error.c_str());
}

void App::pumpNewWindows()
{
    for (auto it = newWindowReports.begin(); it != newWindowReports.end();) {
        std::string failure;
        {
            std::lock_guard<std::mutex> lock((*it)->mutex);
            if (!(*it)->done) {
                ++it;
                continue;
            }
            failure = (*it)->failure;
        }
        it = newWindowReports.erase(it);
        if (failure.empty())
            continue;
        // The copy that could not start showed nothing itself: say it here.
        while (!failure.empty() && failure.back() == '\n')
            failure.pop_back();
        toast("Could not open a new window: " + failure, 10.0, 3);
        fprintf(stderr, "new window failed: %s\n", failure.c_str());
    }
}

void App::toggleLibrary()
{
    host.noteWaitingRead("isLoaded");
    if (homeVisible())
        library.focusSearch = true;
    else
        library.visible = !library.visible;
}

void App::openLibrary()
{
    if (tvMode.isOn())
        tvShell->openLibrary();
    else
        toggleLibrary();
}

void App::openSettings()
{
    if (tvMode.isOn())
        tvShell->openSettings();
    else
        ui::showWindow(settingsWindowOpen);
}

bool App::inWindowMenuBar() const
{
    return menuBarDrawn;
}

void App::updateTitle()
{
    const double t = now();
    if (t - fpsWindowAt >= kTitleInterval) {
        fps = (float)((double)titleFrames / (t - fpsWindowAt));
        fpsWindowAt = t;
        titleFrames = 0;
    }
    if (!window || t - titleChangedAt < kTitleInterval)
        return;
    const std::string content = hostGameLoaded(host) ? hostContentStem(host) : std::string();
    const std::string title = windowTitle(content, paths.instance, paused);
    const char *shown = SDL_GetWindowTitle(window);
    if (!shown || title != shown)
        SDL_SetWindowTitle(window, title.c_str());
    titleChangedAt = t;
}

}  // namespace cx
