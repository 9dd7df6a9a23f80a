/*
 * Draws the Netplay window and its menu entry with Dear ImGui, and turns clicks into requests for
 * the Netplay controller. One static WindowState holds the typed port and address, the chosen
 * device, the last error and the restart list, and loadOnce fills it from the config and the
 * core's options the first time the window is drawn. Every request goes through begin(), which
 * calls Netplay::start and saves the port (and a chosen Join address) to the config only when the
 * request is accepted. When a changed option needs a restart and a game is loaded, begin() also
 * arms a restart prompt, which drawNetplay shows after the window itself.
 */
#include "netplay/netplay_window.h"

#include "desktop/theme.h"
#include "desktop/ui.h"
#include "desktop/ui_windows.h"
#include "host/core_host.h"
#include "host/core_options.h"
#include "shell/app.h"
#include "shell/host_reads.h"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace cx {
namespace netwin {

const char kUartKey[] = "corvane_uart_device";

WindowState &state()
{
    // A function-local static, so the state lasts for the whole run and every draw shares it.
    static WindowState g_ui;
    return g_ui;
}

// The order of the tests matters: Off is checked before Up and Lost, and a Join with no host is
// the search for games.
StatusWord statusWord(const Netplay &np)
{
    if (np.current.role == NetOff)
        return {"Not connected", Tone::Muted};
    if (np.linkState == Netplay::Up)
        return {"Connected", Tone::Success};
    if (np.linkState == Netplay::Lost)
        return {"Partner disconnected", Tone::Error};
    if (np.current.role == NetJoin && np.current.host.empty())
        return {"Looking for games", Tone::Warning};
    return {"Waiting for partner", Tone::Warning};
}

ImVec4 toneColour(Tone tone)
{
    const theme::Palette &p = theme::pal();
    const theme::Color c = tone == Tone::Muted     ? p.muted
                           : tone == Tone::Warning ? p.warning
                           : tone == Tone::Error   ? p.error
                                                   : p.success;
    return ui::colorVec(c);
}

// 7.5 ms falls below 10 and grades as "good".
const char *grade(double hopMs)
{
    if (hopMs < 4.0)
        return "excellent";
    if (hopMs < 10.0)
        return "good";
    if (hopMs < 20.0)
        return "fair - expect some jerkiness";
    return "poor - expect lag";
}

// A negative age or one of 15 s or more counts as stale, and the window then shows the no-traffic
// hint instead of figures.
bool statsFresh(bool valid, double ageSec) { return valid && ageSec >= 0.0 && ageSec < 15.0; }

std::string speedUpLine(int32_t factor)
{
    // A factor of 1 or less shows no line.
    if (factor <= 1)
        return {};
    return "Link speed-up x" + std::to_string(factor) + " agreed with your partner.";
}

// A stored port outside 1..65535 falls back to the default.
int portFromSettings(int stored) { return stored >= 1 && stored <= 65535 ? stored : kDefaultPort; }

void copyAddress(char (&field)[kAddressMax + 1], const std::string &text)
{
    // The text is cut at kAddressMax, and the field's extra byte always holds the terminator.
    const size_t n = std::min(text.size(), kAddressMax);
    memcpy(field, text.data(), n);
    field[n] = '\0';
}

int deviceFromOptions(CoreHost &host)
{
    const OptionTable &table = host.uiTable();
    std::string value;
    // With no option table loaded, the user's stored value is read instead. Any value other than
    // "voicemodem", empty included, gives 0 (JagLink).
    if (table.defs.empty()) {
        const auto stored = host.userValues.find(kUartKey);
        if (stored != host.userValues.end())
            value = stored->second;
    } else {
        for (const OptionDef &def : table.defs)
            if (def.key == kUartKey)
                value = host.optionValue(def);
    }
    return value == "voicemodem" ? 1 : 0;
}

void loadOnce(App &app)
{
    WindowState &ui = state();
    // The config is read only on the first draw; later changes to the config are not picked up
    // here.
    if (ui.loaded)
        return;
    ui.loaded = true;
    ui.port = portFromSettings(app.config.getInt("netplay.port", kDefaultPort));
    copyAddress(ui.address, app.config.get("netplay.join_addr"));
    ui.device = deviceFromOptions(app.host);
}

bool begin(App &app, const NetSettings &s)
{
    WindowState &ui = state();
    ui.error.clear();
    ui.restart.clear();
    // start fills ui.error and ui.restart; on refusal the config is left untouched.
    if (!app.netplay.start(s, ui.error, &ui.restart))
        return false;
    app.config.setInt("netplay.port", s.port);
    // A Join with no host (the search for games) does not overwrite the last saved address.
    if (s.role == NetJoin && !s.host.empty())
        app.config.set("netplay.join_addr", s.host);
    // The prompt is offered only when a game is loaded, since only then is there something to
    // restart.
    if (!ui.restart.empty() && hostGameLoaded(app.host))
        ui.restartPrompt = true;
    return true;
}

NetSettings request(NetRole role, int device, int port, const std::string &host)
{
    NetSettings s;
    s.role = role;
    // The device index matches NetDevice: 0 is JagLink and 1 is VoiceModem.
    s.device = (NetDevice)device;
    s.port = port;
    s.host = host;
    return s;
}

void chooseDevice(App &app, int device)
{
    WindowState &ui = state();
    ui.device = device;
    const NetSettings &now = app.netplay.current;
    // With no role running, the choice only sets the core's UART option. Otherwise the running
    // role is requested again with the new device, the same host and the typed port.
    if (now.role == NetOff)
        app.host.setOptionValue(kUartKey, Netplay::deviceValue((NetDevice)device));
    else
        begin(app, request(now.role, device, ui.port, now.host));
}

bool connectTyped(App &app)
{
    WindowState &ui = state();
    // An empty address field does nothing and reports false.
    if (!ui.address[0])
        return false;
    return begin(app, request(NetJoin, ui.device, ui.port, ui.address));
}

bool joinHost(App &app, const DiscoveredHost &host)
{
    WindowState &ui = state();
    // The chosen address is copied into the typed field, so the field shows the joined host and
    // Reconnect reuses it.
    copyAddress(ui.address, host.address);
    return begin(app, request(NetJoin, ui.device, ui.port, ui.address));
}

HostButton hostButton(const Netplay &np, const DiscoveredHost &host)
{
    // Only the host being joined right now gets the disabled "Joined" button.
    if (np.current.role == NetJoin && !np.current.host.empty() && host.address == np.current.host)
        return {"Joined", false};
    return {"Join", true};
}

// Drawing ------------------------------------------------------------------

void coloured(Tone tone, const std::string &text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, toneColour(tone));
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

void portCombo(int locked)
{
    WindowState &ui = state();
    static std::vector<OptionValue> presets;
    static const TypedOption *row = nullptr;
    static bool built = false;
    // The presets and the option row are set up on the first call; when the option is not known,
    // row stays null and no combo is drawn.
    if (!built) {
        built = true;
        for (int port : {42171, 42172, 42173, 42174})
            presets.push_back(OptionValue{std::to_string(port), ""});
        row = typedOption("corvane_netlink_port");
    }
    if (!row)
        return;
    // A nonzero locked port shows the running port rather than the typed one.
    const std::string shown = std::to_string(locked > 0 ? locked : ui.port);
    std::string chosen;
    // The chosen text is converted with atoi into ui.port.
    if (ui::typedCombo("Port", 7 * ImGui::GetFontSize(), *row, presets, shown, ui.portEdit, chosen))
        ui.port = atoi(chosen.c_str());
    // Choosing a custom value opens a typed input below the combo.
    if (ui.portEdit.custom) {
        ImGui::Indent();
        if (ui::typedInput(*row, shown, ui.portEdit, chosen))
            ui.port = atoi(chosen.c_str());
        ImGui::Unindent();
    }
}

void drawTitles()
{
    struct Title {
        const char *game, *device, *how;
    };
    static const Title titles[] = {
        {"BattleSphere Gold", "JagLink", "Pick its link / multiplayer mode."},
        {"AirCars", "JagLink", "Two Player Direct Serial, or Multiple Player Network (up to 8)."},
        {"Doom", "JagLink", "Game Mode > Deathmatch (2 players)."},
        {"Ultra Vortek", "Voice Modem",
         "At the title screen type 911 on the keypad (F2 shows it); one player dials any number, the other "
         "answers."},
    };
    if (!ImGui::BeginTable("titles", 3,
                           ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_BordersInnerH))
        return;
    ImGui::TableSetupColumn("Game");
    ImGui::TableSetupColumn("Device");
    ImGui::TableSetupColumn("In the game");
    ImGui::TableHeadersRow();
    for (const Title &t : titles) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(t.game);
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(t.device);
        ImGui::TableNextColumn();
        ImGui::TextWrapped("%s", t.how);
    }
    ImGui::EndTable();
}

