// Fills a dispatch table from generated handler rows and the handler groups
// of the decoded table.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/no_coverage.h"
#include "m68k/readcpu.h"

CX_NO_COVERAGE void bindHandlerTable(const cputbl *rows, cpuop_func *table)
{
    if (!table68k) {
        read_table68k();
        do_merges();
    }
    for (int op = 0; op < 65536; op++)
        table[op] = IllegalOpcode;
    for (const cputbl *row = rows; row->handler; row++)
        table[row->opcode & 0xFFFF] = row->handler;
    for (int op = 0; op < 65536; op++) {
        const instr &e = table68k[op];
        if (e.mnemonic == i_ILLEGAL || e.cpuLevel != 0)
            continue;
        if (e.group >= 0)
            table[op] = table[e.group];
        if (table[op] == IllegalOpcode) {
            // The generator refuses to build such a table; reaching this
            // means the handler rows and the templates disagree.
            fprintf(stderr, "[m68k] no handler for the 68000 opcode $%04X (template row %d \"%s\")\n", op,
                    e.defRow, defs68k[e.defRow].opcstr);
            abort();
        }
    }
}

// The table as first built: later builds (one per machine start) copy it
// back instead of going through the 65536 opcodes again.
static cpuop_func builtTable[65536];
static bool haveBuiltTable = false;

void BuildCPUFunctionTable(void)
{
    if (!haveBuiltTable) {
        bindHandlerTable(op_smalltbl_5_ff, builtTable);
        haveBuiltTable = true;
    }
    memcpy(cpuFunctionTable, builtTable, sizeof builtTable);
}
