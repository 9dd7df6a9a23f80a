// The TV script runner's reading, start, scheduling and end: the script file
// becomes lines, a virtual gamepad is attached as the only pad the
// application reads, and each line runs when its time difference to the
// previous line has passed since that line actually ran.
#include "tv/tv_script.h"

#include "shell/cli.h"

#include <SDL3/SDL.h>

#include <stdio.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cx {

namespace {

const char kScriptPadName[] = "Corvane test pad";
constexpr int kScriptPadAxes = 6;
// tvScriptBegin refuses the pad unless, once opened, it reports a MISC1 (Share) button.
constexpr int kScriptPadButtons = 26;

// The whole word as a decimal number of milliseconds: digits only (strtoull
// would take a sign, and a minus would wrap around) and within 64 bits.
bool scriptReadTime(const std::string &word, uint64_t &time)
{
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    time = strtoull(word.c_str(), nullptr, 10);
    // errno is cleared first so that only this conversion's overflow counts; a word of twenty
    // nines is past 64 bits and fails.
    return errno != ERANGE;
}

void scriptPrintFailure(const App::TvScriptRun &run, uint32_t line, const std::string &message)
{
    fprintf(stderr, "%s: FAIL tv script line %u: %s\n", run.prefix(), line, message.c_str());
}

}  // namespace

bool parseTvScript(std::istream &in, std::vector<TvScriptLine> &lines, std::string &error)
{
    std::string text;
    uint32_t number = 0;
    uint64_t previous = 0;
    while (std::getline(in, text)) {
        ++number;
        // Everything from the first # on is dropped, so a # inside a word cuts the line there too.
        const size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.resize(hash);
        std::istringstream split(text);
        TvScriptLine line;
        line.number = number;
        std::string first;
        // A line left blank still advances number, so later errors name the file's physical line.
        if (!(split >> first))
            continue;
        const std::string where = "line " + std::to_string(number);
        if (!scriptReadTime(first, line.time)) {
            error = where + ": '" + first + "' is not a time in ms";
            return false;
        }
        // Equal times are allowed: two lines at 500 run back to back within one step.
        if (line.time < previous) {
            error = where + ": time goes backwards";
            return false;
        }
        for (std::string word; split >> word;)
            line.words.push_back(word);
        if (line.words.empty()) {
            error = where + ": no verb";
            return false;
        }
        previous = line.time;
        lines.push_back(std::move(line));
    }
    return true;
}

void tvScriptInputFrame(App &app)
{
    app.tvScriptDrain();
    tvInputFrame(app, SDL_GetTicks());
}

bool tvScriptCtlByName(const std::string &name, Ctl &ctl)
{
    if (name == "help")
        ctl = Ctl::Help;
    else if (name == "tvmenu")
        ctl = Ctl::TvMenu;
    else
        return false;
    return true;
}

void App::tvScriptDrain()
{
    SDL_Event event;
    // Every queued event, including those a step has just pushed, reaches handleEvent before
    // control returns.
    while (SDL_PollEvent(&event))
        handleEvent(event, headless);
}

