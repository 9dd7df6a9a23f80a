// On-screen messages and core events: news from the core host, usually on
// the emulation thread, for the UI thread.
#include "host/core_host.h"

#include <utility>

namespace cx {

void CoreHost::pushMessage(const std::string &text, uint32_t durationMs, int32_t level)
{
    OsdMessage m;
    m.text = text;
    m.durationMs = durationMs;
    m.level = level;
    std::lock_guard<std::mutex> lock(messagesMutex);
    messages.push_back(std::move(m));
}

std::vector<OsdMessage> CoreHost::takeMessages()
{
    std::vector<OsdMessage> out;
    std::lock_guard<std::mutex> lock(messagesMutex);
    out.swap(messages);
    return out;
}

void CoreHost::emitUi(CoreEvent event)
{
    event.epoch = ownerEpoch.load();
    const bool optionChange = event.kind == 2 || event.kind == 3;
    const std::thread::id o = owner.load();
    if (o != std::thread::id() && o == std::this_thread::get_id()) {
        if (optionChange || uiEventListener)
            events.push(std::move(event));
        return;
    }
    // Off the owner (or without one) the caller has already changed the UI
    // copies of an option itself; anything else goes straight to the
    // listener, which then runs on this thread.
    if (!optionChange && uiEventListener)
        uiEventListener(event);
}

void CoreHost::emitLogLine(int32_t level, const std::string &text)
{
    if (!uiEventListener)
        return;
    CoreEvent e;
    e.kind = 0;
    e.level = level;
    e.text = text;
    emitUi(std::move(e));
}

void CoreHost::applyUiEvent(const CoreEvent &event)
{
    if (event.kind == 2 || event.kind == 3) {
        std::map<std::string, std::string> &copy = event.kind == 2 ? uiUserValues : uiOverrides;
        if (event.erased)
            copy.erase(event.text);
        else
            copy[event.text] = event.value;
        if (event.kind == 2 && valueListener)
            valueListener(event.text, event.value, event.erased);
        return;
    }
    if (uiEventListener)
        uiEventListener(event);
}

void CoreHost::setOwnerEpoch(uint32_t epoch)
{
    if (!onOwner()) {
        queue([this, epoch] { setOwnerEpoch(epoch); });
        return;
    }
    ownerEpoch.store(epoch);
}

uint32_t CoreHost::eventEpochBump()
{
    const uint32_t epoch = uiEpoch.fetch_add(1) + 1;
    setOwnerEpoch(epoch);
    return epoch;
}

}  // namespace cx
