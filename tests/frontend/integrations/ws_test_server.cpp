/*
 * Runs a scripted WebSocket peer on one background thread that alone owns the connection socket,
 * the read buffer and the handshake state. Test threads reach it only through fields guarded by
 * mutex_ and an eventfd that wakes its poll. Setters and send calls store their request under the
 * lock and write the eventfd, and run picks the change up on its next pass, at most 50 ms later
 * even without a wake. Bytes read go to readRequest until an upgrade is answered, then to
 * readFrames, and each counted event notifies changed_ so the wait methods return. HangingPort
 * instead fills a listener's backlog and counts stalled connects in the kernel's TCP table.
 */
#include "tests/frontend/integrations/ws_test_server.h"

#include "tests/support/loopback_socket.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <utility>

namespace wstest {

namespace {

// Poll timeout per loop pass, the bound for the counted waits, and the largest request head
// buffered before the connection is dropped.
const int kWsServerPollMs = 50;
const int kWsServerWaitMs = 20000;
const size_t kWsServerMaxHead = 65536;

// The accept value computed independently of the client: OpenSSL's one-shot
// SHA-1 and its base64 block encoder.
std::string wsServerAccept(const std::string &key)
{
    // The request key is joined with the fixed GUID of RFC 6455, hashed with SHA-1, and the
    // 20-byte digest base64-encoded into 28 characters, well inside the 64-byte buffer.
    const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char *>(text.data()), text.size(), digest);
    unsigned char encoded[64];
    const int n = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<char *>(encoded), (size_t)n);
}

// Skips the request line, compares each line's text before its first colon with name in any case,
// and returns the rest without leading spaces. The first match wins; an absent header gives an
// empty string, which answer still hashes as a key.
std::string wsServerHeader(const std::string &head, const char *name)
{
    size_t at = head.find("\r\n");
    while (at != std::string::npos && at + 2 < head.size()) {
        const size_t end = head.find("\r\n", at + 2);
        const std::string line = head.substr(at + 2, end - at - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos && strcasecmp(line.substr(0, colon).c_str(), name) == 0) {
            const size_t begin = line.find_first_not_of(' ', colon + 1);
            return begin == std::string::npos ? std::string() : line.substr(begin);
        }
        at = end;
    }
    return {};
}

}  // namespace

// Lengths under 126 fit in the second byte. Up to 65535 the byte is 126 followed by a 16-bit
// big-endian length, so 200 bytes give 0x7E 0x00 0xC8; longer payloads get 127 and 64 bits. With a
// mask the mask bit is set and payload byte i is XORed with mask[i % 4].
std::string serverFrame(uint8_t first, const std::string &payload, const uint8_t *mask)
{
    std::string frame(1, (char)first);
    const uint8_t maskBit = mask ? 0x80 : 0;
    const uint64_t length = payload.size();
    if (length < 126) {
        frame += (char)(maskBit | length);
    } else if (length <= 0xFFFF) {
        frame += (char)(maskBit | 126);
        frame += (char)(length >> 8);
        frame += (char)length;
    } else {
        frame += (char)(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += (char)(length >> shift);
    }
    if (!mask)
        return frame + payload;
    frame.append(reinterpret_cast<const char *>(mask), 4);
    for (size_t i = 0; i < payload.size(); ++i)
        frame += (char)(payload[i] ^ mask[i & 3]);
    return frame;
}

std::string closePayload(uint16_t code, const std::string &reason)
{
    // The code goes first, big-endian, so 1000 becomes 0x03 0xE8; the reason bytes follow
    // unchanged.
    return std::string{(char)(code >> 8), (char)code} + reason;
}

Server::Server(int receiveBuffer)
{
    listenFd_ = LoopbackSocket(port_);
    // Set before listening, so accepted connections start with it.
    if (listenFd_ >= 0 && receiveBuffer > 0)
        setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // If listening fails the socket is closed and port_ set to 0, yet the thread still starts;
    // poll ignores the negative listen descriptor.
    if (listenFd_ >= 0 && listen(listenFd_, 8) != 0) {
        close(listenFd_);
        listenFd_ = -1;
        port_ = 0;
    }
    // If eventfd fails, wakeFd_ stays negative and wakeThread does nothing, so changes wait for
    // the poll timeout.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread(&Server::run, this);
}

Server::~Server()
{
    // The thread is joined before any descriptor closes, because run keeps polling and reading
    // them until it sees stopping_.
    stopping_.store(true);
    wakeThread();
    thread_.join();
    if (connFd_ >= 0)
        close(connFd_);
    if (listenFd_ >= 0)
        close(listenFd_);
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

std::string Server::url(const std::string &path) const
{
    return "ws://127.0.0.1:" + std::to_string(port_) + path;
}

void Server::setHandshake(Handshake handshake)
{
    std::lock_guard<std::mutex> lock(mutex_);
    handshake_ = handshake;
}

void Server::setGreeting(const std::string &bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    greeting_ = bytes;
}

void Server::release()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
    }
    wakeThread();
}

