// The cheat manager's game: loading the chosen set and the community pack,
// the toggles and values of their cheats, and the batches for the core.
#include "cheats/cheats.h"

#include "host/text_util.h"

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace cx {

namespace {

// Core indices fall into three ranges, each cheat's position added to its base: set cheats from 0,
// pack cheats from 5000, manual codes from 10000. So set cheat 7 is sent as 7, pack cheat 7 as
// 5007 and manual code 7 as 10007.
const uint32_t kCheatPackBase = 5000;  // core index of the pack's first cheat
const uint32_t kCheatUserBase = 10000;  // core index of the first manual code
// Used only for the warning in applyWithOnce; the batch is still sent whole, however many writes
// it holds.
const uint32_t kCheatCoreWrites = 256;  // the core keeps no more RAM writes than this
const char kCheatSetGuardError[] = "Cheat set requires a different cartridge revision (CRC32).";
const char kCheatPackNoGuard[] = "Community pack has no cartridge revision guard.";
const char kCheatPackGuardError[] = "Community pack is for a different cartridge revision (CRC32).";
// Set cheat 5000 + k would take pack cheat k's place in the core.
const char kCheatSetTooLong[] = "the cheat set has more than 5000 cheats; only the first 5000 can be used";

// Every cheat of the set stays listed but can no longer be used.
void cheatMgrDisable(ChtSet &s, const std::string &reason, size_t from = 0)
{
    // The from index lets the first cheats stay usable: loadSelectedSet passes 5000 so only the
    // overflow is cut. Clearing the code and writes means a toggle left on still sends nothing to
    // the core.
    for (size_t i = from; i < s.cheats.size(); i++) {
        ChtCheat &cheat = s.cheats[i];
        cheat.supported = false;
        cheat.code.clear();
        cheat.writes = 0;
        cheat.reason = reason;
    }
}

// A code that does not validate counts as no writes.
uint32_t cheatMgrWrites(const std::string &code)
{
    uint32_t count = 0;
    return validateCode(code, &count) ? count : 0;
}

}  // namespace

// Set cheats toggle under "on.", every other origin under "cp.", so a set cheat and a pack cheat
// with the same key never share a toggle; values live under "value." plus this key.
std::string CheatManager::toggleKey(const ChtCheat &cheat, CheatOrigin origin) const
{
    return (origin == CheatOrigin::Database ? "on." : "cp.") + cheat.key;
}

void CheatManager::report(const std::string &text) const
{
    if (message)
        message(text);
}

// An empty key is treated as closing the game. The order matters: loadState brings the pinned
// choice and toggles that pickSet and loadCommunity rely on, and apply comes last so the core gets
// one batch.
void CheatManager::gameLoaded(const GameIdentity &identity)
{
    if (identity.key.empty()) {
        gameClosed();
        return;
    }
    game = identity;
    loadState();
    pickSet();
    loadCommunity();
    apply();
}

void CheatManager::gameClosed()
{
    game = GameIdentity();
    state = Config();
    exactMatches.clear();
    similarMatches.clear();
    chosenSet.clear();
    setPinned = false;
    set = ChtSet();
    setLoaded = false;
    community = ChtSet();
    communityLoaded = false;
    enabled.clear();
    users.clear();
    // Even with no game the batch holds the reset, so the core drops the previous game's cheats.
    apply();
}

void CheatManager::loadSelectedSet()
{
    // Cleared first so every early return leaves no set loaded; a chosen name that is no longer in
    // the library leaves setLoaded false.
    set = ChtSet();
    setLoaded = false;
    if (chosenSet.empty())
        return;
    const ChtRef *ref = nullptr;
    for (const ChtRef &r : refs)
        if (r.name == chosenSet) {
            ref = &r;
            break;
        }
    if (!ref)
        return;
    std::string error;
    // On a read failure the set stays unloaded and the reason goes to the message callback.
    if (!loadChtFile(ref->path, set, &error)) {
        set = ChtSet();
        report("cheats: could not read " + ref->path + (error.empty() ? "" : ": " + error));
        return;
    }
    setLoaded = true;
    // The file's own error wins; otherwise a guarded set fails when the game's CRC is unknown (0)
    // or differs from the guard.
    if (set.hasGuard && set.error.empty() && (game.crc == 0 || set.guardCrc != game.crc))
        set.error = kCheatSetGuardError;
    // An error disables every cheat; otherwise only the overflow goes, e.g. 5003 cheats keep
    // positions 0 to 4999 and lose 5000 to 5002.
    if (!set.error.empty())
        cheatMgrDisable(set, set.error);
    else if (set.cheats.size() > kCheatPackBase)
        cheatMgrDisable(set, kCheatSetTooLong, kCheatPackBase);
}

// An empty name is allowed and pins "no set", so later rescans do not pick one automatically; a
// name not in the library changes nothing.
bool CheatManager::selectSet(const std::string &name)
{
    if (!hasGame())
        return false;
    if (!name.empty()) {
        bool known = false;
        for (const ChtRef &r : refs)
            known |= r.name == name;
        if (!known)
            return false;
    }
    chosenSet = name;
    setPinned = true;
    state.set("set", name);
    loadSelectedSet();
    touch();
    apply();
    return true;
}

void CheatManager::loadCommunity()
{
    community = ChtSet();
    communityLoaded = false;
    droppedToggles = 0;
    // With CRC 0 no pack is looked up; the check on communityDir also makes back() below safe.
    if (!hasGame() || game.crc == 0 || communityDir.empty())
        return;
    char file[16];
    // The pack is named after the CRC in eight uppercase hex digits: CRC 0x1a2b3c4d gives
    // "1A2B3C4D.cht".
    snprintf(file, sizeof file, "%08X.cht", (unsigned)game.crc);
    const char last = communityDir.back();
    const std::string path = communityDir + (last == '/' || last == '\\' ? "" : "/") + file;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return;
    std::string error;
    if (!loadChtFile(path, community, &error)) {
        community = ChtSet();
        report("cheats: could not read community pack " + path + (error.empty() ? "" : ": " + error));
        return;
    }
    communityLoaded = true;
    // Unlike a set, a pack without a guard is refused outright.
    if (community.error.empty() && !community.hasGuard)
        community.error = kCheatPackNoGuard;
    else if (community.error.empty() && community.guardCrc != game.crc)
        community.error = kCheatPackGuardError;
    if (!community.error.empty())
        cheatMgrDisable(community, community.error);

    // Toggles of cheats the pack no longer has.
    bool erased = false;
    // Runs only when a pack file was read; a pack disabled by an error still lists its cheats, so
    // their toggles survive. droppedToggles counts only toggles that were on in memory.
    for (const auto &[rest, value] : state.withPrefix("cp.")) {
        bool present = false;
        for (const ChtCheat &cheat : community.cheats)
            present |= cheat.key == rest;
        if (present)
            continue;
        const std::string key = "cp." + rest;
        state.erase(key);
        erased = true;
        if (enabled.erase(key))
            droppedToggles++;
    }
    if (erased)
        touch();
}

void CheatManager::reloadCommunity()
{
    if (!hasGame())
        return;
    loadCommunity();
    apply();
}

void CheatManager::removeCommunityToggles()
{
    if (!hasGame())
        return;
    // Values picked for pack cheats are under "value.cp." and so are not removed here.
    for (const auto &[rest, value] : state.withPrefix("cp."))
        state.erase("cp." + rest);
    for (auto it = enabled.begin(); it != enabled.end();)
        it = it->first.compare(0, 3, "cp.") == 0 ? enabled.erase(it) : std::next(it);
    touch();
    apply();
}

bool CheatManager::isEnabled(const ChtCheat &cheat, CheatOrigin origin) const
{
    return enabled.count(toggleKey(cheat, origin)) != 0;
}

void CheatManager::setEnabled(const ChtCheat &cheat, bool on, CheatOrigin origin)
{
    // Turning on an unsupported cheat is refused, but turning one off is always allowed.
    if (!hasGame() || (on && !cheat.supported))
        return;
    // Pins whatever is chosen, even an empty choice.
    if (origin == CheatOrigin::Database && !setPinned) {
        // From the first toggle on, the automatic choice stays even when the
        // library changes.
        state.set("set", chosenSet);
        setPinned = true;
    }
    const std::string key = toggleKey(cheat, origin);
    if (on) {
        enabled[key] = true;
        state.set(key, "1");
    } else {
        enabled.erase(key);
        state.erase(key);
    }
    touch();
    apply();
}

uint32_t CheatManager::valueOf(const ChtCheat &cheat, CheatOrigin origin) const
{
    uint32_t value = 0;
    // A stored value is used only when it parses and the cheat's range accepts it; otherwise the
    // cheat's default applies.
    if (parseCheatValue(state.get("value." + toggleKey(cheat, origin)), value) && cheat.value.accepts(value))
        return value;
    return cheat.value.defaultValue;
}

bool CheatManager::setValue(const ChtCheat &cheat, uint32_t value, CheatOrigin origin)
{
    if (!hasGame() || isBlocked() || !cheat.supported || !cheat.value.accepts(value))
        return false;
    state.set("value." + toggleKey(cheat, origin), std::to_string(value));
    touch();
    // The value only changes the code sent, so a cheat that is off needs no new batch.
    if (isEnabled(cheat, origin))
        apply();
    return true;
}

std::string CheatManager::effectiveCode(const ChtCheat &cheat, CheatOrigin origin) const
{
    // Width 0 means the cheat takes no value and its file code is sent as is.
    if (cheat.value.width == 0)
        return cheat.code;
    return cheat.value.code(valueOf(cheat, origin));
}

bool CheatManager::applyOnce(const ChtCheat &cheat, CheatOrigin origin)
{
    const std::string code = effectiveCode(cheat, origin);
    if (!hasGame() || isBlocked() || !cheat.supported || !canApplyCheatOnce(code))
        return false;
    // Applying once turns the lasting toggle off, so the code is sent this one time and not with
    // every later batch.
    const std::string key = toggleKey(cheat, origin);
    enabled.erase(key);
    state.erase(key);
    touch();
    applyWithOnce(code);
    return true;
}

bool CheatManager::switchNamed(const ChtSet &s, CheatOrigin origin, const std::string &text, bool on)
{
    const ChtCheat *found = nullptr;
    for (const ChtCheat &cheat : s.cheats)
        if (text::asciiLower(cheat.desc) == text || cheat.key == text) {
            found = &cheat;
            break;
        }
    uint32_t index = 0;
    // A number is tried as a position only when no description or key matched: "3" picks the
    // fourth cheat.
    if (!found && parseCheatValue(text, index) && index < s.cheats.size())
        found = &s.cheats[index];
    if (!found || (on && !found->supported))
        return false;
    setEnabled(*found, on, origin);
    return true;
}

bool CheatManager::setEnabledByName(const std::string &name, bool on)
{
    if (!hasGame())
        return false;
    const std::string text = text::asciiLower(trim(name));
    // The set is searched first, then the pack, then manual codes by description; the first match
    // wins.
    if (setLoaded && switchNamed(set, CheatOrigin::Database, text, on))
        return true;
    if (communityLoaded && switchNamed(community, CheatOrigin::Community, text, on))
        return true;
    for (size_t i = 0; i < users.size(); i++)
        if (text::asciiLower(users[i].desc) == text) {
            setUserEnabled(i, on);
            return true;
        }
    return false;
}

void CheatManager::disableAll()
{
    if (!hasGame())
        return;
    for (const auto &[key, on] : enabled)
        state.erase(key);
    enabled.clear();
    // Manual codes are switched off but kept in the list and the file.
    for (size_t i = 0; i < users.size(); i++) {
        users[i].on = false;
        state.set("user." + std::to_string(i) + ".on", "0");
    }
    touch();
    apply();
}

uint32_t CheatManager::enabledCount() const
{
    uint32_t count = 0;
    // Only supported cheats count, matching what applyWithOnce sends.
    if (setLoaded)
        for (const ChtCheat &cheat : set.cheats)
            count += cheat.supported && isEnabled(cheat, CheatOrigin::Database);
    if (communityLoaded)
        for (const ChtCheat &cheat : community.cheats)
            count += cheat.supported && isEnabled(cheat, CheatOrigin::Community);
    for (const UserCheat &user : users)
        count += user.on;
    return count;
}

void CheatManager::apply()
{
    applyWithOnce(std::string());
}

void CheatManager::applyWithOnce(const std::string &once)
{
    lastWrites = 0;
    std::vector<CheatOp> batch;
    // Every batch starts with a reset, so the core holds exactly the cheats that follow; while
    // blocked only the reset is sent.
    CheatOp reset;
    reset.reset = true;
    batch.push_back(reset);
    if (!isBlocked()) {
        auto addSet = [&](const ChtSet &s, bool loaded, CheatOrigin origin, uint32_t base) {
            if (!loaded)
                return;
            for (size_t i = 0; i < s.cheats.size(); i++) {
                const ChtCheat &cheat = s.cheats[i];
                if (!cheat.supported || !isEnabled(cheat, origin))
                    continue;
                CheatOp op;
                op.index = base + (uint32_t)i;
                op.enabled = true;
                op.code = effectiveCode(cheat, origin);
                // What is sent counts: a value's code can have more writes
                // than the file's own.
                lastWrites += cheatMgrWrites(op.code);
                batch.push_back(std::move(op));
            }
        };
        addSet(set, setLoaded, CheatOrigin::Database, 0);
        addSet(community, communityLoaded, CheatOrigin::Community, kCheatPackBase);
        for (size_t i = 0; i < users.size(); i++) {
            if (!users[i].on)
                continue;
            CheatOp op;
            op.index = kCheatUserBase + (uint32_t)i;
            op.enabled = true;
            op.code = users[i].code;
            lastWrites += cheatMgrWrites(op.code);
            batch.push_back(std::move(op));
        }
        // The one-time code carries no index and is not counted in lastWrites.
        if (!once.empty() && hasGame()) {
            CheatOp op;
            op.enabled = true;
            op.code = once;
            op.once = true;
            batch.push_back(std::move(op));
        }
    }
    if (sink)
        sink(std::move(batch));
    // The warning comes after the batch is sent; nothing is trimmed here.
    if (lastWrites > kCheatCoreWrites)
        report("cheats: " + std::to_string(lastWrites) + " writes exceed the core's limit of " +
               std::to_string(kCheatCoreWrites) + "; the excess is ignored");
}

// The code is sent once and stored nowhere.
bool CheatManager::applyCodeOnce(const std::string &code)
{
    if (!hasGame() || isBlocked() || !canApplyCheatOnce(code))
        return false;
    applyWithOnce(code);
    return true;
}

}  // namespace cx
