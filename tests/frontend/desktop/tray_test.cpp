// The tray over a recording stand-in for SDL's tray: one tray however often
// it is enabled, the built-in icon and a tray without one when the picture
// does not decode, the entries and flags a menu becomes, a full replacement
// on each render, and clicks that post their command through SDL's queue.
#include "desktop/tray.h"

#include "desktop/events.h"
#include "desktop/tray_icon.h"
#include "tests/frontend/desktop/tray_fake.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using cx::platform::Cmd;
using cx::platform::MenuItem;
using cx::platform::MenuState;
namespace cxtray = cx::platform::tray;

// Each test runs with SDL's event subsystem up and a fresh TrayFake installed for its whole life.
class TrayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS)) << SDL_GetError();
        // Drops user events left by earlier tests, so TrayClick reads only the command its own
        // click posted.
        SDL_FlushEvents(SDL_EVENT_USER, SDL_EVENT_LAST);
    }
    void TearDown() override
    {
        SDL_FlushEvents(SDL_EVENT_USER, SDL_EVENT_LAST);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    // Runs the entry's click callback and reads the command it posted.
    static bool TrayClick(const TrayFake::Entry *entry, Cmd &cmd, int &arg)
    {
        // A separator or submenu entry has no callback, so there is nothing to click.
        if (!entry || !entry->callback)
            return false;
        // Passes the entry as the same handle insertEntry returned, which is what a real click
        // would hand the callback.
        entry->callback(entry->userdata, reinterpret_cast<SDL_TrayEntry *>(const_cast<TrayFake::Entry *>(entry)));
        SDL_PumpEvents();
        SDL_Event event;
        // SDL_GETEVENT removes the event, so a later click reads its own command and not this one.
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_LAST) != 1)
            return false;
        return cx::platform::decodeCommandEvent(event, cmd, arg);
    }

    // Constructed with the fixture, so it is installed before SetUp and removed after TearDown.
    TrayFake fake;
};

TEST_F(TrayTest, EnableMakesOneTrayAndDisableIsSafeTwice)
{
    EXPECT_FALSE(cxtray::active());
    EXPECT_TRUE(cxtray::enable(nullptr));
    // A second enable while a tray is live must not create another, as creates stays 1.
    EXPECT_TRUE(cxtray::enable(nullptr));
    EXPECT_EQ(fake.creates, 1);
    EXPECT_TRUE(cxtray::active());
    ASSERT_NE(fake.live(), nullptr);
    EXPECT_TRUE(fake.topLabels().empty()) << "the menu stays empty until a render";

    cxtray::disable();
    EXPECT_FALSE(cxtray::active());
    EXPECT_EQ(fake.destroys, 1);
    cxtray::disable();
    // The second disable finds no tray, so destroys does not grow.
    EXPECT_EQ(fake.destroys, 1);
    // Rendering without a tray touches nothing.
    cxtray::render(cx::platform::buildTrayMenu(MenuState()));
    // renders stays 0, which shows that render never called getMenu without a tray.
    EXPECT_EQ(fake.renders, 0);
}

TEST_F(TrayTest, TheBuiltInIconIsA64By64RgbaPng)
{
    // 33 bytes are the 8-byte signature plus the 25-byte IHDR chunk (12 + 13). Anything shorter
    // could not hold the header bytes read below.
    ASSERT_GT(cxtray::kIconSize, 33u);
    const unsigned char *p = cxtray::kIcon;
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_EQ(memcmp(p, signature, 8), 0);
    // The chunks in order: IHDR, bKGD, one IDAT, IEND.
    std::vector<std::string> chunks;
    size_t at = 8;
    // Each PNG chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC,
    // hence 12 + length. The loop stops once fewer than 12 bytes remain.
    while (at + 12 <= cxtray::kIconSize) {
        const uint32_t length = (uint32_t)p[at] << 24 | (uint32_t)p[at + 1] << 16 | (uint32_t)p[at + 2] << 8 | p[at + 3];
        chunks.emplace_back((const char *)p + at + 4, 4);
        at += 12 + length;
    }
    // The walk must land exactly on the end, with no trailing bytes and no chunk running past it.
    EXPECT_EQ(at, cxtray::kIconSize);
    EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "bKGD", "IDAT", "IEND"}));
    // In IHDR's layout, width and height fill offsets 16 to 23, so bit depth, colour type and
    // interlace sit at 24, 25 and 28.
    EXPECT_EQ(p[24], 8) << "bit depth";
    EXPECT_EQ(p[25], 6) << "RGBA";
    EXPECT_EQ(p[28], 0) << "not interlaced";

    SDL_Surface *icon = cxtray::decodeIcon(cxtray::kIcon, cxtray::kIconSize);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->w, 64);
    EXPECT_EQ(icon->h, 64);
    SDL_DestroySurface(icon);

    ASSERT_TRUE(cxtray::enable(nullptr));
    EXPECT_TRUE(fake.live()->hadIcon);
    EXPECT_EQ(fake.live()->iconWidth, 64);
}

