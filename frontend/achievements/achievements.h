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
};

}  // namespace cx
