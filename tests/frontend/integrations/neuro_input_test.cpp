// The Neuro agent's input queue (its counters through clear, trim, push and
// held controls, and the programme it makes), the names of the agent's
// controls and the description of a set of them.
#include "integrations/neuro_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cx::Ctl;
using cx::ctlBit;
using cx::neuro::InputQueue;
using cx::neuro::Step;

namespace {

// Copies the queue's steps into a vector so that EXPECT_EQ can compare them with a list.
std::vector<Step> queueSteps(const InputQueue &queue)
{
    return std::vector<Step>(queue.steps().begin(), queue.steps().end());
}

}  // namespace

TEST(NeuroInputQueue, ClearEmptiesEverythingAndStartsANewEpoch)
{
    InputQueue queue;
    queue.push({ctlBit(Ctl::A), 5});
    // Held controls and a trim make held and consumed non-zero, so the checks below show that
    // clear resets them.
    queue.setHeld(ctlBit(Ctl::Up));
    queue.trim(2);
    const uint64_t changes = queue.changes(), epoch = queue.epoch();
    queue.clear();
    EXPECT_TRUE(queue.steps().empty());
    EXPECT_EQ(queue.held(), 0u);
    EXPECT_EQ(queue.consumed(), 0u);
    EXPECT_EQ(queue.changes(), changes + 1);
    EXPECT_EQ(queue.epoch(), epoch + 1);
    // Clearing an already empty queue still raises both changes and epoch.
    queue.clear();
    EXPECT_EQ(queue.changes(), changes + 2) << "every clear counts, even of an empty queue";
    EXPECT_EQ(queue.epoch(), epoch + 2);
}

TEST(NeuroInputQueue, TrimShortensOrRemovesFrontStepsAndCountsConsumedFrames)
{
    const Step a{ctlBit(Ctl::A), 3}, b{ctlBit(Ctl::B), 2}, c{ctlBit(Ctl::C), 4};
    struct Case {
        uint64_t frames;
        std::vector<Step> left;
        bool changed;
    };
    // The steps hold 3, 2 and 4 frames, 9 in all. Trimming 4 removes a (3 frames) and one frame of
    // b, leaving b with 1. Trimming 12 empties the queue, yet consumed still counts all 12
    // requested frames.
    const Case cases[] = {
        {0, {a, b, c}, false},
        {1, {{a.controls, 2}, b, c}, true},
        {3, {b, c}, true},
        {4, {{b.controls, 1}, c}, true},
        {9, {}, true},
        {12, {}, true},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.frames);
        InputQueue queue;
        // The first trim and clear leave a non-zero epoch and reset consumed to 0, so consumed
        // afterwards equals exactly the frames trimmed here, and trim must leave the epoch alone.
        queue.push(a), queue.push(b), queue.push(c);
        queue.trim(1);
        queue.clear();
        queue.push(a), queue.push(b), queue.push(c);
        const uint64_t changes = queue.changes(), epoch = queue.epoch();
        queue.trim(t.frames);
        EXPECT_EQ(queueSteps(queue), t.left);
        EXPECT_EQ(queue.consumed(), t.frames);
        EXPECT_EQ(queue.changes(), changes + (t.changed ? 1 : 0));
        EXPECT_EQ(queue.epoch(), epoch);
    }
    InputQueue empty;
    // Trimming an empty queue still adds to consumed, but it raises no change.
    empty.trim(5);
    EXPECT_EQ(empty.consumed(), 5u);
    EXPECT_EQ(empty.changes(), 0u) << "nothing queued, nothing changed";
}

