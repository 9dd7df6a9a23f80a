// The list of desktop windows and the Settings window's pages, walked entry
// by entry: each opens by its --show-window name at start-up, counts as an
// open window (or not) as the entry says, and is named in --help.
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

TEST_F(DesktopWindows, EveryWindowOpensByItsNameCountsAsTheListSaysAndIsInTheHelp)
{
    size_t count = 0;
    const cx::DesktopWindow *windows = cx::desktopWindows(count);
    ASSERT_GT(count, 0u);
    const HelpWindows help = ReadHelpWindows();
    EXPECT_EQ(help.names.size(), count) << "the help names exactly the listed windows";
    std::vector<std::string> seen;
    for (size_t i = 0; i < count; i++) {
        const cx::DesktopWindow &w = windows[i];
        SCOPED_TRACE(w.name);
        EXPECT_FALSE(Has(seen, w.show)) << "two windows share the name " << w.show;
        seen.push_back(w.show);
        EXPECT_TRUE(Has(help.names, w.show)) << w.show;
        EXPECT_EQ(cx::desktopWindowNamed(w.show), &w);

        app = std::make_unique<cx::App>();
        ASSERT_FALSE(w.flag(*app));
        ASSERT_FALSE(app->desktopWindowOpen());
        ASSERT_TRUE(cx::deskPadActive(*app)) << "the home screen's library takes the pad";
        app->openStartWindow(w.show);
        // The library windows wait for their services: start-up opens them
        // once those have started, through the same entry.
        EXPECT_EQ(w.flag(*app), !w.afterServices);
        if (w.afterServices)
            cx::showDesktopWindow(*app, w, w.show);
        EXPECT_TRUE(w.flag(*app));
        if (w.started) {
            EXPECT_TRUE(app->startWindows.*w.started);
        }
        EXPECT_EQ(app->desktopWindowOpen(), w.counts != Counts::Never);
        EXPECT_EQ(cx::deskPadActive(*app), w.counts != Counts::Always);
        // Its close box clears the same flag: nothing is open then.
        w.flag(*app) = false;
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
            EXPECT_TRUE(app->startWindows.settings);
            EXPECT_EQ(app->startWindows.settingsTab, request);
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
