// Event scheduler: list bookkeeping, firing order and the state block.
#include "machine/event.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <vector>

// Scheduled callbacks, defined by their devices.
void HalflineCallback(void);
void TOMPITCallback(void);
void JERRYPIT1Callback(void);
void JERRYPIT2Callback(void);
void JERRYI2SCallback(void);
void DSPSampleCallback(void);
void GPUCPUINTCallback(void);
void UARTTXCallback(void);
void UARTRXCallback(void);

namespace {

// Each Mark<N> call appends N, so the vector gives the order in which callbacks fired.
std::vector<int> fired;

// Four distinct functions A to D that are not in the registry, so they save with id 0 (see
// StateSaveWritesExactOffsets).
template <int N>
void Mark(void)
{
    fired.push_back(N);
}

const EventCallback A = Mark<1>;
const EventCallback B = Mark<2>;
const EventCallback C = Mark<3>;
const EventCallback D = Mark<4>;

// Little-endian helpers for building and checking blocks by hand.
void Put32(uint8_t *p, uint32_t v)
{
    // Least significant byte first, the order the state block uses.
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

uint32_t Get32(const uint8_t *p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++)
        v |= (uint32_t)p[i] << (8 * i);
    return v;
}

uint64_t Get64(const uint8_t *p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; i++)
        v |= (uint64_t)p[i] << (8 * i);
    return v;
}

void Put64(uint8_t *p, uint64_t v)
{
    for (int i = 0; i < 8; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

// Byte offsets of the two slot arrays in the state block: a 12-byte header of three 32-bit words,
// then 32 slots of 14 bytes each. 12 + 32 * 14 = 460 for the JERRY array, and 460 + 448 = 908 for
// the whole block.
constexpr int kMainSlots = 12;
constexpr int kJerrySlots = 460;
constexpr int kSlotSize = 14;

// IEEE-754 bit patterns worked out by hand.
constexpr uint64_t kBits1_5 = 0x3FF8000000000000ull;    // 1.5
constexpr uint64_t kBits2_5 = 0x4004000000000000ull;    // 2.5
constexpr uint64_t kBitsMinus2 = 0xC000000000000000ull; // -2.0

// Lays out one slot as the tests expect EventStateSave to write it: a valid byte, a registry id
// byte, a 32-bit type and the 64-bit double time.
void PutSlot(uint8_t *block, int listOffset, int slot, uint8_t valid, uint8_t id, int32_t type, uint64_t timeBits)
{
    uint8_t *p = block + listOffset + slot * kSlotSize;
    p[0] = valid;
    p[1] = id;
    Put32(p + 2, (uint32_t)type);
    Put64(p + 6, timeBits);
}

class EventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The next-event indices are cleared here as well, because tests set and check them
        // directly.
        InitializeEventList();
        nextEvent = 0;
        nextEventJERRY = 0;
        fired.clear();
    }
    // Leaves both lists empty so later tests in the same binary do not see these entries.
    void TearDown() override { InitializeEventList(); }
};

// One turn of the field loop: the earlier list wins, ties go to the main list,
// and both lists advance by the same time.
void RunOneTurn()
{
    double tMain = GetTimeToNextEvent(EVENT_MAIN);
    double tJerry = GetTimeToNextEvent(EVENT_JERRY);
    // `<=` gives ties to the main list. Only the other list is subtracted here, because
    // HandleNextEvent takes the delay off its own list; subtracting both here would count it
    // twice.
    if (tMain <= tJerry)
    {
        SubtractEventTimes(tMain, EVENT_JERRY);
        HandleNextEvent(EVENT_MAIN);
    }
    else
    {
        SubtractEventTimes(tJerry, EVENT_MAIN);
        HandleNextEvent(EVENT_JERRY);
    }
}

// ---------------------------------------------------------------- registry

struct RegistryCase
{
    uint8_t id;
    EventCallback callback;
    // The list the callback is scheduled on, which decides the array its record is saved in.
    int32_t list;
};

// Registry ids 1 to 9 in order; id 0 has no callback and stands for an unknown function.
const RegistryCase kRegistry[] = {
    {1, HalflineCallback, EVENT_MAIN},   {2, TOMPITCallback, EVENT_MAIN},
    {3, JERRYPIT1Callback, EVENT_JERRY}, {4, JERRYPIT2Callback, EVENT_JERRY},
    {5, JERRYI2SCallback, EVENT_JERRY},  {6, DSPSampleCallback, EVENT_JERRY},
    {7, GPUCPUINTCallback, EVENT_MAIN},  {8, UARTTXCallback, EVENT_JERRY},
    {9, UARTRXCallback, EVENT_JERRY},
};

