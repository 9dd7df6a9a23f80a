// Voice chat: the front-end's microphone to the link peer and back, mixed
// into the field's audio.
#pragma once

#include "libretro.h"

#include <stdint.h>

// The front-end's microphone interface as last queried, and whether it is
// usable (answered, a version, an open function).
extern struct retro_microphone_interface voicechat_mic_iface;
extern int voicechat_mic_iface_ok;

void VoiceChatReset(void);
// Adds the speakers to the field's interleaved stereo block.
void VoiceChatMixInto(int16_t *buffer, uint32_t frames);
// A received voice packet, with its sender's address text or none.
void VoiceChatOnRaw(const uint8_t *packet, uint32_t length, const char *sourceAddr);

// Asks the front-end for its microphone interface, unless it is already
// known good, there is no environment callback, or the last query was less
// than 2 s ago.
void voicechat_query_mic_iface(void);
// The field loop's voice step: microphone, push-to-talk, voice tick, state
// log lines.
void voicechat_field_tick(void);
// Content unload and shutdown: closes the microphone, resets the voice
// state, withdraws the netplay voice offer and re-arms the once-per-content
// messages and the interface query.
void voicechat_unload(void);
