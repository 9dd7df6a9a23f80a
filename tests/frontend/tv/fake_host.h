// A TV host for the tests of the shell and its screens: every one of the 47
// operations records its call (its name, then its arguments, one text per
// call) and answers from a public field the test sets. Queries are recorded
// too, so count() tells how often a screen asked. Pad mappings fall back to
// the host's defaults for buttons and axes the test did not map.
#pragma once

#include "tv/host.h"

#include <map>
#include <string>
#include <vector>

namespace tvtest {

// Each override first records its call through note and then answers from, or acts on, the public
// fields below; the pad methods defer to cx::tv::Host for what the maps leave out.
class FakeHost : public cx::tv::Host
{
public:
    using Intent = cx::tv::Intent;

    // The comma operator runs note first and then yields the field, so one line both records and
    // answers.
    double now() const override { return note("now"), nowValue; }
    bool gameLoaded() const override { return note("gameLoaded"), loaded; }
    std::string gameTitle() const override { return note("gameTitle"), title; }
    // why is filled whether or not the pause is granted, and paused turns on only when pauseResult
    // is true.
    bool menuPause(std::string &why) override
    {
        note("menuPause");
        why = pauseWhy;
        if (pauseResult)
            paused = true;
        return pauseResult;
    }
    // paused is cleared even when no pause was granted.
    void menuResume() override
    {
        note("menuResume");
        paused = false;
    }
    bool netplayActive() const override { return note("netplayActive"), netplay; }
    bool menuRunsOn() const override { return note("menuRunsOn"), runsOn; }
    bool canLoadState() const override { return note("canLoadState"), canLoad; }
    std::vector<cx::tv::SlotInfo> slots() override { return note("slots"), slotList; }
    // The slot goes into the text, so count("saveState") counts every slot while an exact text
    // checks one.
    bool saveState(int slot) override { return note("saveState " + std::to_string(slot)), saveResult; }
    bool loadState(int slot) override { return note("loadState " + std::to_string(slot)), loadResult; }
    bool reset() override { return note("reset"), resetResult; }
    // With closeUnloads false the game stays loaded, and gameLoaded goes on answering true.
    void closeGame() override
    {
        note("closeGame");
        if (closeUnloads)
            loaded = false;
    }
    void showControlsOverlay() override { note("showControlsOverlay"); }
    void armReleaseGuard() override { note("armReleaseGuard"); }
    void clearHolds() override { note("clearHolds"); }
    void toast(const std::string &text) override { note("toast " + text); }
    // The intent is recorded as its integer value; an intent without an entry in glyphs gives an
    // empty string.
    std::string glyph(Intent intent) const override
    {
        note("glyph " + std::to_string((int)intent));
        const auto it = glyphs.find(intent);
        return it == glyphs.end() ? std::string() : it->second;
    }
    std::string menuKeyText() const override { return note("menuKeyText"), menuKey; }
    // The pad number is recorded but not used in the lookup, so buttonMap applies to every pad; an
    // unmapped button takes the base class's answer.
    Intent padIntent(unsigned pad, int button) const override
    {
        note("padIntent " + std::to_string(pad) + " " + std::to_string(button));
        const auto it = buttonMap.find(button);
        return it == buttonMap.end() ? Host::padIntent(pad, button) : it->second;
    }
    Intent padTriggerIntent(unsigned pad, int axis) const override
    {
        note("padTriggerIntent " + std::to_string(pad) + " " + std::to_string(axis));
        const auto it = triggerMap.find(axis);
        return it == triggerMap.end() ? Host::padTriggerIntent(pad, axis) : it->second;
    }
    bool tvActive() const override { return note("tvActive"), tv; }
    bool tvAvailable() const override { return note("tvAvailable"), tvAvail; }
    // The request is recorded even when tvAvail is false, but tv only follows it when the TV is
    // available.
    void setTvActive(bool on) override
    {
        note(std::string("setTvActive ") + (on ? "1" : "0"));
        if (tvAvail)
            tv = on;
    }
    std::string clockText() const override { return note("clockText"), clock; }
    std::string raStatus() const override { return note("raStatus"), ra; }
    bool desktopWindowOpen() const override { return note("desktopWindowOpen"), desktopOpen; }
    bool libraryScanning() const override { return note("libraryScanning"), scanning; }
    // A list with no entry in gameLists gives no games; the list is recorded as its integer value.
    std::vector<cx::tv::GameRef> games(cx::tv::List list) override
    {
        note("games " + std::to_string((int)list));
        const auto it = gameLists.find(list);
        return it == gameLists.end() ? std::vector<cx::tv::GameRef>() : it->second;
    }
    bool hasGames() const override { return note("hasGames"), anyGames; }
    cx::tv::Image art(const cx::tv::GameRef &game) override { return note("art " + game.path), artImage; }
    std::vector<cx::tv::StateRef> states(const cx::tv::GameRef &game) override
    {
        return note("states " + game.path), stateList;
    }
    cx::tv::Image stateThumb(const cx::tv::GameRef &game, const cx::tv::StateRef &state) override
    {
        return note("stateThumb " + game.path + " " + std::to_string(state.slot)), thumbImage;
    }
    // launch and launchState both answer from launchResult.
    bool launch(const cx::tv::GameRef &game) override { return note("launch " + game.path), launchResult; }
    bool launchState(const cx::tv::GameRef &game, const cx::tv::StateRef &state) override
    {
        return note("launchState " + game.path + " " + std::to_string(state.slot)), launchResult;
    }
    // Answers from favorites alone: setFavorite records its call but does not change that list, so
    // a test sees the answers it set.
    bool isFavorite(const cx::tv::GameRef &game) override
    {
        note("isFavorite " + game.path);
        for (const std::string &path : favorites)
            if (path == game.path)
                return true;
        return false;
    }
    void setFavorite(const cx::tv::GameRef &game, bool on) override
    {
        note("setFavorite " + game.path + (on ? " 1" : " 0"));
    }
    std::vector<cx::tv::SettingRow> settingRows() override { return note("settingRows"), settings; }
    // Only recorded; settingRows goes on returning settings as the test set them.
    void setSetting(const std::string &key, int index) override
    {
        note("setSetting " + key + " " + std::to_string(index));
    }
    void openMoreSettings() override { note("openMoreSettings"); }
    cx::tv::AchHeader achHeader() override { return note("achHeader"), header; }
    std::vector<cx::tv::AchItem> achItems() override { return note("achItems"), achievementItems; }
    std::vector<cx::tv::AchGame> achGames() override { return note("achGames"), achievementGames; }
    cx::tv::Image achImage(const std::string &url) override { return note("achImage " + url), badge; }
    void achPlay(unsigned gameId) override { note("achPlay " + std::to_string(gameId)); }
    unsigned achGameId(const cx::tv::GameRef &game) override { return note("achGameId " + game.path), gameId; }
    std::vector<cx::tv::ToggleRow> overlayRows() override { return note("overlayRows"), overlays; }
    void toggleOverlay(const std::string &key) override { note("toggleOverlay " + key); }

