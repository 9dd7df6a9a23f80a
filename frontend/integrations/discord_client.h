// The connection to the Discord desktop client, run by a worker thread of its
// own: it finds Discord's socket, shakes hands with the application id, waits
// for READY, sends the wanted activity under a sliding-window rate limit,
// answers pings, reacts to close frames and ERROR events, looks again every
// retrySeconds while Discord is absent, and takes the activity back before it
// ends. The owner (one thread) calls every member; the worker shares one
// mutex-guarded record with it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cx {
namespace discord {

// At most maxCount grants within any windowSeconds (steady-clock seconds).
struct RateLimiter {
    int maxCount = 4;
    double windowSeconds = 20.0;
    std::deque<double> stamps; // granted sends, oldest first

    void expire(double now);
    bool tryAcquire(double now);
    // Seconds until the next grant; 0 when one is free now.
    double waitSeconds(double now);
};

// {"cmd":"SET_ACTIVITY","args":{"pid":N,"activity":<json or null>},"nonce":"<nonce>"}
std::string setActivityPayload(uint32_t pid, const std::string &nonce, const std::string &activityJson);

class Client
{
public:
    // Status values.
    enum : int { NotRunning = 0, Looking = 1, Connected = 2, Refused = 3 };

    struct Options {
        std::string appId;
        uint32_t pid = 0;
        std::vector<std::string> endpoints; // tried instead of the platform's list when not empty
        double retrySeconds = 15.0;
        int rateCount = 4;
        double rateWindowSeconds = 20.0;
        int ioTimeoutMs = 1500; // frame writes; the READY wait lasts twice this
    };

    // What the owner and the worker share. A worker let go by a stop that
    // timed out keeps its own reference, so it never touches a new one.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable done;
        Options options;
        bool isRunning = false;
        bool stopRequested = false;
        bool exited = false;
        bool hasActivity = false;
        bool dirty = false;
        std::string wantedActivity;   // empty: show nothing
        std::string fallbackActivity; // sent instead when Discord refuses the wanted one
        std::string lastSent;
        std::atomic<int> statusValue{NotRunning};
        std::atomic<uint64_t> sentCount{0};
        std::atomic<uint64_t> errorCount{0};
    };

    Client();
    ~Client();
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    // Starts the worker; nothing happens while it runs. An activity set
    // before is shown once connected.
    void start(const Options &options);
    void setActivity(const std::string &activityJson, const std::string &fallbackJson);
    // Asks the worker to end and waits up to waitMs for it; a worker that
    // does not end in time is let go with the old shared record.
    void stop(int waitMs);

    int status() const { return shared->statusValue.load(); }
    bool running() const;
    uint64_t sent() const { return shared->sentCount.load(); }
    uint64_t errors() const { return shared->errorCount.load(); }
    std::string lastSentJson() const;
    // The activity and fallback last given (what the worker is to show).
    std::string wantedJson() const;
    std::string fallbackJson() const;

private:
    std::shared_ptr<Shared> shared;
    std::thread worker;
};

}  // namespace discord
}  // namespace cx
