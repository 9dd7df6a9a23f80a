// How TV mode reaches the application: one abstract host that answers every
// question a TV screen, the shell or the in-game menu asks (is a game loaded,
// which games are favourites, which settings exist) and carries out every
// action they take (save slot 3, launch this game, change this setting), and
// the plain records that cross it. The application implements it once
// (app_host.h); tests put a double of their own in its place. UI thread only.
#pragma once

#include "tv/intent.h"
#include "tv/tv_settings_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx {
namespace tv {

// Which games `Host::games` lists.
enum class List : int32_t {
    All = 0,       // every library entry but BIOS files, in the library's order
    Favorites = 1, // the favourites, in the order they are kept
    Recent = 2,    // recently played, in the order they are kept
    Disc = 3,      // every Jaguar CD entry, in the library's order
};

// A game as TV mode sees it. Its path is its identity everywhere in TV mode.
struct GameRef {
    std::string path;   // the library entry's file
    std::string title;  // the DAT name when identified, else made from the file name
    std::string region; // of the DAT match; empty when none
    bool disc = false;  // a Jaguar CD game
    int32_t index = -1; // position in the library's entry list when made: a hint the host checks against path
};

// One save state of a game.
struct StateRef {
    int32_t slot = 0;  // -1 the automatic state
    int64_t time = 0;  // the file's modification time, seconds since the Unix epoch
    std::string file;  // the content the state was saved from (a playlist's disc image)
};

// One numbered slot of the running game.
struct SlotInfo {
    int32_t slot = 0;     // 0 to 9
    bool exists = false;  // a game is loaded and the slot holds a state
    int64_t time = 0;     // SDL time (ns since the Unix epoch); 0 when empty or unknown
    uint32_t thumb = 0;   // thumbnail texture; 0 when none
    int32_t thumbW = 0;
    int32_t thumbH = 0;
};

// A picture ready for drawing; all zero when there is none (missing or
// failed). While `loading`, show a placeholder and ask again later.
struct Image {
    uint32_t texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool loading = false;
};

// The running game's achievements summary. Texts are empty and numbers 0
// unless signedIn, available and hasGame all hold.
struct AchHeader {
    bool signedIn = false;
    bool available = false; // the achievements client exists in this run
    bool hasGame = false;   // the running game was identified
    std::string title;
    std::string mode;       // "Hardcore", "Softcore" or "Softcore (hardcore is paused: ...)"
    std::string iconUrl;
    uint32_t unlocked = 0;
    uint32_t total = 0;
};

// One line of the running game's achievements list.
struct AchItem {
    int32_t kind = 0; // 0 an achievement, 1 a live leaderboard tracker
    uint32_t id = 0;
    std::string title;       // a tracker's current display text
    std::string description; // empty for a tracker
    std::string status;      // empty for a tracker
    int32_t points = 0;
    bool unlocked = false;
    std::string imageUrl;    // the badge that fits the lock state
};

// One game of the achievements games list.
struct AchGame {
    uint32_t id = 0;
    std::string title;
    std::string iconUrl;
    int32_t total = 0;
    int32_t unlocked = 0;        // the larger of the any-mode and the hardcore count
    bool progressKnown = false;  // the user's progress has been fetched
    bool inLibrary = false;      // matched to a library entry: achPlay can start it
};

// One row of the Overlays screen.
struct ToggleRow {
    std::string key;   // "fps", "keypad", "controls" or "tool:" + a debugger tool id
    std::string label;
    bool on = false;
    bool enabled = true;
    std::string note;  // why the row cannot be toggled; empty while enabled
};

class Host
{
public:
    virtual ~Host() = default;

    // Seconds: the clock of every TV animation.
    virtual double now() const = 0;
    virtual bool gameLoaded() const = 0;
    virtual std::string gameTitle() const = 0;
    // Before the in-game menu opens; false keeps it closed and `why` says why.
    virtual bool menuPause(std::string &why) = 0;
    virtual void menuResume() = 0;
    // Link play is on: the menu does not pause the game.
    virtual bool netplayActive() const = 0;
    // The menu opened without pausing the game.
    virtual bool menuRunsOn() const { return false; }
    virtual bool canLoadState() const = 0;
    // Slots 0 to 9 of the running game, in order.
    virtual std::vector<SlotInfo> slots() = 0;
    virtual bool saveState(int slot) = 0;
    virtual bool loadState(int slot) = 0;
    virtual bool reset() = 0;
    virtual void closeGame() = 0;
    virtual void showControlsOverlay() = 0;
    virtual void armReleaseGuard() = 0;
    virtual void clearHolds() = 0;
    virtual void toast(const std::string &text) = 0;
    // The key or pad button that makes the intent; empty when none does.
    virtual std::string glyph(Intent intent) const = 0;
    // The key (or, after pad input, the pad binding) that opens and closes
    // the in-game menu; empty when none does.
    virtual std::string menuKeyText() const { return {}; }
    virtual Intent padIntent(unsigned pad, int button) const;
    // The left trigger pages back, the right one forward.
    virtual Intent padTriggerIntent(unsigned pad, int axis) const;
    virtual bool tvActive() const = 0;
    // The TV-mode setting is not Off.
    virtual bool tvAvailable() const = 0;
    virtual void setTvActive(bool on) = 0;
    virtual std::string clockText() const = 0;
    virtual std::string raStatus() const = 0;
    // A desktop window or popup is open over TV mode and has the input.
    virtual bool desktopWindowOpen() const = 0;
    virtual bool libraryScanning() const = 0;
    virtual std::vector<GameRef> games(List list) = 0;
    virtual bool hasGames() const = 0;
    virtual Image art(const GameRef &game) = 0;
    virtual std::vector<StateRef> states(const GameRef &game) = 0;
    virtual Image stateThumb(const GameRef &game, const StateRef &state) = 0;
    virtual bool launch(const GameRef &game) = 0;
    virtual bool launchState(const GameRef &game, const StateRef &state) = 0;
    virtual bool isFavorite(const GameRef &game) = 0;
    virtual void setFavorite(const GameRef &game, bool on) = 0;
    virtual std::vector<SettingRow> settingRows() = 0;
    // Chooses the row's choice `index`.
    virtual void setSetting(const std::string &key, int index) = 0;
    // The desktop Settings window over TV mode.
    virtual void openMoreSettings() = 0;
    virtual AchHeader achHeader() = 0;
    virtual std::vector<AchItem> achItems() = 0;
    virtual std::vector<AchGame> achGames() = 0;
    virtual Image achImage(const std::string &url) = 0;
    virtual void achPlay(unsigned gameId) = 0;
    // The achievements game id of a library game; 0 when unknown.
    virtual unsigned achGameId(const GameRef &game) = 0;
    virtual std::vector<ToggleRow> overlayRows() = 0;
    virtual void toggleOverlay(const std::string &key) = 0;
};

}  // namespace tv
}  // namespace cx
