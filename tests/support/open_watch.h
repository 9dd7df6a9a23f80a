// Whether code opened or read a path, seen by the kernel (inotify) rather
// than by timing: a FIFO or a device that the code must not open shows no
// event, whatever the machine has. The watch proves itself with a marker:
// after the code ran, the test opens the path once, and that open must be
// seen, so the watch could have seen the code's.
#pragma once

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <string>

class OpenWatch
{
public:
    explicit OpenWatch(const std::string &path) : path_(path)
    {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE) < 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~OpenWatch()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool watching() const { return fd_ >= 0; }

    // The opens, reads and closes of the path since the watch began or
    // since the last call.
    int events() { return drain(nullptr); }

    // The marker, after events(): opens the path (without waiting, even on
    // a FIFO) and closes it; true when the watch saw that open.
    bool seesAnOpen()
    {
        const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return false;
        close(fd);
        bool opened = false;
        drain(&opened);
        return opened;
    }

private:
    // Reads every queued event; their count, and whether one was an open.
    int drain(bool *opened)
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = fd_ >= 0 ? read(fd_, buffer, sizeof buffer) : -1;
            if (n <= 0)
                return count;
            for (ssize_t at = 0; at < n;) {
                const inotify_event *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (opened && (event->mask & IN_OPEN))
                    *opened = true;
                count++;
                at += (ssize_t)sizeof(inotify_event) + event->len;
            }
        }
    }

    std::string path_;
    int fd_ = -1;
};
