// The Discord client worker: connection search, handshake, READY wait, rate-
// limited activity commands, pings, close frames, ERROR fallbacks and the
// clearing command at the end. Nothing here logs; the owner sees the status,
// the two counters and the last activity sent.
#include "integrations/discord_client.h"

#include "integrations/discord_ipc.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace cx {
namespace discord {
namespace {

// Seconds on the steady clock, used for retry times, the READY deadline and the rate limiter; only
// differences between two readings mean anything.
double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The worker thread's own state; only `shared` is seen by the owner.
class ClientWorker
{
public:
    explicit ClientWorker(std::shared_ptr<Client::Shared> s) : shared(std::move(s)) {}

    // Runs until a stop is requested or Discord refuses the application id, then marks the record
    // exited.
    void run()
    {
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            // The options are copied once under the lock, and the worker reads only its copy from
            // then on, so options passed to a later start never reach this run.
            options = shared->options;
        }
        limiter.maxCount = options.rateCount;
        limiter.windowSeconds = options.rateWindowSeconds;
        // Endpoints given in the options replace the platform list entirely; otherwise the list is
        // built from the environment as it stands now and is not rebuilt on later searches.
        candidates = options.endpoints;
        if (candidates.empty())
            candidates = socketCandidates(hostPlatform(), [](const char *name) {
                const char *value = getenv(name);
                return std::string(value ? value : "");
            });
        // Each turn blocks for about 100 ms at a time (frame writes aside, which are bounded by
        // their time-out) before the stop flag is checked again.
        for (;;) {
            if (stopRequested()) {
                stopProcedure();
                break;
            }
            // After a refusal the loop ends without stopProcedure, so no clearing command is sent
            // and the status stays Refused.
            if (rejected) {
                transport.reset();
                break;
            }
            if (transport)
                connectedTurn();
            else
                searchTurn();
        }
        std::lock_guard<std::mutex> lock(shared->mutex);
        // Set under the lock and announced on `done`, so that Client::stop's wait_until sees it.
        shared->exited = true;
        shared->done.notify_all();
    }

private:
    bool stopRequested()
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        return shared->stopRequested;
    }

    bool writeFrame(uint32_t op, const std::string &payload, int timeoutMs)
    {
        const std::string bytes = encodeFrame(op, payload);
        return transport->write(bytes.data(), bytes.size(), timeoutMs);
    }

    // Any failure ends the connection the same way: look again later and
    // send the wanted activity after the next READY.
    void drop()
    {
        // The transport is reset before anything else, so run()'s next pass sees a disconnected
        // worker and calls searchTurn.
        transport.reset();
        decoder.clear();
        // The next connection has shown nothing yet, so an empty wanted activity will not be sent
        // to it.
        sentOnConnection = false;
        // A fallback belongs to a command on the old connection; an ERROR on a later one must not
        // trigger it.
        inflightFallback.clear();
        shared->statusValue = Client::Looking;
        // With retrySeconds 15, the next search starts 15 s from now.
        retryAt = steadySeconds() + options.retrySeconds;
    }

    // Reads what came within 100 ms into the decoder; false once a failed
    // read dropped the connection.
    bool receive()
    {
        char buffer[4096];
        // A result of 0 is a quiet 100 ms, not a failure; the decoder's feed ignores a size of 0.
        const int n = transport->read(buffer, sizeof buffer, 100);
        if (n < 0) {
            drop();
            return false;
        }
        decoder.feed(buffer, (size_t)n);
        return true;
    }

    // A close frame whose code says the application id was refused.
    static bool refusesId(const Frame &frame)
    {
        // `code` stays 0 when there is no integer "code", so such a close counts as an ordinary
        // drop.
        int64_t code = 0;
        return jsonFindInt(frame.payload, "code", code) && code == kCloseInvalidClientId;
    }

    void refuse()
    {
        shared->statusValue = Client::Refused;
        rejected = true;
    }