TEST_F(EventTest, RegistryHoldsTheNineCallbacksInIdOrder)
{
    EXPECT_EQ(callback_registry[0], nullptr);
    for (const RegistryCase &c : kRegistry)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(callback_registry[c.id], c.callback);
    }
}

TEST_F(EventTest, EachRegistryCallbackSavesItsIdInItsListAndLoadsBack)
{
    for (const RegistryCase &c : kRegistry)
    {
        SCOPED_TRACE(c.id);
        InitializeEventList();
        SetCallbackTime(c.callback, 10.0, c.list);

        uint8_t block[EVENT_STATE_SIZE] = {};
        ASSERT_EQ(EventStateSave(block), (uint32_t)EVENT_STATE_SIZE);
        // `own` and `other` are the offsets of slot 0 in each array. The block starts zeroed, so
        // the other list's slot must stay 0.
        const int own = c.list == EVENT_MAIN ? kMainSlots : kJerrySlots;
        const int other = c.list == EVENT_MAIN ? kJerrySlots : kMainSlots;
        EXPECT_EQ(block[own + 0], 1);
        EXPECT_EQ(block[own + 1], c.id);
        EXPECT_EQ(Get32(block + own + 2), (uint32_t)c.list);
        EXPECT_EQ(block[other + 0], 0);
        EXPECT_EQ(block[other + 1], 0);

        InitializeEventList();
        ASSERT_EQ(EventStateLoad(block), (uint32_t)EVENT_STATE_SIZE);
        const Event *l = c.list == EVENT_MAIN ? eventList : eventListJERRY;
        EXPECT_EQ(c.list == EVENT_MAIN ? eventCount : eventCountJERRY, 1u);
        EXPECT_EQ(c.list == EVENT_MAIN ? eventCountJERRY : eventCount, 0u);
        EXPECT_EQ(l[0].callback, c.callback);
        EXPECT_EQ(GetCallbackTime(c.callback, c.list), 10.0);
    }
}

// ---------------------------------------------------------------- scheduling

TEST_F(EventTest, InitializeEmptiesBothLists)
{
    SetCallbackTime(A, 1.0, EVENT_MAIN);
    SetCallbackTime(B, 2.0, EVENT_JERRY);
    InitializeEventList();
    EXPECT_EQ(eventCount, 0u);
    EXPECT_EQ(eventCountJERRY, 0u);
    // Both the valid flag and the callback pointer must be cleared in all 32 slots of both lists.
    for (int i = 0; i < EVENT_LIST_SIZE; i++)
    {
        EXPECT_EQ(eventList[i].valid, 0);
        EXPECT_EQ(eventList[i].callback, nullptr);
        EXPECT_EQ(eventListJERRY[i].valid, 0);
        EXPECT_EQ(eventListJERRY[i].callback, nullptr);
    }
}

TEST_F(EventTest, SetCallbackTimeAppendsToTheChosenList)
{
    struct Case
    {
        int32_t list;
        bool jerry;
    };
    // Type 0 selects the main list; 1, 5 and -1 all land in the JERRY list, and the value given is
    // kept as the entry's type.
    const Case cases[] = {{0, false}, {1, true}, {5, true}, {-1, true}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.list);
        InitializeEventList();
        SetCallbackTime(A, 3.0, c.list);
        SetCallbackTime(B, 31.777777777, c.list);
        const Event *l = c.jerry ? eventListJERRY : eventList;
        EXPECT_EQ(c.jerry ? eventCountJERRY : eventCount, 2u);
        EXPECT_EQ(c.jerry ? eventCount : eventCountJERRY, 0u);
        EXPECT_EQ(l[0].valid, 1);
        EXPECT_EQ(l[0].type, c.list);
        EXPECT_EQ(l[0].time, 3.0);
        EXPECT_EQ(l[0].callback, A);
        EXPECT_EQ(l[1].callback, B);
        EXPECT_EQ(GetCallbackTime(B, c.list), 31.777777777);
        // -1.0 is the not-found answer when a list has no entry for the callback.
        EXPECT_EQ(GetCallbackTime(A, c.jerry ? EVENT_MAIN : EVENT_JERRY), -1.0);
    }
}

TEST_F(EventTest, NegativeTimeIsStoredAsZero)
{
    struct Case
    {
        double given, stored;
    };
    // Both SetCallbackTime and AdjustCallbackTime clamp negative times to 0; even -1e-9 is stored
    // as 0.
    const Case cases[] = {{-5.0, 0.0}, {-1e-9, 0.0}, {0.0, 0.0}, {0.25, 0.25}, {1e6, 1e6}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.given);
        InitializeEventList();
        SetCallbackTime(A, c.given, EVENT_MAIN);
        SetCallbackTime(B, 100.0, EVENT_JERRY);
        AdjustCallbackTime(B, c.given);
        EXPECT_EQ(eventList[0].time, c.stored);
        EXPECT_EQ(eventListJERRY[0].time, c.stored);
    }
}

