// The byte channel to the Discord desktop client on Linux: a Unix stream
// socket. Only a socket owned by our own user is used, so another user's
// socket in a shared /tmp cannot pose as Discord. Reads and writes are
// bounded by their time-outs, so a hung client never holds the worker.
#include "integrations/discord_ipc.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace cx {
namespace discord {
namespace {

class SocketTransport : public Transport
{
public:
    explicit SocketTransport(int fd) : fd_(fd) {}
    ~SocketTransport() override { ::close(fd_); }
    SocketTransport(const SocketTransport &) = delete;
    SocketTransport &operator=(const SocketTransport &) = delete;

    bool write(const void *data, size_t size, int timeoutMs) override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        const char *bytes = static_cast<const char *>(data);
        while (size > 0) {
            const ssize_t n = ::send(fd_, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                bytes += n;
                size -= (size_t)n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return false;
            const int left = remainingMs(deadline);
            if (left <= 0)
                return false;
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, left) < 0 && errno != EINTR)
                return false;
        }
        return true;
    }

    int read(void *buffer, size_t capacity, int timeoutMs) override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, remainingMs(deadline));
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            if (ready == 0)
                return 0;
            const ssize_t n = ::recv(fd_, buffer, capacity, MSG_DONTWAIT);
            if (n > 0)
                return (int)n;
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (remainingMs(deadline) <= 0)
                    return 0;
                continue;
            }
            return -1; // end of stream or an error
        }
    }

private:
    static int remainingMs(std::chrono::steady_clock::time_point deadline)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        return left < 0 ? 0 : (int)left;
    }

    int fd_;
};

}  // namespace

std::unique_ptr<Transport> connectTransport(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return nullptr; // would not fit with its terminator
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Non-blocking: a Unix socket connects at once or, with a full backlog,
    // fails with EAGAIN, which counts as a busy endpoint.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<SocketTransport>(fd);
}

}  // namespace discord
}  // namespace cx
