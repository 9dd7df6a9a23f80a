// The front-end's test processes play no sound: every App they start opens
// SDL's dummy audio device, never the machine's. A real device would make the
// tests depend on the machine's sound setup, and its back end's libraries,
// unloaded at exit, leave allocations the leak checker cannot even name.
// Set before main, since SDL reads its own copy of the environment from its
// first use; a driver named in the environment already is kept, and a test may
// still name another by a hint of override priority.
#include <stdlib.h>

namespace {

const bool kDummyAudioChosen = setenv("SDL_AUDIO_DRIVER", "dummy", 0) == 0;

}  // namespace
