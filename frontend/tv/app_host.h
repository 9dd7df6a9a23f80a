// The TV host over the application: a thin adapter that answers TV mode's
// questions from cx::App and the services it owns at the moment of each
// call (nothing is cached but the custom theme names), and carries out its
// actions through the App's own operations, whose notices report failures.
// The short rules live in app_host.cpp, the game, state, picture and
// achievement data in app_host_data.cpp, the settings catalogue in
// app_host_settings.cpp. UI thread only.
#pragma once

#include "tv/host.h"

#include <SDL3/SDL_events.h>

#include <string>
#include <vector>

namespace cx {

class App;

namespace lib {
struct Entry;
}

namespace tv {

class AppHost : public Host
{
public:
    explicit AppHost(App &app) : app(app) {}

    double now() const override;
    bool gameLoaded() const override;
    std::string gameTitle() const override;
    bool menuPause(std::string &why) override;
    void menuResume() override;
    bool netplayActive() const override;
    bool menuRunsOn() const override;
    bool canLoadState() const override;
    std::vector<SlotInfo> slots() override;
    // On success the slot becomes the App's current slot.
    bool saveState(int slot) override;
    bool loadState(int slot) override;
    bool reset() override;
    void closeGame() override;
    // The controls cheat sheet, kept up until the user hides it.
    void showControlsOverlay() override;
    void armReleaseGuard() override;
    void clearHolds() override;
    // 2.5 s, as a refusal or warning.
    void toast(const std::string &text) override;
    std::string glyph(Intent intent) const override;
    std::string menuKeyText() const override;
    // Through the pad's own navigation profile (a generic one for an
    // unknown pad).
    Intent padIntent(unsigned pad, int button) const override;
    Intent padTriggerIntent(unsigned pad, int axis) const override;
    bool tvActive() const override;
    bool tvAvailable() const override;
    // Refused by TV mode itself while the setting is Off.
    void setTvActive(bool on) override;
    std::string clockText() const override;
    std::string raStatus() const override;
    bool desktopWindowOpen() const override;
    bool libraryScanning() const override;
    std::vector<GameRef> games(List list) override;
    bool hasGames() const override;
    Image art(const GameRef &game) override;
    std::vector<StateRef> states(const GameRef &game) override;
    Image stateThumb(const GameRef &game, const StateRef &state) override;
    bool launch(const GameRef &game) override;
    bool launchState(const GameRef &game, const StateRef &state) override;
    bool isFavorite(const GameRef &game) override;
    void setFavorite(const GameRef &game, bool on) override;
    std::vector<SettingRow> settingRows() override;
    void setSetting(const std::string &key, int index) override;
    void openMoreSettings() override;
    AchHeader achHeader() override;
    std::vector<AchItem> achItems() override;
    std::vector<AchGame> achGames() override;
    Image achImage(const std::string &url) override;
    void achPlay(unsigned gameId) override;
    unsigned achGameId(const GameRef &game) override;
    std::vector<ToggleRow> overlayRows() override;
    void toggleOverlay(const std::string &key) override;

    // Tracks whether the last input came from a gamepad: a button press or
    // an axis beyond 16000 either way sets the flag and makes that pad the
    // input manager's lastPadId; a key press clears the flag.
    void noteInput(const SDL_Event &event);
    // The library entry behind a game; null when it left the library.
    const lib::Entry *entryFor(const GameRef &game) const;
    // The custom theme names, refreshed from the theme store now and then.
    const std::vector<std::string> &themeNames();

    App &app;
    std::vector<std::string> themeCache;
    double themeCacheTime = -100.0; // App::now of the last refresh; the first request refreshes
    bool lastInputPad = false;
};

}  // namespace tv
}  // namespace cx
