#include "input/input.h"

#include "host/config.h"

namespace cx {

int16_t CoreInput::state(unsigned, unsigned, unsigned, unsigned) const
{
    return 0;
}

void CoreInput::clearMotion()
{
    mouseDx = 0;
    mouseDy = 0;
}

void CoreInput::addControls(int, ControlSet) {}

uint64_t InputSnapshot::publish(const CoreInput &, uint64_t)
{
    return 0;
}

int32_t NavProfile::intentForButton(int32_t) const
{
    return 0;
}

bool HoldArbiter::withholds(int32_t, const Binding &) const
{
    return false;
}

void InputManager::init(Config &, const std::string &) {}

void InputManager::setPadFilter(int32_t filter)
{
    padFilter = filter;
}

void InputManager::shutdown() {}

int16_t InputManager::state(unsigned, unsigned, unsigned, unsigned) const
{
    return 0;
}

void InputManager::poll(bool, uint32_t) {}

void InputManager::addAgentControls(ControlSet) {}

void InputManager::feedHoldEdges(const SDL_Event &) {}

bool InputManager::handleEvent(const SDL_Event &)
{
    return false;
}

uint32_t InputManager::retroKey(SDL_Scancode) const
{
    return 0;
}

NavProfile InputManager::navProfile(SDL_JoystickID) const
{
    return {};
}

void InputManager::clearHolds() {}

void InputManager::setContent(const std::string &id)
{
    contentId = id;
}

bool lockedCoreOptionFor(const std::string &, std::string &, bool, bool)
{
    return false;
}

void inputFrame(App &) {}

bool deskPadHandleEvent(App &, const SDL_Event &, uint64_t)
{
    return false;
}

void deskPadBeforeNewFrame(App &) {}

bool deskPadActive(App &)
{
    return false;
}

bool tvMoreSettingsHandleEvent(App &, const SDL_Event &, uint64_t)
{
    return false;
}

std::string contentIdentity(const std::string &)
{
    return {};
}

void applyPortDevices(App &) {}

void controlsOverlayOnLoad(App &) {}

std::string controlsOverlayText(App &)
{
    return {};
}

}  // namespace cx