void Server::pauseReading(bool paused)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paused_ = paused;
    }
    wakeThread();
}

void Server::wakeThread()
{
    const uint64_t one = 1;
    if (wakeFd_ >= 0)
        (void)!write(wakeFd_, &one, sizeof one);
}

void Server::sendRaw(const std::string &bytes)
{
    // Empty bytes are ignored here because an empty outbox entry means drop().
    if (bytes.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        outbox_.push_back(bytes);
    }
    wakeThread();
}

void Server::sendText(const std::string &text) { sendRaw(serverFrame(0x81, text)); }

void Server::sendPing(const std::string &payload) { sendRaw(serverFrame(0x89, payload)); }

void Server::sendClose(uint16_t code, const std::string &reason) { sendRaw(serverFrame(0x88, closePayload(code, reason))); }

void Server::drop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        outbox_.push_back({});
    }
    wakeThread();
}

// Checks done without holding mutex_, so done may call the getters, which lock it; inside
// waitCounted's predicate the same calls would deadlock.
bool Server::waitUntil(const std::function<bool()> &done, int timeoutMs) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool Server::waitCounted(const std::function<bool()> &done) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is rechecked under the lock after each notify, and its last value is returned
    // when 20 s pass.
    return changed_.wait_for(lock, std::chrono::milliseconds(kWsServerWaitMs), done);
}

bool Server::waitConnections(int count)
{
    return waitCounted([&] { return connections_ >= count; });
}

bool Server::waitHandshakes(int count)
{
    return waitCounted([&] { return handshakes_ >= count; });
}

bool Server::waitFrames(size_t count)
{
    return waitCounted([&] { return frames_.size() >= count; });
}

bool Server::waitClientGone(int count)
{
    return waitCounted([&] { return clientGone_ >= count; });
}

int Server::connections() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

int Server::handshakes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return handshakes_;
}

std::vector<std::string> Server::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<ClientFrame> Server::frames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

// Resets the per-connection state so the next connection starts with an HTTP request. clientGone_
// rises only with byClient; closes by drop, refusal, an oversized head or frame, or a newer accept
// never count.
void Server::closeConnection(bool byClient)
{
    if (connFd_ < 0)
        return;
    close(connFd_);
    connFd_ = -1;
    upgraded_ = false;
    holding_ = false;
    inbox_.clear();
    if (byClient) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++clientGone_;
        changed_.notify_all();
    }
}

void Server::readRequest()
{
    // Only the head up to the blank line is consumed, and nothing is answered until it is
    // complete; over 64 KiB without one closes the connection.
    const size_t end = inbox_.find("\r\n\r\n");
    if (end == std::string::npos) {
        if (inbox_.size() > kWsServerMaxHead)
            closeConnection(false);
        return;
    }
    const std::string head = inbox_.substr(0, end + 4);
    inbox_.erase(0, end + 4);
    Handshake mode;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(head);
        // The mode is read when the request arrives, so setHandshake affects every request read
        // after it, even on an open connection.
        mode = handshake_;
    }
    answer(mode, wsServerHeader(head, "Sec-WebSocket-Key"));
}

