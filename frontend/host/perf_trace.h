// The pacing trace of CX_PERF_TRACE (with --perf-frames): one record per UI
// loop turn and one per emulated frame, written after the measurement as two
// CSV files, "<base>-ui.csv" and "<base>-emu.csv", for offline analysis of
// how frames were paced and presented.
//
// Both lists are sized before the measurement: the emulation thread fills
// reserved records and publishes their count, the UI thread appends within
// its reservation and drops what does not fit, so tracing never allocates
// per frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace cx {

// One UI loop turn.
struct PerfUiRecord {
    uint64_t takeNs = 0;     // the turn's take point
    uint64_t serial = 0;     // the frame taken this turn, 0 when none
    uint64_t swap0Ns = 0;    // before the swap
    uint64_t swap1Ns = 0;    // after it
    uint64_t wakeNs = 0;     // planned wake of the last late-latch wait
    uint64_t waitEndNs = 0;  // end of the last wait (threaded), else 0
    uint64_t budgetNs = 0;   // late-latch pad + work estimate
    uint64_t targetNs = 0;   // target refresh of the last late-latch wait
    uint64_t waitOverNs = 0; // largest overshoot of that wait
    uint32_t waitEvents = 0; // events handled during the wait
    uint8_t locked = 0;      // the late latch was locked
    uint8_t waitOverBy = 0;  // 1 event wait, 2 precise delay
};

// One emulated frame.
struct PerfEmuRecord {
    uint64_t dueNs = 0;        // when the pacing clock wanted the frame
    uint64_t startNs = 0;      // before the frame's run
    uint64_t endNs = 0;        // after it
    uint64_t serial = 0;       // the frame the core produced
    float trim = 1.0f;         // period trim when the audio queue steered the frame
    float filtQMs = -1.0f;     // filtered queue level, -1 none
    float queuedMs = -1.0f;    // audio queued at that moment, -1 none
    uint8_t audio = 0;         // the audio queue steered the frame's period
    uint8_t refill = 0;        // the clock's refill flag
    uint64_t fillNs = 0;       // filling the debugger's views after the frame
    uint8_t mode = 0;          // 1 in match-display pacing
    uint64_t tickSeq = 0;      // the display refresh of the frame while locked
    uint64_t ticksDropped = 0; // refreshes skipped while locked
    uint8_t lockReason = 0;    // why match display is or is not active
};

class PerfTrace
{
public:
    static constexpr uint32_t kSpareRecords = 240;
    static constexpr uint32_t kEmuPerUi = 4;

    // Switches the trace on for a measurement of `frames` turns written to
    // base + "-emu.csv" and base + "-ui.csv": (frames + 240) x 4 zeroed
    // emulation records and room for frames + 240 UI records. Nothing for
    // an empty base or 0 frames.
    void setup(const std::string &base, uint32_t frames);
    bool on() const { return enabled.load(std::memory_order_acquire); }

    // Appends a UI record while there is room in the reservation; false
    // when it was dropped.
    bool addUi(const PerfUiRecord &record);
    // Stores an emulation record in the next reserved slot (emulation
    // thread); false when the list is full.
    bool addEmu(const PerfEmuRecord &record);
    size_t emuCount() const { return emuFilled.load(std::memory_order_acquire); }

    // Writes both files; one that cannot be created is skipped.
    void write() const;
    // The two files on their own; false when the file could not be created.
    bool writeEmu(const std::string &path) const;
    bool writeUi(const std::string &path) const;

    std::string base;
    std::atomic<bool> enabled{false};
    std::vector<PerfEmuRecord> emuRecords;
    std::atomic<size_t> emuFilled{0};
    std::vector<PerfUiRecord> uiRecords;
    size_t uiRoom = 0;

    // The emulation record staged before a paced frame (emulation thread).
    PerfEmuRecord staged;
    uint64_t stagedLateNs = 0;
    bool stagedPending = false;
    // The record of the last frame of an inline step, waiting for the time
    // the debugger's views take after it (UI thread).
    PerfEmuRecord held;
    bool holding = false;
};

}  // namespace cx