    // The calls whose text is the name or begins with the name and a space.
    int count(const std::string &name) const
    {
        int n = 0;
        // The space after the name keeps count("states") from taking "stateThumb ..." calls, while
        // count("saveState 2") matches that one call exactly.
        for (const std::string &c : calls)
            if (c == name || c.rfind(name + " ", 0) == 0)
                n++;
        return n;
    }
    // The actions that change a setting or open the desktop settings.
    std::vector<std::string> settingChanges() const
    {
        // Filters actions(), so only calls outside the query list can appear here.
        std::vector<std::string> out;
        for (const std::string &a : actions())
            if (a.rfind("setSetting ", 0) == 0 || a == "openMoreSettings")
                out.push_back(a);
        return out;
    }
    // The recorded actions: the calls that are not plain queries, in order.
    std::vector<std::string> actions() const
    {
        // Names of the calls that only read; any recorded name missing here counts as an action,
        // so menuPause, menuResume, closeGame, toast, setTvActive and the launch and setting calls
        // all stay actions.
        static const char *const queries[] = {
            "now", "gameLoaded", "gameTitle", "netplayActive", "menuRunsOn", "canLoadState", "slots", "glyph",
            "padIntent", "padTriggerIntent", "tvActive", "tvAvailable", "clockText", "raStatus",
            "desktopWindowOpen", "libraryScanning", "games", "hasGames", "art", "states", "stateThumb",
            "isFavorite", "settingRows", "achHeader", "achItems", "achGames", "achImage", "achGameId",
            "overlayRows", "menuKeyText"};
        std::vector<std::string> out;
        for (const std::string &c : calls) {
            // The name is the text up to the first space; for a call without arguments find gives
            // npos and substr keeps the whole text.
            const std::string name = c.substr(0, c.find(' '));
            bool query = false;
            // A linear scan of the list; any match marks the call as a query.
            for (const char *q : queries)
                query = query || name == q;
            if (!query)
                out.push_back(c);
        }
        return out;
    }

    // Mutable so the const query overrides can still record; each call's text is appended in
    // order, and the fixture itself never clears it.
    mutable std::vector<std::string> calls;

    // Fields the overrides answer from, set by the test; the defaults let a save, load, reset,
    // launch and pause succeed.
    double nowValue = 0.0;
    bool loaded = false;
    std::string title;
    bool pauseResult = true;
    std::string pauseWhy;
    bool paused = false; // menuPause agreed and no menuResume since
    bool netplay = false;
    bool runsOn = false;
    bool canLoad = true;
    std::vector<cx::tv::SlotInfo> slotList;
    bool saveResult = true;
    bool loadResult = true;
    bool resetResult = true;
    // Default true: closeGame unloads unless a test turns this off.
    bool closeUnloads = true;
    std::map<Intent, std::string> glyphs;
    std::string menuKey;  // menuKeyText
    std::map<int, Intent> buttonMap;
    std::map<int, Intent> triggerMap;
    bool tv = false;
    // Default true, so setTvActive takes effect unless the test makes the TV unavailable.
    bool tvAvail = true;
    std::string clock;
    std::string ra;
    bool desktopOpen = false;
    bool scanning = false;
    std::map<cx::tv::List, std::vector<cx::tv::GameRef>> gameLists;
    bool anyGames = false;
    cx::tv::Image artImage;
    std::vector<cx::tv::StateRef> stateList;
    cx::tv::Image thumbImage;
    bool launchResult = true;
    // Paths isFavorite reports as favourites, compared exactly.
    std::vector<std::string> favorites;
    std::vector<cx::tv::SettingRow> settings;
    cx::tv::AchHeader header;
    std::vector<cx::tv::AchItem> achievementItems;
    std::vector<cx::tv::AchGame> achievementGames;
    cx::tv::Image badge;
    unsigned gameId = 0;
    std::vector<cx::tv::ToggleRow> overlays;

private:
    // const because calls is mutable, which lets the const overrides record.
    void note(const std::string &call) const { calls.push_back(call); }
};

}  // namespace tvtest
