// A TV script without a window: the runner owns the loop, runs the core
// inline on this thread at one frame per 16 ms of wall time while a game
// runs, and the exit code tells whether every line passed. The game library
// runs as in the window (without pictures), and the first line waits for its
// first scan, so that scripts can drive the screens that show games.
#include "tv/tv_script.h"

#include "shell/cli.h"
#include "shell/headless.h"
#include "shell/host_reads.h"

#include <SDL3/SDL.h>

#include <stdio.h>

namespace cx {

namespace {

constexpr double kScriptAudioRate = 48043.6;
constexpr uint64_t kScriptFrameMs = 15;        // a frame once more than this has passed
constexpr uint64_t kScriptSettleFrameMs = 16;  // --frames counts units of this
constexpr uint64_t kScriptAudioClearEvery = 16; // frames 15, 31, 47 ... empty the sound queue

class HeadlessScript
{
public:
    explicit HeadlessScript(App &app) : app(app) {}

    // The first scan of the library has ended; false after 120 s (or on a
    // quit signal).
    bool waitForLibrary()
    {
        const uint64_t start = SDL_GetTicks();
        while (app.library.scanning.load()) {
            if (SDL_GetTicks() - start >= kTvScriptLibraryWaitMs || g_signalQuit.load())
                return false;
            app.library.pump();
            SDL_Delay(1);
        }
        app.library.pump();
        return true;
    }

    // One turn of the loop: events, the input step and, when due, a frame.
    void tick()
    {
        app.library.pump();
        tvScriptInputFrame(app);
        const uint64_t now = SDL_GetTicks();
        if (now - last <= kScriptFrameMs)
            return;
        if (hostGameLoaded(app.host) && !app.paused && !app.debug.halted) {
            ++frames;
            app.audio.update(true);
            app.host.runFrame();
            app.achievements.afterFrame();
            app.achievements.pump();
            // Nobody plays the sound of a headless run: the queue must not grow.
            if (frames % kScriptAudioClearEvery == kScriptAudioClearEvery - 1)
                app.audio.clear();
            printCoreMessages(app);
        }
        last = now;
    }

    App &app;
    uint64_t last = SDL_GetTicks();
    uint64_t frames = 0;
};

}  // namespace

int App::runTvScript(const CliArgs &args)
{
    audio.open(kScriptAudioRate);
    applyAudioSettings();
    if (!tvScriptBegin(args, false))
        return 1;

    HeadlessScript loop(*this);
    library.start(paths, config, false);
    if (!loop.waitForLibrary()) {
        if (!g_signalQuit.load())
            fprintf(stderr, "headless: FAIL tv script: %s\n", kTvScriptLibraryLate);
        tvScriptEnd();
        library.stop();
        return 1;
    }
    // The script's clock starts once the library is ready.
    tvScriptRun->lastStepTicks = SDL_GetTicks();
    loop.last = SDL_GetTicks();

    int rc = tvScriptStep();
    while (rc == 0 && !g_signalQuit.load()) {
        loop.tick();
        SDL_Delay(1);
        rc = tvScriptStep();
    }
    if (rc != 1) {
        if (rc == 0)
            fputs("headless: quit requested, exiting cleanly\n", stdout);
        tvScriptEnd();
        library.stop();
        return 1;
    }

    const uint64_t settleMs = (uint64_t)args.frames * kScriptSettleFrameMs;
    const uint64_t settleStart = SDL_GetTicks();
    while (SDL_GetTicks() - settleStart < settleMs && !g_signalQuit.load()) {
        loop.tick();
        SDL_Delay(1);
    }
    const size_t lines = tvScriptRun->lines.size();
    const uint32_t expects = tvScriptRun->expects;
    tvScriptEnd();
    library.stop();
    printf("headless: OK (tv script: %zu line(s), %u expect(s))\n", lines, expects);
    fflush(stdout);
    return 0;
}

}  // namespace cx
