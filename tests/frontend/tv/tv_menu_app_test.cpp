// The in-game menu in a headless App over the scripted core: the menu's rows
// reach the application's pause, save states and content, and the App's own
// hooks (the pause key, opening content) respect and close the menu.
#include "tests/frontend/shell/app_start.h"
#include "tests/frontend/tv/tv_app_fixture.h"

#include "shell/app.h"
#include "shell/host_reads.h"
#include "tv/shell.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using MenuAppPage = cx::tv::Shell::Page;

class TvMenuApp : public TvAppTest
{
protected:
    cx::tv::Shell &menu() { return *owned->tvShell; }
    void Choose(const std::string &label)
    {
        for (size_t i = 0; i < menu().rows.size(); i++)
            if (menu().rows[i].label == label) {
                menu().setMenuFocus((int)i);
                testing::internal::CaptureStderr();
                menu().intent(cx::tv::Intent::Confirm);
                testing::internal::GetCapturedStderr();
                return;
            }
        ADD_FAILURE() << "no row " << label;
    }
};

TEST_F(TvMenuApp, TheMenuHoldsTheGameSavesAndLoadsThroughTheApp)
{
    OpenQuietly(app(), cartridge("Game.j64"));
    menu().toggleMenu();
    ASSERT_TRUE(menu().menuOpen);
    EXPECT_TRUE(app().paused);
    EXPECT_TRUE(app().input.suspended);
    app().togglePause();
    EXPECT_TRUE(app().paused) << "the menu holds the pause";
    ASSERT_FALSE(app().notices.empty());
    EXPECT_EQ(app().notices.back().text, "Close the menu to resume");

    Choose("Save state");
    ASSERT_EQ(menu().page, MenuAppPage::Save);
    Choose("Slot 3");
    EXPECT_EQ(menu().page, MenuAppPage::Root) << "the save worked";
    EXPECT_TRUE(app().slotExists(3));
    Choose("Load state");
    ASSERT_EQ(menu().page, MenuAppPage::Load);
    EXPECT_EQ(menu().focusLabel(), "Slot 3");
    EXPECT_FALSE(menu().rows[0].enabled);
    menu().intent(cx::tv::Intent::Confirm);
    EXPECT_FALSE(menu().menuOpen) << "the load worked and closed the menu";
    EXPECT_FALSE(app().paused);
    EXPECT_FALSE(app().input.suspended);

    // Opening content closes the menu and gives the game back.
    menu().toggleMenu();
    ASSERT_TRUE(menu().menuOpen);
    OpenQuietly(app(), cartridge("Other.j64"));
    EXPECT_FALSE(menu().menuOpen);
    EXPECT_FALSE(app().input.suspended);

    // Closing the game from the menu closes the menu with it.
    menu().toggleMenu();
    Choose("Close game");
    Choose("Yes");
    EXPECT_FALSE(cx::hostGameLoaded(app().host));
    EXPECT_FALSE(menu().menuOpen);
}

}  // namespace
