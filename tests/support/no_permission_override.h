// Runs a call where permission bits bind root too: on a thread of its own
// whose effective capabilities lack CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH,
// by which root reads, writes and lists past them. A test of a folder that
// cannot be listed or a file that cannot be written then sees the refusal
// whoever runs it (CI runs as root). Linux keeps capabilities per thread, so
// the rest of the process keeps its own; for other users nothing changes.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

// Empty when the call ran; otherwise why it could not (the call did not run).
// threadEnd runs last on the thread: what a library keeps per thread must be
// released there (SDL's error text, by SDL_CleanupTLS), or the leak checker
// reports it when the thread ends.
inline std::string RunWithoutPermissionOverride(const std::function<void()> &call,
                                                const std::function<void()> &threadEnd = {})
{
    std::string why;
    std::thread worker([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
        if (syscall(SYS_capget, &header, caps) != 0) {
            why = std::string("capget: ") + strerror(errno);
            return;
        }
        caps[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        if (syscall(SYS_capset, &header, caps) != 0) {
            why = std::string("capset: ") + strerror(errno);
            return;
        }
        call();
        if (threadEnd)
            threadEnd();
    });
    worker.join();
    return why;
}
