// Construction, destruction, the clock and the application file's statics.
#include "shell/app.h"

#include <SDL3/SDL_timer.h>

namespace cx {

std::atomic<bool> g_signalQuit{false};
std::string g_imguiIni;
std::string g_openLastDir;

// No SDL, OpenGL or file work here: everything that can fail waits for run.
App::App()
    : host(CoreHost::instance()), netplay(host)
{
    applySettingDefaults();
    audio.rate = 48000;
    audio.targetMs = settings.audioTargetMs;
    devFlow.debugger = std::make_shared<SessionDevDebugger>(debug);
    tvHost = std::make_unique<tv::AppHost>(*this);
    tvShell = std::make_unique<tv::Shell>(*tvHost);
}

App::~App()
{
    shutdown();
    removeTempDataDir();
}

bool App::emuThreadWanted() const
{
    return settings.emuThread != 0;
}

double App::now() const
{
    return (double)SDL_GetPerformanceCounter() / (double)perfFrequency;
}

}  // namespace cx
