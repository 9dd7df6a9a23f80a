// The Palette window's decisions without drawing, over the fake debugger
// table laid out like the console (jobs run inline): the table read through
// its view slot, the texts while it is missing, the entry description, and
// the picker's and the raw field's writes into both colour tables under the
// write policy.
#include "debug/clut_window.h"
#include "debug/debug_session.h"

#include "tests/frontend/debug/fake_debug_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test gets a console-shaped fake table and a fresh session. Both colour tables are
// pre-filled, so any read can be checked against known words.
class ClutWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // 0xF00800 is where the CLUT's 0x400 bytes from 0xF00400 end in the console region list.
        fakedebug::resetAsConsole(0xF00800);
        // Both tables get 0x1000 + index in every entry, so entry 0x21 reads $1021, as the
        // raw-text test expects.
        for (int i = 0; i < 256; ++i) {
            SetWord(0xF00400 + 2u * i, (uint16_t)(0x1000 + i));
            SetWord(0xF00600 + 2u * i, (uint16_t)(0x1000 + i));
        }
        Attach();
    }
    void TearDown() override
    {
        // The slot is released while the session still exists; only then are the shared window
        // state and the session dropped.
        if (session)
            cx::clutRelease(C(), *session);
        C() = cx::ClutWindowState();
        session.reset();
        fakedebug::reset();
    }

    void Attach()
    {
        // Clearing the shared state first lets a test call Attach a second time, as the CRY picker
        // case does, without carrying tables or a slot over from the old session.
        C() = cx::ClutWindowState();
        session = std::make_unique<cx::DebugSession>();
        session->setIface(&fakedebug::state().table);
        session->setContentLoaded(true);
    }
    // Two frames' worth of reading: the request, the fill, the take-over.
    void Load()
    {
        cx::clutEpochCheck(C(), *session);
        cx::clutFeed(C(), *session);
        // Jobs run inline, so waking the views fills the slot the first feed posted; without this
        // step the second feed would find nothing to take over.
        session->wakeViews();
        cx::clutFeed(C(), *session);
    }
    void SetWord(uint32_t address, uint16_t word)
    {
        // Words are stored big-endian, high byte first, matching how Word reads them back.
        fakedebug::state().memory[address] = (uint8_t)(word >> 8);
        fakedebug::state().memory[address + 1] = (uint8_t)word;
    }
    uint16_t Word(uint32_t address) const
    {
        const std::vector<uint8_t> &m = fakedebug::state().memory;
        return (uint16_t)(m[address] << 8 | m[address + 1]);
    }
    // The window state is one shared object from clutWindow(), which is why SetUp and TearDown
    // both reset it.
    cx::ClutWindowState &C() { return cx::clutWindow(); }

    std::unique_ptr<cx::DebugSession> session;
};

// Entry 7 of table B sits at 0xF00600 + 14, so writing 0xBEEF there must show up in tableB[7]
// after loading. Valid entryA indices are 0 to 255.
TEST_F(ClutWindowTest, TheTablesMatchTheBytesAtF00400)
{
    SetWord(0xF00600 + 2 * 7, 0xBEEF);
    EXPECT_FALSE(C().answered) << "nothing yet";
    uint32_t word = 0;
    EXPECT_FALSE(cx::clut_test::entryA(0, word));
    Load();
    ASSERT_TRUE(C().loaded);
    for (int i = 0; i < 256; ++i) {
        ASSERT_TRUE(cx::clut_test::entryA(i, word));
        EXPECT_EQ(word, Word(0xF00400 + 2u * i)) << i;
    }
    EXPECT_FALSE(cx::clut_test::entryA(256, word));
    EXPECT_FALSE(cx::clut_test::entryA(-1, word));
    EXPECT_EQ(C().tableB[7], 0xBEEFu);
    EXPECT_EQ(session->views.count(), 1u);

    // An unchanged serial is not taken again; a released slot forgets the tables.
    const uint64_t serial = C().fillSerial;
    // Without a new fill the serial stays the same, so this feed takes nothing.
    cx::clutFeed(C(), *session);
    EXPECT_EQ(C().fillSerial, serial);
    cx::clutRelease(C(), *session);
    EXPECT_FALSE(C().loaded);
    EXPECT_EQ(session->views.count(), 0u);
}

TEST_F(ClutWindowTest, AnUnusableBufferIsAnsweredButNotLoaded)
{
    // Cutting memory at 0xF00500 leaves only 0x100 of the CLUT's 0x400 bytes. The fill still
    // answers, but the tables are not loaded.
    fakedebug::state().memory.resize(0xF00500);
    Load();
    EXPECT_TRUE(C().answered);
    EXPECT_FALSE(C().loaded);
}

// A CRY word splits into a cyan nibble, a red nibble and an intensity byte: $12AB gives 1, 2 and
// $AB. RGB16 splits red into the top five bits, blue into the next five and green into the low
// six. So $0841 (00001 00001 000001) gives 1, 1 and 1, and $FFFF gives 31, 31 and 63.
TEST_F(ClutWindowTest, TheDescriptionSplitsTheWordByMode)
{
    EXPECT_EQ(cx::clutDescription(cx::memview::Cry, 0x12AB), "CRY: cyan 1, red 2, intensity $AB");
    EXPECT_EQ(cx::clutDescription(cx::memview::Rgb16, 0xFFFF), "RGB16: red 31, blue 31, green 63");
    EXPECT_EQ(cx::clutDescription(cx::memview::Rgb16, 0x0841), "RGB16: red 1, blue 1, green 1");
}

