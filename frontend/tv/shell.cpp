// The shell's queries, its base stack and sections, and its frame: retired
// screens destroyed, input ownership followed, and the intents of one take
// delivered to the menu or to the base.
#include "tv/shell.h"

#include "tv/screens.h"
#include "tv/tv_mode.h"

#include <cstring>
#include <utility>

namespace cx {
namespace tv {

namespace {

// Relies on Home through Settings being consecutive values, so a value stepped past either end
// fails here; this is what keeps stepSection from wrapping around.
bool validSection(Section which)
{
    return which >= Section::Home && which <= Section::Settings;
}

// Any other value yields null, which openSection ignores.
std::unique_ptr<Screen> makeSectionScreen(Section which, Host &host, Shell &shell)
{
    switch (which) {
    case Section::Home:
        return makeHomeScreen(host, shell);
    case Section::Library:
        return makeLibraryScreen(host, shell);
    case Section::Achievements:
        return makeAchievementsScreen(host, shell, 0);
    case Section::Settings:
        return makeSettingsScreen(host, shell);
    }
    return nullptr;
}

}  // namespace

Screen *Shell::top() const
{
    return stack.empty() ? nullptr : stack.back().get();
}

// inputOwner decides first. After that, the open menu keeps input even under a desktop window,
// while the base gives it up to any open desktop window.
bool Shell::ownsInput() const
{
    if (inputOwner(host.tvActive(), host.gameLoaded(), menuOpen) != OwnerTv)
        return false;
    return menuOpen || !host.desktopWindowOpen();
}

bool Shell::baseActive() const
{
    return host.tvActive() && !host.gameLoaded();
}

// With TV mode off or a game running and the menu closed, TV mode has nothing to go back to. In
// the base, only the Home section's root counts as the root.
bool Shell::backAtRoot() const
{
    if (menuOpen)
        return false;
    if (!host.tvActive() || host.gameLoaded())
        return true;
    return stack.size() <= 1 && section == Section::Home;
}

// Inside the menu, the screen's id decides, whatever section the base shows.
bool Shell::showingLibrary() const
{
    if (menuOpen)
        return menuScreen && std::strcmp(menuScreen->id(), "library") == 0;
    return host.tvActive() && !host.gameLoaded() && section == Section::Library;
}

// A menu without a pushed screen reports its focused row. An index outside the rows gives an empty
// label.
std::string Shell::focusLabel()
{
    if (menuOpen) {
        if (menuScreen)
            return menuScreen->focusLabel();
        const int i = menuFocus.index;
        return i >= 0 && (size_t)i < rows.size() ? rows[(size_t)i].label : std::string();
    }
    Screen *screen = top();
    return screen ? screen->focusLabel() : std::string();
}

std::string Shell::focusGroup()
{
    if (menuOpen)
        return menuScreen ? menuScreen->focusGroup() : std::string();
    Screen *screen = top();
    return screen ? screen->focusGroup() : std::string();
}

std::string Shell::screenId() const
{
    const Screen *screen = top();
    return screen ? screen->id() : std::string();
}

std::string Shell::menuScreenId() const
{
    return menuScreen ? menuScreen->id() : std::string();
}

int Shell::tvRowState() const
{
    if (!host.tvAvailable())
        return 0;
    return host.tvActive() ? 2 : 1;
}

// The old screens move to the retire list rather than being destroyed, because the caller may be
// one of them and still running. The generation bump tells drawBase to stop drawing screens
// captured before the change.
void Shell::openSection(Section which, std::unique_ptr<Screen> screen)
{
    if (!screen || !validSection(which))
        return;
    section = which;
    for (std::unique_ptr<Screen> &old : stack)
        retired.push_back(std::move(old));
    stack.clear();
    stack.push_back(std::move(screen));
    generation++;
}

void Shell::setSection(Section which)
{
    if (!validSection(which))
        return;
    openSection(which, makeSectionScreen(which, host, *this));
}

// For example, Settings (3) plus 1 gives 4, which validSection rejects, so nothing changes.
void Shell::stepSection(int delta)
{
    setSection(static_cast<Section>(static_cast<int32_t>(section) + delta));
}

void Shell::push(std::unique_ptr<Screen> screen)
{
    if (!screen)
        return;
    stack.push_back(std::move(screen));
    generation++;
}

// The root is never popped. The popped screen is retired, so a screen may pop itself from inside
// its own intent.
void Shell::pop()
{
    if (stack.size() <= 1)
        return;
    retired.push_back(std::move(stack.back()));
    stack.pop_back();
    generation++;
}

void Shell::retire(std::unique_ptr<Screen> screen)
{
    if (screen)
        retired.push_back(std::move(screen));
}

void Shell::launched()
{
    host.armReleaseGuard();
    host.clearHolds();
}

// Held input is forgotten on each change, so a key pressed across the prompt's start or end does
// not repeat or navigate.
void Shell::noteCapture(bool capture)
{
    if (capture == capturing)
        return;
    capturing = capture;
    input.reset();
}

void Shell::draw(Layer layer, ImVec2 origin, ImVec2 size)
{
    if (layer == Layer::Base) {
        if (host.tvActive() && !host.gameLoaded())
            drawBase(origin, size);
    } else if (layer == Layer::Menu) {
        if (menuOpen)
            drawMenu(origin, size);
    }
}

// Only the last intent of an auto-repeated take is flagged as repeating. The flag is cleared
// afterwards, so intents delivered elsewhere never see a stale true.
template <class Deliver>
void Shell::deliverTake(uint64_t nowMs, Deliver deliver)
{
    const std::vector<Intent> intents = input.take(nowMs);
    const bool autoRepeat = input.repeated;
    for (size_t i = 0; i < intents.size(); i++) {
        repeating = autoRepeat && i + 1 == intents.size();
        if (!deliver(intents[i]))
            break;
    }
    repeating = false;
}

// Order matters here. Retired screens die first, then an ownership change drops held input, then
// the menu is served before the base.
void Shell::frame(uint64_t nowMs)
{
    // Screens retired during the last frame have returned from their calls.
    for (size_t i = 0; i < retired.size(); i++)
        retired[i].reset();
    retired.clear();

    // Unlike ownsInput, this ignores the menu; it tracks only whether the base itself may take
    // input.
    const bool owned = host.tvActive() && !host.gameLoaded() && !host.desktopWindowOpen();
    if (owned != baseOwned) {
        baseOwned = owned;
        input.reset();
    }

    if (menuOpen) {
        keepRootCurrent();
        deliverTake(nowMs, [this](Intent i) {
            intent(i);
            // Once an intent closes the menu, the rest of the take is dropped rather than reaching
            // the base.
            return menuOpen;
        });
        return;
    }
    if (!host.tvActive() || host.gameLoaded())
        return;
    // The Home section is created even while a desktop window holds input, so the base always has
    // something to draw.
    if (stack.empty())
        openSection(Section::Home, makeHomeScreen(host, *this));
    if (!owned)
        return;
    deliverTake(nowMs, [this](Intent i) {
        baseIntent(i);
        return true;
    });
}

void Shell::baseIntent(Intent intent)
{
    switch (intent) {
    case Intent::None:
        return;
    case Intent::Back:
        // The top screen may consume Back itself, for example to clear its own state. Otherwise
        // Back pops, then returns to Home, and at Home's root it does nothing.
        if (Screen *screen = top(); screen && screen->back())
            return;
        if (stack.size() > 1)
            pop();
        else if (section != Section::Home)
            openSection(Section::Home, makeHomeScreen(host, *this));
        return;
    case Intent::TabPrev:
        stepSection(-1);
        return;
    case Intent::TabNext:
        stepSection(1);
        return;
    default:
        if (Screen *screen = top())
            screen->intent(intent);
        return;
    }
}

// With a game loaded, the menu must open first. A menu already showing this id is left as it is.
// In the base, a section that is already open keeps its stack and focus.
bool Shell::openScreen(Section which, const char *id, Row::Kind kind)
{
    if (!host.tvActive())
        return false;
    if (host.gameLoaded()) {
        if (!openMenu())
            return false;
        if (menuScreen && std::strcmp(menuScreen->id(), id) == 0)
            return true;
        menuPushScreen(makeSectionScreen(which, host, *this), kind);
        return true;
    }
    if (section == which && !stack.empty())
        return true;
    openSection(which, makeSectionScreen(which, host, *this));
    return true;
}

bool Shell::openSettings()
{
    return openScreen(Section::Settings, "settings", Row::Kind::Settings);
}

bool Shell::openLibrary()
{
    return openScreen(Section::Library, "library", Row::Kind::Library);
}

}  // namespace tv
}  // namespace cx
