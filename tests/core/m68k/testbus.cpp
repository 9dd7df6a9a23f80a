/*
 * Backs the 68000 interpreter's memory and machine callbacks with one flat array and a set of
 * globals that tests set and read. Every read and write goes through the peek and poke helpers,
 * which store big-endian at a 24-bit address. Each access then passes through note, which appends
 * to log only while recording is set. reset returns each global to its default.
 */
#include "tests/core/m68k/testbus.h"

#include <string.h>

#include "m68k/m68kinterface.h"

namespace testbus {

// Every peek and poke masks the address with kSize - 1, so an access at $1000000 wraps to 0 and a
// long at $FFFFFE takes its low word from 0.
uint8_t mem[kSize];
bool recording = false;
std::vector<Access> log;
uint32_t ackVector[8];
int ackCalls = 0;
int32_t lastAckLevel = -1;
std::function<void(int32_t)> onAck;
int tomIrqActive = 0;
std::function<void()> hook;
int hookCalls = 0;
std::function<void(const Access &)> onAccess;

void reset()
{
    memset(mem, 0, sizeof mem);
    recording = false;
    log.clear();
    for (uint32_t &v : ackVector)
        v = 0xFFFFFFFFu;
    ackCalls = 0;
    lastAckLevel = -1;
    onAck = nullptr;
    tomIrqActive = 0;
    hook = nullptr;
    hookCalls = 0;
    onAccess = nullptr;
}

void poke8(uint32_t a, uint8_t v) { mem[a & (kSize - 1)] = v; }
void poke16(uint32_t a, uint16_t v)
{
    poke8(a, uint8_t(v >> 8));
    poke8(a + 1, uint8_t(v));
}
void poke32(uint32_t a, uint32_t v)
{
    poke16(a, uint16_t(v >> 16));
    poke16(a + 2, uint16_t(v));
}
uint8_t peek8(uint32_t a) { return mem[a & (kSize - 1)]; }
uint16_t peek16(uint32_t a) { return uint16_t(peek8(a) << 8 | peek8(a + 1)); }
uint32_t peek32(uint32_t a) { return uint32_t(peek16(a)) << 16 | peek16(a + 2); }

void pokeWords(uint32_t a, std::initializer_list<uint16_t> words)
{
    for (uint16_t w : words) {
        poke16(a, w);
        a += 2;
    }
}

// Logged addresses are masked like memory, with the pc at the moment of the access, and onAccess
// sees the entry only once it is in log.
static void note(uint32_t a, uint8_t size, bool write, uint32_t value)
{
    if (!recording)
        return;
    log.push_back({a & (kSize - 1), size, write, value, regs.pc});
    if (onAccess)
        onAccess(log.back());
}

} // namespace testbus

using namespace testbus;

// Main RAM is the first 2 MiB of the flat memory.
uint8_t *jaguarMainRAM = testbus::mem;

uint32_t m68k_read_memory_8(uint32_t a)
{
    uint32_t v = peek8(a);
    note(a, 1, false, v);
    return v;
}
uint32_t m68k_read_memory_16(uint32_t a)
{
    uint32_t v = peek16(a);
    note(a, 2, false, v);
    return v;
}
uint32_t m68k_read_memory_32(uint32_t a)
{
    uint32_t v = peek32(a);
    note(a, 4, false, v);
    return v;
}
void m68k_write_memory_8(uint32_t a, uint32_t v)
{
    // Noting before poking lets onAccess still read the bytes that the write is about to replace.
    note(a, 1, true, v & 0xFF);
    poke8(a, uint8_t(v));
}
void m68k_write_memory_16(uint32_t a, uint32_t v)
{
    note(a, 2, true, v & 0xFFFF);
    poke16(a, uint16_t(v));
}
void m68k_write_memory_32(uint32_t a, uint32_t v)
{
    note(a, 4, true, v);
    poke32(a, v);
}

uint32_t irq_ack_handler(int32_t level)
{
    ackCalls++;
    lastAckLevel = level;
    if (onAck)
        onAck(level);
    // Masking to 0-7 keeps any level inside ackVector, and because onAck runs first it can change
    // the answer for this acknowledge.
    return ackVector[level & 7];
}

int TOMIRQRequestActive(void) { return tomIrqActive; }

void M68KStoppedHook(void) {}

void M68KInstructionHook(void)
{
    M68KRecordPC(regs.pc);
    hookCalls++;
    if (hook)
        hook();
}
