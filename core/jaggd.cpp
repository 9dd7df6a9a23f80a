// Stand-in: the GameDrive's banking, mailbox and SD card are not emulated yet;
// the image mapping already behaves.
#include "jaggd.h"

uint8_t jgdActive = 0;
uint8_t jgdWriteEnabled = 0;
uint8_t jgdPage[6] = {0, 1, 2, 3, 4, 5};
uint8_t *jgdROM = nullptr;

void JGDReset(void)
{
    jgdWriteEnabled = 0;
    for (int i = 0; i < 6; i++)
        jgdPage[i] = (uint8_t)i;
}

// Nothing allocates the image yet (loading is not there), so unloading only
// unmaps it.
void JGDUnload(void)
{
    JGDReset();
    jgdActive = 0;
    jgdROM = nullptr;
}

void JGDDone(void) { JGDUnload(); }

void JGDWriteROM8(uint32_t offset, uint8_t data)
{
    if (jgdROM && offset < 0x600000)
        jgdROM[JGDImageOffset(offset)] = data;
}
