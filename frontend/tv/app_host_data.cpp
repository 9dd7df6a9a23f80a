// The TV host's data: games, box art, save states, favourites, launches,
// achievement views, overlay rows and the chrome's texts. Every answer is
// read from the application at the moment of the call and handed back as a
// copy; a GameRef whose file left the library answers empty everywhere.
#include "tv/app_host.h"

#include "achievements/ra_dash.h"
#include "debug/debug_session.h"
#include "input/cheatsheet.h"
#include "input/pad_profile.h"
#include "library/library.h"
#include "shell/app.h"
#include "tv/host_games.h"
#include "tv/host_texts.h"
#include "tv/host_tool_rows.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_time.h>

#include <algorithm>

namespace cx {
namespace tv {

namespace {

// The library's and the achievements cache's picture states: 1 loading,
// 2 ready; anything else is no picture.
Image imageOf(int32_t state, uint32_t texture, int32_t width, int32_t height)
{
    // A default Image has no texture and is not loading, which is what every state other than 1 or
    // 2 returns.
    Image image;
    if (state == 2) {
        image.texture = texture;
        image.width = width;
        image.height = height;
    } else if (state == 1) {
        image.loading = true;
    }
    return image;
}

// The content a state belongs to: the disc the catalogue names for a
// playlist's state, else the entry's own file.
const std::string &stateFileOf(const lib::StateInfo &info, const lib::Entry &entry)
{
    // An empty game field in the catalogue means the state belongs to the entry's own file.
    return info.game.empty() ? entry.file.path : info.game;
}

}  // namespace

std::string AppHost::gameTitle() const
{
    CoreHost &host = app.host;
    // Read directly when no owner thread is set or when already on it. From another thread, the
    // pinned copy is returned and the read is noted as a waiting one.
    if (!host.ownerSet() || host.onOwner())
        return host.displayName;
    host.noteWaitingRead("displayName");
    return host.pinned.displayName;
}

std::string AppHost::glyph(Intent intent) const
{
    // The pad is used only when the last input came from one and that pad can still be found by
    // its ID. Otherwise keyboard glyphs are shown.
    SDL_Gamepad *pad = lastInputPad ? SDL_GetGamepadFromID(app.input.lastPadId) : nullptr;
    if (!pad)
        return keyboardGlyph(intent);
    if (isDirection(intent))
        return "D-pad";
    // Intents without a button glyph give an empty string.
    if (!padGlyphIsButton(intent))
        return {};
    return padButtonLabel(pad, app.input.navProfile(app.input.lastPadId), intent);
}

std::string AppHost::menuKeyText() const
{
    // Shows the pad's binding for the TV menu only while the last input came from a pad that is
    // still present. Otherwise it shows the keyboard key.
    if (lastInputPad && SDL_GetGamepadFromID(app.input.lastPadId))
        return app.input.tvMenuBindingText(app.input.lastPadId);
    return app.input.tvMenuKeyText();
}

std::string AppHost::clockText() const
{
    SDL_Time ticks = 0;
    SDL_DateTime local;
    // A failure to read the time or convert it to local time gives an empty string rather than a
    // wrong clock.
    if (!SDL_GetCurrentTime(&ticks) || !SDL_TimeToDateTime(ticks, &local, true))
        return {};
    SDL_TimeFormat format = SDL_TIME_FORMAT_24HR;
    // The 24-hour format stays the default when the locale preference cannot be read.
    SDL_GetDateTimeLocalePreferences(nullptr, &format);
    return clockTextFor(local.hour, local.minute, format == SDL_TIME_FORMAT_12HR);
}

std::string AppHost::raStatus() const
{
    if (!app.achievements.signedIn())
        return {};
    // The second argument is the hardcore setting the user asked for, read atomically.
    return raStatusLine(app.achievements.userName(), app.achievements.hardcoreWanted.load());
}

std::vector<GameRef> AppHost::games(List list)
{
    return gamesOf(app.library, list);
}

Image AppHost::art(const GameRef &game)
{
    const lib::Entry *entry = entryFor(game);
    if (!entry)
        return {};
    const LibraryService::Art art = app.library.art(*entry);
    return imageOf(art.state, art.texture, art.width, art.height);
}

std::vector<StateRef> AppHost::states(const GameRef &game)
{
    const lib::Entry *entry = entryFor(game);
    // A game that left the library, or has no state catalogue, gives an empty list.
    const lib::StateGame *catalogue = entry ? app.library.statesFor(*entry) : nullptr;
    if (!catalogue)
        return {};
    std::vector<StateRef> out;
    out.reserve(catalogue->states.size());
    for (const lib::StateInfo &info : catalogue->states) {
        StateRef state;
        state.slot = info.slot;
        state.time = info.time;
        // Each state carries the file it belongs to, so a playlist's discs can share slot numbers
        // and still be told apart.
        state.file = stateFileOf(info, *entry);
        out.push_back(std::move(state));
    }
    return out;
}

Image AppHost::stateThumb(const GameRef &game, const StateRef &state)
{
    const lib::Entry *entry = entryFor(game);
    const lib::StateGame *catalogue = entry ? app.library.statesFor(*entry) : nullptr;
    if (!catalogue)
        return {};
    for (const lib::StateInfo &info : catalogue->states) {
        // Matching needs both the slot and the file, because two discs of one playlist can each
        // have the same slot.
        if (info.slot != state.slot || stateFileOf(info, *entry) != state.file)
            continue;
        const LibraryService::Art thumb = app.library.stateThumb(info);
        return imageOf(thumb.state, thumb.texture, thumb.width, thumb.height);
    }
    return {};
}

bool AppHost::launch(const GameRef &game)
{
    const lib::Entry *entry = entryFor(game);
    // Fails without a call when the entry is gone.
    return entry && app.library.launch(*entry, true);
}

bool AppHost::launchState(const GameRef &game, const StateRef &state)
{
    // A state that vanished is still asked for: the application reports it.
    const lib::Entry *entry = entryFor(game);
    // An entry that left the library is not asked for.
    return entry && app.library.launchState(*entry, state.slot, state.file);
}

bool AppHost::isFavorite(const GameRef &game)
{
    const lib::Entry *entry = entryFor(game);
    return entry && app.library.isFavorite(*entry);
}

void AppHost::setFavorite(const GameRef &game, bool on)
{
    if (const lib::Entry *entry = entryFor(game))
        app.library.setFavorite(*entry, on);
}

AchHeader AppHost::achHeader()
{
    Achievements &ach = app.achievements;
    AchHeader header;
    header.available = ach.clientExists();
    header.signedIn = ach.signedIn();
    // The header stops filling early. Fields after the failed check keep their defaults, so a
    // signed-out header has no game, title or counts.
    if (!header.available || !header.signedIn)
        return header;
    const Achievements::Snapshot snapshot = ach.clientSnapshot();
    // A game ID of 0 in the snapshot means no game with achievements is loaded.
    header.hasGame = snapshot.gameId != 0;
    if (!header.hasGame)
        return header;
    header.title = snapshot.gameTitle;
    header.iconUrl = ach.gameIconUrl();
    header.unlocked = snapshot.summary.num_unlocked_achievements;
    header.total = snapshot.summary.num_core_achievements;
    header.mode = achModeText(snapshot.hardcore, ach.hardcoreWanted.load(), ach.blockedSetting);
    return header;
}

std::vector<AchItem> AppHost::achItems()
{
    Achievements &ach = app.achievements;
    // No loaded game means no trackers and no achievements are listed.
    if (ach.clientSnapshot().gameId == 0)
        return {};
    std::vector<AchItem> out;
    // The map keeps the trackers in ascending id order.
    for (const auto &tracker : ach.trackers) {
        AchItem item;
        item.kind = 1;
        item.id = tracker.first;
        item.title = tracker.second;
        out.push_back(std::move(item));
    }
    std::vector<ra::AchRow> rows;
    ach.achievementRows(rows);
    // viewAchievements returns indices into rows, here with no filter, the default order and an
    // empty search.
    for (const uint64_t at : ra::viewAchievements(rows, ra::AchFilter::All, ra::AchSort::Default, std::string())) {
        const ra::AchRow &row = rows[(size_t)at];
        AchItem item;
        item.id = row.id;
        item.title = row.title;
        item.description = row.description;
        item.status = ra::achStatusLine(row);
        item.points = (int32_t)row.points;
        item.unlocked = row.unlockedSoftcore || row.unlockedHardcore;
        // The badge picture follows the unlock, in either mode.
        item.imageUrl = item.unlocked ? row.badgeUrl : row.badgeLockedUrl;
        out.push_back(std::move(item));
    }
    return out;
}

std::vector<AchGame> AppHost::achGames()
{
    Achievements &ach = app.achievements;
    // Called before ach.games is read below.
    ach.gamesTabShown();
    std::vector<AchGame> out;
    for (const uint64_t at : ra::viewGames(ach.games, ra::GameFilter::All, ra::GameSort::Title, std::string())) {
        const ra::GameEntry &entry = ach.games[(size_t)at];
        AchGame game;
        game.id = entry.id;
        game.title = entry.title;
        game.iconUrl = entry.imageUrl;
        game.total = (int32_t)entry.numAchievements;
        // The larger of the softcore and hardcore counts is shown as unlocked.
        game.unlocked = (int32_t)std::max(entry.unlocked, entry.unlockedHardcore);
        game.progressKnown = entry.progressKnown;
        // A negative library index means the game was not matched to a library file.
        game.inLibrary = entry.libraryIndex >= 0;
        out.push_back(std::move(game));
    }
    return out;
}

Image AppHost::achImage(const std::string &url)
{
    if (url.empty())
        return {};
    const ra::ImageCache::Image image = app.achievements.images.get(url, std::string());
    return imageOf((int32_t)image.state, image.texture, image.width, image.height);
}

void AppHost::achPlay(unsigned gameId)
{
    const std::vector<lib::Entry> &entries = app.library.entries;
    for (const ra::GameEntry &game : app.achievements.games) {
        // Skips other IDs and indices that fall outside the current library.
        if (game.id != gameId || game.libraryIndex < 0 || (size_t)game.libraryIndex >= entries.size())
            continue;
        // A match made before the library changed names another file now.
        const lib::Entry &entry = entries[(size_t)game.libraryIndex];
        if (!game.libraryPath.empty() && game.libraryPath != entry.file.path)
            continue;
        // Only the first matching game is launched. If none matches, nothing happens.
        app.library.launch(entry, true);
        return;
    }
}

unsigned AppHost::achGameId(const GameRef &game)
{
    Achievements &ach = app.achievements;
    if (!ach.signedIn())
        return 0;
    const lib::Entry *entry = entryFor(game);
    if (!entry)
        return 0;
    ach.gamesTabShown();
    // entryFor returns a pointer into app.library.entries, so the difference from its start is the
    // entry's index. achievement games store that same index.
    const int32_t index = (int32_t)(entry - app.library.entries.data());
    for (const ra::GameEntry &candidate : ach.games)
        if (candidate.libraryIndex == index && candidate.numAchievements != 0)
            return candidate.id;
    return 0;
}

std::vector<ToggleRow> AppHost::overlayRows()
{
    std::vector<ToggleRow> rows;
    // Three fixed rows come first and the debug tool rows follow. Each key is the one that
    // toggleOverlay accepts.
    rows.push_back({"fps", "Show FPS", app.settings.showFps, true, std::string()});
    rows.push_back({"keypad", "Keypad overlay", app.input.keypadOverlay.open, true, std::string()});
    rows.push_back({"controls", "Controls overlay", app.input.overlayState.shown, true, std::string()});
    appendToolRows(app.debug, rows);
    return rows;
}

void AppHost::toggleOverlay(const std::string &key)
{
    if (key == "fps") {
        app.settings.showFps = !app.settings.showFps;
        // Only the FPS flag is written to the configuration. The keypad and controls toggles are
        // not saved here.
        app.saveConfig();
    } else if (key == "keypad") {
        app.input.keypadOverlay.open = !app.input.keypadOverlay.open;
    } else if (key == "controls") {
        overlayEvent(app.input.overlayState, OverlayEvent::Toggle);
    } else if (key.compare(0, 5, "tool:") == 0) {
        const DebugTool *tool = app.debug.findTool(key.substr(5));
        if (tool && app.debug.toolAllowed(*tool))
            tool->toggle();
    }
}

const lib::Entry *AppHost::entryFor(const GameRef &game) const
{
    // Looks the game up in the current entries on every call, so a game removed since the list was
    // built gives null.
    return findGameEntry(app.library.entries, game);
}

}  // namespace tv
}  // namespace cx
