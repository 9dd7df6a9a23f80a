// The Netplay window and menu: the desktop face of the netplay controller.
// The window keeps only its own edit state; its decisions are plain
// functions here so they are checked without drawing.
#pragma once

#include "desktop/ui_options.h"
#include "netplay/netplay.h"

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cx {

class App;
class CoreHost;

void drawNetplayMenu(App &app);
void drawNetplay(App &app);

namespace netwin {

constexpr int kDefaultPort = 42171;
constexpr size_t kAddressMax = 127; // the address field holds 128 bytes

// The window's edit state; lives for the whole process.
struct WindowState {
    bool loaded = false;
    int port = kDefaultPort;
    ui::TypedState portEdit;
    char address[kAddressMax + 1] = {};
    std::string error;
    bool restartPrompt = false;
    std::vector<std::string> restart;
    std::vector<LanAddress> ownAddresses;
    std::string machineName;
    double addressesReadAt = -100.0;
    int device = 0; // a NetDevice value
};
WindowState &state();

enum class Tone { Muted, Warning, Error, Success };
struct StatusWord {
    const char *word;
    Tone tone;
};
StatusWord statusWord(const Netplay &np);
ImVec4 toneColour(Tone tone);

// Round trip in milliseconds to the words the window shows.
const char *grade(double hopMs);
// The figures are shown only while they are valid and younger than 15 s.
bool statsFresh(bool valid, double ageSec);
// Empty when the link runs at stock speed.
std::string speedUpLine(int32_t factor);

// The first draw's reading of the settings store and the core's options.
int portFromSettings(int stored);
void copyAddress(char (&field)[kAddressMax + 1], const std::string &text);
int deviceFromOptions(CoreHost &host);
void loadOnce(App &app);

// Every start the window makes: records the outcome and stores the port
// (and a joined address) only when the controller took it.
bool begin(App &app, const NetSettings &s);
// A device radio button was clicked: with no role the option changes,
// otherwise the link restarts with that device.
void chooseDevice(App &app, int device);
// Connect / Enter in the address field: nothing when the field is empty.
bool connectTyped(App &app);
// "Join" copies the host's address and joins it.
bool joinHost(App &app, const DiscoveredHost &host);

struct HostButton {
    const char *label;
    bool enabled;
};
// The small button of one discovered host in the "Join a game" tab.
HostButton hostButton(const Netplay &np, const DiscoveredHost &host);

}  // namespace netwin
}  // namespace cx
