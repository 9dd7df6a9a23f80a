// Booting cartridge content, or the bare console with an empty slot.
#pragma once

#include "machine/settings.h"

extern const CDBootStrategy cd_boot_strategy_cart;
extern const CDBootStrategy cd_boot_strategy_none;
