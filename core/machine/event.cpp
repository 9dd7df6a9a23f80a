// Event scheduler: two fixed 32-slot lists searched linearly. Live entries
// are always slots 0..count-1; removing one moves the last live entry into
// the freed slot, so slot order is not always scheduling order.
#include "machine/event.h"

#include "common/byteorder.h"

#include <string.h>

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

// Each list's count bounds its live slots, and its next-slot variable is overwritten by every
// search of that list.
Event eventList[EVENT_LIST_SIZE];
uint32_t eventCount;
Event eventListJERRY[EVENT_LIST_SIZE];
uint32_t eventCountJERRY;
uint32_t nextEvent;
uint32_t nextEventJERRY;

// The index in this table is the callback id written to saved state, so reordering or inserting
// entries changes what existing saved blocks load as. Id 0 stands for no callback.
const EventCallback callback_registry[EVENT_REGISTRY_SIZE] = {
    nullptr,
    HalflineCallback,
    TOMPITCallback,
    JERRYPIT1Callback,
    JERRYPIT2Callback,
    JERRYI2SCallback,
    DSPSampleCallback,
    GPUCPUINTCallback,
    UARTTXCallback,
    UARTRXCallback,
};

namespace {

// Each saved slot is 14 bytes: 1 valid byte, 1 callback id, 4 bytes of type and an 8-byte
// little-endian double for the time.
constexpr uint32_t kSlotBytes = 14;
// The header is three LE32 fields: nextEvent, nextEventJERRY and the combined live count.
constexpr uint32_t kMainOffset = 12;
// The JERRY block starts at 12 + 32 * 14 = 460 and ends at 460 + 448 = 908.
constexpr uint32_t kJerryOffset = kMainOffset + EVENT_LIST_SIZE * kSlotBytes;
static_assert(kJerryOffset + EVENT_LIST_SIZE * kSlotBytes == EVENT_STATE_SIZE);

// Lookups by callback alone try the main list first.
constexpr int32_t kSearchOrder[] = {EVENT_MAIN, EVENT_JERRY};

// Points at one list's array, count and next-slot variable so the helpers below work on either
// list alike.
struct List
{
    Event *slots;
    uint32_t *count;
    uint32_t *next;
};

// Only 0 selects the main list; any other value selects the JERRY list.
List ListFor(int32_t list)
{
    if (list == 0)
        return {eventList, &eventCount, &nextEvent};
    return {eventListJERRY, &eventCountJERRY, &nextEventJERRY};
}

// Index of the entry with the lowest time below EVENT_NONE_TIME; ties go to
// the lowest slot. Returns false when there is none (slot 0 is reported).
bool FindNext(const List &l, uint32_t *slot, double *best)
{
    *slot = 0;
    *best = EVENT_NONE_TIME;
    bool found = false;
    for (uint32_t i = 0; i < *l.count; i++)
    {
        // The strict comparison keeps the earlier slot on ties and never picks an entry at or
        // beyond EVENT_NONE_TIME.
        if (l.slots[i].time < *best)
        {
            *best = l.slots[i].time;
            *slot = i;
            found = true;
        }
    }
    return found;
}

void RemoveSlot(const List &l, uint32_t slot)
{
    // The caller must pass count > 0. With count 5, removing slot 1 copies slot 4 into slot 1 and
    // leaves count 4.
    uint32_t last = *l.count - 1;
    if (slot != last)
        l.slots[slot] = l.slots[last];
    *l.count = last;
    // Clearing the vacated last slot keeps valid at 0 for every slot at or above the count.
    l.slots[last].valid = 0;
}

// First live slot holding this callback, or -1.
int FindCallback(const List &l, EventCallback callback)
{
    for (uint32_t i = 0; i < *l.count; i++)
        if (l.slots[i].callback == callback)
            return (int)i;
    return -1;
}

// A callback missing from the registry saves as id 0, so it is dropped when the block is loaded.
uint8_t CallbackId(EventCallback callback)
{
    if (!callback)
        return 0;
    for (uint8_t id = 1; id < EVENT_REGISTRY_SIZE; id++)
        if (callback_registry[id] == callback)
            return id;
    return 0;
}

void SaveList(uint8_t *p, const Event *slots)
{
    for (uint32_t i = 0; i < EVENT_LIST_SIZE; i++, p += kSlotBytes)
    {
        p[0] = slots[i].valid;
        p[1] = CallbackId(slots[i].callback);
        PutLE32(p + 2, (uint32_t)slots[i].type);
        PutLEDouble(p + 6, slots[i].time);
    }
}

// Reads 32 slot records and closes the list up around dropped entries.
void LoadList(const uint8_t *p, Event *slots, uint32_t *count)
{
    for (uint32_t i = 0; i < EVENT_LIST_SIZE; i++, p += kSlotBytes)
    {
        uint8_t id = p[1];
        // Ids at or beyond the table size load as no callback, which marks the slot invalid.
        EventCallback callback = id < EVENT_REGISTRY_SIZE ? callback_registry[id] : nullptr;
        slots[i].callback = callback;
        slots[i].valid = (p[0] != 0 && callback != nullptr) ? 1 : 0;
        slots[i].type = (int32_t)GetLE32(p + 2);
        slots[i].time = GetLEDouble(p + 6);
    }

    // Compaction keeps the survivors' order. For example, valid slots 0, 2 and 5 become 0, 1 and
    // 2, and the count becomes 3.
    uint32_t n = 0;
    for (uint32_t i = 0; i < EVENT_LIST_SIZE; i++)
    {
        if (!slots[i].valid)
            continue;
        if (i != n)
            slots[n] = slots[i];
        n++;
    }
    for (uint32_t i = n; i < EVENT_LIST_SIZE; i++)
        slots[i].valid = 0;
    *count = n;
}

} // namespace

