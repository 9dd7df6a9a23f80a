// The emulation side of the Neuro agent's input: pollAgent takes published
// programmes from the hand-off, plays them frame by frame (held controls
// plus the front step), continues a republished programme of the same epoch
// without replaying frames, restarts on a new epoch, applies nothing while
// a programme is not live, and reports its progress. The Threads suite runs
// the agent's side of the hand-off on a second thread.
#include "integrations/neuro.h"
#include "integrations/neuro_input.h"

#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using cx::AgentProgram;
using cx::AgentProgress;
using cx::ControlSet;
using cx::Ctl;
using cx::ctlBit;
using cx::neuro::Step;

namespace {

const ControlSet kPlayUp = ctlBit(Ctl::Up), kPlayA = ctlBit(Ctl::A), kPlayB = ctlBit(Ctl::B),
                 kPlayC = ctlBit(Ctl::C);

AgentProgram playerProgram(uint64_t sequence, uint64_t epoch, uint64_t consumed, bool live, ControlSet held,
                           std::vector<Step> steps)
{
    AgentProgram p;
    p.sequence = sequence;
    p.epoch = epoch;
    p.consumed = consumed;
    p.live = live;
    p.held = held;
    p.steps = std::move(steps);
    return p;
}

class NeuroAgentPlayer : public testing::Test
{
protected:
    std::vector<ControlSet> Play(int frames)
    {
        std::vector<ControlSet> played;
        for (int i = 0; i < frames; ++i)
            played.push_back(cx::neuro::pollAgent(snapshot, player));
        return played;
    }

    cx::InputSnapshot snapshot;
    cx::neuro::AgentPlayer player;
};

}  // namespace

TEST_F(NeuroAgentPlayer, NothingPublishedPlaysNothingAndReportsNothing)
{
    EXPECT_EQ(Play(3), std::vector<ControlSet>(3, 0));
    const AgentProgress progress = snapshot.agentProgress();
    EXPECT_EQ(progress.sequence, 0u);
    EXPECT_EQ(progress.framesPlayed, 0u);
    EXPECT_FALSE(progress.exhausted);
    EXPECT_EQ(snapshot.takenSequence, 0u);
}

TEST_F(NeuroAgentPlayer, ALiveProgrammePlaysHeldControlsWithTheFrontStep)
{
    snapshot.publishProgram(playerProgram(1, 7, 0, true, kPlayUp, {{kPlayB, 2}, {0, 0}, {kPlayA | kPlayC, 1}}));
    struct Frame {
        ControlSet controls;
        uint32_t played;
        bool exhausted;
    };
    const Frame expected[] = {
        {kPlayUp | kPlayB, 1, false},
        {kPlayUp | kPlayB, 2, false},
        {kPlayUp | kPlayA | kPlayC, 3, true},
        {kPlayUp, 3, true},
        {kPlayUp, 3, true},
    };
    for (const Frame &f : expected) {
        EXPECT_EQ(cx::neuro::pollAgent(snapshot, player), f.controls);
        const AgentProgress progress = snapshot.agentProgress();
        EXPECT_EQ(progress.sequence, 1u);
        EXPECT_EQ(progress.epoch, 7u);
        EXPECT_EQ(progress.framesPlayed, f.played);
        EXPECT_EQ(progress.exhausted, f.exhausted);
        EXPECT_EQ(progress.controls, f.controls);
    }
    EXPECT_EQ(snapshot.takenSequence, 1u);
}

