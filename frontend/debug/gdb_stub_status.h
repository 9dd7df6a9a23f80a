// What the core's GDB stub is doing, as the core reports it on the thread
// that owns the core: closed, listening with no client, or serving one, and
// where it listens. The halt bar reads it on the interface thread to say
// that a halt waits for a debugger to attach.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace cx {

class GdbStubStatus
{
public:
    enum State : int32_t { Closed = 0, Listening = 1, Client = 2 };

    // Any thread; an unknown state counts as closed.
    void note(int32_t state, const char *address);
    State state() const;
    std::string address() const;
    // "Waiting for a debugger on ADDRESS" while the stub listens with no
    // client; empty otherwise.
    std::string waitingText() const;

private:
    mutable std::mutex mutex_;
    State state_ = Closed;
    std::string address_;
};

}  // namespace cx
