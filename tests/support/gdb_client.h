// The test side of the GDB stub's socket: a loopback client that writes raw
// bytes and reads what the stub answered, and a listener that holds a port.
// Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace gdbclient {

inline sockaddr_in LoopbackAddress(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)port);
    return a;
}

inline void SleepMs(int ms)
{
    struct timespec ts = {0, (long)ms * 1000000L};
    nanosleep(&ts, nullptr);
}

struct Client
{
    int fd = -1;
    ~Client() { Close(); }

    // rcvbuf > 0 shrinks the receive buffer before connecting.
    bool Connect(int port, int rcvbuf = 0)
    {
        Close();
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (rcvbuf > 0)
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
        sockaddr_in a = LoopbackAddress(port);
        if (fd < 0 || connect(fd, (sockaddr *)&a, sizeof a) != 0)
            return false;
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
        return true;
    }
    bool Send(const std::string &bytes)
    {
        size_t done = 0;
        for (int tries = 0; done < bytes.size() && tries < 2000; tries++) {
            const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0)
                done += (size_t)n;
            else
                SleepMs(1);
        }
        return done == bytes.size();
    }
    // Everything waiting now.
    std::string ReadAvailable()
    {
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = recv(fd, buf, sizeof buf, 0)) > 0)
            out.append(buf, (size_t)n);
        return out;
    }
    // Whether the stub closed this connection within timeoutMs.
    bool ClosedByPeer(int timeoutMs = 2000)
    {
        for (int i = 0; i <= timeoutMs; i++) {
            char c;
            const ssize_t n = recv(fd, &c, 1, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                return true;
            SleepMs(1);
        }
        return false;
    }
    void Close()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
};

// A socket listening on a port (0: one the system picks), so that nothing
// else can open it.
struct PortHolder
{
    int fd = -1;
    int port = 0;
    ~PortHolder()
    {
        if (fd >= 0)
            close(fd);
    }
    bool Hold(int wanted, bool anyAddress = false)
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = LoopbackAddress(wanted);
        if (anyAddress)
            a.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t len = sizeof a;
        // A listening socket keeps the port even from binds that reuse
        // addresses; reusing lets this one take a port left in TIME_WAIT.
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (fd < 0 || bind(fd, (sockaddr *)&a, sizeof a) != 0 || listen(fd, 1) != 0 ||
            getsockname(fd, (sockaddr *)&a, &len) != 0)
            return false;
        port = ntohs(a.sin_port);
        return true;
    }
};

// Text as the protocol's hex (console packets, monitor commands).
inline std::string Hex(const std::string &text)
{
    std::string hex;
    for (unsigned char c : text) {
        char b[3];
        snprintf(b, sizeof b, "%02x", c);
        hex += b;
    }
    return hex;
}

// "$payload#cc" as a client writes it.
inline std::string Frame(const std::string &payload)
{
    unsigned sum = 0;
    for (unsigned char c : payload)
        sum += c;
    char cs[3];
    snprintf(cs, sizeof cs, "%02x", sum & 0xFF);
    return "$" + payload + "#" + cs;
}

}  // namespace gdbclient
