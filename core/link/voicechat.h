// Voice chat: the front-end's microphone at 8 kHz, cut into 20 ms frames,
// G.711 mu-law coded and sent to the link peer (UDP on the discovery socket
// beside a TCP link, or netplay voice packets); received frames wait in a
// jitter ring per speaker and are mixed into the field's audio.
#pragma once

#include "libretro/libretro.h"

#include <stddef.h>
#include <stdint.h>

#define VC_PACKET_SIZE 172
#define VC_FRAME_SAMPLES 160
#define VC_SAMPLE_RATE 8000
#define VC_STREAMS 3
#define VC_RING_SAMPLES 1280  // 8 frames
#define VC_MAX_PULL 320       // samples read from the microphone per field at most
#define VC_PEER_ADDR_SIZE 46

// Packet flags.
enum
{
    VC_FLAG_KEEPALIVE = 1,  // the samples carry nothing
};

// Microphone reader: fills up to `count` samples; negative on failure.
typedef int (*VoiceChatMicReadFn)(int16_t *samples, uint32_t count);
// Network sender: non-zero when the packet went out.
typedef int (*VoiceChatNetSendFn)(const uint8_t *packet, uint32_t length);

struct VoiceChatStream
{
    uint32_t senderId;
    int inUse;
    uint32_t lastHeardMs;
    int16_t ring[VC_RING_SAMPLES];
    uint32_t readIdx;
    uint32_t fill;  // samples buffered
    uint16_t nextSeq;
    int seqKnown;
};

void VoiceChatReset(void);
void VoiceChatSetEnabled(int on);
int VoiceChatEnabled(void);
// 1 push to talk, anything else voice activity.
void VoiceChatSetGate(int mode);
void VoiceChatSetPTTKey(unsigned key);
unsigned VoiceChatPTTKey(void);
// Percent; above 100 is 100.
void VoiceChatSetVolume(int percent);
void VoiceChatSetVadThreshold(int level);
void VoiceChatSetMonitor(int on);
int VoiceChatMonitor(void);
void VoiceChatSetMicRead(VoiceChatMicReadFn fn);
void VoiceChatSetNetSend(VoiceChatNetSendFn fn);
// Field rate x 1000; 0 or the current value changes nothing.
void VoiceChatSetMicFrameRate(uint32_t milliHz);
uint32_t VoiceChatMicFrames(void);
uint32_t VoiceChatTxFrames(void);
// At most 45 characters; empty or none clears.
void VoiceChatSetPeerAddr(const char *addr);
const char *VoiceChatPeerAddr(void);
// 0 becomes 1.
void VoiceChatSetSenderId(uint32_t id);
uint32_t VoiceChatSenderId(void);

// Once per field: capture, gate, send, keep-alive.
void VoiceChatFrameTick(int pushToTalkDown);
// Builds one packet of 160 samples and sends it; 1 when it counted as sent.
int VoiceChatSendFrame(uint8_t flags, const int16_t *samples);
// A received packet, with its sender's address text or none.
void VoiceChatOnRaw(const uint8_t *packet, uint32_t length, const char *sourceAddr);
// Adds the speakers (and the monitor) to the field's interleaved stereo block.
void VoiceChatMixInto(int16_t *buffer, uint32_t frames);

// Packet coding: 172 bytes "CXVC", version 1, flags, sequence and sender id
// big-endian, 160 mu-law samples. Encode gives 0 for a short buffer; decode
// 0 unless exactly 172 bytes with the magic and version 1.
size_t VoiceChatEncodePkt(uint8_t *buf, size_t size, uint8_t flags, uint16_t seq, uint32_t senderId,
                          const uint8_t *ulaw);
int VoiceChatDecodePkt(const uint8_t *buf, size_t length, uint8_t *flags, uint16_t *seq, uint32_t *senderId,
                       uint8_t *ulaw);
uint8_t VoiceChatMuLawEncode(int16_t sample);
int16_t VoiceChatMuLawDecode(uint8_t code);
// Mean absolute value; 0 for no samples.
uint32_t VoiceChatFrameEnergy(const int16_t *samples, uint32_t count);

// Speaker streams and their jitter rings.
struct VoiceChatStream *VoiceChatFindStream(uint32_t senderId, int create);
void VoiceChatJitterPush(const int16_t *samples, uint16_t seq);
void VoiceChatJitterPushFrom(const int16_t *samples, uint16_t seq, uint32_t senderId);
int VoiceChatJitterPop(int16_t *out);
uint32_t VoiceChatJitterCount(void);
int VoiceChatActiveSpeakers(void);
int VoiceChatHasSpeaker(uint32_t senderId);

// The front-end side (libretro microphone interface, options, field loop).

// The front-end's microphone interface as last queried, and whether it is
// usable (answered, a version, an open function).
extern struct retro_microphone_interface voicechat_mic_iface;
extern int voicechat_mic_iface_ok;

// Asks the front-end for its microphone interface, unless it is already
// known good, there is no environment callback, or the last query was less
// than 2 s ago.
void voicechat_query_mic_iface(void);
// Opens (or closes) the microphone as the link and the options need it.
void voicechat_ensure_mic(void);
// The reader installed into the voice chat: the open microphone's samples.
int voicechat_mic_read(int16_t *samples, uint32_t count);
// Reads the voice options and applies them; the capture rate follows the
// machine's field rate.
void voicechat_apply_options(void);
// The field loop's voice step: microphone, push-to-talk, voice tick, state
// log lines.
void voicechat_field_tick(void);
// Content unload and shutdown: closes the microphone, resets the voice
// state, withdraws the netplay voice offer and re-arms the once-per-content
// messages and the interface query.
void voicechat_unload(void);
