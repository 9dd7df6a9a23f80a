// The GDB client's monitor commands: disasm, regs, halt, trace and watch.
#include "debug/gdbtarget.h"

#include "chips/dsp.h"
#include "chips/gpu.h"
#include "debug/gdbtext.h"
#include "debug/risc_disasm.h"
#include "m68k/m68kinterface.h"

#include <stdio.h>
#include <string.h>

namespace {

using MonitorOut = GDBTextOut;

// Target 1 or 2 for "gpu" or "dsp", else 0.
int RiscTarget(const char *word)
{
    if (strcmp(word, "gpu") == 0)
        return 1;
    if (strcmp(word, "dsp") == 0)
        return 2;
    return 0;
}

// Needs a target word and a hex address, while the count is decimal and defaults to 4; for example
// "gpu f03000 8" lists eight instructions from $F03000.
void Disasm(MonitorOut &o, const char *args)
{
    char word[8] = "";
    unsigned address = 0, count = 4;
    if (sscanf(args, "%7s %x %u", word, &address, &count) < 2) {
        o.add("usage: monitor disasm <gpu|dsp> <addr> [count]\n");
        return;
    }
    const int target = RiscTarget(word);
    if (!target) {
        o.add("unknown target '%s' (want gpu or dsp)\n", word);
        return;
    }
    if (count > 64)
        count = 64;
    // Stops at 64 lines, or as soon as the text comes within two bytes of its capacity.
    for (unsigned i = 0; i < count && o.len < o.capacity - 2; i++) {
        char line[128];
        // Starts at 2, the step the address takes if GDBDisasmRisc leaves it unchanged; otherwise
        // the address moves on by the length it reports.
        uint32_t bytes = 2;
        GDBDisasmRisc(target, address, line, sizeof line, &bytes);
        o.add("%s\n", line);
        address += bytes;
    }
}

// No word, or any word but gpu or dsp, reports the 68000, with register numbers 16 and 17 printed
// as its PC and SR.
void Regs(MonitorOut &o, const char *args)
{
    char word[8] = "";
    sscanf(args, "%7s", word);
    const int target = RiscTarget(word);
    if (!target) {
        o.add("68K PC=$%06X SR=$%04X%s\n", m68k_get_reg(nullptr, 16), m68k_get_reg(nullptr, 17),
              m68k_is_stopped() ? " sleeping after STOP" : "");
        return;
    }
    const bool gpu = target == 1;
    o.add("%s PC=$%06X FLAGS=$%08X CTRL=$%08X\n", gpu ? "GPU" : "DSP", gpu ? GPUGetPC() : DSPGetPC(),
          gpu ? GPUGetFlags() : DSPGetFlags(), gpu ? GPUGetControl() : DSPGetControl());
    // Four registers per line: a newline follows r3, r7 and so on, and two spaces follow the
    // others.
    for (int i = 0; i < 32; i++)
        o.add("r%-2d=$%08X%s", i, gpu ? GPUGetReg((uint32_t)i) : DSPGetReg((uint32_t)i), i % 4 == 3 ? "\n" : "  ");
}

void Halt(MonitorOut &o, const char *args)
{
    char word[8] = "";
    if (sscanf(args, "%7s", word) < 1) {
        o.add("usage: monitor halt <68k|gpu|dsp>\n");
        return;
    }
    // Numbers the 68000 as 0 and the GPU and DSP as 1 and 2, as RiscTarget does; an unknown word
    // gives -1.
    const int target = strcmp(word, "68k") == 0 ? 0 : strcmp(word, "gpu") == 0 ? 1 : strcmp(word, "dsp") == 0 ? 2 : -1;
    if (target < 0) {
        o.add("unknown target '%s'\n", word);
        return;
    }
    GDBTargetHaltNextFor(GDB_OWNER_CLIENT, target);
    o.add("%s will halt on its next instruction\n", word);
}

void Trace(MonitorOut &o, const char *args)
{
    unsigned n = 64;
    // A missing or unreadable count keeps 64, 0 becomes 1, and anything above the history size is
    // clamped to it.
    sscanf(args, "%u", &n);
    if (n == 0)
        n = 1;
    if (n > M68K_PC_HISTORY)
        n = M68K_PC_HISTORY;
    o.add("last %u of %u 68K PCs, oldest first (newest is the last line)\n", n, (unsigned)M68K_PC_HISTORY);
    // Reads the ring from n entries behind pcQPtr, adding M68K_PC_HISTORY so the index stays
    // non-negative before the modulo; the loop stops while 16 bytes still remain for one line.
    for (unsigned i = 0; i < n && o.len < o.capacity - 16; i++)
        o.add("$%06X\n", pcQueue[(pcQPtr + M68K_PC_HISTORY - n + i) % M68K_PC_HISTORY]);
}

void Watch(MonitorOut &o, const char *args)
{
    unsigned address = 0;
    char word[8] = "";
    // Without a readable hex address the client's watchpoint of kind 3 is dropped, so a bare
    // "watch" clears it.
    if (sscanf(args, "%x %7s", &address, word) < 1) {
        GDBTargetWatchDrop(GDB_OWNER_CLIENT, 3);
        o.add("watchpoint cleared\n");
        return;
    }
    // "w" and "r" choose one access, and any other word or none takes kind 3; the watch always
    // covers a single byte.
    const uint32_t kind =
        strcmp(word, "w") == 0 ? GDB_WATCH_WRITE : strcmp(word, "r") == 0 ? GDB_WATCH_READ : 3;
    if (GDBTargetWatchMerge(GDB_OWNER_CLIENT, address, 1, kind) < 0) {
        o.add("watch slot already in use by a different address\n");
        return;
    }
    o.add("watchpoint armed at $%06X\n", address);
}

struct MonitorCommand
{
    const char *keyword;
    void (*run)(MonitorOut &, const char *args);
};
const MonitorCommand kCommands[] = {
    {"disasm", Disasm}, {"regs", Regs}, {"halt", Halt}, {"trace", Trace}, {"watch", Watch},
};

}  // namespace

// Matches each keyword as a prefix of the command and hands the rest, leading space included, to
// its handler; the result is the text length, and out starts as an empty string.
int GDBMonitorCmd(void *user, const char *command, char *out, int capacity)
{
    (void)user;
    if (!command || !out || capacity <= 0)
        return 0;
    MonitorOut o = {out, capacity, 0};
    out[0] = 0;
    for (const MonitorCommand &c : kCommands) {
        const size_t n = strlen(c.keyword);
        if (strncmp(command, c.keyword, n) == 0) {
            c.run(o, command + n);
            return o.len;
        }
    }
    o.add("unknown monitor command '%s'\ncommands: disasm <gpu|dsp> <addr> [count], regs [gpu|dsp],\n"
          "          halt <68k|gpu|dsp>, trace [N], watch [<addr> [r|w]]\n",
          command);
    return o.len;
}
