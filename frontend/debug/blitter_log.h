// The Blitter log's records apart from the drawing: each launch the core's
// log kept put into words (its command, its size and its two channels), the
// thirteen words of a record with their fields, and the window's list, fed
// from a blitter-log view slot that asks for every launch since the last
// one it saw. Records come from the core; every text masks each field to
// its width and nothing here reads memory.
#pragma once

#include "debug/cxdebug.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace cx {

struct ViewBuffer;

// One pointer channel of a launch.
struct BlitChannelText {
    std::string name;  // "A1" or "A2"
    std::string base;  // "$140000"
    std::string pixel; // "(x, y)" from the channel's PIXEL
    std::string depth; // "16 bpp"
    std::string width; // the window width in pixels, "320"
    std::string pitch; // "1 phrase", "2 phrases"
    std::string xAdd;  // "phrase", "+pixel", "+0" or "+inc"
    std::string step;  // "(-320, 1)": the two signed halves of STEP, x first
    // "A1 $140000 (0, 0) 16 bpp w 320 pitch 1 phrase, phrase, step (-320, 1)"
    std::string line() const;
};

struct BlitText {
    std::string flags;   // the set B_CMD flags by name: "SRCEN UPDA1 UPDA2"
    std::string modes;   // "LFU C", after "ZMODE %u" when ZMODE is not 0
    std::string command; // flags and modes on one line
    std::string size;    // "320 x 240": inner count x outer count
    // A1, or A2 when DSTA2 is set.
    BlitChannelText destination;
    // The other channel, when SRCEN is set.
    bool hasSource = false;
    BlitChannelText source;
    std::string engine; // "accurate" or "fast"
};

BlitText blitText(const cx_debug_blit &blit);

// One of the thirteen words of a record: its name, its value and its
// fields in words.
struct BlitWord {
    const char *name;
    uint32_t value;
    std::string fields;
};
std::vector<BlitWord> blitWords(const cx_debug_blit &blit);

// The window's list of launches.
struct BlitLog {
    static constexpr size_t kKeep = 4096;

    std::deque<cx_debug_blit> records; // oldest first, the newest kKeep
    uint64_t appended = 0;             // records ever appended (survives Clear)
    uint32_t since = 0;                // the next launch wanted
    uint32_t lost = 0;                 // launches that left the core's ring unread
    bool paused = false;               // appends nothing while set
};

enum class BlitTake {
    Stale,     // not a filled blitter-log buffer for log.since: nothing taken
    Taken,     // the buffer's launches appended (none while paused)
    Restarted, // the core's numbering started again: switch the log on again
};

// Takes one filled blitter-log buffer asked from log.since: appends its
// records (unless paused), counts its missed launches as lost and moves
// since to its head. A head below since means the core's log started again
// (it is freed when content is unloaded): the list goes on from 0.
BlitTake blitLogTake(BlitLog &log, const ViewBuffer &buffer);
// What the list holds, in words: the newest launches it keeps and, when the
// game started more between two refreshes than the core keeps, how many
// were missed.
std::string blitLogSummary(const BlitLog &log);
// Empties the list and the lost count, keeping since and the pause.
void blitLogClear(BlitLog &log);
// Empties everything but the pause: the next launch wanted is 0 again.
void blitLogForget(BlitLog &log);

}  // namespace cx