TEST_F(EventTest, ThirtyThirdEntryIsIgnored)
{
    for (int32_t list : {EVENT_MAIN, EVENT_JERRY})
    {
        SCOPED_TRACE(list);
        InitializeEventList();
        for (int i = 0; i < EVENT_LIST_SIZE; i++)
            SetCallbackTime(A, 1.0 + i, list);
        // The 33rd entry is dropped without a trace even though it would be the earliest, so the
        // next event stays at 1.0.
        SetCallbackTime(B, 0.5, list);
        const uint32_t count = list == EVENT_MAIN ? eventCount : eventCountJERRY;
        const Event *l = list == EVENT_MAIN ? eventList : eventListJERRY;
        EXPECT_EQ(count, 32u);
        EXPECT_EQ(GetCallbackTime(B, list), -1.0);
        EXPECT_EQ(l[31].callback, A);
        EXPECT_EQ(l[31].time, 32.0);
        EXPECT_EQ(GetTimeToNextEvent(list), 1.0);
    }
}

TEST_F(EventTest, GetCallbackTimeAnswers)
{
    SetCallbackTime(A, 7.0, EVENT_MAIN);
    // Duplicates are allowed; A now sits in slots 0 and 1.
    SetCallbackTime(A, 3.0, EVENT_MAIN);
    SetCallbackTime(B, 5.0, EVENT_MAIN);
    EXPECT_EQ(GetCallbackTime(A, EVENT_MAIN), 7.0); // first entry, not the earliest
    EXPECT_EQ(GetCallbackTime(C, EVENT_MAIN), -1.0);
    EXPECT_EQ(GetCallbackTime(A, EVENT_JERRY), -1.0);

    // Subtracting 6 from 7, 3 and 5 leaves 1, -3 and -1 in the list. GetCallbackTime reports B's
    // -1 as 0, so only the answer is clamped.
    SubtractEventTimes(6.0, EVENT_MAIN);
    EXPECT_EQ(eventList[2].time, -1.0); // no clamping in the list itself
    EXPECT_EQ(GetCallbackTime(B, EVENT_MAIN), 0.0);
    EXPECT_EQ(GetCallbackTime(A, EVENT_MAIN), 1.0);
}

TEST_F(EventTest, SubtractEventTimesTouchesOnlyItsList)
{
    SetCallbackTime(A, 10.0, EVENT_MAIN);
    SetCallbackTime(B, 2.0, EVENT_MAIN);
    SetCallbackTime(C, 10.0, EVENT_JERRY);
    SubtractEventTimes(2.5, EVENT_MAIN);
    EXPECT_EQ(eventList[0].time, 7.5);
    // 2.0 - 2.5 leaves -0.5; subtraction never clamps.
    EXPECT_EQ(eventList[1].time, -0.5);
    EXPECT_EQ(eventListJERRY[0].time, 10.0);
}

TEST_F(EventTest, GetTimeToNextEvent)
{
    nextEvent = 9;
    nextEventJERRY = 9;
    // An empty list answers 1e30 and resets the index to 0, even though it was 9.
    EXPECT_EQ(GetTimeToNextEvent(EVENT_MAIN), 1e30);
    EXPECT_EQ(GetTimeToNextEvent(EVENT_JERRY), 1e30);
    EXPECT_EQ(nextEvent, 0u);
    EXPECT_EQ(nextEventJERRY, 0u);

    SetCallbackTime(A, 9.0, EVENT_JERRY);
    SetCallbackTime(B, 4.0, EVENT_JERRY);
    SetCallbackTime(C, 4.0, EVENT_JERRY);
    SetCallbackTime(D, 6.0, EVENT_JERRY);
    EXPECT_EQ(GetTimeToNextEvent(EVENT_JERRY), 4.0);
    // B and C tie at 4.0 in slots 1 and 2; the lower slot wins.
    EXPECT_EQ(nextEventJERRY, 1u); // lowest slot of the tie

    SubtractEventTimes(5.0, EVENT_JERRY);
    // B and C are now both at -1; the answer is clamped to 0 and the tie still goes to slot 1.
    EXPECT_EQ(GetTimeToNextEvent(EVENT_JERRY), 0.0);
    EXPECT_EQ(nextEventJERRY, 1u);

    // Entries at 1e30 or later are never the next event.
    InitializeEventList();
    SetCallbackTime(A, 2e30, EVENT_MAIN);
    SetCallbackTime(B, 1e30, EVENT_MAIN);
    nextEvent = 5;
    // Neither entry is below 1e30, so the list answers as if empty and the index goes back to 0.
    EXPECT_EQ(GetTimeToNextEvent(EVENT_MAIN), 1e30);
    EXPECT_EQ(nextEvent, 0u);
}

