// Refused network input: what a peer or LAN host sent that the link does
// not take is said in the log, but a flood of it must not flood the log. One
// line per kind every few seconds; the refusals held back in between are
// counted into the next line.
#include "link/jlink.h"

#include <stdarg.h>
#include <stdio.h>

#include "machine/log.h"

static const uint32_t kQuietMs = 5000;

struct RefuseKind
{
    uint32_t lastMs;  // 0: never logged
    uint32_t held;    // refusals since the last line
    uint32_t total;
};
static RefuseKind refuseKinds[JLINK_REFUSE_KINDS];

void JLinkRefused(int kind, const char *fmt, ...)
{
    if (kind < 0 || kind >= JLINK_REFUSE_KINDS)
        return;
    RefuseKind &k = refuseKinds[kind];
    k.total++;
    const uint32_t now = JLinkNowMsNonZero();
    if (k.lastMs != 0 && (uint32_t)(now - k.lastMs) < kQuietMs) {
        k.held++;
        return;
    }
    char text[200];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (k.held)
        cx_log(RETRO_LOG_WARN, "[link] %s (and %u more like it since the last report)\n", text, k.held);
    else
        cx_log(RETRO_LOG_WARN, "[link] %s\n", text);
    k.lastMs = now;
    k.held = 0;
}

uint32_t JLinkRefusedCount(int kind)
{
    return kind >= 0 && kind < JLINK_REFUSE_KINDS ? refuseKinds[kind].total : 0;
}

void JLinkRefusedReset(void)
{
    for (RefuseKind &k : refuseKinds)
        k = RefuseKind{};
}
