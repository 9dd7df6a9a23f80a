/*
 * Runs the WebSocket client's worker thread. run() loops over sessions, and each session connects
 * the socket, sends the upgrade, then serves frames until the connection ends; after a failed
 * attempt the worker waits a doubling delay. The UI thread talks to the worker through
 * mutex_-guarded queues: outgoing_ carries texts, and events_ carries connects, messages and
 * disconnects. The UI thread wakes the worker through an eventfd that every poll also watches, so
 * stop() and send() are noticed without waiting out pollMs. Every socket is nonblocking, and each
 * wait drains the eventfd and checks stopping_.
 */
#include "integrations/neuro_ws_client.h"

#include "integrations/neuro_ws_frames.h"
#include "integrations/neuro_ws_handshake.h"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace cx {
namespace neuro {

namespace {

// Texts are framed into the write buffer while it holds less than this.
constexpr size_t kWsWriteChunk = 65536;
// Bytes taken per recv in serve; the buffer lives on the worker's stack.
constexpr size_t kWsReadChunk = 65536;

uint64_t wsNowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Monotonic milliseconds, so deadlines do not move when the wall clock changes.
    return (uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000;
}

std::string wsErrnoText(int error)
{
    char buffer[128];
    // The GNU strerror_r returns a char pointer that may or may not point into buffer; either way
    // the text is copied into the returned string.
    return strerror_r(error, buffer, sizeof buffer);
}

// A frame of the client's own, masked afresh.
std::string wsOwnFrame(uint8_t opcode, const std::string &payload)
{
    uint8_t mask[4];
    // A fresh mask for every frame, as the WebSocket protocol asks of client frames.
    wsRandom(mask, sizeof mask);
    return wsClientFrame(opcode, payload, mask);
}

// Framed bytes waiting for the socket. The written front is dropped only when
// a frame joins, so a large frame is not moved again after every write.
struct WsOutBuffer {
    std::string bytes;
    // Count of bytes at the front of `bytes` already sent; everything before it is dead.
    size_t written = 0;

    bool empty() const { return written == bytes.size(); }
    size_t unsent() const { return bytes.size() - written; }
    const char *data() const { return bytes.data() + written; }
    void add(const std::string &frame)
    {
        // Example: with 100 bytes held and 60 written, the 40 unsent bytes move to the front and
        // the new frame follows them.
        bytes.erase(0, written);
        written = 0;
        bytes += frame;
    }
    void consume(size_t n)
    {
        written += n;
        // Once everything is sent the string is emptied outright, so the next add has nothing to
        // erase.
        if (written == bytes.size()) {
            bytes.clear();
            written = 0;
        }
    }
};

// Closes a descriptor when the scope ends.
struct WsFd {
    int fd = -1;
    ~WsFd()
    {
        if (fd >= 0)
            close(fd);
    }
};

}  // namespace

uint32_t wsNextRetryMs(uint32_t previousMs, const WsTiming &timing)
{
    // Example with the default timing: 0 gives 1000, then 2000, 4000, 8000 and 16000; 32000 is
    // then cut to 30000 and stays there.
    if (previousMs == 0)
        return timing.retryFirstMs;
    // The doubling is done in 64 bits so a large previous wait cannot wrap around before the cap.
    return (uint32_t)std::min<uint64_t>((uint64_t)previousMs * 2, timing.retryMaxMs);
}

// Nonblocking so the drain loops stop at an empty counter; created once and reused by every start.
WsClient::WsClient() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WsClient::~WsClient()
{
    // The worker is joined before the eventfd it polls is closed.
    stop();
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

void WsClient::start(const std::string &url)
{
    // The running worker is joined first, so at most one worker uses the queues and the eventfd at
    // a time.
    stop();
    url_ = url;
    WsUrl parsed;
    std::string error;
    if (!parseWsUrl(url, parsed, error)) {
        // The state stays kStopped, as stop() left it.
        fail(error);
        return;
    }
    if (wakeFd_ < 0) {
        fail("cannot create the worker's wake-up descriptor");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lastError_.clear();
    }
    // Drains wake-ups that stop() or send() left in the counter, so the new worker does not start
    // with one pending.
    uint64_t stale;
    while (read(wakeFd_, &stale, sizeof stale) > 0) {
    }
    // Cleared only after the old worker has been joined, so the new worker sees false from its
    // first check.
    stopping_.store(false);
    retryDelay_.store(0);
    wakeups_.store(0);
    pendingPeak_.store(0);
    state.store(kConnecting);
    // The worker gets its own copies of the parsed URL and of timing, so a later change to timing
    // takes effect only at the next start.
    worker_ = std::thread(&WsClient::run, this, parsed, timing);
}

void WsClient::stop()
{
    // Set before waking, so the woken worker sees it at its next check in waitFor or serve.
    stopping_.store(true);
    wake();
    if (worker_.joinable())
        worker_.join();
    // Stored after the join, so the worker cannot overwrite it with another state.
    state.store(kStopped);
    std::lock_guard<std::mutex> lock(mutex_);
    // Texts and events of the ended session are dropped; lastError_ is kept for the UI.
    outgoing_.clear();
    queuedBytes_ = 0;
    events_.clear();
    messageBytes_ = 0;
}

bool WsClient::poll(Event &event)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (events_.empty())
        return false;
    event = std::move(events_.front());
    events_.pop_front();
    // messageBytes_ counts only message texts; connect and disconnect events are not bounded by
    // it.
    if (event.kind == kEventMessage)
        messageBytes_ -= event.text.size();
    return true;
}

void WsClient::send(const std::string &text)
{
    {
        // The worker changes the state under the same lock when a
        // connection opens or drops, so no text outlives its connection.
        std::lock_guard<std::mutex> lock(mutex_);
        // Written as a subtraction so it cannot overflow, since queuedBytes_ never exceeds
        // kMaxQueuedBytes. Example: with 0x3FFFF0 bytes queued, a 16-byte text fits but a 17-byte
        // one is dropped.
        if (state.load() != kConnected || text.size() > kMaxQueuedBytes - queuedBytes_)
            return;
        outgoing_.push_back(text);
        queuedBytes_ += text.size();
    }
    // Woken after the lock is released; the worker takes texts under the same mutex.
    wake();
}

std::string WsClient::lastError() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
}

