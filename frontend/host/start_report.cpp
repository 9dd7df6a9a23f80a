#include "host/start_report.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace cx {

namespace {

constexpr int kFirstHighFd = 10;

int g_startChannel = -1;

// fd moved above descriptor 9, close-on-exec; -1 (fd closed) on failure.
int moveHigh(int fd)
{
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, kFirstHighFd);
    close(fd);
    return high;
}

}  // namespace

bool openStartChannel(int &ours, int &theirs)
{
    ours = theirs = -1;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    ours = moveHigh(pair[0]);
    theirs = moveHigh(pair[1]);
    if (ours >= 0 && theirs >= 0)
        return true;
    if (ours >= 0)
        close(ours);
    if (theirs >= 0)
        close(theirs);
    ours = theirs = -1;
    return false;
}

std::string readStartChannel(int ours)
{
    std::string said;
    char buf[1024];
    for (;;) {
        const ssize_t got = read(ours, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Read on to the end beyond the limit: the copy must never wait on
        // a full channel.
        const size_t room = kStartReportMaxBytes - said.size();
        said.append(buf, (size_t)got < room ? (size_t)got : room);
    }
    close(ours);
    return said;
}

void takeStartChannel()
{
    const char *named = getenv(kStartReportVariable);
    if (!named)
        return;
    char *end = nullptr;
    errno = 0;
    const long fd = strtol(named, &end, 10);
    const bool number = errno == 0 && end != named && *end == '\0' && fd >= 0 && fd <= INT_MAX;
    unsetenv(kStartReportVariable);
    struct stat info;
    if (!number || fstat((int)fd, &info) != 0 || !S_ISSOCK(info.st_mode))
        return;
    // Nothing this copy starts inherits it: the word is this copy's alone.
    fcntl((int)fd, F_SETFD, FD_CLOEXEC);
    g_startChannel = (int)fd;
}

bool startChannelOpen()
{
    return g_startChannel >= 0;
}

bool tellStartChannel(const std::string &failure)
{
    if (g_startChannel < 0)
        return false;
    size_t sent = 0;
    while (sent < failure.size()) {
        // MSG_NOSIGNAL: a copy that started this one and has gone away must
        // not end this one with SIGPIPE.
        const ssize_t n = send(g_startChannel, failure.data() + sent, failure.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += (size_t)n;
    }
    closeStartChannel();
    return sent == failure.size();
}

void closeStartChannel()
{
    if (g_startChannel < 0)
        return;
    close(g_startChannel);
    g_startChannel = -1;
}

}  // namespace cx
