#include "input/input.h"

#include "host/config.h"

namespace cx {

void InputManager::init(Config &, const std::string &) {}

void InputManager::setPadFilter(int32_t filter)
{
    padFilter = filter;
}

void InputManager::shutdown() {}

int16_t InputManager::state(unsigned port, unsigned device, unsigned index, unsigned id) const
{
    return coreInput.state(port, device, index, id);
}

void InputManager::poll(bool, uint32_t)
{
    // Each poll rebuilds the frame, so the agent's controls of the last
    // frame do not stay pressed.
    coreInput.beginFrame();
}

void InputManager::addAgentControls(ControlSet controls)
{
    if (controls != 0)
        coreInput.addControls(0, controls);
}

void InputManager::feedHoldEdges(const SDL_Event &) {}

bool InputManager::handleEvent(const SDL_Event &)
{
    return false;
}

uint32_t InputManager::retroKey(SDL_Scancode) const
{
    return 0;
}

const NavProfile &InputManager::navProfile(SDL_JoystickID) const
{
    // No pad is opened in this build yet: every id gets the shared default.
    static const NavProfile fallback = familyNavProfile(PadFamily::Xbox);
    return fallback;
}

bool InputManager::capturingBinding() const
{
    return false;
}

void InputManager::clearHolds() {}

void InputManager::setContent(const std::string &id)
{
    contentId = id;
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

void applyPortDevices(App &) {}

void controlsOverlayOnLoad(App &) {}

std::string controlsOverlayText(App &)
{
    return {};
}

}  // namespace cx
