// Counts heap allocations (malloc, calloc, realloc, and through them new)
// made by this process between Start() and Stop(), leaving out those made
// while Suspend() is in force. Works with the GNU C library only (Available()).
#pragma once

#include <stddef.h>

namespace alloccount {

bool Available();
void Start();
// Allocations counted since Start().
size_t Stop();
// Nested: counting pauses until the matching Resume().
void Suspend();
void Resume();

}  // namespace alloccount
