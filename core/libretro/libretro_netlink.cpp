// Link settings: the network options, CX_NETLINK_HOST / CX_NETLINK_PORT and
// cx_netlink.txt turned into the link's mode, device, peer, latency hiding,
// wire-speed intent and discovery socket, with their announcements.
#include "libretro/libretro_link.h"

#include <stdlib.h>
#include <string.h>

#include "common/file_stream_transforms.h"
#include "link/jlink.h"
#include "link/jlink_discover.h"
#include "libretro/libretro_core.h"
#include "libretro/libretro_options.h"
#include "machine/log.h"
#include "link/uart.h"

// Hosts are kept to 127 characters plus the terminator; longer text is cut by CopyHost.
#define NETLINK_HOST_SIZE 128

// The configuration last announced on screen; -1 and the empty host make the first netlink_apply
// announce.
static int netlink_osd_last_mode = -1;
static int netlink_osd_last_device = -1;
static char netlink_osd_last_host[NETLINK_HOST_SIZE];
// The host last warned about for a device mismatch, so the warning is shown once per host.
static char netlink_mismatch_last_host[NETLINK_HOST_SIZE];

static const char *Option(const char *key)
{
    struct retro_variable var = {key, nullptr};
    // Unlike the load-time reader, this goes through get_variable_pertitle.
    return get_variable_pertitle(&var) ? var.value : nullptr;
}

static void CopyHost(char *dst, const char *src) { snprintf(dst, NETLINK_HOST_SIZE, "%s", src); }

static const char *DeviceLabel(int device) { return device == JLINK_DEVICE_VOICEMODEM ? "Voice Modem" : "JagLink"; }

// A TCP port number, or 0 when the text is not one.
static int ParsePort(const char *text)
{
    if (!text || !*text)
        return 0;
    // No end check: "8080abc" gives 8080, while "0", "70000" or "x" give 0 and the caller falls
    // back.
    const long v = strtol(text, nullptr, 10);
    return v >= 1 && v <= 65535 ? (int)v : 0;
}

// The first line of the file, at most 127 characters, without trailing line
// breaks and spaces; empty when there is none.
static void ReadFirstLine(const char *path, char *out)
{
    out[0] = '\0';
    RFILE *f = rfopen(path, "rb");
    if (!f)
        return;
    // rfgets reads at most 127 characters, so a longer first line is cut.
    if (!rfgets(out, NETLINK_HOST_SIZE, f))
        out[0] = '\0';
    rfclose(f);
    // The line is cut at its newline, then trailing CR and spaces are stripped: "  host \r\n"
    // becomes "  host", keeping its leading spaces.
    out[strcspn(out, "\n")] = '\0';
    size_t n = strlen(out);
    while (n && (out[n - 1] == '\r' || out[n - 1] == ' '))
        out[--n] = '\0';
}

void netlink_resolve_host(char host[128], const char **source, int *fileSelected, int *fileRead)
{
    host[0] = '\0';
    const char *from = "default";
    int selected = 0, read = 0;

    const char *env = getenv("CX_NETLINK_HOST");
    // Precedence: the environment variable, then an option value other than "cx_netlink.txt", then
    // the file in the system directory. When the environment variable is set, the file is not
    // consulted and fileSelected stays 0.
    if (env && *env) {
        CopyHost(host, env);
        from = "CX_NETLINK_HOST env";
    }
    if (!host[0]) {
        const char *v = Option("corvane_netlink_host");
        if (v && *v) {
            // This option value only selects the file; it is never taken as a host.
            if (!strcmp(v, "cx_netlink.txt")) {
                selected = 1;
            } else {
                CopyHost(host, v);
                from = "core option";
            }
        }
    }
    if (!host[0]) {
        const char *dir = nullptr;
        if (environ_cb && environ_cb(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, &dir) && dir && *dir) {
            char path[CX_PATH_SIZE];
            snprintf(path, sizeof path, "%s/cx_netlink.txt", dir);
            ReadFirstLine(path, host);
            if (host[0]) {
                read = 1;
                from = "cx_netlink.txt";
            }
        }
    }
    if (source)
        *source = from;
    if (fileSelected)
        *fileSelected = selected;
    if (fileRead)
        *fileRead = read;
}

