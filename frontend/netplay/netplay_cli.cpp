// The command-line twin of the Netplay window: --netplay starts a role at
// start-up, and a headless run can wait for the link (or a LAN host) and
// print one line that scripts read.
#include "netplay/netplay.h"

#include "host/core_events.h"
#include "host/core_host.h"
#include "shell/app.h"
#include "shell/cli.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace cx {

namespace npcli {

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void shortPause() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

bool discovering(const std::string &role) { return role == "join-discovered" || role == "browse"; }

}  // namespace npcli

// By default the clock reads steady_clock in seconds, and the pause sleeps 2 ms after every frame.
double (*netplayCheckNow)() = npcli::steadySeconds;
void (*netplayCheckPause)() = npcli::shortPause;

bool netplayCliSettings(const CliArgs &args, NetSettings &out, std::string &error)
{
    // The reset means an empty --netplay returns role NetOff with the default port 42171.
    out = NetSettings();
    if (args.netplay.empty())
        return true;
    // The device is examined before the role.
    if (args.netplayDevice.empty() || args.netplayDevice == "jaglink") {
        out.device = NetDevice::JagLink;
    } else if (args.netplayDevice == "voicemodem") {
        out.device = NetDevice::VoiceModem;
    } else {
        error = "--netplay-device wants jaglink or voicemodem, got '" + args.netplayDevice + "'";
        return false;
    }
    // A port of zero or below keeps the default 42171.
    if (args.netplayPort > 0)
        out.port = args.netplayPort;
    const std::string &role = args.netplay;
    if (role == "host") {
        out.role = NetHost;
    } else if (role == "join") {
        if (args.netplayAddr.empty()) {
            error = "--netplay join needs --netplay-addr ADDRESS";
            return false;
        }
        out.role = NetJoin;
        out.host = args.netplayAddr;
    } else if (role == "join-discovered") {
        // The search runs on the port after the link's; a link port of 65535
        // would leave none to search on.
        if (args.netplayPort >= 65535) {
            error = "--netplay join-discovered searches on --netplay-port + 1, so the port must be at most 65534";
            return false;
        }
        out.role = NetJoin;
        // --netplay-port 5000 searches on 5001, and with no port given the search runs on 42172.
        // The host stays empty, so this starts as a Join with no host chosen, which the headless
        // check later turns into a real join.
        out.port = args.netplayPort > 0 ? args.netplayPort + 1 : 42172;
    } else if (role == "browse") {
        // Browse only lists hosts: it is a Join with an empty host that the headless check never
        // turns into a connection.
        out.role = NetJoin;
    } else if (role == "loopback") {
        out.role = NetEchoTest;
    } else {
        error = "--netplay wants host, join, join-discovered, browse or loopback, got '" + role + "'";
        return false;
    }
    return true;
}