// ---------------------------------------------------------------- removal

TEST_F(EventTest, RemovalMovesTheLastEntryIntoTheFreedSlot)
{
    SetCallbackTime(A, 1.0, EVENT_MAIN);
    SetCallbackTime(B, 2.0, EVENT_MAIN);
    SetCallbackTime(C, 3.0, EVENT_MAIN);
    SetCallbackTime(D, 4.0, EVENT_MAIN);

    // B in slot 1 goes; D, the last live entry, moves into slot 1, so the order becomes A, D, C
    // and slot 3 is cleared.
    RemoveCallback(B);
    ASSERT_EQ(eventCount, 3u);
    EXPECT_EQ(eventList[0].callback, A);
    EXPECT_EQ(eventList[1].callback, D);
    EXPECT_EQ(eventList[1].time, 4.0);
    EXPECT_EQ(eventList[2].callback, C);
    EXPECT_EQ(eventList[3].valid, 0);

    RemoveCallback(C); // the last live slot: nothing moves
    ASSERT_EQ(eventCount, 2u);
    EXPECT_EQ(eventList[0].callback, A);
    EXPECT_EQ(eventList[1].callback, D);
    EXPECT_EQ(eventList[2].valid, 0);
}

TEST_F(EventTest, RemoveCallbackTriesMainFirstAndRemovesOneEntry)
{
    // A is in main slots 0 and 2 and in JERRY slot 0. Each RemoveCallback takes one entry: the
    // main ones first, then the JERRY one, and the fourth call finds nothing.
    SetCallbackTime(A, 1.0, EVENT_MAIN);
    SetCallbackTime(B, 2.0, EVENT_MAIN);
    SetCallbackTime(A, 3.0, EVENT_MAIN);
    SetCallbackTime(A, 4.0, EVENT_JERRY);

    struct Step
    {
        uint32_t main, jerry;
    };
    const Step after[] = {{2, 1}, {1, 1}, {1, 0}, {1, 0}};
    for (size_t i = 0; i < sizeof after / sizeof after[0]; i++)
    {
        SCOPED_TRACE(i);
        RemoveCallback(A);
        EXPECT_EQ(eventCount, after[i].main);
        EXPECT_EQ(eventCountJERRY, after[i].jerry);
        if (i == 0)
        {
            // The first match (slot 0) went; the last entry took its place.
            EXPECT_EQ(eventList[0].callback, A);
            EXPECT_EQ(eventList[0].time, 3.0);
            EXPECT_EQ(eventList[1].callback, B);
        }
    }
    EXPECT_EQ(eventList[0].callback, B);
}

TEST_F(EventTest, MissingCallbackIsLeftAlone)
{
    RemoveCallback(A);
    // A callback with no entry is not added by AdjustCallbackTime and changes no count.
    AdjustCallbackTime(A, 5.0);
    EXPECT_EQ(GetCallbackTime(A, EVENT_MAIN), -1.0);
    EXPECT_EQ(eventCount, 0u);

    SetCallbackTime(B, 2.0, EVENT_MAIN);
    RemoveCallback(A);
    AdjustCallbackTime(A, 5.0);
    EXPECT_EQ(eventCount, 1u);
    EXPECT_EQ(eventList[0].time, 2.0);
}

TEST_F(EventTest, AdjustCallbackTimeTriesMainFirst)
{
    SetCallbackTime(A, 1.0, EVENT_JERRY);
    SetCallbackTime(A, 2.0, EVENT_MAIN);
    SetCallbackTime(A, 3.0, EVENT_MAIN);
    // Only the first main match, slot 0, is changed; the JERRY entry is reached only once the main
    // list has no A.
    AdjustCallbackTime(A, 9.0);
    EXPECT_EQ(eventList[0].time, 9.0);
    EXPECT_EQ(eventList[1].time, 3.0);
    EXPECT_EQ(eventListJERRY[0].time, 1.0);

    RemoveCallback(A);
    RemoveCallback(A);
    AdjustCallbackTime(A, 8.0);
    EXPECT_EQ(eventListJERRY[0].time, 8.0);
}

// ---------------------------------------------------------------- firing