TEST_F(TrayTest, AnIconThatDoesNotDecodeGivesATrayWithoutPicture)
{
    static const unsigned char notPng[] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    // fake.api is the installed Api, so the tray's next enable reads this picture instead of the
    // built-in one.
    fake.api.iconPng = notPng;
    fake.api.iconSize = sizeof(notPng);
    EXPECT_EQ(cxtray::decodeIcon(notPng, sizeof(notPng)), nullptr);
    EXPECT_EQ(cxtray::decodeIcon(nullptr, 0), nullptr);
    ASSERT_TRUE(cxtray::enable(nullptr));
    EXPECT_TRUE(cxtray::active());
    EXPECT_FALSE(fake.live()->hadIcon);
}

TEST_F(TrayTest, NoTrayHostOrNoMenuLeavesNoTrayAndSaysWhy)
{
    fake.failCreate = true;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cxtray::enable(nullptr));
    std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 tests a prefix, so this passes only if stderr starts with the message.
    EXPECT_EQ(err.rfind("tray: not available (", 0), 0u) << err;
    EXPECT_FALSE(cxtray::active());

    fake.failCreate = false;
    fake.failMenu = true;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cxtray::enable(nullptr));
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("tray: no menu (", 0), 0u) << err;
    EXPECT_FALSE(cxtray::active());
    // Here the tray was created and menu creation failed, so the one destroy is that tray.
    EXPECT_EQ(fake.destroys, 1) << "the tray without a menu is destroyed at once";
}

TEST_F(TrayTest, TheNoGameMenuAndAReplacementThatLeavesNothingBehind)
{
    ASSERT_TRUE(cxtray::enable(nullptr));
    cxtray::render(cx::platform::buildTrayMenu(MenuState()));
    EXPECT_EQ(fake.topLabels(),
              (std::vector<std::string>{"Show Corvane", "-", "Pause (off)", "Reset (off)", "-",
                                        "Recent Games (off)", "Open\u2026", "Game Library", "-", "Quit"}));
    // Keeps the first render's entry pointers. They stay readable after removal because the fake
    // owns them.
    std::vector<TrayFake::Entry *> first = fake.live()->menu->entries;

    MenuState running;
    running.loaded = true;
    running.paused = true;
    running.recents = {"/games/a.j64", "/games/b.j64"};
    cxtray::render(cx::platform::buildTrayMenu(running));
    EXPECT_EQ(fake.topLabels(), (std::vector<std::string>{"Show Corvane", "-", "Resume", "Reset", "-", "Recent Games",
                                                          "Open\u2026", "Game Library", "-", "Quit"}));
    for (const TrayFake::Entry *e : first)
        EXPECT_TRUE(e->removed) << "left behind: " << e->label;
    // The second render removes exactly the ten entries of the first, one each.
    EXPECT_EQ(fake.removes, (int)first.size());
    const TrayFake::Entry *recent = fake.entry("Recent Games");
    ASSERT_NE(recent, nullptr);
    ASSERT_NE(recent->submenu, nullptr);
    ASSERT_EQ(recent->submenu->entries.size(), 2u);
    // Submenu labels are the paths without directory or extension, so "/games/a.j64" shows as "a".
    EXPECT_EQ(recent->submenu->entries[0]->label, "a");
    EXPECT_EQ(recent->submenu->entries[1]->label, "b");
}

