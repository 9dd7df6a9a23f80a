// Native commands through SDL's real event queue: what a posted command
// event holds, the round trip back to the command and its argument, and
// the events that are not command events.
#include "desktop/events.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <climits>
#include <cstdint>

namespace {

using cx::platform::Cmd;

// Only the events subsystem: no window and no video driver are needed.
class CommandEvents : public testing::Test
{
protected:
    // Starts only the events subsystem and empties the user-event range, so an event left queued
    // by an earlier test cannot be taken here.
    void SetUp() override
    {
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS)) << SDL_GetError();
        SDL_FlushEvents(SDL_EVENT_USER, SDL_EVENT_LAST);
    }
    // Flushes again before quitting, so a command posted but never taken does not wait in the
    // queue for the next test.
    void TearDown() override
    {
        SDL_FlushEvents(SDL_EVENT_USER, SDL_EVENT_LAST);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    // The next user event from the queue, as the main loop would take it.
    static bool Take(SDL_Event &event)
    {
        // Pumps first so that posted events are in the queue, then takes at most one event from
        // the user range only. It returns false when there is none, which lets a test prove that a
        // post produced exactly one event.
        SDL_PumpEvents();
        return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_LAST) == 1;
    }

    // The event is zeroed first, so the window ID and the other fields stay 0. The two values are
    // passed as integers and stored in the pointer fields, just as a posted command carries them.
    static SDL_Event UserEvent(uint32_t type, uint32_t code, intptr_t data1, intptr_t data2)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        event.user.code = (Sint32)code;
        event.user.data1 = (void *)data1;
        event.user.data2 = (void *)data2;
        return event;
    }
};

// Four characters packed into one 32-bit code, the first in the top byte, which marks posted
// command events.
constexpr uint32_t kCommandEventsCode = (uint32_t)'C' << 24 | (uint32_t)'X' << 16 | (uint32_t)'N' << 8 | 'C';

// Posting SetSlot with -5 yields one user event with the packed code and window 0. Data1 holds the
// command's number, 17 for SetSlot as this test expects. Data2 holds the argument widened to a
// pointer-sized signed value, so -5 stays -5 and not 4294967291.
TEST_F(CommandEvents, APostedCommandIsAUserEventWithTheCodeAndSignExtendedValues)
{
    cx::platform::postCommand(Cmd::SetSlot, -5);
    SDL_Event event;
    ASSERT_TRUE(Take(event));
    EXPECT_EQ(event.type, (uint32_t)SDL_EVENT_USER);
    EXPECT_EQ((uint32_t)event.user.code, kCommandEventsCode);
    EXPECT_EQ(event.user.windowID, 0u);
    EXPECT_EQ((intptr_t)event.user.data1, (intptr_t)17);
    EXPECT_EQ((intptr_t)event.user.data2, (intptr_t)-5);
    EXPECT_FALSE(Take(event)) << "one post, one event";
}

TEST_F(CommandEvents, CommandsTravelThroughTheQueueInOrderAndUnchanged)
{
    struct Row {
        Cmd cmd;
        int arg;
    };
    // INT_MAX, INT_MIN and negative arguments show that the full int range survives the trip
    // through the pointer field. Each post is then taken back in the order it was posted.
    const Row rows[] = {
        {Cmd::SetSlot, 3},  {Cmd::Open, 0},          {Cmd::OpenRecent, -5},
        {Cmd::ShowWindow, INT_MAX}, {Cmd::ToggleTool, INT_MIN}, {Cmd::SelectDisc, 1},
    };
    for (const Row &r : rows)
        cx::platform::postCommand(r.cmd, r.arg);
    for (const Row &r : rows) {
        SDL_Event event;
        ASSERT_TRUE(Take(event));
        Cmd cmd = Cmd::None;
        // The preset value only shows that decode wrote the argument; a decode that left it alone
        // would fail the comparison.
        int arg = 12345;
        ASSERT_TRUE(cx::platform::decodeCommandEvent(event, cmd, arg)) << (int)r.cmd;
        EXPECT_EQ(cmd, r.cmd);
        EXPECT_EQ(arg, r.arg);
    }
}

TEST_F(CommandEvents, OtherEventsAreNotCommandsAndLeaveTheOutputsAlone)
{
    struct Row {
        const char *what;
        SDL_Event event;
    };
    // Another code built the same way, so a user event that is not a command is refused by its
    // code alone.
    const uint32_t openFile = (uint32_t)'C' << 24 | (uint32_t)'X' << 16 | (uint32_t)'Q' << 8 | 'G';
    const Row rows[] = {
        {"another code", UserEvent(SDL_EVENT_USER, openFile, 12, 3)},
        {"the code byte-swapped", UserEvent(SDL_EVENT_USER, 0x434E5843u, 12, 3)},
        {"command 0", UserEvent(SDL_EVENT_USER, kCommandEventsCode, 0, 3)},
        {"command 54", UserEvent(SDL_EVENT_USER, kCommandEventsCode, 54, 3)},
        {"command -1", UserEvent(SDL_EVENT_USER, kCommandEventsCode, -1, 3)},
        {"a later user event number", UserEvent(SDL_EVENT_USER + 1, kCommandEventsCode, 12, 3)},
        {"a quit event", UserEvent(SDL_EVENT_QUIT, kCommandEventsCode, 12, 3)},
    };
    for (const Row &r : rows) {
        // The outputs are preset, so each refusal is also checked to leave them untouched.
        Cmd cmd = Cmd::Reset;
        int arg = 4321;
        EXPECT_FALSE(cx::platform::decodeCommandEvent(r.event, cmd, arg)) << r.what;
        EXPECT_EQ(cmd, Cmd::Reset) << r.what;
        EXPECT_EQ(arg, 4321) << r.what;
    }

    // The same refusals hold after a trip through the queue.
    SDL_Event foreign = UserEvent(SDL_EVENT_USER, openFile, 12, 3);
    ASSERT_TRUE(SDL_PushEvent(&foreign));
    SDL_Event got;
    ASSERT_TRUE(Take(got));
    Cmd cmd = Cmd::Reset;
    int arg = 4321;
    EXPECT_FALSE(cx::platform::decodeCommandEvent(got, cmd, arg));
    EXPECT_EQ(cmd, Cmd::Reset);
    EXPECT_EQ(arg, 4321);
}

TEST_F(CommandEvents, OnlyTheLow32BitsOfEachValueCount)
{
    // On a 32-bit build the pointer fields cannot hold the high bits this test needs.
    if (sizeof(void *) < 8)
        GTEST_SKIP() << "pointers hold only 32 bits here";
    // Only the low halves count. The low 32 bits of 0x7f00000011 are 0x11, which is 17, SetSlot.
    // Those of 0x12fffffffb are 0xfffffffb, which is -5 as a signed int.
    const SDL_Event event =
        UserEvent(SDL_EVENT_USER, kCommandEventsCode, (intptr_t)0x7f00000011LL, (intptr_t)0x12fffffffbLL);
    Cmd cmd = Cmd::None;
    int arg = 0;
    ASSERT_TRUE(cx::platform::decodeCommandEvent(event, cmd, arg));
    EXPECT_EQ(cmd, Cmd::SetSlot);
    EXPECT_EQ(arg, -5);
}

}  // namespace
