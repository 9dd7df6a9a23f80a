// The TV Settings screen over a fake host with a fixed catalogue that takes
// each choice: the rail and the rows, stepping with Left, Right and Confirm
// (held and fresh presses), paging, the focus it remembers per group and
// across visits, inside the menu and in the base layer, its hints, and a
// catalogue that changes under it.
#include "tests/frontend/tv/fake_host.h"

#include "tv/screens.h"
#include "tv/shell.h"
#include "tv/tv_settings_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using cx::tv::Intent;
using cx::tv::SettingRow;

// A fake host whose catalogue takes a choice the way the real one shows it:
// the row's index becomes the chosen one.
class CatalogueHost : public tvtest::FakeHost
{
public:
    // The call is recorded first so settingChanges lists every request, even one out of range.
    // Only a valid index moves the row, so the screen sees the new choice when it reads the
    // catalogue again.
    void setSetting(const std::string &key, int index) override
    {
        FakeHost::setSetting(key, index);
        for (SettingRow &r : settings)
            if (r.key == key && index >= 0 && index < (int)r.choices.size())
                r.index = index;
    }
};

// The rail this gives is picture (three rows), sound (one), then core:video, which holds a locked
// row at index 1 and the more row. The more row is moved into core:video to follow the locked row.
std::vector<SettingRow> settingsScreenCatalogue()
{
    std::vector<SettingRow> rows;
    rows.push_back(cx::tv::onOffRow("integer", "Integer scaling", "picture", "Picture", false));
    rows.push_back(cx::tv::choiceRow("aspect", "Aspect ratio", "picture", "Picture", {"Core", "4:3", "16:9"}, 1));
    rows.push_back(cx::tv::choiceRow("shader", "Shader", "picture", "Picture", {"Off", "crt", "lcd"}, 0));
    rows.push_back(cx::tv::onOffRow("mute", "Mute", "sound", "Sound", false));
    SettingRow locked = cx::tv::choiceRow("core:x", "Locked option", "core:video", "Video", {"A", "B", "C"}, 1);
    locked.locked = true;
    rows.push_back(locked);
    rows.push_back(cx::tv::moreRow());
    rows.back().groupKey = "core:video";
    return rows;
}

class TvSettingsScreen : public testing::Test
{
protected:
    void SetUp() override { host.settings = settingsScreenCatalogue(); }

    // inMenu is set right after construction, before any intent or read, so the screen starts in
    // the mode the test asks for.
    std::unique_ptr<cx::tv::Screen> Open(bool inMenu = false)
    {
        std::unique_ptr<cx::tv::Screen> s = cx::tv::makeSettingsScreen(host, shell);
        s->inMenu = inMenu;
        return s;
    }
    // repeating marks the intent as a held repeat for this one call only. It is then cleared, so
    // every later call is a fresh press.
    void Send(cx::tv::Screen &s, Intent i, bool repeating = false)
    {
        shell.repeating = repeating;
        s.intent(i);
        shell.repeating = false;
    }
    std::vector<std::string> Changes() const
    {
        return host.settingChanges();
    }
    // Gives -1 when no row has the key.
    int IndexOf(const std::string &key) const
    {
        for (const SettingRow &r : host.settings)
            if (r.key == key)
                return r.index;
        return -1;
    }

    CatalogueHost host;
    // Declared after host, so host is constructed first when shell is given it.
    cx::tv::Shell shell{host};
};

TEST_F(TvSettingsScreen, FirstVisitFocusesTheFirstGroupInTheRail)
{
    auto s = Open();
    EXPECT_STREQ(s->id(), "settings");
    EXPECT_FALSE(s->wide());
    // Counts calls named "settingRows" to show that opening the screen reads nothing until the
    // screen is first used.
    EXPECT_EQ(host.count("settingRows"), 0) << "nothing is read before the first use";
    EXPECT_EQ(s->focusGroup(), "picture");
    EXPECT_EQ(s->focusLabel(), "Picture");
    Send(*s, Intent::Right);
    EXPECT_EQ(s->focusLabel(), "Integer scaling");
    EXPECT_TRUE(Changes().empty());
    // The screen is wide only inside the menu.
    EXPECT_TRUE(Open(true)->wide());
}

