// Disc identities computed on a thread of their own; see disc_identities.h.
#include "library/disc_identities.h"

#include "host/paths.h"

#include <utility>
#include <vector>

namespace cx {

DiscIdentities::~DiscIdentities()
{
    stop();
}

// Stops the worker only after the lock is released, because compute takes the same mutex to store
// its result. A later request makes a fresh flag and calls worker.start again.
void DiscIdentities::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (cancelRun)
            cancelRun->store(true);
        const auto running = results.find(runningPath);
        if (running != results.end() && running->second.state == State::Pending)
            running->second = Result();
    }
    // Whoever waited for the file learns that it is not coming.
    settled.notify_all();
    worker.stop();
}

// Each request gets its own cancel flag. For example, request A then B sets A's flag and puts A
// back to None, so A's compute either returns before scanning or throws away its result under the
// lock.
void DiscIdentities::request(const std::string &path)
{
    std::shared_ptr<std::atomic<bool>> cancel;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A second request of the file still pending returns without notifying or posting, so no
        // duplicate scan is queued.
        if (runningPath == path && results[path].state == State::Pending)
            return;
        if (cancelRun && runningPath != path) {
            cancelRun->store(true);
            const auto older = results.find(runningPath);
            if (older != results.end() && older->second.state == State::Pending)
                older->second = Result();
        }
        Result pending;
        pending.state = State::Pending;
        results[path] = pending;
        runningPath = path;
        cancelRun = std::make_shared<std::atomic<bool>>(false);
        cancel = cancelRun;
        worker.start();
    }
    // Whoever waited for a cancelled file learns that it is not coming.
    settled.notify_all();
    // Posted outside the lock; the lambda holds its own copy of the flag, which outlives any later
    // replacement of cancelRun.
    worker.post([this, path, cancel] { compute(path, cancel); });
}

void DiscIdentities::compute(const std::string &path, const std::shared_ptr<std::atomic<bool>> &cancel)
{
    // A computation cancelled while it waited in the queue skips the scan entirely.
    if (cancel->load())
        return;
    lib::ScanFile row;
    lib::DiscHashFailure failure = lib::DiscHashFailure::None;
    // The slow disc read runs without the mutex, so result and request stay responsive meanwhile.
    const bool ok = lib::scanDisc(path, row, cancel.get(), &failure);
    std::vector<std::string> discs;
    if (pathExt(path) == "m3u")
        discs = lib::playlistDiscs(path);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A newer request has already put the file back.
        if (cancel->load())
            return;
        Result done;
        if (ok) {
            lib::Entry entry;
            entry.file = std::move(row);
            done.identity = lib::entryIdentity(entry);
            done.state = State::Known;
        } else {
            done.state = State::Failed;
            done.failure = failure;
        }
        // Each playlist member gets a copy of the playlist's result with identity.name set to the
        // member's path.
        for (const std::string &disc : discs) {
            Result member = done;
            member.identity.name = disc;
            results[disc] = std::move(member);
        }
        results[path] = std::move(done);
    }
    settled.notify_all();
}

DiscIdentities::State DiscIdentities::resultLocked(const std::string &path, lib::StateIdentity &identity,
                                                   lib::DiscHashFailure *failure) const
{
    // Outputs are cleared first, so None, Pending and Failed never leave stale identity data
    // behind.
    identity = lib::StateIdentity();
    if (failure)
        *failure = lib::DiscHashFailure::None;
    const auto found = results.find(path);
    if (found == results.end())
        return State::None;
    if (found->second.state == State::Known)
        identity = found->second.identity;
    if (failure && found->second.state == State::Failed)
        *failure = found->second.failure;
    return found->second.state;
}

DiscIdentities::State DiscIdentities::result(const std::string &path, lib::StateIdentity &identity,
                                             lib::DiscHashFailure *failure) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return resultLocked(path, identity, failure);
}

bool DiscIdentities::settledLocked(const std::string &path) const
{
    const auto found = results.find(path);
    // A file never requested counts as settled, so wait returns None at once instead of blocking.
    return found == results.end() || found->second.state != State::Pending;
}

DiscIdentities::State DiscIdentities::wait(const std::string &path, lib::StateIdentity &identity,
                                           lib::DiscHashFailure *failure) const
{
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate form rechecks after spurious wakeups; request, compute and stop each notify.
    settled.wait(lock, [&] { return settledLocked(path); });
    return resultLocked(path, identity, failure);
}

DiscIdentities::State DiscIdentities::waitFor(const std::string &path, std::chrono::milliseconds limit,
                                              lib::StateIdentity &identity, lib::DiscHashFailure *failure) const
{
    std::unique_lock<std::mutex> lock(mutex);
    // On timeout resultLocked still runs and reports Pending.
    settled.wait_for(lock, limit, [&] { return settledLocked(path); });
    return resultLocked(path, identity, failure);
}

}  // namespace cx
