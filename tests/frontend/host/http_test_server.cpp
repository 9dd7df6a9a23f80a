/*
 * Runs a scripted HTTP/1.1 server on one background thread. serve() launches run(), and start(),
 * serveByPath() and startTlsHandshakes() all go through serve(). run() accepts one connection at a
 * time up to the given count, reads the head and the Content-Length body, records the request and
 * writes the responder's Reply. A gated Reply parks in waitGate() until openGate(), the
 * destructor's stop, gateWait, or the client's close. mutex_ guards the request list, the gate
 * flags and the closed counter shared with the test thread. When run() ends, for any reason, it
 * closes the listening socket so later connects are refused.
 */
#include "tests/frontend/host/http_test_server.h"

#include "host/text_util.h"
#include "tests/support/loopback_socket.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>

namespace httptest {

namespace {

// Bounds of every wait of the server thread. The client may be a program the
// test starts, which under the sanitizers on a loaded machine takes many
// seconds to reach its first request; a server that stopped listening before
// then would fail the test for the machine's speed. The destructor ends the
// wait at once, so the long bound only keeps a lost client from holding the
// thread for ever.
const int kAcceptWaitMs = 120000;
// Bounds only idle time: waited grows on poll steps that time out, so a client that keeps sending
// is read until its request is complete or it stops.
const int kRequestWaitMs = 5000;
// Granularity of every poll loop; the accept loop checks stopping_ this often, so a destructor
// ends an idle server within about 50 ms.
const int kPollStepMs = 50;
// A gated reply's drip: one byte this often.
const auto kDripStep = std::chrono::milliseconds(500);

// Whether the client closed its end: it sends nothing after its request, so
// a readable socket that reads end-of-file (or fails) has been closed.
bool peerClosed(int fd)
{
    // A zero timeout makes this a check, not a wait. POLLRDHUP reports a peer that shut down its
    // writing side without a read being needed.
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR))
        return true;
    char byte;
    // MSG_PEEK leaves any byte in the socket; 0 is end-of-file and a negative result a failure,
    // both taken as closed.
    return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

// The Content-Length of a request head; 0 when it names none.
size_t contentLength(const std::string &head)
{
    // The leading CR LF anchors the match at the start of a header line, so a header such as
    // "X-Content-Length:" does not match; the lowered copy has the same length, so the offset
    // found in it indexes head too.
    static const char kName[] = "\r\ncontent-length:";
    std::string lower = head;
    for (char &c : lower)
        c = cx::text::asciiLower(c);
    const size_t at = lower.find(kName);
    if (at == std::string::npos)
        return 0;
    // sizeof kName - 1 skips the name without its terminator; strtoull skips the blank after the
    // colon. E.g. "...\r\nContent-Length: 12" gives 12, and a value that is not a number gives 0.
    return (size_t)strtoull(head.c_str() + at + sizeof kName - 1, nullptr, 10);
}

}  // namespace

std::string answer(int status, const std::string &body, const std::string &extraHeaders)
{
    // Content-Length is the body's exact size and Connection: close matches the one request per
    // connection that run() serves.
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

Reply reply(int status, const std::string &body, const std::string &extraHeaders)
{
    Reply r;
    // The body travels inside head, so the Reply is not gated and sends nothing after it.
    r.head = answer(status, body, extraHeaders);
    return r;
}

Reply redirect(const std::string &location, const std::string &body)
{
    return reply(302, body, "Location: " + location + "\r\n");
}

std::string requestPath(const Request &request)
{
    // The target lies between the first and second separator. E.g. "GET /a?b=1 HTTP/1.1\r\n":
    // start 3, end 10, substr(4, 6) gives "/a?b=1"; a line with no second separator gives the rest
    // of the head.
    const size_t start = request.head.find(' ');
    if (start == std::string::npos)
        return {};
    const size_t end = request.head.find_first_of(" \r\n", start + 1);
    return request.head.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

Server::Server()
{
    uint16_t port = 0;
    listenFd_ = LoopbackSocket(port);
    // port_ stays 0 when the socket or listen fails, so url() then names port 0.
    if (listenFd_ >= 0 && listen(listenFd_, 8) == 0)
        port_ = port;
}

Server::~Server()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so waitGate's predicate and run's accept loop both see it; the
        // notify then wakes a gated wait at once instead of at its next step.
        stopping_ = true;
    }
    gateCv_.notify_all();
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0)
        close(listenFd_);
    SSL_CTX_free(static_cast<SSL_CTX *>(tlsContext_));
}

