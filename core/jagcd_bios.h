// Booting a disc through the real CD BIOS, run from the cartridge window.
#pragma once

#include "settings.h"

extern const CDBootStrategy cd_boot_strategy_bios;
