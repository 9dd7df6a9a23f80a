// The cheat manager's per-game state file and the manual codes it keeps:
// which set was chosen, which cheats are on, the values picked and the codes
// the user typed, from one run to the next. The file is a settings store,
// written only when something changed.
#include "cheats/cheats.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace cx {

namespace {

const int kCheatStateUserMax = 500;  // manual codes read from one file at most

std::string cheatStateUserKey(size_t index, const char *field)
{
    return "user." + std::to_string(index) + "." + field;
}

}  // namespace

// Rewrites the manual-code keys densely from index 0; the keys of every index
// below oldCount go first, so a shorter list leaves none behind. Does not save.
static void saveUserCheats(Config &store, const std::vector<UserCheat> &users, size_t oldCount)
{
    for (size_t i = 0; i < oldCount; i++)
        for (const char *field : {"desc", "code", "on"})
            store.erase(cheatStateUserKey(i, field));
    store.set("user.count", std::to_string(users.size()));
    for (size_t i = 0; i < users.size(); i++) {
        store.set(cheatStateUserKey(i, "desc"), users[i].desc);
        store.set(cheatStateUserKey(i, "code"), users[i].code);
        store.set(cheatStateUserKey(i, "on"), users[i].on ? "1" : "0");
    }
}

std::string CheatManager::statePath() const
{
    return gamesDir + game.key + ".ini";
}

void CheatManager::loadState()
{
    state.load(statePath());
    enabled.clear();
    for (const char *prefix : {"on.", "cp."})
        for (const auto &[rest, value] : state.withPrefix(prefix))
            if (value == "1")
                enabled[prefix + rest] = true;

    users.clear();
    const int count = state.getInt("user.count", 0);
    const int read = std::clamp(count, 0, kCheatStateUserMax);
    for (int i = 0; i < read; i++) {
        UserCheat user;
        user.desc = state.get(cheatStateUserKey((size_t)i, "desc"));
        user.code = state.get(cheatStateUserKey((size_t)i, "code"));
        user.on = state.getBool(cheatStateUserKey((size_t)i, "on"), false);
        if (!user.code.empty())
            users.push_back(std::move(user));
    }
    // Codes that were dropped or never read leave gaps: the list is stored
    // densely again (at the next save), so that a change made by position
    // lands on the code it means.
    if (count != (int)users.size())
        saveUserCheats(state, users, (size_t)read);

    setPinned = state.has("set");
    chosenSet = state.get("set");
}

void CheatManager::touch()
{
    if (!hasGame() || gamesDir.empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(gamesDir, ec);  // a failure shows in the save below
    state.set("title", game.title.empty() ? game.file : game.title);
    if (!game.file.empty())
        state.set("file", game.file);
    if (!state.save())
        report("cheats: could not write " + statePath());
}

bool CheatManager::addUser(const std::string &desc, const std::string &code, std::string &error)
{
    if (!hasGame()) {
        error = "no game loaded";
        return false;
    }
    // Lines become segments: "A\r\nB" is stored as "A+B".
    std::string joined;
    for (char c : code) {
        if (c == '\r' || c == '\n')
            c = '+';
        if (c == '+' && !joined.empty() && joined.back() == '+')
            continue;
        joined += c;
    }
    std::string cleaned = trim(joined);
    while (!cleaned.empty() && cleaned.front() == '+')
        cleaned = trim(cleaned.substr(1));
    while (!cleaned.empty() && cleaned.back() == '+')
        cleaned = trim(cleaned.substr(0, cleaned.size() - 1));
    if (!validateCode(cleaned, nullptr, &error))
        return false;

    std::string name = desc;
    for (char &c : name)
        if ((unsigned char)c < 0x20)
            c = ' ';
    name = trim(name);
    if (name.empty())
        name = "Manual code";

    const size_t oldCount = users.size();
    bool known = false;
    for (UserCheat &user : users)
        if (user.code == cleaned) {
            user.on = true;
            if (user.desc.empty())
                user.desc = name;
            known = true;
            break;
        }
    if (!known)
        users.push_back({name, cleaned, true});
    saveUserCheats(state, users, oldCount);
    touch();
    apply();
    return true;
}

void CheatManager::removeUser(size_t index)
{
    if (index >= users.size())
        return;
    const size_t oldCount = users.size();
    users.erase(users.begin() + (std::ptrdiff_t)index);
    saveUserCheats(state, users, oldCount);
    touch();
    apply();
}

void CheatManager::setUserEnabled(size_t index, bool on)
{
    if (index >= users.size())
        return;
    users[index].on = on;
    state.set(cheatStateUserKey(index, "on"), on ? "1" : "0");
    touch();
    apply();
}

bool CheatManager::applyUserOnce(size_t index)
{
    if (!hasGame() || isBlocked() || index >= users.size() || !canApplyCheatOnce(users[index].code))
        return false;
    users[index].on = false;
    state.set(cheatStateUserKey(index, "on"), "0");
    touch();
    applyWithOnce(users[index].code);
    return true;
}

}  // namespace cx
