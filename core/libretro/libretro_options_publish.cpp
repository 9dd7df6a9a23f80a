// Publishing the option table to the front-end, in the layout its core
// option API version understands, and showing or hiding option groups.
#include "chips/texreplace.h"
#include "libretro/libretro_core.h"
#include "libretro/libretro_option_defs.h"
#include "libretro/libretro_options.h"

#include <stdio.h>
#include <string.h>

uint8_t option_display_supported = 1;

// Version-1 rows and legacy variables are built on demand; the front-end
// copies them, but they stay valid for the life of the process anyway.
static struct retro_core_option_definition option_defs_v1[CX_OPTION_COUNT + 1];
static struct retro_variable option_vars_legacy[CX_OPTION_COUNT + 1];
static char option_legacy_texts[CX_OPTION_COUNT][CX_OPTION_LEGACY_TEXT_SIZE];

// Builds the legacy option text: the description, "; ", the default, then each other value after a
// "|". For description "Frameskip", default "disabled" and values disabled, auto, manual, the
// result is "Frameskip; disabled|auto|manual". Returns the length written, which is at most size -
// 1 when the text was cut short.
size_t option_legacy_text(const struct retro_core_option_v2_definition *def, char *buf, size_t size)
{
    if (!buf || !size)
        return 0;
    buf[0] = '\0';
    if (!def || !def->key)
        return 0;
    size_t used = (size_t)snprintf(buf, size, "%s; %s", def->desc ? def->desc : "",
                                   def->default_value ? def->default_value : "");
    // The values list ends at its first entry with a null value. Once snprintf reports more than
    // the room left, used reaches size and the loop stops.
    for (const retro_core_option_value *v = def->values; v->value && used < size; v++) {
        // The default was already written first, so it is not repeated in the list.
        if (def->default_value && !strcmp(v->value, def->default_value))
            continue;
        used += (size_t)snprintf(buf + used, size - used, "|%s", v->value);
    }
    // snprintf returns the length it wanted, not the length that fit, so a truncated result is
    // capped at the last usable byte.
    return used < size ? used : size - 1;
}

static void publish_v1(void)
{
    size_t i = 0;
    // The v2 table ends at its first null key. option_defs_v1 holds CX_OPTION_COUNT + 1 rows, one
    // of them for the terminator.
    for (; option_defs_us[i].key; i++) {
        retro_core_option_definition &d = option_defs_v1[i];
        const retro_core_option_v2_definition &s = option_defs_us[i];
        d.key = s.key;
        d.desc = s.desc;
        d.info = s.info;
        // The v1 and v2 rows share the retro_core_option_value type, so the whole fixed values
        // array is copied as a block, terminator included. The v2 category is not carried over.
        memcpy(d.values, s.values, sizeof d.values);
        d.default_value = s.default_value;
    }
    // The zeroed row ends the list for the front-end.
    memset(&option_defs_v1[i], 0, sizeof option_defs_v1[i]);
    struct retro_core_options_intl intl = {option_defs_v1, nullptr};
    environ_cb(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_INTL, &intl);
}

static void publish_legacy(void)
{
    size_t i = 0;
    for (; option_defs_us[i].key; i++) {
        option_legacy_text(&option_defs_us[i], option_legacy_texts[i], sizeof option_legacy_texts[i]);
        option_vars_legacy[i].key = option_defs_us[i].key;
        option_vars_legacy[i].value = option_legacy_texts[i];
    }
    option_vars_legacy[i].key = nullptr;
    option_vars_legacy[i].value = nullptr;
    environ_cb(RETRO_ENVIRONMENT_SET_VARIABLES, option_vars_legacy);
}

void publish_core_options(void)
{
    if (!environ_cb)
        return;
    unsigned version = 0;
    // A front-end that does not answer the version query is treated as version 0 and gets legacy
    // variables.
    if (!environ_cb(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, &version))
        version = 0;

    // Version 2 and above take the v2 table with its categories as it is. Version 1 gets rows
    // rebuilt without categories.
    if (version >= 2) {
        // Only the English table exists, so a local table is never given.
        unsigned language = 0;
        environ_cb(RETRO_ENVIRONMENT_GET_LANGUAGE, &language);
        struct retro_core_options_v2_intl intl = {&options_us, nullptr};
        environ_cb(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL, &intl);
    } else if (version == 1) {
        publish_v1();
    } else {
        publish_legacy();
    }
}

