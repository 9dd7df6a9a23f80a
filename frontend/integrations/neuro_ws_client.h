// The Neuro agent's WebSocket client: a worker thread of its own connects to
// a ws:// server, keeps the connection, answers pings and reconnects by
// itself with growing delays. The UI thread hands it texts to send and
// takes its events through two mutex-guarded queues; its state is an atomic
// read directly.
#pragma once

#include "integrations/neuro_ws_url.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace cx {
namespace neuro {

class WsReader;

// The worker's waits, in milliseconds.
struct WsTiming {
    uint32_t retryFirstMs = 1000;  // after a connection that had opened, and after a first failure
    uint32_t retryMaxMs = 30000;   // the longest wait between attempts
    uint32_t connectMs = 10000;    // for the TCP connection
    uint32_t handshakeMs = 10000;  // for the upgrade answer
    uint32_t pollMs = 1000;        // the longest single sleep of the worker
};

// The wait before the next attempt after a failed one, given the wait
// before this attempt (0 when the last connection had opened or none was
// made): the first wait, doubling up to the longest.
uint32_t wsNextRetryMs(uint32_t previousMs, const WsTiming &timing);

class WsClient
{
public:
    enum State { kStopped = 0, kConnecting = 1, kConnected = 2, kWaitingToRetry = 3 };
    enum EventKind { kEventConnected = 0, kEventMessage = 1, kEventDisconnected = 2 };

    struct Event {
        int kind = kEventConnected;
        std::string text; // the message, or the reason of a disconnect
    };

    // What the worker spent since it started: times it woke, and its CPU
    // time (0 when no worker runs).
    struct WorkerStats {
        uint64_t wakeups = 0;
        uint64_t cpuNs = 0;
    };

    // Outgoing texts beyond this many queued bytes are dropped.
    static constexpr size_t kMaxQueuedBytes = 0x400000;
    // Framed bytes waiting for the socket past which no ping is answered:
    // a server that sends pings and never reads is dropped with
    // kReasonNotReading. While this much waits, nothing more is read.
    static constexpr size_t kMaxPendingBytes = 0x100000;
    // Messages waiting for the UI thread, by count and by bytes: a server
    // that sends more is dropped with kReasonTooFast.
    static constexpr size_t kMaxEvents = 256;
    static constexpr size_t kMaxEventBytes = 0x800000;
    static constexpr const char *kReasonNotReading = "the server does not read what it is sent";
    static constexpr const char *kReasonTooFast = "the server sends faster than the game can take actions";

    WsClient();
    ~WsClient();
    WsClient(const WsClient &) = delete;
    WsClient &operator=(const WsClient &) = delete;

    // Stops any running session and keeps `url`; when it parses, the state
    // becomes connecting and the worker starts. Otherwise the client stays
    // stopped with the parse error as its last error.
    void start(const std::string &url);
    // Stops the worker (promptly, even in the middle of an attempt), joins
    // it and empties both queues; the last error stays.
    void stop();
    // Moves the oldest pending event into `event`; false when none waits.
    bool poll(Event &event);
    // While connected, queues `text` as one text message; dropped when the
    // queue would exceed kMaxQueuedBytes. Does nothing in any other state.
    void send(const std::string &text);
    std::string lastError() const;
    const std::string &url() const { return url_; }
    // The wait the worker chose after its last attempt or connection.
    uint32_t retryDelayMs() const { return retryDelay_.load(); }
    WorkerStats workerStats();
    // The most framed bytes that waited for the socket at once, since the
    // worker started (for the tests of the bound above).
    size_t pendingPeak() const { return pendingPeak_.load(); }

    std::atomic<int> state{kStopped};
    WsTiming timing; // read when the worker starts

private:
    enum Wait { kReady, kTimedOut, kStopping };

    void run(WsUrl url, WsTiming times);
    bool session(const WsUrl &url, const WsTiming &times);
    int connectTo(const WsUrl &url, const WsTiming &times);
    bool handshake(int fd, const WsUrl &url, const WsTiming &times, WsReader &reader);
    std::string serve(int fd, WsReader &reader, const WsTiming &times);
    Wait waitFor(int fd, short events, uint64_t deadlineMs, uint32_t pollMs);
    void noteWake();
    void wake();
    void fail(const std::string &error);
    // Queues a message for the UI thread; false (nothing queued) when the
    // queue is full.
    bool pushMessage(std::string text);

    std::string url_;
    int wakeFd_ = -1;
    std::thread worker_;
    std::atomic<bool> stopping_{false};
    std::atomic<uint32_t> retryDelay_{0};
    std::atomic<uint64_t> wakeups_{0};
    std::atomic<size_t> pendingPeak_{0};

    mutable std::mutex mutex_;   // guards everything below
    std::deque<std::string> outgoing_;
    size_t queuedBytes_ = 0;
    std::deque<Event> events_;
    size_t messageBytes_ = 0;  // the texts of the message events queued
    std::string lastError_;
};

}  // namespace neuro
}  // namespace cx
