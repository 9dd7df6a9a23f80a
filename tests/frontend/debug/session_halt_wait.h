// Following the debug session's halt record from the interface thread while
// the emulation thread halts inside a frame.
#pragma once

#include "debug/debug_session.h"

#include <chrono>
#include <thread>

// Polls syncHalt on this (interface) thread until the session shows a halt
// newer than `after`; bounded only so that a fault cannot hang the suite.
inline bool WaitSessionHalt(cx::DebugSession &session, uint64_t after)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        session.syncHalt();
        if (session.halted && session.haltEpoch > after)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