TEST_F(EventTest, HandleNextEventSubtractsFromAllAndRemovesTheEntry)
{
    SetCallbackTime(A, 10.0, EVENT_MAIN);
    SetCallbackTime(B, 4.0, EVENT_MAIN);
    SetCallbackTime(C, 7.0, EVENT_MAIN);
    SetCallbackTime(D, 1.0, EVENT_JERRY);

    // B at 4.0 is earliest. It fires, 4.0 is taken off the rest of the main list (10 to 6, 7 to
    // 3), and C, the last entry, moves into B's slot 1.
    HandleNextEvent(EVENT_MAIN);
    EXPECT_EQ(fired, std::vector<int>{2});
    ASSERT_EQ(eventCount, 2u);
    EXPECT_EQ(eventList[0].callback, A);
    EXPECT_EQ(eventList[0].time, 6.0);
    EXPECT_EQ(eventList[1].callback, C);
    EXPECT_EQ(eventList[1].time, 3.0);
    EXPECT_EQ(eventList[2].valid, 0);
    EXPECT_EQ(eventListJERRY[0].time, 1.0); // the other list is the caller's business
}

TEST_F(EventTest, EqualTimesFireInSlotOrder)
{
    // A fires from slot 0, C moves into slot 0 and so precedes B.
    SetCallbackTime(A, 5.0, EVENT_MAIN);
    SetCallbackTime(B, 5.0, EVENT_MAIN);
    SetCallbackTime(C, 5.0, EVENT_MAIN);
    for (int i = 0; i < 3; i++)
        HandleNextEvent(EVENT_MAIN);
    EXPECT_EQ(fired, (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(eventCount, 0u);
}

TEST_F(EventTest, NegativeTimeFiresFirstWithoutMovingOthers)
{
    SetCallbackTime(A, 5.0, EVENT_MAIN);
    SetCallbackTime(B, -3.0, EVENT_MAIN); // stored as 0
    // B was stored as 0, so it fires first and A keeps its 5.0.
    HandleNextEvent(EVENT_MAIN);
    EXPECT_EQ(fired, std::vector<int>{2});
    EXPECT_EQ(eventList[0].time, 5.0);

    // Gone negative through a subtraction: d is clamped to 0.
    SetCallbackTime(C, 1.0, EVENT_MAIN);
    // A drops to 2 and C to -2; C fires, and since the delay taken off is clamped to 0, A stays at
    // 2 rather than 4.
    SubtractEventTimes(3.0, EVENT_MAIN);
    HandleNextEvent(EVENT_MAIN);
    EXPECT_EQ(fired, (std::vector<int>{2, 3}));
    EXPECT_EQ(eventList[0].time, 2.0);
}

TEST_F(EventTest, HandleNextEventOnEmptyOrFarListUsesSlotZero)
{
    nextEvent = 3;
    // Nothing fires on an empty list, and the index is reset to 0.
    HandleNextEvent(EVENT_MAIN);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(nextEvent, 0u);

    SetCallbackTime(A, 3e30, EVENT_MAIN);
    SetCallbackTime(B, 2e30, EVENT_MAIN);
    // No entry is below 1e30, so slot 0 (A at 3e30) fires even though B is earlier, and its time
    // is taken off B: 2e30 - 3e30.
    HandleNextEvent(EVENT_MAIN);
    EXPECT_EQ(fired, std::vector<int>{1});
    ASSERT_EQ(eventCount, 1u);
    EXPECT_EQ(eventList[0].time, 2e30 - 3e30);
}

TEST_F(EventTest, EntryWithoutCallbackIsConsumedQuietly)
{
    SetCallbackTime(nullptr, 1.0, EVENT_MAIN);
    SetCallbackTime(A, 2.0, EVENT_MAIN);
    // The null entry is earliest; it is removed without a call, leaving A.
    HandleNextEvent(EVENT_MAIN);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(eventCount, 1u);
    HandleNextEvent(EVENT_MAIN);
    EXPECT_EQ(fired, std::vector<int>{1});
}

// Record what Repeating sees while it runs, to show the state of the list during a callback.
uint32_t countSeenInside;
double ownTimeSeenInside;

// Reschedules itself 8.0 ahead each time it fires.
void Repeating(void)
{
    countSeenInside = eventCount;
    ownTimeSeenInside = GetCallbackTime(Repeating, EVENT_MAIN);
    fired.push_back(99);
    SetCallbackTime(Repeating, 8.0, EVENT_MAIN);
}

TEST_F(EventTest, CallbackRunsAfterRemovalAndReschedulesAtTheEnd)
{
    SetCallbackTime(Repeating, 2.0, EVENT_MAIN);
    SetCallbackTime(A, 5.0, EVENT_MAIN);
    SetCallbackTime(B, 6.0, EVENT_MAIN);

    HandleNextEvent(EVENT_MAIN);
    // Inside the callback its own entry is already gone: only two entries are counted and its time
    // is not found.
    EXPECT_EQ(countSeenInside, 2u);
    EXPECT_EQ(ownTimeSeenInside, -1.0);
    ASSERT_EQ(eventCount, 3u);
    EXPECT_EQ(eventList[0].callback, B); // moved into the freed slot
    EXPECT_EQ(eventList[1].callback, A);
    EXPECT_EQ(eventList[2].callback, Repeating);
    // The 8.0 set inside the callback is not reduced, so the 2.0 was taken off before the call: B
    // 6 to 4, A 5 to 3.
    EXPECT_EQ(eventList[2].time, 8.0);
    EXPECT_EQ(eventList[0].time, 4.0);
    EXPECT_EQ(eventList[1].time, 3.0);
}

TEST_F(EventTest, FieldLoopTiesGoToTheMainList)
{
    struct Case
    {
        double main, jerry; // < 0: list left empty
        int first;          // 1 = main callback A, 2 = JERRY callback B
        double otherLeft;   // remaining time of the entry that did not fire
    };
    // Equal times go to main, leaving JERRY at 0; a 0.5 lead wins either way; an empty list
    // answers 1e30 and always loses. An otherLeft below 0 means there is no other entry to check.
    const Case cases[] = {
        {5.0, 5.0, 1, 0.0},
        {5.0, 4.5, 2, 0.5},
        {4.5, 5.0, 1, 0.5},
        {-1.0, 3.0, 2, -1.0},
        {2.0, -1.0, 1, -1.0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.main << " vs " << c.jerry);
        InitializeEventList();
        fired.clear();
        if (c.main >= 0)
            SetCallbackTime(A, c.main, EVENT_MAIN);
        if (c.jerry >= 0)
            SetCallbackTime(B, c.jerry, EVENT_JERRY);
        RunOneTurn();
        EXPECT_EQ(fired, std::vector<int>{c.first});
        if (c.otherLeft >= 0)
        {
            EventCallback other = c.first == 1 ? B : A;
            int32_t otherList = c.first == 1 ? EVENT_JERRY : EVENT_MAIN;
            EXPECT_EQ(GetCallbackTime(other, otherList), c.otherLeft);
        }
    }
}

// ---------------------------------------------------------------- state block

TEST_F(EventTest, StateBlockRoundTripsByteForByte)
{
    // Main ends with two live entries after the removal. JERRY ends with four: 12, 20.83, 5 and 6,
    // which become -1, 7.83, -8 and -7 after the subtraction of 13; the 5.0 entry has type 7.
    SetCallbackTime(HalflineCallback, 31.777777777, EVENT_MAIN);
    SetCallbackTime(TOMPITCallback, 100.25, EVENT_MAIN);
    SetCallbackTime(GPUCPUINTCallback, 0.0, EVENT_MAIN);
    SetCallbackTime(JERRYPIT1Callback, 12.0, EVENT_JERRY);
    SetCallbackTime(DSPSampleCallback, 20.833333, EVENT_JERRY);
    SetCallbackTime(UARTRXCallback, 5.0, 7);
    SetCallbackTime(UARTTXCallback, 6.0, EVENT_JERRY);
    RemoveCallback(TOMPITCallback);    // leaves a stale slot behind the count
    SubtractEventTimes(13.0, EVENT_JERRY); // negative times survive
    GetTimeToNextEvent(EVENT_MAIN);
    GetTimeToNextEvent(EVENT_JERRY);

    uint8_t first[EVENT_STATE_SIZE], second[EVENT_STATE_SIZE];
    // Different fill bytes in the two buffers show that every byte of the block is written.
    memset(first, 0xAA, sizeof first);
    memset(second, 0x55, sizeof second);
    ASSERT_EQ(EventStateSave(first), (uint32_t)EVENT_STATE_SIZE);

    // GetTimeToNextEvent set these indices; the load must restore them over the 77 written below.
    const uint32_t savedNext = nextEvent, savedNextJ = nextEventJERRY;
    InitializeEventList();
    nextEvent = nextEventJERRY = 77;
    ASSERT_EQ(EventStateLoad(first), (uint32_t)EVENT_STATE_SIZE);
    EXPECT_EQ(eventCount, 2u);
    EXPECT_EQ(eventCountJERRY, 4u);
    EXPECT_EQ(nextEvent, savedNext);
    EXPECT_EQ(nextEventJERRY, savedNextJ);
    EXPECT_EQ(GetCallbackTime(HalflineCallback, EVENT_MAIN), 31.777777777);
    EXPECT_EQ(eventListJERRY[2].type, 7);
    EXPECT_EQ(eventListJERRY[2].time, 5.0 - 13.0);

    ASSERT_EQ(EventStateSave(second), (uint32_t)EVENT_STATE_SIZE);
    EXPECT_EQ(memcmp(first, second, EVENT_STATE_SIZE), 0);
}

TEST_F(EventTest, StateSaveWritesExactOffsets)
{
    SetCallbackTime(A, 9.0, EVENT_MAIN);              // not in the registry: id 0
    SetCallbackTime(GPUCPUINTCallback, 2.5, EVENT_MAIN);
    SetCallbackTime(JERRYI2SCallback, 1.5, EVENT_JERRY);
    SetCallbackTime(UARTTXCallback, 1.5, -2);
    SubtractEventTimes(3.5, EVENT_JERRY);             // 1.5 - 3.5 = -2.0
    nextEvent = 0x11223344;
    nextEventJERRY = 0xA0B0C0D0;

    uint8_t block[EVENT_STATE_SIZE];
    memset(block, 0xEE, sizeof block);
    ASSERT_EQ(EventStateSave(block), 908u);

    // nextEvent and then nextEventJERRY as little-endian 32-bit words, followed by a third word,
    // here 4.
    const uint8_t head[12] = {0x44, 0x33, 0x22, 0x11, 0xD0, 0xC0, 0xB0, 0xA0, 4, 0, 0, 0};
    EXPECT_EQ(memcmp(block, head, sizeof head), 0);

    // Main slots 0, 1 and 2 at 12 + 14 * k; slot 2 is unused and has a 0 valid byte.
    const uint8_t *m0 = block + 12, *m1 = block + 26, *m2 = block + 40;
    EXPECT_EQ(m0[0], 1);
    EXPECT_EQ(m0[1], 0);
    EXPECT_EQ(m1[0], 1);
    EXPECT_EQ(m1[1], 7);
    // Type 0 is the main list. 2.5 is stored little-endian, so its top byte, 0x40, is the slot's
    // last.
    EXPECT_EQ(Get32(m1 + 2), 0u);
    EXPECT_EQ(Get64(m1 + 6), kBits2_5);
    EXPECT_EQ(m1[13], 0x40); // sign/exponent byte comes last
    EXPECT_EQ(m2[0], 0);

    const uint8_t *j0 = block + 460, *j1 = block + 474;
    EXPECT_EQ(j0[0], 1);
    EXPECT_EQ(j0[1], 5);
    // The JERRY I2S entry has id 5 and type 1, and its time is 1.5 - 3.5 = -2.0. The UART TX entry
    // has id 8, and its type -2 is stored as two's complement.
    EXPECT_EQ(Get32(j0 + 2), 1u);
    EXPECT_EQ(Get64(j0 + 6), kBitsMinus2);
    EXPECT_EQ(j1[1], 8);
    const uint8_t minusTwoType[4] = {0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(memcmp(j1 + 2, minusTwoType, 4), 0);

    // Every byte is written, live slot or not: a save over different fill
    // gives the same block.
    uint8_t again[EVENT_STATE_SIZE];
    memset(again, 0x11, sizeof again);
    EventStateSave(again);
    EXPECT_EQ(memcmp(block, again, EVENT_STATE_SIZE), 0);
}

TEST_F(EventTest, StateLoadReadsACraftedBlock)
{
    uint8_t block[EVENT_STATE_SIZE] = {};
    // The three header words; the third is set to all ones to show it is not used as a count.
    Put32(block + 0, 3);
    Put32(block + 4, 0xDEADBEEF);
    Put32(block + 8, 0xFFFFFFFF); // ignored at load
    // Main: id 7 at 2.5 and id 1 at -2.0. JERRY: id 0, id 200 and an invalid slot are dropped, id
    // 9 with type -4 is kept, and slot 31, with a valid byte of 2, holds id 6.
    PutSlot(block, kMainSlots, 0, 1, 7, 0, kBits2_5);
    PutSlot(block, kMainSlots, 1, 1, 1, 0, kBitsMinus2);
    PutSlot(block, kJerrySlots, 0, 1, 0, 1, kBits1_5);   // id 0: empty
    PutSlot(block, kJerrySlots, 1, 1, 200, 1, kBits1_5); // unknown id: dropped
    PutSlot(block, kJerrySlots, 2, 0, 3, 1, kBits1_5);   // not valid
    PutSlot(block, kJerrySlots, 3, 1, 9, -4, kBits1_5);
    PutSlot(block, kJerrySlots, 31, 2, 6, 1, kBits2_5);  // any non-zero valid byte

    // Stale data elsewhere so a loader that trusted the count would see it.
    for (int i = 2; i < EVENT_LIST_SIZE; i++)
        SetCallbackTime(A, 1.0, EVENT_MAIN);

    ASSERT_EQ(EventStateLoad(block), 908u);
    // The header words are loaded as stored.
    EXPECT_EQ(nextEvent, 3u);
    EXPECT_EQ(nextEventJERRY, 0xDEADBEEFu);

    ASSERT_EQ(eventCount, 2u);
    EXPECT_EQ(eventList[0].callback, GPUCPUINTCallback);
    EXPECT_EQ(eventList[0].time, 2.5);
    EXPECT_EQ(eventList[1].callback, HalflineCallback);
    EXPECT_EQ(eventList[1].time, -2.0);
    // The stored -2.0 stays in the list; only the answer is clamped to 0.
    EXPECT_EQ(GetCallbackTime(HalflineCallback, EVENT_MAIN), 0.0);

    ASSERT_EQ(eventCountJERRY, 2u);
    EXPECT_EQ(eventListJERRY[0].callback, UARTRXCallback);
    EXPECT_EQ(eventListJERRY[0].type, -4);
    EXPECT_EQ(eventListJERRY[0].time, 1.5);
    // Kept records are packed to the front in block order, and their valid byte is stored as 1.
    EXPECT_EQ(eventListJERRY[0].valid, 1);
    EXPECT_EQ(eventListJERRY[1].callback, DSPSampleCallback);
    EXPECT_EQ(eventListJERRY[1].valid, 1);
    for (int i = 2; i < EVENT_LIST_SIZE; i++)
    {
        EXPECT_EQ(eventList[i].valid, 0) << i;
        EXPECT_EQ(eventListJERRY[i].valid, 0) << i;
    }
}

TEST_F(EventTest, StateLoadKeepsOnlyKnownValidRecords)
{
    struct Case
    {
        uint8_t valid, id;
        EventCallback kept; // nullptr: the list closes up around it
    };
    // Ids 0, 10, 200 and 255 are dropped, and so is any record with a 0 valid byte whatever its
    // id; 1 and 0xFF both count as valid.
    const Case cases[] = {
        {1, 0, nullptr},   {1, 10, nullptr},           {1, 200, nullptr},
        {1, 255, nullptr}, {0, 3, nullptr},            {0, 0, nullptr},
        {1, 3, JERRYPIT1Callback},                     {0xFF, 8, UARTTXCallback},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "valid " << int(c.valid) << " id " << int(c.id));
        for (int listOffset : {kMainSlots, kJerrySlots})
        {
            uint8_t block[EVENT_STATE_SIZE] = {};
            // Ids 2 and 4 on either side show whether the record under test was kept or the list
            // closed up around it.
            PutSlot(block, listOffset, 0, 1, 2, 0, kBits1_5);
            PutSlot(block, listOffset, 1, c.valid, c.id, 0, kBits2_5);
            PutSlot(block, listOffset, 2, 1, 4, 0, kBits2_5);
            EventStateLoad(block);

            const bool main = listOffset == kMainSlots;
            const Event *l = main ? eventList : eventListJERRY;
            const uint32_t count = main ? eventCount : eventCountJERRY;
            EXPECT_EQ(main ? eventCountJERRY : eventCount, 0u);
            EXPECT_EQ(l[0].callback, TOMPITCallback);
            if (c.kept)
            {
                ASSERT_EQ(count, 3u);
                EXPECT_EQ(l[1].callback, c.kept);
                EXPECT_EQ(l[2].callback, JERRYPIT2Callback);
            }
            else
            {
                ASSERT_EQ(count, 2u);
                EXPECT_EQ(l[1].callback, JERRYPIT2Callback);
                // On a drop, the third record moves up into slot 1 with its 2.5 time.
                EXPECT_EQ(l[1].time, 2.5);
                EXPECT_EQ(l[2].valid, 0);
            }
        }
    }
}

TEST_F(EventTest, StateLoadOfGarbageKeepsListsConsistent)
{
    // A fixed seed makes the 200 random blocks the same on every run.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (uint8_t)(seed >> 16);
    };
    for (int round = 0; round < 200; round++)
    {
        uint8_t block[EVENT_STATE_SIZE];
        for (uint8_t &b : block)
            b = next();
        EventStateLoad(block);
        for (int list = 0; list < 2; list++)
        {
            const Event *l = list ? eventListJERRY : eventList;
            const uint32_t count = list ? eventCountJERRY : eventCount;
            // Whatever the bytes, each count stays within 32, the live slots are valid with a
            // registry callback, and every slot beyond the count is invalid.
            ASSERT_LE(count, 32u);
            for (uint32_t i = 0; i < EVENT_LIST_SIZE; i++)
            {
                if (i < count)
                {
                    ASSERT_EQ(l[i].valid, 1);
                    bool known = false;
                    for (int id = 1; id < EVENT_REGISTRY_SIZE; id++)
                        known |= l[i].callback == callback_registry[id];
                    ASSERT_TRUE(known);
                }
                else
                {
                    ASSERT_EQ(l[i].valid, 0);
                }
            }
        }
    }
}

} // namespace
