// Reading of the watchdog and link options, part of option reading.
#pragma once

// corvane_crash_detect, then the device and link options.
void read_watchdog_and_link_options(void);