    // Disconnected: wait out the retry pause (waking for a stop only), or
    // try the endpoints, shake hands and wait for READY.
    void searchTurn()
    {
        if (steadySeconds() < retryAt) {
            std::unique_lock<std::mutex> lock(shared->mutex);
            // setActivity also notifies `wake`; that only ends this wait early, and the pause goes
            // on in the next turn.
            shared->wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return shared->stopRequested; });
            return;
        }
        // The first endpoint that opens is used, in socketCandidates' order.
        for (const std::string &path : candidates)
            if ((transport = connectTransport(path)))
                break;
        if (!transport) {
            shared->statusValue = Client::Looking;
            retryAt = steadySeconds() + options.retrySeconds;
            return;
        }
        // Clears bytes and a failed flag left over from an earlier connection.
        decoder.clear();
        if (!writeFrame(OpHandshake, handshakePayload(options.appId), options.ioTimeoutMs)) {
            drop();
            return;
        }
        // With ioTimeoutMs 1500, READY must arrive within 3.0 s, counted from after the handshake
        // was written.
        const double deadline = steadySeconds() + 2.0 * options.ioTimeoutMs / 1000.0;
        for (;;) {
            if (steadySeconds() >= deadline || stopRequested()) {
                drop();
                return;
            }
            // receive has already dropped the connection on a failed read.
            if (!receive())
                return;
            Frame frame;
            while (decoder.next(frame)) {
                if (frame.op == OpClose) {
                    if (refusesId(frame)) {
                        refuse();
                        // Closed at once, so the loop in run() ends on its next pass and never
                        // retries.
                        transport.reset();
                    } else {
                        drop();
                    }
                    return;
                }
                if (frame.op == OpPing) {
                    writeFrame(OpPong, frame.payload, options.ioTimeoutMs);
                    continue;
                }
                std::string evt;
                // Events other than READY that arrive during the handshake are discarded.
                if (frame.op == OpFrame && jsonFindString(frame.payload, "evt", evt) && evt == "READY") {
                    shared->statusValue = Client::Connected;
                    std::lock_guard<std::mutex> lock(shared->mutex);
                    // dirty is raised only if setActivity was ever called, so an activity given
                    // before or during the search is sent by the first connected turn.
                    if (shared->hasActivity)
                        shared->dirty = true;
                    return;
                }
            }
            if (decoder.failed) {
                drop();
                return;
            }
        }
    }

    // Connected: read what came (up to 100 ms), handle it, then send the
    // wanted activity when it changed and the rate limit allows.
    void connectedTurn()
    {
        if (!receive())
            return;
        Frame frame;
        while (decoder.next(frame)) {
            if (frame.op == OpClose) {
                // Only flags are set here; run() resets the transport on its next pass, and no
                // clearing command is sent.
                if (refusesId(frame))
                    refuse(); // the next turn closes and ends
                else
                    drop();
                return;
            }
            if (frame.op == OpPing) {
                if (!writeFrame(OpPong, frame.payload, options.ioTimeoutMs)) {
                    drop();
                    return;
                }
                continue;
            }
            std::string evt;
            // Any ERROR event counts against the last command sent (nonces are not matched). Its
            // fallback replaces the wanted activity only if the owner has not given a newer one
            // since; the fallback's own fallback is emptied, so a second ERROR cannot repeat the
            // swap.
            if (frame.op == OpFrame && jsonFindString(frame.payload, "evt", evt) && evt == "ERROR") {
                ++shared->errorCount;
                std::lock_guard<std::mutex> lock(shared->mutex);
                if (!inflightFallback.empty() && !shared->dirty) {
                    shared->wantedActivity = inflightFallback;
                    shared->fallbackActivity.clear();
                    shared->dirty = true;
                }
                // A fallback is used at most once per send.
                inflightFallback.clear();
            }
        }
        if (decoder.failed) {
            drop();
            return;
        }
        std::string activity, fallback;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (!shared->dirty)
                return;
            // An empty activity on a connection that has shown nothing needs no clearing command,
            // so the change is consumed without sending.
            if (shared->wantedActivity.empty() && !sentOnConnection) {
                shared->dirty = false; // nothing shown to take back
                return;
            }
            // A refusal leaves dirty set, so the send is retried next turn. With the defaults of 4
            // per 20 s, a fifth change within 20 s of the first waits until that first grant is 20
            // s old.
            if (!limiter.tryAcquire(steadySeconds()))
                return; // asked again next turn
            activity = shared->wantedActivity;
            fallback = shared->fallbackActivity;
            shared->dirty = false;
        }
        // Nonces run "cx1", "cx2", and so on for the whole worker; the counter is not reset on
        // reconnect.
        const std::string nonce = "cx" + std::to_string(++nonceCounter);
        // The write happens outside the lock, so the owner's setActivity never waits on I/O.
        if (!writeFrame(OpFrame, setActivityPayload(options.pid, nonce, activity), options.ioTimeoutMs)) {
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                // Raised again so the same activity is sent after the next READY.
                shared->dirty = true;
            }
            drop();
            return;
        }
        sentOnConnection = true;
        inflightFallback = fallback;
        // Counts commands written, not commands Discord acknowledged.
        ++shared->sentCount;
        std::lock_guard<std::mutex> lock(shared->mutex);
        // Holds the activity JSON alone, not the whole command.
        shared->lastSent = activity;
    }

    // Takes back what this connection showed, then closes it.
    void stopProcedure()
    {
        // The clearing command is sent only if this connection showed something. The 150 ms write
        // and 20 ms read keep a stop short; an empty activity becomes null in the payload.
        if (transport && !rejected && sentOnConnection) {
            if (writeFrame(OpFrame, setActivityPayload(options.pid, "cxclear", ""), 150)) {
                ++shared->sentCount;
                std::lock_guard<std::mutex> lock(shared->mutex);
                shared->lastSent.clear();
            }
            char reply[1024];
            // Any reply that arrives within 20 ms is read and discarded before the channel closes.
            transport->read(reply, sizeof reply, 20);
        }
        transport.reset();
        // A Refused status outlives the stop, so the owner can still see it.
        if (!rejected)
            shared->statusValue = Client::NotRunning;
    }

    std::shared_ptr<Client::Shared> shared;
    Client::Options options;
    std::unique_ptr<Transport> transport; // empty while disconnected
    FrameDecoder decoder;
    std::vector<std::string> candidates;
    RateLimiter limiter;
    double retryAt = 0.0;
    bool sentOnConnection = false;
    std::string inflightFallback;
    uint32_t nonceCounter = 0;
    bool rejected = false;
};

}  // namespace

