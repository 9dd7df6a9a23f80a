// Link-cable netplay: the application's control of the core's link over the
// network. A request (role, device, port, host) becomes the core's link
// options; the link's state, statistics and LAN hosts are followed from the
// core's "[NETLINK] " log lines and link events. The controller never opens
// a socket: the core owns the link. Everything runs on the interface thread.
#pragma once

#include "host/core_options.h"
#include "libretro/cx_frontend_ext.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace cx {

class App;
class CoreHost;
struct CliArgs;
struct CoreEvent;

enum NetRole : int32_t { NetOff = 0, NetHost = 1, NetJoin = 2, NetEchoTest = 3 };

enum class NetDevice : int32_t { JagLink = 0, VoiceModem = 1 };

struct NetSettings {
    NetRole role = NetOff;
    NetDevice device = NetDevice::JagLink;
    int32_t port = 42171;
    std::string host; // Join only; empty: none chosen yet
};

// One statistics window of the link.
struct LinkStats {
    bool valid = false;
    uint32_t windowSec = 0;
    uint32_t hopsPerSec = 0;
    double hopMs = 0.0;
    double waitPerHopMs = 0.0;
    uint32_t slippedPercent = 0;
    uint32_t slippedHops = 0;
    uint32_t windowHops = 0;
    uint32_t timeouts = 0;
    uint32_t budgetCut = 0;
    int32_t budgetUs = 0;
    uint32_t idleWaitFirst = 0;
    uint32_t idleWaitSecond = 0;
    std::string line; // as shown to the user
};

// A host found on the LAN: the host option's value and what its label says.
// The name and label are the peer's own text: display only.
struct DiscoveredHost {
    std::string address; // the option value the core selects
    std::string name;    // empty when the label gives none or it is the address
    std::string device;  // "JagLink", "Voice Modem", or empty for our own device
    std::string label;
};

struct LanAddress {
    std::string adapter;
    std::string address; // dotted decimal
};

// One up interface's IPv4 address as the system lists it (the input of the
// address ranking, so it can be tested without a network).
struct InterfaceAddress {
    std::string name;
    uint32_t flags = 0; // IFF_* bits
    uint32_t ipv4 = 0;  // host byte order
};

class Netplay
{
public:
    enum LinkState : int32_t { Idle = 0, Waiting = 1, Up = 2, Lost = 3 };

    explicit Netplay(CoreHost &host) : host(host) {}
    Netplay(const Netplay &) = delete;
    Netplay &operator=(const Netplay &) = delete;

    // Validates and applies the request now, or switches the link off first
    // and applies it a few frames later; false with error set when refused
    // (nothing changed then).
    bool start(const NetSettings &request, std::string &error, std::vector<std::string> *restart = nullptr);
    bool applyNow(const NetSettings &request, std::string &error, std::vector<std::string> *restart = nullptr);
    void stop() { clearAll(); }
    // Removes the link overrides and forgets the link.
    void clearAll();
    // Once per interface frame: runs an armed delayed apply when due.
    void afterFrame();
    // Overrides one option; a key whose option needs a restart joins restart.
    void setOverride(const std::string &key, const std::string &value, std::vector<std::string> *restart);

    void onUiEvent(const CoreEvent &event);
    void onCoreLog(int level, const char *text);
    void onCoreEvent(const CXExtEvent &event);

    std::string statusText() const;
    std::vector<std::string> notices() const;
    std::vector<DiscoveredHost> discovered();
    double statsAgeSec() const;

    // The core's statistics line found in text: out.line keeps it from
    // "link stats " on, and its "hops/s=" and " hop=" figures must read.
    // False leaves out untouched.
    static bool parseStatsLine(const std::string &text, LinkStats &out);
    static std::vector<DiscoveredHost> hostsFromOptions(const std::vector<OptionDef> &defs);
    static const char *modeValue(NetRole role);
    static const char *deviceValue(NetDevice device);
    static bool portIsOptionValue(int32_t port);
    static bool optionNeedsRestart(const OptionDef &def);
    static std::string envOverride();
    // Empty when host may be joined, else the reason (without the sentence
    // it is put behind).
    static std::string joinHostProblem(const std::string &host);
    // A numeric host in plain decimal ("010.0.0.1" -> "10.0.0.1"): the
    // resolver would read a leading zero as octal. Names stay as they are.
    static std::string joinHostValue(const std::string &host);

    static std::vector<LanAddress> lanAddresses();
    static std::vector<LanAddress> rankLanAddresses(const std::vector<InterfaceAddress> &interfaces);
    static std::string machineName();

    CoreHost &host;
    NetSettings current;
    NetSettings applied;
    bool hasApplied = false;
    bool pendingApply = false;
    uint64_t pendingSinceFrame = 0;
    uint32_t pendingFrames = 2;
    uint32_t epoch = 0;
    NetSettings pendingSettings;
    LinkState linkState = Idle;
    std::string linkDevice;
    std::string linkPeer;
    LinkStats stats;
    std::chrono::steady_clock::time_point statsAt{};
    bool haveStats = false;
    int32_t wireSpeedFactor = 1;
    std::string linkError;
    std::string discoveryError;
    int32_t linkUpCount = 0;
    // The LAN hosts are the core's table, which it keeps (and ages) only
    // while frames run: after frames stood still for longer than it keeps a
    // silent host, the hosts are not heard from and are no longer listed.
    static constexpr double kLanSilenceSec = 12.0;
    uint64_t lanFrames = 0;    // frames run when discovered last looked
    double lanHeardAt = -1.0;  // netplayCheckNow() when they last moved; below 0 never

    // Copies of current.role and linkState for readers elsewhere in the App.
    std::atomic<int32_t> role{NetOff};
    std::atomic<int32_t> link{0};

private:
    static bool acceptable(const NetSettings &request, std::string &error);
    void setRole(NetRole r);
    void setLink(LinkState s);
    void forgetLink(); // state Waiting, device, peer and statistics cleared
    void linkDown();
    const std::vector<OptionDef> &readableDefs();
};

// Starts the role of --netplay; false after printing why it cannot; true
// when no role was given.
bool netplayInit(App &app, const CliArgs &args);
// 0 nothing asked (or passed), 1 failed, 77 skipped.
int netplayHeadlessCheck(App &app, const CliArgs &args);
// The request --netplay and its companions ask for; false with the line to
// print when they are refused. A role of NetOff: nothing asked.
bool netplayCliSettings(const CliArgs &args, NetSettings &out, std::string &error);
// The headless check's clock, in seconds, and its pause between frames:
// steady time and a real sleep, replaced by tests to run limits at once.
extern double (*netplayCheckNow)();
extern void (*netplayCheckPause)();

}  // namespace cx
