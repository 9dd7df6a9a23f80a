// Stand-in: cartridge and bare-console boots are not there yet.
#include "jagcd_cart.h"

static bool cart_boot(const CDBootContext *context) { return false; }
static void cart_reset(void) {}
static bool none_boot(const CDBootContext *context) { return false; }
static void none_reset(void) {}

const CDBootStrategy cd_boot_strategy_cart = {"cart", cart_boot, nullptr, cart_reset};
const CDBootStrategy cd_boot_strategy_none = {"none", none_boot, nullptr, none_reset};