bool App::tvScriptBegin(const CliArgs &args, bool windowed)
{
    auto run = std::make_shared<TvScriptRun>();
    run->windowed = windowed;
    // Returns false so that each failure can be written as return startFailed(...).
    auto startFailed = [&](const std::string &error) {
        fprintf(stderr, "%s: FAIL tv script: %s\n", run->prefix(), error.c_str());
        return false;
    };

    std::ifstream file(args.tvTestScript, std::ios::binary);
    if (!file)
        return startFailed("cannot read " + args.tvTestScript);
    std::string error;
    if (!parseTvScript(file, run->lines, error))
        return startFailed(error);

    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = kScriptPadAxes;
    desc.nbuttons = kScriptPadButtons;
    desc.name = kScriptPadName;
    run->padId = SDL_AttachVirtualJoystick(&desc);
    if (run->padId == 0)
        return startFailed(std::string("no virtual gamepad here: ") + SDL_GetError());
    run->pad = SDL_OpenJoystick(run->padId);
    // Stored before the checks below so that the failure path's tvScriptEnd finds the pad to close
    // and detach.
    tvScriptRun = run;

    // The input manager opens the new pad; then it reads this pad only.
    tvScriptDrain();
    int count = 0;
    SDL_JoystickID *gamepads = SDL_GetGamepads(&count);
    bool listed = false;
    for (int i = 0; gamepads && i < count && !listed; ++i)
        if (gamepads[i] == run->padId) {
            listed = true;
            // The filter takes the pad's position in SDL's gamepad list counted from 1: a pad
            // listed third gives 3.
            input.setPadFilter(i + 1);
        }
    SDL_free(gamepads);
    const std::vector<SDL_Gamepad *> handles = input.padHandles();
    // After the filter exactly one pad handle must remain, and it must have MISC1.
    if (!listed || !run->pad || handles.size() != 1 || !SDL_GamepadHasButton(handles[0], SDL_GAMEPAD_BUTTON_MISC1)) {
        startFailed("the virtual gamepad did not open as a pad with a Share button");
        tvScriptEnd();
        return false;
    }
    // The first line's delay counts from here; the headless runner stamps it again after the
    // library scan.
    run->lastStepTicks = SDL_GetTicks();
    return true;
}

// Runs every line whose time has come. It returns 0 when it must be called again later, 1 when no
// line is left or no script runs, and 2 after a failure in a headless run; in a window, failures
// are only printed.
int App::tvScriptStep()
{
    // The run stays alive through the steps even if one of them ends it.
    const std::shared_ptr<TvScriptRun> run = tvScriptRun;
    if (!run)
        return 1;
    for (;;) {
        if (run->next >= run->lines.size())
            return 1;
        const uint64_t now = SDL_GetTicks();
        // While a library wait holds, no line runs until the scan has ended with entries or 120 s
        // have passed; a late scan is reported on the wait's line, next - 1, and the script goes
        // on.
        if (run->waitingLibrary) {
            if (library.scanning.load() || library.entries.empty()) {
                if (now - run->waitStart < kTvScriptLibraryWaitMs)
                    return 0;
                scriptPrintFailure(*run, run->lines[run->next - 1].number, kTvScriptLibraryLate);
            }
            run->waitingLibrary = false;
            // The next delay counts from the end of the wait, not from when the wait line ran.
            run->lastStepTicks = now;
        }
        const TvScriptLine &line = run->lines[run->next];
        // Measured from when the previous line ran, without an overflow for
        // far-off times.
        if (now - run->lastStepTicks < line.time - run->lastLineTime)
            return 0;
        // Advanced before the step runs, so the wait check above finds the wait's own line at next
        // - 1.
        ++run->next;
        run->lastStepTicks = now;
        run->lastLineTime = line.time;
        std::string failure;
        // Only a first word of expect goes to tvScriptExpect; every other word is tried as a verb.
        const bool passed = line.words[0] == "expect" ? tvScriptExpect(*this, *run, line, failure)
                                                      : tvScriptVerb(*this, *run, line, failure);
        if (!passed) {
            scriptPrintFailure(*run, line.number, failure);
            if (!run->windowed)
                return 2;
        }
    }
}

void App::tvScriptFrameEnd()
{
    if (!tvScriptRun || tvScriptRun->pendingShot.empty())
        return;
    const std::string path = tvScriptRun->pendingShot;
    // Cleared before saving so that each queued shot is attempted once.
    tvScriptRun->pendingShot.clear();
    saveWindowScreenshot(path);
    SDL_PathInfo info;
    // The shot counts as written when the path exists afterwards.
    if (SDL_GetPathInfo(path.c_str(), &info))
        fprintf(stderr, "tv script: shot %s\n", path.c_str());
    else
        fprintf(stderr, "tv: FAIL tv script line %u: shot wrote no file at %s\n", tvScriptRun->shotLine, path.c_str());
}

void App::tvScriptEnd()
{
    if (!tvScriptRun)
        return;
    if (tvScriptRun->pad)
        SDL_CloseJoystick(tvScriptRun->pad);
    SDL_DetachVirtualJoystick(tvScriptRun->padId);
    // The drain handles the events raised by the close and the detach while the run still exists.
    tvScriptDrain();
    tvScriptRun.reset();
}

}  // namespace cx
