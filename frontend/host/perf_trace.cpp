/*
 * Sizes and fills the pacing trace's two record lists and writes them as CSV. setup sizes both
 * lists and then publishes enabled with release ordering. addEmu stores a slot and publishes the
 * new count with release, so a reader that loads emuCount with acquire sees every record below it.
 * addUi appends on the UI thread up to uiRoom, never past its reservation. write emits the records
 * afterwards.
 */
#include "host/perf_trace.h"

#include <stdio.h>

namespace cx {

void PerfTrace::setup(const std::string &path, uint32_t frames)
{
    if (path.empty() || frames == 0)
        return;
    base = path;
    // 300 frames give 540 turns: 2,160 emulation records and room for 540 UI records.
    const size_t turns = (size_t)frames + kSpareRecords;
    emuRecords.assign(turns * kEmuPerUi, PerfEmuRecord());
    emuFilled.store(0, std::memory_order_relaxed);
    uiRecords.clear();
    uiRecords.reserve(turns);
    uiRoom = turns;
    // The emulation thread reads the lists only after it sees the flag.
    enabled.store(true, std::memory_order_release);
}

bool PerfTrace::addUi(const PerfUiRecord &record)
{
    // Dropping at uiRoom keeps push_back inside the reserved capacity, so it never reallocates.
    if (uiRecords.size() >= uiRoom)
        return false;
    uiRecords.push_back(record);
    return true;
}

bool PerfTrace::addEmu(const PerfEmuRecord &record)
{
    // Only addEmu stores the count, so a relaxed load reads its own last store.
    const size_t at = emuFilled.load(std::memory_order_relaxed);
    if (at >= emuRecords.size())
        return false;
    emuRecords[at] = record;
    emuFilled.store(at + 1, std::memory_order_release);
    return true;
}

void PerfTrace::write() const
{
    // Nothing is written unless setup switched the trace on; each file fails on its own.
    if (!on())
        return;
    writeEmu(base + "-emu.csv");
    writeUi(base + "-ui.csv");
}

bool PerfTrace::writeEmu(const std::string &path) const
{
    FILE *file = fopen(path.c_str(), "w");
    if (!file)
        return false;
    fputs("due_ns,start_ns,end_ns,serial,trim,filt_q_ms,queued_ms,audio,refill,fill_ns,mode,tick_seq,ticks_dropped,"
          "lock_reason\n",
          file);
    // Only published records are written; the zeroed slots past the count are not.
    const size_t filled = emuCount();
    for (size_t i = 0; i < filled; ++i) {
        const PerfEmuRecord &r = emuRecords[i];
        fprintf(file, "%llu,%llu,%llu,%llu,%.6f,%.3f,%.3f,%d,%d,%llu,%d,%llu,%llu,%d\n", (unsigned long long)r.dueNs,
                (unsigned long long)r.startNs, (unsigned long long)r.endNs, (unsigned long long)r.serial,
                (double)r.trim, (double)r.filtQMs, (double)r.queuedMs, (int)r.audio, (int)r.refill,
                (unsigned long long)r.fillNs, (int)r.mode, (unsigned long long)r.tickSeq,
                (unsigned long long)r.ticksDropped, (int)r.lockReason);
    }
    return fclose(file) == 0;
}

bool PerfTrace::writeUi(const std::string &path) const
{
    FILE *file = fopen(path.c_str(), "w");
    if (!file)
        return false;
    fputs("take_ns,serial,swap0_ns,swap1_ns,wake_ns,wait_end_ns,budget_ns,target_ns,locked,wait_events,wait_over_ns,"
          "wait_over_by\n",
          file);
    for (const PerfUiRecord &r : uiRecords)
        fprintf(file, "%llu,%llu,%llu,%llu,%llu,%llu,%llu,%llu,%d,%u,%llu,%d\n", (unsigned long long)r.takeNs,
                (unsigned long long)r.serial, (unsigned long long)r.swap0Ns, (unsigned long long)r.swap1Ns,
                (unsigned long long)r.wakeNs, (unsigned long long)r.waitEndNs, (unsigned long long)r.budgetNs,
                (unsigned long long)r.targetNs, (int)r.locked, (unsigned)r.waitEvents,
                (unsigned long long)r.waitOverNs, (int)r.waitOverBy);
    return fclose(file) == 0;
}

}  // namespace cx
