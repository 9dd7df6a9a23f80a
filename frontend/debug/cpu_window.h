// The CPU debugger window's state and the decisions it takes without
// drawing: listing placement, wheel handling, column cutting, status and
// watch texts, the start-up hook's value, and the actions on the state
// (register writes, breakpoint toggles, jumps, the halt and close
// listeners). cpu_ui.cpp and cpu_listing.cpp draw with them. Interface
// thread only.
#pragma once

#include "debug/cpu_ui.h"
#include "debug/cpu_view.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cx {

// One processor's tab.
struct CpuTabState {
    uint32_t top = 0;
    bool topKnown = false; // false: the listing is placed around the PC
    bool followPc = true;
    bool hasCursor = false;
    uint32_t cursor = 0;
    float wheelAcc = 0.0f;
    int pendingScroll = 0; // wheel rows upwards not applied yet
    int listingRev = 0;
    int rows = 24;
    uint32_t navGen = 0; // bumped by every move that is not a navigation result
    uint32_t lastPlacedPc = 0xFFFFFFFFu;
    char gotoText[64] = {};
    std::vector<DisasmLine> listing;
    cx_debug_regs regs = {}, prevRegs = {};
    bool regsValid = false, prevValid = false;
};

struct CpuWindowState {
    bool open = false;
    int activeTab = 0;
    int requestTab = -1;
    CpuTabState tabs[3];
    std::unique_ptr<cpuview::CpuControl> control;
    cpuview::CpuFeed feed;
    cpuview::DisasmNav nav;
    uint64_t viewsEpoch = ~uint64_t(0);
    std::string status;
    bool statusIsError = false;
    bool registered = false;
    DebugSession *session = nullptr; // the session the listeners were given to
    char watchText[64] = {};
    int watchLenIndex = 1;
    int watchKindIndex = 0;
    // The start-up hook: read once, counted over usable frames.
    bool devRead = false, devFired = false;
    std::string devValue;
    int devFrames = 0;
};

// The one window of the program.
CpuWindowState &cpuWindow();
// A fresh state (tests: the window lives for the whole program).
void cpuWindowReset();

struct CpuWatchChoice {
    const char *label;
    uint32_t value;
};
extern const CpuWatchChoice kCpuWatchLengths[7];
extern const CpuWatchChoice kCpuWatchKinds[3];

// ---- Pure decisions ----

// "GPU *###t1" for the halted processor's tab, "GPU###t1" otherwise.
std::string cpuTabLabel(int target, bool haltedHere);
// Rows that fit the listing's height, at least 4.
int cpuListingRows(float availHeight, float pitch);
// Instructions above the PC when a follow placement puts it back in view.
int cpuFollowBack(float availHeight, float pitch, int rows);
// The PC is the address of one of the first rows - 1 rows of the listing.
bool cpuPcInView(const std::vector<DisasmLine> &listing, int rows, uint32_t pc);
// Whole rows of a wheel movement (3 per notch, upwards positive); the rest
// stays in acc.
int cpuWheelSteps(float wheel, float &acc);
// Applies whole wheel rows to a tab whose top is known; wheelJobPending: a
// wheel job of this processor is in flight.
void cpuApplyWheel(CpuTabState &tab, int steps, bool wheelJobPending);
// The bytes column: at most 14 characters then "..".
std::string cpuBytesColumn(const std::string &bytes);
// The symbol column: "name:", cut to 14 characters and ".." past 16.
std::string cpuSymbolColumn(const std::string &name);
// "Halts when the 68000 reads $001000  (1 byte)".
std::string cpuWatchSummary(const DebugWatch &watch);
// The running banner's line for a processor with a break pending.
std::string cpuBreakArmedText(int target, bool stoppedRisc);
// The step button's label and tooltip on tab target while halted on halted
// (-1 while running); asleep: the halted 68000 sleeps after STOP.
std::string cpuStepLabel(int target, int halted);
std::string cpuStepTooltip(int target, int halted, bool asleep = false);

// What CX_CPU_DEV asks for.
struct CpuDevHook {
    int target = 0;
    std::vector<uint32_t> breakpoints;
};
CpuDevHook parseCpuDevHook(const std::string &value);

// ---- Actions on the window state ----

// Moves the tab's listing to the address and selects it there.
void cpuJumpTab(CpuTabState &tab, uint32_t address);
// Resets every tab when the session's view epoch moved.
void cpuEpochCheck(DebugSession &session);
// Writes a register while halted and reports it in the status.
bool cpuSetReg(DebugSession &session, int target, int index, uint32_t value, const std::string &name);
void toggleBp(DebugSession &session, int target, uint32_t address);
// Go to on the active tab: false (with the status) when the text is no
// address.
bool cpuGoTo(DebugSession &session, CpuTabState &tab, const std::string &text);
// The watch row's Set.
bool cpuSetWatch(DebugSession &session);
cpuview::CpuControl &cpuControl(DebugSession &session);
void cpuOnHalt(DebugSession &session, int32_t target, uint32_t address, int32_t reason);
void cpuOnClose(DebugSession &session, const std::string &reason);
// Counts a usable frame and fires the start-up hook on the 90th.
void cpuDevFrame(DebugSession &session, const char *value);

}  // namespace cx
