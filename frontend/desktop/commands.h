// The native command set: the one vocabulary that the tray, native menus,
// test scripts and headless checks use to ask the application to act. A
// command is a value of Cmd plus one int argument; dispatch checks the
// argument against the application's current counts and makes one call on
// its Actions implementation. Beside it, the label of the pause command and
// the file extensions the program opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cx {
namespace platform {

// 0 is no command (an entry that only shows text); 1 to 53 are commands and
// nothing else is valid.
enum class Cmd : int32_t {
    None = 0,
    Open = 1,
    OpenRecent = 2,
    ClearRecents = 3,
    BootBiosCd = 4,
    BootBiosCart = 5,
    ShowBiosSettings = 6,
    NewWindow = 7,
    ToggleLibrary = 8,
    CloseGame = 9,
    RevealGame = 10,
    Quit = 11,
    TogglePause = 12,
    Reset = 13,
    ToggleFastForward = 14,
    SaveState = 15,
    LoadState = 16,
    SetSlot = 17,
    ShowStateManager = 18,
    ShowCheats = 19,
    ToggleDiscTray = 20,
    SelectDisc = 21,
    AddDisc = 22,
    ToggleFullscreen = 23,
    ToggleIntegerScale = 24,
    ToggleSmoothFilter = 25,
    ToggleShader = 26,
    ToggleFps = 27,
    ToggleKeypadOverlay = 28,
    ToggleControlsOverlay = 29,
    ToggleVsync = 30,
    ToggleHomeLibrary = 31,
    ToggleTvMode = 32,
    ShowSettings = 33,
    ToggleMute = 34,
    ShowAbout = 35,
    ShowDataFolder = 36,
    OpenWebsite = 37,
    ReportIssue = 38,
    AchSignIn = 39,
    AchSignOut = 40,
    AchToggleEnabled = 41,
    AchToggleHardcore = 42,
    AchToggleUnofficial = 43,
    AchShowList = 44,
    ShowNetplay = 45,
    NetplayDisconnect = 46,
    ToggleTool = 47,
    DebugBreakContinue = 48,
    DebugStep = 49,
    DebugDetach = 50,
    DebugToggleBreakAtBoot = 51,
    DebugToggleReloadOnChange = 52,
    ShowWindow = 53,

    // Earlier names of the three disc commands, still used by callers.
    DiscToggleTray = ToggleDiscTray,
    DiscSelect = SelectDisc,
    DiscAdd = AddDisc,
};

// The highest command value; 1 to kLastCmd are the commands.
constexpr int32_t kLastCmd = (int32_t)Cmd::ShowWindow;

// The addresses that "Corvane Website" and "Report an Issue…" open.
constexpr const char kWebsiteUrl[] = "https://github.com/corvane-emu/corvane";
constexpr const char kIssueTrackerUrl[] = "https://github.com/corvane-emu/corvane/issues";

// What the application does for each command, one operation per command in
// command order; OpenWebsite and ReportIssue share openUrl.
class Actions
{
public:
    virtual ~Actions() = default;
    virtual void open() = 0;
    virtual void openRecent(int index) = 0;
    virtual void clearRecents() = 0;
    virtual void bootBiosCd() = 0;
    virtual void bootBiosCart() = 0;
    virtual void showBiosSettings() = 0;
    virtual void newWindow() = 0;
    virtual void toggleLibrary() = 0;
    virtual void closeGame() = 0;
    virtual void revealGame() = 0;
    virtual void quit() = 0;
    virtual void togglePause() = 0;
    virtual void reset() = 0;
    virtual void toggleFastForward() = 0;
    virtual void saveState() = 0;
    virtual void loadState() = 0;
    virtual void setSlot(int slot) = 0;
    virtual void showStateManager() = 0;
    virtual void showCheats() = 0;
    virtual void toggleDiscTray() = 0;
    virtual void selectDisc(int index) = 0;
    virtual void addDisc() = 0;
    virtual void toggleFullscreen() = 0;
    virtual void toggleIntegerScale() = 0;
    virtual void toggleSmoothFilter() = 0;
    virtual void toggleShader() = 0;
    virtual void toggleFps() = 0;
    virtual void toggleKeypadOverlay() = 0;
    virtual void toggleControlsOverlay() = 0;
    virtual void toggleVsync() = 0;
    virtual void toggleHomeLibrary() = 0;
    virtual void toggleTvMode() = 0;
    virtual void showSettings() = 0;
    virtual void toggleMute() = 0;
    virtual void showAbout() = 0;
    virtual void showDataFolder() = 0;
    virtual void openUrl(const char *url) = 0;
    virtual void achSignIn() = 0;
    virtual void achSignOut() = 0;
    virtual void achToggleEnabled() = 0;
    virtual void achToggleHardcore() = 0;
    virtual void achToggleUnofficial() = 0;
    virtual void achShowList() = 0;
    virtual void showNetplay() = 0;
    virtual void netplayDisconnect() = 0;
    virtual void toggleTool(int index) = 0;
    virtual void debugBreakContinue() = 0;
    virtual void debugStep() = 0;
    virtual void debugDetach() = 0;
    virtual void debugToggleBreakAtBoot() = 0;
    virtual void debugToggleReloadOnChange() = 0;
    virtual void showWindow() = 0;
};

// Runs cmd on actions and returns true; false without calling anything for a
// value outside 1 to 53 or an argument out of range: a recent index against
// recentCount, a disc index against discCount, a tool index against
// toolCount, a slot outside 0 to 9. The counts are the caller's at the
// moment of the call.
bool dispatch(Cmd cmd, int arg, Actions &actions, int recentCount, int discCount, int toolCount);

// "Resume" while paused, else "Pause".
const char *pauseTitle(bool paused);

// One file extension the program opens: ext in lower case without the dot,
// kind "game" (cartridge or executable) or "disc" (disc image).
struct Association {
    const char *ext;
    const char *kind;
};

// The eight extensions, games first.
const std::vector<Association> &associations();

// Whether ext, with or without one leading dot and in any case, is one of
// the table's extensions.
bool isAssociatedExtension(std::string ext);

}  // namespace platform
}  // namespace cx
