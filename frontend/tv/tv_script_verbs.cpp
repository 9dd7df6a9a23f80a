// The verbs of a TV script: each step reaches the application as a user
// would (SDL events through the App's event path, the virtual gamepad's
// buttons and sticks, native commands) or sets one piece of its state, and
// then lets it settle. A wrong or missing argument fails with the verb's
// own message.
#include "tv/tv_script.h"

#include "desktop/commands.h"
#include "shell/headless.h"
#include "shell/host_reads.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace cx {

namespace {

// The arguments of a step; a missing one reads as "".
const std::string &verbArg(const TvScriptLine &line, size_t index)
{
    // A static empty string keeps the returned reference valid for a missing argument.
    static const std::string none;
    return index < line.words.size() ? line.words[index] : none;
}

bool verbFails(std::string &failure, const std::string &message)
{
    failure = message;
    return false;
}

// "down" 1, "up" 0, "tap" 2; -1 for any other word.
int verbAction(const std::string &word)
{
    if (word == "down")
        return 1;
    if (word == "up")
        return 0;
    if (word == "tap")
        return 2;
    return -1;
}

// The remappable menu intent of that settings word; None for any other.
tv::Intent verbIntentByKey(const std::string &key)
{
    // Walks the kNavIntentCount intents from kNavFirstIntent and returns the first whose settings
    // key matches.
    for (int32_t i = kNavFirstIntent; i < kNavFirstIntent + kNavIntentCount; ++i)
        if (key == navIntentKey((tv::Intent)i))
            return (tv::Intent)i;
    return tv::Intent::None;
}

void verbPushAndSettle(App &app, SDL_Event &event)
{
    // Queued in SDL, then drained and handled at once with a TV input frame, so the next line sees
    // its effect.
    SDL_PushEvent(&event);
    tvScriptInputFrame(app);
}

bool verbLoad(App &app, App::TvScriptRun &run, const std::string &path, std::string &failure)
{
    if (path.empty())
        return verbFails(failure, "load wants a path");
    // A save folder of its own for each load, as the headless runner gives.
    app.paths.savesDir = headlessSavesDir(app.paths.dataDir, app.paths.instance, app.headlessLoads++);
    SDL_CreateDirectory(app.paths.savesDir.c_str());
    app.host.saveFallbackDir.clear();
    run.dropPath = path;
    SDL_Event drop;
    SDL_zero(drop);
    drop.type = SDL_EVENT_DROP_FILE;
    drop.drop.data = run.dropPath.c_str();
    verbPushAndSettle(app, drop);
    const bool loaded = hostGameLoaded(app.host);
    app.host.noteWaitingRead("loadedPath");
    // Being loaded is not enough: the loaded path must equal the script's path made absolute, so a
    // game left from an earlier load fails the step.
    if (!loaded || app.host.loadedPath() != absolutePath(path))
        return verbFails(failure, "could not load " + path);
    return true;
}

bool verbKey(App &app, const std::string &action, const std::string &written, std::string &failure)
{
    std::string name = written;
    SDL_Keymod mod = SDL_KMOD_NONE;
    // Lowercase prefixes peel off in any order and may repeat: ctrl+shift+s and shift+ctrl+s both
    // send s with Ctrl and Shift.
    for (;;) {
        if (name.rfind("ctrl+", 0) == 0) {
            mod |= SDL_KMOD_CTRL;
            name.erase(0, 5);
        } else if (name.rfind("shift+", 0) == 0) {
            mod |= SDL_KMOD_SHIFT;
            name.erase(0, 6);
        } else {
            break;
        }
    }
    // An unknown key fails before the action word is checked, so a line wrong in both reports the
    // key.
    const SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
    if (scancode == SDL_SCANCODE_UNKNOWN)
        return verbFails(failure, "unknown key '" + written + "'");
    const int act = verbAction(action);
    if (act < 0)
        return verbFails(failure, "key wants down|up|tap");
    auto send = [&](bool down) {
        SDL_Event event;
        SDL_zero(event);
        event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        event.key.scancode = scancode;
        // The key code is the scancode's code with no modifier applied; the modifiers travel only
        // in mod.
        event.key.key = SDL_GetKeyFromScancode(scancode, SDL_KMOD_NONE, false);
        event.key.mod = mod;
        event.key.down = down;
        verbPushAndSettle(app, event);
    };
    // down sends only the press, up only the release, and tap both, each settled on its own.
    if (act != 0)
        send(true);
    if (act != 1)
        send(false);
    return true;
}

bool verbPad(App &app, App::TvScriptRun &run, const std::string &action, const std::string &name, std::string &failure)
{
    // Names are SDL's gamepad button strings, such as start or dpup.
    const SDL_GamepadButton button = SDL_GetGamepadButtonFromString(name.c_str());
    if (button == SDL_GAMEPAD_BUTTON_INVALID)
        return verbFails(failure, "unknown pad button '" + name + "'");
    const int act = verbAction(action);
    if (act < 0)
        return verbFails(failure, "pad wants down|up|tap");
    auto set = [&](bool down) {
        // The button enum value doubles as the virtual button index, and SDL_UpdateJoysticks makes
        // the change take effect before the settle.
        SDL_SetJoystickVirtualButton(run.pad, (int)button, down);
        SDL_UpdateJoysticks();
        tvScriptInputFrame(app);
    };
    if (act != 0)
        set(true);
    if (act != 1)
        set(false);
    return true;
}

bool verbAxis(App &app, App::TvScriptRun &run, const std::string &name, const std::string &value, std::string &failure)
{
    const SDL_GamepadAxis which = SDL_GetGamepadAxisFromString(name.c_str());
    if (which == SDL_GAMEPAD_AXIS_INVALID)
        return verbFails(failure, "unknown pad axis '" + name + "'");
    // Held to the axis range: a value past it is a full deflection, not the
    // wrapped low bits.
    const long long read = strtoll(value.c_str(), nullptr, 10);
    // 70000 becomes 32767 and -70000 becomes -32768; a word that is not a number reads as 0, which
    // centres the axis, and the step still passes.
    const long long held = std::max<long long>(std::numeric_limits<int16_t>::min(),
                                               std::min<long long>(std::numeric_limits<int16_t>::max(), read));
    SDL_SetJoystickVirtualAxis(run.pad, (int)which, (int16_t)held);
    SDL_UpdateJoysticks();
    tvScriptInputFrame(app);
    return true;
}

// The whole word as a number; false for an empty word or one with more.
bool verbWholeFloat(const std::string &word, float &out)
{
    if (word.empty())
        return false;
    char *end = nullptr;
    out = strtof(word.c_str(), &end);
    // end must reach the terminator: 12.5 passes, 12px fails.
    return end && *end == '\0';
}

bool verbMouse(App &app, App::TvScriptRun &run, const std::string &xWord, const std::string &yWord, std::string &failure)
{
    float x = 0.0f, y = 0.0f;
    if (!verbWholeFloat(xWord, x) || !verbWholeFloat(yWord, y))
        return verbFails(failure, "mouse wants X Y");
    // In a window, the first move reads the real pointer so that its relative motion starts from
    // there, and the system pointer is warped too; headless, the first move counts from (0, 0).
    if (run.windowed) {
        if (!run.mouseSeen)
            SDL_GetMouseState(&run.mouse[0], &run.mouse[1]);
        if (app.window)
            SDL_WarpMouseInWindow(app.window, x, y);
    }
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_MOUSE_MOTION;
    event.motion.windowID = app.window ? SDL_GetWindowID(app.window) : 0;
    event.motion.x = x;
    event.motion.y = y;
    // Relative motion is measured from the last position sent: a move from (100, 100) to (140,
    // 130) gives 40, 30.
    event.motion.xrel = x - run.mouse[0];
    event.motion.yrel = y - run.mouse[1];
    run.mouse[0] = x;
    run.mouse[1] = y;
    run.mouseSeen = true;
    verbPushAndSettle(app, event);
    return true;
}

bool verbCommand(App &app, const std::string &name, std::string &failure)
{
    struct Named {
        const char *name;
        platform::Cmd cmd;
    };
    static const Named commands[] = {
        {"settings", platform::Cmd::ShowSettings},
        {"bios", platform::Cmd::ShowBiosSettings},
        {"library", platform::Cmd::ToggleLibrary},
        {"tvmode", platform::Cmd::ToggleTvMode},
    };
    // A matching word runs its native command with 0 as the second argument; any other word fails
    // with the list.
    for (const Named &entry : commands)
        if (name == entry.name) {
            app.runNativeCommand(entry.cmd, 0);
            return true;
        }
    return verbFails(failure, "command wants settings|bios|library|tvmode");
}

bool verbCapture(App &app, const std::string &what, std::string &failure)
{
    // nav:KEY starts capturing a navigation binding for the first open pad; any other word must
    // name a control and starts a keyboard capture.
    if (what.rfind("nav:", 0) == 0) {
        const tv::Intent intent = verbIntentByKey(what.substr(4));
        const std::vector<InputManager::PadInfo> pads = app.input.pads();
        if (intent == tv::Intent::None || pads.empty())
            return verbFails(failure, "capture nav: wants a menu intent key (confirm, back, ...) and a pad");
        app.input.beginNavCapture(pads[0].guid, intent);
        return true;
    }
    Ctl ctl;
    if (!tvScriptCtlByName(what, ctl))
        return verbFails(failure, "capture wants help|tvmenu");
    app.input.beginCapture(LayerId{std::string(), DeviceClass::Keyboard, std::string()}, ctl, false, false);
    return true;
}

bool verbNavDefault(App &app, const std::string &key, std::string &failure)
{
    const tv::Intent intent = verbIntentByKey(key);
    const std::vector<InputManager::PadInfo> pads = app.input.pads();
    if (intent == tv::Intent::None || pads.empty())
        return verbFails(failure, "navdefault wants a menu intent key and a pad");
    // Only the first open pad's binding for that intent is reset.
    app.input.resetNavBinding(pads[0].guid, intent);
    return true;
}

bool verbWindowedOnly(const App::TvScriptRun &run, const std::string &verb, std::string &failure)
{
    if (run.windowed)
        return true;
    return verbFails(failure, verb + " is windowed only");
}

}  // namespace

