// A debugger table for the front-end's tests, shaped like the core's: every
// slot filled in over a small memory, scripted registers, disassembly lines,
// an object snapshot and a blitter log, with counters of what was called.
// Its size field can be lowered to stand for an older core. The scripted
// core hands it over like the real core hands its own:
//
//   fakedebug::reset();
//   scripted::script().debugTable = &fakedebug::state().table;
//
// Slots are plain functions, so the state is one per process; counters that
// a second thread reads are atomic.
#pragma once

#include "debug/cxdebug.h"
#include "tests/support/bounded_wait.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fakedebug {

struct State {
    cx_debug_iface table = {};
    // Bus bytes from address 0; peek and poke outside them answer -1.
    std::vector<uint8_t> memory;
    // Runs inside peek before it copies (a test may block there).
    std::function<void()> onPeek;
    std::atomic<int> peekCalls{0};

    cx_debug_regs regs[3] = {};
    int regsAnswer = 1;

    // disasm_risc's lines by address: text and length; other addresses
    // cannot be decoded.
    std::map<uint32_t, std::pair<std::string, uint32_t>> lines;

    int attachAnswer = 1;
    std::atomic<int> attachCalls{0};
    std::atomic<int> detachCalls{0};
    cx_debug_host host = {};
    std::atomic<bool> attached{false};
    std::set<std::pair<uint32_t, uint32_t>> breakpoints; // target, address; emptied by detach
    int breakAnswer = 1; // 0: break_set refuses
    std::atomic<int> breakSetCalls{0};
    int regionCount = 1; // regions answered before the first refusal
    // When not empty, the regions answered instead of the one over memory.
    std::vector<cx_debug_region> regions;
    // cry_to_rgb answers (word AND cryMask) x 3, so a mask makes words share
    // a colour.
    uint32_t cryMask = 0xFFFFFFFFu;
    std::atomic<int> pokeCalls{0};
    uint32_t lastPokeFlags = 0xFFFFFFFFu;
    std::atomic<int> haltNextCalls{0};

    std::atomic<int> opArmCalls{0};
    int opAnswer = -1; // op_get's count; records from ops
    std::vector<cx_debug_op_obj> ops;
    uint32_t opLine = 0;

    uint32_t blitHead = 0;
    std::set<uint32_t> blitsRefused;
    // blit_enable's calls, switching on and off.
    std::atomic<int> blitOnCalls{0};
    std::atomic<int> blitOffCalls{0};

    int texAnswer = 7;
    std::atomic<int> texCalls{0};
    std::atomic<uint32_t> frame{0};
    std::atomic<int> haltReason{1};
    int watchAnswer = 1;
    std::atomic<int> watchCalls{0};
    // The window the core watches (watch_set accepted, not cleared since).
    bool watchOn = false;
    uint32_t watchAddress = 0, watchLength = 0, watchKind = 0;
    // video_mode's answer: the stored VMODE (16-bit CRY after a reset), or
    // a negative code.
    int videoMode = 0x06C1;
    // halt_detail's answer: CX_DEBUG_DETAIL_* bits of the halt.
    std::atomic<int> haltDetail{0};
    // Set by a test that gave up on a halt loop (stopHaltLoops).
    std::atomic<bool> haltLoopsStopped{false};
};

State &state();
// A fresh state: the full table (208 bytes, version 1) over 2 MiB of
// memory filled with a pattern (byte i is i * 7 + 3).
void reset();

// reset(), then the console's regions (console_regions.h) over a memory of
// that many bytes, filled with the same pattern.
void resetAsConsole(size_t memoryBytes);

// The core's halt loop: calls the attached host's pump every 2 ms until it
// answers other than 0, and returns that answer; -1 without a host or once
// the loops were stopped.
int haltLoop(int target, uint32_t pc);

// Makes every halt loop return -1 until the next reset, so that a test whose
// halt is never let go (the fault it looks for) can still join its thread.
void stopHaltLoops();

// Joins a thread that runs a halt loop. When it has not ended within
// `limit`, fails the test saying `what` did not end, stops the halt loops
// and joins it.
void joinHaltLoop(bounded::Thread &thread, const char *what,
                  std::chrono::milliseconds limit = bounded::kLimit);

}  // namespace fakedebug
