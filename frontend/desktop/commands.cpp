/*
 * Checks a menu or shortcut command and its argument, then forwards it to the matching Actions
 * callback. It also answers which file extensions the program claims. dispatch first rejects
 * commands outside 1..kLastCmd, then checks the index of the four commands that take one against
 * the counts the caller passes. It calls nothing unless both checks pass.
 */
#include "desktop/commands.h"

#include <ctype.h>

namespace cx {
namespace platform {

namespace {

// The lower bound is inclusive and the upper bound exclusive, so a count of zero or less rejects
// every argument.
bool indexBelow(int arg, int count)
{
    return arg >= 0 && arg < count;
}

}  // namespace

// Returns true only when an Actions member was called. In the range test, cmd 0 wraps to
// 0xFFFFFFFF and fails, while kLastCmd gives kLastCmd-1 and passes.
bool dispatch(Cmd cmd, int arg, Actions &a, int recentCount, int discCount, int toolCount)
{
    // One unsigned comparison keeps negative values out as well.
    if ((uint32_t)cmd - 1u > (uint32_t)(kLastCmd - 1))
        return false;
    // Only OpenRecent, SetSlot, SelectDisc and ToggleTool take an index; every other command
    // ignores arg.
    switch (cmd) {
    case Cmd::OpenRecent:
        if (!indexBelow(arg, recentCount))
            return false;
        break;
    case Cmd::SetSlot:
        // The unsigned cast turns -1 into 0xFFFFFFFF, so only slots 0 through 9 pass.
        if ((unsigned)arg > 9u)
            return false;
        break;
    case Cmd::SelectDisc:
        if (!indexBelow(arg, discCount))
            return false;
        break;
    case Cmd::ToggleTool:
        if (!indexBelow(arg, toolCount))
            return false;
        break;
    default:
        break;
    }

    // Each command maps to one Actions member. Website and ReportIssue share openUrl with
    // different constants.
    switch (cmd) {
    case Cmd::None: return false;
    case Cmd::Open: a.open(); break;
    case Cmd::OpenRecent: a.openRecent(arg); break;
    case Cmd::ClearRecents: a.clearRecents(); break;
    case Cmd::BootBiosCd: a.bootBiosCd(); break;
    case Cmd::BootBiosCart: a.bootBiosCart(); break;
    case Cmd::ShowBiosSettings: a.showBiosSettings(); break;
    case Cmd::NewWindow: a.newWindow(); break;
    case Cmd::ToggleLibrary: a.toggleLibrary(); break;
    case Cmd::CloseGame: a.closeGame(); break;
    case Cmd::RevealGame: a.revealGame(); break;
    case Cmd::Quit: a.quit(); break;
    case Cmd::TogglePause: a.togglePause(); break;
    case Cmd::Reset: a.reset(); break;
    case Cmd::ToggleFastForward: a.toggleFastForward(); break;
    case Cmd::SaveState: a.saveState(); break;
    case Cmd::LoadState: a.loadState(); break;
    case Cmd::SetSlot: a.setSlot(arg); break;
    case Cmd::ShowStateManager: a.showStateManager(); break;
    case Cmd::ShowCheats: a.showCheats(); break;
    case Cmd::ToggleDiscTray: a.toggleDiscTray(); break;
    case Cmd::SelectDisc: a.selectDisc(arg); break;
    case Cmd::AddDisc: a.addDisc(); break;
    case Cmd::ToggleFullscreen: a.toggleFullscreen(); break;
    case Cmd::ToggleIntegerScale: a.toggleIntegerScale(); break;
    case Cmd::ToggleSmoothFilter: a.toggleSmoothFilter(); break;
    case Cmd::ToggleShader: a.toggleShader(); break;
    case Cmd::ToggleFps: a.toggleFps(); break;
    case Cmd::ToggleKeypadOverlay: a.toggleKeypadOverlay(); break;
    case Cmd::ToggleControlsOverlay: a.toggleControlsOverlay(); break;
    case Cmd::ToggleVsync: a.toggleVsync(); break;
    case Cmd::ToggleHomeLibrary: a.toggleHomeLibrary(); break;
    case Cmd::ToggleTvMode: a.toggleTvMode(); break;
    case Cmd::ShowSettings: a.showSettings(); break;
    case Cmd::ToggleMute: a.toggleMute(); break;
    case Cmd::ShowAbout: a.showAbout(); break;
    case Cmd::ShowDataFolder: a.showDataFolder(); break;
    case Cmd::OpenWebsite: a.openUrl(kWebsiteUrl); break;
    case Cmd::ReportIssue: a.openUrl(kIssueTrackerUrl); break;
    case Cmd::AchSignIn: a.achSignIn(); break;
    case Cmd::AchSignOut: a.achSignOut(); break;
    case Cmd::AchToggleEnabled: a.achToggleEnabled(); break;
    case Cmd::AchToggleHardcore: a.achToggleHardcore(); break;
    case Cmd::AchToggleUnofficial: a.achToggleUnofficial(); break;
    case Cmd::AchShowList: a.achShowList(); break;
    case Cmd::ShowNetplay: a.showNetplay(); break;
    case Cmd::NetplayDisconnect: a.netplayDisconnect(); break;
    case Cmd::ToggleTool: a.toggleTool(arg); break;
    case Cmd::DebugBreakContinue: a.debugBreakContinue(); break;
    case Cmd::DebugStep: a.debugStep(); break;
    case Cmd::DebugDetach: a.debugDetach(); break;
    case Cmd::DebugToggleBreakAtBoot: a.debugToggleBreakAtBoot(); break;
    case Cmd::DebugToggleReloadOnChange: a.debugToggleReloadOnChange(); break;
    case Cmd::ShowWindow: a.showWindow(); break;
    }
    return true;
}

// The menu label for the pause command; a paused game offers "Resume".
const char *pauseTitle(bool paused)
{
    return paused ? "Resume" : "Pause";
}

const std::vector<Association> &associations()
{
    // Built once on the first call. Extensions are lowercase without a dot, and each maps to
    // "game" or "disc".
    static const std::vector<Association> table = {
        {"j64", "game"}, {"jag", "game"}, {"rom", "game"}, {"abs", "game"},
        {"cof", "game"}, {"cue", "disc"}, {"chd", "disc"}, {"cdi", "disc"},
    };
    return table;
}

// ext is taken by value, so the caller's string is untouched. Example: ".J64" becomes "j64" and
// matches; "..j64" becomes ".j64" and fails; "." becomes empty and fails.
bool isAssociatedExtension(std::string ext)
{
    // Only one dot goes: "..j64" is not an extension of ours.
    if (!ext.empty() && ext[0] == '.')
        ext.erase(0, 1);
    if (ext.empty())
        return false;
    for (char &c : ext)
        c = (char)tolower((unsigned char)c);
    for (const Association &a : associations())
        if (ext == a.ext)
            return true;
    return false;
}

}  // namespace platform
}  // namespace cx
