// Stand-in: no paddle is fitted until the ADC is emulated; the window reads
// as an empty ADC and takes no writes.
#include "paddle.h"

void PaddleInit(void) {}
void PaddleReset(void) {}
void PaddleShutdown(void) {}
uint16_t PaddleReadWord(uint32_t address) { return 0xFF; }
uint8_t PaddleReadByte(uint32_t address) { return (address & 1) ? 0xFF : 0; }
void PaddleWriteWord(uint32_t address, uint16_t data) {}
void PaddleWriteByte(uint32_t address, uint8_t data) {}