void InitializeEventList(void)
{
    for (uint32_t i = 0; i < EVENT_LIST_SIZE; i++)
    {
        eventList[i].valid = 0;
        eventList[i].callback = nullptr;
        eventListJERRY[i].valid = 0;
        eventListJERRY[i].callback = nullptr;
    }
    eventCount = 0;
    eventCountJERRY = 0;
}

// When the list already holds 32 entries, the new one is silently not scheduled. A negative time
// is stored as 0.
void SetCallbackTime(EventCallback callback, double time, int32_t list)
{
    List l = ListFor(list);
    if (*l.count >= EVENT_LIST_SIZE)
        return;
    Event &e = l.slots[(*l.count)++];
    e.valid = 1;
    e.type = list;
    e.time = time < 0.0 ? 0.0 : time;
    e.callback = callback;
}

// Removes only the first matching entry, searching the main list before the JERRY list.
void RemoveCallback(EventCallback callback)
{
    for (int32_t list : kSearchOrder)
    {
        List l = ListFor(list);
        int slot = FindCallback(l, callback);
        if (slot >= 0)
        {
            RemoveSlot(l, (uint32_t)slot);
            return;
        }
    }
}

// Changes only the first match found, main list first; nothing happens if the callback is not
// scheduled.
void AdjustCallbackTime(EventCallback callback, double time)
{
    for (int32_t list : kSearchOrder)
    {
        List l = ListFor(list);
        int slot = FindCallback(l, callback);
        if (slot >= 0)
        {
            l.slots[slot].time = time < 0.0 ? 0.0 : time;
            return;
        }
    }
}

// Returns -1.0 when the callback is absent from that list; negative stored times read as 0.
double GetCallbackTime(EventCallback callback, int32_t list)
{
    List l = ListFor(list);
    int slot = FindCallback(l, callback);
    if (slot < 0)
        return -1.0;
    double t = l.slots[slot].time;
    return t < 0.0 ? 0.0 : t;
}

// An empty list answers EVENT_NONE_TIME and records slot 0.
double GetTimeToNextEvent(int32_t list)
{
    List l = ListFor(list);
    uint32_t slot;
    double best;
    FindNext(l, &slot, &best);
    *l.next = slot;
    return best < 0.0 ? 0.0 : best;
}

void SubtractEventTimes(double time, int32_t list)
{
    List l = ListFor(list);
    for (uint32_t i = 0; i < *l.count; i++)
        l.slots[i].time -= time;
}

// Example: with times 10, 4 and 7, slot 1 is chosen and all times drop by 4 to 6, 0 and 3. Slot 2
// then moves into slot 1, and the callback runs. An overdue negative time subtracts nothing. If
// every live time is at or beyond EVENT_NONE_TIME, slot 0 fires.
void HandleNextEvent(int32_t list)
{
    List l = ListFor(list);
    uint32_t slot;
    double best;
    FindNext(l, &slot, &best);
    *l.next = slot;
    if (*l.count == 0)
        return;

    double t = l.slots[slot].time;
    EventCallback callback = l.slots[slot].callback;
    double d = t < 0.0 ? 0.0 : t;
    for (uint32_t i = 0; i < *l.count; i++)
        l.slots[i].time -= d;

    // Gone before the call, so the callback may schedule itself again.
    RemoveSlot(l, slot);
    if (callback)
        callback();
}

uint32_t EventStateSave(uint8_t *buffer)
{
    PutLE32(buffer + 0, nextEvent);
    PutLE32(buffer + 4, nextEventJERRY);
    PutLE32(buffer + 8, eventCount + eventCountJERRY);
    SaveList(buffer + kMainOffset, eventList);
    SaveList(buffer + kJerryOffset, eventListJERRY);
    return EVENT_STATE_SIZE;
}

// The counts come from LoadList's compaction of the valid slots; the header's combined count is
// not read back.
uint32_t EventStateLoad(const uint8_t *buffer)
{
    nextEvent = GetLE32(buffer + 0);
    nextEventJERRY = GetLE32(buffer + 4);
    LoadList(buffer + kMainOffset, eventList, &eventCount);
    LoadList(buffer + kJerryOffset, eventListJERRY, &eventCountJERRY);
    return EVENT_STATE_SIZE;
}

// Returns false for a block with no live half-line event on the main list, so an empty state fails
// the check.
bool EventStateCheck(const uint8_t *buffer)
{
    bool halfline = false;
    for (uint32_t list = 0; list < 2; list++) {
        const uint8_t *p = buffer + (list == 0 ? kMainOffset : kJerryOffset);
        for (uint32_t i = 0; i < EVENT_LIST_SIZE; i++, p += kSlotBytes) {
            const uint8_t id = p[1];
            if (!p[0] || id == 0 || id >= EVENT_REGISTRY_SIZE)
                continue;  // dropped at load
            const double t = GetLEDouble(p + 6);
            // The negated range test also rejects NaN, which fails both comparisons.
            if (!(t >= -EVENT_STATE_MAX_TIME && t <= EVENT_STATE_MAX_TIME))
                return false;  // also NaN
            if (list == 0 && callback_registry[id] == HalflineCallback) {
                if (t > EVENT_STATE_MAX_HALFLINE_TIME || t < -EVENT_STATE_MAX_HALFLINE_TIME)
                    return false;
                halfline = true;
            }
        }
    }
    return halfline;
}
