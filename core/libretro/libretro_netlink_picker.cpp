// The LAN host picker: the host option's choices are the first preset, the
// hosts discovered on the LAN, then the other two presets, republished to
// the front-end whenever the discovered-host table changed (at most every
// 2 s).
#include "libretro/libretro_link.h"

#include <stdio.h>
#include <string.h>

#include "link/jlink.h"
#include "link/jlink_discover.h"
#include "libretro/libretro_core.h"
#include "libretro/libretro_option_defs.h"
#include "libretro/libretro_options.h"
#include "machine/log.h"

// Keeps the corvane_netlink_host option's value list in step with LAN discovery by rewriting that
// row's values array in place and republishing the whole option table. netlink_host_picker is
// meant to be polled. On its first rebuild it snapshots the row's three built-in entries. It then
// fills the list from the discovery table into file-static string buffers that the published
// entries point into, and publishes. If the front-end rejects the table, the list is cut back to
// the snapshot. netlink_host_picker_reset does the same and drops the snapshot so the next rebuild
// takes it again.
#define NETLINK_PRESETS 3
static const uint32_t kRebuildIntervalMs = 2000;

// Snapshot of the host row's first three entries as compiled in, taken once before BuildChoices
// first overwrites them; the pointers reference the static option table's strings.
static retro_core_option_value netlink_host_presets[NETLINK_PRESETS];
static int netlink_host_presets_valid = 0;
// Backing storage for the discovered entries; the published values point into these rows, so they
// must stay put until the next rebuild. snprintf truncates anything longer than a row.
static char netlink_peer_value[JLINK_DISC_MAX_PEERS][46];
static char netlink_peer_label[JLINK_DISC_MAX_PEERS][128];
// Set when discovery reports a change and cleared after every rebuild attempt, so a change that
// arrives during the throttle window is kept for a later call.
static int netlink_peers_dirty = 0;
// Zero means no rebuild yet, which lets the first rebuild skip the interval check.
static uint32_t netlink_last_rebuild_ms = 0;

// Linear search by key; returns a mutable row so the picker can edit its values, or nullptr if the
// key is absent.
static retro_core_option_v2_definition *HostOption(void)
{
    for (retro_core_option_v2_definition *d = option_defs_us; d->key; d++)
        if (!strcmp(d->key, "corvane_netlink_host"))
            return d;
    return nullptr;
}

// Entries with a null value are skipped, which covers the zero-initialised array before the
// snapshot is taken.
static bool IsPreset(const char *value)
{
    for (const retro_core_option_value &p : netlink_host_presets)
        if (p.value && !strcmp(p.value, value))
            return true;
    return false;
}

// Checks the values currently installed, which still hold the previous rebuild's peers when this
// is called before BuildChoices.
static bool Offers(const retro_core_option_v2_definition *def, const char *value)
{
    for (const retro_core_option_value *v = def->values; v->value; v++)
        if (!strcmp(v->value, value))
            return true;
    return false;
}

static bool Discovered(const char *address, int count)
{
    for (int i = 0; i < count; i++)
        if (!strcmp(JLinkDiscPeerAt(i)->address, address))
            return true;
    return false;
}

// Fills the choices; returns the number of discovered hosts listed.
static int BuildChoices(retro_core_option_v2_definition *def)
{
    // Suffix rule: nothing when the peer's device kind matches ours, otherwise its kind; e.g. a
    // local Voice Modem shows a JagLink peer as "name - address (JagLink)".
    const int own = JLinkDevice() == JLINK_DEVICE_VOICEMODEM ? 1 : 0;
    // Clamped because the label and value buffers hold at most JLINK_DISC_MAX_PEERS rows; the
    // values array needs room for count plus four entries.
    int count = JLinkDiscPeerCount();
    if (count > JLINK_DISC_MAX_PEERS)
        count = JLINK_DISC_MAX_PEERS;
    retro_core_option_value *out = def->values;
    *out++ = netlink_host_presets[0];
    for (int i = 0; i < count; i++) {
        const JLinkDiscPeer *peer = JLinkDiscPeerAt(i);
        const int device = peer->device ? 1 : 0;
        snprintf(netlink_peer_value[i], sizeof netlink_peer_value[i], "%s", peer->address);
        // An empty name falls back to the address, giving "address - address".
        snprintf(netlink_peer_label[i], sizeof netlink_peer_label[i], "%s - %s%s",
                 peer->name[0] ? peer->name : peer->address, peer->address,
                 device == own ? "" : device ? " (Voice Modem)" : " (JagLink)");
        *out++ = {netlink_peer_value[i], netlink_peer_label[i]};
    }
    *out++ = netlink_host_presets[1];
    *out++ = netlink_host_presets[2];
    *out = {nullptr, nullptr};
    return count;
}

