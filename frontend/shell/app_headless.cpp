// The headless runner: each content file of the command line is opened the
// way a dropped file is, runs a fixed number of frames, and is reported as
// one TIMING line (standard error) and one HASH line (standard output) with
// the checks the command line asks for; loads of the same file are then
// compared with each other. Every failure line goes to standard error.
#include "shell/app.h"
#include "shell/headless.h"
#include "shell/host_reads.h"

#include "host/png_write.h"
#include "input/cheatsheet_ui.h"

#include <SDL3/SDL.h>

#include <stdio.h>

#include <algorithm>

namespace cx {

namespace {

// The rate the interactive loop opens the sound with; the audio output
// rounds it.
constexpr double kHeadlessAudioRate = 48043.6;

// What one load ended with: go on with the next load, or end the run now
// with the code (a failed load, a refused check, a quit).
struct LoadOutcome {
    bool endRun = false;
    int code = 0;
};

LoadOutcome endRun(int code)
{
    return LoadOutcome{true, code};
}

class HeadlessRun
{
public:
    HeadlessRun(App &app, const CliArgs &args) : app(app), args(args) {}

    int run();

private:
    void fail() { code = 1; }
    bool neuro() const { return !args.neuro.empty(); }

    LoadOutcome load(const std::string &entry);
    bool openEntry(const std::string &entry);
    LoadOutcome checkBios();
    bool loadChecks();
    bool cheatsCheckOnCore();
    void takeResult(const std::string &label);
    void dumpFrame();
    LoadOutcome stateRoundTrip();
    void reportResult();
    int quit();

