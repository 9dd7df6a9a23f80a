// Save states: the fixed-size stream of retro_serialize/retro_unserialize.
#pragma once

#include <stdint.h>

#define CX_STATE_SIZE 0x280000u
#define CX_STATE_SIZE_V8 0x260000u  // streams of versions 1-8 may be this short
#define CX_STATE_VERSION 17u

// The payload line was logged since retro_init.
extern uint8_t headroom_logged;

// Where each block of a stream of the given version lies. Tagged blocks take
// their full size or just their tag, so the stream is needed to place them.
enum StateBlockId
{
    STATE_M68K,
    STATE_GPU,
    STATE_DSP,
    STATE_BLITTER,
    STATE_EVENTS,
    STATE_EEPROM,
    STATE_JERRY,
    STATE_TOM,
    STATE_CDROM,
    STATE_JOYSTICK,
    STATE_MEMTRACK,
    STATE_NVMBIOS,
    STATE_DAC,
    STATE_UART,
    STATE_BUS_COUNTERS,
    STATE_BLITTER_BUSY,
    STATE_GAMEDRIVE,
    STATE_HIRES_EPOCH,
    STATE_INPUTDEV,
    STATE_PADDLE,
    STATE_TEAMTAP,
    STATE_WIRE_SPEEDUP,
    STATE_DISC_IDENTITY,
    STATE_CD_HLE,
    STATE_CD_BIOS,
    STATE_CDROM_EXT,
    STATE_BLITTER_HUNG,
    STATE_JGDFS,
    STATE_BLOCK_COUNT
};

struct StateLayout
{
    uint32_t offset[STATE_BLOCK_COUNT];  // 0: not in this version
    uint32_t size[STATE_BLOCK_COUNT];
    uint32_t payload;                    // where the last block ends
};

// Places the blocks of a stream of version 1-17 held in `data` (`size`
// bytes); false when they do not fit.
bool state_layout(const uint8_t *data, uint32_t size, uint32_t version, StateLayout *layout);
