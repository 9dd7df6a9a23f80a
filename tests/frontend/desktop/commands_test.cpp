// The native command set: which operation each command reaches, the
// argument checks against the caller's counts, the pause label and the
// table of extensions the program opens.
#include "desktop/commands.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using cx::platform::Cmd;

// Writes down every call it receives as "operation" or "operation(arg)".
class CommandsRecorder : public cx::platform::Actions
{
public:
    // Entries are added in call order, one per operation reached, so a test compares the whole
    // vector to see both which operation ran and that nothing else did.
    std::vector<std::string> calls;

    void open() override { note("open"); }
    // Operations that take an index record it, so openRecent(2) becomes "openRecent(2)" and a test
    // can check that the index arrived unchanged.
    void openRecent(int i) override { note("openRecent", i); }
    void clearRecents() override { note("clearRecents"); }
    void bootBiosCd() override { note("bootBiosCd"); }
    void bootBiosCart() override { note("bootBiosCart"); }
    void showBiosSettings() override { note("showBiosSettings"); }
    void newWindow() override { note("newWindow"); }
    void toggleLibrary() override { note("toggleLibrary"); }
    void closeGame() override { note("closeGame"); }
    void revealGame() override { note("revealGame"); }
    void quit() override { note("quit"); }
    void togglePause() override { note("togglePause"); }
    void reset() override { note("reset"); }
    void toggleFastForward() override { note("toggleFastForward"); }
    void saveState() override { note("saveState"); }
    void loadState() override { note("loadState"); }
    void setSlot(int i) override { note("setSlot", i); }
    void showStateManager() override { note("showStateManager"); }
    void showCheats() override { note("showCheats"); }
    void toggleDiscTray() override { note("toggleDiscTray"); }
    void selectDisc(int i) override { note("selectDisc", i); }
    void addDisc() override { note("addDisc"); }
    void toggleFullscreen() override { note("toggleFullscreen"); }
    void toggleIntegerScale() override { note("toggleIntegerScale"); }
    void toggleSmoothFilter() override { note("toggleSmoothFilter"); }
    void toggleShader() override { note("toggleShader"); }
    void toggleFps() override { note("toggleFps"); }
    void toggleKeypadOverlay() override { note("toggleKeypadOverlay"); }
    void toggleControlsOverlay() override { note("toggleControlsOverlay"); }
    void toggleVsync() override { note("toggleVsync"); }
    void toggleHomeLibrary() override { note("toggleHomeLibrary"); }
    void toggleTvMode() override { note("toggleTvMode"); }
    void showSettings() override { note("showSettings"); }
    void toggleMute() override { note("toggleMute"); }
    void showAbout() override { note("showAbout"); }
    void showDataFolder() override { note("showDataFolder"); }
    // A null url is recorded as "openUrl(null)", because appending a null pointer to a std::string
    // is undefined; the dispatch tests expect the address constants here.
    void openUrl(const char *url) override { calls.push_back(std::string("openUrl(") + (url ? url : "null") + ")"); }
    void achSignIn() override { note("achSignIn"); }
    void achSignOut() override { note("achSignOut"); }
    void achToggleEnabled() override { note("achToggleEnabled"); }
    void achToggleHardcore() override { note("achToggleHardcore"); }
    void achToggleUnofficial() override { note("achToggleUnofficial"); }
    void achShowList() override { note("achShowList"); }
    void showNetplay() override { note("showNetplay"); }
    void netplayDisconnect() override { note("netplayDisconnect"); }
    void toggleTool(int i) override { note("toggleTool", i); }
    void debugBreakContinue() override { note("debugBreakContinue"); }
    void debugStep() override { note("debugStep"); }
    void debugDetach() override { note("debugDetach"); }
    void debugToggleBreakAtBoot() override { note("debugToggleBreakAtBoot"); }
    void debugToggleReloadOnChange() override { note("debugToggleReloadOnChange"); }
    void showWindow() override { note("showWindow"); }

private:
    // Used by operations without an argument; the bare name is stored so it matches the plain
    // strings in the tables.
    void note(const char *name) { calls.emplace_back(name); }
    // Used by indexed operations: the name, then the decimal argument in parentheses, e.g.
    // note("setSlot", 9) yields "setSlot(9)".
    void note(const char *name, int arg) { calls.push_back(std::string(name) + "(" + std::to_string(arg) + ")"); }
};

