// Voice chat's front-end side: the libretro microphone interface, the voice
// options, and the per-field step of the field loop with its log lines.
#include "link/voicechat.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "machine/jaguar.h"
#include "link/jlink.h"
#include "link/jlink_discover.h"
#include "link/jlink_netpacket.h"
#include "libretro/libretro_core.h"
#include "libretro/libretro_options.h"
#include "machine/log.h"

struct retro_microphone_interface voicechat_mic_iface;
int voicechat_mic_iface_ok = 0;

static const uint32_t kQueryThrottleMs = 2000;

static uint32_t micQueryMs = 0;  // time of the last query; 0 = never
static retro_microphone_t *vcMic = nullptr;
static int vcWanted = 0;           // the voice option is on
static int vcMicWarned = 0;        // no interface or no device (once per content)
static int vcMicReadWarned = 0;    // a read failed (once per content)
static int vcMicRateReported = 0;  // per opened microphone
static int vcLoggedState = -1;     // netplay voice state last logged; -1 none
static int vcTxReported = 0;       // first frames sent (once per content)

// Once a query has succeeded it is not repeated. Until then it is retried at most every 2 s.
void voicechat_query_mic_iface(void)
{
    if (voicechat_mic_iface_ok || !environ_cb)
        return;
    const uint32_t now = JLinkNowMsNonZero();
    if (micQueryMs != 0 && (uint32_t)(now - micQueryMs) < kQueryThrottleMs)
        return;
    micQueryMs = now;
    memset(&voicechat_mic_iface, 0, sizeof voicechat_mic_iface);
    voicechat_mic_iface.interface_version = RETRO_MICROPHONE_INTERFACE_VERSION;
    const bool answered = environ_cb(RETRO_ENVIRONMENT_GET_MICROPHONE_INTERFACE, &voicechat_mic_iface);
    // The interface counts as usable only if the front-end answered with a non-zero version and an
    // open function.
    voicechat_mic_iface_ok = answered && voicechat_mic_iface.interface_version != 0 && voicechat_mic_iface.open_mic;
}

static void CloseMic(void)
{
    if (vcMic && voicechat_mic_iface.close_mic)
        voicechat_mic_iface.close_mic(vcMic);
    vcMic = nullptr;
    // Clearing this lets the next opened microphone report its rate again.
    vcMicRateReported = 0;
}

// Returns -1 with no open microphone or no read function. A failed read is logged only once per
// content.
int voicechat_mic_read(int16_t *samples, uint32_t count)
{
    if (!vcMic || !voicechat_mic_iface.read_mic)
        return -1;
    const int got = voicechat_mic_iface.read_mic(vcMic, samples, count);
    if (got < 0 && !vcMicReadWarned) {
        vcMicReadWarned = 1;
        cx_log(RETRO_LOG_WARN, "[VOICE] frontend read_mic failed for %u samples -- no capture this session\n", count);
    }
    return got;
}

// The monitor alone keeps the microphone open, so a user can hear themselves without a link.
static bool MicNeeded(void)
{
    if (!vcWanted)
        return false;
    const int mode = JLinkMode();
    const bool tcp = mode == JLINK_MODE_TCP_SERVER || mode == JLINK_MODE_TCP_CLIENT;
    return JLinkNPActive() || (JLinkDiscActive() && tcp) || VoiceChatMonitor();
}

// This reports at most once per opened microphone, and only if get_params exists and succeeds. A
// rate other than 8000 Hz is only warned about; its samples are used as they are.
static void ReportMicRate(void)
{
    retro_microphone_params_t params = {0};
    if (vcMicRateReported || !voicechat_mic_iface.get_params || !voicechat_mic_iface.get_params(vcMic, &params))
        return;
    vcMicRateReported = 1;
    if (params.rate == VC_SAMPLE_RATE)
        cx_log(RETRO_LOG_INFO, "[VOICE] microphone active at %u Hz\n", params.rate);
    else
        cx_log(RETRO_LOG_WARN, "[VOICE] microphone active at %u Hz, expected %d Hz -- voice will be off-pitch\n",
               params.rate, VC_SAMPLE_RATE);
}

void voicechat_ensure_mic(void)
{
    if (!MicNeeded()) {
        CloseMic();
        return;
    }
    voicechat_query_mic_iface();
    if (!voicechat_mic_iface_ok || !voicechat_mic_iface.open_mic) {
        if (!vcMicWarned) {
            vcMicWarned = 1;
            cx_log(RETRO_LOG_WARN,
                   "[VOICE] frontend offers no microphone interface -- voice is receive-only (the data link is "
                   "unaffected).  Enable the microphone in Corvane's audio settings and choose a capture device.\n");
        }
        return;
    }
    // Opening is retried on every call while it fails, but the warning appears only once per
    // content.
    if (!vcMic) {
        // The aggregate initializer sets the first member, the rate.
        const retro_microphone_params_t params = {VC_SAMPLE_RATE};
        vcMic = voicechat_mic_iface.open_mic(&params);
        if (!vcMic) {
            if (!vcMicWarned) {
                vcMicWarned = 1;
                cx_log(RETRO_LOG_WARN, "[VOICE] open_mic failed -- receive-only voice chat (no capture device, or "
                                       "OS permission denied)\n");
            }
            return;
        }
        if (!voicechat_mic_iface.set_mic_state || !voicechat_mic_iface.set_mic_state(vcMic, true))
            cx_log(RETRO_LOG_WARN, "[VOICE] set_mic_state failed -- capture will stay silent\n");
        VoiceChatSetMicRead(voicechat_mic_read);
        cx_log(RETRO_LOG_INFO, "[VOICE] microphone opened, asked for %d Hz mono\n", VC_SAMPLE_RATE);
    }
    ReportMicRate();
}

