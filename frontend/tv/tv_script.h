// TV scripts: a text file of timed steps (keys, a virtual gamepad's buttons
// and sticks, mouse moves, focus changes, commands, settings and checks of
// the application's state) replayed through the application's own event
// path, headless or in the window. This header holds the script's lines and
// their reader, the state of a running script and the helpers the verbs and
// the expectations share; the App's methods are in tv_script*.cpp.
#pragma once

#include "input/remap.h"
#include "shell/app.h"

#include <SDL3/SDL_joystick.h>

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace cx {

// How long the library may take to finish scanning before a script's wait
// for it fails with this message.
constexpr uint64_t kTvScriptLibraryWaitMs = 120000;
constexpr const char *kTvScriptLibraryLate = "wait library: the library did not finish scanning in 120 s";

// One step of a script: its physical line in the file (from 1, comment and
// empty lines counted), its time in ms from the script's start and its
// words, the verb first.
struct TvScriptLine {
    uint32_t number = 0;
    uint64_t time = 0;
    std::vector<std::string> words;
};

// Reads a script: "#" starts a comment, a line without words is skipped,
// the first word is the time (decimal digits only, within 64 bits), which
// never decreases, and a verb follows it. False with the first error
// ("line N: 'W' is not a time in ms", "line N: time goes backwards",
// "line N: no verb"); lines read before it stay in `lines`.
bool parseTvScript(std::istream &in, std::vector<TvScriptLine> &lines, std::string &error);

// The state of a running script, held by the App while it runs.
struct App::TvScriptRun {
    std::vector<TvScriptLine> lines;
    uint64_t next = 0;          // index of the next line to run
    bool windowed = false;
    SDL_Joystick *pad = nullptr; // the opened virtual gamepad
    SDL_JoystickID padId = 0;
    uint64_t lastStepTicks = 0; // SDL ticks (ms) when the last line ran, or the script began
    uint64_t lastLineTime = 0;  // time of the last line run
    uint32_t expects = 0;       // expect lines run
    float mouse[2] = {0.0f, 0.0f}; // the last pointer position a mouse step sent
    bool mouseSeen = false;
    bool waitingLibrary = false;
    uint64_t waitStart = 0;     // SDL ticks when the library wait began
    std::string pendingShot;    // taken at the end of this frame; empty for none
    uint32_t shotLine = 0;
    // The path of the last load's drop event: SDL keeps only the pointer,
    // which must stay valid until the drain has handled the event.
    std::string dropPath;

    // "tv" in a window, "headless" otherwise: the start of every FAIL line.
    const char *prefix() const { return windowed ? "tv" : "headless"; }
};

// Lets the application settle after a scripted step: the TV half of the
// input step (with the current SDL ticks) and, before it, every pending
// SDL event through App::handleEvent.
void tvScriptInputFrame(App &app);

// "help" and "tvmenu" as the controls of that name; false for any other.
bool tvScriptCtlByName(const std::string &name, Ctl &ctl);

// Runs one step's verb; false with the failure message. The expectations
// run through tvScriptExpect.
bool tvScriptVerb(App &app, App::TvScriptRun &run, const TvScriptLine &line, std::string &failure);
bool tvScriptExpect(App &app, App::TvScriptRun &run, const TvScriptLine &line, std::string &failure);

}  // namespace cx
