// Holding an installed-font index's worker inside its folder function until
// the test lets it go, and waiting for the index to publish.
#pragma once

#include "fonts/fonts_system.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

// Waits, without a deadline of its own, for the index to publish.
inline void IndexWaitReady(const cx::fonts::FontIndex &index)
{
    while (!index.ready())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A folder function that blocks until the test opens its gate.
class IndexGate
{
public:
    std::function<std::vector<std::string>()> provider(std::vector<std::string> dirs)
    {
        return [this, dirs] {
            opened.wait();
            calls++;
            return dirs;
        };
    }
    void open() { gate.set_value(); }

    std::atomic<int> calls{0};

private:
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
};