    App &app;
    const CliArgs &args;
    int code = 0;
};

int HeadlessRun::run()
{
    app.audio.open(kHeadlessAudioRate);
    app.applyAudioSettings();
    app.syncEmuFlags();
    if (app.useEmuThread)
        app.startEmuThread();

    std::vector<std::string> loads = args.content;
    if (loads.empty()) {
        if (!args.noContent && args.bootBios.empty()) {
            fputs("headless: no content given\n", stderr);
            return 2;
        }
        loads.emplace_back();
    }

    for (const std::string &entry : loads) {
        const LoadOutcome outcome = load(entry);
        if (outcome.endRun)
            return outcome.code;
    }

    for (const std::string &line : reloadLeakLines(app.headlessResults)) {
        fprintf(stderr, "%s\n", line.c_str());
        fail();
    }
    if (!args.expectHash.empty() && !app.headlessResults.empty()) {
        std::string expected;
        const uint32_t first = app.headlessResults.front().hash;
        if (!expectedHashMatches(first, args.expectHash, expected)) {
            fprintf(stderr, "headless: FAIL frame hash %s, expected %s\n", hashText(first).c_str(), expected.c_str());
            return 1;
        }
    }
    if (code == 0)
        printf("headless: OK (%zu load(s)%s)\n", app.headlessResults.size(),
               app.emu.state.load() == EmuThread::StateRunning ? ", emulation thread" : "");
    fflush(stdout);
    return code;
}

LoadOutcome HeadlessRun::load(const std::string &entry)
{
    const bool biosBoot = entry.empty();
    const std::string label = biosBoot ? std::string("(no content)") : entry;

    // A save folder of its own, so no load starts with save RAM an earlier
    // one wrote, nor with the shared folder another instance uses.
    const uint32_t number = app.headlessLoads++;
    app.paths.savesDir = headlessSavesDir(app.paths.dataDir, app.paths.instance, number);
    SDL_CreateDirectory(app.paths.savesDir.c_str());
    app.host.saveFallbackDir.clear();

    if (biosBoot) {
        const int32_t role = args.bootBios == "cart" ? bios::CartBoot : bios::CdBios;
        const bool booted = app.bootBios(role, std::string());
        if (!booted || !hostGameLoaded(app.host)) {
            fputs("headless: FAIL could not boot the BIOS\n", stderr);
            return endRun(1);
        }
    } else if (!openEntry(entry)) {
        fprintf(stderr, "headless: FAIL could not load %s\n", entry.c_str());
        return endRun(1);
    }

    const LoadOutcome bios = checkBios();
    if (bios.endRun)
        return bios;
    if (app.optionOverrideError) {
        fputs("headless: FAIL an --option override was rejected by the core\n", stderr);
        return endRun(2);
    }
    if (args.printControls)
        printf("%s", controlsOverlayText(app).c_str());
    if (args.expectControlsOverlay >= 0) {
        const bool shown = app.input.overlayState.shown;
        if (shown != (args.expectControlsOverlay == 1)) {
            fprintf(stderr, "headless: FAIL the controls overlay is %s after the load, expected %s\n",
                    shown ? "showing" : "hidden", args.expectControlsOverlay == 1 ? "showing" : "hidden");
            return endRun(1);
        }
    }

    cheatsPump(app);
    app.audioFramesProduced.exchange(0);
    const uint64_t t0 = SDL_GetPerformanceCounter();
    uint64_t coreTicks = 0;
    if (!runLoadFrames(app, args, args.frames, t0, coreTicks))
        return endRun(quit());
    const uint64_t t1 = SDL_GetPerformanceCounter();
    const double frequency = (double)app.perfFrequency;
    fprintf(stderr, "%s\n",
            timingLine(args.frames, (double)(t1 - t0) / frequency, (double)coreTicks / frequency, label).c_str());

    if (!loadChecks())
        fail();
    takeResult(label);
    dumpFrame();
    if (args.stateRoundtrip) {
        const LoadOutcome roundTrip = stateRoundTrip();
        if (roundTrip.endRun)
            return roundTrip;
    }
    reportResult();
    return LoadOutcome{};
}

bool HeadlessRun::openEntry(const std::string &entry)
{
    // The event points at the entry's own characters: they outlive the
    // drain below, which handles the event before this returns.
    SDL_Event drop;
    SDL_zero(drop);
    drop.type = SDL_EVENT_DROP_FILE;
    drop.drop.data = entry.c_str();
    if (!SDL_PushEvent(&drop))
        return false;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        app.handleEvent(event, true);
    return hostGameLoaded(app.host) && app.host.loadedPath() == absolutePath(entry);
}

LoadOutcome HeadlessRun::checkBios()
{
    for (const std::string &entry : args.expectBios) {
        const BiosExpectation expected = parseBiosExpectation(entry);
        const CoreHost::BiosReport &report = app.host.stagedBios(expected.role);
        const std::string actual = biosSourceWord(report);
        const std::string description =
            report.used ? bios::describeStaged(report.source, report.name, report.crc) : std::string("(not staged)");
        const std::string role = bios::roleLabel(expected.role);
        fprintf(stderr, "BIOS %s: %s%s\n", role.c_str(), description.c_str(),
                report.unusable ? "  [a named file was refused]" : "");
        if (actual != expected.source) {
            fprintf(stderr, "headless: FAIL expected the %s from '%s', the core ran '%s'\n", role.c_str(),
                    expected.source.c_str(), actual.c_str());
            return endRun(1);
        }
    }
    return LoadOutcome{};
}

bool HeadlessRun::cheatsCheckOnCore()
{
    // A command the thread did not take (the debugger holds the game) is a
    // check that was not made: a failure.
    return app.emu.submit([this] { return cheatsHeadlessCheck(app, args); }, EmuCommands::App, app.haltGiveUp());
}

// Every check runs even after one failed, so each prints its own lines.
bool HeadlessRun::loadChecks()
{
    bool passed = true;
    if (neuro())
        neuroHeadlessReport(app);
    const int netplay = netplayHeadlessCheck(app, args);
    if (netplay == 1)
        passed = false;
    else if (netplay == 77 && code == 0)
        code = 77;
    if (!args.discSwap.empty() && !app.discSwapHeadlessCheck(args.discSwap))
        passed = false;
    if (!args.discInsert.empty() && !app.discInsertHeadlessCheck(args.discInsert))
        passed = false;
    if (args.expectDiscs > 0 && !app.discListHeadlessCheck(args.expectDiscs))
        passed = false;
    if (!cheatsCheckOnCore())
        passed = false;
    if (!cheatsHeadlessCommunity(app, args))
        passed = false;
    if (!app.achievements.headlessCheck(args))
        passed = false;
    return passed;
}

void HeadlessRun::takeResult(const std::string &label)
{
    const Frame &frame = app.shownFrame();
    App::HeadlessResult result;
    result.label = label;
    result.hash = App::frameHash(frame);
    result.width = frame.width;
    result.height = frame.height;
    result.audioFrames = app.audioFramesProduced.load();
    result.blank = frameBlank(frame);
    result.optionsVisible = app.host.visibleOptionCount();
    const bool live = !app.host.ownerSet() || app.host.onOwner();
    result.optionsTotal = (uint32_t)(live ? app.host.defs.size() : app.host.uiTable().defs.size());
    app.headlessResults.push_back(std::move(result));
}

void HeadlessRun::dumpFrame()
{
    if (args.dumpFrame.empty())
        return;
    const Frame &frame = app.shownFrame();
    if (frame.width == 0 || frame.height == 0 || frame.pixels.size() < (size_t)frame.width * frame.height)
        return;
    const std::string path = args.dumpFrame + "." + std::to_string(app.headlessResults.size() - 1) + ".png";
    // A picture that cannot be written is left out without a word.
    writePngXrgb(path, frame.pixels.data(), frame.width, frame.height);
}

LoadOutcome HeadlessRun::stateRoundTrip()
{
    if (!app.saveState(0, false, EmuThread::GiveUp()) || !fileExists(app.statePath(0)) ||
        !fileExists(app.thumbPath(0))) {
        fputs("headless: FAIL state or thumbnail was not written\n", stderr);
        return endRun(1);
    }
    app.runHeadlessFrames60();
    const uint32_t before = App::frameHash(app.shownFrame());
    if (!app.loadState(0)) {
        fputs("headless: FAIL could not load the state back\n", stderr);
        return endRun(1);
    }
    app.runHeadlessFrames60();
    const uint32_t after = App::frameHash(app.shownFrame());
    printf("STATE roundtrip %08x %08x\n", (unsigned)before, (unsigned)after);
    if (!cheatsCheckOnCore())
        fail();
    if (before != after) {
        fprintf(stderr, "headless: FAIL state restore diverged (%08x vs %08x)\n", (unsigned)before, (unsigned)after);
        fail();
    }
    return LoadOutcome{};
}

void HeadlessRun::reportResult()
{
    const App::HeadlessResult &result = app.headlessResults.back();
    printf("%s\n", hashLine(result).c_str());
    fflush(stdout);
    if (result.width == 0 || result.height == 0) {
        fprintf(stderr, "headless: FAIL %s produced no video frame\n", result.label.c_str());
        fail();
    }
    if (result.blank && !args.allowBlank) {
        fprintf(stderr, "headless: FAIL %s ended on a uniform (blank) frame\n", result.label.c_str());
        fail();
    }
    if (result.audioFrames == 0) {
        fprintf(stderr, "headless: FAIL %s produced no audio\n", result.label.c_str());
        fail();
    }
}

// A quit keeps what earlier loads reported: a failed check still fails the
// run, and a skip still reads as one.
int HeadlessRun::quit()
{
    if (neuro())
        neuroHeadlessReport(app);
    app.beginQuit();
    fputs("headless: quit requested, exiting cleanly\n", stdout);
    fflush(stdout);
    return code;
}

}  // namespace

int App::runHeadless(const CliArgs &args)
{
    HeadlessRun run(*this, args);
    return run.run();
}

}  // namespace cx
