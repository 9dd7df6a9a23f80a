// Stand-in: the content globals exist; the loaders are not there yet.
#include "file.h"

uint32_t jaguarRunAddress = 0x802000;
uint32_t jaguarLoadedRAMStart = 0;
uint32_t jaguarLoadedRAMEnd = 0;
uint8_t jaguarCartInserted = 0;
