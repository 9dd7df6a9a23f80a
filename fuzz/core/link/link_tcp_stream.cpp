// The TCP link's byte stream as a peer sends it: every byte enters the
// receive ring as the socket drain puts it there, and the console takes
// them out, with the plain cable or the Voice Modem (whose wire input reads
// the stream as modem traffic) on the serial port. The first byte picks the
// device and how often the console reads.
#include "link/jlink.h"
#include "link/voicemodem.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    VMReset();
    JLinkSetDevice(data[0] & 1 ? JLINK_DEVICE_VOICEMODEM : JLINK_DEVICE_CABLE);
    const unsigned every = 1 + (data[0] >> 1 & 0x3F);
    uint8_t b;
    for (size_t i = 1; i < size; i++) {
        // As the drain does: only while the ring has room.
        if (JLinkRxPending() < JLINK_RING_SIZE)
            JLinkRingPush(data[i]);
        if (i % every == 0) {
            JLinkRecvByte(&b);
            VMFrameTick();
        }
        if (JLinkRxPending() > JLINK_RING_SIZE + 4096)
            abort();
    }
    while (JLinkRecvByte(&b)) {
    }
    return 0;
}