void drawHostTab(App &app)
{
    WindowState &ui = state();
    Netplay &np = app.netplay;
    const bool hosting = np.current.role == NetHost;
    ImGui::TextWrapped("Start a game, then have your partner join it from their Netplay window (or from File > New "
                       "window on this computer, using 127.0.0.1). Make sure you both picked the same device above.");
    ImGui::BeginDisabled(hosting);
    portCombo(hosting ? np.current.port : 0);
    ImGui::EndDisabled();
    const double now = app.now();
    // The addresses and the machine name are read again at most every 5 s, except while the list
    // is empty, when they are read on every draw.
    if (now - ui.addressesReadAt >= 5.0 || ui.ownAddresses.empty()) {
        ui.addressesReadAt = now;
        ui.ownAddresses = Netplay::lanAddresses();
        ui.machineName = Netplay::machineName();
    }
    ImGui::SeparatorText("Your addresses");
    if (ui.ownAddresses.empty()) {
        coloured(Tone::Warning, "This computer does not seem to be on a network.");
    } else {
        ui::hint("Your partner can pick you from their list, or type one of these:");
        for (size_t i = 0; i < ui.ownAddresses.size(); ++i) {
            const LanAddress &a = ui.ownAddresses[i];
            // The per-row ID keeps the identical "Copy" labels apart.
            ImGui::PushID((int)i);
            ImGui::TextUnformatted(a.address.c_str());
            ImGui::SameLine();
            ImGui::TextDisabled("(%s)", a.adapter.c_str());
            ImGui::SameLine();
            if (ImGui::SmallButton("Copy"))
                ImGui::SetClipboardText(a.address.c_str());
            ImGui::PopID();
        }
        if (!ui.machineName.empty())
            ImGui::TextDisabled("This computer is called \"%s\".", ui.machineName.c_str());
    }
    ImGui::Spacing();
    if (hosting) {
        if (ImGui::Button("Stop hosting"))
            np.stop();
    } else if (ImGui::Button("Start hosting")) {
        begin(app, request(NetHost, ui.device, ui.port, ""));
    }
    // Linux shows no firewall prompt: name the port to let in instead.
    ui::hint("If your partner cannot connect, make sure this computer's firewall lets in TCP port %d.",
             hosting ? np.current.port : ui.port);
}

