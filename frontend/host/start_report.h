// The word a copy of the program started by "New window" sends back about
// its start-up. The copy that starts it keeps one end of a socket pair and
// hands the other to the new copy as descriptor 3, named in
// CX_START_REPORT_FD. The new copy sends the reason when its start-up fails
// and shows no message box of its own (the copy that started it tells the
// user in a notice); it closes its end without a word once its window is
// up. A copy that ends says nothing more than its closed end.
#pragma once

#include <mutex>
#include <string>

namespace cx {

// The descriptor and the environment variable the new copy finds its end in.
inline constexpr int kStartReportFd = 3;
inline constexpr char kStartReportVariable[] = "CX_START_REPORT_FD";
// At most this much of what a copy says is kept.
inline constexpr size_t kStartReportMaxBytes = 4096;

// What a started copy said: filled by the thread that waits for it, read
// on the thread that started it.
struct StartReport {
    std::mutex mutex;
    bool done = false;   // the copy's start-up is over, or it has ended
    std::string failure; // why it could not start; empty when it did or said nothing
};

// ---- The copy that starts another.
// A connected pair for a new copy: ours to read and theirs to hand over,
// both close-on-exec and above descriptor 9 (so that handing theirs over
// as descriptor 3 always makes a copy). False when none can be made.
bool openStartChannel(int &ours, int &theirs);
// What the copy says, up to its end closing (kept up to the limit); closes
// ours.
std::string readStartChannel(int ours);

// ---- The new copy. The channel is this process's own, used on the thread
// of the program entry only.
// Takes the channel named in the environment and removes the name, so no
// program this one starts sees it; nothing when there is none or the
// descriptor is not a socket. Once, before any other thread starts.
void takeStartChannel();
// A copy that started this one waits for the word.
bool startChannelOpen();
// Sends why the start-up failed and closes the channel; false when there
// is none or the word did not go through (nobody waits for it then).
bool tellStartChannel(const std::string &failure);
// Closes the channel without a word: the start-up went through.
void closeStartChannel();

}  // namespace cx