bool netplayInit(App &app, const CliArgs &args)
{
    // The listener is installed even when no role is asked, so UI events still reach the
    // controller once a role is started from the window.
    app.host.uiEventListener = [&app](const CoreEvent &event) { app.netplay.onUiEvent(event); };
    if (args.netplay.empty())
        return true;
    NetSettings settings;
    std::string error;
    if (!netplayCliSettings(args, settings, error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    // The error from start comes without the "netplay: " prefix, which is added here.
    if (!app.netplay.start(settings, error, nullptr)) {
        fprintf(stderr, "netplay: %s\n", error.c_str());
        return false;
    }
    return true;
}

namespace npcli {

class NetplayCheck
{
public:
    NetplayCheck(App &app, const CliArgs &args) : app(app), args(args) {}
    int run();

private:
    void frame();
    void framesFor(double seconds);
    int skip(double limit);

    App &app;
    const CliArgs &args;
    uint64_t frameNumber = 0;
    bool lastRan = true;
};

void NetplayCheck::frame()
{
    ++frameNumber;
    // Every sixteenth frame (frames 15, 31, 47 ...) the audio is cleared, on the emulation thread
    // when that thread is active.
    const bool clearAudio = frameNumber % 16 == 15;
    if (app.emu.active()) {
        const EmuThread::GiveUp giveUp = app.haltGiveUp();
        // After an advance that reported not running, the next call asks for zero frames.
        lastRan = app.emu.advance(lastRan ? 1 : 0, giveUp);
        app.host.pinSnapshot();
        if (clearAudio)
            app.emu.submit([this] { app.audio.clear(); }, EmuCommands::App, giveUp);
    } else {
        app.audio.update(true);
        app.host.runFrame();
        if (clearAudio)
            app.audio.clear();
    }
    // afterFrame has to run on every frame so that a delayed apply armed by start fires after its
    // frame count.
    app.netplay.afterFrame();
    app.host.takeMessages();
    // The pause goes through the pointer so that tests can run through the time limits at once.
    netplayCheckPause();
}

void NetplayCheck::framesFor(double seconds)
{
    const double start = netplayCheckNow();
    while (netplayCheckNow() - start < seconds)
        frame();
}

int NetplayCheck::skip(double limit)
{
    printf("netplay: SKIP no host was discovered within %.0fs (UDP broadcast unavailable here?)\n", limit);
    fflush(stdout);
    return 77;
}

int NetplayCheck::run()
{
    const double link = args.netplayExpectLink;
    const double discovery = args.netplayExpectDiscovery;
    // With a link limit of 10 and a discovery limit of 5, the search gives up after 5 s and the
    // whole check after 10 s; with no discovery limit both are 10 s.
    const double discoveryLimit = discovery > 0 ? discovery : link;
    const double total = discovery > 0 ? std::max(link, discovery) : link;
    const bool wantDiscovery = npcli::discovering(args.netplay);
    // A role that does not search counts as settled from the start.
    bool settled = !wantDiscovery;
    size_t discoveredCount = 0;
    Netplay &np = app.netplay;
    const double start = netplayCheckNow();
    for (;;) {
        if (netplayCheckNow() - start >= total)
            break;
        frame();
        if (wantDiscovery && !settled) {
            // Past the discovery limit the check is skipped (77) rather than failed.
            if (netplayCheckNow() - start > discoveryLimit)
                return skip(discoveryLimit);
            const std::vector<DiscoveredHost> hosts = np.discovered();
            discoveredCount = hosts.size();
            if (!hosts.empty()) {
                if (args.netplay == "browse") {
                    printf("NETPLAY discovered=%zu first=%s\n", discoveredCount, hosts.front().address.c_str());
                    fflush(stdout);
                    return 0;
                }
                NetSettings join;
                join.role = np.current.role;
                join.device = np.current.device;
                join.host = hosts.front().address;
                // The join uses the link port, not the search port (+1) that join-discovered
                // started on.
                join.port = args.netplayPort > 0 ? args.netplayPort : 42171;
                std::string error;
                if (!np.start(join, error, nullptr)) {
                    fprintf(stderr, "netplay: FAIL could not join the discovered host: %s\n", error.c_str());
                    return 1;
                }
                // From here on, the loop only waits for the link, up to the total limit.
                settled = true;
            }
        }
        // A link that came up counts even if the partner already left: a
        // quick partner can finish its own check and quit between two of
        // our frames.
        if (link > 0 && settled && (np.linkState == Netplay::Up || np.linkUpCount > 0))
            break;
    }
    // The total limit ran out before any host was found.
    if (wantDiscovery && !settled)
        return skip(discoveryLimit);
    // Only discovery was asked for, and a host was found.
    if (link <= 0)
        return 0;
    if (np.linkState != Netplay::Up && np.linkUpCount == 0) {
        fprintf(stderr, "netplay: FAIL no link within %.0fs (state: %s)\n", total, np.statusText().c_str());
        return 1;
    }
    app.host.noteWaitingRead("eventsActive");
    const bool events = app.host.extActive;
    // When the core's extension events are active, a link that came up must also have been
    // reported by a LINK_UP event, not only by a log line.
    if (events && np.linkUpCount == 0) {
        fputs("netplay: FAIL the link is up but the core sent no LINK_UP event\n", stderr);
        return 1;
    }
    const std::string expected = Netplay::deviceValue(np.current.device);
    if (np.linkDevice != expected) {
        fprintf(stderr, "netplay: FAIL link came up as device '%s', expected '%s'\n", np.linkDevice.c_str(),
                expected.c_str());
        return 1;
    }
    framesFor(1.5);
    // This is the one line that scripts read; via= says whether the link was seen through events
    // or through log lines.
    printf("NETPLAY link=UP role=%s device=%s port=%d discovered=%zu via=%s\n", args.netplay.c_str(),
           np.linkDevice.c_str(), (int)np.current.port, discoveredCount, events ? "events" : "log");
    fflush(stdout);
    return 0;
}

}  // namespace npcli

int netplayHeadlessCheck(App &app, const CliArgs &args)
{
    // Returns 0 when there is no role or no limit to wait on, so ordinary runs never enter the
    // check.
    if (args.netplay.empty() || (args.netplayExpectLink <= 0 && args.netplayExpectDiscovery <= 0))
        return 0;
    npcli::NetplayCheck check(app, args);
    return check.run();
}

}  // namespace cx
