#include "tests/frontend/host/http_test_server.h"

#include "tests/support/loopback_socket.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace httptest {

namespace {

// Bounds of every wait of the server thread.
const int kAcceptWaitMs = 15000;
const int kRequestWaitMs = 5000;
const auto kGateWait = std::chrono::seconds(10);
const int kPollStepMs = 50;

}  // namespace

std::string answer(int status, const std::string &body, const std::string &extraHeaders)
{
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

Reply reply(int status, const std::string &body, const std::string &extraHeaders)
{
    Reply r;
    r.head = answer(status, body, extraHeaders);
    return r;
}

Reply redirect(const std::string &location, const std::string &body)
{
    return reply(302, body, "Location: " + location + "\r\n");
}

Server::Server()
{
    uint16_t port = 0;
    listenFd_ = LoopbackSocket(port);
    if (listenFd_ >= 0 && listen(listenFd_, 8) == 0)
        port_ = port;
}

Server::~Server()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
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
    thread_ = std::thread(&Server::run, this, std::move(script));
}

bool Server::startTlsHandshakes(const std::string &certFile, const std::string &keyFile, int connections)
{
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx)
        return false;
    tlsContext_ = ctx;
    if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        return false;
    start(std::vector<Reply>((size_t)connections));
    return true;
}

void Server::record(const std::string &request)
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
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool Server::waitGate()
{
    std::unique_lock<std::mutex> lock(mutex_);
    gateCv_.wait_for(lock, kGateWait, [this] { return gateOpen_ || stopping_; });
    return gateOpen_ && !stopping_;
}

void Server::run(std::vector<Reply> script)
{
    for (const Reply &r : script) {
        int waited = 0;
        int fd = -1;
        while (fd < 0 && waited < kAcceptWaitMs) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stopping_)
                    break;
            }
            pollfd p{listenFd_, POLLIN, 0};
            if (poll(&p, 1, kPollStepMs) > 0)
                fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            waited += kPollStepMs;
        }
        if (fd < 0)
            break;
        timeval limit{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (tlsContext_) {
            // Blocking reads end after the receive limit, so a silent client
            // cannot hold the handshake.
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            SSL *ssl = SSL_new(static_cast<SSL_CTX *>(tlsContext_));
            const bool ok = ssl && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1;
            record(ok ? "handshake completed" : "handshake failed");
            SSL_free(ssl);
            close(fd);
            continue;
        }

        std::string head;
        waited = 0;
        while (head.find("\r\n\r\n") == std::string::npos && waited < kRequestWaitMs) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, kPollStepMs) <= 0) {
                waited += kPollStepMs;
                continue;
            }
            char buf[4096];
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            head.append(buf, (size_t)n);
        }
        record(head);
        SendAll(fd, r.head);
        if (r.gated && waitGate())
            SendAll(fd, r.tail);
        shutdown(fd, SHUT_WR);
        close(fd);
    }
    // Used up: later connections are refused rather than left waiting.
    close(listenFd_);
    listenFd_ = -1;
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

}  // namespace httptest