// The command type must be four bytes with a signed underlying type, so casts such as (Cmd)-1 or
// (Cmd)INT_MIN in the argument test keep their value and reach dispatch's range check.
static_assert(sizeof(Cmd) == 4 && std::is_signed_v<std::underlying_type_t<Cmd>>);
// The recorder is instantiated below, so any new pure operation in Actions must also be overridden
// here, or this file stops compiling.
static_assert(std::is_abstract_v<cx::platform::Actions> && std::has_virtual_destructor_v<cx::platform::Actions>);

// Each row ties a command's expected numeric value to the one call it should produce; counts of 1
// make index 0 valid for the counted commands, so every row can dispatch with argument 0.
TEST(CommandsDispatch, EachCommandReachesItsOwnOperation)
{
    struct Row {
        int value;
        Cmd cmd;
        const char *call;
    };
    // The two URL rows expect the address constants themselves, built here so the table's pointers
    // stay valid for the whole loop.
    const std::string site = std::string("openUrl(") + cx::platform::kWebsiteUrl + ")";
    const std::string tracker = std::string("openUrl(") + cx::platform::kIssueTrackerUrl + ")";
    const Row rows[] = {
        {1, Cmd::Open, "open"},
        {2, Cmd::OpenRecent, "openRecent(0)"},
        {3, Cmd::ClearRecents, "clearRecents"},
        {4, Cmd::BootBiosCd, "bootBiosCd"},
        {5, Cmd::BootBiosCart, "bootBiosCart"},
        {6, Cmd::ShowBiosSettings, "showBiosSettings"},
        {7, Cmd::NewWindow, "newWindow"},
        {8, Cmd::ToggleLibrary, "toggleLibrary"},
        {9, Cmd::CloseGame, "closeGame"},
        {10, Cmd::RevealGame, "revealGame"},
        {11, Cmd::Quit, "quit"},
        {12, Cmd::TogglePause, "togglePause"},
        {13, Cmd::Reset, "reset"},
        {14, Cmd::ToggleFastForward, "toggleFastForward"},
        {15, Cmd::SaveState, "saveState"},
        {16, Cmd::LoadState, "loadState"},
        {17, Cmd::SetSlot, "setSlot(0)"},
        {18, Cmd::ShowStateManager, "showStateManager"},
        {19, Cmd::ShowCheats, "showCheats"},
        {20, Cmd::ToggleDiscTray, "toggleDiscTray"},
        {21, Cmd::SelectDisc, "selectDisc(0)"},
        {22, Cmd::AddDisc, "addDisc"},
        {23, Cmd::ToggleFullscreen, "toggleFullscreen"},
        {24, Cmd::ToggleIntegerScale, "toggleIntegerScale"},
        {25, Cmd::ToggleSmoothFilter, "toggleSmoothFilter"},
        {26, Cmd::ToggleShader, "toggleShader"},
        {27, Cmd::ToggleFps, "toggleFps"},
        {28, Cmd::ToggleKeypadOverlay, "toggleKeypadOverlay"},
        {29, Cmd::ToggleControlsOverlay, "toggleControlsOverlay"},
        {30, Cmd::ToggleVsync, "toggleVsync"},
        {31, Cmd::ToggleHomeLibrary, "toggleHomeLibrary"},
        {32, Cmd::ToggleTvMode, "toggleTvMode"},
        {33, Cmd::ShowSettings, "showSettings"},
        {34, Cmd::ToggleMute, "toggleMute"},
        {35, Cmd::ShowAbout, "showAbout"},
        {36, Cmd::ShowDataFolder, "showDataFolder"},
        {37, Cmd::OpenWebsite, site.c_str()},
        {38, Cmd::ReportIssue, tracker.c_str()},
        {39, Cmd::AchSignIn, "achSignIn"},
        {40, Cmd::AchSignOut, "achSignOut"},
        {41, Cmd::AchToggleEnabled, "achToggleEnabled"},
        {42, Cmd::AchToggleHardcore, "achToggleHardcore"},
        {43, Cmd::AchToggleUnofficial, "achToggleUnofficial"},
        {44, Cmd::AchShowList, "achShowList"},
        {45, Cmd::ShowNetplay, "showNetplay"},
        {46, Cmd::NetplayDisconnect, "netplayDisconnect"},
        {47, Cmd::ToggleTool, "toggleTool(0)"},
        {48, Cmd::DebugBreakContinue, "debugBreakContinue"},
        {49, Cmd::DebugStep, "debugStep"},
        {50, Cmd::DebugDetach, "debugDetach"},
        {51, Cmd::DebugToggleBreakAtBoot, "debugToggleBreakAtBoot"},
        {52, Cmd::DebugToggleReloadOnChange, "debugToggleReloadOnChange"},
        {53, Cmd::ShowWindow, "showWindow"},
    };
    // A dropped row would otherwise go unnoticed, because the loop only checks the rows that are
    // present.
    ASSERT_EQ(std::size(rows), 53u);
    for (const Row &r : rows) {
        // Renumbering the enum fails here, and the message names the expected call.
        EXPECT_EQ((int)r.cmd, r.value) << r.call;
        // A fresh recorder per row keeps each row's calls separate.
        CommandsRecorder rec;
        // Dispatch gets the cast int value, as a caller passing a raw number would, and must
        // return true for each valid command.
        EXPECT_TRUE(cx::platform::dispatch((Cmd)r.value, 0, rec, 1, 1, 1)) << r.value;
        // Exactly one call: the right operation and no second one.
        EXPECT_EQ(rec.calls, std::vector<std::string>{r.call}) << r.value;
    }
    // The highest value, 53, must equal kLastCmd; the argument test refuses 54.
    EXPECT_EQ(cx::platform::kLastCmd, 53);
    // Without this, the two URL rows would pass even if both constants held the same address,
    // since each row compares against its own constant.
    EXPECT_STRNE(cx::platform::kWebsiteUrl, cx::platform::kIssueTrackerUrl);
}