void RateLimiter::expire(double now)
{
    // Stamps are appended in time order, so popping from the front removes every expired one.
    // Example: window 20, stamps 0, 5, 12 and now 21: 0 goes (21 − 0 ≥ 20) and 5 stays.
    while (!stamps.empty() && now - stamps.front() >= windowSeconds)
        stamps.pop_front();
}

bool RateLimiter::tryAcquire(double now)
{
    expire(now);
    // A maxCount of 0 or less never grants.
    if ((int)stamps.size() >= maxCount)
        return false;
    stamps.push_back(now);
    return true;
}

double RateLimiter::waitSeconds(double now)
{
    expire(now);
    if ((int)stamps.size() < maxCount)
        return 0.0;
    // Example: maxCount 4, window 20, stamps 3, 5, 8, 9, now 10: the wait is 20 − (10 − 3) = 13 s.
    return std::max(0.0, windowSeconds - (now - stamps.front()));
}

std::string setActivityPayload(uint32_t pid, const std::string &nonce, const std::string &activityJson)
{
    // activityJson is inserted as is, so it must already be a JSON value. An empty one becomes
    // null, which this code sends to take the shown activity back.
    return "{\"cmd\":\"SET_ACTIVITY\",\"args\":{\"pid\":" + std::to_string(pid) +
           ",\"activity\":" + (activityJson.empty() ? std::string("null") : activityJson) +
           "},\"nonce\":" + jsonString(nonce) + "}";
}

// The record exists from construction, so status() and the other getters work before start.
Client::Client() : shared(std::make_shared<Shared>()) {}

Client::~Client()
{
    // Waits at most 250 ms; a slower worker is let go.
    stop(250);
}

void Client::start(const Options &options)
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    // A second start while running is ignored, even with different options.
    if (shared->isRunning)
        return;
    shared->options = options;
    shared->isRunning = true;
    shared->stopRequested = false;
    shared->exited = false;
    shared->statusValue = Looking;
    // The lambda holds its own copy of the shared pointer, so the worker's record outlives a
    // replacement.
    worker = std::thread([s = shared] { ClientWorker(s).run(); });
}

void Client::setActivity(const std::string &activityJson, const std::string &fallbackJson)
{
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->wantedActivity = activityJson;
        shared->fallbackActivity = fallbackJson;
        shared->hasActivity = true;
        shared->dirty = true;
    }
    shared->wake.notify_all();
}

void Client::stop(int waitMs)
{
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (!shared->isRunning)
        return;
    shared->stopRequested = true;
    shared->wake.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // Returns when the worker has exited or the deadline passes; with waitMs 0 the flag is checked
    // just once.
    shared->done.wait_until(lock, deadline, [this] { return shared->exited; });
    std::thread thread = std::move(worker);
    shared->isRunning = false;
    const bool exited = shared->exited;
    lock.unlock();
    if (exited) {
        if (thread.joinable())
            thread.join();
        return;
    }
    // The worker keeps the old record alive and ends by itself within its
    // bounded I/O; it can no longer affect this client.
    if (thread.joinable())
        thread.detach();
    // The fresh record starts NotRunning with zero counters and no wanted activity, so the
    // activity has to be set again before a new start shows it.
    shared = std::make_shared<Shared>();
}

bool Client::running() const
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->isRunning;
}

std::string Client::lastSentJson() const
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->lastSent;
}

std::string Client::wantedJson() const
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->wantedActivity;
}

std::string Client::fallbackJson() const
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->fallbackActivity;
}

}  // namespace discord
}  // namespace cx
