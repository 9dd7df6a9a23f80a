// The debugger session: the interface's one road to the core's debugger.
// Every core call runs as a job on the emulation thread (inline without the
// hooks); the session keeps its breakpoints and single watchpoint in step
// with the core, tells its own halts from a GDB client's and carries
// breakpoints to their symbols when a rebuilt program is reloaded.
#pragma once

#include "debug/debug_core.h"
#include "debug/debug_specs.h"
#include "debug/debug_tool_names.h"
#include "debug/debug_views.h"
#include "debug/gdb_stub_status.h"
#include "debug/symbols.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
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
    uint32_t watchLength = 1;
    uint32_t watchAccess = 1; // 1 write, 2 read, 3 both
    std::string watchSymbol;
    uint32_t watchOffset = 0;
};

// One entry of the Tools menu; any hook may be absent. An entry without
// toggle is listed but cannot be opened.
struct DebugTool {
    std::string id;
    std::string label;    // the menu label
    std::string shortcut; // shown beside the label only; empty for none
    std::function<bool()> isOpen;
    std::function<void()> toggle;
    bool needsHalt = false; // toggles only while the game is halted
    // Called in every interface frame, open or not.
    std::function<void()> draw;
};

class DebugSession;

// A tool module: its set-up runs once when it is added, its draw in every
// interface frame.
struct DebugProvider {
    std::function<void(DebugSession &)> setup;
    std::function<void(DebugSession &)> draw;
};

// Why a usable debugger still refuses a tool that needs a halt.
extern const char kBreakFirstText[];
// The notice of a Continue from the program while a gdb client is attached:
// the client still thinks the game halted.
extern const char kGdbStillHaltedText[];

// The reasons the session's close listeners are called with; a listener
// compares the reason it is given with these (reason == kCloseReload).
extern const char kCloseReload[];   // a debug boot brought a new core table
extern const char kCloseNoCore[];   // the core's table went or changed
extern const char kCloseClosed[];   // the game was closed
extern const char kCloseHardcore[]; // hardcore mode started

// One value asked of the emulation thread without waiting for it. The state
// is shared with the posted job, so either may outlive the other.
template <typename T>
class CoreJob
{
public:
    struct State {
        std::mutex mutex;
        bool ready = false;
        T value{};
        int32_t inFlight = 0;
    };

    // Posts fn(table) unless a job is still outstanding; false then.
    template <typename Fn>
    bool submit(DebugSession &session, Fn fn);
    // Moves a ready value out; false while none is ready.
    bool take(T &out)
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->ready)
            return false;
        out = std::move(state_->value);
        state_->ready = false;
        return true;
    }
    bool busy() const
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->inFlight > 0;
    }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The single watch window.
struct DebugWatch {
    bool on = false;
    uint32_t address = 0;
    uint32_t length = 1;
    uint32_t kind = 1;
    std::string symbol;
    uint32_t offset = 0;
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
    // Tools close with one of the reasons kCloseReload, kCloseNoCore,
    // kCloseClosed and kCloseHardcore.
    std::vector<std::function<void(const std::string &)>> closeListeners;
    // Halts at (target, pc) it accepts count as the session's own.
    std::function<bool(int32_t target, uint32_t pc)> breakpointFilter;
    // Writes may reach register spaces (poke flags 1, else 0).
    bool allowRegisterWrites = false;
    // The bridge's own hooks under the session's names: one interface frame
    // when no wait step is installed, the wait step that runs on the
    // emulation thread while the core is halted inside a frame, and the
    // test that ends a halt because the program quits.
    std::function<void()> &haltedFrameHook = core.waitFallback;
    std::function<void()> &haltServeHook = core.wait;
    std::function<bool()> &quitTest = core.abort;
    std::vector<HaltListener> haltListeners;
    std::vector<ResumeListener> resumeListeners;
    // Shows a notice to the user (the application's toast); optional.
    std::function<void(const std::string &)> notice;

    // The halt as the interface last saw it; halted and haltEpoch mirror it
    // for the application's readers.
    DebugHalt shown;
    bool halted = false;
    uint64_t haltEpoch = 0;
    bool contentLoaded = false;
    bool hardcore = false;
    // The application plans a debug boot: a new table closes tools with
    // "reload" instead of "no core".
    bool reloading = false;
    // A debugger table is present (written when the core's table changes).
    bool tableAttached = false;
    uint64_t seenGeneration = 0;
    bool hadCore = false;
    std::atomic<bool> fillInFlight{false};
    bool sessionAttached = false;
    bool foreignHalt = false;
    // The core's GDB stub as it last reported itself.
    GdbStubStatus gdbStub;
    bool ownRequestPending = false;
    // releaseHalt took the core's breakpoints off until rearmBreakpoints.
    bool released = false;
    std::atomic<int32_t> releasesInFlight{0};
    // No two entries on one target and address.
    std::vector<DebugBreakpoint> breakpoints;
    DebugWatch watch;
    std::vector<cx_debug_region> regionCache;
    // The serial the view slots are filled for; every change a view can
    // see advances it.
    std::atomic<uint64_t> viewSerial{1};
    double lastTick = -1.0;
    int32_t lastError = 0;
    // The tools in menu order, and the modules that draw them.
    std::vector<DebugTool> tools;
    std::vector<DebugProvider> providers;

    // The debugger can be used: the core handed over its table, a game runs
    // and hardcore mode does not lock it.
    bool usable() const { return tableAttached && contentLoaded && !hardcore; }
    // The tool may be opened or closed now: the debugger is usable, the tool
    // has a toggle, and a tool that needs a halt finds the game halted.
    bool toolAllowed(const DebugTool &tool) const { return usable() && tool.toggle && (!tool.needsHalt || halted); }