// Each indexed command is checked only against its own count, and the rows set the other counts to
// 0 or 9 to show they are ignored; a refused command must return false and call nothing.
TEST(CommandsDispatch, ArgumentsAreCheckedAgainstTheirOwnCountOnly)
{
    struct Row {
        int cmd;
        int arg;
        int recents, discs, tools;
        bool result;
        const char *call;  // nullptr: nothing may be called
    };
    // E.g. {2, 3, 3, 9, 9, false} is openRecent with index 3 and 3 recents: valid indices are 0 to
    // 2, so 3 is refused even though the other counts are 9. SetSlot accepts 0 to 9 with every
    // count at 0 and refuses 10 even with counts of 99.
    const Row rows[] = {
        // Outside 1 to 53, whatever the argument and counts.
        {0, 0, 9, 9, 9, false, nullptr},
        {54, 0, 9, 9, 9, false, nullptr},
        {-1, 0, 9, 9, 9, false, nullptr},
        {INT_MIN, 0, 9, 9, 9, false, nullptr},
        {INT_MAX, 0, 9, 9, 9, false, nullptr},
        // Recent files against the recent count.
        {2, 0, 0, 9, 9, false, nullptr},
        {2, 0, 3, 0, 0, true, "openRecent(0)"},
        {2, 1, 3, 0, 0, true, "openRecent(1)"},
        {2, 2, 3, 0, 0, true, "openRecent(2)"},
        {2, 3, 3, 9, 9, false, nullptr},
        {2, -1, 3, 9, 9, false, nullptr},
        // Slots 0 to 9 with no count at all.
        {17, 0, 0, 0, 0, true, "setSlot(0)"},
        {17, 9, 0, 0, 0, true, "setSlot(9)"},
        {17, 10, 99, 99, 99, false, nullptr},
        {17, -1, 99, 99, 99, false, nullptr},
        {17, INT_MIN, 99, 99, 99, false, nullptr},
        // Discs against the disc count.
        {21, 0, 9, 0, 9, false, nullptr},
        {21, 1, 0, 2, 0, true, "selectDisc(1)"},
        {21, 2, 9, 2, 9, false, nullptr},
        {21, -1, 9, 2, 9, false, nullptr},
        // Tools against the tool count.
        {47, 0, 9, 9, 0, false, nullptr},
        {47, 2, 0, 0, 3, true, "toggleTool(2)"},
        {47, 3, 9, 9, 3, false, nullptr},
        {47, -2, 9, 9, 3, false, nullptr},
        // Every other command ignores its argument and the counts.
        {1, -7, 0, 0, 0, true, "open"},
        {20, 55, 0, 0, 0, true, "toggleDiscTray"},
        {53, INT_MIN, 0, 0, 0, true, "showWindow"},
    };
    for (const Row &r : rows) {
        CommandsRecorder rec;
        // The argument and counts come straight from the row; the message names the command and
        // argument of a failing row.
        EXPECT_EQ(cx::platform::dispatch((Cmd)r.cmd, r.arg, rec, r.recents, r.discs, r.tools), r.result)
            << r.cmd << " " << r.arg;
        // A null call means the recorder must stay empty, so a refused command that still reached
        // an operation fails here.
        const std::vector<std::string> expected = r.call ? std::vector<std::string>{r.call} : std::vector<std::string>{};
        EXPECT_EQ(rec.calls, expected) << r.cmd << " " << r.arg;
    }
}