// ---- Visibility ----

static const char *const cd_only_keys[] = {
    "corvane_cd_bios_type", "corvane_cd_boot_mode", "corvane_cd_read_speed", "corvane_cd_trace",
    "corvane_memory_track", nullptr,
};
// Each key list ends with nullptr, where SendGroup stops.
static const char *const cart_only_keys[] = {
    "corvane_bios", "corvane_bios_type", "corvane_jgd", "corvane_jgd_sd", "corvane_enhancement_hooks",
    "corvane_blit_memo", nullptr,
};
static const char *const mouse_keys[] = {
    "corvane_mouse_sensitivity", "corvane_mouse_deadzone_x", "corvane_mouse_deadzone_y", "corvane_mouse_offset_x",
    "corvane_mouse_offset_y",    "corvane_mouse_exponent_x", "corvane_mouse_exponent_y", nullptr,
};
static const char *const rotary_keys[] = {
    "corvane_rotary_sensitivity", "corvane_rotary_id", "corvane_rotary_deadzone", "corvane_rotary_offset",
    "corvane_rotary_exponent", nullptr,
};
static const char *const analog_keys[] = {
    "corvane_analog_deadzone_x", "corvane_analog_deadzone_y", "corvane_analog_offset_x", "corvane_analog_offset_y",
    "corvane_analog_exponent_x", "corvane_analog_exponent_y", nullptr,
};
static const char *const texdump_keys[] = {"corvane_texdump_16bpp", nullptr};
static const char *const texreplace_keys[] = {"corvane_texture_replace", nullptr};
static const char *const link_host_keys[] = {"corvane_netlink_host", nullptr};
static const char *const link_port_keys[] = {"corvane_netlink_port", nullptr};
static const char *const voice_keys[] = {
    "corvane_voice_chat_gate", "corvane_voice_chat_ptt_key", "corvane_voice_chat_volume", "corvane_voice_chat_vad",
    "corvane_voice_chat_monitor", nullptr,
};

// Group numbers index shown, group_sent and kGroupKeys. GROUP_REMAP has no key list, because
// SendRemapGroup picks its keys from the option table by name.
enum
{
    GROUP_REMAP,
    GROUP_CD_ONLY,
    GROUP_CART_ONLY,
    GROUP_MOUSE,
    GROUP_ROTARY,
    GROUP_ANALOG,
    GROUP_TEXDUMP,
    GROUP_TEXREPLACE,
    GROUP_LINK_HOST,
    GROUP_LINK_PORT,
    GROUP_VOICE,
    GROUP_COUNT
};

