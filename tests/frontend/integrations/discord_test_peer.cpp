/*
 * A fake Discord endpoint for the tests: it listens on a Unix socket path, accepts one connection
 * at a time on a background thread, records every decoded frame with the number of the connection
 * it came on, and answers handshakes as the configured Answer says. Test threads reach it only
 * through fields guarded by mutex_: setAnswer, pauseReading, send and drop queue work, and the
 * counters and frames() read results. connFd_, inbox_ and the socket I/O are touched only by the
 * run thread, and by the destructor after it has joined that thread. Destruction sets stopping_,
 * joins, then closes both sockets and unlinks the path.
 */
#include "tests/frontend/integrations/discord_test_peer.h"

#include "integrations/discord_ipc.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace discordtest {

// The path is unlinked first, so a leftover file cannot make bind fail. On a failed bind or
// listen, listenFd_ is -1 and run() returns at once. The thread is still started, so the
// destructor's join always has a thread.
Peer::Peer(const std::string &path) : path_(path)
{
    ::unlink(path.c_str());
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (listenFd_ >= 0 &&
        (::bind(listenFd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
         ::listen(listenFd_, 4) != 0)) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
    thread_ = std::thread([this] { run(); });
}

Peer::~Peer()
{
    // run() checks stopping_ on every pass, and its 5 ms polls bound how long the join waits.
    stopping_ = true;
    thread_.join();
    if (connFd_ >= 0)
        ::close(connFd_);
    if (listenFd_ >= 0)
        ::close(listenFd_);
    ::unlink(path_.c_str());
}

void Peer::setAnswer(Answer answer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = answer;
}

void Peer::pauseReading(bool paused)
{
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = paused;
}

void Peer::send(uint32_t op, const std::string &payload)
{
    std::lock_guard<std::mutex> lock(mutex_);
    outbox_.push_back(cx::discord::encodeFrame(op, payload));
}

void Peer::drop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty entry marks a drop: run() closes the connection instead of writing. Real frames are
    // never empty, since their header alone is 8 bytes.
    outbox_.push_back(std::string());
}

bool Peer::waitUntil(const std::function<bool()> &done, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // done runs on the caller's thread without mutex_, so it should read the peer only through the
    // locking getters. It is polled every 5 ms until the deadline.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int Peer::connections() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

int Peer::unreadBytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return unreadBytes_;
}

int Peer::closedByClient() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closedByClient_;
}

std::vector<PeerFrame> Peer::frames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

std::vector<PeerFrame> Peer::frames(uint32_t op) const
{
    std::vector<PeerFrame> out;
    // Filters a copy taken under the lock, so it cannot race new frames.
    for (const PeerFrame &frame : frames())
        if (frame.op == op)
            out.push_back(frame);
    return out;
}

// The partial inbox is cleared so that its bytes never join the next connection's. Only closes
// detected on the client's side are counted.
void Peer::closeConnection(bool byClient)
{
    ::close(connFd_);
    connFd_ = -1;
    inbox_.clear();
    if (byClient) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++closedByClient_;
    }
}

void Peer::writeAll(const std::string &bytes)
{
    // Loops over partial sends. MSG_NOSIGNAL turns a closed connection into an error instead of
    // SIGPIPE, and on any error the rest is silently dropped.
    size_t at = 0;
    while (connFd_ >= 0 && at < bytes.size()) {
        const ssize_t n = ::send(connFd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        at += (size_t)n;
    }
}

void Peer::handle(uint32_t op, const std::string &payload)
{
    Answer answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Every frame is recorded with its connection number, but only handshakes get an answer;
        // any other Answer value sends nothing.
        frames_.push_back({op, payload, connections_});
        answer = answer_;
    }
    if (op != cx::discord::OpHandshake)
        return;
    if (answer == Answer::Ready)
        writeAll(cx::discord::encodeFrame(
            cx::discord::OpFrame, "{\"cmd\":\"DISPATCH\",\"data\":{\"v\":1},\"evt\":\"READY\",\"nonce\":null}"));
    else if (answer == Answer::Refuse)
        writeAll(cx::discord::encodeFrame(cx::discord::OpClose, "{\"code\":4000,\"message\":\"Invalid Client ID\"}"));
    else if (answer == Answer::CloseOther)
        writeAll(cx::discord::encodeFrame(cx::discord::OpClose, "{\"code\":1000,\"message\":\"bye\"}"));
}

void Peer::run()
{
    while (!stopping_) {
        if (listenFd_ < 0)
            return;
        if (connFd_ < 0) {
            pollfd p{listenFd_, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0) {
                // A new connection empties outbox_, so frames queued for an earlier connection are
                // not delivered.
                connFd_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (connFd_ >= 0) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    ++connections_;
                    outbox_.clear();
                }
            }
            continue;
        }
        std::deque<std::string> out;
        bool paused;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The queue is swapped out under the lock and written without holding it.
            out.swap(outbox_);
            paused = paused_;
        }
        for (const std::string &bytes : out) {
            // A drop closes the connection and discards the rest of this batch.
            if (bytes.empty()) {
                closeConnection(false);
                break;
            }
            writeAll(bytes);
        }
        if (connFd_ < 0)
            continue;
        // While paused nothing is read, and the bytes waiting on the socket are published so tests
        // can watch the client's data pile up.
        if (paused) {
            int waiting = 0;
            ::ioctl(connFd_, FIONREAD, &waiting);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                unreadBytes_ = waiting;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        pollfd p{connFd_, POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(connFd_, buffer, sizeof buffer, 0);
        // A return of 0 (the client closed) or an error both count as a close by the client.
        if (n <= 0) {
            closeConnection(true);
            continue;
        }
        inbox_.append(buffer, (size_t)n);
        // A fresh decoder takes inbox_ and hands back whatever it has not consumed, so a frame
        // split across reads is completed on a later pass.
        cx::discord::FrameDecoder decoder;
        decoder.buffer.swap(inbox_);
        cx::discord::Frame frame;
        while (decoder.next(frame))
            handle(frame.op, frame.payload);
        inbox_.swap(decoder.buffer);
    }
}

// Requires the exact SET_ACTIVITY prefix. The activity lies between the first ",\"activity\":" (12
// bytes, hence the +12) and the last "},\"nonce\":", which leaves out the brace closing args. The
// nonce is read from that tail.
bool parseSetActivity(const std::string &payload, std::string &activity, std::string &nonce)
{
    const std::string head = "{\"cmd\":\"SET_ACTIVITY\",\"args\":{\"pid\":";
    if (payload.compare(0, head.size(), head) != 0)
        return false;
    const size_t start = payload.find(",\"activity\":");
    const size_t end = payload.rfind("},\"nonce\":");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return false;
    activity = payload.substr(start + 12, end - start - 12);
    return cx::discord::jsonFindString(payload.substr(end), "nonce", nonce);
}

}  // namespace discordtest
