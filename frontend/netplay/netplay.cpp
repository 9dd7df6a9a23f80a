/*
 * Turns a chosen link role into overrides of the core's link options, and follows the link's state
 * from the core's tagged log lines or its extension events. start checks a request and either
 * applies it at once or, while a game runs with different settings, first forces the mode option
 * to "disabled" and leaves the rest to afterFrame a few frames later. Every apply or clear bumps
 * an epoch, and onUiEvent drops events stamped with an older one, so messages from the previous
 * link are not shown. The status text, notices and discovered hosts are all read from current,
 * linkState and the error strings that these handlers fill. setRole and setLink keep a plain field
 * and an atomic copy of it in step.
 */
#include "netplay/netplay.h"

#include "host/core_events.h"
#include "host/core_host.h"
#include "shell/host_reads.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cx {

// Names of their own: the front-end is compiled in unity batches.
namespace npctl {

// These are the option keys that applyNow overrides and clearAll releases.
const char kModeKey[] = "corvane_netlink";
const char kDeviceKey[] = "corvane_uart_device";
const char kHostKey[] = "corvane_netlink_host";
const char kPortKey[] = "corvane_netlink_port";

// The device is not compared. Host and join requests also compare port and host, while echo test
// and off compare by role alone.
bool sameRequest(const NetSettings &a, const NetSettings &b)
{
    if (a.role != b.role)
        return false;
    if (a.role == NetHost || a.role == NetJoin)
        return a.port == b.port && a.host == b.host;
    return true;
}

// The text after key up to the first of the stop characters (or the end).
std::string valueAfter(const std::string &line, const char *key, const char *stops)
{
    // For "link UP (device=jaglink, ...)" with the stops ",) ", this returns "jaglink". A missing
    // key gives an empty string.
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return {};
    const size_t begin = at + strlen(key);
    const size_t end = line.find_first_of(stops, begin);
    return line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace npctl

// A role outside the four listed falls through to "disabled". NetOff maps to an empty string, but
// applyNow clears the mode override for NetOff instead of using it.
const char *Netplay::modeValue(NetRole role)
{
    switch (role) {
    case NetOff: return "";
    case NetHost: return "tcp_server";
    case NetJoin: return "tcp_client";
    case NetEchoTest: return "loopback";
    }
    return "disabled";
}

const char *Netplay::deviceValue(NetDevice device)
{
    return device == NetDevice::VoiceModem ? "voicemodem" : "jaglink";
}

// Only the four ports 42171 to 42174 pass.
bool Netplay::portIsOptionValue(int32_t port) { return port >= 42171 && port <= 42174; }

// A restart is flagged when either info text starts with "Restart required" or the description
// mentions "Restart" anywhere.
bool Netplay::optionNeedsRestart(const OptionDef &def)
{
    return def.info.starts_with("Restart required") || def.infoCategorized.starts_with("Restart required") ||
           def.desc.find("Restart") != std::string::npos;
}

std::string Netplay::envOverride()
{
    // Returns the name of the first variable that is set and non-empty, checking the host before
    // the port.
    for (const char *name : {"CX_NETLINK_HOST", "CX_NETLINK_PORT"}) {
        const char *v = getenv(name);
        if (v && *v)
            return name;
    }
    return {};
}

void Netplay::setRole(NetRole r)
{
    current.role = r;
    role.store(r);
}

void Netplay::setLink(LinkState s)
{
    linkState = s;
    link.store(s);
}

// The link goes to Waiting, not Idle, and linkError is kept, unlike in clearAll.
void Netplay::forgetLink()
{
    setLink(Waiting);
    linkDevice.clear();
    linkPeer.clear();
    stats = LinkStats();
    haveStats = false;
}

const std::vector<OptionDef> &Netplay::readableDefs()
{
    // With no owner thread set, or when called on it, the live definitions are read. Other threads
    // read the UI table's copy.
    if (!host.ownerSet() || host.onOwner())
        return host.defs;
    return host.uiTable().defs;
}

bool Netplay::acceptable(const NetSettings &request, std::string &error)
{
    if (request.role == NetOff)
        return true;
    // Every role but off needs a valid port, the echo test included. An empty join host passes
    // these checks.
    if (request.port < 1 || request.port > 65535) {
        error = "the port must be between 1 and 65535";
        return false;
    }
    if (request.role == NetJoin && !request.host.empty()) {
        const std::string problem = joinHostProblem(request.host);
        if (!problem.empty()) {
            error = "that does not look like an address (use a name or an IPv4 address, no port): " + problem;
            return false;
        }
    }
    return true;
}

bool Netplay::start(const NetSettings &request, std::string &error, std::vector<std::string> *restart)
{
    if (request.role == NetOff) {
        clearAll();
        return true;
    }
    if (!acceptable(request, error))
        return false;
    const bool unchanged = hasApplied && npctl::sameRequest(request, applied);
    // The request is applied at once when nothing was applied before, when it repeats the last
    // one, or when no game is loaded.
    if (!hasApplied || unchanged || !hostGameLoaded(host)) {
        pendingApply = false;
        return applyNow(request, error, restart);
    }
    // The old link goes down first, so the core never sees half of the new
    // settings while it still runs the old link.
    host.overrideOption(npctl::kModeKey, "disabled");
    pendingApply = true;
    // The bump discards events from the link being taken down.
    epoch = host.eventEpochBump();
    pendingSinceFrame = host.framesRun.load();
    // The wait is counted in frames run. Starting at frame 100 with 3 frames, afterFrame applies
    // the settings once framesRun reaches 103.
    pendingFrames = host.ownerSet() ? 3 : 2;
    pendingSettings = request;
    // current changes now, so the status text shows the new role during the wait.
    current = request;
    setRole(request.role);
    forgetLink();
    return true;
}

bool Netplay::applyNow(const NetSettings &request, std::string &error, std::vector<std::string> *restart)
{
    // Callers may come here without start: nothing unchecked reaches the
    // core's options.
    if (!acceptable(request, error))
        return false;
    if (request.role == NetOff)
        host.clearOverride(npctl::kModeKey);
    else
        setOverride(npctl::kModeKey, modeValue(request.role), restart);
    // The device is set as a plain option value, even for NetOff, and clearAll does not reset it.
    host.setOptionValue(npctl::kDeviceKey, deviceValue(request.device));
    if (restart) {
        for (const OptionDef &def : readableDefs())
            if (def.key == npctl::kDeviceKey && optionNeedsRestart(def))
                restart->push_back(npctl::kDeviceKey);
    }
    if (request.role == NetJoin)
        setOverride(npctl::kHostKey, request.host.empty() ? "127.0.0.1" : joinHostValue(request.host), restart);
    else
        host.clearOverride(npctl::kHostKey);
    if (request.role == NetHost || request.role == NetJoin)
        setOverride(npctl::kPortKey, std::to_string(request.port), restart);
    else
        host.clearOverride(npctl::kPortKey);
    current = request;
    applied = request;
    hasApplied = true;
    setRole(request.role);
    forgetLink();
    linkError.clear();
    discoveryError.clear();
    // Events stamped before this bump belong to the previous settings and are dropped by
    // onUiEvent.
    epoch = host.eventEpochBump();
    return true;
}

// The link goes to Idle here, which marks "off" apart from the Waiting that a new link starts in.
void Netplay::clearAll()
{
    host.clearOverride(npctl::kModeKey);
    host.clearOverride(npctl::kHostKey);
    host.clearOverride(npctl::kPortKey);
    pendingApply = false;
    current = NetSettings();
    applied = NetSettings();
    hasApplied = false;
    setRole(NetOff);
    setLink(Idle);
    linkDevice.clear();
    linkPeer.clear();
    linkError.clear();
    discoveryError.clear();
    stats = LinkStats();
    haveStats = false;
    wireSpeedFactor = 1;
    epoch = host.eventEpochBump();
}

void Netplay::afterFrame()
{
    if (!pendingApply)
        return;
    const uint64_t n = host.framesRun.load();
    // Nothing is done while the frame counter is still within pendingFrames of the start. A
    // counter below the start frame also lets the apply go ahead.
    if (n >= pendingSinceFrame && n - pendingSinceFrame < pendingFrames)
        return;
    pendingApply = false;
    std::string error;
    // No restart list is gathered for a deferred apply. A failure leaves the link Idle with the
    // reason in linkError.
    if (!applyNow(pendingSettings, error, nullptr)) {
        linkError = error;
        setLink(Idle);
    }
}

void Netplay::setOverride(const std::string &key, const std::string &value, std::vector<std::string> *restart)
{
    host.overrideOption(key, value);
    if (!restart)
        return;
    // A key is added once for each matching definition that asks for a restart.
    for (const OptionDef &def : readableDefs())
        if (def.key == key && optionNeedsRestart(def))
            restart->push_back(key);
}

void Netplay::onUiEvent(const CoreEvent &event)
{
    if (event.epoch < epoch)
        return;
    // Kind 0 is a log line and kind 1 is an extension event. Other kinds are ignored.
    if (event.kind == 0) {
        onCoreLog(event.level, event.text.c_str());
    } else if (event.kind == 1) {
        CXExtEvent e{event.eventKind, event.eventValue, event.eventA, event.eventB, event.eventC,
                     event.text.empty() ? nullptr : event.text.c_str()};
        onCoreEvent(e);
    }
}

void Netplay::linkDown()
{
    stats = LinkStats();
    // A link that was Up becomes Lost, and any other state becomes Waiting.
    setLink(linkState == Up ? Lost : Waiting);
    haveStats = false;
    wireSpeedFactor = 1;
}

void Netplay::onCoreLog(int, const char *text)
{
    static const char kTag[] = "[NETLINK] ";
    if (!text)
        return;
    const char *tag = strstr(text, kTag);
    if (!tag)
        return;
    // While off, or during a deferred apply, the lines describe a link that is no longer wanted.
    if (current.role == NetOff || pendingApply)
        return;
    const std::string line(tag + strlen(kTag));
    host.noteWaitingRead("eventsActive");
    // When the core sends extension events, these log lines only repeat them, so link up, link
    // down, wire speed and stats lines are ignored then.
    const bool events = host.extActive;
    if (line.starts_with("link UP")) {
        if (events)
            return;
        setLink(Up);
        if (line.find("device=") != std::string::npos)
            linkDevice = npctl::valueAfter(line, "device=", ",) ");
        linkError.clear();
    } else if (line.starts_with("link DOWN")) {
        if (!events)
            linkDown();
    } else if (line.find("open, waiting for peer") != std::string::npos) {
        setLink(Waiting);
    } else if (line.starts_with("mode=")) {
        if (line.find("peer=") != std::string::npos)
            linkPeer = npctl::valueAfter(line, "peer=", " ");
    } else if (line.starts_with("failed to open")) {
        linkError = "The link could not be opened (is the port already in use by another program?)";
    } else if (line.starts_with("LAN discovery failed")) {
        discoveryError = "Finding games on the network is not working (the network permission may have been "
                         "refused). You can still type the host's address.";
    } else if (line.starts_with("wire speed auto CONFIRMED")) {
        if (events)
            return;
        const size_t now = line.find("now ");
        if (now == std::string::npos) {
            wireSpeedFactor = 2;
        } else {
            // "now 4" gives 4. A line without "now " means 2, and a zero, negative or too-large
            // number means 1.
            const long factor = strtol(line.c_str() + now + 4, nullptr, 10);
            wireSpeedFactor = factor > 0 && factor <= INT32_MAX ? (int32_t)factor : 1;
        }
    } else if (line.starts_with("wire speed back to stock")) {
        if (!events)
            wireSpeedFactor = 1;
    } else if (line.starts_with("link stats")) {
        if (events)
            return;
        LinkStats fresh;
        if (parseStatsLine(line, fresh)) {
            stats = std::move(fresh);
            haveStats = true;
            statsAt = std::chrono::steady_clock::now();
        }
    }
}

void Netplay::onCoreEvent(const CXExtEvent &event)
{
    if (current.role == NetOff || pendingApply)
        return;
    switch (event.kind) {
    case CX_EVENT_LINK_UP: {
        linkUpCount++;
        setLink(Up);
        // A non-zero value means the voice modem, and zero means the link cable.
        linkDevice = event.value != 0 ? "voicemodem" : "jaglink";
        const char *blank = event.text ? strchr(event.text, ' ') : nullptr;
        // The peer is everything after the first space of the event text.
        if (blank)
            linkPeer = blank + 1;
        linkError.clear();
        break;
    }
    case CX_EVENT_LINK_DOWN: linkDown(); break;
    case CX_EVENT_LINK_STATS: {
        const uint32_t hops = (uint32_t)event.value;
        LinkStats s;
        s.valid = true;
        s.windowSec = 5;
        s.hopsPerSec = hops;
        // a carries hundredths of a millisecond, so 250 means 2.50 ms.
        s.hopMs = event.a / 100.0;
        s.slippedHops = event.b;
        s.windowHops = hops * 5u;
        s.timeouts = (uint32_t)event.c;
        // With 200 hops a second, the five-second window holds 1000 hops, and 30 slipped hops give
        // 3 percent, capped at 100. Both zero checks keep the division safe.
        if (hops != 0 && s.windowHops != 0) {
            const uint32_t percent = event.b * 100u / s.windowHops;
            s.slippedPercent = percent > 100 ? 100 : percent;
        }
        char text[160];
        snprintf(text, sizeof text, "link stats ~%us: hops/s=%u hop=%.2fms slipped=%u timeouts=%u", 5u, hops,
                 event.a / 100.0, event.b, (uint32_t)event.c);
        s.line = text;
        stats = std::move(s);
        haveStats = true;
        statsAt = std::chrono::steady_clock::now();
        break;
    }
    case CX_EVENT_WIRE_SPEED:
        // The factor takes the event's value only when both a and the value are non-zero.
        // Otherwise the speed is back to 1.
        wireSpeedFactor = event.a != 0 && event.value != 0 ? event.value : 1;
        break;
    default: break;
    }
}

double Netplay::statsAgeSec() const
{
    // -1 means no stats have been seen since the link was last reset.
    if (!haveStats)
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - statsAt).count();
}

std::string Netplay::statusText() const
{
    const std::string port = std::to_string(current.port);
    switch (current.role) {
    case NetOff: return "Not connected.";
    case NetHost:
        if (linkState == Up)
            return "Connected: a partner has joined your game.";
        if (linkState == Lost)
            return "Your partner disconnected. Still hosting; they can join again.";
        return "Hosting on port " + port + ". Waiting for your partner to join...";
    case NetJoin:
        // A join with an empty host is described as looking for games on the network.
        if (current.host.empty())
            return "Looking for games on your network...";
        if (linkState == Up)
            return "Connected to " + current.host + ".";
        if (linkState == Lost)
            return "Lost the connection to " + current.host + ". Trying again...";
        return "Trying to reach " + current.host + " (port " + port + ")...";
    case NetEchoTest:
        if (linkState == Up)
            return "Echo test on: the console hears its own link traffic.";
        return "Echo test starting...";
    }
    return {};
}

std::vector<std::string> Netplay::notices() const
{
    std::vector<std::string> out;
    if (!linkError.empty())
        out.push_back(linkError);
    // The discovery error is shown only while hosting or joining.
    if (!discoveryError.empty() && (current.role == NetHost || current.role == NetJoin))
        out.push_back(discoveryError);
    const std::string env = envOverride();
    if (!env.empty() && current.role != NetOff)
        out.push_back("The environment variable " + env + " is set and overrides what is chosen here.");
    return out;
}

std::vector<DiscoveredHost> Netplay::discovered()
{
    if (current.role != NetHost && current.role != NetJoin)
        return {};
    const uint64_t frames = host.framesRun.load();
    const double now = netplayCheckNow();
    // The silence timer restarts whenever a frame has run since the last call. The first call has
    // lanHeardAt below zero, so it starts the timer.
    if (frames != lanFrames || lanHeardAt < 0.0) {
        lanFrames = frames;
        lanHeardAt = now;
    }
    // Once no frame has run for more than kLanSilenceSec, the list is empty, since it comes from
    // option values that only change while the core runs.
    if (now - lanHeardAt > kLanSilenceSec)
        return {};
    return hostsFromOptions(readableDefs());
}

}  // namespace cx
