// The field loop's link reporting: statistics lines, link up and down, wire
// speed, and the LAN host picker of the host option.
#pragma once

// After the link poll: the statistics line and its event.
void netlink_report_stats(void);
// After the voice step: link state and wire-speed changes.
void netlink_report_state(void);
// Rebuilds the host option's choices when the discovered hosts changed.
void netlink_host_picker(void);
// retro_deinit: forgets the reported state, stops discovery and restores the
// host option's presets.
void netlink_deinit(void);
// An on-screen notification of the link (at most 255 characters, 4 s).
void netlink_osd(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
