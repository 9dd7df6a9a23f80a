// The field loop's link reporting: statistics lines, link up and down, wire
// speed, and the LAN host picker of the host option.
#pragma once

// After the link poll: the statistics line and its event.
void netlink_report_stats(void);
// After the voice step: link state and wire-speed changes.
void netlink_report_state(void);
// Rebuilds the host option's choices when the discovered hosts changed.
void netlink_host_picker(void);
// Forgets the picker's rebuild state and gives the host option its preset
// choices back.
void netlink_host_picker_reset(void);
// retro_deinit: forgets the reported state, stops discovery and restores the
// host option's presets.
void netlink_deinit(void);
// Applies the link options for a link mode (0 off, 1 loopback, 2 TCP host,
// 3 TCP client, 4 netplay packets) and the link option's text (or none):
// port, latency hiding, wire-speed intent, peer host, the link itself, LAN
// discovery, and the log and on-screen announcements.
void netlink_apply(int mode, const char *optionText);
// The peer host: CX_NETLINK_HOST, else the host option, else the first line
// of cx_netlink.txt in the system directory; empty when none (127.0.0.1).
// source (optional) names where it came from; fileSelected and fileRead
// (optional) tell whether the option chose the file and whether it gave an
// address.
void netlink_resolve_host(char host[128], const char **source, int *fileSelected, int *fileRead);
// Warns on screen, once per host, when the discovered host runs the other
// serial-port device.
void netlink_check_device_mismatch(const char *host);
// Forgets the announced configuration and the host last warned about.
void netlink_settings_reset(void);
// Reads the device and link options and applies them.
void netlink_read_options(void);
// An on-screen notification of the link (at most 255 characters, 4 s).
void netlink_osd(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
