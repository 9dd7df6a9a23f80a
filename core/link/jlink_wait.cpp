// Latency hiding: bounded waits for the peer's reply inside a field, the
// field's wait budget and its adaptive safety margin.
#include "link/jlink_internal.h"

#include <stdio.h>
#include <stdlib.h>

#include "link/jlink_discover.h"
#include "link/voicemodem.h"

// Length of one field in microseconds: 16667 (60 Hz) until JLinkFrameEnd sets it from the reported
// rate.
int32_t jlinkFramePeriodUsec = 16667;
uint64_t jlinkFrameStartUsec = 0;
// Time spent waiting in the current field. It is subtracted from the field's wall time to measure
// emulation alone. The previous field's total is kept for AdaptMargin.
int64_t jlinkWaitedUsec = 0, jlinkPrevWaitedUsec = 0;
uint64_t jlinkPrevTickUsec = 0;
int64_t jlinkEmuEwmaUsec = 0;
uint32_t jlinkEmuSamples = 0;
int64_t jlinkLastEmuSpikeUsec = 0;
// jlinkSlotExtraUsec is the adaptive margin taken out of each field's budget, and
// jlinkSlotFloorUsec is the lowest it may shrink to. The two frame counters count on-time fields
// toward shrinking each of them.
int32_t jlinkSlotExtraUsec = 0, jlinkSlotFloorUsec = 0, jlinkSlotOkFrames = 0, jlinkSlotFloorFrames = 0;
// jlinkIdleSkip is the number of field ticks left during which idle waits are skipped.
// jlinkIdleBackoff is the skip length set after the last fruitless idle wait.
int32_t jlinkIdleSkip = 0, jlinkIdleBackoff = 0;

static const int32_t kReserveUsec = 3000;
static const int32_t kMinBudgetUsec = 1000;
static const int32_t kMaxMarginUsec = 8000;
static const int32_t kMaxFloorUsec = 4000;
static const int32_t kMaxIdleBackoff = 32;

static int waitDebug = -1;  // CX_NETLINK_WAIT_DEBUG, read once
static uint32_t waitDebugCalls = 0;

void JLinkResetTiming(void)
{
    jlinkFrameStartUsec = 0;
    jlinkWaitedUsec = jlinkPrevWaitedUsec = 0;
    jlinkPrevTickUsec = 0;
    jlinkEmuEwmaUsec = 0;
    jlinkEmuSamples = 0;
    jlinkLastEmuSpikeUsec = 0;
    jlinkSlotExtraUsec = jlinkSlotFloorUsec = jlinkSlotOkFrames = jlinkSlotFloorFrames = 0;
    jlinkIdleSkip = jlinkIdleBackoff = 0;
}

// A wait is capped by both the field's remaining budget and the reply timeout.
static int32_t WaitLimit(void)
{
    return jlinkWaitBudgetUsec < jlinkReplyTimeoutUsec ? jlinkWaitBudgetUsec : jlinkReplyTimeoutUsec;
}

int JLinkWaitFor(int32_t limitUsec)
{
    const uint64_t start = JLinkNowUsec();
    jlinkInAwait = 1;
    jlinkStatWaits++;
    int result;
    for (;;) {
        // In the network modes each round pumps the link, so a reply can arrive during the wait.
        if (jlinkMode == JLINK_MODE_TCP_SERVER || jlinkMode == JLINK_MODE_TCP_CLIENT ||
            jlinkMode == JLINK_MODE_NETPACKET)
            JLinkPump();
        if (JLinkPendingForConsole()) {
            result = 1;
            break;
        }
        // A lost connection ends the wait at once with -1.
        if (!JLinkConnected()) {
            result = -1;
            break;
        }
        const int64_t waited = (int64_t)(JLinkNowUsec() - start);
        if (waited >= limitUsec) {
            result = 0;
            break;
        }
        // Never past the limit: the last sleep is only what is left of it.
        const int64_t left = limitUsec - waited;
        JLinkSleepUsec((uint32_t)(left < 1000 ? left : 1000));
    }
    jlinkInAwait = 0;
    const int64_t elapsed = (int64_t)(JLinkNowUsec() - start);
    jlinkWaitedUsec += elapsed;
    jlinkStatWaitUsec += elapsed;
    // The budget can go negative; callers treat anything at or below 0 as no budget.
    jlinkWaitBudgetUsec -= (int32_t)(elapsed > INT32_MAX ? INT32_MAX : elapsed);
    return result;
}

