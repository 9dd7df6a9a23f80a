/*
 * Keeps the stub's last reported state and listen address behind one mutex, so the core's thread
 * can write with note while the interface thread reads either one or the waiting text.
 */
#include "debug/gdb_stub_status.h"

namespace cx {

void GdbStubStatus::note(int32_t state, const char *address)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state == Listening || state == Client ? (State)state : Closed;
    // The address is kept only while the state is not closed; a closed or unknown state, or a null
    // address, leaves it empty, so waitingText then returns nothing.
    address_ = state_ != Closed && address ? address : "";
}

GdbStubStatus::State GdbStubStatus::state() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

std::string GdbStubStatus::address() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return address_;
}

std::string GdbStubStatus::waitingText() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != Listening || address_.empty())
        return {};
    return "Waiting for a debugger on " + address_;
}

}  // namespace cx