void WsClient::wake()
{
    if (wakeFd_ < 0)
        return;
    const uint64_t one = 1;
    // A full counter already wakes the worker.
    (void)!write(wakeFd_, &one, sizeof one);
}

void WsClient::fail(const std::string &error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    lastError_ = error;
}

bool WsClient::pushMessage(std::string text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Two bounds hold together, kMaxEvents messages and kMaxEventBytes of their text; the
    // subtraction stays valid because messageBytes_ never passes the byte bound.
    if (events_.size() >= kMaxEvents || text.size() > kMaxEventBytes - messageBytes_)
        return false;
    messageBytes_ += text.size();
    Event event;
    event.kind = kEventMessage;
    event.text = std::move(text);
    events_.push_back(std::move(event));
    return true;
}

void WsClient::noteWake()
{
    wakeups_.fetch_add(1, std::memory_order_relaxed);
}

WsClient::WorkerStats WsClient::workerStats()
{
    WorkerStats stats;
    stats.wakeups = wakeups_.load(std::memory_order_relaxed);
    clockid_t clock;
    timespec ts;
    // CPU time comes from the worker thread's own clock; it stays 0 when no worker is joinable or
    // either call fails.
    if (worker_.joinable() && pthread_getcpuclockid(worker_.native_handle(), &clock) == 0 &&
        clock_gettime(clock, &ts) == 0)
        stats.cpuNs = (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
    return stats;
}

// Sleeps until fd shows `events`, the deadline passes or a stop is asked, in slices of at most
// pollMs. A negative fd waits only on the eventfd and the deadline, which is how run sleeps
// between attempts.
WsClient::Wait WsClient::waitFor(int fd, short events, uint64_t deadlineMs, uint32_t pollMs)
{
    for (;;) {
        if (stopping_.load())
            return kStopping;
        const uint64_t now = wsNowMs();
        if (now >= deadlineMs)
            return kTimedOut;
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd, events, 0}};
        // Example: with 2500 ms left and pollMs 1000, it polls for 1000, again for 1000, then for
        // the last 500.
        const int ready = ::poll(fds, fd >= 0 ? 2 : 1, (int)std::min<uint64_t>(deadlineMs - now, pollMs));
        noteWake();
        // A poll error other than an interruption ends the wait as a timeout.
        if (ready < 0 && errno != EINTR)
            return kTimedOut;
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            while (read(wakeFd_, &count, sizeof count) > 0) {
            }
        }
        if (stopping_.load())
            return kStopping;
        // Any revents, including POLLERR or POLLHUP, count as ready; the caller finds the error
        // itself, as connectTo does through SO_ERROR.
        if (fd >= 0 && fds[1].revents != 0)
            return kReady;
    }
}

void WsClient::run(WsUrl url, WsTiming times)
{
    uint32_t delay = 0;
    while (!stopping_.load()) {
        state.store(kConnecting);
        const bool opened = session(url, times);
        if (stopping_.load())
            break;
        // A session that opened resets the delay to the first wait, and a failed one doubles the
        // last. Example: three failed attempts wait 1000, 2000 and 4000 ms, and a connection that
        // opened and dropped then waits 1000 again.
        delay = wsNextRetryMs(opened ? 0 : delay, times);
        retryDelay_.store(delay);
        state.store(kWaitingToRetry);
        // With fd -1 this returns only at the deadline or on a stop, so the wait ends early only
        // through stop().
        waitFor(-1, 0, wsNowMs() + delay, times.pollMs);
    }
}

