// The option snapshot: the owner thread publishes a read-only copy of its
// option table (and timing, aspect and disc record) after every frame; the
// UI thread pins the latest once per frame. Also visibility, the checks of
// overrides and saved values, and the start-up probe of the core's table.
#include "host/core_host.h"

#include <utility>

namespace cx {

std::shared_ptr<const OptionTable> CoreHost::buildTable() const
{
    auto table = std::make_shared<OptionTable>();
    table->categories = categories;
    table->defs = defs;
    table->visible = visibility;
    table->locks = locks;
    return table;
}

void CoreHost::publishSnapshot()
{
    if (callerKind() != 1)
        return;
    // Per frame usually neither part changed: a lock and a few copies.
    std::shared_ptr<const OptionTable> table;
    if (tableVersion != publishedVersion)
        table = buildTable();
    const bool discTaken = discDirty;
    DiscInfo disc;
    std::string mounted, name;
    if (discTaken) {
        disc = discInfoLive();
        mounted = mountedPath;
        name = displayName;
        discDirty = false;
    }
    {
        std::lock_guard<std::mutex> lock(snapshotMutex);
        if (table)
            published.table = std::move(table);
        published.captureCount = captureCount;
        published.fps = avInfo.timing.fps;
        published.sampleRate = avInfo.timing.sample_rate;
        published.aspect = aspectLive();
        if (discTaken) {
            published.disc = std::move(disc);
            published.mountedPath = std::move(mounted);
            published.displayName = std::move(name);
            published.discChangeCount = discChangeCount;
            published.discSerial++;
        }
    }
    publishedVersion = tableVersion;
}

void CoreHost::pinSnapshot()
{
    const int kind = callerKind();
    if (kind == 1)
        return;
    if (kind == 0) {
        std::lock_guard<std::mutex> lock(snapshotMutex);
        pinned.table = published.table;
        pinned.captureCount = published.captureCount;
        pinned.fps = published.fps;
        pinned.sampleRate = published.sampleRate;
        pinned.aspect = published.aspect;
        if (pinned.discSerial != published.discSerial) {
            pinned.disc = published.disc;
            pinned.mountedPath = published.mountedPath;
            pinned.displayName = published.displayName;
            pinned.discChangeCount = published.discChangeCount;
            pinned.discSerial = published.discSerial;
        }
    }
    for (const CoreEvent &e : events.take())
        applyUiEvent(e);
}

const OptionTable &CoreHost::uiTable()
{
    static const OptionTable kNone;
    if (pinned.table)
        return *pinned.table;
    if (callerKind() != 2)
        return kNone;
    // Emulation inline with no owner ever set: the live lists, rebuilt only
    // when they change. The previous table outlives one change, so a
    // reference taken before it stays good through it.
    if (!inlineTable || inlineVersion != tableVersion) {
        retiredInlineTable = std::move(inlineTable);
        inlineTable = buildTable();
        inlineVersion = tableVersion;
    }
    return *inlineTable;
}

bool CoreHost::optionVisible(const std::string &key) const
{
    const bool live = callerKind() != 0;
    if (!live && !pinned.table)
        return true;
    const std::map<std::string, std::string> &lockMap = live ? locks : pinned.table->locks;
    const std::map<std::string, bool> &flags = live ? visibility : pinned.table->visible;
    if (lockMap.count(key))
        return false;
    auto it = flags.find(key);
    return it == flags.end() || it->second;
}

unsigned CoreHost::visibleOptionCount() const
{
    const bool live = callerKind() != 0;
    if (!live && !pinned.table)
        return 0;
    unsigned n = 0;
    for (const OptionDef &def : live ? defs : pinned.table->defs)
        if (optionVisible(def.key))
            n++;
    return n;
}

std::vector<std::string> CoreHost::checkOverrides(bool overrideMap)
{
    std::vector<std::string> out;
    // The maps are the owner's: off it nothing is read at all.
    if (noteOffOwner("checkOverrides"))
        return out;
    for (const auto &[key, value] : overrideMap ? overrides : userValues) {
        auto lock = locks.find(key);
        if (lock != locks.end()) {
            if (value != lock->second)
                out.push_back("'" + key + "' is locked by the app" +
                              (overrideMap ? "; --option cannot change it" : "; the saved value is ignored"));
            continue;
        }
        const OptionDef *def = nullptr;
        for (const OptionDef &d : defs)
            if (d.key == key) {
                def = &d;
                break;
            }
        if (!def) {
            out.push_back("'" + key + "' is not an option this core registers");
            continue;
        }
        if (validFor(*def, value))
            continue;
        std::string listed;
        for (const OptionValue &v : def->values)
            listed += (listed.empty() ? "" : ", ") + v.value;
        const std::string head = "'" + value + "' is not a valid value for " + key + " (";
        if (const TypedOption *row = typedOption(key)) {
            std::string reason;
            validTypedValue(*row, value, &reason);
            out.push_back(head + reason + "; or one of: " + listed + ")");
        } else {
            out.push_back(head + "valid: " + listed + ")");
        }
    }
    return out;
}

void CoreHost::probeOptions()
{
    if (noteOffOwner("probeOptions"))
        return;
    if (sessionStarted || contentLoaded || !defs.empty())
        return;
    probing = true;
    retro_set_environment(&CoreHost::envCb);
    // Once, so the core sends its show/hide flags.
    if (updateDisplayCallback)
        updateDisplayCallback();
    probing = false;
    retro_deinit();
    updateDisplayCallback = nullptr;
}

}  // namespace cx