void netlink_check_device_mismatch(const char *host)
{
    // Own and peer devices are both reduced to 0 or 1 before comparing.
    const int own = JLinkDevice() == JLINK_DEVICE_VOICEMODEM ? 1 : 0;
    const int count = JLinkDiscPeerCount();
    // Bounded by both the reported count and JLINK_DISC_MAX_PEERS.
    for (int i = 0; i < count && i < JLINK_DISC_MAX_PEERS; i++) {
        const JLinkDiscPeer *peer = JLinkDiscPeerAt(i);
        // Peers at other addresses, or running the same device, are skipped.
        if (!peer || strcmp(peer->address, host) != 0 || (peer->device ? 1 : 0) == own)
            continue;
        // Repeated calls for the same host stay silent; the remembered host is cleared only by a
        // call that finds no mismatch.
        if (strcmp(netlink_mismatch_last_host, host) != 0) {
            netlink_osd("Host is running %s, you are set to %s", DeviceLabel(peer->device ? 1 : 0),
                        DeviceLabel(own));
            CopyHost(netlink_mismatch_last_host, host);
        }
        return;
    }
    netlink_mismatch_last_host[0] = '\0';
}

// Switches the link to mode; a running TCP mode whose endpoint changed is
// reopened, so the link always uses the endpoint it announces.
static void SwitchLink(int mode, bool endpointChanged)
{
    // Only an unchanged TCP mode with a new endpoint is closed first; a mode change or other modes
    // go straight to the new mode.
    if (endpointChanged && mode == JLinkMode() && (mode == JLINK_MODE_TCP_SERVER || mode == JLINK_MODE_TCP_CLIENT))
        UARTSetLinkMode(JLINK_MODE_OFF);
    UARTSetLinkMode(mode);
}

// Remembers the announced configuration; true when it changed.
static bool AnnouncementChanged(int mode, int device, const char *host)
{
    // Only a TCP client's host counts, so changing the host while hosting, looping back or under
    // netplay does not announce again.
    const char *shown = mode == JLINK_MODE_TCP_CLIENT ? host : "";
    if (mode == netlink_osd_last_mode && device == netlink_osd_last_device && !strcmp(shown, netlink_osd_last_host))
        return false;
    netlink_osd_last_mode = mode;
    netlink_osd_last_device = device;
    CopyHost(netlink_osd_last_host, shown);
    return true;
}

static void StartDiscovery(const char *optionText, int device, int port)
{
    // Discovery runs only for the option texts "tcp_server" and "tcp_client"; "auto", other texts
    // and a null text stop it.
    const bool server = optionText && !strcmp(optionText, "tcp_server");
    const bool client = optionText && !strcmp(optionText, "tcp_client");
    if (!server && !client) {
        JLinkDiscStop();
        return;
    }
    if (!JLinkDiscStart(client ? 1 : 0, device == JLINK_DEVICE_VOICEMODEM ? 1 : 0, port))
        cx_log(RETRO_LOG_ERROR,
               "[NETLINK] LAN discovery failed to bind UDP port %d -- host picker will only show the static presets "
               "(macOS/iOS Local Network permission denied or timed out?)\n",
               JLinkDiscPort());
}