void JLinkAwaitReply(void)
{
    if (!jlinkAwaitingReply)
        return;
    const int32_t budget = jlinkWaitBudgetUsec;
    // The no-budget count rises only while jlinkNoBudgetNoted is clear and then sets it, so
    // repeated status polls do not count again.
    if (budget <= 0) {
        if (!jlinkNoBudgetNoted && !JLinkPendingForConsole()) {
            jlinkStatNoBudget++;
            jlinkNoBudgetNoted = 1;
        }
        return;
    }
    if (JLinkPendingForConsole() || !JLinkConnected())
        return;
    if (JLinkWaitFor(WaitLimit()) != 0)
        return;
    // If the budget was larger than the reply timeout, the timeout is what ran out; otherwise the
    // field's budget did.
    if (budget > jlinkReplyTimeoutUsec)
        jlinkStatTimeouts++;
    else
        jlinkStatNoBudget++;
    // The reply is given up. An idle skip of 1 blocks idle waits until the next field tick
    // decrements it to 0.
    jlinkAwaitingReply = 0;
    jlinkIdleSkip = 1;
}

void JLinkAwaitIdle(void)
{
    if (jlinkWaitBudgetUsec <= 0 || jlinkIdleSkip > 0 || JLinkPendingForConsole())
        return;
    if (jlinkMode != JLINK_MODE_TCP_SERVER && jlinkMode != JLINK_MODE_TCP_CLIENT && jlinkMode != JLINK_MODE_NETPACKET)
        return;
    if (!JLinkConnected() || jlinkDevice != JLINK_DEVICE_CABLE)
        return;
    jlinkStatIdleWaits++;
    const int r = JLinkWaitFor(WaitLimit());
    if (r == 1) {
        jlinkStatIdleHits++;
        jlinkIdleBackoff = 0;
    } else if (r == 0) {
        // Each fruitless idle wait doubles the backoff (1, 2, 4, up to 32 field ticks), and a hit
        // resets it. A disconnect (-1) leaves it unchanged.
        jlinkIdleBackoff = jlinkIdleBackoff == 0 ? 1 : jlinkIdleBackoff * 2;
        if (jlinkIdleBackoff > kMaxIdleBackoff)
            jlinkIdleBackoff = kMaxIdleBackoff;
        jlinkIdleSkip = jlinkIdleBackoff;
    }
}

// Grows the margin after a field that waited and then overran; shrinks it,
// and slowly its floor, after runs of on-time fields.
static void AdaptMargin(uint64_t now)
{
    if (jlinkPrevTickUsec == 0)
        return;
    const int64_t P = jlinkFramePeriodUsec;
    const int64_t dt = (int64_t)(now - jlinkPrevTickUsec);
    // Gaps of four periods or more, such as a pause or a stall, are ignored. At 16667 µs that
    // means dt of 66,668 µs or more.
    if (dt < 0 || dt >= 4 * P)
        return;
    // A field that waited and took over 4/3 of a period (over 22,222 µs at 60 Hz) grows the margin
    // by 1000 µs, up to 8000. The floor rises to margin+500, capped at 4000, unless the last
    // field's emulation time was more than 1 ms above its average.
    if (jlinkPrevWaitedUsec > 0 && dt > 4 * P / 3) {
        const int32_t candidate = jlinkSlotExtraUsec + 500 < kMaxFloorUsec ? jlinkSlotExtraUsec + 500 : kMaxFloorUsec;
        if (candidate > jlinkSlotFloorUsec && jlinkLastEmuSpikeUsec <= 1000)
            jlinkSlotFloorUsec = candidate;
        jlinkSlotExtraUsec = jlinkSlotExtraUsec + 1000 < kMaxMarginUsec ? jlinkSlotExtraUsec + 1000 : kMaxMarginUsec;
        jlinkSlotOkFrames = jlinkSlotFloorFrames = 0;
    } else if (dt <= 5 * P / 4) {
        if (jlinkSlotFloorUsec < jlinkSlotExtraUsec && ++jlinkSlotOkFrames > 59) {
            jlinkSlotOkFrames = 0;
            jlinkSlotExtraUsec -= 500;
            if (jlinkSlotExtraUsec < jlinkSlotFloorUsec)
                jlinkSlotExtraUsec = jlinkSlotFloorUsec;
        }
        if (jlinkSlotFloorUsec > 0 && ++jlinkSlotFloorFrames > 3599) {
            jlinkSlotFloorFrames = 0;
            jlinkSlotFloorUsec = jlinkSlotFloorUsec > 500 ? jlinkSlotFloorUsec - 500 : 0;
        }
    }
}

