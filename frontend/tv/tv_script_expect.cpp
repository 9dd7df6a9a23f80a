// The expect step of a TV script: NAME=VALUE compares one named piece of
// the application's state, rendered as text, with VALUE after the
// application has settled; cfg, core-option and kb-bind check a setting, a
// core option and a keyboard binding in forms of their own.
#include "tv/tv_script.h"

#include "input/desktop_nav_app.h"
#include "input/tv_more_settings.h"
#include "shell/host_reads.h"

#include <SDL3/SDL.h>

#include <algorithm>

namespace cx {

namespace {

// Stores the message and returns false, so every check can end with return expectFails(...).
bool expectFails(std::string &failure, const std::string &message)
{
    failure = message;
    return false;
}

std::string expectFlag(bool on)
{
    // Flags compare as the text 1 or 0, as in expect tv=1.
    return on ? "1" : "0";
}

// The shell's menu page by its script word; "" for a value outside them.
std::string expectMenuPageWord(tv::Shell::Page page)
{
    // Indexed by the page's enum value, so the order must follow tv::Shell::Page.
    static const char *const words[] = {"root", "save", "load", "confirm-reset", "confirm-close", "confirm-launch"};
    const int32_t index = (int32_t)page;
    // A negative value, or one of 6 and up, gives the empty text.
    return index >= 0 && index < (int32_t)(sizeof words / sizeof words[0]) ? words[index] : "";
}

// Any of the sixteen joypad buttons of the first port, polled as for a
// presented frame.
bool expectCoreInput(App &app)
{
    // The poll comes first so that the reads see input as it stands after the drain.
    app.input.poll(true, 1);
    for (unsigned id = 0; id < 16; ++id)
        if (app.input.state(0, 1, 0, id) != 0)
            return true;
    return false;
}

bool expectConfig(App &app, const std::string &value, std::string &failure)
{
    // Split at the first colon, so the value may hold colons: a:b:c checks key a for b:c.
    const size_t colon = value.find(':');
    if (colon == std::string::npos)
        return expectFails(failure, "cfg wants KEY:VALUE or KEY:absent");
    std::string key = value.substr(0, colon);
    const std::string want = value.substr(colon + 1);
    const std::string marker = "{padguid}";
    // Only the first {padguid} is replaced, and it takes the GUID of the first open pad.
    const size_t at = key.find(marker);
    if (at != std::string::npos) {
        const std::vector<InputManager::PadInfo> pads = app.input.pads();
        // Fails here rather than testing the key with the marker still in it.
        if (pads.empty())
            return expectFails(failure, "{padguid}: no pad is open");
        key.replace(at, marker.size(), pads[0].guid);
    }
    // A missing key reads as absent, so cfg=KEY:absent passes while the key is unset.
    const std::string actual = app.config.has(key) ? app.config.get(key) : std::string("absent");
    if (actual != want)
        return expectFails(failure, "expected config " + key + "=" + want + ", got " + actual);
    return true;
}

bool expectCoreOption(App &app, const std::string &value, std::string &failure)
{
    const size_t colon = value.find(':');
    if (colon == std::string::npos)
        return expectFails(failure, "core-option wants KEY:VALUE or KEY:absent");
    const std::string key = value.substr(0, colon);
    const std::string want = value.substr(colon + 1);
    const std::string actual = app.host.optionValueFor(key, "absent");
    if (actual != want)
        return expectFails(failure, "expected core option " + key + "=" + want + ", got " + actual);
    return true;
}

// A key binding of the control with that scancode that acts on a press
// (a hold binding does not count).
bool expectKeyBinding(App &app, const std::string &value, std::string &failure)
{
    const size_t colon = value.find(':');
    Ctl ctl;
    // A bad control name and an unknown key name both give the same usage message.
    if (colon == std::string::npos || !tvScriptCtlByName(value.substr(0, colon), ctl))
        return expectFails(failure, "kb-bind wants help|tvmenu:KEY");
    const SDL_Scancode scancode = SDL_GetScancodeFromName(value.substr(colon + 1).c_str());
    if (scancode == SDL_SCANCODE_UNKNOWN)
        return expectFails(failure, "kb-bind wants help|tvmenu:KEY");
    // Indexed by the control's enum value; bindings of other kinds do not count.
    const std::vector<Binding> &bindings = app.input.keyboardProfile.bindings[(size_t)ctl];
    const bool bound = std::any_of(bindings.begin(), bindings.end(), [scancode](const Binding &b) {
        return b.kind == Binding::Key && b.code == (int32_t)scancode && !b.hold;
    });
    if (!bound)
        return expectFails(failure, "the keyboard profile does not bind " + value);
    return true;
}

// The actual value of a plain name; false for a name that is none.
bool expectActualValue(App &app, const std::string &name, std::string &actual)
{
    // Capture-free lambdas convert to these plain function pointers; the lookup scans the table in
    // order and the first equal name wins.
    struct Named {
        const char *name;
        std::string (*read)(App &app);
    };
    // Among the texts to expect, toast gives the newest notice (or the empty text when there is
    // none), menu-slot gives none without a menu screen, and core-input polls the input as it
    // reads.
    static const Named names[] = {
        {"fullscreen", [](App &a) { return expectFlag(a.fullscreen); }},
        {"tv-setting", [](App &a) { return std::string(tv::settingKey(a.settings.tvSetting)); }},
        {"menu-visible", [](App &a) { return expectFlag(a.inWindowMenuBar()); }},
        {"menu-pinned", [](App &a) { return expectFlag(a.menuPinned); }},
        {"menu-open", [](App &a) { return expectFlag(a.tvShell->menuOpen); }},
        {"tv", [](App &a) { return expectFlag(a.tvMode.on); }},
        {"toast", [](App &a) { return a.notices.empty() ? std::string() : a.notices.back().text; }},
        {"toast-count", [](App &a) { return std::to_string(a.toastCount); }},
        {"tv-screen", [](App &a) { return a.tvShell->screenId(); }},
        {"menu-owns-input", [](App &a) { return expectFlag(a.input.suspended); }},
        {"menu-page", [](App &a) { return expectMenuPageWord(a.tvShell->page); }},
        {"menu-slot", [](App &a) { return a.tvShell->menuScreen ? a.tvShell->menuScreenId() : std::string("none"); }},
        {"tv-group", [](App &a) { return a.tvShell->focusGroup(); }},
        {"tv-focus", [](App &a) { return a.tvShell->focusLabel(); }},
        {"tv-owns-input", [](App &a) { return expectFlag(a.tvShell->ownsInput()); }},
        {"settings-open", [](App &a) { return expectFlag(a.settingsWindowOpen); }},
        {"tv-more", [](App &a) { return expectFlag(tvMoreSettingsLive(a)); }},
        {"home-visible",
         [](App &a) { return expectFlag(a.settings.homeLibrary && !hostGameLoaded(a.host) && !a.tvMode.isOn()); }},
        {"library-window", [](App &a) { return expectFlag(a.library.visible); }},
        {"desk-pad", [](App &a) { return expectFlag(deskPadActive(a)); }},
        {"desk-scroll", [](App &a) { return expectFlag(a.deskPad.stick != 0.0f); }},
        {"desk-pending", [](App &a) { return std::to_string(a.deskPad.commands.size()); }},
        {"desk-popup", [](App &a) { return expectFlag(a.deskPad.popup); }},
        {"paused", [](App &a) { return expectFlag(a.paused); }},
        {"loaded", [](App &a) { return expectFlag(hostGameLoaded(a.host)); }},
        {"capturing", [](App &a) { return expectFlag(a.input.capturingBinding()); }},
        {"core-input", [](App &a) { return expectFlag(expectCoreInput(a)); }},
        {"fast-forward", [](App &a) { return expectFlag(a.fastForward); }},
    };
    for (const Named &entry : names)
        if (name == entry.name) {
            actual = entry.read(app);
            return true;
        }
    return false;
}

}  // namespace

bool tvScriptExpect(App &app, App::TvScriptRun &run, const TvScriptLine &line, std::string &failure)
{
    // A key or pad step just before has been handled in full.
    tvInputFrame(app, SDL_GetTicks());
    tvInputFrame(app, SDL_GetTicks());
    app.tvScriptDrain();

    // A line with only the verb reads as an empty first word and fails the name=value check.
    const std::string first = line.words.size() > 1 ? line.words[1] : std::string();
    const size_t equals = first.find('=');
    if (equals == std::string::npos)
        return expectFails(failure, "expect wants name=value");
    const std::string name = first.substr(0, equals);
    std::string value = first.substr(equals + 1);
    // toast and tv-focus take the rest of the line, rejoined with single spaces: expect
    // toast=Saved to slot 1 compares Saved to slot 1, and runs of spaces collapse to one.
    if (name == "toast" || name == "tv-focus")
        for (size_t i = 2; i < line.words.size(); ++i)
            value += " " + line.words[i];
    // Counted before the check, so failed and unknown expects also add to the total that the
    // headless run prints.
    ++run.expects;

    // These three come before the table because their values carry a KEY: part of their own.
    if (name == "cfg")
        return expectConfig(app, value, failure);
    if (name == "core-option")
        return expectCoreOption(app, value, failure);
    if (name == "kb-bind")
        return expectKeyBinding(app, value, failure);
    std::string actual;
    // A name outside both the three special forms and the table fails as unknown.
    if (!expectActualValue(app, name, actual))
        return expectFails(failure, "unknown expect '" + name + "'");
    // An exact, case-sensitive comparison of the two texts.
    if (actual != value)
        return expectFails(failure, "expected " + name + "=" + value + ", got " + actual);
    return true;
}

}  // namespace cx
