// State shared by the link cable's source files (jlink*.cpp) only.
#pragma once

#include <stdint.h>

#include "link/jlink.h"

extern int jlinkMode;
extern int jlinkDevice;
extern uint8_t jlinkRing[JLINK_RING_SIZE];
extern uint32_t jlinkHead, jlinkCount;
extern uint32_t jlinkTxTotal, jlinkRxTotal;
extern char jlinkTCPHost[128];
extern int jlinkTCPPort;

// Reply timing.
extern uint64_t jlinkLastTxUsec;
extern int jlinkSamplePending, jlinkAwaitingReply, jlinkInAwait;
extern int64_t jlinkReplyEwmaUsec;
extern int32_t jlinkReplyTimeoutUsec;
extern int jlinkWaitEnabled;
extern int32_t jlinkWaitBudgetUsec, jlinkFrameBudgetUsec;
extern int jlinkNoBudgetNoted;

// Field timing and the adaptive margin.
extern int32_t jlinkFramePeriodUsec;
extern uint64_t jlinkFrameStartUsec;  // 0: no field in progress
extern int64_t jlinkWaitedUsec, jlinkPrevWaitedUsec;
extern uint64_t jlinkPrevTickUsec;  // 0: none yet
extern int64_t jlinkEmuEwmaUsec;
extern uint32_t jlinkEmuSamples;
extern int64_t jlinkLastEmuSpikeUsec;
extern int32_t jlinkSlotExtraUsec, jlinkSlotFloorUsec, jlinkSlotOkFrames, jlinkSlotFloorFrames;
extern int32_t jlinkIdleSkip, jlinkIdleBackoff;

// Statistics of the current interval.
extern uint64_t jlinkStatStartUsec;  // 0: no interval
extern uint32_t jlinkStatFrames, jlinkStatHops, jlinkStatWaits, jlinkStatSlipped, jlinkStatTimeouts;
extern uint32_t jlinkStatNoBudget, jlinkStatIdleWaits, jlinkStatIdleHits;
extern int64_t jlinkStatHopUsec, jlinkStatWaitUsec;

// Wire-speed negotiation.
extern uint32_t jlinkNegSelfId;
extern int jlinkNegSelfIdReady, jlinkNegWasConnected, jlinkNegConfirmed, jlinkNegAttempts, jlinkNegGaveUp;
extern uint32_t jlinkNegLastSendMs;
extern int jlinkDiscChanged;

// Something waits for the console: the modem's queue or the ring.
int JLinkPendingForConsole(void);
// Clears the field timing, margin, idle and statistics state.
void JLinkResetTiming(void);
void JLinkResetStats(void);
// The wire-speed step of every field (forced factor, hellos, reconciliation).
void JLinkWireSpeedStep(void);
