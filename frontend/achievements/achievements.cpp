#include "achievements/achievements.h"

#include "shell/cli.h"

#include <cstdio>

namespace cx {

namespace {

bool expectsResults(const CliArgs &a)
{
    return !a.raExpectUnlock.empty() || !a.raExpectNoUnlock.empty() || !a.raExpectRequest.empty() ||
           !a.raExpectHash.empty() || a.raExpectLoadError || a.raExpectHardcore || a.raExpectSoftcore ||
           !a.raExpectNotice.empty() || a.raExpectReset >= 0 || a.raExpectBlocked;
}

}  // namespace

void Achievements::init(App &, const CliArgs &) {}

void Achievements::shutdown() {}

bool Achievements::hardcoreNextGame() const
{
    return false;
}

bool Achievements::clientExists() const
{
    return false;
}

void Achievements::pump() {}

bool Achievements::allowPause(std::string &)
{
    return true;
}

void Achievements::emuFrame() {}

void Achievements::afterFrame() {}

bool Achievements::hardcoreActive() const
{
    return placeholderHardcore.load();
}

bool Achievements::signedIn() const
{
    return false;
}

void Achievements::logout() {}

void Achievements::setEnabled(bool on)
{
    enabled = on;
}

void Achievements::setHardcoreWanted(bool on)
{
    hardcoreWanted = on;
}

void Achievements::setUnofficialWanted(bool on)
{
    unofficialWanted = on;
}

void Achievements::onContentLoaded() {}

void Achievements::onContentClosed() {}

void Achievements::onReset() {}

void Achievements::onStateSaved(const std::string &) {}

void Achievements::onStateLoaded(const std::string &) {}

void Achievements::onDiscChanged() {}

void Achievements::headlessFrame(uint32_t) {}

bool Achievements::headlessCheck(const CliArgs &args)
{
    if (!expectsResults(args))
        return true;
    fputs("headless: FAIL ra: achievements are not available in this build\n", stderr);
    return false;
}

}  // namespace cx
