// A small scripted HTTP/1.1 server for the HTTP clients' tests: it listens on
// 127.0.0.1 on a port the kernel picks, answers one request per connection on
// a thread of its own, from a script (one reply per connection, in order) or
// from a function of the request, and stops when the connections are used up
// or the server is destroyed. It reads a request's head and the body its
// Content-Length announces. Every wait is bounded, so a client that
// misbehaves cannot hang a test.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httptest {

struct Reply {
    std::string head;     // sent as soon as the request is in
    std::string tail;     // sent after openGate() when gated
    bool gated = false;
    // While a gated reply waits, one byte of this about every 500 ms, so a
    // client's stall limit does not end the wait (cut when used up). A
    // client that closes its end also ends the wait.
    std::string drip;
    // Then this many bytes made of piece repeated (cut in the last copy), so
    // a large body never sits in memory whole.
    std::string piece;
    uint64_t pieceBytes = 0;
};

// One request as the server read it.
struct Request {
    std::string head;  // the request line and headers, up to the blank line
    std::string body;  // as long as the head's Content-Length says, or empty
};
using Responder = std::function<Reply(const Request &)>;

// The target of the request line ("/api/x?y=1"); empty when there is none.
std::string requestPath(const Request &request);

// "HTTP/1.1 <status> X", Content-Length, Connection: close, the extra header
// lines (each ending in CR LF), a blank line and the body.
std::string answer(int status, const std::string &body, const std::string &extraHeaders = "");
Reply reply(int status, const std::string &body, const std::string &extraHeaders = "");
// A 302 to the given location with a short body of its own.
Reply redirect(const std::string &location, const std::string &body = "moved");

class Server
{
public:
    Server();
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Starts serving the script; once it is used up the port is closed, so
    // a further connection is refused.
    void start(std::vector<Reply> script);
    // The same for this many connections, each answered by the responder
    // (on the server's thread) from the request it sent.
    void serve(int connections, Responder responder);
    // The same with the reply chosen by the request's target; a target not
    // in the map gets a 404.
    void serveByPath(int connections, std::map<std::string, Reply> replies);
    // Instead of HTTP, only TLS handshakes for this many connections, with
    // the certificate and key of the PEM files; each connection's outcome is
    // recorded among the requests as "handshake completed" or "handshake
    // failed". False when the files cannot be used.
    bool startTlsHandshakes(const std::string &certFile, const std::string &keyFile, int connections);
    uint16_t port() const { return port_; }
    std::string url(const std::string &path) const;
    // Waits until the script is used up (each wait of the server is bounded).
    void finish();
    // Lets a gated reply send its tail.
    void openGate();
    // How many clients closed their connection while a gated reply waited
    // (the wait then ends at once, without the tail).
    int closedWhileHeld() const;
    // How long a gated reply waits for openGate before it closes the
    // connection without its tail; set before start.
    std::chrono::milliseconds gateWait{10000};
    // The request heads received so far, in order.
    std::vector<std::string> requests() const;
    // The requests received so far, heads and bodies, in order.
    std::vector<Request> received() const;

private:
    void run(int connections, Responder responder);
    bool waitGate(int fd, const std::string &drip);
    void record(const Request &request);

    int listenFd_ = -1;
    uint16_t port_ = 0;
    void *tlsContext_ = nullptr;  // an SSL_CTX in TLS mode
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable gateCv_;
    bool gateOpen_ = false;
    bool stopping_ = false;
    int closedWhileHeld_ = 0;
    std::vector<Request> requests_;
};

// Writes a self-signed certificate for 127.0.0.1 and its key (PEM) with the
// openssl tool; false when that cannot be done.
bool makeSelfSignedCertificate(const std::string &certFile, const std::string &keyFile);

// A loopback port that refuses connections (bound, never listening) for as
// long as the object lives.
class RefusingPort
{
public:
    RefusingPort();
    ~RefusingPort();
    uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A transport text with the time libcurl names ("after 1 ms") made "after N ms":
// two attempts at one refusing port differ only there.
std::string withoutElapsedTime(const std::string &text);

}  // namespace httptest