// Table B is all $1234, yet the hint holds until a single table A entry becomes non-zero.
TEST_F(ClutWindowTest, TheAllZeroHintLooksAtTableAOnly)
{
    for (int i = 0; i < 256; ++i) {
        SetWord(0xF00400 + 2u * i, 0);
        SetWord(0xF00600 + 2u * i, 0x1234);
    }
    Load();
    EXPECT_TRUE(cx::clutAllZero(C()));
    C().tableA[200] = 1;
    EXPECT_FALSE(cx::clutAllZero(C()));
}

// Entry 0x21 lives at 0xF00442 in table A and 0xF00642 in table B. "12345" exceeds $FFFF and is
// refused with memory unchanged, while "00FFF" is accepted, so leading zeros do not count against
// the limit.
TEST_F(ClutWindowTest, RawValuesWriteBothTablesOrSayWhyNot)
{
    Load();
    cx::clutSelect(C(), 0x21);
    cx::clutSyncRaw(C());
    EXPECT_STREQ(C().rawText, "1021");

    std::strcpy(C().rawText, "12345");
    session->allowRegisterWrites = true;
    cx::clutApplyRaw(C(), *session);
    EXPECT_EQ(C().status, "Type up to 4 hex digits");
    EXPECT_TRUE(C().statusError);
    EXPECT_EQ(Word(0xF00442), 0x1021);

    for (const char *typed : {"0FFF", "00FFF"}) {
        SetWord(0xF00442, 0x1021);
        SetWord(0xF00642, 0x5555);
        std::strcpy(C().rawText, typed);
        cx::clutApplyRaw(C(), *session);
        EXPECT_EQ(C().status, "") << typed;
        EXPECT_EQ(Word(0xF00442), 0x0FFF) << typed;
        EXPECT_EQ(Word(0xF00642), 0x0FFF) << typed << ": table B too";
        EXPECT_EQ(C().tableA[0x21], 0x0FFFu);
        EXPECT_EQ(C().tableB[0x21], 0x0FFFu);
    }

    // With register writes off, the write is refused with the policy text and the earlier $0FFF
    // stays in memory.
    session->allowRegisterWrites = false;
    std::strcpy(C().rawText, "0001");
    cx::clutApplyRaw(C(), *session);
    EXPECT_EQ(C().status, "Write refused: editing the palette (CLUT) needs \"Allow register writes\"");
    EXPECT_TRUE(C().statusError);
    EXPECT_EQ(Word(0xF00442), 0x0FFF);
}

// In RGB16 the picker's colour encodes back to the entry's own word, so no poke happens. In CRY
// with the fake's mask of $FF00, $1234 and $1200 show the same colour. Picking that colour
// therefore writes $1200, the lowest word sharing it, to both tables.
TEST_F(ClutWindowTest, PickingTheShownColourWritesOnlyWhereTheWordChanges)
{
    session->allowRegisterWrites = true;
    Load();

    // RGB16: the colour an entry shows encodes back to its own word.
    C().mode = cx::memview::Rgb16;
    cx::clutSelect(C(), 3);
    cx::clutSyncPicker(C());
    const int pokes = fakedebug::state().pokeCalls.load();
    cx::clutPickColor(C(), *session, C().picker);
    EXPECT_EQ(fakedebug::state().pokeCalls.load(), pokes) << "nothing written";

    // CRY: words $1200-$12FF share a colour, so the lowest one is written.
    fakedebug::state().cryMask = 0xFF00;
    Attach();
    session->allowRegisterWrites = true;
    Load();
    ASSERT_TRUE(cx::clutUpdateMode(C(), *session));
    C().mode = cx::memview::Cry;
    SetWord(0xF00400 + 2 * 5, 0x1234);
    SetWord(0xF00600 + 2 * 5, 0x1234);
    // Bumping the serial and waking the views runs a fresh fill, so the words just written at
    // entry 5 reach tableA in a single feed.
    session->viewSerial.fetch_add(1);
    session->wakeViews();
    cx::clutFeed(C(), *session);
    ASSERT_EQ(C().tableA[5], 0x1234u);
    cx::clutSelect(C(), 5);
    cx::clutSyncPicker(C());
    cx::clutPickColor(C(), *session, C().picker);
    EXPECT_EQ(Word(0xF0040A), 0x1200);
    EXPECT_EQ(Word(0xF0060A), 0x1200);
    EXPECT_EQ(C().pickerValue, 0x1200u);
}

// With no CRY conversion in the table, clutUpdateMode answers false and switches a CRY window to
// RGB16.
TEST_F(ClutWindowTest, WithoutACryTableTheWindowShowsRgb16)
{
    fakedebug::state().table.cry_to_rgb = nullptr;
    Attach();
    C().mode = cx::memview::Cry;
    Load();
    EXPECT_FALSE(cx::clutUpdateMode(C(), *session));
    EXPECT_EQ(C().mode, cx::memview::Rgb16);
}

// A new epoch clears the selection, both load flags and the status, but the display mode is kept.
TEST_F(ClutWindowTest, ANewCoreDropsTheSelectionTheTablesAndTheStatus)
{
    Load();
    cx::clutSelect(C(), 9);
    C().status = "Type up to 4 hex digits";
    C().mode = cx::memview::Rgb16;
    session->views.bumpEpoch();
    cx::clutEpochCheck(C(), *session);
    EXPECT_FALSE(C().hasSelection);
    EXPECT_FALSE(C().loaded);
    EXPECT_FALSE(C().answered);
    EXPECT_EQ(C().status, "");
    EXPECT_EQ(C().mode, cx::memview::Rgb16) << "the mode stays";
}

}  // namespace