static bool OptionValue(const char *key, const char **value)
{
    struct retro_variable var = {key, nullptr};
    *value = get_variable_pertitle(&var) ? var.value : nullptr;
    return *value != nullptr;
}

static bool OptionIsOn(const char *key)
{
    const char *v;
    return OptionValue(key, &v) && strcmp(v, "enabled") == 0;
}

// Reads a decimal value; trailing text is accepted, so "40x" gives 40. An empty, negative or
// over-32767 value gives the fallback.
static int OptionNumber(const char *key, int fallback)
{
    const char *v;
    if (!OptionValue(key, &v))
        return fallback;
    char *end = nullptr;
    const long n = strtol(v, &end, 10);
    if (end == v || n < 0 || n > 32767)
        return fallback;
    return (int)n;
}

static unsigned PttKey(void)
{
    struct KeyName
    {
        const char *name;
        unsigned code;
    };
    static const KeyName kKeys[] = {{"c", 99}, {"space", 32}, {"tab", 9}, {"lctrl", 306}, {"grave", 96}};
    const char *v;
    if (OptionValue("corvane_voice_chat_ptt_key", &v))
        for (const KeyName &k : kKeys)
            if (strcmp(v, k.name) == 0)
                return k.code;
    // Unset or unknown names fall back to this key.
    return 118;  // "v"
}

void voicechat_apply_options(void)
{
    const char *gate;
    vcWanted = OptionIsOn("corvane_voice_chat") ? 1 : 0;
    // Turning voice off here also clears buffered audio, before the netplay voice wish and the
    // microphone follow it.
    VoiceChatSetEnabled(vcWanted);
    VoiceChatSetGate(OptionValue("corvane_voice_chat_gate", &gate) && strcmp(gate, "push_to_talk") == 0 ? 1 : 0);
    VoiceChatSetPTTKey(PttKey());
    VoiceChatSetVolume(OptionNumber("corvane_voice_chat_volume", 50));
    VoiceChatSetVadThreshold(OptionNumber("corvane_voice_chat_vad", 400));
    VoiceChatSetMonitor(OptionIsOn("corvane_voice_chat_monitor"));
    VoiceChatSetMicRead(voicechat_mic_read);
    JLinkNPSetVoiceWant(vcWanted);
    if (vcWanted)
        voicechat_ensure_mic();
    else
        CloseMic();
    // Example: a 60.054 Hz field rate becomes 60054.
    VoiceChatSetMicFrameRate((uint32_t)lround(JaguarGetFieldRateHz() * 1000.0));
}

static void LogVoiceState(void)
{
    const int state = JLinkNPVoiceState();
    // Only changes are logged. States other than 1-3 are recorded silently.
    if (state == vcLoggedState)
        return;
    vcLoggedState = state;
    switch (state) {
    case 1: cx_log(RETRO_LOG_INFO, "[VOICE] netplay session up -- offering voice to peers\n"); break;
    case 2: cx_log(RETRO_LOG_INFO, "[VOICE] peer confirmed voice -- talking over netplay\n"); break;
    case 3:
        cx_log(RETRO_LOG_INFO, "[VOICE] no peer has confirmed voice yet -- link is data-only, still offering (enable "
                               "Voice Chat on the other side too)\n");
        break;
    default: break;
    }
}

void voicechat_field_tick(void)
{
    if (vcWanted)
        voicechat_ensure_mic();
    else
        CloseMic();
    const unsigned key = VoiceChatPTTKey();
    // The push-to-talk key is read from keyboard port 0, and only while voice chat is on and a key
    // is set.
    const int pushed =
        VoiceChatEnabled() && key != 0 && input_state_cb && input_state_cb(0, RETRO_DEVICE_KEYBOARD, 0, key) != 0;
    // The netplay voice step runs before capture and sending in this field.
    JLinkNPVoiceTick();
    VoiceChatFrameTick(pushed);
    LogVoiceState();
    if (!vcTxReported && VoiceChatTxFrames() != 0) {
        vcTxReported = 1;
        cx_log(RETRO_LOG_INFO, "[VOICE] transmitting -- %u frames captured, %u sent\n", VoiceChatMicFrames(),
               VoiceChatTxFrames());
    }
}

void voicechat_unload(void)
{
    CloseMic();
    VoiceChatReset();
    JLinkNPSetVoiceWant(0);
    vcWanted = 0;
    vcMicWarned = vcMicReadWarned = 0;
    vcLoggedState = -1;
    vcTxReported = 0;
    // With the timestamp cleared, the next content queries the interface at once. The reader
    // cleared by VoiceChatReset is reinstalled by voicechat_apply_options.
    micQueryMs = 0;
}