void drawHostList(App &app)
{
    Netplay &np = app.netplay;
    // The list is fetched again on every draw, so hosts appear and drop out as the controller
    // reports them.
    const std::vector<DiscoveredHost> hosts = np.discovered();
    if (hosts.empty()) {
        if (hostGameLoaded(app.host))
            ui::hint("None found yet. The host needs a game running and to be hosting. Some Wi-Fi networks block "
                     "this; type the address instead.");
        else
            ui::hint("Open a game first: the search runs while a game is running.");
        return;
    }
    for (size_t i = 0; i < hosts.size(); ++i) {
        const DiscoveredHost &h = hosts[i];
        ImGui::PushID((int)i);
        // The peer's own text: never a format string.
        ImGui::TextUnformatted(h.name.empty() ? h.address.c_str() : h.name.c_str());
        if (!h.name.empty()) {
            ImGui::SameLine();
            ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            ImGui::TextUnformatted(h.address.c_str());
            ImGui::PopStyleColor();
        }
        if (!h.device.empty()) {
            ImGui::SameLine();
            ImGui::PushStyleColor(ImGuiCol_Text, toneColour(Tone::Warning));
            ImGui::Text("uses %s - choose that above", h.device.c_str());
            ImGui::PopStyleColor();
        }
        ImGui::SameLine();
        const HostButton button = hostButton(np, h);
        ImGui::BeginDisabled(!button.enabled);
        // The enabled check is repeated so that a click is ignored even if the button reports one
        // while it is disabled.
        if (ImGui::SmallButton(button.label) && button.enabled)
            joinHost(app, h);
        ImGui::EndDisabled();
        ImGui::PopID();
    }
}

