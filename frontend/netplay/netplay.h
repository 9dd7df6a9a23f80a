// Link-cable netplay: the application's control of the core's link over the
// network. Not in this build yet: no role can start, no link comes up, and
// a headless link check is skipped.
#pragma once

#include <atomic>
#include <cstdint>

namespace cx {

class App;
class CoreHost;
struct CliArgs;
struct CoreEvent;

enum NetRole : int32_t { NetOff = 0, NetHost = 1, NetJoin = 2, NetEchoTest = 3 };

class Netplay
{
public:
    explicit Netplay(CoreHost &host) : host(host) {}
    Netplay(const Netplay &) = delete;
    Netplay &operator=(const Netplay &) = delete;

    void onUiEvent(const CoreEvent &event);
    void afterFrame();
    // Ends the role and the link; with no role able to start in this build
    // there are no link options to clear yet.
    void stop();

    CoreHost &host;
    std::atomic<int32_t> role{NetOff};
    std::atomic<int32_t> link{0}; // 0 no link, 2 link up
};

// Starts the role of --netplay; false after printing why it cannot; true
// when no role was given.
bool netplayInit(App &app, const CliArgs &args);
// 0 nothing asked (or passed), 1 failed, 77 skipped.
int netplayHeadlessCheck(App &app, const CliArgs &args);

}  // namespace cx
