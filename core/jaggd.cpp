// Stand-in: the GameDrive's banking, mailbox and SD card are not emulated yet;
// the image mapping and loading already behave.
#include "jaggd.h"

#include <stdlib.h>
#include <string.h>

#include "log.h"

// Mode 0 never loads an image, 1 is logged as auto and 2 as forced.
uint32_t jgdMode = 1;
uint8_t jgdActive = 0;
uint8_t jgdWriteEnabled = 0;
// Identity page map, restored on each reset.
uint8_t jgdPage[6] = {0, 1, 2, 3, 4, 5};
uint8_t *jgdROM = nullptr;

void JGDReset(void)
{
    // The image stays loaded; only writes and banking return to their start state.
    jgdWriteEnabled = 0;
    for (int i = 0; i < 6; i++)
        jgdPage[i] = (uint8_t)i;
}

void JGDUnload(void)
{
    JGDReset();
    // This also works with no image, since freeing a null pointer does nothing.
    free(jgdROM);
    jgdROM = nullptr;
    jgdActive = 0;
}

void JGDDone(void)
{
    JGDUnload();
    jgdMode = 1;
}

void JGDWriteROM8(uint32_t offset, uint8_t data)
{
    // Writes are dropped when no image is loaded or the offset is 0x600000 or more.
    if (jgdROM && offset < 0x600000)
        jgdROM[JGDImageOffset(offset)] = data;
}

// Any mode above 2 becomes 1.
void JGDSetMode(uint32_t mode) { jgdMode = mode <= 2 ? mode : 1; }
uint32_t JGDGetMode(void) { return jgdMode; }

void JGDLoadROM(const uint8_t *image, uint32_t length)
{
    // The old image goes first, so a rejected image leaves the GameDrive inactive.
    JGDUnload();
    if (!image || length == 0 || length > JGD_IMAGE_SIZE)
        return;
    // Auto mode needs more than 0x5FFF00 bytes: a 0x600000-byte image loads, and a 4 MB one does
    // not.
    if (jgdMode == 0 || (jgdMode == 1 && length <= 0x5FFF00))
        return;
    jgdROM = (uint8_t *)malloc(JGD_IMAGE_SIZE);
    if (!jgdROM) {
        cx_log(RETRO_LOG_ERROR, "[JGD] failed to allocate 16 MB SDRAM image; GameDrive disabled\n");
        return;
    }
    memcpy(jgdROM, image, length);
    // The buffer is always JGD_IMAGE_SIZE bytes, with zeros past the image.
    memset(jgdROM + length, 0, JGD_IMAGE_SIZE - length);
    jgdActive = 1;
    cx_log(RETRO_LOG_INFO, "[JGD] GameDrive emulation active (%s, image %u bytes)\n", jgdMode == 2 ? "forced" : "auto", length);
}

// Stand-in: the control registers read 0 and take no writes yet.
uint16_t JGDControlReadWord(uint32_t address) { return 0; }
uint8_t JGDControlReadByte(uint32_t address) { return 0; }
void JGDControlWriteWord(uint32_t address, uint16_t data, uint32_t who) {}
void JGDControlWriteByte(uint32_t address, uint8_t data) {}
