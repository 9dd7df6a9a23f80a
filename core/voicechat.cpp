// Stand-in: voice stays off until voice chat is emulated; only the query of
// the microphone interface behaves.
#include "voicechat.h"

#include "jlink.h"
#include "jlink_netpacket.h"
#include "libretro_core.h"

#include <string.h>

struct retro_microphone_interface voicechat_mic_iface;
int voicechat_mic_iface_ok = 0;

static uint32_t micQueryMs = 0;  // time of the last query; 0 = never

void VoiceChatReset(void) {}
void VoiceChatMixInto(int16_t *buffer, uint32_t frames) {}
void VoiceChatOnRaw(const uint8_t *packet, uint32_t length, const char *sourceAddr) {}

void voicechat_query_mic_iface(void)
{
    if (voicechat_mic_iface_ok || !environ_cb)
        return;
    const uint32_t now = JLinkNowMs();
    // Unsigned subtraction keeps the 2000 ms throttle correct when the millisecond clock wraps.
    if (micQueryMs != 0 && (uint32_t)(now - micQueryMs) < 2000)
        return;
    // A stamp of 0 means never queried, so a clock reading of 0 is stored as 1 to keep the
    // throttle armed.
    micQueryMs = now ? now : 1;
    memset(&voicechat_mic_iface, 0, sizeof voicechat_mic_iface);
    voicechat_mic_iface.interface_version = RETRO_MICROPHONE_INTERFACE_VERSION;
    const bool answered = environ_cb(RETRO_ENVIRONMENT_GET_MICROPHONE_INTERFACE, &voicechat_mic_iface);
    // The interface counts as usable only if the front-end answered, filled a nonzero version and
    // supplied an open function.
    voicechat_mic_iface_ok = answered && voicechat_mic_iface.interface_version != 0 && voicechat_mic_iface.open_mic;
}

void voicechat_field_tick(void) {}

void voicechat_unload(void)
{
    VoiceChatReset();
    JLinkNPSetVoiceWant(0);
    // Clearing the stamp lets the next content query the microphone at once.
    micQueryMs = 0;
}