TEST_F(TvSettingsScreen, NavigationTable)
{
    // Each case starts in the rows of "picture" on the row named, sends the
    // intents and checks the focus and the choices the host was given.
    struct Step {
        Intent intent;
        bool repeating;
    };
    struct Case {
        const char *name;
        int startRow;
        std::vector<Step> steps;
        std::vector<std::string> changes;
        std::string focus;
    };
    // Each case starts with settings/list set to 1, which opens on the rows, and settings/picture
    // naming the row. On/off rows clamp under Right, while Confirm wraps: aspect goes 1 to 2 and
    // back to 0. A held Left stops at the first choice, but a fresh one there goes to the rail.
    // The shader row ignores repeats. Up and Down clamp, so three Downs from row 0 end on Shader.
    const Case cases[] = {
        {"right steps", 0, {{Intent::Right, false}}, {"setSetting integer 1"}, "Integer scaling"},
        {"right clamps at the last", 0, {{Intent::Right, false}, {Intent::Right, false}}, {"setSetting integer 1"},
         "Integer scaling"},
        {"confirm wraps", 1, {{Intent::Confirm, false}, {Intent::Confirm, false}},
         {"setSetting aspect 2", "setSetting aspect 0"}, "Aspect ratio"},
        {"held left stops at the first choice", 1,
         {{Intent::Left, false}, {Intent::Left, true}, {Intent::Left, true}}, {"setSetting aspect 0"},
         "Aspect ratio"},
        {"a fresh left at the first choice goes to the rail", 1, {{Intent::Left, false}, {Intent::Left, false}},
         {"setSetting aspect 0"}, "Picture"},
        {"repeats are ignored on the shader row", 2,
         {{Intent::Right, false}, {Intent::Right, true}, {Intent::Left, true}}, {"setSetting shader 1"}, "Shader"},
        {"single presses change the shader", 2, {{Intent::Right, false}, {Intent::Left, false}},
         {"setSetting shader 1", "setSetting shader 0"}, "Shader"},
        {"down and up do not wrap", 0, {{Intent::Up, false}, {Intent::Down, false}, {Intent::Down, false},
                                        {Intent::Down, false}}, {}, "Shader"},
        {"held right after a fresh one steps on", 1, {{Intent::Right, false}, {Intent::Right, true}},
         {"setSetting aspect 2"}, "Aspect ratio"},
    };
    // The catalogue, the call log and the focus memory are all reset so the cases do not leak into
    // each other.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.settings = settingsScreenCatalogue();
        host.calls.clear();
        shell.focus = cx::tv::FocusMemory();
        shell.focus.put("settings/list", 1);
        shell.focus.put("settings/picture", c.startRow);
        auto s = Open();
        for (const Step &st : c.steps)
            Send(*s, st.intent, st.repeating);
        EXPECT_EQ(Changes(), c.changes);
        EXPECT_EQ(s->focusLabel(), c.focus);
    }
}

TEST_F(TvSettingsScreen, HeldRightFromTheRailChangesNothingUntilReleased)
{
    auto s = Open();
    // Entering the rows with Right starts a guard: repeats of that same held press change nothing.
    // The next fresh Right then sets integer to 1.
    Send(*s, Intent::Right);
    Send(*s, Intent::Right, true);
    Send(*s, Intent::Right, true);
    EXPECT_TRUE(Changes().empty());
    EXPECT_EQ(s->focusLabel(), "Integer scaling");
    Send(*s, Intent::Right);
    EXPECT_EQ(Changes(), std::vector<std::string>{"setSetting integer 1"});
    // Confirm from the rail enters the rows without that guard.
    host.calls.clear();
    // back() from the rows returns true and puts the focus on the rail.
    EXPECT_TRUE(s->back());
    Send(*s, Intent::Confirm);
    Send(*s, Intent::Left, true);
    EXPECT_EQ(Changes(), std::vector<std::string>{"setSetting integer 0"});
}

TEST_F(TvSettingsScreen, LockedRowsAndTheMoreRow)
{
    shell.focus.put("settings/list", 1);
    // The rail item is stored by group key, so the screen opens on core:video and its first row,
    // the locked one.
    shell.focus.putItem("settings/rail", "core:video");
    auto s = Open();
    EXPECT_EQ(s->focusLabel(), "Locked option");
    // Confirm and Right change nothing on a locked row.
    Send(*s, Intent::Confirm);
    Send(*s, Intent::Right);
    EXPECT_TRUE(Changes().empty());
    Send(*s, Intent::Left);
    EXPECT_EQ(s->focusLabel(), "Video") << "Left on a locked row goes to the rail";
    Send(*s, Intent::Right);
    Send(*s, Intent::Down);
    EXPECT_EQ(s->focusLabel(), cx::tv::moreRow().label);
    // Right on the more row does nothing; Confirm asks the host to open the more settings. The
    // locked value stays at 1.
    Send(*s, Intent::Right);
    Send(*s, Intent::Confirm);
    EXPECT_EQ(Changes(), std::vector<std::string>{"openMoreSettings"});
    EXPECT_EQ(IndexOf("core:x"), 1);
}

