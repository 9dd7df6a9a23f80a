// What a GDB client hands the debug targets: monitor commands, register and
// memory writes as hex text, memory reads and breakpoint and watchpoint
// requests, on a loaded machine.
//
// The input: a kind byte, a target byte, three address bytes and a size
// byte, then the text the operation reads.
#include "debug/gdbtarget.h"
#include "fuzz/fuzz_machine.h"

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
    const GDBTargetOps *target = ops[data[1] % 3];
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
    case 1:
        if (target->writeRegs(nullptr, text.c_str(), length) == 0 && length < (target == ops[0] ? 144 : 272))
            abort();
        break;
    case 2:
        // A blitter command would start a blit of any size: what a client may
        // do, but no fuzzing input should wait for it.
        if (address <= 0xF0223B && address + (uint32_t)length / 2 > 0xF02238)
            break;
        target->writeMem(nullptr, address, length / 2, text.c_str(), length);
        break;
    case 3: {
        const int n = target->readMem(nullptr, address, count, out.data(), capacity);
        if (n != -1 && n != 2 * count)
            abort();
        break;
    }
    case 4: {
        const int n = target->readRegs(nullptr, out.data(), capacity);
        if (n != -1 && n > capacity)
            abort();
        break;
    }
    default: {
        const int type = (int)(data[5] % 7) - 1;
        const uint32_t kind = length ? (uint32_t)text[0] : 0;
        const int n = (data[0] & 0x80) ? target->removeBreak(nullptr, type, address, kind)
                                       : target->insertBreak(nullptr, type, address, kind);
        if (n < -2 || n > 0)
            abort();
        break;
    }
    }
    guarded();
    for (int t = 0; t < 3; t++)
        if (gdbBp[t].count > GDB_BREAK_SLOTS)
            abort();
    if (bpmActive != (gdbWatchKindMask != 0))
        abort();
    GDBTargetClose();
    return 0;
}
