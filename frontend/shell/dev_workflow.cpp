// The homebrew workflow: the debugger can halt the 68000 before the first
// instruction of every load, breakpoints and a watchpoint from the command
// line are armed before the program runs, breakpoints survive a reload and
// follow their symbols to the rebuilt program, and the program reloads by
// itself when its file is rewritten. Also the App's per-frame glue to the
// debug session: synchronising it with the loaded game and hardcore mode,
// the halt-time service of the emulation thread and the silent attachment
// that lets halts caused by a GDB client show in the application.
#include "shell/app.h"

#include "debug/symbols.h"
#include "shell/host_reads.h"

#include <stdio.h>

namespace cx {

namespace {

constexpr double kContentPollSeconds = 0.25;
// Polls after a reload that end with a log line: a second reload of the same
// change would have come by then, so whoever waits for the line can count.
constexpr uint32_t kPollsNotedAfterReload = 8;
constexpr uint64_t kBusEnd = 0x1000000; // the 24-bit bus
constexpr uint32_t kHaltServeMs = 4;
constexpr double kNoteSeconds = 8.0;
constexpr double kFollowedSeconds = 4.0;
constexpr double kRebuiltSeconds = 3.0;

const char kRebuiltNotice[] = "The program was rebuilt - reloading";

// The processors a breakpoint can name.
bool devWorkflowValidTarget(int32_t target)
{
    return target >= 0 && target <= 2;
}

// One --break argument into the plan, or one note about why it cannot be.
void devWorkflowAddBreak(DevDebugger &debugger, App::DebugBoot &plan, const std::string &spec)
{
    BreakSpec parsed;
    std::string error;
    if (!debugger.parseBreak(spec, parsed, error)) {
        plan.notes.push_back("--break " + spec + ": " + error);
        return;
    }
    uint32_t address = 0;
    if (!debugger.symbolsResolve(parsed.location, address)) {
        plan.notes.push_back("--break " + spec + ": no symbol '" + parsed.location + "' (" +
                             debugger.symbolsStatus() + ")");
        return;
    }
    if (!symbolCanBreak(address)) {
        char where[16];
        snprintf(where, sizeof where, "$%06X", address);
        plan.notes.push_back("--break " + spec + ": " + where + " is odd, so it is not an instruction");
        return;
    }
    DebugBreakpoint breakpoint;
    breakpoint.target = devWorkflowValidTarget(parsed.target) ? parsed.target : symbolTarget(address);
    breakpoint.address = address;
    breakpoint.enabled = true;
    debugger.bindSymbol(address, breakpoint.symbol, breakpoint.offset);
    for (const DebugBreakpoint &held : plan.carry.breakpoints)
        if (held.target == breakpoint.target && held.address == breakpoint.address)
            return;
    plan.carry.breakpoints.push_back(breakpoint);
}

// The --watch argument into the plan, or one note.
void devWorkflowSetWatch(DevDebugger &debugger, App::DebugBoot &plan, const std::string &spec)
{
    WatchSpec parsed;
    std::string error;
    if (!debugger.parseWatch(spec, parsed, error)) {
        plan.notes.push_back("--watch " + spec + ": " + error);
        return;
    }
    uint32_t address = 0;
    if (!debugger.symbolsResolve(parsed.location, address)) {
        plan.notes.push_back("--watch " + spec + ": no symbol '" + parsed.location + "' (" +
                             debugger.symbolsStatus() + ")");
        return;
    }
    if ((uint64_t)address + parsed.length > kBusEnd) {
        plan.notes.push_back("--watch " + spec + ": the range runs off the 24-bit bus");
        return;
    }
    DebugCarry &carry = plan.carry;
    carry.watchOn = true;
    carry.watchAddress = address;
    carry.watchLength = parsed.length;
    carry.watchAccess = parsed.access;
    int32_t offset = 0;
    debugger.bindSymbol(address, carry.watchSymbol, offset);
    carry.watchOffset = (uint32_t)offset;
}

}  // namespace

DevDebugger &App::devDebugger()
{
    return *devFlow.debugger;
}

App::DebugBoot App::planDebugBoot(const std::string &path)
{
    DevDebugger &debugger = devDebugger();
    DebugBoot plan;
    host.noteWaitingRead("loadedPath");
    plan.sameContent = !path.empty() && hostGameLoaded(host) && host.loadedPath() == path;
    // A rebuilt program's symbols are read afresh at their next use.
    debugger.symbolsSetContent(path);

    // Hardcore mode keeps the debugger away; the specs wait for a load
    // without it.
    if (debug.hardcore || achievements.hardcoreNextGame())
        return plan;

    if (plan.sameContent) {
        plan.carry = debugger.carry();
        debug.reloading = true;
    }
    // The command line's specs apply to the first program; a BIOS-only boot
    // leaves them for the program after it.
    if (devFlow.arm && !path.empty()) {
        devFlow.arm = false;
        debugger.symbolsEnsure();
        for (const std::string &spec : devFlow.breaks)
            devWorkflowAddBreak(debugger, plan, spec);
        if (!devFlow.watch.empty())
            devWorkflowSetWatch(debugger, plan, devFlow.watch);
    }
    if (plan.sameContent && (!plan.carry.breakpoints.empty() || plan.carry.watchOn) && debugger.symbolsEnsure())
        plan.rebound = debugger.rebind(plan.carry);

    plan.breakAtStart = devFlow.breakAtBoot;
    plan.arm = plan.breakAtStart || !plan.carry.breakpoints.empty() || plan.carry.watchOn;
    return plan;
}

void App::armDebugBootOnCore(DebugBoot &plan)
{
    if (!plan.arm)
        return;
    plan.armed = devDebugger().armOnCore(plan.carry, plan.breakAtStart);
    if (!plan.armed) {
        fputs("[debug] the core refused the debugger: nothing armed for this load\n", stderr);
        return;
    }
    const size_t count = plan.carry.breakpoints.size();
    fprintf(stderr, "[debug] armed before the first instruction: %zu breakpoint%s%s%s\n", count,
            count == 1 ? "" : "s", plan.carry.watchOn ? ", the watchpoint" : "",
            plan.breakAtStart ? ", break at start" : "");
}

void App::finishDebugBoot(const DebugBoot &plan, bool loaded, const std::string &path)
{
    DevDebugger &debugger = devDebugger();
    for (const std::string &note : plan.notes) {
        fprintf(stderr, "[debug] %s\n", note.c_str());
        toast(note, kNoteSeconds, 3);
    }
    if (!loaded) {
        // Nothing of the plan reaches the session; the watch stays.
        debug.reloading = false;
        return;
    }
    if (plan.arm)
        debugger.adopt(plan.carry, plan.armed);
    else
        debugger.syncCore();
    debug.reloading = false;
    if (plan.rebound > 0) {
        char text[96];
        snprintf(text, sizeof text, "%d breakpoint%s followed %s to the new build", (int)plan.rebound,
                 plan.rebound == 1 ? "" : "s", plan.rebound == 1 ? "its symbol" : "their symbols");
        toast(text, kFollowedSeconds, 1);
    }
    devFlow.reloadPending = false;
    // The watched file follows the loaded program whatever the setting, so
    // switching reload on change on later needs no new open.
    if (!path.empty())
        devFlow.contentWatch.watch(path, stampFile(path));
    else
        devFlow.contentWatch.clear();
}

void App::setBreakAtBoot(bool on)
{
    devFlow.breakAtBoot = on;
    storeAppSetting(*this, kBreakAtBootKey);
    saveConfig();
}

void App::setReloadOnChange(bool on)
{
    devFlow.reloadOnChange = on;
    storeAppSetting(*this, kReloadOnChangeKey);
    saveConfig();
    if (!on)
        return;
    // Only changes from now on count.
    host.noteWaitingRead("loadedPath");
    const std::string path = host.loadedPath();
    if (hostGameLoaded(host) && !path.empty())
        devFlow.contentWatch.watch(path, stampFile(path));
}

bool App::toolsAllowedNextGame() const
{
    return !debug.hardcore && !achievements.hardcoreNextGame();
}

void App::attachGdbHostOnCore()
{
    if (!host.isLoaded() || !gdbStubEnabled.load())
        return;
    DevDebugger &debugger = devDebugger();
    if (!debugger.tableGiven() || debugger.coreAttached())
        return;
    // Attaching arms nothing and does not halt: the core only reports the
    // halts a GDB client causes, so that the interface shows them.
    if (debugger.attachCore())
        fputs("[debug] gdb host attached (silent): halts are visible to the app\n", stderr);
}

void App::haltWait()
{
    emu.serveDebugLane(kHaltServeMs);
    if (debug.views.pending(debug.viewSerial.load()))
        fillDebugViews();
}

void App::fillDebugViews()
{
    debug.fillViews();
}

void App::syncHardcoreLock()
{
    const bool next = achievements.hardcoreNextGame();
    sessionHardcore.exchange(next);
    hardcoreNextGame.exchange(next);
}

void App::syncDebug()
{
    DevDebugger &debugger = devDebugger();
    debugger.syncCore();
    // Without a running thread the debugger's frame-end work falls to this
    // thread, but never from inside a frame (a halted frame's UI turn).
    const int32_t state = emu.state.load();
    if (state != EmuThread::StateRunning && state != EmuThread::StateStopping && !host.noteOffOwner("inFrame") &&
        !host.inFrame())
        debugger.frameEnded();
    debugger.syncHalt();
    const bool loaded = hostGameLoaded(host);
    debugger.setContentLoaded(loaded);
    syncHardcoreLock();
    debugger.setHardcore(achievements.hardcoreActive());
    debugger.tick(now(), loaded && !paused && !debug.halted);
    debugger.wakeViews();
}

void App::pollContentChange()
{
    if (!devFlow.reloadOnChange)
        return;
    if (!hostGameLoaded(host) || devFlow.contentWatch.path().empty())
        return;
    // With the thread running a halt does not count: the reload releases it
    // on the way.
    const int32_t state = emu.state.load();
    const bool threaded = state == EmuThread::StateRunning || state == EmuThread::StateStopping;
    const bool halted = debug.halted && !threaded;
    // Inline, the UI turns of a halted frame run inside the core's frame: a
    // load from there would run inside it, so the reload waits for the
    // frame's end in any case.
    const bool insideFrame = !threaded && !host.noteOffOwner("inFrame") && host.inFrame();
    const std::string watched = devFlow.contentWatch.path();

    if (devFlow.reloadPending) {
        if (halted || insideFrame)
            return;
    } else {
        const double t = now();
        if (t < devFlow.nextPoll)
            return;
        devFlow.nextPoll = t + kContentPollSeconds;
        const bool changed = devFlow.contentWatch.poll(stampFile(watched));
        if (!changed && devFlow.pollsAfterReload >= 0 &&
            (uint32_t)++devFlow.pollsAfterReload == kPollsNotedAfterReload) {
            fprintf(stderr, "[debug] %s polled %u times since the reload\n", watched.c_str(),
                    kPollsNotedAfterReload);
            devFlow.pollsAfterReload = -1;
        }
        if (!changed)
            return;
        devFlow.pollsAfterReload = 0;
        fprintf(stderr, "[debug] %s changed on disk: reloading\n", watched.c_str());
        if (halted || insideFrame) {
            devFlow.reloadPending = true;
            if (halted) {
                devDebugger().releaseHalt();
                toast(kRebuiltNotice, kRebuiltSeconds, 1);
            }
            return;
        }
    }

    devFlow.reloadPending = false;
    host.noteWaitingRead("loadedPath");
    if (host.loadedPath() == watched)
        reloadContent();
    devDebugger().rearmBreakpoints();
}

}  // namespace cx