// Last state sent per group: -1 never sent.
static int8_t group_sent[GROUP_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// Set by option_visibility_resend_all. It makes the next update send every group once even if
// unchanged, and that update clears it.
static uint8_t resend_all = 0;

static const char *ReadOption(const char *key)
{
    struct retro_variable var = {key, nullptr};
    // Returns null when there is no callback or the front-end does not answer, and callers treat
    // that as the option being unset.
    if (!environ_cb || !environ_cb(RETRO_ENVIRONMENT_GET_VARIABLE, &var))
        return nullptr;
    return var.value;
}

static bool OptionIs(const char *key, const char *value)
{
    const char *v = ReadOption(key);
    return v && !strcmp(v, value);
}

// The device type a port holds: the front-end's choice when it forced one,
// else the port's device option.
static uint32_t PortDevice(uint32_t port)
{
    if (port_device_forced[port])
        return port_device_frontend[port];
    // The team tap flag is filled in by the option reader but is not used for visibility.
    int teamTap = 0;
    return port == 0 ? p1_device_from_option(&teamTap) : p2_device_from_option(&teamTap);
}

// Device types 5, 6, 8 and 9 are the ones that show the analog group.
static bool IsAnalogDevice(uint32_t t) { return t == 5 || t == 6 || t == 8 || t == 9; }

// Sends every key of a group; false when the front-end refused.
static bool SendGroup(const char *const *keys, bool shown)
{
    // Stops at the first refusal, so later keys of the group keep their previous visibility.
    for (; *keys; keys++) {
        struct retro_core_option_display disp = {*keys, shown};
        if (!environ_cb(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY, &disp))
            return false;
    }
    return true;
}

static bool SendRemapGroup(bool shown)
{
    for (const retro_core_option_v2_definition *d = option_defs_us; d->key; d++) {
        // The 11-character prefix test keeps only player 1 and player 2 options. Of those, only
        // the retropad mappings and the numpad option form the remap group. For example,
        // "corvane_p2_retropad_l1" is sent, while "corvane_p2_device" is not.
        if (strncmp(d->key, "corvane_p1_", 11) && strncmp(d->key, "corvane_p2_", 11))
            continue;
        if (!strstr(d->key, "_retropad_") && !strstr(d->key, "_numpad_to_kb"))
            continue;
        const char *keys[] = {d->key, nullptr};
        if (!SendGroup(keys, shown))
            return false;
    }
    return true;
}

bool update_option_visibility(void)
{
    if (!option_display_supported || !environ_cb)
        return false;

    bool shown[GROUP_COUNT];
    const char *alt = ReadOption("corvane_alt_inputs");
    // Remap options are hidden only when alt inputs reads exactly "disabled"; an unreadable option
    // leaves them shown.
    shown[GROUP_REMAP] = !alt || strcmp(alt, "disabled") != 0;
    // With no content loaded, both the CD-only and cart-only groups are shown.
    shown[GROUP_CD_ONLY] = !content_loaded || jaguar_cd_mode;
    shown[GROUP_CART_ONLY] = !content_loaded || !jaguar_cd_mode;
    const uint32_t dev1 = PortDevice(0), dev2 = PortDevice(1);
    // Mouse options follow port 2 alone, for device types 1 to 3.
    shown[GROUP_MOUSE] = dev2 >= 1 && dev2 <= 3;
    shown[GROUP_ROTARY] = dev1 == 4 || dev2 == 4;
    shown[GROUP_ANALOG] = IsAnalogDevice(dev1) || IsAnalogDevice(dev2);
    shown[GROUP_TEXDUMP] = OptionIs("corvane_texture_dump", "enabled");
    shown[GROUP_TEXREPLACE] = TexReplacePackAvailable() != 0;
    const char *link = ReadOption("corvane_netlink");
    const bool client = link && !strcmp(link, "tcp_client");
    shown[GROUP_LINK_HOST] = client;
    // The port is shown for both client and server, but the host address only for the client.
    shown[GROUP_LINK_PORT] = client || (link && !strcmp(link, "tcp_server"));
    shown[GROUP_VOICE] = OptionIs("corvane_voice_chat", "enabled");

    static const char *const *const kGroupKeys[GROUP_COUNT] = {
        nullptr,     cd_only_keys,   cart_only_keys,    mouse_keys,     rotary_keys,    analog_keys,
        texdump_keys, texreplace_keys, link_host_keys, link_port_keys, voice_keys,
    };

    bool sent = false;
    const bool all = resend_all != 0;
    resend_all = 0;
    for (int g = 0; g < GROUP_COUNT; g++) {
        // group_sent holds -1, 0 or 1, so a never-sent group always differs from the bool and goes
        // out on the first call.
        if (!all && group_sent[g] == (int8_t)shown[g])
            continue;
        const bool ok = g == GROUP_REMAP ? SendRemapGroup(shown[g]) : SendGroup(kGroupKeys[g], shown[g]);
        if (!ok) {
            // A front-end that cannot hide options is not asked again.
            option_display_supported = 0;
            // The failing group's recorded state is left as before. The return value says whether
            // any earlier group was sent during this call.
            return sent;
        }
        group_sent[g] = (int8_t)shown[g];
        sent = true;
    }
    return sent;
}

void option_visibility_resend_all(void) { resend_all = 1; }

// Restores the state from before the first update, so the next session sends every group and asks
// the front-end again even if it refused before.
void option_visibility_deinit(void)
{
    option_display_supported = 1;
    resend_all = 0;
    for (int g = 0; g < GROUP_COUNT; g++)
        group_sent[g] = -1;
}