TEST_F(TvSettingsScreen, TheRailMovesBetweenGroupsAndRemembersEachRow)
{
    auto s = Open();
    Send(*s, Intent::Right);
    Send(*s, Intent::Down);
    EXPECT_TRUE(s->back());
    // back() in the rail returns false, leaving Back to the shell. Rail moves clamp at both ends.
    EXPECT_FALSE(s->back()) << "Back in the rail is the shell's";
    Send(*s, Intent::Down);
    EXPECT_EQ(s->focusGroup(), "sound");
    Send(*s, Intent::Down);
    Send(*s, Intent::Down);
    EXPECT_EQ(s->focusGroup(), "core:video") << "no wrap at the end";
    Send(*s, Intent::Up);
    Send(*s, Intent::Up);
    Send(*s, Intent::Up);
    EXPECT_EQ(s->focusGroup(), "picture");
    Send(*s, Intent::Right);
    EXPECT_EQ(s->focusLabel(), "Aspect ratio") << "the group's row is restored";
    // Focus memory keeps settings/list at 1 and stores the picture row by its key "aspect".
    EXPECT_EQ(shell.focus.get("settings/list", 0), 1);
    EXPECT_EQ(shell.focus.getItem("settings/picture"), "aspect");
}

TEST_F(TvSettingsScreen, ComingBackFindsTheSameRowByKey)
{
    {
        auto s = Open();
        Send(*s, Intent::Right);
        Send(*s, Intent::Down);
        Send(*s, Intent::Down);
        EXPECT_EQ(s->focusLabel(), "Shader");
    }
    // Two rows appear before it.
    host.settings.insert(host.settings.begin(),
                         {cx::tv::onOffRow("new1", "New 1", "picture", "Picture", false),
                          cx::tv::onOffRow("new2", "New 2", "picture", "Picture", false)});
    // The focus comes back by row key, not position, so Shader is found after two rows are
    // inserted before it.
    auto s = Open();
    EXPECT_EQ(s->focusLabel(), "Shader");
    EXPECT_EQ(s->focusGroup(), "picture");
}

TEST_F(TvSettingsScreen, ARemovedFocusedRowClampsTheIndex)
{
    shell.focus.put("settings/list", 1);
    shell.focus.put("settings/picture", 2);
    auto s = Open();
    EXPECT_EQ(s->focusLabel(), "Shader");
    // Shader was at index 2. Once it is removed, picture has two rows and the index clamps to 1,
    // Aspect ratio.
    host.settings.erase(host.settings.begin() + 2);
    EXPECT_EQ(s->focusLabel(), "Aspect ratio");
    // This removes the whole picture group, so the focus moves to sound, now the first group.
    host.settings.erase(host.settings.begin(), host.settings.begin() + 2);
    EXPECT_EQ(s->focusGroup(), "sound") << "the remembered group is gone";
    EXPECT_EQ(s->focusLabel(), "Mute");
}

TEST_F(TvSettingsScreen, AnEmptyCatalogue)
{
    host.settings.clear();
    host.glyphs[Intent::Back] = "B";
    host.glyphs[Intent::Confirm] = "A";
    host.glyphs[Intent::PagePrev] = "LB";
    host.glyphs[Intent::PageNext] = "RB";
    auto s = Open();
    // With no rows, every intent is a no-op and back() is false. The only hint is Home with the
    // Back glyph. The draw call exercises the empty state with a default DrawCtx.
    EXPECT_EQ(s->focusLabel(), "");
    EXPECT_EQ(s->focusGroup(), "");
    Send(*s, Intent::Right);
    Send(*s, Intent::Confirm);
    Send(*s, Intent::PageNext);
    Send(*s, Intent::Down);
    EXPECT_FALSE(s->back());
    EXPECT_TRUE(Changes().empty());
    const std::vector<cx::tv::widgets::Hint> hints = s->hints();
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].label, "Home");
    EXPECT_EQ(hints[0].glyph, "B");
    s->draw(cx::tv::DrawCtx{});
}