TEST(NeuroInputQueue, EveryChangeOfStepsOrHeldControlsRaisesTheChangeCount)
{
    InputQueue queue;
    queue.push({ctlBit(Ctl::A), 1});
    EXPECT_EQ(queue.changes(), 1u);
    queue.push({ctlBit(Ctl::B), 0});
    EXPECT_EQ(queue.changes(), 1u) << "a step without frames is not queued";
    EXPECT_EQ(queue.steps().size(), 1u);
    queue.setHeld(ctlBit(Ctl::Left));
    EXPECT_EQ(queue.changes(), 2u);
    queue.setHeld(ctlBit(Ctl::Left));
    EXPECT_EQ(queue.changes(), 2u) << "the same held controls change nothing";
    queue.setHeld(0);
    EXPECT_EQ(queue.changes(), 3u);
    EXPECT_EQ(queue.epoch(), 0u) << "only clear starts an epoch";
}

TEST(NeuroInputQueue, AProgrammeCopiesSequenceEpochConsumedLiveHeldAndSteps)
{
    InputQueue queue;
    // Two clears make the epoch 2. The trim of 1 leaves A with 3 of its 4 frames and sets consumed
    // to 1. The sequence number 42 and the live flag are passed through unchanged for both values
    // of live.
    queue.clear();
    queue.clear();
    queue.push({ctlBit(Ctl::A), 4});
    queue.push({ctlBit(Ctl::K7) | ctlBit(Ctl::Hash), 2});
    queue.setHeld(ctlBit(Ctl::Right));
    queue.trim(1);
    for (bool live : {true, false}) {
        const cx::AgentProgram p = queue.program(42, live);
        EXPECT_EQ(p.sequence, 42u);
        EXPECT_EQ(p.epoch, 2u);
        EXPECT_EQ(p.consumed, 1u);
        EXPECT_EQ(p.live, live);
        EXPECT_EQ(p.held, ctlBit(Ctl::Right));
        EXPECT_EQ(p.steps, (std::vector<Step>{{ctlBit(Ctl::A), 3}, {ctlBit(Ctl::K7) | ctlBit(Ctl::Hash), 2}}));
    }
}

TEST(NeuroControls, DescribeNamesTheControlsInControlOrder)
{
    struct Case {
        cx::ControlSet set;
        const char *text;
    };
    // Names appear in control order, not the order the bits were set, and are joined with "+".
    // Controls outside kAgentControls, such as Overlay, MbL and TvMenu, are left out, and an empty
    // set reads "nothing".
    const Case cases[] = {
        {0, "nothing"},
        {ctlBit(Ctl::B) | ctlBit(Ctl::Left), "left+b"},
        {ctlBit(Ctl::Hash) | ctlBit(Ctl::K0) | ctlBit(Ctl::Up) | ctlBit(Ctl::Pause), "up+pause+k0+hash"},
        {cx::neuro::kAgentControls,
         "up+down+left+right+a+b+c+option+pause+k0+k1+k2+k3+k4+k5+k6+k7+k8+k9+star+hash"},
        {ctlBit(Ctl::Overlay) | ctlBit(Ctl::MbL), "nothing"},
        {ctlBit(Ctl::A) | ctlBit(Ctl::TvMenu), "a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::neuro::describe(c.set), c.text);
}

TEST(NeuroControls, OnlyTheConsoleControlIdsNameAgentControls)
{
    // Every control id from 0 up to Hash round-trips through its ctlId name. Rejected names leave
    // out untouched, which the ProR value shows. Uppercase "B" is rejected, so matching is
    // case-sensitive.
    for (unsigned n = 0; n <= (unsigned)Ctl::Hash; ++n) {
        Ctl out = Ctl::ProR;
        EXPECT_TRUE(cx::neuro::agentControlFromName(cx::ctlId((Ctl)n), out)) << cx::ctlId((Ctl)n);
        EXPECT_EQ(out, (Ctl)n);
    }
    for (const char *other : {"overlay", "mb_l", "tvmenu", "pro_x", "B", "start", "", "k10"}) {
        Ctl out = Ctl::ProR;
        EXPECT_FALSE(cx::neuro::agentControlFromName(other, out)) << other;
        EXPECT_EQ(out, Ctl::ProR);
    }
    // kAgentControls is exactly the low 21 bits, one for each name in the full describe case
    // above.
    EXPECT_EQ(cx::neuro::kAgentControls, (cx::ControlSet(1) << 21) - 1);
}
