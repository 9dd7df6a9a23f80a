// The input of one frame as the core reads it through its input-state
// callback, and the mutex-guarded hand-off that carries it from the UI
// thread to the emulation thread.
//
// Joypad slot n is what the core receives as JOYPAD port n: slot 0 is console
// port 1 (Player 1), slot 1 console port 2, slots 2 to 4 the Team Tap sockets
// 2 to 4 on port 1, slots 5 to 7 those on port 2. Mouse, analog and light-gun
// records exist for the two console ports; the keyboard is read on port 0.
#pragma once

#include "input/remap.h"
#include "integrations/neuro_step.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <vector>

namespace cx {

// A plain value, copied whole between threads; one owner thread at a time.
// A new instance is in the beginFrame state.
struct CoreInput {
    static constexpr unsigned kSlots = 8;
    static constexpr unsigned kPorts = 2;
    static constexpr unsigned kKeys = 512;     // libretro key codes 0..511
    static constexpr unsigned kPadIds = 16;    // RetroPad button ids 0..15

    struct PortState {
        int32_t mouseX = 0;          // counts since the emulation side last took them
        int32_t mouseY = 0;
        uint32_t mouseButtons = 0;   // bit 0 left, bit 1 right
        int16_t analog[2][2] = {};   // [stick: left, right][axis: X, Y]
        int16_t analogButtons[kPadIds] = {}; // pressure 0..32767 by RetroPad id
        int32_t gunX = 0;            // screen coordinates, -32767..32767
        int32_t gunY = 0;
        bool gunOffscreen = true;
        uint32_t gunButtons = 0;     // bit 0 trigger, 1 aux A, 2 aux B, 3 start, 4 select
    };

    uint32_t joypad[kSlots] = {};    // RetroPad masks, bit n = RetroPad id n
    uint8_t keyboard[kKeys] = {};    // 1 = down, by libretro key code
    PortState ports[kPorts];

    // The RetroPad id of pad controls up..pause; -1 for any other control.
    static int padId(Ctl c);
    // As padId, and k0..k6 as RetroPad ids 9..15 (X, L, R, L2, R2, L3, R3)
    // for a Team Tap socket; -1 otherwise.
    static int tapPadId(Ctl c);
    // The libretro key code the core reads as keypad control k0..hash of
    // port 0 or 1; 0 for any other control or port.
    static unsigned keypadKey(unsigned port, Ctl c);
    // True for the 24 key codes of the two ports' keypads.
    static bool isCoreKeypadKey(unsigned code);

    // Clears everything; guns point off-screen.
    void beginFrame();
    // ORs the pad controls into the slot's mask; for slots 0 and 1 the keypad
    // controls press that port's keypad keys. Slots above 7 are ignored.
    void addControls(unsigned slot, ControlSet set);
    // As addControls for a Team Tap socket: k0..k6 become RetroPad ids 9..15
    // and no keypad key is pressed.
    void addTapControls(unsigned slot, ControlSet set);
    void addRawPad(unsigned slot, uint16_t mask);
    // A host key typed through to the core; never one of the keypad keys, so
    // host typing does not press the console's keypad.
    void addRawKey(unsigned code);
    void addMouse(unsigned port, int dx, int dy, unsigned buttons);
    void setAnalog(unsigned port, unsigned stick, unsigned axis, int value);
    void setAnalogButton(unsigned port, unsigned id, int value);
    void setGun(unsigned port, int x, int y, bool offscreen, unsigned buttons);
    // Adds the other input's relative mouse motion to this one's.
    void carryMotion(const CoreInput &other);
    void clearMotion();

    // The answer to the core's input-state callback; 0 for anything this
    // input does not hold. Device subclasses answer as their base type.
    int16_t state(unsigned port, unsigned device, unsigned index, unsigned id) const;
};

static_assert(std::is_trivially_copyable_v<CoreInput>, "CoreInput is handed between threads by plain copy");

// The Neuro agent's input programme, made by the UI thread from the agent's
// queue, and what the emulation thread reports back while playing it. Both
// travel in the hand-off below.
struct AgentProgram {
    uint64_t sequence = 0;            // publication number
    uint64_t epoch = 0;               // the queue's epoch when it was made
    uint64_t consumed = 0;            // frames of that epoch trimmed off before `steps`
    bool live = false;                // the player may apply it
    ControlSet held = 0;              // applied on every frame while live
    std::vector<neuro::Step> steps;   // in playing order
};
struct AgentProgress {
    uint64_t sequence = 0;            // of the programme being played
    uint64_t epoch = 0;
    uint32_t framesPlayed = 0;        // in that epoch, counted from its start
    bool exhausted = false;           // the player's copy has no step left
    ControlSet controls = 0;          // applied on the last frame
};

// The hand-off from the UI thread, which publishes each polled frame, to the
// emulation thread, which takes it once per emulated field. Every field is
// guarded by `mutex`, held only for copies and counters.
struct InputSnapshot {
    std::mutex mutex;
    CoreInput coreInput;        // the last publication
    uint64_t stamp = 0;         // SDL_GetTicksNS of an input being timed; 0 = none
    int32_t framesPolled = 0;   // takes since the UI thread last read this count
    uint64_t publications = 0;
    AgentProgram program;
    AgentProgress progress;
    // The sequence of the last programme stored in `program`: written by the
    // UI thread after it replaced the programme, compared by the emulation
    // thread with `takenSequence` without the mutex, so it is atomic.
    std::atomic<uint64_t> publishedSequence{0};
    uint64_t takenSequence = 0; // the emulation thread's last copy; written under `mutex`

    // UI thread: replaces the input, keeping relative motion the emulation
    // side has not taken yet, and keeps the oldest untaken non-zero stamp.
    // Returns the publication count.
    uint64_t publish(const CoreInput &input, uint64_t inputStamp);

    // Emulation thread, with `mutex` held by the caller: copies the input
    // into `into`, takes its relative motion, counts the take and hands over
    // the stamp (0 when none waits). Returns the publication count.
    uint64_t consumeLocked(CoreInput &into, uint64_t &takenStamp);

    // UI thread: replaces the agent's programme, then announces its sequence.
    void publishProgram(AgentProgram next);
    // UI thread: a copy of what the emulation thread last reported.
    AgentProgress agentProgress();
};

}  // namespace cx
