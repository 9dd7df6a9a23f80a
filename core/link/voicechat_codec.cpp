// Voice chat coding: G.711 mu-law and the 172-byte voice packet.
#include "link/voicechat.h"

#include <string.h>

#include "common/byteorder.h"

static const int kMuLawBias = 132;
static const int kMuLawClip = 32635;  // larger magnitudes encode like this one

// A negative sample sets the sign bit, and the magnitude is clipped, then biased. The exponent is
// the highest set bit from 7 to 14, minus 7, and the mantissa is the next 4 bits. Example: 1000 +
// 132 = 1132 gives exponent 3 and mantissa (1132 >> 6) & 15 = 1, so the code is ~0x31 = 0xCE.
uint8_t VoiceChatMuLawEncode(int16_t sample)
{
    int mag = sample;
    uint8_t sign = 0;
    if (mag < 0) {
        mag = -mag;
        sign = 0x80;
    }
    if (mag > kMuLawClip)
        mag = kMuLawClip;
    mag += kMuLawBias;
    int exponent = 7;
    while (exponent > 0 && !(mag & (0x80 << exponent)))
        exponent--;
    const int mantissa = (mag >> (exponent + 3)) & 0x0F;
    return (uint8_t)~(sign | (exponent << 4) | mantissa);
}

int16_t VoiceChatMuLawDecode(uint8_t code)
{
    code = (uint8_t)~code;
    const int exponent = (code >> 4) & 7;
    const int mantissa = code & 0x0F;
    // Example: 0xCE inverts to 0x31, and ((1 << 3) + 132) << 3 minus 132 gives 988.
    const int magnitude = (((mantissa << 3) + kMuLawBias) << exponent) - kMuLawBias;
    return (int16_t)((code & 0x80) ? -magnitude : magnitude);
}

size_t VoiceChatEncodePkt(uint8_t *buf, size_t size, uint8_t flags, uint16_t seq, uint32_t senderId,
                          const uint8_t *ulaw)
{
    if (!buf || size < VC_PACKET_SIZE)
        return 0;
    memcpy(buf, "CXVC", 4);
    buf[4] = 1;
    buf[5] = flags;
    SetBE16(buf + 6, seq);
    SetBE32(buf + 8, senderId);
    // 0xFF decodes to 0, so a null sample pointer sends silence.
    if (ulaw)
        memcpy(buf + 12, ulaw, VC_FRAME_SAMPLES);
    else
        memset(buf + 12, 0xFF, VC_FRAME_SAMPLES);  // mu-law silence
    return VC_PACKET_SIZE;
}

int VoiceChatDecodePkt(const uint8_t *buf, size_t length, uint8_t *flags, uint16_t *seq, uint32_t *senderId,
                       uint8_t *ulaw)
{
    // Any of the output pointers may be null to skip that field.
    if (!buf || length != VC_PACKET_SIZE || memcmp(buf, "CXVC", 4) != 0 || buf[4] != 1)
        return 0;
    if (flags)
        *flags = buf[5];
    if (seq)
        *seq = GetBE16(buf + 6);
    if (senderId)
        *senderId = GetBE32(buf + 8);
    if (ulaw)
        memcpy(ulaw, buf + 12, VC_FRAME_SAMPLES);
    return 1;
}

uint32_t VoiceChatFrameEnergy(const int16_t *samples, uint32_t count)
{
    if (!samples || count == 0)
        return 0;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; i++)
        sum += (uint32_t)(samples[i] < 0 ? -(int32_t)samples[i] : samples[i]);
    return (uint32_t)(sum / count);
}
