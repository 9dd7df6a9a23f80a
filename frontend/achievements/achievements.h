// The RetroAchievements client. Not in this build yet: no user signs in, no
// game is identified, hardcore rules apply only when a test switches them on
// and pausing is always allowed; a headless run that expects achievement
// results fails.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace cx {

class App;
struct CliArgs;

class Achievements
{
public:
    void init(App &app, const CliArgs &args);
    void shutdown();
    bool hardcoreNextGame() const;
    // The client exists: achievements are enabled and started in this run.
    bool clientExists() const;
    void pump();
    // False with the reason when hardcore rules refuse a pause now.
    bool allowPause(std::string &reason);
    void emuFrame();
    void afterFrame();
    bool hardcoreActive() const;
    void onContentLoaded();
    void onContentClosed();
    void onReset();
    void onStateSaved(const std::string &statePath);
    void onStateLoaded(const std::string &statePath);
    void onDiscChanged();
    void headlessFrame(uint32_t frame);
    // True when the --ra-expect-* expectations hold (true when none given).
    bool headlessCheck(const CliArgs &args);

    // What hardcoreActive answers until the client exists: off unless a
    // test switches hardcore mode on.
    std::atomic<bool> placeholderHardcore{false};

    // The desktop's side of the client: its windows and wanted settings.
    // Until the client exists nobody is signed in, signing out has nothing
    // to end, and the setters keep the wanted value only.
    bool signedIn() const;
    void logout();
    void setEnabled(bool on);
    void setHardcoreWanted(bool on);
    void setUnofficialWanted(bool on);
    bool signInWindowOpen = false; // the sign-in window is asked for
    bool listWindowOpen = false;   // the achievements window is asked for
    bool enabled = false;          // ra.enabled
    bool hardcoreWanted = false;   // ra.hardcore
    bool unofficialWanted = false; // ra.unofficial
};

}  // namespace cx
