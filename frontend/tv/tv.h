// TV mode: the full-screen interface for a gamepad, its first-use hint and
// text scale, and the host adapter through which it reaches the application.
// The shell and its screens are not in this build yet: TV mode turns on and
// off (tv_mode.h) but its shell owns no input and draws nothing.
#pragma once

#include "tv/tv_mode.h"

#include <SDL3/SDL_events.h>

#include <cstdint>
#include <string>

struct ImVec2;

namespace cx {

class App;

namespace tv {

// The one-time hint that tells a gamepad user how to enter TV mode: the
// texts that are not empty, first before second, joined with " or ", with
// the platform shortcut (Ctrl+Shift+T, Cmd+Shift+T on a Mac) added when
// fewer than two are given: "Press F4 or Ctrl+Shift+T for TV mode".
std::string firstUseHint(const std::string &first, const std::string &second, bool mac);
// How much TV body text is enlarged over a base font size for a window
// height: the larger of 1 and (height / 1080 x 30) / base, with a target of
// 30 for a height that is not positive; 1 for a base that is not positive.
// It never shrinks text.
float bodyFontScale(float base, float height);

// How TV mode reaches the application.
class Host
{
public:
    virtual ~Host() = default;
    // Link play is on: the TV menu does not pause the game.
    virtual bool netplayActive() const = 0;
};

// The Host over the application.
class AppHost : public Host
{
public:
    explicit AppHost(App &app) : app(app) {}
    bool netplayActive() const override;
    // Tracks whether the last input came from a gamepad: a button press or
    // an axis beyond 16000 either way sets the flag and makes that pad the
    // input manager's lastPadId; a key press clears the flag.
    void noteInput(const SDL_Event &event);

    App &app;
    bool lastInputPad = false;
};

class Shell
{
public:
    explicit Shell(Host &host) : host(host) {}
    bool ownsInput() const;
    bool handleEvent(const SDL_Event &event, uint64_t ticks);
    bool backAtRoot() const;
    void openLibrary();
    void openSettings();
    void closeMenu();
    // Opens the in-game menu when closed, closes it when open.
    void toggleMenu();
    // Whether a binding capture runs (the shell then leaves the pad alone).
    void noteCapture(bool capturing);
    // One frame of the shell (SDL tick time in milliseconds).
    void frame(uint64_t nowMs);
    // False (with a notice of its own) when the host refuses to pause.
    bool openMenu();
    // The full-screen base layer shows (TV mode on, no game loaded).
    bool baseActive() const;
    // The TV library screen is what TV mode shows now.
    bool showingLibrary() const;
    // Layer 0 the base layer, layer 1 the in-game menu when it is open.
    void draw(int layer, const ImVec2 &pos, const ImVec2 &size);

    Host &host;
    bool menuOpen = false;
};

}  // namespace tv

}  // namespace cx