void JLinkFrameTick(void)
{
    if (JLinkDiscActive())
        jlinkDiscChanged |= JLinkDiscPoll(JLinkNowMs());
    JLinkWireSpeedStep();
    if (jlinkDevice == JLINK_DEVICE_VOICEMODEM)
        VMFrameTick();
    if (!jlinkWaitEnabled) {
        jlinkWaitBudgetUsec = 0;
        return;
    }
    // Reply timeout is twice the reply average plus 2 ms, clamped to 4–15 ms. An average of 3000
    // µs gives 8000 µs.
    int64_t timeout = 2 * jlinkReplyEwmaUsec + 2000;
    jlinkReplyTimeoutUsec = (int32_t)(timeout < 4000 ? 4000 : timeout > 15000 ? 15000 : timeout);
    if (jlinkIdleSkip > 0)
        jlinkIdleSkip--;
    jlinkPrevWaitedUsec = jlinkWaitedUsec;
    jlinkWaitedUsec = 0;
    jlinkFrameStartUsec = 0;
    if (jlinkMode != JLINK_MODE_OFF) {
        const uint64_t now = JLinkNowUsec();
        jlinkFrameStartUsec = now;
        AdaptMargin(now);
        jlinkPrevTickUsec = now;
        // Example: 16667 − 8000 emulation − 3000 reserve − 1000 margin = 4667 µs of waiting. Below
        // 1000 µs the budget becomes 0 and no wait is made.
        int64_t budget = (int64_t)jlinkFramePeriodUsec - jlinkEmuEwmaUsec - kReserveUsec - jlinkSlotExtraUsec;
        if (budget < kMinBudgetUsec)
            budget = 0;
        jlinkWaitBudgetUsec = jlinkFrameBudgetUsec = (int32_t)budget;
    }
    // The debug switch is read from the environment once; afterwards a line goes out every 60th
    // tick.
    if (waitDebug < 0) {
        const char *v = getenv("CX_NETLINK_WAIT_DEBUG");
        waitDebug = v && v[0] == '1';
    }
    if (waitDebug && ++waitDebugCalls % 60 == 0)
        fprintf(stderr, "jlink-wait: ewma=%dus budget=%dus\n", (int)jlinkReplyEwmaUsec, (int)jlinkWaitBudgetUsec);
}

double JLinkFrameEnd(double rateHz)
{
    if (jlinkFrameStartUsec == 0)
        return rateHz;
    // Emulation time is the field's wall time minus its waits, clamped to 0–100 ms.
    int64_t emu = (int64_t)(JLinkNowUsec() - jlinkFrameStartUsec) - jlinkWaitedUsec;
    emu = emu < 0 ? 0 : emu > 100000 ? 100000 : emu;
    jlinkFrameStartUsec = 0;
    if (jlinkEmuSamples++ == 0) {
        jlinkEmuEwmaUsec = emu;
        jlinkLastEmuSpikeUsec = 0;
    } else {
        const int64_t spike = emu - jlinkEmuEwmaUsec;
        // Moving average with weight 1/8. With an average of 8000 and a sample of 9600, the spike
        // is 1600 and the new average 8200.
        jlinkEmuEwmaUsec += spike / 8;
        jlinkLastEmuSpikeUsec = spike;
    }
    // Rates outside 20–130 Hz leave the period unchanged; 50 Hz gives 20000 µs.
    if (rateHz >= 20.0 && rateHz <= 130.0)
        jlinkFramePeriodUsec = (int32_t)(1000000.0 / rateHz);
    return rateHz;
}

void JLinkGetTiming(struct JLinkTiming *out)
{
    if (!out)
        return;
    out->replyEwmaUsec = jlinkReplyEwmaUsec;
    out->replyTimeoutUsec = jlinkReplyTimeoutUsec;
    out->waitBudgetUsec = jlinkWaitBudgetUsec;
    out->frameBudgetUsec = jlinkFrameBudgetUsec;
    out->framePeriodUsec = jlinkFramePeriodUsec;
    out->emuEwmaUsec = jlinkEmuEwmaUsec;
    out->slotExtraUsec = jlinkSlotExtraUsec;
    out->slotFloorUsec = jlinkSlotFloorUsec;
    out->idleSkip = jlinkIdleSkip;
    out->idleBackoff = jlinkIdleBackoff;
}
