// The interactive loop: the rest of a windowed start-up (window, renderer
// check, audio, the emulation thread, command-line content and windows),
// then one turn per presented frame until a quit, then the save-RAM flush
// and the services it started. The settings save and the shutdown after it
// belong to run.
#include "shell/app.h"

#include "desktop/platform.h"
#include "desktop/ui_windows.h"
#include "host/start_report.h"
#include "shell/host_reads.h"
#include "shell/startup_screen.h"
#include "shell/window_setup.h"

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl3.h>

#include <stdio.h>

#include <algorithm>
#include <exception>

namespace cx {

namespace {

// The start-up texts; each object is one step of the start-up screens.
const char kCheckingGraphics[] = "Checking graphics";
const char kPreparing[] = "Preparing audio and controls";
const char kLoadingGame[] = "Loading game";
const char kOpeningLibrary[] = "Opening library";

constexpr double kAudioRate = 48043.6;
constexpr double kFlushInterval = 5.0;      // s between periodic save-RAM flushes
constexpr uint32_t kQuitFlushLimitMs = 1000;
constexpr uint32_t kShotExtraTurns = 600;   // turns a screenshot waits for core frames
constexpr double kShotExtraSeconds = 10.0;  // 600 refreshes at 60 Hz
// An unlock comes after the sign-in, the game's load and the frames that earn
// it, all slow in a sanitizer build: the wait for it is generous.
constexpr double kShotUnlockSeconds = 300.0;
constexpr uint32_t kFontThenTurn = 60;
constexpr uint32_t kDensityLogTurn = 5;
constexpr uint64_t kBlockingSwapNs = 250000; // a swap this long waited for the display
constexpr uint64_t kIdleSleepNs = 8000000;
constexpr double kMaxInlineSlack = 0.016;    // s

const char kInstanceLocksUnavailable[] =
    "Instance locks are unavailable in this data folder: other copies will share settings and saves";

}  // namespace

void App::openStartWindow(const std::string &name)
{
    if (const DesktopWindow *window = desktopWindowNamed(name)) {
        // The library windows open once their services have started.
        if (!window->afterServices)
            showDesktopWindow(*this, *window, name);
        return;
    }
    if (name == "startup") {
        startupScreenOnly = true;
        return;
    }
    if (name == kAllToolsWindow) {
        openToolWindows("");
        return;
    }
    openDebugWindow(debug, name);
}

void App::openToolWindows(const char *suffix)
{
    for (const DebugToolName &name : kTools) {
        DebugTool *tool = debug.findTool(name.id);
        if (tool && tool->toggle && !(tool->isOpen && tool->isOpen()))
            tool->toggle();
        const bool open = tool && tool->isOpen && tool->isOpen();
        fprintf(stderr, "[app] tool %s open=%d%s\n", name.id, open ? 1 : 0, suffix);
    }
}

int App::runInteractive(const CliArgs &args)
{
    // A start-up failure of the graphics becomes the text the program entry
    // turns into a software-renderer retry or a message box.
    auto graphicsFailed = [this] {
        const char *error = SDL_GetError();
        graphicsFailure = error && *error ? error : "Could not initialize the graphics renderer.";
        return 1;
    };

    // This run's overrides and the start-up clock.
    cliUiScale = args.uiScale;
    forcedDensity = forcedPixelDensity(args.pixelDensity);
    g_simDensity = forcedDensity ? (float)forcedDensity : 1.0f;
    noHighDensity = forcedDensity != 0 || args.lowDpi;
    startupBegan = now();
    startupText = nullptr;
    startupFrames = 0;
    startupFailed = false;

    // The window and the renderer check; only then is the window shown.
    SDL_ClearError();
    if (!initWindow() || !initImGui() || !startupFrame(kCheckingGraphics))
        return graphicsFailed();
    if (quitRequested)
        return 0;
    fputs("[startup] renderer qualified: interface draw and swap passed\n", stderr);
    if (!SDL_ShowWindow(window))
        return graphicsFailed();
    if (!startupFrame(kPreparing))
        return graphicsFailed();
    // The window is up: a copy that started this one hears no failure of
    // this start-up, which from here on tells its own.
    closeStartChannel();
    if (quitRequested)
        return 0;

    // Platform menus, fonts, audio, the emulation thread, pacing choices and
    // full screen.
    desktopInit();
    if (!args.font.empty()) {
        if (!fonts::applySpec(args.font, fontSettings))
            fprintf(stderr, "--font: cannot read '%s'\n", args.font.c_str());
        fonts::request(fontSettings);
    }
    applyAudioSettings();
    audio.open(kAudioRate);
    if (args.emuWake >= 0)
        emu.preciseWake.store(args.emuWake == 1);
    if (args.emuPriority >= 0)
        emu.realTimePriority.store(args.emuPriority == 1);
    if (useEmuThread)
        startEmuThread();
    if (args.lateLatch >= 0)
        lateLatchOn = args.lateLatch == 1;
    if (args.paceSteer >= 0)
        paceSteerOn = args.paceSteer == 1;
    if (args.pacing >= 0) {
        settings.cliPacing = args.pacing;
        settings.displayPacing = args.pacing == 1;
    }
    // The swap interval vsync asks for, and the display's periods read
    // afresh for the pacing.
    applyVsync();
    displayChanged();
    fullscreen = false;
    if (args.fullscreen)
        setFullscreen(true);

    // Windows of the command line and the instance notices.
    if (!args.showWindow.empty())
        openStartWindow(args.showWindow);
    if (paths.instance >= 2) {
        const std::string n = std::to_string(paths.instance);
        const bool ownFolder = instanceSavesFailure.empty();
        const std::string saves = ownFolder ? "game saves go to saves/instance-" + n + "/"
                                            : "saves/instance-" + n + "/ cannot be made (" + instanceSavesFailure +
                                                  "), so game saves go to rescued-saves/instance-" + n + "/";
        toast("Instance " + n + ": " + saves +
                  ", and settings changes are not kept (except window size and controllers)",
              ownFolder ? 7.0 : 10.0, ownFolder ? 1 : 2);
    }
    if (instanceUnlocked)
        toast(kInstanceLocksUnavailable, 8.0, 2);

    // Content from the command line: one game, or a patch with its cartridge.
    const bool loading = args.noContent || !args.content.empty();
    if (!startupFrame(loading ? kLoadingGame : kOpeningLibrary))
        return graphicsFailed();
    if (quitRequested)
        return 0;
    if (args.noContent) {
        openNoContent();
    } else if (!args.content.empty()) {
        const StartupContent plan = startupContent(args.content);
        for (const std::string &file : plan.ignored) {
            const std::string text = ignoredContentText(file);
            fprintf(stderr, "%s\n", text.c_str());
            toast(text, 8.0, 2);
        }
        if (!plan.patch.empty())
            openIpsPatch(plan.patch, plan.content);
        else
            openContentImpl(plan.content, nullptr);
    }
    if (startupFailed)
        return graphicsFailed();
    if (quitRequested)
        return 0;

    // The library, the content servers and a TV script.
    // Library covers become textures of the video output, made and freed on
    // this thread only.
    library.uploadTexture = [this](const void *pixels, int width, int height) {
        return (unsigned)video.createTextureRGBA(static_cast<const uint8_t *>(pixels), width, height);
    };
    library.freeTexture = [this](unsigned texture) { video.destroyTexture(texture); };
    // Achievement pictures likewise.
    achievements.images.makeTexture = VideoOut::createTextureRGBA;
    achievements.images.freeTexture = VideoOut::destroyTexture;
    library.start(paths, config, !hostGameLoaded(host) && !settings.homeLibrary && !tvMode.isOn());
    servers.init(config, paths.dataDir, paths.instance < 2);
    if (const DesktopWindow *window = desktopWindowNamed(args.showWindow))
        if (window->afterServices)
            showDesktopWindow(*this, *window, args.showWindow);
    int result = 0;
    const bool tvScript = !args.tvTestScript.empty();
    if (tvScript && !tvScriptBegin(args, true)) {
        quitRequested = true;
        result = 2;
    }

    fprintf(stderr, "[startup] ready (%.0f ms, %u frames)\n", (now() - startupBegan) * 1000.0, startupFrames);
    inlineClock = InlineClock();
    inlineClock.lastStep = now();
    titleChangedAt = fpsWindowAt = now();
    titleFrames = 0;
    lastFlush = now();
    waitEndNs = SDL_GetTicksNS();
    perfSetup(args);

    uint32_t turns = 0;       // UI frames since the loop began
    uint32_t shotWaits = 0;   // turns a screenshot has waited for core frames
    double shotWaitBegan = 0.0;
    while (!quitRequested) {
        if (g_signalQuit.load())
            break;
        // Only a portable installation offers the update check.
        if (paths.portable) {
            const std::string update = windows_portable_updates::poll();
            if (!update.empty())
                toast(update, 8.0, 1);
        }
        if (perfTurn())
            break;

        SDL_Event event;
        while (SDL_PollEvent(&event))
            handleEvent(event, false);
        if (quitRequested)
            break;
        ++turns;
        if (tvScript)
            tvScriptStep();
        imguiWantsKeyboard = ImGui::GetIO().WantCaptureKeyboard;

        inputFrame(*this);
        if (!newWindowReports.empty())
            pumpNewWindows();
        achievements.pump();
        cheatsPump(*this);
        syncDebug();
        pollContentChange();
        discordTick(*this);
        neuroTick(*this);

        // Threaded or inline is decided anew each turn: a thread that has
        // stopped hands emulation back to this thread.
        perf.lap(Perf::PhaseEvents);
        syncEmuFlags();
        const bool threaded = emu.active();
        if (threaded)
            threadedFrame();
        else
            stepEmulation();
        followDiscSwap();
        perf.lap(Perf::PhaseEmulation);

        const uint64_t takeNs = SDL_GetTicksNS();
        if (threaded)
            publishTakeGrid(takeNs);
        uint64_t takenSerial = 0;
        if (threaded) {
            // A new session's first frame is uploaded in full.
            adoptFrameEpoch();
            if (frames.take()) {
                const Frame &frame = frames.shown(frameEpoch.load());
                if (frame.width && frame.height) {
                    video.upload(frame);
                    takenSerial = frame.serial;
                }
            }
        } else {
            video.upload(shownFrame());
        }
        // The shader chain's frame timing; off the core's owner thread only
        // the published snapshot may be read.
        video.fps = (float)(host.ownerSet() && !host.onOwner() ? host.pinned.fps : host.avInfo.timing.fps);
        if (perf.gpuFinish)
            perf.finish();
        perf.lap(Perf::PhaseUpload);

        if (!args.fontThen.empty() && turns == kFontThenTurn && fonts::applySpec(args.fontThen, fontSettings))
            fonts::request(fontSettings);
        fonts::applyPending();

        applyViewports();

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL3_NewFrame();
        deskPadBeforeNewFrame(*this);
        simulateDensity();
        ImGui::NewFrame();
        if (args.verbose && turns == kDensityLogTurn && !densityLogged)
            logDensity();

        if (startupScreenOnly) {
            drawStartupScreen(kLoadingGame, now() - startupBegan);
        } else {
            bool wantKeyboard = false;
            drawUi(*this, wantKeyboard);
        }
        ImGui::Render();
        renderInterface();
        if (perf.gpuFinish)
            perf.finish();
        perf.lap(Perf::PhaseUi);
        tvScriptFrameEnd();

        // An unlock's shot waits for no count of turns: a slow build could
        // reach the count only after the notice has gone.
        if (!args.screenshot.empty() && (turns >= args.screenshotFrame || args.screenshotOnUnlock)) {
            const uint64_t shown = video.lastSerial;
            if (shotWaits == 0)
                shotWaitBegan = now();
            if (args.screenshotOnUnlock && !achievements.unlockShownNow &&
                now() - shotWaitBegan < kShotUnlockSeconds) {
                // The frame just drawn did not show an unlock in full.
                ++shotWaits;
            } else if (!args.screenshotOnUnlock && shown < args.screenshotEmuFrames &&
                       (shotWaits < kShotExtraTurns || now() - shotWaitBegan < kShotExtraSeconds)) {
                // The allowance is 600 turns, but never less than the time 600
                // refreshes take: where the swap does not wait for the display
                // (a virtual display, vsync off) turns are far shorter than a
                // refresh and would cut the game's time short.
                ++shotWaits;
            } else {
                if (args.screenshotOnUnlock && !achievements.unlockShownNow)
                    fprintf(stderr, "[shot] no achievement unlock was shown within %.0f s: capturing anyway\n",
                            kShotUnlockSeconds);
                else if (!args.screenshotOnUnlock && shown < args.screenshotEmuFrames)
                    fprintf(stderr,
                            "[shot] the core showed %llu frame(s) in %u UI frames, wanted %u: capturing anyway\n",
                            (unsigned long long)shown, turns, args.screenshotEmuFrames);
                saveWindowScreenshot(args.screenshot);
                logShotWindows();
                quitRequested = true;
            }
        }

        presentViewports();

        if (glContext)
            guardSwap();
        const uint64_t swapStart = SDL_GetTicksNS();
        SDL_GL_SwapWindow(window);
        const uint64_t swapEnd = SDL_GetTicksNS();
        notePresented(swapEnd);
        traceUi(takeNs, takenSerial, swapStart, swapEnd);
        if (threaded) {
            latchAfterSwap(swapStart, swapEnd);
            displayLockAfterSwap(swapStart, swapEnd);
        } else {
            inlineStepGrid(swapStart, swapEnd);
        }
        perf.lap(Perf::PhaseSwap);
        updateTitle();
        desktopFrame();

        flushSaveRamWhenDue(threaded);
        const bool loaded = hostGameLoaded(host);

        if (threaded) {
            if (!vsyncActive || displayAsleep || swapEnd - swapStart < kBlockingSwapNs)
                presentNap();
            else if (lateLatchOn)
                latchWait();
            waitEndNs = SDL_GetTicksNS();
        } else {
            syncSwapInterval();
            if (!swapInterval) {
                if (!loaded || paused) {
                    SDL_DelayNS(kIdleSleepNs);
                } else if (!inlineClock.behind) {
                    const double period = 1.0 / std::max(host.avInfo.timing.fps, 1.0);
                    const double slack = (period - inlineClock.credit) - (now() - inlineClock.lastStep) - 0.001;
                    if (slack > 0.0005)
                        SDL_DelayNS((uint64_t)(std::min(slack, kMaxInlineSlack) * 1e9));
                }
            }
        }
        perf.lap(Perf::PhasePacing);
        perfSample();
    }

    // After the loop.
    beginQuit();
    if (window && !fullscreen) {
        int width = 0, height = 0;
        if (SDL_GetWindowSize(window, &width, &height) && width > 0 && height > 0) {
            // A forced density made the window that many times larger; the
            // setting keeps the size it was asked for.
            const int32_t density = forcedDensity ? (int32_t)forcedDensity : 1;
            settings.windowWidth = std::max(width / density, kMinWindowWidth);
            settings.windowHeight = std::max(height / density, kMinWindowHeight);
            storeAppSetting(*this, kWindowWidthKey);
            storeAppSetting(*this, kWindowHeightKey);
        }
    }
    if (hostGameLoaded(host))
        flushSaveRamAtQuit();
    tvScriptEnd();
    desktopShutdown();
    library.stop();
    if (args.verbose)
        fprintf(stderr, "[app] audio: queued %.1f ms, ratio %.5f, underruns %llu\n", audio.queuedMs(),
                audio.ratio.load(), (unsigned long long)audio.underruns.load());
    return result;
}

void App::flushSaveRamWhenDue(bool threaded)
{
    if (!settings.autosave || !hostGameLoaded(host) || now() - lastFlush <= kFlushInterval)
        return;
    if (threaded) {
        // Never two at once: a flush still queued is enough.
        if (!flushPending.exchange(true))
            emu.post([this] {
                flushPending.store(false);
                host.flushSaveRam(false);
            });
    } else {
        host.flushSaveRam(false);
    }
    lastFlush = now();
}

void App::flushSaveRamAtQuit()
{
    const int32_t state = emu.state.load();
    const bool threaded = emu.active() || state == EmuThread::StateAbandoned;
    // A failing flush must not keep the settings from being saved and the
    // application from shutting down: it is reported and the end goes on.
    try {
        if (!threaded) {
            host.flushSaveRam(true);
            return;
        }
        if (debug.core.halt().halted) {
            fputs("[emu] the core is still halted at quit; not flushing the save RAM here\n", stderr);
            return;
        }
        if (state == EmuThread::StateAbandoned ||
            !emu.callFor(kQuitFlushLimitMs, [this] { host.flushSaveRam(true); }))
            fputs("[emu] the save RAM flush did not complete within 1 s; going on\n", stderr);
    } catch (const std::exception &e) {
        fprintf(stderr, "[emu] save RAM flush failed: %s\n", e.what());
    } catch (...) {
        fputs("[emu] save RAM flush failed: unknown error\n", stderr);
    }
}

}  // namespace cx