TEST_F(TvSettingsScreen, PageKeysMoveByTheVisiblePage)
{
    host.settings.clear();
    // The rail holds "g" (20 rows) then g0 to g11, 13 groups in all. Before any draw a page is
    // eight entries, so PageNext goes from "g" to g7 and then clamps at g11. Two PagePrev steps
    // return to "g". In the rows, Row 0 goes to Row 8, then 16, then clamps at 19; PagePrev then
    // gives 11.
    for (int i = 0; i < 20; ++i)
        host.settings.push_back(
            cx::tv::onOffRow("r" + std::to_string(i), "Row " + std::to_string(i), "g", "Group", false));
    for (int i = 0; i < 12; ++i)
        host.settings.push_back(cx::tv::onOffRow("x" + std::to_string(i), "X", "g" + std::to_string(i), "G", false));
    auto s = Open();
    Send(*s, Intent::PageNext);
    EXPECT_EQ(s->focusGroup(), "g7") << "eight groups a page before any draw";
    Send(*s, Intent::PageNext);
    EXPECT_EQ(s->focusGroup(), "g11") << "clamped to the last group";
    Send(*s, Intent::PagePrev);
    Send(*s, Intent::PagePrev);
    EXPECT_EQ(s->focusGroup(), "g");
    Send(*s, Intent::Right);
    Send(*s, Intent::PageNext);
    EXPECT_EQ(s->focusLabel(), "Row 8");
    Send(*s, Intent::PageNext);
    Send(*s, Intent::PageNext);
    EXPECT_EQ(s->focusLabel(), "Row 19");
    Send(*s, Intent::PagePrev);
    EXPECT_EQ(s->focusLabel(), "Row 11");
    EXPECT_TRUE(Changes().empty());
}

TEST_F(TvSettingsScreen, InsideTheMenuTheListKeyIsNeitherReadNorWritten)
{
    // Inside the menu the screen starts in the rail despite settings/list being 1. Leaving the
    // rows does not write that key, though the rail item is still stored as "sound".
    shell.focus.put("settings/list", 1);
    auto s = Open(true);
    EXPECT_EQ(s->focusLabel(), "Picture") << "the menu starts in the group list";
    Send(*s, Intent::Right);
    EXPECT_EQ(s->focusLabel(), "Integer scaling");
    EXPECT_TRUE(s->back());
    Send(*s, Intent::Down);
    EXPECT_EQ(shell.focus.get("settings/list", 7), 1);
    EXPECT_EQ(shell.focus.getItem("settings/rail"), "sound");

    shell.focus = cx::tv::FocusMemory();
    auto t = Open(true);
    Send(*t, Intent::Right);
    // Against fresh memory, entering the rows in the menu leaves settings/list unset, so the
    // default 7 comes back.
    EXPECT_EQ(shell.focus.get("settings/list", 7), 7);
}

TEST_F(TvSettingsScreen, HintsFollowTheFocus)
{
    host.glyphs = {{Intent::Back, "B"},     {Intent::Confirm, "A"}, {Intent::Left, "Pad"},
                   {Intent::Right, "Pad"},  {Intent::PagePrev, "LB"}, {Intent::PageNext, "RB"}};
    auto labels = [](const std::vector<cx::tv::widgets::Hint> &hints) {
        std::string out;
        for (const cx::tv::widgets::Hint &h : hints)
            out += "[" + h.glyph + "|" + h.label + "]";
        return out;
    };
    auto s = Open();
    // focusLabel is called before hints, a first use of the screen, as in the lazy-read test.
    s->focusLabel();
    // Hints read [glyph|label]. The rail offers Open and Home; the rows offer Change, Next and
    // Groups.
    EXPECT_EQ(labels(s->hints()), "[A|Open][B|Home]");
    Send(*s, Intent::Right);
    EXPECT_EQ(labels(s->hints()), "[Pad|Change][A|Next][B|Groups]");
    s->back();
    Send(*s, Intent::Down);
    Send(*s, Intent::Down);
    Send(*s, Intent::Right);
    // A locked row offers only Groups; the more row offers Open and Groups. In the menu, Back
    // reads Menu.
    EXPECT_EQ(labels(s->hints()), "[B|Groups]") << "a locked row";
    Send(*s, Intent::Down);
    EXPECT_EQ(labels(s->hints()), "[A|Open][B|Groups]") << "the more row";
    s->back();
    auto m = Open(true);
    m->focusLabel();
    EXPECT_EQ(labels(m->hints()), "[A|Open][B|Menu]");

    host.glyphs[Intent::Left] = "Left";
    host.glyphs[Intent::Right] = "";
    host.glyphs[Intent::PageNext] = "LB";
    host.settings.clear();
    // Twelve groups exceed the eight-entry page, so a Page hint now appears with the LB glyph, in
    // the rail and in the rows alike. With the Right glyph empty, Change shows the Left glyph.
    for (int i = 0; i < 12; ++i)
        host.settings.push_back(cx::tv::onOffRow("x" + std::to_string(i), "X", "g" + std::to_string(i), "G", false));
    for (int i = 0; i < 10; ++i)
        host.settings.push_back(cx::tv::onOffRow("y" + std::to_string(i), "Y", "g0", "G", false));
    auto p = Open();
    p->focusLabel();
    EXPECT_EQ(labels(p->hints()), "[A|Open][LB|Page][B|Home]");
    Send(*p, Intent::Right);
    EXPECT_EQ(labels(p->hints()), "[Left|Change][A|Next][LB|Page][B|Groups]");
}

}  // namespace
