// The environment callback: the core's requests to its host, the published
// commands and the private range the core shares with this front-end.
#include "host/core_host.h"

#include "host/paths.h"

#include <cstring>

namespace cx {

namespace {

// Not among the core header's names: the published number.
constexpr unsigned kSetSystemAvInfo = 32;

// The debugger table begins with its size and version; the host reads
// nothing else of it.
constexpr uint32_t kDebugTableVersion = 1;
// Smallest size the table may declare; with its version not 1 or its size below this, the table is
// refused.
constexpr uint32_t kDebugTableMinSize = 168;

// Copies the geometry field by field into the host's record, leaving its timing untouched.
void copyGeometry(retro_game_geometry &to, const retro_game_geometry &from)
{
    to.base_width = from.base_width;
    to.base_height = from.base_height;
    to.max_width = from.max_width;
    to.max_height = from.max_height;
    to.aspect_ratio = from.aspect_ratio;
}

}  // namespace

// The static entry the core calls; it forwards to the single instance so the member state is
// reached.
bool CoreHost::envCb(unsigned cmd, void *data)
{
    return instance().env(cmd, data);
}

bool CoreHost::env(unsigned cmd, void *data)
{
    // The start-up probe has no session: only the option requests apply.
    if (probing) {
        // Everything outside these six commands is answered false before the main switch, so a
        // probe records options and nothing else of the session.
        switch (cmd) {
        case RETRO_ENVIRONMENT_GET_VARIABLE:
        case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
        case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY:
        case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2:
        case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL:
        case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_UPDATE_DISPLAY_CALLBACK:
            break;
        default:
            return false;
        }
    }

    // A request whose answer has nowhere to go, or whose record is missing,
    // is refused: the core then keeps its own default. Requests where a
    // missing record means "none" (callbacks, lists) are carried out.
    switch (cmd) {
    // Acknowledged without storing anything; for GET_INPUT_BITMASKS the true answer tells the core
    // it may ask for all buttons of a device at once.
    case RETRO_ENVIRONMENT_SET_PERFORMANCE_LEVEL:
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
    case RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS:
    case RETRO_ENVIRONMENT_SET_MINIMUM_AUDIO_LATENCY:
    case RETRO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS:
    case RETRO_ENVIRONMENT_GET_INPUT_BITMASKS:
        return true;

    case RETRO_ENVIRONMENT_SET_CONTROLLER_INFO: {
        // The list ends at an entry without types; a core that sends none
        // leaves every port on the built-in choices. Bounded so a list
        // without its end marker cannot run away.
        controllerPorts.clear();
        const auto *info = (const retro_controller_info *)data;
        // Up to 16 ports of up to 64 types each; a null description becomes empty. Two filled
        // entries and then a zeroed one give two ports.
        for (unsigned port = 0; info && port < 16 && info[port].types; port++) {
            std::vector<ControllerType> types;
            for (unsigned i = 0; i < info[port].num_types && i < 64; i++)
                types.push_back({info[port].types[i].desc ? info[port].types[i].desc : "", info[port].types[i].id});
            controllerPorts.push_back(std::move(types));
        }
        return true;
    }

    // The core gets a pointer into the host's string, which stays valid only while that string is
    // not changed.
    case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
    case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
        if (!data)
            return false;
        *(const char **)data =
            (cmd == RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY ? g_systemDirStr : g_saveDirStr).c_str();
        return true;

    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        // videoCb copies four bytes a pixel, so every other format is refused.
        return data && *(const retro_pixel_format *)data == RETRO_PIXEL_FORMAT_XRGB8888;

    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
        // Null data clears the callback; sendKeyEvent checks it before each call.
        keyboardCallback = data ? ((const retro_keyboard_callback *)data)->callback : nullptr;
        return true;

    case RETRO_ENVIRONMENT_GET_VARIABLE:
        return envGetVariable((retro_variable *)data);

    // Read and clear: a change is reported once, and the next query answers false until
    // variablesUpdated is set again.
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        if (!data)
            return false;
        *(bool *)data = variablesUpdated;
        variablesUpdated = false;
        return true;

    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
        // Null data counts as no support.
        supportsNoGame = data && *(const bool *)data;
        return true;

    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        if (!data)
            return false;
        ((retro_log_callback *)data)->log = &logCb;
        return true;

    // Replaces geometry and timing, where SET_GEOMETRY below replaces only the geometry.
    case kSetSystemAvInfo: {
        if (!data)
            return false;
        const retro_system_av_info *info = (const retro_system_av_info *)data;
        copyGeometry(avInfo.geometry, info->geometry);
        avInfo.timing = info->timing;
        return true;
    }

    case RETRO_ENVIRONMENT_SET_GEOMETRY:
        if (!data)
            return false;
        copyGeometry(avInfo.geometry, *(const retro_game_geometry *)data);
        return true;

    // Version 2 leads the core to declare its options through V2 or V2_INTL, the only option
    // declarations handled here.
    case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
        if (!data)
            return false;
        *(unsigned *)data = 2;
        return true;

    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY: {
        const retro_core_option_display *d = (const retro_core_option_display *)data;
        if (!d || !d->key)
            return false;
        // tableVersion moves only when a key is first seen or its visibility changes: hiding the
        // same key twice bumps it once.
        auto [it, added] = visibility.emplace(d->key, d->visible);
        if (added || it->second != d->visible) {
            it->second = d->visible;
            tableVersion++;
        }
        return true;
    }

    case RETRO_ENVIRONMENT_GET_DISK_CONTROL_INTERFACE_VERSION:
        if (!data)
            return false;
        *(unsigned *)data = 1;
        return true;

    case RETRO_ENVIRONMENT_SET_DISK_CONTROL_EXT_INTERFACE:
        if (!data)
            return false;
        // Copied by value, so the core's record need not outlive the call; diskControlSet tells
        // the disc code the copy is filled.
        diskControl = *(const retro_disk_control_ext_callback *)data;
        diskControlSet = true;
        return true;

    case RETRO_ENVIRONMENT_SET_MESSAGE_EXT: {
        const retro_message_ext *m = (const retro_message_ext *)data;
        if (!m || !m->msg)
            return false;
        // ALL goes to both the log and the screen, LOG only to the log, any other target only to
        // the screen; a zero duration shows for 3000 milliseconds.
        if (m->target == RETRO_MESSAGE_TARGET_ALL || m->target == RETRO_MESSAGE_TARGET_LOG)
            logCb(m->level, "%s", m->msg);
        if (m->target != RETRO_MESSAGE_TARGET_LOG)
            pushMessage(m->msg, m->duration ? m->duration : 3000, m->level);
        return true;
    }

    case RETRO_ENVIRONMENT_SET_AUDIO_BUFFER_STATUS_CALLBACK:
        audioBufferCb = data ? ((const retro_audio_buffer_status_callback *)data)->callback : nullptr;
        return true;

    case RETRO_ENVIRONMENT_SET_CONTENT_INFO_OVERRIDE:
        // Joins the extensions of entries that need a full path with '|', up to the first entry
        // without extensions: "cue|chd" needing it and "bin" not give "cue|chd". Null data leaves
        // the list empty.
        fullpathExtensions.clear();
        for (const retro_system_content_info_override *o = (const retro_system_content_info_override *)data;
             o && o->extensions; o++) {
            if (!o->need_fullpath)
                continue;
            if (!fullpathExtensions.empty())
                fullpathExtensions += '|';
            fullpathExtensions += o->extensions;
        }
        return true;

    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2:
        if (!data)
            return false;
        captureOptions((const retro_core_options_v2 *)data);
        return true;

    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL: {
        const retro_core_options_v2_intl *intl = (const retro_core_options_v2_intl *)data;
        if (!intl || !intl->us)
            return false;
        captureOptions(intl->us);
        return true;
    }

    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_UPDATE_DISPLAY_CALLBACK:
        updateDisplayCallback =
            data ? ((const retro_core_options_update_display_callback *)data)->callback : nullptr;
        return true;

    case RETRO_ENVIRONMENT_SET_MEMORY_MAPS: {
        const retro_memory_map *map = (const retro_memory_map *)data;
        // The descriptors are copied and memoryMap points into that copy, so the core's array need
        // not persist; an empty map gives a null pointer and zero.
        if (map && map->descriptors && map->num_descriptors)
            memoryDescriptors.assign(map->descriptors, map->descriptors + map->num_descriptors);
        else
            memoryDescriptors.clear();
        memoryMap.descriptors = memoryDescriptors.empty() ? nullptr : memoryDescriptors.data();
        memoryMap.num_descriptors = (unsigned)memoryDescriptors.size();
        return true;
    }

    case RETRO_ENVIRONMENT_GET_VFS_INTERFACE: {
        retro_vfs_interface_info *info = (retro_vfs_interface_info *)data;
        // Requests above version 3 are refused; lower ones are answered with version 3 and the
        // host's table.
        if (!info || info->required_interface_version > 3)
            return false;
        info->required_interface_version = 3;
        info->iface = &g_vfs;
        return true;
    }

    case RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE:
        if (!data)
            return false;
        *(int *)data = RETRO_AV_ENABLE_AUDIO | (videoEnabled ? RETRO_AV_ENABLE_VIDEO : 0);
        return true;

    case RETRO_ENVIRONMENT_GET_SAVESTATE_CONTEXT:
        if (!data)
            return false;
        *(int *)data = 0; // a normal state, not rewind or run-ahead
        return true;

    case CX_ENV_HANDSHAKE:
    case CX_ENV_EVENT:
    case CX_ENV_BIOS_PATH:
    case CX_ENV_BOOT_TARGET:
    case CX_ENV_DEBUG_IFACE:
        return envPrivate(cmd, data);

    default:
        return false;
    }
}

// Looks the key up in defs; resolveOption picks the value and, when it reports a source, the
// choice is traced. An unknown key leaves value null and answers false.
bool CoreHost::envGetVariable(retro_variable *var)
{
    if (!var || !var->key)
        return false;
    var->value = nullptr;
    for (const OptionDef &def : defs) {
        if (def.key != var->key)
            continue;
        const char *source = nullptr;
        const std::string value = resolveOption(def, source);
        if (source)
            traceOption(def.key, value, source);
        // Reassigned only when the value changes, so the text the core holds
        // stays valid until then.
        std::string &kept = answeredValues[def.key];
        if (kept != value)
            kept = value;
        var->value = kept.c_str();
        return true;
    }
    return false;
}

// Null data is refused for every private command. The handshake needs extEnabled and a matching
// version; it then reports participation plus boot and debug services as offered, and sets
// extActive, which every later private command requires.
bool CoreHost::envPrivate(unsigned cmd, void *data)
{
    if (!data)
        return false;
    if (cmd == CX_ENV_HANDSHAKE) {
        CXExtHandshake *hs = (CXExtHandshake *)data;
        if (!extEnabled || hs->version != CX_EXT_VERSION)
            return false;
        hs->flags = CX_EXT_CAP_PARTICIPATE | (offerBiosServices ? CX_EXT_CAP_BOOT : 0u) |
                    (offerDebugger ? CX_EXT_CAP_DEBUG : 0u);
        extActive = true;
        return true;
    }
    // Nothing of the private range before the core has shaken hands.
    if (!extActive)
        return false;

    switch (cmd) {
    case CX_ENV_EVENT: {
        const CXExtEvent &e = *(const CXExtEvent *)data;
        // Only the cart and CD roles touch biosReport, which is indexed by the role value; events
        // for any other value still reach the listeners.
        const bool role = e.value == CX_BIOS_ROLE_CART || e.value == CX_BIOS_ROLE_CD;
        if (e.kind == CX_EVENT_BIOS_IN_USE && role) {
            BiosReport &r = biosReport[e.value];
            r.used = true;
            r.crc = e.a;
            r.source = (int32_t)e.b;
            r.name = e.text ? e.text : "";
        } else if (e.kind == CX_EVENT_BIOS_UNUSABLE && role && e.text && *e.text) {
            // Without a path the core found no usable image anywhere; no
            // file of ours was refused, so the record stays as it is.
            BiosReport &r = biosReport[e.value];
            r.unusable = true;
            r.unusablePath = e.text;
        } else if (e.kind == CX_EVENT_WATCHDOG) {
            // Counted atomically, so other threads can read the count.
            watchdogCount.fetch_add(1);
            pushMessage(std::string("Core watchdog: ") + (e.text ? e.text : "?") +
                            " - the game may be stuck (details in the log)",
                        6000, 2);
        }
        if (extEventListener)
            extEventListener(e);
        // The UI listener gets a copy of every field, with a null text turned into an empty
        // string.
        if (uiEventListener) {
            CoreEvent ev;
            ev.kind = 1;
            ev.level = 1;
            ev.eventKind = e.kind;
            ev.eventValue = e.value;
            ev.eventA = e.a;
            ev.eventB = e.b;
            ev.eventC = e.c;
            ev.text = e.text ? e.text : "";
            emitUi(std::move(ev));
        }
        return true;
    }
    case CX_ENV_BIOS_PATH: {
        if (!offerBiosServices)
            return false;
        CXExtBiosPathQuery *q = (CXExtBiosPathQuery *)data;
        if (q->role != CX_BIOS_ROLE_CART && q->role != CX_BIOS_ROLE_CD)
            return false;
        // Answered only when the configured file exists at the time of asking; the core gets a
        // pointer into the stored string.
        const std::string &path = biosPath[q->role];
        if (path.empty() || !fileExists(path))
            return false;
        q->path = path.c_str();
        return true;
    }
    case CX_ENV_BOOT_TARGET:
        if (!offerBiosServices)
            return false;
        *(int32_t *)data = bootTarget;
        return true;
    case CX_ENV_DEBUG_IFACE: {
        if (!offerDebugger)
            return false;
        // Only the two leading words are read, through memcpy, before the table is accepted; the
        // pointer itself is kept, so the table must stay valid while it is in use.
        uint32_t head[2]; // size, version
        memcpy(head, data, sizeof head);
        if (head[1] != kDebugTableVersion || head[0] < kDebugTableMinSize)
            return false;
        debugIface = (const cx_debug_iface *)data;
        if (debugIfaceListener)
            debugIfaceListener(debugIface);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace cx
