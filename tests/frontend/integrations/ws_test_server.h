// A small scripted WebSocket server (RFC 6455) for the Neuro client's tests
// and benchmark: it listens on 127.0.0.1 on a port the kernel picks, serves
// one connection at a time on a thread of its own, answers the HTTP upgrade
// as told (accepting with a Sec-WebSocket-Accept it computes with OpenSSL,
// with a wrong one, with a refusal, or not at all), records the request
// heads and the client's frames (unmasked, noting whether each was masked),
// and sends what the test asks on the current connection. Every wait is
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

namespace wstest {

// How the upgrade is answered: with the right accept value, a wrong one, a
// 403, never, or with the right one once release() was called.
enum class Handshake { Accept, WrongAccept, Refuse, Silent, Held };

struct ClientFrame {
    uint8_t opcode = 0;
    bool fin = false;
    bool masked = false;
    std::string payload;
};

// One server frame, unmasked unless a mask is given; `first` is the whole
// first byte (FIN, reserved bits and opcode), so tests can break the rules.
std::string serverFrame(uint8_t first, const std::string &payload, const uint8_t *mask = nullptr);
// A close frame's payload: the code, then the reason.
std::string closePayload(uint16_t code, const std::string &reason);

class Server
{
public:
    // A receiveBuffer above 0 shrinks the receive buffer of the server's
    // connections to about that many bytes.
    explicit Server(int receiveBuffer = 0);
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    uint16_t port() const { return port_; }
    std::string url(const std::string &path = "/") const;

    // How connections accepted from now on are answered (Accept at first).
    void setHandshake(Handshake handshake);
    // Bytes sent right after an accepting answer, in the same write.
    void setGreeting(const std::string &bytes);
    // Lets a Held answer go.
    void release();
    // While paused the server reads nothing from the client, so its socket
    // buffers fill up.
    void pauseReading(bool paused);

    // Bytes for the current connection, written in order by the server
    // thread; dropped when no connection is open.
    void sendRaw(const std::string &bytes);
    void sendText(const std::string &text);
    void sendPing(const std::string &payload);
    void sendClose(uint16_t code, const std::string &reason);
    // Closes the current connection without a close frame.
    void drop();

    // Bounded waits (20 s); true when the count was reached.
    bool waitConnections(int count);  // TCP connections accepted
    bool waitHandshakes(int count);   // upgrades answered with Accept
    bool waitFrames(size_t count);    // client frames received
    bool waitClientGone(int count);   // connections the client closed
    // Checks `done` (which may call the getters below) every few ms.
    bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000) const;

    int connections() const;
    int handshakes() const;
    std::vector<std::string> requests() const;
    std::vector<ClientFrame> frames() const;

private:
    void run();
    void wakeThread();
    void closeConnection(bool byClient);
    void readRequest();
    void readFrames();
    void answer(Handshake mode, const std::string &key);
    bool waitCounted(const std::function<bool()> &done) const; // `done` runs under mutex_

    int listenFd_ = -1;
    int wakeFd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};

    // The server thread's own.
    int connFd_ = -1;
    bool upgraded_ = false;
    std::string inbox_;
    std::string heldKey_;      // the key of an answer held back
    bool holding_ = false;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Handshake handshake_ = Handshake::Accept;
    std::string greeting_;
    bool released_ = false;
    bool paused_ = false;
    std::deque<std::string> outbox_; // an empty entry stands for drop()
    int connections_ = 0;
    int handshakes_ = 0;
    int clientGone_ = 0;
    std::vector<std::string> requests_;
    std::vector<ClientFrame> frames_;
};

// A loopback port whose listener never accepts and whose backlog is full,
// so a connection attempt to it hangs in connect.
class HangingPort
{
public:
    HangingPort();
    ~HangingPort();
    uint16_t port() const { return port_; }
    // Connection attempts to the port that hang in connect (the kernel's
    // sockets in SYN-SENT towards it), its own fillers not counted.
    size_t attempts() const;
    // Waits until at least `count` attempts hang; false after `timeoutMs`.
    bool waitAttempts(size_t count, int timeoutMs = 20000) const;

private:
    int listenFd_ = -1;
    std::vector<int> fillers_;
    uint16_t port_ = 0;
};

}  // namespace wstest