static void RestorePresets(retro_core_option_v2_definition *def)
{
    for (int i = 0; i < NETLINK_PRESETS; i++)
        def->values[i] = netlink_host_presets[i];
    def->values[NETLINK_PRESETS] = {nullptr, nullptr};
}

static bool Publish(void)
{
    // With explanations in force the table goes out with them.
    const bool accepted = explain_cur_n > 0 ? core_options_push()
                                            : environ_cb && environ_cb(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &options_us);
    // Visibility is resent after every publish, whether or not the table was accepted.
    option_visibility_resend_all();
    update_option_visibility();
    return accepted;
}

void netlink_host_picker(void)
{
    // With the link off, the discovery change flag is not consumed; a rebuild still runs if one
    // was already pending.
    if (JLinkMode() == JLINK_MODE_OFF && !netlink_peers_dirty)
        return;
    if (JLinkDiscConsumeChanged())
        netlink_peers_dirty = 1;
    const uint32_t now = JLinkNowMs();
    // Unsigned subtraction keeps the throttle correct across a wrap of the millisecond counter; a
    // throttled call leaves the pending flag set.
    if (!netlink_peers_dirty || (netlink_last_rebuild_ms && now - netlink_last_rebuild_ms < kRebuildIntervalMs))
        return;

    retro_core_option_v2_definition *def = HostOption();
    if (def) {
        // Must come before BuildChoices, which overwrites these same first entries.
        if (!netlink_host_presets_valid) {
            for (int i = 0; i < NETLINK_PRESETS; i++)
                netlink_host_presets[i] = def->values[i];
            netlink_host_presets_valid = 1;
        }
        struct retro_variable var = {"corvane_netlink_host", nullptr};
        char current[128] = "";
        bool custom = false, wasListed = false;
        // wasListed means the user picked a host that only a discovered entry offered, so its
        // disappearance can be reported below.
        if (environ_cb && environ_cb(RETRO_ENVIRONMENT_GET_VARIABLE, &var) && var.value) {
            snprintf(current, sizeof current, "%s", var.value);
            custom = !IsPreset(current);
            wasListed = custom && Offers(def, current);
        }
        char resolved[128];
        // Resolved before the rebuild; it is used only for the device check in TCP client mode,
        // where an empty result is replaced by 127.0.0.1.
        netlink_resolve_host(resolved, nullptr, nullptr, nullptr);

        const int listed = BuildChoices(def);
        const bool accepted = Publish();
        if (!accepted)
            RestorePresets(def);  // the front-end still shows these
        const char *plural = listed == 1 ? "" : "s";
        if (accepted)
            cx_log(RETRO_LOG_INFO, "[NETLINK] host picker rebuilt: %d discovered peer%s\n", listed, plural);
        else
            cx_log(RETRO_LOG_WARN,
                   "[NETLINK] SET_CORE_OPTIONS_V2 rejected by frontend (core options v2 unsupported?) -- host "
                   "picker NOT updated, %d discovered peer%s not shown\n",
                   listed, plural);

        if (wasListed && !Discovered(current, listed)) {
            cx_log(RETRO_LOG_WARN, "[NETLINK] selected host %s dropped off the LAN -- falling back to 127.0.0.1\n",
                   current);
            netlink_osd("Selected host %s dropped off the LAN -- falling back to 127.0.0.1", current);
        }
        if (accepted && listed > 0)
            netlink_osd("Found %d Jaguar host(s) on the LAN", listed);
        if (JLinkMode() == JLINK_MODE_TCP_CLIENT)
            netlink_check_device_mismatch(resolved[0] ? resolved : "127.0.0.1");
    }
    // Recorded even when the row is missing or the publish was rejected, so a rejection is not
    // retried until discovery changes again.
    netlink_last_rebuild_ms = now;
    netlink_peers_dirty = 0;
}

// Clearing the timestamp lets the next pending change rebuild on its first call; dropping the
// snapshot makes that rebuild take it afresh.
void netlink_host_picker_reset(void)
{
    netlink_peers_dirty = 0;
    netlink_last_rebuild_ms = 0;
    if (!netlink_host_presets_valid)
        return;
    if (retro_core_option_v2_definition *def = HostOption())
        RestorePresets(def);
    netlink_host_presets_valid = 0;
}
