// Stand-in: nothing to report while the link cable is not emulated.
#include "libretro_link.h"

void netlink_report_stats(void) {}
void netlink_report_state(void) {}
void netlink_host_picker(void) {}
void netlink_deinit(void) {}