    // The core's table handed over (null: its session stopped); runs on the
    // thread that owns the core.
    DebugSession() = default;
    DebugSession(const DebugSession &) = delete;
    DebugSession &operator=(const DebugSession &) = delete;

    // Runs the job on the emulation thread and waits; inline without the hook.
    void callCore(const std::function<void()> &job) const;
    // Posts the job and returns; inline without the hook.
    void postCore(std::function<void()> job);

    void onCoreIface(const cx_debug_iface *table);
    // onCoreIface followed by syncCore.
    void setIface(const cx_debug_iface *table);
    // Interface thread, every frame: acts on a new or absent table.
    void syncCore();
    void setContentLoaded(bool loaded);
    void setHardcore(bool on);
    // Why the debugger cannot be used, or empty.
    std::string disabledReason() const;
    void closeAllTools(const std::string &reason);

    bool attach();
    // Detaches, forgetting the breakpoints and the watchpoint.
    void detach();
    // Interface thread, every frame: follows the bridge's halt record.
    void syncHalt();
    bool haltLive() const;
    void dropHalt();
    // Resumes the shown halt; while a gdb client is attached (it holds every
    // halt, whatever caused it) also shows kGdbStillHaltedText through
    // notice.
    void resume();
    void step();
    void breakNow(int target);
    // Resumes a halt with the core's breakpoints off until rearmBreakpoints.
    void releaseHalt();
    void postRelease(std::vector<DebugBreakpoint> list, bool detach);
    void rearmBreakpoints();

    bool addBreakpoint(int32_t target, uint32_t address);
    void removeBreakpoint(int32_t target, uint32_t address);
    void setBreakpointEnabled(int32_t target, uint32_t address, bool on);
    // Removes (false) or adds (addBreakpoint's answer).
    bool toggleBreakpoint(int32_t target, uint32_t address);
    bool hasBreakpoint(int32_t target, uint32_t address) const;
    std::vector<DebugBreakpoint> enabledBreakpoints() const;
    void clearBreakpoints();
    // Empties the list without touching the core.
    void clearBreakpointList();
    bool setWatch(uint32_t address, uint32_t length, uint32_t kind);
    void clearWatch();

    DebugCarry carry() const;
    // Moves symbol-bound entries to their symbols' current addresses; the
    // count of entries that moved.
    int rebind(DebugCarry &carry) const;
    // Emulation thread, after a load and before its first frame; false when
    // the core refused the debugger (nothing armed).
    bool armOnCore(const DebugCarry &carry, bool bootHalt);
    void armBootHaltOnCore();
    // Interface thread, after the load: takes the carried entries.
    void adopt(const DebugCarry &carry, bool armed);
    void bindSymbol(uint32_t address, std::string &symbol, int32_t &offset);
    // "", "name" or "name+$10".
    static std::string boundName(const std::string &name, int32_t offset);

    const std::vector<cx_debug_region> &regions();
    bool read(uint32_t address, std::vector<uint8_t> &out, uint32_t length);
    bool readU(uint32_t address, uint32_t size, uint32_t &value);
    int32_t poke(uint32_t address, const uint8_t *bytes, uint32_t length);
    int32_t pokeU(uint32_t address, uint32_t size, uint32_t value);
    static std::string errorText(int32_t code);
    bool getRegsNow(int target, cx_debug_regs &regs);
    bool setReg(int target, int index, uint32_t value);
    bool buildCryTable(std::vector<uint32_t> &out);
    void opSnapshotArm();
    void blitLogEnable(bool on);
    int texReplaceReload();

    // Fills the stale view slots for viewSerial, on the thread that runs
    // the core.
    void fillViews();
    // Keeps at most one fill job in flight.
    void wakeViews();
    // Live views refresh at most ten times a second, and once more on a pause.
    void tick(double now, bool live);

    // Replaces every field of the entry with the tool's id in place, or
    // appends the tool.
    void registerTool(const DebugTool &tool);
    // Sets the menu order before the tools register: appends an entry with
    // kTools' id and label and no hooks for each tool not registered yet.
    void registerPlaceholderTools();
    // The registered tool with exactly that id, or null.
    DebugTool *findTool(const std::string &id);
    // Appends the provider and runs its set-up.
    void addProvider(const DebugProvider &provider);
    // Once per interface frame: every provider's draw, then every tool's.
    // Both passes run over copies, so a hook may register tools meanwhile.
    void drawTools();

private:
    void setShown(const DebugHalt &halt);
    void resetWatch() { watch = DebugWatch(); }
    bool ownHalt(const DebugHalt &halt);
    // Offers the verdict for the shown halt; whether it could.
    bool offerForShown(int code);
};

template <typename T>
template <typename Fn>
bool CoreJob<T>::submit(DebugSession &session, Fn fn)
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->inFlight > 0)
            return false;
        ++state_->inFlight;
    }
    std::shared_ptr<State> state = state_;
    DebugCore *core = &session.core;
    session.postCore([state, core, fn] {
        T value = fn(core->table());
        std::lock_guard<std::mutex> lock(state->mutex);
        state->value = std::move(value);
        state->ready = true;
        --state->inFlight;
    });
    return true;
}

// "breakpoint" 1, "step" 2, "break" 3, "watchpoint" 4, else empty.
std::string dbgReasonName(int32_t reason);
// "68000" 0, "GPU" 1, "DSP" 2, else "?".
std::string dbgTargetName(int32_t target);
// What a halt of the 68000 says of its sleep after STOP ("The 68000 sleeps
// after STOP #$2700; halted between instructions", or how a step begun
// asleep ended); empty for any other halt.
std::string dbgSleepText(const DebugHalt &halt);

}  // namespace cx
