// Temporary stand-in until the 68000 driver lands.
#include "m68kinterface.h"

M68KRegs regs;
void m68k_set_irq(int32_t level) { (void)level; }
int32_t m68k_cycles_run(void) { return 0; }
void m68k_end_timeslice(void) {}
void M68KPrefetchSnoop(uint32_t address, uint32_t size) { (void)address; (void)size; }
