// A fake Discord desktop client for the presence's tests: it listens on a
// Unix socket at a path the test gives (in its temporary folder, never the
// real Discord's), serves one connection at a time on a thread of its own,
// answers the handshake as told, records every frame the client sends with
// the connection it came on, and sends what the test asks. Every wait is
// bounded, so a client that misbehaves cannot hang a test.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace discordtest {

// How a handshake is answered: READY, nothing at all, or a close frame with
// the code 4000 (application id refused) or another code.
enum class Answer { Ready, Silent, Refuse, CloseOther };

struct PeerFrame {
    uint32_t op = 0;
    std::string payload;
    int connection = 0; // 1 for the first connection accepted
};

class Peer
{
public:
    explicit Peer(const std::string &path);
    ~Peer();
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    const std::string &path() const { return path_; }
    // How handshakes from now on are answered (Ready at first).
    void setAnswer(Answer answer);
    // While paused the peer reads nothing, so the client's writes back up.
    void pauseReading(bool paused);
    // A frame for the current connection (dropped without one).
    void send(uint32_t op, const std::string &payload);
    // Closes the current connection.
    void drop();

    // Checks `done` (which may call the getters) every few ms; false when
    // it did not hold within the time-out.
    bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000) const;
    int connections() const;
    int closedByClient() const;
    // While paused: bytes waiting unread on the current connection.
    int unreadBytes() const;
    std::vector<PeerFrame> frames() const;
    // The frames of one opcode.
    std::vector<PeerFrame> frames(uint32_t op) const;

private:
    void run();
    void closeConnection(bool byClient);
    void handle(uint32_t op, const std::string &payload);
    void writeAll(const std::string &bytes);

    std::string path_;
    int listenFd_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};

    int connFd_ = -1; // the peer thread's own
    std::string inbox_;

    mutable std::mutex mutex_;
    Answer answer_ = Answer::Ready;
    bool paused_ = false;
    std::deque<std::string> outbox_; // an empty entry stands for drop()
    int connections_ = 0;
    int closedByClient_ = 0;
    int unreadBytes_ = 0;
    std::vector<PeerFrame> frames_;
};

// The SET_ACTIVITY command's parts: the activity JSON ("null" when cleared)
// and the nonce; false for anything else.
bool parseSetActivity(const std::string &payload, std::string &activity, std::string &nonce);

}  // namespace discordtest
