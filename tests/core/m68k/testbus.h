// A flat 16 MiB test bus for the 68000 interpreter: 24-bit decode, big-endian
// words and longs at any address, no bus-time charges. Every access can be
// recorded with the pc at the time, and the machine services the 68000 takes
// (interrupt acknowledge, TOM's pending-interrupt query, the instruction hook)
// are controllable from tests.
#pragma once

#include <stdint.h>

#include <functional>
#include <vector>

namespace testbus {

constexpr uint32_t kSize = 1u << 24;

struct Access {
    uint32_t address;
    uint8_t size;   // 1, 2 or 4
    bool write;
    uint32_t value;
    uint32_t pc;    // regs.pc when the access was made
};

extern uint8_t mem[kSize];
extern bool recording;
extern std::vector<Access> log;

// irq_ack_handler answers this for each level; default: 0xFFFFFFFF (autovector).
extern uint32_t ackVector[8];
extern int ackCalls;
// Level of the last acknowledge (-1 before any), and an optional action run
// inside the acknowledge (the machine's level-2 acknowledge lowers the line).
extern int32_t lastAckLevel;
extern std::function<void(int32_t)> onAck;
// TOMIRQRequestActive answers this.
extern int tomIrqActive;
// M68KInstructionHook records pc in the history ring as the machine's hook
// does, then calls this when set and counts calls. Writes are not snooped:
// prefetch scenarios run on the machine's bus.
extern std::function<void()> hook;
extern int hookCalls;

// Called for every access while recording, before a write lands (tests use
// it to see the register file at the moment of an access).
extern std::function<void(const Access &)> onAccess;

// Clears memory, the log and every control back to its default.
void reset();

void poke8(uint32_t a, uint8_t v);
void poke16(uint32_t a, uint16_t v);
void poke32(uint32_t a, uint32_t v);
uint8_t peek8(uint32_t a);
uint16_t peek16(uint32_t a);
uint32_t peek32(uint32_t a);

// Writes a sequence of 16-bit words starting at a.
void pokeWords(uint32_t a, std::initializer_list<uint16_t> words);

} // namespace testbus
