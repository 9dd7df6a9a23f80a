// The debugger session: the bridge to the core's debugger table with the halt
// record the emulation thread and the interface share, the view slots,
// breakpoints and the watchpoint that survive reloads, and the tool windows.
// The session's own commands and tools are not in this build yet: they
// count their calls and answer "nothing there".
#pragma once

#include "debug/debug_core.h"
#include "debug/debug_views.h"
#include "debug/symbols.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace cx {

struct DebugBreakpoint {
    int32_t target = 0;   // 0 68000, 1 GPU, 2 DSP
    uint32_t address = 0; // 24-bit
    bool enabled = true;
    std::string symbol;
    int32_t offset = 0;
};

// Breakpoints and the watchpoint carried across a reload.
struct DebugCarry {
    std::vector<DebugBreakpoint> breakpoints;
    bool watchOn = false;
    uint32_t watchAddress = 0; // 24-bit
    uint32_t watchLength = 0;
    uint32_t watchAccess = 0;
    std::string watchSymbol;
    uint32_t watchOffset = 0;
};

struct BreakSpec {
    int32_t target = -1; // -1 when no processor prefix was given
    std::string location;
};

struct WatchSpec {
    std::string location;
    uint32_t length = 1;
    uint32_t access = 0;
};

// A registered debugger tool; any operation may be absent.
struct DebugTool {
    std::string id;
    std::string label; // the menu label
    std::function<void()> open;
    std::function<bool()> isOpen;
    std::function<void()> toggle;
    bool needsHalt = false; // toggles only while the game is halted
};

class DebugSession
{
public:
    DebugCore core;
    DebugViews views;
    SymbolStore symbols;

    // Hooks the application installs.
    std::function<void(std::function<void()>)> callCoreHook;
    std::function<void(std::function<void()>)> postCoreHook;
    // The bridge's own hooks under the session's names: one interface frame
    // when no wait step is installed, the wait step that runs on the
    // emulation thread while the core is halted inside a frame, and the
    // test that ends a halt because the program quits.
    std::function<void()> &haltedFrameHook = core.waitFallback;
    std::function<void()> &haltServeHook = core.wait;
    std::function<bool()> &quitTest = core.abort;
    std::vector<HaltListener> haltListeners;
    std::vector<ResumeListener> resumeListeners;

    // The debugger holds the game halted.
    bool halted = false;
    uint64_t haltEpoch = 0;
    bool contentLoaded = false;
    bool hardcore = false;
    bool reloading = false;
    // The core's debugger table is attached.
    bool tableAttached = false;
    std::atomic<uint64_t> viewSerial{0};
    // Resynchronisations asked for (syncCore calls).
    uint32_t syncCoreCalls = 0;
    // The tools in registration order.
    std::vector<DebugTool> tools;
    // Calls that would reach the core's debugger, counted until it is
    // built; some come from the thread that runs the core.
    std::atomic<uint32_t> rearmCalls{0};
    std::atomic<uint32_t> resumeCalls{0};
    std::atomic<uint32_t> stepCalls{0};
    std::atomic<uint32_t> breakNowCalls{0};
    std::atomic<uint32_t> detachCalls{0};

    // The debugger can be used: the core handed over its table, a game runs
    // and hardcore mode does not lock it.
    bool usable() const { return tableAttached && contentLoaded && !hardcore; }

    // The core's table handed over (null: its session stopped); runs on the
    // thread that owns the core.
    void onCoreIface(const cx_debug_iface *table);
    void syncCore();
    void syncHalt();
    void registerPlaceholderTools();
    // The registered tool with that id, or null.
    DebugTool *findTool(const std::string &id);
    void step();
    void resume();
    void breakNow(int processor);
    void releaseHalt();
    void detach();
    // Fills the stale view slots for viewSerial, on the thread that runs
    // the core.
    void fillViews();
    void rearmBreakpoints();
    void armBootHaltOnCore();
    void setContentLoaded(bool loaded);
    void setHardcore(bool on);
    void tick(double seconds, bool live);
    void wakeViews();
    DebugCarry carry() const;
    void bindSymbol(uint32_t address, std::string &symbol, int32_t &offset);
    // Moves symbol-bound breakpoints to their symbols' current addresses;
    // the count of breakpoints that moved.
    int rebind(DebugCarry &carry) const;
    // False when the debugger cannot attach to the core.
    bool armOnCore(const DebugCarry &carry, bool breakAtStart);
    void adopt(const DebugCarry &carry, bool armed);
};

// "breakpoint" 1, "step" 2, "break" 3, "watchpoint" 4, else empty.
std::string dbgReasonName(int32_t reason);
// "68000" 0, "GPU" 1, "DSP" 2, else "?".
std::string dbgTargetName(int32_t target);
// Opens a tool window by id; false for an id it does not know.
bool openDebugWindow(DebugSession &session, const std::string &id);
// "[68k:|gpu:|dsp:]ADDRESS|SYMBOL[+OFFSET]"; false with the reason in error.
bool parseBreakSpec(const std::string &text, BreakSpec &spec, std::string &error);
// "ADDRESS|SYMBOL[:LENGTH][:r|w|rw]"; false with the reason in error.
bool parseWatchSpec(const std::string &text, WatchSpec &spec, std::string &error);

}  // namespace cx