int WsClient::connectTo(const WsUrl &url, const WsTiming &times)
{
    // The host as written in the Host header, used only in the error message.
    const std::string where = wsHostHeader(url);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // An IPv6 literal is taken as a numeric address, without a name lookup.
    if (url.ipv6)
        hints.ai_flags = AI_NUMERICHOST;
    addrinfo *found = nullptr;
    const int lookup = getaddrinfo(url.host.c_str(), std::to_string(url.port).c_str(), &hints, &found);
    if (lookup != 0) {
        fail("cannot find " + url.host + ": " + gai_strerror(lookup));
        return -1;
    }
    // One deadline is shared by all addresses, so a slow first address uses up time for the
    // others.
    const uint64_t deadline = wsNowMs() + times.connectMs;
    std::string error = "no address to connect to";
    int connected = -1;
    // Addresses are tried in the order getaddrinfo gives until one connects or a stop is asked.
    for (addrinfo *a = found; a && connected < 0 && !stopping_.load(); a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            error = wsErrnoText(errno);
            continue;
        }
        // A nonblocking connect gives 0 at once or EINPROGRESS; in the second case the result
        // comes later through SO_ERROR.
        int result = connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (result == EINPROGRESS) {
            const Wait waited = waitFor(fd, POLLOUT, deadline, times.pollMs);
            socklen_t size = sizeof result;
            // After a ready wait, getsockopt writes the connect result into `result`, 0 on
            // success.
            if (waited == kReady && getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0)
                result = errno;
            else if (waited == kTimedOut)
                result = ETIMEDOUT;
            else if (waited == kStopping)
                result = ECANCELED;
        }
        if (result == 0) {
            connected = fd;
        } else {
            error = wsErrnoText(result);
            close(fd);
        }
    }
    freeaddrinfo(found);
    if (connected < 0) {
        // No error is recorded when a stop cut the attempt short.
        if (!stopping_.load())
            fail("cannot connect to " + where + ": " + error);
        return -1;
    }
    const int on = 1;
    // Small frames such as pongs go out without Nagle's delay.
    setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return connected;
}

bool WsClient::handshake(int fd, const WsUrl &url, const WsTiming &times, WsReader &reader)
{
    // One deadline covers both sending the upgrade and reading its answer.
    const uint64_t deadline = wsNowMs() + times.handshakeMs;
    const std::string key = wsNewKey();
    const std::string request = wsUpgradeRequest(url, key);
    size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and a short send resumes from
        // `sent`.
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += (size_t)n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            fail("cannot send the WebSocket upgrade: " + wsErrnoText(errno));
            return false;
        }
        const Wait waited = waitFor(fd, POLLOUT, deadline, times.pollMs);
        if (waited != kReady) {
            if (waited == kTimedOut)
                fail("the WebSocket upgrade timed out");
            return false;
        }
    }

    std::string answer;
    size_t headEnd;
    // Reads until the blank line that ends the HTTP head; bytes after it are already WebSocket
    // frames.
    while ((headEnd = answer.find("\r\n\r\n")) == std::string::npos) {
        // Checked before each read, so the answer may pass kWsMaxAnswerHead by up to one 4096-byte
        // read.
        if (answer.size() > kWsMaxAnswerHead) {
            fail("the server's upgrade answer is too long");
            return false;
        }
        const Wait waited = waitFor(fd, POLLIN, deadline, times.pollMs);
        if (waited != kReady) {
            if (waited == kTimedOut)
                fail("the server did not answer the WebSocket upgrade in time");
            return false;
        }
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            fail(n == 0 ? "the server closed the connection during the WebSocket upgrade"
                        : "the WebSocket upgrade failed: " + wsErrnoText(errno));
            return false;
        }
        if (n > 0)
            answer.append(buffer, (size_t)n);
    }
    std::string error;
    // Only the head, with its closing blank line, is checked against the key.
    if (!wsCheckAnswer(answer.substr(0, headEnd + 4), key, error)) {
        fail(error);
        return false;
    }
    // Frames the server sent together with the answer go to the reader, and serve handles them
    // first.
    reader.feed(answer.data() + headEnd + 4, answer.size() - headEnd - 4);
    return true;
}

