// The desktop windows and the Settings window's pages: each window the test
// knows opens by its --show-window name at start-up, counts as an open
// window (or not) as it should, and is named in --help; so is every page.
#include "desktop/ui_settings.h"
#include "desktop/ui_windows.h"
#include "input/desktop_nav_app.h"
#include "shell/cli.h"
#include "tests/frontend/input/desk_pad_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Counts = cx::DesktopWindow::Counts;

// The names the help's first --show-window line offers, with the text in
// brackets after a name (the Settings pages) kept apart.
struct HelpWindows {
    std::vector<std::string> names;
    std::vector<std::string> suffixes;
};

HelpWindows ReadHelpWindows()
{
    const std::string help = cx::helpText("corvane");
    const std::string start = "[--show-window ";
    const size_t at = help.find(start);
    HelpWindows out;
    if (at == std::string::npos)
        return out;
    const size_t end = help.find('\n', at);
    std::string line = help.substr(at + start.size(), end - at - start.size());
    // The line closes with the option's own "]".
    if (!line.empty() && line.back() == ']')
        line.pop_back();
    const size_t open = line.find('[');
    const size_t close = line.find(']');
    if (open != std::string::npos && close != std::string::npos && close > open) {
        std::stringstream inner(line.substr(open + 1, close - open - 1));
        for (std::string suffix; std::getline(inner, suffix, '|');)
            out.suffixes.push_back(suffix);
        line.erase(open, close - open + 1);
    }
    std::stringstream names(line);
    for (std::string name; std::getline(names, name, '|');)
        out.names.push_back(name);
    return out;
}

