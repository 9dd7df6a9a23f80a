// Shutdown: every step tests what is still up, so the second call (from the
// destructor after run) and a call after a failed start-up do only what is
// left. A core that never returns cannot hold the exit: the automatic state
// gives up after 1.5 s or at a halt, the unload after 3 s.
#include "shell/app.h"

#include "debug/debug_ui.h"
#include "desktop/platform.h"
#include "fonts/fonts_system.h"
#include "shell/headless.h"

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>

#include <stdio.h>
#include <stdlib.h>

namespace cx {

namespace {

constexpr uint32_t kUnloadLimitMs = 3000;
constexpr double kAutoSaveLimitSeconds = 1.5;

[[noreturn]] void exitUnloadBlocked()
{
    fputs("[emu] the emulation thread did not answer within 3 s (the core is blocked); exiting without unloading\n",
          stderr);
    fflush(stderr);
    _Exit(3);
}

}  // namespace

void App::removeEmptyLoadSaves()
{
    // The save folders made for each load of a headless run or a TV script:
    // the games have flushed their save RAM by now, and a folder nothing was
    // written to is removed (removing a folder that holds anything fails).
    for (uint32_t load = 0; load < headlessLoads; ++load)
        SDL_RemovePath(headlessSavesDir(paths.dataDir, paths.instance, load).c_str());
}

void App::beginQuit()
{
    quitting.store(true);
    if (emu.active()) {
        // Wakes a thread that waits in a debugger halt, so it sees the quit.
        emu.debugPost([] {});
        for (int poll = 0; poll < 100 && debug.core.halt().halted; ++poll)
            SDL_Delay(2);
    }
    debug.syncHalt();
}

void App::shutdown()
{
    windows_portable_updates::stop();
    servers.stop();
    beginQuit();

    if (host.isLoaded() && !debug.halted) {
        const double started = now();
        autoSave([this, started] { return debug.core.halt().halted || now() - started >= kAutoSaveLimitSeconds; });
    }
    discordShutdown(*this);
    neuroShutdown(*this);

    if (host.isLoaded()) {
        const int32_t state = emu.state.load();
        if (state == EmuThread::StateAbandoned)
            exitUnloadBlocked();
        // callFor runs the unload here when no thread is active or this is
        // the emulation thread, and after the thread ended when the queue
        // already closed.
        if (!emu.callFor(kUnloadLimitMs, [this] { host.unloadContent(); }))
            exitUnloadBlocked();
    }
    stopEmuThread();
    // Nothing of the App is asked about save RAM after this (the core host
    // outlives it).
    host.saveRamKeeper = CoreHost::SaveRamKeeper();
    removeEmptyLoadSaves();

    stallProbe.stop();
    // The installed-font scan, once started, reads font files through SDL.
    fonts::systemFontsFinish();
    achievements.shutdown();
    cheatsShutdown(*this);

    invalidateThumbs();

    shutdownDebugTools();
    video.shutdown();
    if (imguiUp) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL3_Shutdown();
        ImGui::DestroyContext();
        imguiUp = false;
    }
    audio.close();
    input.shutdown();

    if (glContext) {
        SDL_GL_DestroyContext(glContext);
        glContext = nullptr;
    }
    if (window) {
        // Unloading a software OpenGL placed beside the program can crash at
        // exit; with no failure to report the process just ends.
        if (graphicsFailure.empty() && usingBundledSoftwareGL())
            exitWithoutUnloadingGL(exitCode);
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    // The disc checksums' thread reads files through SDL: it ends while SDL
    // can still take back what it keeps for the thread.
    library.discIdentities.stop();
    if (sdlUp) {
        SDL_Quit();
        sdlUp = false;
    }
}

}  // namespace cx