void Server::start(std::vector<Reply> script)
{
    const int connections = (int)script.size();
    // The lambda is not mutable, so its captured script is const; the counter sits behind a
    // shared_ptr so it can still advance. connections equals the script's size, so the index never
    // passes the end.
    auto next = std::make_shared<size_t>(0);
    serve(connections, [script = std::move(script), next](const Request &) { return script[(*next)++]; });
}

void Server::serve(int connections, Responder responder)
{
    // Call once per Server: assigning to a thread_ that is still joinable ends the program.
    thread_ = std::thread(&Server::run, this, connections, std::move(responder));
}

void Server::serveByPath(int connections, std::map<std::string, Reply> replies)
{
    serve(connections, [replies = std::move(replies)](const Request &request) {
        const auto it = replies.find(requestPath(request));
        return it == replies.end() ? reply(404, "not here") : it->second;
    });
}

bool Server::startTlsHandshakes(const std::string &certFile, const std::string &keyFile, int connections)
{
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx)
        return false;
    // Stored before the files are checked so the destructor frees the context even when false is
    // returned; a non-null context sends run() down its TLS branch.
    tlsContext_ = ctx;
    if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        return false;
    // No responder is needed: the TLS branch never calls it.
    serve(connections, nullptr);
    return true;
}

void Server::record(const Request &request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
}

std::string Server::url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void Server::finish()
{
    if (thread_.joinable())
        thread_.join();
}

void Server::openGate()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        gateOpen_ = true;
    }
    gateCv_.notify_all();
}

std::vector<std::string> Server::requests() const
{
    // The copy is taken under the lock so the caller's vector stays fixed while the server thread
    // appends.
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> heads;
    for (const Request &r : requests_)
        heads.push_back(r.head);
    return heads;
}

std::vector<Request> Server::received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

// True only when openGate() came first; false on gateWait running out, on the destructor's stop,
// or on the client closing its end. The lock is dropped around the socket calls so openGate() and
// the destructor are never held up by a send that can block up to the send limit.
bool Server::waitGate(int fd, const std::string &drip)
{
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + gateWait;
    // A fixed schedule: with drip "ab", bytes go out at about 0.5 s and 1.0 s, then none.
    auto nextDrip = start + kDripStep;
    std::unique_lock<std::mutex> lock(mutex_);
    for (size_t dripped = 0;;) {
        // Short steps, so a client that goes away is seen at once.
        const auto step = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPollStepMs);
        // wait_until with a predicate returns true once the gate opened or a stop came; a step
        // that merely times out goes on to the client checks.
        if (gateCv_.wait_until(lock, std::min(step, until), [this] { return gateOpen_ || stopping_; }) ||
            std::chrono::steady_clock::now() >= until)
            break;
        lock.unlock();
        const bool gone = peerClosed(fd);
        if (!gone && dripped < drip.size() && std::chrono::steady_clock::now() >= nextDrip) {
            SendAll(fd, drip.substr(dripped++, 1));
            nextDrip += kDripStep;
        }
        lock.lock();
        if (gone) {
            ++closedWhileHeld_;
            return false;
        }
    }
    // Reached on the deadline as well, so the flags decide: a stop wins over an open gate.
    return gateOpen_ && !stopping_;
}

int Server::closedWhileHeld() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closedWhileHeld_;
}

