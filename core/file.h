// Content types and loaders: what the loaded content is and where it sits.
#pragma once

#include <stdint.h>

extern uint32_t jaguarRunAddress;      // 68000 entry when no boot ROM runs
extern uint32_t jaguarLoadedRAMStart;  // RAM range of a loaded executable;
extern uint32_t jaguarLoadedRAMEnd;    // start >= end means none
extern uint8_t jaguarCartInserted;     // a cartridge image is in the window
