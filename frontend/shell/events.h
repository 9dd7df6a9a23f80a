// The program's own SDL user events: SDL_EVENT_USER with a four-character
// code in user.code, most significant byte first.
#pragma once

#include <cstdint>

namespace cx {

constexpr uint32_t fourCC(const char (&code)[5])
{
    return (uint32_t)(uint8_t)code[0] << 24 | (uint32_t)(uint8_t)code[1] << 16 | (uint32_t)(uint8_t)code[2] << 8 |
           (uint32_t)(uint8_t)code[3];
}

constexpr uint32_t kEventOpenFile = fourCC("CXQG");
constexpr uint32_t kEventOpenWithState = fourCC("CXQS");
constexpr uint32_t kEventOpenWithStatePrompt = fourCC("CXQP");
constexpr uint32_t kEventImportBios = fourCC("CXQB");
constexpr uint32_t kEventIpsAction = fourCC("CXQI");
constexpr uint32_t kEventAddDisc = fourCC("CXDA");
// A file or folder dialog could not be shown: data1 holds the notice.
constexpr uint32_t kEventDialogFailed = fourCC("CXDF");
constexpr uint32_t kEventNativeCommand = fourCC("CXNC");
// A frame paced to the display finished: ends the UI thread's latch wait.
constexpr uint32_t kEventFrameReady = fourCC("CXFR");
constexpr uint32_t kEventEndWait = fourCC("CXLW");

}  // namespace cx