void drawJoinTab(App &app)
{
    WindowState &ui = state();
    Netplay &np = app.netplay;
    const bool joining = np.current.role == NetJoin;
    // A Join with an empty host is still searching; the port locks only once a host is chosen.
    const bool joined = joining && !np.current.host.empty();
    ImGui::TextWrapped("Ask your partner to host, then pick them below or type their address.");
    ImGui::BeginDisabled(joined);
    portCombo(joined ? np.current.port : 0);
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::TextDisabled("(the host must use the same)");
    ImGui::SeparatorText("Games on your network");
    if (!joining) {
        if (ImGui::Button("Look for games"))
            begin(app, request(NetJoin, ui.device, ui.port, ""));
        ImGui::SameLine();
        ImGui::TextDisabled("Needs a game running.");
    } else {
        drawHostList(app);
    }
    ImGui::SeparatorText("Type an address");
    const float em = ImGui::GetFontSize();
    const float avail = ImGui::GetContentRegionAvail().x;
    // With em 16 and avail 600, the upper bound is min(288, max(160, 300)) = 288, giving a width
    // of 288; with avail 100 the bound is 160 and the clamp gives 100.
    const float width = std::clamp(avail, 1.0f, std::max(1.0f, std::min(18 * em, std::max(10 * em, avail / 2))));
    ImGui::SetNextItemWidth(width);
    bool go = ImGui::InputTextWithHint("##addr", "192.168.1.20", ui.address, sizeof ui.address,
                                       ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    // The button is drawn before it is or-ed with go, so Enter in the field cannot skip drawing it
    // through short-circuiting.
    go = ImGui::Button(joined ? "Reconnect" : "Connect") || go;
    if (go)
        connectTyped(app);
    if (joining && ImGui::Button("Disconnect"))
        np.stop();
}

void drawActivity(Netplay &np)
{
    ImGui::SeparatorText("Link activity");
    const LinkStats &s = np.stats;
    if (statsFresh(s.valid, np.statsAgeSec())) {
        ImGui::Text("%u exchanges per second", s.hopsPerSec);
        ImGui::Text("Round trip to your partner: %.1f ms (%s)", s.hopMs, grade(s.hopMs));
        ImGui::Text("Late replies: %u%%    Timeouts: %u", s.slippedPercent, s.timeouts);
        if (ImGui::TreeNode("Details")) {
            ImGui::TextWrapped("%s", s.line.c_str());
            ImGui::TreePop();
        }
    } else {
        ui::hint("Connected, no game traffic yet. Start the game's link / network mode (see below).");
    }
    const std::string speedUp = speedUpLine(np.wireSpeedFactor);
    if (!speedUp.empty())
        ImGui::TextDisabled("%s", speedUp.c_str());
}

void drawBody(App &app)
{
    WindowState &ui = state();
    Netplay &np = app.netplay;
    ImGui::TextWrapped("Play Jaguar link-cable games with a friend over your network. This connects the two emulated "
                       "link ports; it is not general online play.");
    ImGui::Separator();
    // The sentence says it all; the status word only lends it its colour
    // (word and sentence side by side said most things twice).
    ImGui::PushStyleColor(ImGuiCol_Text, toneColour(statusWord(np).tone));
    ImGui::TextWrapped("%s", np.statusText().c_str());
    ImGui::PopStyleColor();
    if (np.current.role != NetOff) {
        if (!hostGameLoaded(app.host))
            coloured(Tone::Warning, "No game is running. The link starts as soon as you open one (both players "
                                    "need the same game).");
        else if (app.paused)
            coloured(Tone::Warning, "The game is paused, so the link is paused too.");
    }
    // The controller's notices are shown as warnings, below the game-state warnings.
    for (const std::string &notice : np.notices())
        coloured(Tone::Warning, notice);
    if (!ui.error.empty())
        coloured(Tone::Error, ui.error);
    if (np.current.role != NetOff && ImGui::Button("Disconnect"))
        np.stop();

    ImGui::Spacing();
    ImGui::TextUnformatted("What is plugged into the Jaguar's link port:");
    int clicked = -1;
    if (ImGui::RadioButton("JagLink / CatBox cable (BattleSphere, AirCars, Doom)", ui.device == 0))
        clicked = 0;
    if (ImGui::RadioButton("Voice Modem (Ultra Vortek)", ui.device == 1))
        clicked = 1;
    ImGui::TextDisabled("Both players must choose the same.");
    // The click is applied after both buttons are drawn, so chooseDevice runs once with the button
    // that was clicked.
    if (clicked >= 0)
        chooseDevice(app, clicked);

    ImGui::Spacing();
    if (ImGui::BeginTabBar("##netmode")) {
        if (ImGui::BeginTabItem("Host a game")) {
            drawHostTab(app);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Join a game")) {
            drawJoinTab(app);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    // Link activity is shown only while the link is up.
    if (np.linkState == Netplay::Up)
        drawActivity(np);

    ImGui::SeparatorText("About link play and delay");
    ImGui::TextWrapped("The link swaps many tiny messages with your partner every frame, so it is limited by network "
                       "delay, not speed. Use wired Ethernet on both computers if you can: Wi-Fi often feels jerky "
                       "even when it seems fast. Play over the Internet or a VPN is not supported.");
    ImGui::SeparatorText("Games that use the link");
    ImGui::TextWrapped("Both players need the same game (and the same version of Corvane). Connect first, then open "
                       "the game's link or network mode.");
    drawTitles();
    if (ImGui::CollapsingHeader("Advanced")) {
        if (np.current.role == NetEchoTest) {
            if (ImGui::Button("Stop echo test"))
                np.stop();
        } else if (ImGui::Button("Echo test (no partner)")) {
            begin(app, request(NetEchoTest, ui.device, ui.port, ""));
        }
        ui::hint("The console hears its own link traffic; games will say no players were found.");
        if (hostGameLoaded(app.host) && ImGui::Button("Restart game"))
            app.reloadContent();
        ui::hint("Not normally needed: link changes apply straight away.");
    }
}

void drawRestartPrompt(App &app)
{
    WindowState &ui = state();
    if (ui.restartPrompt) {
        // The flag is cleared once it is used, so OpenPopup is called once for each armed prompt.
        ui.restartPrompt = false;
        ImGui::OpenPopup("Restart the game?");
    }
    if (!ImGui::BeginPopupModal("Restart the game?", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 28);
    ImGui::TextWrapped("Some of these changes only take effect when the game starts over. Restart it now? Unsaved "
                       "progress is lost.");
    ImGui::PopTextWrapPos();
    bool restart = false;
    if (ImGui::Button("Restart")) {
        restart = true;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Not now"))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    // The reload runs after EndPopup, once the popup has been closed.
    if (restart)
        app.reloadContent();
}

}  // namespace netwin

void drawNetplayMenu(App &app)
{
    if (!ImGui::BeginMenu("Netplay"))
        return;
    if (ImGui::MenuItem("Netplay window..."))
        ui::showWindow(app.netplayOpen);
    // The status and Disconnect appear only while a role is on.
    if (app.netplay.current.role != NetOff) {
        ImGui::Separator();
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 24 * ImGui::GetFontSize());
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextWrapped("%s", app.netplay.statusText().c_str());
        ImGui::PopStyleColor();
        ImGui::PopTextWrapPos();
        if (ImGui::MenuItem("Disconnect"))
            app.netplay.stop();
    }
    ImGui::EndMenu();
}

void drawNetplay(App &app)
{
    netwin::loadOnce(app);
    ui::nextWindow(34, 36, 24, 16, ui::WinFit::Fit);
    const bool shown = ui::beginWindow(desktopWindowTitle(DesktopWindowId::Netplay), &app.netplayOpen, 0);
    // ImGui needs End even when the window is collapsed or not shown.
    if (!shown) {
        ImGui::End();
        return;
    }
    netwin::drawBody(app);
    ImGui::End();
    // The prompt is drawn after End, outside the Netplay window.
    netwin::drawRestartPrompt(app);
}

}  // namespace cx
