// Booting a disc through the real CD BIOS, run from the cartridge window.
#pragma once

#include <stdint.h>

#include "machine/settings.h"

#define CD_BIOS_SIZE 262144
#define CDBIOS_STATE_SIZE 5

// The staged CD BIOS image that the boot copies into the cartridge window.
extern uint8_t external_cd_bios[CD_BIOS_SIZE];

extern const CDBootStrategy cd_boot_strategy_bios;

// The strategy's "CDB1" save-state block.
uint32_t JaguarCDBiosStateSize(void);
uint32_t JaguarCDBiosStateSave(uint8_t *buffer);
uint32_t JaguarCDBiosStateLoad(const uint8_t *buffer);
void JaguarCDBiosStateReset(void);