TEST_F(TrayTest, EntryFlagsFollowTheItems)
{
    struct Case {
        MenuItem item;
        SDL_TrayEntryFlags flags;
    };
    MenuItem plain;
    plain.label = "Plain";
    MenuItem ticked = plain;
    ticked.label = "Ticked";
    ticked.checked = true;
    MenuItem off = plain;
    off.label = "Off";
    off.enabled = false;
    MenuItem offTicked = ticked;
    offTicked.label = "Off ticked";
    offTicked.enabled = false;
    MenuItem sub = plain;
    sub.label = "Sub";
    sub.submenu = true;
    sub.checked = true; // a submenu is never a check box
    sub.children = {plain};
    const Case cases[] = {
        {plain, SDL_TRAYENTRY_BUTTON},
        {ticked, SDL_TRAYENTRY_CHECKBOX | SDL_TRAYENTRY_CHECKED},
        {off, SDL_TRAYENTRY_DISABLED | SDL_TRAYENTRY_BUTTON},
        {offTicked, SDL_TRAYENTRY_DISABLED | SDL_TRAYENTRY_CHECKBOX | SDL_TRAYENTRY_CHECKED},
        {sub, SDL_TRAYENTRY_SUBMENU},
    };
    std::vector<MenuItem> items;
    for (const Case &c : cases)
        items.push_back(c.item);
    ASSERT_TRUE(cxtray::enable(nullptr));
    cxtray::render(items);
    for (const Case &c : cases) {
        const TrayFake::Entry *e = fake.entry(c.item.label);
        ASSERT_NE(e, nullptr) << c.item.label;
        EXPECT_EQ(e->flags, c.flags) << c.item.label;
        // An entry has a click callback exactly when it is not a submenu.
        EXPECT_EQ(e->callback == nullptr, c.item.submenu) << c.item.label;
    }
    ASSERT_NE(fake.entry("Sub")->submenu, nullptr);
    EXPECT_EQ(fake.entry("Sub")->submenu->entries.size(), 1u);
}

TEST_F(TrayTest, AFailedInsertionSkipsTheEntryAndItsChildren)
{
    fake.failInsertLabel = "Recent Games";
    MenuState s;
    s.recents = {"/games/a.j64"};
    ASSERT_TRUE(cxtray::enable(nullptr));
    cxtray::render(cx::platform::buildTrayMenu(s));
    EXPECT_EQ(fake.topLabels(), (std::vector<std::string>{"Show Corvane", "-", "Pause (off)", "Reset (off)", "-",
                                                          "Open\u2026", "Game Library", "-", "Quit"}));
    // These are the nine top-level entries shown. The failed "Recent Games" insertion is not
    // counted, and its child "a" was never inserted.
    EXPECT_EQ(fake.inserts, 9) << "no entry of the recent submenu was made";
}

TEST_F(TrayTest, ClicksPostTheirCommands)
{
    MenuState s;
    s.recents = {"/g/one.j64", "/g/two.j64", "/g/three.j64", "/g/four.j64", "/g/five.j64"};
    ASSERT_TRUE(cxtray::enable(nullptr));
    cxtray::render(cx::platform::buildTrayMenu(s));
    const TrayFake::Entry *recent = fake.entry("Recent Games");
    ASSERT_NE(recent, nullptr);
    ASSERT_NE(recent->submenu, nullptr);
    ASSERT_GE(recent->submenu->entries.size(), 4u);
    Cmd cmd = Cmd::None;
    int arg = -1;
    // The fourth recent game, index 3, posts OpenRecent with argument 3.
    ASSERT_TRUE(TrayClick(recent->submenu->entries[3], cmd, arg));
    EXPECT_EQ(cmd, Cmd::OpenRecent);
    EXPECT_EQ((int)cmd, 2);
    EXPECT_EQ(arg, 3);
    ASSERT_TRUE(TrayClick(fake.entry("Quit"), cmd, arg));
    // The numeric command values are checked too, so renumbering Cmd fails this test.
    EXPECT_EQ((int)cmd, 11);
    EXPECT_EQ(arg, 0);
}

TEST(TrayPacking, CommandAndArgumentSurviveTheUserData)
{
    struct Case {
        Cmd cmd;
        int32_t arg;
        int32_t arrives;
    };
    // Arguments keep their low 16 bits as an unsigned value. -1 arrives as 65535, 65536 as 0, and
    // 70000 (0x11170) as 4464 (0x1170). A Cmd value with no named enumerator passes through
    // unchanged.
    const Case cases[] = {
        {Cmd::OpenRecent, 0, 0},      {Cmd::OpenRecent, 3, 3},     {Cmd::Quit, 65535, 65535},
        {Cmd::SetSlot, -1, 65535},    {Cmd::Quit, 0, 0},           {(Cmd)53, 9, 9},
        {Cmd::SetSlot, 65536, 0},     {Cmd::SetSlot, 70000, 70000 & 0xFFFF},
    };
    for (const Case &c : cases) {
        Cmd cmd = Cmd::None;
        int32_t arg = -7;
        // Starting from Cmd::None and -7 shows that unpackCommand writes both outputs in every
        // case.
        cx::platform::tray::unpackCommand(cx::platform::tray::packCommand(c.cmd, c.arg), cmd, arg);
        EXPECT_EQ(cmd, c.cmd) << (int)c.cmd << " " << c.arg;
        EXPECT_EQ(arg, c.arrives) << (int)c.cmd << " " << c.arg;
    }
}

}  // namespace