bool tvScriptVerb(App &app, App::TvScriptRun &run, const TvScriptLine &line, std::string &failure)
{
    // Verbs are matched in order; a missing argument reads as "", which most verbs reject with
    // their own message.
    const std::string &verb = line.words[0];
    const std::string &a1 = verbArg(line, 1);
    const std::string &a2 = verbArg(line, 2);
    if (verb == "load")
        return verbLoad(app, run, a1, failure);
    if (verb == "key")
        return verbKey(app, a1, a2, failure);
    if (verb == "pad")
        return verbPad(app, run, a1, a2, failure);
    if (verb == "axis")
        return verbAxis(app, run, a1, a2, failure);
    if (verb == "mouse")
        return verbMouse(app, run, a1, a2, failure);
    if (verb == "focus") {
        if (a1 != "lost" && a1 != "gained")
            return verbFails(failure, "focus wants lost|gained");
        SDL_Event event;
        SDL_zero(event);
        event.type = a1 == "lost" ? SDL_EVENT_WINDOW_FOCUS_LOST : SDL_EVENT_WINDOW_FOCUS_GAINED;
        verbPushAndSettle(app, event);
        return true;
    }
    if (verb == "typing") {
        // Any word other than on, or no word at all, turns typing off.
        app.imguiWantsKeyboard = a1 == "on";
        return true;
    }
    if (verb == "wait") {
        if (!verbWindowedOnly(run, verb, failure))
            return false;
        if (a1 != "library")
            return verbFails(failure, "wait wants library");
        // This only arms the wait; tvScriptStep then holds the following lines until the scan ends
        // or times out.
        run.waitingLibrary = true;
        run.waitStart = SDL_GetTicks();
        return true;
    }
    if (verb == "shot") {
        if (!verbWindowedOnly(run, verb, failure))
            return false;
        if (a1.empty())
            return verbFails(failure, "shot wants a path");
        // Only one shot can be pending; a second shot before the frame ends replaces the first
        // path and line.
        run.pendingShot = a1;
        run.shotLine = line.number;
        return true;
    }
    if (verb == "quit") {
        if (!verbWindowedOnly(run, verb, failure))
            return false;
        // Only a flag is set; later lines that are already due still run in the same step.
        app.quitRequested = true;
        return true;
    }
    if (verb == "command")
        return verbCommand(app, a1, failure);
    if (verb == "tvsetting") {
        // A bad word leaves the setting as it was, and the mode is then not reconfigured.
        if (!tv::settingFromKey(a1, app.settings.tvSetting))
            return verbFails(failure, "tvsetting wants off|manual|auto");
        app.configureTvMode();
        return true;
    }
    if (verb == "fullscreen") {
        if (a1 != "on" && a1 != "off")
            return verbFails(failure, "fullscreen wants on|off");
        app.setFullscreen(a1 == "on");
        return true;
    }
    if (verb == "saveconfig") {
        app.saveConfig();
        return true;
    }
    if (verb == "hardcore-pause") {
        if (a1 != "deny" && a1 != "allow")
            return verbFails(failure, "hardcore-pause wants deny|allow");
        app.forceHardcoreRefusal = a1 == "deny";
        return true;
    }
    if (verb == "settings-group") {
        if (a1.empty())
            return verbFails(failure, "settings-group wants a group key");
        app.tvShell->focus.putItem("settings/rail", a1);
        return true;
    }
    if (verb == "capture")
        return verbCapture(app, a1, failure);
    if (verb == "navdefault")
        return verbNavDefault(app, a1, failure);
    if (verb == "hintreset") {
        // Clears the stored and in-memory hint flags and the toast count, so the first-use hint
        // can show again and toast-count restarts from 0.
        app.config.erase(kTvHintShownKey);
        app.tvHintGiven = false;
        app.toastCount = 0;
        return true;
    }
    return verbFails(failure, "unknown verb '" + verb + "'");
}

}  // namespace cx
