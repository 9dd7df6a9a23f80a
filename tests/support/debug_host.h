// A front-end host for the debug targets in tests: attached like the core
// debugger table attaches its own, its pump records every call of the halt
// loop (with the halt reason at that moment) and answers from a script.
//
//   debughost::RecordingHost host({0, 0, 1});  // stay, stay, resume
//   host.onPump = [&](int target, uint32_t pc) { seen = regs.pc; };
//   host.Attach();
//   ... run the machine ...
//   EXPECT_EQ(host.calls.size(), 3u);
#pragma once

#include "debug/gdbtarget.h"

#include <stdint.h>

#include <functional>
#include <vector>

namespace debughost {

struct PumpCall
{
    int target;
    uint32_t pc;
    int reason;  // GDBTargetHaltReason() inside the pump
};

class RecordingHost
{
public:
    // Answers by call: the n-th call gets answers[n], later calls the last.
    explicit RecordingHost(std::vector<int> answers = {1}) : answers(std::move(answers))
    {
        record.size = sizeof record;
        record.user = this;
        record.pump = Pump;
    }
    ~RecordingHost() { Detach(); }
    RecordingHost(const RecordingHost &) = delete;
    RecordingHost &operator=(const RecordingHost &) = delete;

    void Attach() { GDBTargetSetDebugHost(&record); }
    void Detach()
    {
        if (GDBTargetGetDebugHost() == &record)
            GDBTargetSetDebugHost(nullptr);
    }

    std::vector<int> answers;
    // Runs inside the pump, before it answers: the machine as the halt left it.
    std::function<void(int target, uint32_t pc)> onPump;
    std::vector<PumpCall> calls;
    cx_debug_host record = {};

private:
    static int Pump(void *user, int target, uint32_t pc)
    {
        auto *self = static_cast<RecordingHost *>(user);
        self->calls.push_back({target, pc, GDBTargetHaltReason()});
        if (self->onPump)
            self->onPump(target, pc);
        const size_t n = self->calls.size() - 1;
        if (self->answers.empty())
            return 1;
        return n < self->answers.size() ? self->answers[n] : self->answers.back();
    }
};

}  // namespace debughost
