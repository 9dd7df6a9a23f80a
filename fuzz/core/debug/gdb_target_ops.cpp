// What a GDB client hands the debug targets: monitor commands, register and
// memory writes as hex text, memory reads and breakpoint and watchpoint
// requests, on a loaded machine.
//
// The input: a kind byte, a target byte, three address bytes and a size
// byte, then the text the operation reads. Every result must be one the
// header documents, each refusal only under its condition.
#include "debug/gdbtarget.h"
#include "fuzz/fuzz_machine.h"

#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6 || size > 8192)
        return 0;
    fuzzutil::LoadedMachine();
    const GDBTargetOps *ops[3] = {GDBJaguarOps(), GDBGpuOps(), GDBDspOps()};
    const uint32_t t = data[1] % 3;
    const GDBTargetOps *target = ops[t];
    const uint32_t address = (uint32_t)(data[2] << 16 | data[3] << 8 | data[4]);
    const int count = data[5];
    const std::string text((const char *)data + 6, size - 6);  // stops at an inner NUL as the C API does
    const int length = (int)strlen(text.c_str());

    // Outputs land in a buffer with a guard after the capacity given.
    const int capacity = 1 + count * 64;
    std::vector<char> out((size_t)capacity + 16, '#');
    auto guarded = [&] {
        for (size_t i = (size_t)capacity; i < out.size(); i++)
            if (out[i] != '#')
                abort();
    };

    switch (data[0] % 6) {
    case 0: {
        const int n = GDBMonitorCmd(nullptr, text.c_str(), out.data(), capacity);
        if (n < 0 || n >= capacity || out[(size_t)n] != 0)
            abort();
        break;
    }
    case 1: {
        // 0, or -1 at a short text or a bad digit.
        const int need = t == 0 ? 144 : 272;
        bool digits = length >= need;
        for (int i = 0; digits && i < need; i++)
            digits = isxdigit((unsigned char)text[(size_t)i]) != 0;
        if (target->writeRegs(nullptr, text.c_str(), length) != (digits ? 0 : -1))
            abort();
        break;
    }
    case 2:
        // A blitter command would start a blit of any size: what a client may
        // do, but no fuzzing input should wait for it.
        if (address <= 0xF0223B && address + (uint32_t)length / 2 > 0xF02238)
            break;
        if (const int n = target->writeMem(nullptr, address, length / 2, text.c_str(), length); n != 0 && n != -1)
            abort();
        break;
    case 3: {
        // The capacity always holds 2 * count digits: only the range refuses.
        const bool inBus = count >= 1 && address + (uint32_t)count <= 0x1000000;
        if (target->readMem(nullptr, address, count, out.data(), capacity) != (inBus ? 2 * count : -1))
            abort();
        break;
    }
    case 4: {
        const int need = t == 0 ? 144 : 272;
        if (target->readRegs(nullptr, out.data(), capacity) != (capacity < need ? -1 : need))
            abort();
        break;
    }
    default: {
        // Bit 7 of the size byte: the host holds first, every slot of the
        // target's table taken and the watchpoint armed at another address,
        // so a client's insertion meets both refusals.
        const bool hostFirst = data[5] & 0x80;
        const uint32_t hostWatch = (address + 0x10) & 0xFFFFFF;
        if (hostFirst) {
            for (uint32_t i = 1; i <= GDB_BREAK_SLOTS; i++)
                if (GDBTargetBreakSet(t, (address + 2 * i) & 0xFFFFFF) != 0)
                    abort();
            if (GDBTargetWatchSet(hostWatch, 1, GDB_WATCH_WRITE) != 0)
                abort();
        }
        const int type = (int)((data[5] & 0x7F) % 7) - 1;
        const uint32_t kind = length ? (uint32_t)text[0] : 0;
        const bool remove = data[0] & 0x80;
        const bool breakpoint = type == 0 || type == 1;
        const bool watch = type >= 2 && type <= 4;
        const uint32_t watchKinds = type == 2 ? GDB_WATCH_WRITE : type == 3 ? GDB_WATCH_READ : 3;
        const bool known = breakpoint || (t == 0 && watch);  // only the 68000's bus is watched
        const bool full = gdbBp[t].count == GDB_BREAK_SLOTS;
        const bool watchElsewhere = gdbWatchArmed && gdbWatchAddr != address;
        const int n = remove ? target->removeBreak(nullptr, type, address, kind)
                             : target->insertBreak(nullptr, type, address, kind);
        // Only the results the header lists, each only under its condition.
        bool documented = n == 0;
        if (!known)
            documented = n == -1;
        else if (n == GDB_BREAK_MISALIGNED)
            documented = breakpoint && (address & 1);
        else if (n == -2)
            documented = breakpoint ? full : watchElsewhere;
        if (!documented)
            abort();
        // No instruction starts at an odd address: such a breakpoint is
        // refused, and a refused one is not held.
        const bool held = GDBTargetBreakHeldBy(GDB_OWNER_CLIENT, t, address);
        if (breakpoint && !remove && (((address & 1) && n == 0) || held != (n == 0)))
            abort();
        if (breakpoint && remove && n == 0 && held)
            abort();
        if (known && watch && !remove && n == 0 &&
            (gdbWatchAddr != address || (GDBTargetWatchKindsOf(GDB_OWNER_CLIENT) & watchKinds) != watchKinds))
            abort();
        // What the host holds stays.
        if (hostFirst && (gdbBp[t].count != GDB_BREAK_SLOTS ||
                          !GDBTargetBreakHeldBy(GDB_OWNER_HOST, t, (address + 2) & 0xFFFFFF) ||
                          gdbWatchAddr != hostWatch || GDBTargetWatchKindsOf(GDB_OWNER_HOST) != GDB_WATCH_WRITE))
            abort();
        break;
    }
    }
    guarded();
    for (int i = 0; i < GDB_TARGETS; i++)
        if (gdbBp[i].count > GDB_BREAK_SLOTS)
            abort();
    if (bpmActive != (gdbWatchKindMask != 0))
        abort();
    GDBTargetClose();
    return 0;
}