bool Has(const std::vector<std::string> &list, const std::string &item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

class DesktopWindows : public DeskPadAppTest
{
};

// The windows as a user knows them: the name --show-window takes, the flag
// that holds the window open, how the open window counts, and whether it
// waits for the library's services.
struct KnownWindow {
    const char *show;
    bool &(*flag)(cx::App &app);
    Counts counts;
    bool afterServices;
};
const KnownWindow kKnownWindows[] = {
    {"settings", [](cx::App &a) -> bool & { return a.settingsWindowOpen; }, Counts::Always, false},
    {"states", [](cx::App &a) -> bool & { return a.statesWindowOpen; }, Counts::Always, false},
    {"cheats", [](cx::App &a) -> bool & { return a.cheatsOpen; }, Counts::Always, false},
    {"netplay", [](cx::App &a) -> bool & { return a.netplayOpen; }, Counts::Always, false},
    {"about", [](cx::App &a) -> bool & { return a.aboutOpen; }, Counts::Always, false},
    {"theme-editor", [](cx::App &a) -> bool & { return a.showThemeEditor; }, Counts::Always, false},
    {"library", [](cx::App &a) -> bool & { return a.library.visible; }, Counts::NotForPad, true},
    {"server-library", [](cx::App &a) -> bool & { return a.servers.showServerLibrary; }, Counts::Always, true},
    {"keypad", [](cx::App &a) -> bool & { return a.input.keypadOverlay.open; }, Counts::Always, false},
    {"login", [](cx::App &a) -> bool & { return a.achievements.signInWindowOpen; }, Counts::Never, false},
    {"achievements", [](cx::App &a) -> bool & { return a.achievements.listWindowOpen; }, Counts::Never, false},
    {"controls", [](cx::App &a) -> bool & { return a.input.overlayState.shown; }, Counts::Never, false},
};

TEST_F(DesktopWindows, EveryWindowOpensByItsNameCountsAsItShouldAndIsInTheHelp)
{
    size_t count = 0;
    cx::desktopWindows(count);
    EXPECT_EQ(count, std::size(kKnownWindows)) << "the list holds exactly the known windows";
    const HelpWindows help = ReadHelpWindows();
    EXPECT_EQ(help.names.size(), std::size(kKnownWindows)) << "the help names exactly the known windows";
    std::vector<const cx::DesktopWindow *> seen;
    for (const KnownWindow &known : kKnownWindows) {
        SCOPED_TRACE(known.show);
        const cx::DesktopWindow *w = cx::desktopWindowNamed(known.show);
        ASSERT_NE(w, nullptr) << "no window opens by this name";
        EXPECT_EQ(std::count(seen.begin(), seen.end(), w), 0) << "another name opens the same window";
        seen.push_back(w);
        EXPECT_TRUE(Has(help.names, known.show));

        app = std::make_unique<cx::App>();
        ASSERT_FALSE(known.flag(*app));
        ASSERT_FALSE(app->desktopWindowOpen());
        ASSERT_TRUE(cx::deskPadActive(*app)) << "the home screen's library takes the pad";
        app->openStartWindow(known.show);
        // The library windows wait for their services: start-up opens them
        // once those have started, through the same entry.
        EXPECT_EQ(known.flag(*app), !known.afterServices);
        if (known.afterServices)
            cx::showDesktopWindow(*app, *w, known.show);
        EXPECT_TRUE(known.flag(*app));
        EXPECT_EQ(app->desktopWindowOpen(), known.counts != Counts::Never);
        EXPECT_EQ(cx::deskPadActive(*app), known.counts != Counts::Always);
        // Its close box clears the same flag: nothing is open then.
        EXPECT_EQ(&w->flag(*app), &known.flag(*app));
        known.flag(*app) = false;
        EXPECT_FALSE(app->desktopWindowOpen());
    }
    // Names are matched exactly, but for the Settings window's pages.
    EXPECT_EQ(cx::desktopWindowNamed("State"), nullptr);
    EXPECT_EQ(cx::desktopWindowNamed("states2"), nullptr);
    EXPECT_EQ(cx::desktopWindowNamed(""), nullptr);
    ASSERT_NE(cx::desktopWindowNamed("settings-video:x"), nullptr);
    EXPECT_EQ(&cx::desktopWindowNamed("settings-video:x")->flag(*app), &app->settingsWindowOpen);
}

TEST_F(DesktopWindows, EverySettingsPageOpensByItsNameAndIsInTheHelp)
{
    size_t count = 0;
    const cx::SettingsPage *pages = cx::settingsPages(count);
    const HelpWindows help = ReadHelpWindows();
    size_t named = 0;
    for (size_t i = 0; i < count; i++) {
        const cx::SettingsPage &page = pages[i];
        SCOPED_TRACE(page.title);
        EXPECT_TRUE(page.draw || page.suffix) << "a page that is neither a tab nor asked for";
        if (!page.suffix)
            continue;
        ++named;
        EXPECT_TRUE(Has(help.suffixes, std::string("-") + page.suffix)) << page.suffix;
        const std::string request = cx::settingsPageRequest(page);
        EXPECT_EQ(request, page.within ? std::string(page.within) + "/" + page.title : std::string(page.title));
        for (const char *search : {"", ":pad"}) {
            app = std::make_unique<cx::App>();
            app->openStartWindow(std::string("settings-") + page.suffix + search);
            EXPECT_TRUE(app->settingsWindowOpen);
            EXPECT_EQ(app->settingsRequestedPage, request);
            EXPECT_EQ(std::string(app->optionFilter), search[0] ? search + 1 : "");
        }
    }
    EXPECT_EQ(help.suffixes.size(), named) << "the help names exactly the pages with a name";
    // A sub-tab's tab is a page the window draws.
    for (size_t i = 0; i < count; i++) {
        if (!pages[i].within)
            continue;
        bool found = false;
        for (size_t j = 0; j < i; j++)
            found = found || (pages[j].draw && std::string(pages[j].title) == pages[i].within);
        EXPECT_TRUE(found) << pages[i].title << " comes after its tab " << pages[i].within;
    }
}

}  // namespace
