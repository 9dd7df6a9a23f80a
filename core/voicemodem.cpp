// Stand-in: the modem answers nothing until it is emulated.
#include "voicemodem.h"

void VMConsoleTx(uint8_t byte) {}
int VMConsoleRecv(uint8_t *out) { return 0; }
uint32_t VMConsoleRxPending(void) { return 0; }
void VMWireInput(uint8_t byte) {}
void VMTxBurstEnd(void) {}
void VMFrameTick(void) {}
void VMReset(void) {}
