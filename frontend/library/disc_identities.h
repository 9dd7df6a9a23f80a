// The identity of a disc opened without the library's entry for it (from the
// command line, a file dialog or a drop before the library has loaded its
// entries, or a disc put in the drive that the library does not list): the
// first-track checksum its scan would give (lib::scanDisc), computed on a
// thread of its own, since reading a disc image takes too long for the UI
// thread. A playlist's identity is also each of its discs' identity, as the
// library's playlist members carry their playlist's.
#pragma once

#include "library/library.h"
#include "library/library_lists.h"
#include "library/library_worker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace cx {

class DiscIdentities
{
public:
    enum class State : int32_t {
        None,     // never asked, or its computation was cancelled
        Pending,  // asked and not yet computed
        Known,    // computed
        Failed,   // the disc gives no checksum (lib::scanDisc's failure)
    };

    DiscIdentities() = default;
    DiscIdentities(const DiscIdentities &) = delete;
    DiscIdentities &operator=(const DiscIdentities &) = delete;
    // Cancels the computation under way and ends the thread.
    ~DiscIdentities();

    // The same before the destructor: the program ends the thread before it
    // shuts SDL down, as SDL hands a thread's data back only while it is up.
    // A file still pending goes back to None. A later request starts the
    // thread again.
    void stop();
    // Whether the thread runs; a request starts it.
    bool running() const { return worker.running(); }

    // Computes the identity of the disc file afresh; any thread. Only the
    // newest request is wanted: a computation of another file that runs or
    // waits is cancelled (its file goes back to None). A request of the file
    // already pending adds nothing.
    void request(const std::string &path);
    // What is known of the file now; any thread. Known fills identity (the
    // library's entryIdentity of the row), Failed fills failure.
    State result(const std::string &path, lib::StateIdentity &identity,
                 lib::DiscHashFailure *failure = nullptr) const;
    // result once the file is no longer pending.
    State wait(const std::string &path, lib::StateIdentity &identity, lib::DiscHashFailure *failure = nullptr) const;
    // The same waiting at most `limit`: Pending when the file still is.
    State waitFor(const std::string &path, std::chrono::milliseconds limit, lib::StateIdentity &identity,
                  lib::DiscHashFailure *failure = nullptr) const;

private:
    struct Result {
        State state = State::None;
        lib::StateIdentity identity;
        lib::DiscHashFailure failure = lib::DiscHashFailure::None;
    };

    void compute(const std::string &path, const std::shared_ptr<std::atomic<bool>> &cancel);
    State resultLocked(const std::string &path, lib::StateIdentity &identity, lib::DiscHashFailure *failure) const;
    bool settledLocked(const std::string &path) const;

    mutable std::mutex mutex;  // guards results and the two below
    mutable std::condition_variable settled;
    std::map<std::string, Result> results;
    std::string runningPath;                      // the newest request's file
    std::shared_ptr<std::atomic<bool>> cancelRun; // its cancel flag
    Worker worker;                                // last: stopped first
};

}  // namespace cx