TEST_F(NeuroAgentPlayer, RepublishingWithinAnEpochNeverReplaysOrSkipsFrames)
{
    // The programme is republished after 2 frames were played; the agent has
    // trimmed `consumed` frames off its queue by then.
    struct Case {
        const char *name;
        uint64_t consumed;
        std::vector<Step> steps; // the queue after trimming, plus what it added
        std::vector<ControlSet> after;
    };
    const Case cases[] = {
        {"nothing trimmed yet", 0, {{kPlayB, 3}, {kPlayA, 2}}, {kPlayB, kPlayA, kPlayA, 0}},
        {"one frame trimmed", 1, {{kPlayB, 2}, {kPlayA, 2}}, {kPlayB, kPlayA, kPlayA, 0}},
        {"all played trimmed", 2, {{kPlayB, 1}, {kPlayA, 2}}, {kPlayB, kPlayA, kPlayA, 0}},
        {"a step added", 2, {{kPlayB, 1}, {kPlayA, 2}, {kPlayC, 1}}, {kPlayB, kPlayA, kPlayA, kPlayC, 0}},
        {"played beyond the new steps", 0, {{kPlayB, 1}}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cx::InputSnapshot hand;
        cx::neuro::AgentPlayer play;
        hand.publishProgram(playerProgram(1, 3, 0, true, 0, {{kPlayB, 3}, {kPlayA, 2}}));
        EXPECT_EQ(cx::neuro::pollAgent(hand, play), kPlayB);
        EXPECT_EQ(cx::neuro::pollAgent(hand, play), kPlayB);
        hand.publishProgram(playerProgram(2, 3, c.consumed, true, 0, c.steps));
        std::vector<ControlSet> played;
        for (size_t i = 0; i < c.after.size(); ++i)
            played.push_back(cx::neuro::pollAgent(hand, play));
        EXPECT_EQ(played, c.after);
        const AgentProgress progress = hand.agentProgress();
        EXPECT_EQ(progress.sequence, 2u);
        EXPECT_TRUE(progress.exhausted);
        uint32_t stepFrames = 0;
        for (const Step &s : c.steps)
            stepFrames += s.frames;
        EXPECT_EQ(progress.framesPlayed, std::max<uint64_t>(2, c.consumed + stepFrames))
            << "frames counted from the epoch's start";
    }
}

TEST_F(NeuroAgentPlayer, ANewEpochStartsFromItsBeginning)
{
    snapshot.publishProgram(playerProgram(1, 1, 0, true, 0, {{kPlayA, 5}}));
    Play(3);
    snapshot.publishProgram(playerProgram(2, 2, 0, true, 0, {{kPlayC, 1}, {kPlayB, 1}}));
    EXPECT_EQ(Play(3), (std::vector<ControlSet>{kPlayC, kPlayB, 0}));
    AgentProgress progress = snapshot.agentProgress();
    EXPECT_EQ(progress.epoch, 2u);
    EXPECT_EQ(progress.framesPlayed, 2u);

    // An epoch that already counts consumed frames goes on from there.
    snapshot.publishProgram(playerProgram(3, 3, 4, true, 0, {{kPlayB, 1}}));
    EXPECT_EQ(Play(1), std::vector<ControlSet>{kPlayB});
    EXPECT_EQ(snapshot.agentProgress().framesPlayed, 5u);
}

TEST_F(NeuroAgentPlayer, AProgrammeThatIsNotLiveAppliesNothingAndLosesNoFrames)
{
    snapshot.publishProgram(playerProgram(1, 1, 0, true, kPlayUp, {{kPlayA, 2}, {kPlayB, 2}}));
    EXPECT_EQ(Play(1), std::vector<ControlSet>{kPlayUp | kPlayA});
    snapshot.publishProgram(playerProgram(2, 1, 0, false, kPlayUp, {{kPlayA, 2}, {kPlayB, 2}}));
    EXPECT_EQ(Play(3), std::vector<ControlSet>(3, 0));
    AgentProgress progress = snapshot.agentProgress();
    EXPECT_EQ(progress.sequence, 2u);
    EXPECT_EQ(progress.framesPlayed, 1u);
    EXPECT_EQ(progress.controls, 0u);
    EXPECT_FALSE(progress.exhausted);
    snapshot.publishProgram(playerProgram(3, 1, 0, true, kPlayUp, {{kPlayA, 2}, {kPlayB, 2}}));
    EXPECT_EQ(Play(4), (std::vector<ControlSet>{kPlayUp | kPlayA, kPlayUp | kPlayB, kPlayUp | kPlayB, kPlayUp}));
}

TEST_F(NeuroAgentPlayer, OnlyANewPublishedSequenceIsTaken)
{
    snapshot.publishProgram(playerProgram(1, 1, 0, true, 0, {{kPlayA, 10}}));
    Play(1);
    {
        // Replaced without announcing it: the player keeps its copy.
        std::lock_guard<std::mutex> lock(snapshot.mutex);
        snapshot.program = playerProgram(2, 1, 0, true, 0, {{kPlayB, 10}});
    }
    EXPECT_EQ(Play(2), (std::vector<ControlSet>{kPlayA, kPlayA}));
    snapshot.publishedSequence.store(2);
    EXPECT_EQ(Play(1), std::vector<ControlSet>{kPlayB});
    EXPECT_EQ(snapshot.takenSequence, 2u);
    EXPECT_EQ(snapshot.agentProgress().framesPlayed, 4u);
}

// The agent's side on this thread, the emulation thread's on another: the
// queue is published whenever it changed and trimmed by the progress, as
// the agent does; the frames played must be exactly the queue's frames, in
// order, however the two threads interleave.
TEST(NeuroAgentPlayerThreads, ThePlayedFramesAreExactlyTheQueuedOnes)
{
    const int kSteps = 300;
    cx::neuro::InputQueue queue;
    std::vector<ControlSet> expected;
    for (int i = 0; i < kSteps; ++i) {
        const Step step{ctlBit((Ctl)(i % 21)) | (i % 2 ? kPlayUp : 0), (uint32_t)(1 + i % 3)};
        queue.push(step);
        expected.insert(expected.end(), step.frames, step.controls);
    }
    const size_t kFrames = expected.size() + 50;

    cx::InputSnapshot snapshot;
    std::atomic<bool> done{false};
    std::vector<ControlSet> played;
    bounded::Thread emulation("the emulation thread's frames", [&] {
        cx::neuro::AgentPlayer player;
        while (played.size() < kFrames) {
            // At a few points within the steps the player waits for the
            // agent's next publication, so the programme is certainly
            // republished while it plays; elsewhere the threads interleave
            // as they come.
            if (played.size() % 97 == 96 && played.size() + 1 < expected.size()) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (snapshot.publishedSequence.load() <= player.program.sequence &&
                       std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
            }
            const ControlSet c = cx::neuro::pollAgent(snapshot, player);
            if (player.taken)
                played.push_back(c);
            std::this_thread::yield();
        }
        done.store(true);
    });

    uint64_t sequence = 0, publishedChanges = ~0ull;
    const bounded::Deadline deadline;
    while (!done.load() && !deadline.passed("the emulation thread's frames")) {
        const AgentProgress progress = snapshot.agentProgress();
        if (progress.epoch == queue.epoch() && progress.framesPlayed > queue.consumed())
            queue.trim(progress.framesPlayed - queue.consumed());
        if (queue.changes() != publishedChanges) {
            publishedChanges = queue.changes();
            snapshot.publishProgram(queue.program(++sequence, true));
        }
        std::this_thread::yield();
    }
    emulation.join();

    expected.resize(kFrames, 0);
    ASSERT_EQ(played.size(), kFrames);
    EXPECT_EQ(played, expected);
    EXPECT_GE(sequence, 4u) << "the programme was republished while it played";
}
