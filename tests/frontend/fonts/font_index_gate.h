// Holding an installed-font index's worker inside its folder function until
// the test lets it go, and waiting for the index to publish, each within
// bounded::kLimit.
#pragma once

#include "fonts/fonts_system.h"
#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Whether the index publishes within the limit.
inline bool IndexWaitReady(const cx::fonts::FontIndex &index)
{
    return bounded::Until([&index] { return index.ready(); });
}

// A folder function that blocks until the test opens its gate. A gate that
// goes opens itself, so a scan held by a test that failed early still ends;
// a scan held past the limit fails the test and goes on.
class IndexGate
{
public:
    IndexGate() = default;
    IndexGate(const IndexGate &) = delete;
    IndexGate &operator=(const IndexGate &) = delete;
    ~IndexGate() { open(); }

    std::function<std::vector<std::string>()> provider(std::vector<std::string> dirs)
    {
        return [state = state_, dirs] {
            if (!bounded::Ready(state->opened))
                ADD_FAILURE() << "the font scan was held " << bounded::kLimit.count()
                              << " s: the test never opened its gate";
            state->calls++;
            return dirs;
        };
    }
    void open()
    {
        std::call_once(state_->once, [this] { state_->gate.set_value(); });
    }
    // How many scans went through the gate.
    int calls() const { return state_->calls.load(); }

private:
    struct State {
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        std::once_flag once;
        std::atomic<int> calls{0};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};