void Server::answer(Handshake mode, const std::string &key)
{
    std::string greeting;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        greeting = greeting_;
    }
    switch (mode) {
    case Handshake::Accept:
    case Handshake::WrongAccept: {
        // WrongAccept hashes the key plus "x", giving a well-formed but non-matching value. It
        // still marks the connection upgraded, so later client bytes are parsed as frames, but it
        // sends no greeting and is not counted.
        const std::string accept = wsServerAccept(mode == Handshake::Accept ? key : key + "x");
        const std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Sec-WebSocket-Accept: " +
                                  accept + "\r\n\r\n";
        upgraded_ = true;
        SendAll(connFd_, reply + (mode == Handshake::Accept ? greeting : std::string()));
        if (mode == Handshake::Accept) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++handshakes_;
            changed_.notify_all();
        }
        break;
    }
    case Handshake::Refuse:
        // The 403 is followed by an immediate close, which does not count as the client leaving.
        SendAll(connFd_, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        closeConnection(false);
        break;
    case Handshake::Held:
        // run sends the Accept answer on a later pass once released_ is set. released_ is never
        // cleared, so after release() any later Held answer goes out on the next pass.
        holding_ = true;
        heldKey_ = key;
        break;
    case Handshake::Silent:
        // upgraded_ stays false, so further client bytes are appended and searched for another
        // request head.
        break;
    }
}

void Server::readFrames()
{
    // Parses as many whole frames as inbox_ holds, leaving a partial one until more bytes arrive.
    // A 127 length followed by 00 00 00 00 00 01 11 70 reads as 70000.
    for (;;) {
        const size_t have = inbox_.size();
        if (have < 2)
            return;
        const uint8_t *p = reinterpret_cast<const uint8_t *>(inbox_.data());
        ClientFrame frame;
        frame.fin = (p[0] & 0x80) != 0;
        frame.opcode = p[0] & 0x0F;
        frame.masked = (p[1] & 0x80) != 0;
        uint64_t length = p[1] & 0x7F;
        size_t at = 2;
        if (length == 126) {
            if (have < 4)
                return;
            length = (uint64_t)p[2] << 8 | p[3];
            at = 4;
        } else if (length == 127) {
            if (have < 10)
                return;
            length = 0;
            for (int i = 2; i < 10; ++i)
                length = length << 8 | p[i];
            at = 10;
        }
        const size_t maskAt = at;
        if (frame.masked)
            at += 4;
        // A declared length over 64 MiB closes the connection instead of waiting for that many
        // bytes.
        if (length > (64u << 20)) {
            closeConnection(false);
            return;
        }
        if (have < at + length)
            return;
        frame.payload = inbox_.substr(at, (size_t)length);
        if (frame.masked) {
            // Four bytes at a time, then the tail byte by byte.
            uint32_t key, word;
            // Key and words are loaded by memcpy in the same byte order, so the XOR matches
            // byte-wise unmasking on any endianness. The tail's i & 3 lines up because i stops at
            // a multiple of 4.
            memcpy(&key, p + maskAt, 4);
            char *data = &frame.payload[0];
            size_t i = 0;
            for (; i + 4 <= frame.payload.size(); i += 4) {
                memcpy(&word, data + i, 4);
                word ^= key;
                memcpy(data + i, &word, 4);
            }
            for (; i < frame.payload.size(); ++i)
                data[i] = (char)(data[i] ^ p[maskAt + (i & 3)]);
        }
        inbox_.erase(0, at + (size_t)length);
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back(std::move(frame));
        changed_.notify_all();
    }
}