// The URL commands take no index: arguments 0, 5 and -1 each open the same constant address, with
// zero counts.
TEST(CommandsDispatch, WebsiteAndIssueTrackerOpenTheirOwnAddressWhateverTheArgument)
{
    // One recorder per argument receives both dispatches, so the expected vector lists the website
    // and then the tracker, in call order.
    for (const int arg : {0, 5, -1}) {
        CommandsRecorder rec;
        EXPECT_TRUE(cx::platform::dispatch(Cmd::OpenWebsite, arg, rec, 0, 0, 0));
        EXPECT_TRUE(cx::platform::dispatch(Cmd::ReportIssue, arg, rec, 0, 0, 0));
        EXPECT_EQ(rec.calls, (std::vector<std::string>{std::string("openUrl(") + cx::platform::kWebsiteUrl + ")",
                                                       std::string("openUrl(") + cx::platform::kIssueTrackerUrl + ")"}));
    }
    EXPECT_EQ(std::strncmp(cx::platform::kWebsiteUrl, "https://", 8), 0);
    EXPECT_EQ(std::strncmp(cx::platform::kIssueTrackerUrl, "https://", 8), 0);
}

// true yields "Resume" and false yields "Pause", so the label names the action a press would take.
TEST(CommandsPauseTitle, NamesWhatTheCommandWouldDo)
{
    EXPECT_STREQ(cx::platform::pauseTitle(true), "Resume");
    EXPECT_STREQ(cx::platform::pauseTitle(false), "Pause");
}

// Each entry is flattened to "ext=kind", so one comparison checks the extensions, their kinds and
// their order: five game extensions, then three disc ones.
TEST(CommandsAssociations, EightExtensionsGamesFirstAndOneTable)
{
    const std::vector<cx::platform::Association> &table = cx::platform::associations();
    std::vector<std::string> rows;
    for (const cx::platform::Association &a : table)
        rows.push_back(std::string(a.ext) + "=" + a.kind);
    EXPECT_EQ(rows, (std::vector<std::string>{"j64=game", "jag=game", "rom=game", "abs=game", "cof=game", "cue=disc",
                                              "chd=disc", "cdi=disc"}));
    // Comparing addresses checks that associations() returns a reference to the same table on each
    // call, not a fresh copy.
    EXPECT_EQ(&cx::platform::associations(), &table);
}

// Each listed extension must be accepted bare or with one leading dot, in lower or upper case; the
// upper-case form is made character by character.
TEST(CommandsAssociations, RecognisesAnExtensionWithOneDotInAnyCase)
{
    for (const cx::platform::Association &a : cx::platform::associations()) {
        std::string upper = a.ext;
        // The cast to unsigned char keeps toupper defined for any char value.
        for (char &c : upper)
            c = (char)toupper((unsigned char)c);
        // E.g. for "j64" this tries "j64", ".j64", "J64" and ".J64".
        for (const std::string &ext : {std::string(a.ext), "." + std::string(a.ext), upper, "." + upper})
            EXPECT_TRUE(cx::platform::isAssociatedExtension(ext)) << ext;
    }
    // The refused inputs are empty and dot-only strings, two leading dots, a leading or trailing
    // space, one character too few or too many, unlisted extensions, and a trailing dot or slash.
    const char *refused[] = {"", ".", "..", "..j64", "j64 ", " j64", "j6", "j644", "bin", "m3u", "zip", ".cue.", "jag/"};
    for (const char *ext : refused)
        EXPECT_FALSE(cx::platform::isAssociatedExtension(ext)) << '"' << ext << '"';
    // The string's full length counts, not its first NUL: "j64" followed by a NUL byte, four
    // characters in all, must be refused.
    EXPECT_FALSE(cx::platform::isAssociatedExtension(std::string("j64\0", 4)));
}

}  // namespace
