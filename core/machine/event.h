// Event scheduler: one-shot callbacks timed in microseconds of emulated time,
// kept in two short lists, the main list (video, TOM) and the JERRY list
// (audio, timers, serial). A callback that wants to repeat re-schedules itself.
#pragma once

#include <stdint.h>

typedef void (*EventCallback)(void);

enum
{
    EVENT_MAIN = 0,   // list argument for the main list
    EVENT_JERRY = 1,  // any non-zero list argument selects the JERRY list
};

#define EVENT_LIST_SIZE 32
#define EVENT_REGISTRY_SIZE 10
#define EVENT_STATE_SIZE 908
#define EVENT_NONE_TIME 1e30  // "no event" answer of an empty list

struct Event
{
    uint8_t valid;        // 1 for a live entry, 0 in every slot at or above the count
    int32_t type;         // list argument the entry was scheduled with
    double time;          // microseconds until it fires; may go negative
    EventCallback callback;
};

extern Event eventList[EVENT_LIST_SIZE];
extern uint32_t eventCount;
extern Event eventListJERRY[EVENT_LIST_SIZE];
extern uint32_t eventCountJERRY;
extern uint32_t nextEvent;       // slot found by the last search of the main list
extern uint32_t nextEventJERRY;  // slot found by the last search of the JERRY list

// Callback ids of the state block; entry 0 is empty.
extern const EventCallback callback_registry[EVENT_REGISTRY_SIZE];

void InitializeEventList(void);
void SetCallbackTime(EventCallback callback, double time, int32_t list);
void RemoveCallback(EventCallback callback);
void AdjustCallbackTime(EventCallback callback, double time);
double GetCallbackTime(EventCallback callback, int32_t list);
double GetTimeToNextEvent(int32_t list);
void SubtractEventTimes(double time, int32_t list);
void HandleNextEvent(int32_t list);

uint32_t EventStateSave(uint8_t *buffer);
uint32_t EventStateLoad(const uint8_t *buffer);
// Whether a saved block can drive the field loop: every live time finite and
// no further than the slowest timer can reach (65536 x 65536 RISC cycles,
// about 162 s), and a half-line event on the main list within one second.
#define EVENT_STATE_MAX_TIME 2e8
#define EVENT_STATE_MAX_HALFLINE_TIME 1e6
bool EventStateCheck(const uint8_t *buffer);
