// The field loop's link reporting: statistics, link up and down and the wire
// speed, as log lines, on-screen messages and front-end events.
#include "libretro/libretro_link.h"

#include <stdarg.h>
#include <stdio.h>

#include "libretro/cx_frontend_ext.h"
#include "link/jlink.h"
#include "link/jlink_discover.h"
#include "libretro/libretro_core.h"
#include "machine/log.h"
#include "link/uart.h"

// Tri-state of what has been reported: -1 nothing since the link opened (or the link is off), 0
// reported as open-and-waiting or down, 1 reported as up. ReportLinkState puts it back to -1
// whenever the mode is off, so the next open logs "waiting for peer" rather than "link DOWN".
static int netlink_was_up = -1;  // -1: not reported since the link opened
// Starts at 1, the stock factor, so nothing is announced until UARTWireSpeedup returns something
// else.
static uint32_t netlink_was_speedup = 1;

void netlink_osd(const char *fmt, ...)
{
    char text[256];
    va_list ap;
    // The text is formatted even without environ_cb; vsnprintf cuts it to 255 characters plus the
    // terminator.
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (!environ_cb)
        return;
    // Shown for 4000 ms at priority 2 as an on-screen notification at info level.
    struct retro_message_ext msg = {text, 4000, 2, RETRO_LOG_INFO, RETRO_MESSAGE_TARGET_OSD,
                                    RETRO_MESSAGE_TYPE_NOTIFICATION, -1};
    environ_cb(RETRO_ENVIRONMENT_SET_MESSAGE_EXT, &msg);
}

void netlink_report_stats(void)
{
    char line[256];
    // Nothing is logged or emitted on a call where the statistics poll gives no line.
    if (!JLinkStatsPoll(line, sizeof line))
        return;
    cx_log(RETRO_LOG_INFO, "[NETLINK] %s\n", line);
    if (!CXExtActive())
        return;
    // The event's numbers come from JLinkStatsLast, read after the poll has produced its line, and
    // only when the front-end extension is active.
    uint32_t hopsPerSec = 0, hopX100 = 0, slipped = 0, timeouts = 0;
    JLinkStatsLast(&hopsPerSec, &hopX100, &slipped, &timeouts);
    CXExtEmit(CX_EVENT_LINK_STATS, (int32_t)hopsPerSec, hopX100, slipped, (int32_t)timeouts, nullptr);
}

static void ReportLinkState(void)
{
    const int mode = JLinkMode();
    if (mode == JLINK_MODE_OFF) {
        netlink_was_up = -1;
        return;
    }
    const bool modem = JLinkDevice() == JLINK_DEVICE_VOICEMODEM;
    const char *name = JLinkModeName(mode);
    if (JLinkConnected()) {
        // While connected, only the change into the up state is reported; later calls return here.
        if (netlink_was_up == 1)
            return;
        cx_log(RETRO_LOG_INFO, "[NETLINK] link UP (%s, device=%s)\n", name, modem ? "voicemodem" : "jaglink");
        netlink_osd("Jaguar link connected (%s)", modem ? "Voice Modem" : "JagLink");
        if (CXExtActive()) {
            char text[160];
            // A TCP client's event text carries the peer host after the mode name; other modes
            // send the name alone.
            if (mode == JLINK_MODE_TCP_CLIENT)
                snprintf(text, sizeof text, "%s %s", name, JLinkGetTCPHost());
            else
                snprintf(text, sizeof text, "%s", name);
            CXExtEmit(CX_EVENT_LINK_UP, modem ? 1 : 0, 0, 0, 0, text);
        }
        netlink_was_up = 1;
        return;
    }
    // Not connected and already reported as 0: silent. From 1 the loss is announced; from -1 this
    // is the first report after opening, so it only says the link waits.
    if (netlink_was_up == 0)
        return;
    if (netlink_was_up == 1) {
        cx_log(RETRO_LOG_WARN, "[NETLINK] link DOWN (%s) -- peer disconnected\n", name);
        netlink_osd("Jaguar link lost");
        CXExtEmit(CX_EVENT_LINK_DOWN, 0, 0, 0, 0, name);
    } else {
        cx_log(RETRO_LOG_INFO, "[NETLINK] %s open, waiting for peer...\n", name);
    }
    netlink_was_up = 0;
}

static void ReportWireSpeed(void)
{
    const uint32_t factor = UARTWireSpeedup();
    // Only changes of factor are reported; a factor above 1 means the peer confirmed the faster
    // wire.
    if (factor == netlink_was_speedup)
        return;
    if (factor > 1) {
        cx_log(RETRO_LOG_INFO,
               "[NETLINK] wire speed auto CONFIRMED -- peer agreed, emulated UART now %ux faster than real hardware "
               "(link timing bug reports are only valid at Off)\n",
               factor);
        netlink_osd("Link speed: auto (%ux)", factor);
        CXExtEmit(CX_EVENT_WIRE_SPEED, (int32_t)factor, 1, 0, 0, nullptr);
    } else if (netlink_was_speedup > 1) {
        cx_log(RETRO_LOG_INFO,
               "[NETLINK] wire speed back to stock (link dropped, option changed, or peer no longer confirmed)\n");
        CXExtEmit(CX_EVENT_WIRE_SPEED, 1, 0, 0, 0, nullptr);
    }
    netlink_was_speedup = factor;
}

void netlink_report_state(void)
{
    // Link state is handled before wire speed.
    ReportLinkState();
    ReportWireSpeed();
}

void netlink_deinit(void)
{
    // Back to -1 so the first report of the next session starts as if the link had just opened.
    netlink_was_up = -1;
    netlink_settings_reset();
    JLinkDiscStop();
    JLinkDiscPeersReset();
    netlink_host_picker_reset();
}