void Server::run(int connections, Responder responder)
{
    for (int i = 0; i < connections; i++) {
        int waited = 0;
        int fd = -1;
        while (fd < 0 && waited < kAcceptWaitMs) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stopping_)
                    break;
            }
            pollfd p{listenFd_, POLLIN, 0};
            // accept4 with SOCK_CLOEXEC keeps the connection from passing to programs the test
            // starts; a failed accept leaves fd at -1 and the loop polls again.
            if (poll(&p, 1, kPollStepMs) > 0)
                fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            waited += kPollStepMs;
        }
        // No client within the bound, or a stop: the rest of the script is dropped and the port
        // closed.
        if (fd < 0)
            break;
        timeval limit{5, 0};
        // A client that stops reading can block SendAll for at most 5 s per call.
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (tlsContext_) {
            // Blocking reads end after the receive limit, so a silent client
            // cannot hold the handshake.
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            SSL *ssl = SSL_new(static_cast<SSL_CTX *>(tlsContext_));
            // The && chain skips SSL_set_fd and SSL_accept when SSL_new failed; SSL_free accepts
            // the null that then remains.
            const bool ok = ssl && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1;
            record(Request{ok ? "handshake completed" : "handshake failed", ""});
            SSL_free(ssl);
            close(fd);
            continue;
        }

        // The head, then as much of the body as its Content-Length names.
        std::string bytes;
        // npos until the blank line arrives. E.g. "\r\n\r\n" found at 40 with Content-Length 5
        // gives wanted = 40 + 4 + 5 = 49.
        size_t wanted = std::string::npos;
        waited = 0;
        while (bytes.size() < wanted && waited < kRequestWaitMs) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, kPollStepMs) <= 0) {
                waited += kPollStepMs;
                continue;
            }
            char buf[4096];
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            // End-of-file or an error ends reading; what came so far is still recorded and
            // answered.
            if (n <= 0)
                break;
            bytes.append(buf, (size_t)n);
            const size_t end = bytes.find("\r\n\r\n");
            if (wanted == std::string::npos && end != std::string::npos)
                wanted = end + 4 + contentLength(bytes.substr(0, end + 2));
        }
        Request request;
        const size_t end = bytes.find("\r\n\r\n");
        // Without a blank line the whole input becomes the head and the body stays empty; bytes
        // beyond Content-Length that arrived in the same recv stay in the body.
        request.head = end == std::string::npos ? bytes : bytes.substr(0, end + 4);
        if (end != std::string::npos)
            request.body = bytes.substr(end + 4);
        record(request);
        // Recorded first, so a test that reads requests() while the reply is held already sees
        // this request.
        const Reply r = responder(request);
        SendAll(fd, r.head);
        // E.g. piece "abcd" and pieceBytes 10 send "abcd", "abcd", "ab". An empty piece sends
        // nothing, since n would be 0 and the loop would never advance. The first failed send ends
        // the stream.
        for (uint64_t sent = 0; sent < r.pieceBytes && !r.piece.empty();) {
            const uint64_t n = std::min<uint64_t>(r.piece.size(), r.pieceBytes - sent);
            if (!SendAll(fd, n == r.piece.size() ? r.piece : r.piece.substr(0, (size_t)n)))
                break;
            sent += n;
        }
        if (r.gated && waitGate(fd, r.drip))
            SendAll(fd, r.tail);
        // The FIN goes out before close, so the client sees the end of a reply whose tail was
        // withheld.
        shutdown(fd, SHUT_WR);
        close(fd);
    }
    // Used up: later connections are refused rather than left waiting.
    close(listenFd_);
    listenFd_ = -1;
}

bool makeSelfSignedCertificate(const std::string &certFile, const std::string &keyFile)
{
    // A P-256 key with no passphrase (-nodes), valid two days, with subject and subjectAltName
    // both 127.0.0.1. The paths are single-quoted so blanks pass through the shell, and all output
    // is discarded, so only the exit status tells the outcome.
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                keyFile + "' -out '" + certFile + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

RefusingPort::RefusingPort()
{
    fd_ = LoopbackSocket(port_);
}

RefusingPort::~RefusingPort()
{
    if (fd_ >= 0)
        close(fd_);
}

std::string withoutElapsedTime(const std::string &text)
{
    // Compiled once for all calls; every "after <digits> ms" in the text is replaced.
    static const std::regex elapsed("after [0-9]+ ms");
    return std::regex_replace(text, elapsed, "after N ms");
}

}  // namespace httptest