std::string WsClient::serve(int fd, WsReader &reader, const WsTiming &times)
{
    WsOutBuffer pending;
    // Records the highest unsent byte count for pendingPeak().
    const auto notePending = [&] {
        if (pending.unsent() > pendingPeak_.load(std::memory_order_relaxed))
            pendingPeak_.store(pending.unsent(), std::memory_order_relaxed);
    };
    // Handles every complete item the reader holds; a reason when the
    // connection ends with them.
    auto handleItems = [&]() -> std::string {
        // Takes items until the reader has none complete, stopping at the first item that ends the
        // connection.
        for (WsInbound item = reader.next(); item.kind != WsInbound::None; item = reader.next()) {
            switch (item.kind) {
            case WsInbound::Text:
                // The UI thread takes every message at its next frame; a
                // server that fills the queue before then is flooding it.
                if (!pushMessage(std::move(item.payload)))
                    return kReasonTooFast;
                break;
            case WsInbound::Ping: {
                std::string pong = wsOwnFrame(kWsPong, item.payload);
                // The min keeps the subtraction from wrapping when framed texts already hold more
                // than kMaxPendingBytes; in that case no pong fits.
                if (pong.size() > kMaxPendingBytes - std::min(pending.unsent(), kMaxPendingBytes))
                    return kReasonNotReading;
                pending.add(pong);
                notePending();
                break;
            }
            case WsInbound::Close: {
                // Answered with the same code, once, as far as the socket
                // takes it now.
                std::string code;
                if (item.closeCode != 0)
                    code = {(char)(item.closeCode >> 8), (char)item.closeCode};
                pending.add(wsOwnFrame(kWsClose, code));
                (void)!::send(fd, pending.data(), pending.unsent(), MSG_NOSIGNAL | MSG_DONTWAIT);
                return wsCloseText(item);
            }
            case WsInbound::Error:
                // The reader's error text becomes the disconnect reason.
                return item.payload;
            default:
                break;
            }
        }
        return {};
    };
    // Frames that came with the upgrade answer.
    std::string reason = handleItems();
    while (reason.empty()) {
        if (stopping_.load())
            return {};
        // Texts are taken out under the lock and framed outside it, so
        // send() never waits for a large text's masking.
        while (pending.unsent() < kWsWriteChunk) {
            std::string text;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (outgoing_.empty())
                    break;
                text.swap(outgoing_.front());
                outgoing_.pop_front();
                queuedBytes_ -= text.size();
            }
            pending.add(wsOwnFrame(kWsText, text));
            notePending();
        }
        // While the send side is full nothing more is read: what the
        // server sends then waits in its own buffers, not in ours.
        const short reading = pending.unsent() < kMaxPendingBytes ? POLLIN : 0;
        // POLLOUT is asked only while bytes wait, so an idle writable socket does not wake the
        // worker on every poll.
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd, (short)(reading | (pending.empty() ? 0 : POLLOUT)), 0}};
        // pollMs bounds the sleep, so stopping_ is checked even without a wake-up.
        const int ready = ::poll(fds, 2, (int)times.pollMs);
        noteWake();
        if (ready < 0 && errno != EINTR)
            return "connection lost: " + wsErrnoText(errno);
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            while (read(wakeFd_, &count, sizeof count) > 0) {
            }
        }
        // POLLHUP and POLLERR also lead to a recv, which then reports the end or the error.
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[kWsReadChunk];
            const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0)
                return "the server dropped the connection";
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return "connection lost: " + wsErrnoText(errno);
            if (n > 0)
                reader.feed(buffer, (size_t)n);
            reason = handleItems();
            if (!reason.empty())
                break;
        }
        // Sending comes after reading, so pongs framed in this pass go out in the same pass.
        if (!pending.empty() && (fds[1].revents & POLLOUT)) {
            const ssize_t n = ::send(fd, pending.data(), pending.unsent(), MSG_NOSIGNAL | MSG_DONTWAIT);
            // A partial send moves the buffer forward; EAGAIN just waits for the next POLLOUT.
            if (n > 0)
                pending.consume((size_t)n);
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return "connection lost: " + wsErrnoText(errno);
        }
    }
    return reason;
}

bool WsClient::session(const WsUrl &url, const WsTiming &times)
{
    // The descriptor is closed on every return path.
    WsFd socket{connectTo(url, times)};
    if (socket.fd < 0)
        return false;
    WsReader reader;
    if (!handshake(socket.fd, url, times, reader))
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Texts queued before this connection are discarded. The state and the connected event
        // change under the lock send() takes.
        outgoing_.clear();
        queuedBytes_ = 0;
        lastError_.clear();
        state.store(kConnected);
        events_.push_back({kEventConnected, {}});
    }
    std::string reason = serve(socket.fd, reader, times);
    // A stop during serve leaves the state and the events to stop().
    if (stopping_.load())
        return true;
    std::lock_guard<std::mutex> lock(mutex_);
    outgoing_.clear();
    queuedBytes_ = 0;
    lastError_ = reason;
    state.store(kWaitingToRetry);
    events_.push_back({kEventDisconnected, std::move(reason)});
    // True even for a dropped connection: it had opened, so the next wait restarts at
    // retryFirstMs.
    return true;
}

}  // namespace neuro
}  // namespace cx
