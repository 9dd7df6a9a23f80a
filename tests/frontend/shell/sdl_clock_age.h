// SDL's clock counts from SDL_Init and starts again at each SDL_Init after
// an SDL_Quit (every App does both), so a test that needs a time stamp some
// milliseconds back lets the clock run that far first: a first SDL_Init in a
// process is slow, a later one fast, and the age must not depend on which.
#pragma once

#include <SDL3/SDL_timer.h>

#include <cstdint>

// Returns once SDL's clock reads more than ns.
inline void WaitForSdlClockNs(uint64_t ns)
{
    while (SDL_GetTicksNS() <= ns)
        SDL_Delay(1);
}

// A stamp on SDL's nanosecond clock `ms` milliseconds ago.
inline uint64_t SdlTicksAgoNs(uint64_t ms)
{
    WaitForSdlClockNs((ms + 1) * 1000000);
    return SDL_GetTicksNS() - ms * 1000000;
}