void Server::run()
{
    while (!stopping_.load()) {
        bool paused, released;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            paused = paused_;
            released = released_;
        }
        // A held answer goes out only while its connection is still open; closeConnection clears
        // holding_ otherwise.
        if (holding_ && released && connFd_ >= 0) {
            holding_ = false;
            answer(Handshake::Accept, heldKey_);
        }
        // While paused the connection is polled for no events, so only hang-ups and errors report;
        // with no connection the third slot is left out.
        pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}, {connFd_, (short)(paused ? 0 : POLLIN), 0}};
        poll(fds, connFd_ >= 0 ? 3 : 2, kWsServerPollMs);
        // Without this sleep a hang-up reported during a pause would make every poll return at
        // once and the loop would spin.
        if (paused && connFd_ >= 0 && fds[2].revents != 0)
            usleep(kWsServerPollMs * 1000); // a hang-up waits for the reading to resume
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            // Drains the counter so the next poll blocks again.
            while (read(wakeFd_, &count, sizeof count) > 0) {
            }
        }
        if (fds[1].revents & POLLIN) {
            const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // A new connection replaces the current one, and that close does not count as the
                // client leaving.
                closeConnection(false);
                connFd_ = fd;
                // The 5 s send timeout bounds SendAll when the client stops reading.
                timeval limit{5, 0};
                setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
                std::lock_guard<std::mutex> lock(mutex_);
                ++connections_;
                changed_.notify_all();
            }
        }
        if (connFd_ >= 0 && !paused && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buffer[65536];
            const ssize_t n = recv(connFd_, buffer, sizeof buffer, MSG_DONTWAIT);
            // A zero read or a hard error means the client went away; EAGAIN and EINTR just wait
            // for the next pass.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                closeConnection(true);
            } else if (n > 0) {
                inbox_.append(buffer, (size_t)n);
                if (upgraded_)
                    readFrames();
                else
                    readRequest();
            }
        }
        std::deque<std::string> out;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Swapped out under the lock and written without it, so a slow send never blocks the
            // test thread's calls.
            out.swap(outbox_);
        }
        for (const std::string &bytes : out) {
            // An empty entry closes the connection; the entries after it in the same batch then
            // find none and are discarded.
            if (bytes.empty())
                closeConnection(false);
            else if (connFd_ >= 0)
                SendAll(connFd_, bytes);
        }
    }
}

HangingPort::HangingPort()
{
    listenFd_ = LoopbackSocket(port_);
    if (listenFd_ < 0 || listen(listenFd_, 0) != 0) {
        port_ = 0;
        return;
    }
    // With a backlog of 0 the queue is full after one connection; later
    // connection requests are dropped, so they wait in connect.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port_);
    // Two fillers: one to fill the queue and one more left pending in connect, both excluded from
    // attempts().
    for (int i = 0; i < 2; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        (void)connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        fillers_.push_back(fd);
    }
}

size_t HangingPort::attempts() const
{
    std::vector<uint16_t> own;
    for (int fd : fillers_) {
        sockaddr_in local{};
        socklen_t size = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size) == 0)
            own.push_back(ntohs(local.sin_port));
    }
    // Lines of "sl local_address rem_address st ...", addresses as hex
    // ADDR:PORT; state 02 is SYN-SENT.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    size_t hanging = 0;
    while (std::getline(table, line)) {
        char local[64] = {}, remote[64] = {};
        unsigned state = 0;
        // Lines that do not parse or are not SYN-SENT are skipped. Ports are printed in hex, so
        // port 8000 appears as 1F40, which strtoul with base 16 reads back.
        if (sscanf(line.c_str(), " %*s %63s %63s %x", local, remote, &state) != 3 || state != 0x02)
            continue;
        const char *remotePort = strchr(remote, ':');
        const char *localPort = strchr(local, ':');
        // 127.0.0.1 as the kernel prints it (in memory order).
        if (!remotePort || !localPort || strncmp(remote, "0100007F:", 9) != 0 ||
            strtoul(remotePort + 1, nullptr, 16) != port_)
            continue;
        const uint16_t from = (uint16_t)strtoul(localPort + 1, nullptr, 16);
        // Counts only sockets whose local port belongs to no filler.
        hanging += std::find(own.begin(), own.end(), from) == own.end();
    }
    return hanging;
}

bool HangingPort::waitAttempts(size_t count, int timeoutMs) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (attempts() < count) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

HangingPort::~HangingPort()
{
    for (int fd : fillers_)
        close(fd);
    if (listenFd_ >= 0)
        close(listenFd_);
}

}  // namespace wstest