void netlink_apply(int mode, const char *optionText)
{
    // Port precedence: CX_NETLINK_PORT, then the option, then JLINK_DEFAULT_PORT; an option of
    // "5000" with the variable at "6000" gives 6000.
    int port = ParsePort(Option("corvane_netlink_port"));
    if (!port)
        port = JLINK_DEFAULT_PORT;
    const int envPort = ParsePort(getenv("CX_NETLINK_PORT"));
    if (envPort)
        port = envPort;

    const char *wait = Option("corvane_netlink_wait");
    // The wait setting is touched only when the option can be read; anything except "disabled"
    // enables it.
    if (wait)
        JLinkSetWaitEnabled(strcmp(wait, "disabled") != 0);
    const char *speed = Option("corvane_netlink_speed");
    const int intent = speed && !strcmp(speed, "auto");
    UARTSetWireSpeedupIntent(intent);

    char resolved[NETLINK_HOST_SIZE];
    const char *source = "default";
    int fileSelected = 0, fileRead = 0;
    netlink_resolve_host(resolved, &source, &fileSelected, &fileRead);
    // The endpoint change is judged before JLinkSetTCPEndpoint, which would otherwise always make
    // the two match.
    const char *host = resolved[0] ? resolved : "127.0.0.1";
    const bool endpointChanged = strcmp(JLinkGetTCPHost(), host) != 0 || JLinkGetTCPPort() != port;
    JLinkSetTCPEndpoint(host, port);
    SwitchLink(mode, endpointChanged);

    // The device comes from the link after netlink_read_options has set it.
    const int device = JLinkDevice();
    const bool modem = device == JLINK_DEVICE_VOICEMODEM;
    // Called on every apply to keep the remembered configuration current; the log lines below are
    // written each time, the notifications only on a change.
    const bool changed = AnnouncementChanged(mode, device, host);
    const char *deviceName = modem ? "voicemodem" : "jaglink";

    if (mode == JLINK_MODE_OFF) {
        cx_log(RETRO_LOG_INFO,
               "[NETLINK] built-in TCP link disabled (device=%s) -- frontend netplay will carry the link if a "
               "session is running\n",
               deviceName);
        if (changed && modem)
            netlink_osd("Voice Modem selected but link is idle -- start netplay or pick a host");
    } else if (mode == JLINK_MODE_TCP_CLIENT) {
        cx_log(RETRO_LOG_INFO, "[NETLINK] mode=%s device=%s peer=%s:%d (address from %s)\n", "tcp_client",
               deviceName, host, port, source);
        // On screen the user's words, not the option's values.
        if (changed) {
            netlink_osd("Network Link: joining %s:%d (%s)", host, port, DeviceLabel(device));
            netlink_check_device_mismatch(host);
        }
    } else {
        // The remaining modes are server, netplay packets and loopback.
        const char *name = mode == JLINK_MODE_TCP_SERVER ? "tcp_server"
                           : mode == JLINK_MODE_NETPACKET ? "netpacket"
                                                          : "loopback";
        cx_log(RETRO_LOG_INFO, "[NETLINK] mode=%s device=%s port=%d\n", name, deviceName, port);
        if (changed) {
            if (mode == JLINK_MODE_TCP_SERVER)
                netlink_osd("Network Link: hosting on port %d (%s)", port, DeviceLabel(device));
            else if (mode == JLINK_MODE_NETPACKET)
                netlink_osd("Network Link: carried by netplay (%s)", DeviceLabel(device));
            else
                netlink_osd("Network Link: echo test, the console hears itself (%s)", DeviceLabel(device));
        }
    }

    if (intent && mode != JLINK_MODE_OFF) {
        if (mode == JLINK_MODE_TCP_SERVER || mode == JLINK_MODE_TCP_CLIENT)
            cx_log(RETRO_LOG_INFO,
                   "[NETLINK] wire speed auto requested -- negotiating with the peer; runs faster than real hardware "
                   "only once confirmed, and only while the link is up (link timing bug reports are only valid "
                   "with this Off)\n");
        else
            cx_log(RETRO_LOG_INFO,
                   "[NETLINK] wire speed auto requested, but frontend netplay has no channel to negotiate over -- "
                   "staying at authentic hardware timing\n");
    }
    if (fileSelected && !fileRead)
        cx_log(RETRO_LOG_WARN,
               "[NETLINK] 'From file' selected but no address read from <system>/cx_netlink.txt -- falling back "
               "to 127.0.0.1\n");
    // A requested mode that left the link off means opening it failed.
    if (mode != JLINK_MODE_OFF && JLinkMode() == JLINK_MODE_OFF)
        cx_log(RETRO_LOG_ERROR, "[NETLINK] failed to open %s -- link is DOWN\n", JLinkModeName(mode));

    // Discovery uses the port resolved above.
    StartDiscovery(optionText, device, port);
}

void netlink_read_options(void)
{
    const char *device = Option("corvane_uart_device");
    // Any value other than "voicemodem", or none, selects the cable; set first so netlink_apply
    // sees the chosen device.
    JLinkSetDevice(device && !strcmp(device, "voicemodem") ? JLINK_DEVICE_VOICEMODEM : JLINK_DEVICE_CABLE);

    const char *link = Option("corvane_netlink");
    if (!link) {
        // With no link option the link goes off and, through the null text, discovery stops.
        netlink_apply(JLINK_MODE_OFF, nullptr);
        return;
    }
    int mode = JLINK_MODE_OFF;
    // Unknown texts give off; "auto" keeps netplay packets only when the link already runs in that
    // mode, otherwise it too gives off.
    if (!strcmp(link, "loopback"))
        mode = JLINK_MODE_LOOPBACK;
    else if (!strcmp(link, "tcp_server"))
        mode = JLINK_MODE_TCP_SERVER;
    else if (!strcmp(link, "tcp_client"))
        mode = JLINK_MODE_TCP_CLIENT;
    else if (!strcmp(link, "auto") && JLinkMode() == JLINK_MODE_NETPACKET)
        mode = JLINK_MODE_NETPACKET;
    netlink_apply(mode, link);
}

void netlink_settings_reset(void)
{
    // After this, the next netlink_apply announces its configuration again and the next mismatch
    // warns again.
    netlink_osd_last_mode = -1;
    netlink_osd_last_device = -1;
    netlink_osd_last_host[0] = '\0';
    netlink_mismatch_last_host[0] = '\0';
}
