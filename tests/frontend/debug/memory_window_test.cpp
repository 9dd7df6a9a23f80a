// The Memory window's decisions without drawing, over the fake debugger
// table laid out like the console (jobs run inline): selection, history and
// go-to, pointer following, the cell editor's outcomes, search and its
// "Find next" from the last match, change highlighting over slot refills,
// the grid slot's window, the footer's texts, the "Add as cheat" rule and the
// reset on a new core. The close hook is in tool_close_reasons_test.cpp.
#include "cheats/cheats.h"
#include "debug/debug_session.h"
#include "debug/memory_window.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test starts from a fresh session over the fake table with the console's regions.
// cx::memoryWindow() is one object shared by every test, so it is wiped both before and after each
// test.
class MemoryWindowTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The console's regions over a memory that reaches past DSP RAM.
        fakedebug::resetAsConsole(0xF20000);
        // The table is reset before attaching because a session reads the regions only once, when
        // it is made.
        Attach();
    }
    void TearDown() override
    {
        // The window is closed while the session still exists, because memOnClose hands the
        // window's state back to that session.
        ResetWindow();
        // The session goes before the fake table is reset, since it was given a pointer into that
        // table.
        session.reset();
        fakedebug::reset();
        TempDirTest::TearDown();
    }

    // A fresh session over the fake table (regions are read once per session).
    void Attach()
    {
        // The window is closed against the old session before that session is replaced.
        ResetWindow();
        session = std::make_unique<cx::DebugSession>();
        session->setIface(&fakedebug::state().table);
        session->setContentLoaded(true);
    }
    void ResetWindow()
    {
        cx::MemoryWindowState &w = cx::memoryWindow();
        // On the first Attach there is no session yet, so nothing is closed.
        if (session)
            cx::memOnClose(w, *session, "closed");
        // Assigning a default-constructed state drops the selection, history, search, grid data
        // and status, so no test sees another test's state.
        w = cx::MemoryWindowState();
        // The CLUT window's open flag is process-wide as well, so it is cleared along with the
        // window.
        cx::clutWindowOpen() = false;
    }
    // Regions come from the session's single read. Changing fakedebug::state().regions needs
    // ResetWindow and Attach before the change shows here.
    const std::vector<cx_debug_region> &Regions() { return session->regions(); }
    cx::MemoryWindowState &W() { return cx::memoryWindow(); }
    // A reference straight into the fake memory: writes through it are seen by the next read
    // through the session.
    uint8_t &Mem(uint32_t address) { return fakedebug::state().memory[address]; }

    std::unique_ptr<cx::DebugSession> session;
};

TEST_F(MemoryWindowTest, SelectingAlignsToTheCellAndStaysInsideTheRegion)
{
    // With 4-byte cells, $F0000B rounds down to $F00008, the start of the cell that holds it.
    W().cellWidth = 4;
    ASSERT_TRUE(cx::memSelect(W(), Regions(), 0xF0000B, -1, false));
    EXPECT_EQ(W().selected, 0xF00008u);
    EXPECT_EQ(Regions()[(size_t)W().region].base, 0xF00000u);
    // $F00008 is 8 bytes into the region at $F00000, so it sits on row 8 / 16 = 0.
    EXPECT_EQ(W().scrollRequest, 0.0) << "row 0 of TOM regs";

    // An address below the region named selects its base.
    ASSERT_TRUE(cx::memSelect(W(), Regions(), 0xF00000, 5, false));
    // Region 5 starts at $F00400. $F00000 lies below it, so the selection is pulled up to that
    // base and the named region is kept.
    EXPECT_EQ(W().selected, 0xF00400u);
    EXPECT_EQ(W().region, 5);

    W().cellWidth = 1;
    ASSERT_TRUE(cx::memSelect(W(), Regions(), 0x1234, -1, false));
    // Without a laid-out grid the row width is taken as 16 bytes, so $1234 in DRAM (base 0) is row
    // $1234 / 16 = 291.
    EXPECT_EQ(W().scrollRequest, (double)(0x1234 / 16)) << "16 bytes a row before any grid";

    // The call is refused even with history asked for (the last argument), and the selection and
    // history stay as they were.
    EXPECT_FALSE(cx::memSelect(W(), Regions(), 0x400000, -1, true)) << "unmapped";
    EXPECT_EQ(W().selected, 0x1234u);
    // Every selection so far passed false for history, so nothing was recorded.
    EXPECT_TRUE(W().history.empty());
}

TEST_F(MemoryWindowTest, HistoryKeepsTheNewest64AndBackSkipsWhatIsNoLongerMapped)
{
    // The start at 0 is selected without history, so 0 becomes the first entry once the loop moves
    // on to $100.
    ASSERT_TRUE(cx::memSelect(W(), Regions(), 0, -1, false));
    // 65 moves record 65 earlier selections, from 0 to $4000, and end on $4100. The cap of 64
    // drops the oldest one, 0.
    for (uint32_t i = 1; i <= 65; ++i)
        ASSERT_TRUE(cx::memSelect(W(), Regions(), i * 0x100, -1, true));
    ASSERT_EQ(W().history.size(), 64u);
    EXPECT_EQ(W().history.front(), 0x100u) << "the oldest (0) went";
    EXPECT_EQ(W().history.back(), 0x4000u);
    // Selecting the current address ($4100) again, even with history on, records no duplicate.
    cx::memSelect(W(), Regions(), W().selected, -1, true);
    EXPECT_EQ(W().history.size(), 64u) << "the same address adds nothing";

    // Back pops the newest entry, $4000, and selects it without recording the $4100 it left.
    cx::memBack(W(), Regions());
    EXPECT_EQ(W().selected, 0x4000u);
    EXPECT_EQ(W().history.size(), 63u) << "Back adds nothing";

    // An entry no region holds any more is dropped without selecting.
    W().history.push_back(0x400000);
    // $400000 is in no region: Back pops it, selects nothing, and $4000 stays selected.
    cx::memBack(W(), Regions());
    EXPECT_EQ(W().selected, 0x4000u);
    EXPECT_EQ(W().history.size(), 63u);
}

TEST_F(MemoryWindowTest, GoToSelectsWithHistoryOrSaysWhyNot)
{
    cx::memSelect(W(), Regions(), 0x100, -1, false);
    std::strcpy(W().gotoText, "400000");
    // "400000" is read as hex. The address is unmapped, so the window reports an error and leaves
    // the selection and history alone.
    cx::memGoto(W(), Regions());
    EXPECT_EQ(W().status, "$400000 is not mapped to anything");
    EXPECT_TRUE(W().statusError);
    EXPECT_EQ(W().selected, 0x100u);
    EXPECT_TRUE(W().history.empty());

    std::strcpy(W().gotoText, "F03010");
    // A mapped address clears the status and records the old selection, $100, in history.
    cx::memGoto(W(), Regions());
    EXPECT_EQ(W().status, "");
    EXPECT_EQ(W().selected, 0xF03010u);
    EXPECT_EQ(W().history, std::vector<uint32_t>{0x100u});
}

TEST_F(MemoryWindowTest, FollowPointerUsesTheLow24BitsOfTheBigEndianValue)
{
    const uint8_t value[4] = {0x12, 0x34, 0x56, 0x78};
    // Four bytes are written at $1000 in order, highest first.
    std::memcpy(&Mem(0x1000), value, 4);
    cx::memSelect(W(), Regions(), 0x1000, -1, false);
    // Read big-endian the four bytes give $12345678. Only the low 24 bits, $345678, are looked up,
    // and none of the console's regions holds that address.
    cx::memFollowPointer(W(), *session);
    EXPECT_EQ(W().status, "$12345678 (low 24 bits $345678) is not mapped to anything");
    EXPECT_TRUE(W().statusError);
    EXPECT_EQ(W().selected, 0x1000u);

    // With a region over it the pointer is followed.
    ResetWindow();
    // A single 4 MiB RAM region from 0 covers $345678. It is set before Attach because a session
    // reads regions once.
    fakedebug::state().regions = {{"Wide", 0, 0x400000, CX_DEBUG_REGION_RAM, 0}};
    Attach();
    cx::memSelect(W(), Regions(), 0x1000, -1, false);
    cx::memFollowPointer(W(), *session);
    EXPECT_EQ(W().status, "Followed pointer to $345678");
    EXPECT_FALSE(W().statusError);
    EXPECT_EQ(W().selected, 0x345678u);
    // Following a pointer records the address it left in history.
    EXPECT_EQ(W().history, std::vector<uint32_t>{0x1000u});

    // A read that fails changes nothing.
    fakedebug::state().memory.resize(0x3FFFFE);
    // The status is cleared first, so the check below shows that the failed follow wrote no
    // message.
    W().status.clear();
    cx::memSelect(W(), Regions(), 0x3FFFFC, -1, false);
    // The memory was cut to $3FFFFE bytes, so the four-byte read at $3FFFFC needs two bytes past
    // its end. The read fails, and the selection and status stay put.
    cx::memFollowPointer(W(), *session);
    EXPECT_EQ(W().selected, 0x3FFFFCu);
    EXPECT_EQ(W().status, "");
}

TEST_F(MemoryWindowTest, TheEditorRefusesWritesThePolicyForbids)
{
    cx::memSelect(W(), Regions(), 0xDFFF00, -1, false);
    // Register writes are allowed here, yet BUTCH is still refused: the editor stays closed and
    // the policy's reason becomes the status.
    session->allowRegisterWrites = true;
    cx::memOpenEditor(W(), *session, 0xDFFF00, 1);
    EXPECT_FALSE(W().editing);
    EXPECT_EQ(W().status,
              "Cannot edit $DFFF00: BUTCH ($DFFF00-$DFFFFF) is never writable: the CD-ROM registers have side effects");
    EXPECT_TRUE(W().statusError);
}

TEST_F(MemoryWindowTest, TheEditorWritesParsesAndMovesOn)
{
    // Each case types a text into a 1-byte editor at $1000 and gives the status, error flag and
    // stored byte expected after the commit.
    struct Case {
        const char *typed;
        const char *status;
        bool error;
        uint8_t stored;
    } cases[] = {
        {"1FF", "Type up to 2 hex digits", true, 0x00},
        {"AB", "Wrote $AB to $001000", false, 0xAB},
        {"0AB", "Wrote $AB to $001000", false, 0xAB},
    };
    for (const Case &c : cases) {
        // The byte is reset every round, so a refused case cannot pass on a value left by an
        // earlier case.
        Mem(0x1000) = 0x00;
        cx::memSelect(W(), Regions(), 0x1000, -1, false);
        cx::memOpenEditor(W(), *session, 0x1000, 1);
        ASSERT_TRUE(W().editing);
        // The editor opens holding the cell's current value as two hex digits and asks for
        // keyboard focus.
        EXPECT_STREQ(W().editText, "00");
        EXPECT_TRUE(W().focusRequest);
        // "1FF" is refused and stores nothing, while "0AB" is accepted as $AB: one leading zero
        // past the cell's two digits is allowed, a third significant digit is not.
        std::strcpy(W().editText, c.typed);
        cx::memCommitEditor(W(), *session, Regions());
        EXPECT_EQ(W().status, c.status) << c.typed;
        EXPECT_EQ(W().statusError, c.error) << c.typed;
        EXPECT_EQ(Mem(0x1000), c.stored) << c.typed;
        EXPECT_FALSE(W().editing);
        // The selection moves on by the cell width even when the typed text was refused.
        EXPECT_EQ(W().selected, 0x1001u) << "the next cell, whatever happened";
    }

    // A 16-bit cell.
    cx::memChooseWidth(W(), 2);
    // The width was switched to 2 bytes first, so this editor covers $2000-$2001.
    cx::memOpenEditor(W(), *session, 0x2000, 2);
    std::strcpy(W().editText, "BEEF");
    cx::memCommitEditor(W(), *session, Regions());
    EXPECT_EQ(W().status, "Wrote $BEEF to $002000");
    // The value is stored big-endian: $BEEF puts $BE at $2000 and $EF at $2001, and the selection
    // moves to $2002.
    EXPECT_EQ(Mem(0x2000), 0xBE);
    EXPECT_EQ(Mem(0x2001), 0xEF);
    EXPECT_EQ(W().selected, 0x2002u);

    // The last cell of a region: the selection stays.
    cx::memOpenEditor(W(), *session, 0x1FFFFE, 2);
    // $1FFFFE is the last 2-byte cell of DRAM ($000000-$1FFFFF), so the commit has no next cell to
    // move to.
    std::strcpy(W().editText, "1");
    // The selection is placed on the cell by hand, since this editor was opened without memSelect.
    W().selected = 0x1FFFFE;
    cx::memCommitEditor(W(), *session, Regions());
    EXPECT_EQ(W().selected, 0x1FFFFEu);
}

TEST_F(MemoryWindowTest, AWriteRefusedAfterTheEditorOpenedIsReported)
{
    // Writes are allowed when the editor opens on $F00400, which the message names as the palette.
    session->allowRegisterWrites = true;
    cx::memOpenEditor(W(), *session, 0xF00400, 2);
    ASSERT_TRUE(W().editing);
    const uint8_t before = Mem(0xF00400);
    // The policy is checked again at commit. Revoking the permission between opening and
    // committing gets the write refused with its reason, and the byte keeps its old value.
    session->allowRegisterWrites = false;
    std::strcpy(W().editText, "0FFF");
    cx::memCommitEditor(W(), *session, Regions());
    EXPECT_EQ(W().status, "Write to $F00400 refused: editing the palette (CLUT) needs \"Allow register writes\"");
    EXPECT_TRUE(W().statusError);
    EXPECT_EQ(Mem(0xF00400), before);
}

TEST_F(MemoryWindowTest, SearchTextsAndFindNextFromTheLastMatchInsideAWideCell)
{
    // Consecutive pattern bytes differ by 7: AA BB only where placed.
    Mem(0x2001) = 0xAA;
    Mem(0x2002) = 0xBB;
    Mem(0x2005) = 0xAA;
    Mem(0x2006) = 0xBB;
    // With 4-byte cells a match selects the start of its cell, while the status names the exact
    // byte.
    W().cellWidth = 4;
    std::strcpy(W().findText, "AA BB");
    // memStartSearch only sets the search up. The loop drives memSearchStep until W().search
    // clears, as frames would.
    ASSERT_TRUE(cx::memStartSearch(W(), *session, Regions()));
    EXPECT_EQ(W().status, "Searching...");
    while (W().search)
        cx::memSearchStep(W(), Regions(), cx::MemoryWindowState::kSearchBudget);
    EXPECT_EQ(W().status, "Found at $002001");
    EXPECT_EQ(W().selected, 0x2000u) << "aligned to the 32-bit cell";

    // With the selection untouched, the next search resumes after the last match at $2001 instead
    // of from the selected cell $2000, so the match inside that cell is not found again.
    ASSERT_TRUE(cx::memStartSearch(W(), *session, Regions()));
    while (W().search)
        cx::memSearchStep(W(), Regions(), cx::MemoryWindowState::kSearchBudget);
    EXPECT_EQ(W().status, "Found at $002005") << "not the match inside the selected cell again";
    EXPECT_EQ(W().selected, 0x2004u);
    // The first find recorded nothing because there was no earlier selection; the second recorded
    // $2000.
    EXPECT_EQ(W().history, (std::vector<uint32_t>{0x2000u}));

    // A moved selection searches from itself again.
    W().selected = 0x2000;
    // The selection was moved by hand, so the remembered match no longer applies and the scan
    // starts at $2000, finding $2001 again.
    ASSERT_TRUE(cx::memStartSearch(W(), *session, Regions()));
    while (W().search)
        cx::memSearchStep(W(), Regions(), cx::MemoryWindowState::kSearchBudget);
    EXPECT_EQ(W().status, "Found at $002001");
}

TEST_F(MemoryWindowTest, SearchRefusalsAndResults)
{
    // Mode 1 searches text and mode 0 searches hex bytes, as the messages show. "ABC" leaves half
    // a byte and "zz" is not hex, so both are refused before any search starts.
    struct Case {
        int mode;
        const char *text;
        const char *status;
        bool error;
        bool started;
    } cases[] = {
        {1, "", "Type some text to search for", true, false},
        {0, "ABC", "Hex search: type whole bytes, e.g. DE AD BE EF", true, false},
        {0, "zz", "Hex search: type whole bytes, e.g. DE AD BE EF", true, false},
        {0, "00 00", "Not found in DRAM", false, true},
    };
    for (const Case &c : cases) {
        W().findMode = c.mode;
        std::strcpy(W().findText, c.text);
        // Seeding the status shows that every case writes a status of its own, refusals included.
        W().status = "before";
        // Consecutive DRAM bytes differ by 7, so two equal bytes never follow each other and "00
        // 00" scans the whole of DRAM without a match.
        EXPECT_EQ(cx::memStartSearch(W(), *session, Regions()), c.started) << c.text;
        while (W().search)
            cx::memSearchStep(W(), Regions(), cx::MemoryWindowState::kSearchBudget);
        EXPECT_EQ(W().status, c.status) << c.text;
        EXPECT_EQ(W().statusError, c.error) << c.text;
        EXPECT_FALSE(W().hasSelection) << "a failed search selects nothing";
    }

    // Text ignores case only when asked; the search runs at most the budget a step.
    std::memcpy(&Mem(0x180000), "Corvane", 7);
    // "Corvane" was placed at $180000 in DRAM, which is region 0, the default, searched from its
    // base because nothing is selected.
    W().findMode = 1;
    std::strcpy(W().findText, "CORVANE");
    // The typed text is upper case, so it matches only because case is ignored.
    W().ignoreCase = true;
    ASSERT_TRUE(cx::memStartSearch(W(), *session, Regions()));
    int steps = 0;
    while (W().search) {
        // Six steps of $40000 bytes cover $000000-$17FFFF, and the seventh step starts at $180000
        // and finds the text.
        cx::memSearchStep(W(), Regions(), 0x40000);
        ++steps;
    }
    EXPECT_EQ(W().status, "Found at $180000");
    EXPECT_EQ(steps, 7) << "0x180000 bytes in 0x40000 a step";
}

TEST_F(MemoryWindowTest, SearchNamesANamelessRegionAndAnUnreadableOne)
{
    ResetWindow();
    // The first region has no name. The second lies at $F80000, past the end of the fake memory,
    // which is $F20000 bytes long, so reads there fail.
    fakedebug::state().regions = {{nullptr, 0, 0x10000, CX_DEBUG_REGION_RAM, 0},
                                  {"Beyond", 0xF80000, 0x10000, CX_DEBUG_REGION_RAM, 0}};
    Attach();
    std::strcpy(W().findText, "00 00");
    // Choosing region 0 and clearing the selection makes the search cover that region from its
    // base.
    cx::memChooseRegion(W(), Regions(), 0);
    W().hasSelection = false;
    ASSERT_TRUE(cx::memStartSearch(W(), *session, Regions()));
    while (W().search)
        cx::memSearchStep(W(), Regions(), cx::MemoryWindowState::kSearchBudget);
    // A region without a name is called "this region" in the status.
    EXPECT_EQ(W().status, "Not found in this region");

    cx::memChooseRegion(W(), Regions(), 1);
    ASSERT_TRUE(cx::memStartSearch(W(), *session, Regions()));
    while (W().search)
        cx::memSearchStep(W(), Regions(), cx::MemoryWindowState::kSearchBudget);
    // A region that cannot be read ends the search with an error, not with "Not found".
    EXPECT_EQ(W().status, "The search could not read that region");
    EXPECT_TRUE(W().statusError);
}

// A grid buffer as the view slot hands it over.
cx::ViewBuffer MwGridBuffer(uint32_t address, const std::vector<uint8_t> &bytes, uint64_t serial)
{
    cx::ViewBuffer buffer;
    buffer.address = address;
    buffer.length = (uint32_t)bytes.size();
    buffer.bytes = bytes;
    buffer.serial = serial;
    // Marks a completed fill. A buffer without this flag makes memTakeGrid drop its data.
    buffer.ok = true;
    return buffer;
}

TEST_F(MemoryWindowTest, AChangedByteStaysHighlightedForEightRefills)
{
    // memTakeGrid only takes buffers that start at requestedAddress, so the request is set first.
    W().requestedAddress = 0x1000;
    std::vector<uint8_t> bytes(64, 0x11);
    cx::memTakeGrid(W(), MwGridBuffer(0x1000, bytes, 1));
    ASSERT_TRUE(W().dataPresent);
    EXPECT_FALSE(W().changes.changed(0x1005)) << "the first fill shows no change";
    uint8_t byte = 0;
    ASSERT_TRUE(cx::memory_test::byteAt(0x1005, byte));
    EXPECT_EQ(byte, 0x11);
    // $1040 is one past the 64 bytes taken, so it has no value.
    EXPECT_FALSE(cx::memory_test::byteAt(0x1040, byte));

    // Only $1005 changes, in the fill with serial 2.
    bytes[5] = 0x22;
    cx::memTakeGrid(W(), MwGridBuffer(0x1000, bytes, 2));
    int shown = 0;
    // Each round feeds the previous serial again and then a new one, counting the fills during
    // which $1005 still shows as changed. The limit of 20 ends the loop should the highlight never
    // fade.
    for (uint64_t serial = 3; serial < 20 && W().changes.changed(0x1005); ++serial) {
        ++shown;
        // The same serial again is no refill.
        cx::memTakeGrid(W(), MwGridBuffer(0x1000, bytes, serial - 1));
        cx::memTakeGrid(W(), MwGridBuffer(0x1000, bytes, serial));
    }
    // Serials 2 through 9 show the highlight, and the fill with serial 10 clears it.
    EXPECT_EQ(shown, 8) << "counting the refill that brought the change";
    // A byte that kept its value is never highlighted.
    EXPECT_FALSE(W().changes.changed(0x1004));

    // Another start address is not taken; an invalid buffer drops the data.
    cx::memTakeGrid(W(), MwGridBuffer(0x2000, bytes, 40));
    // The buffer starting at $2000 was ignored, so the data still starts at $1000.
    EXPECT_EQ(W().dataAddress, 0x1000u);
    cx::ViewBuffer bad = MwGridBuffer(0x1000, {}, 41);
    bad.ok = false;
    // A buffer marked as failed drops the data already held, so no byte can be read.
    cx::memTakeGrid(W(), bad);
    EXPECT_FALSE(W().dataPresent);
    EXPECT_FALSE(cx::memory_test::byteAt(0x1005, byte));
}

TEST_F(MemoryWindowTest, TheGridSlotCoversTheVisibleRowsWithAMargin)
{
    // Region 0 is DRAM: base 0 and $200000 bytes long, as the end check below shows.
    const cx_debug_region &dram = Regions()[0];
    W().bytesPerRow = 16;
    uint32_t address = 0, length = 0;
    // Visible rows 100-130 gain 16 rows on each side, giving rows 84-146: address 84 × 16 = 1344
    // and length 62 × 16 = 992 bytes.
    ASSERT_TRUE(cx::memGridRequest(W(), dram, 100, 130, address, length)) << "no slot yet";
    EXPECT_EQ(address, 84u * 16u);
    EXPECT_EQ(length, (146u - 84u) * 16u);
    // A slot holding that request is faked here, so the following calls compare against it.
    W().gridSlot = 1;
    W().requestedAddress = address;
    W().requestedLength = length;
    W().requestedBytesPerRow = 16;

    // No new request is made while the visible rows stay within the requested rows 84-146. Row 83
    // at the top and row 147 at the bottom fall outside and trigger one.
    EXPECT_FALSE(cx::memGridRequest(W(), dram, 110, 140, address, length)) << "scrolled within the margin";
    EXPECT_FALSE(cx::memGridRequest(W(), dram, 84, 114, address, length));
    EXPECT_TRUE(cx::memGridRequest(W(), dram, 83, 113, address, length)) << "above the margin";
    EXPECT_TRUE(cx::memGridRequest(W(), dram, 117, 147, address, length)) << "below the margin";
    // A changed row width requests again even when the rows are already covered.
    W().bytesPerRow = 8;
    EXPECT_TRUE(cx::memGridRequest(W(), dram, 110, 140, address, length)) << "a new row width";

    W().bytesPerRow = 16;
    // At the top the margin is not taken below row 0, so rows 0-30 request rows 0-46.
    ASSERT_TRUE(cx::memGridRequest(W(), dram, 0, 30, address, length));
    EXPECT_EQ(address, 0u) << "not above the region's base";
    EXPECT_EQ(length, 46u * 16u);
    // 5000 rows plus the margins would be over 80,000 bytes, so the length is cut to 65536.
    ASSERT_TRUE(cx::memGridRequest(W(), dram, 1000, 6000, address, length));
    EXPECT_EQ(length, 65536u) << "at most 64 KiB";
    const uint32_t rows = 0x200000 / 16;
    // Near the end of the region the request stops at $200000 and does not run past it.
    ASSERT_TRUE(cx::memGridRequest(W(), dram, (int)rows - 20, (int)rows, address, length));
    EXPECT_EQ(address + length, 0x200000u) << "not past the region's end";

    // Fed through the session: one slot, its range stored, the bytes taken.
    W().gridSlot = 0;
    // gridSlot 0 means no slot, so this feed opens a slot and stores the requested range.
    cx::memFeedGrid(W(), *session, dram, 100, 130);
    ASSERT_NE(W().gridSlot, 0u);
    EXPECT_EQ(W().requestedAddress, 84u * 16u);
    // The first feed only made the request. wakeViews lets the slot fill, and the second feed
    // takes its bytes.
    session->wakeViews();
    cx::memFeedGrid(W(), *session, dram, 100, 130);
    uint8_t byte = 0;
    ASSERT_TRUE(cx::memory_test::byteAt(100 * 16 + 3, byte));
    // The fake memory holds address × 7 + 3, cut to 8 bits, at each address.
    EXPECT_EQ(byte, (uint8_t)((100 * 16 + 3) * 7 + 3));
    // The second feed reused the slot instead of opening another.
    EXPECT_EQ(session->views.count(), 1u);
}

TEST_F(MemoryWindowTest, KeyMovesClampToTheRegionAndScrollWhenTheyLeaveTheView)
{
    // Region 8 is GPU RAM from $F03000. Its last 4-byte cell is $F03FFC.
    const cx_debug_region &gpuRam = Regions()[8];
    ASSERT_EQ(gpuRam.base, 0xF03000u);
    W().cellWidth = 4;
    W().bytesPerRow = 16;
    cx::memSelect(W(), Regions(), 0xF03000, -1, false);
    W().firstVisibleRow = 0;
    W().visibleRows = 10;
    W().scrollRequest = -1;
    // The last two arguments move in cells and in rows. One cell left of the base clamps to the
    // base.
    EXPECT_EQ(cx::memKeyMove(W(), gpuRam, -1, 0), 0xF03000u) << "not below the base";
    // One cell right and one row down: $F03000 + 4 + 16 = $F03014, row 1, still in view, so no
    // scroll is asked for.
    EXPECT_EQ(cx::memKeyMove(W(), gpuRam, 1, 1), 0xF03014u);
    EXPECT_LT(W().scrollRequest, 0.0) << "still in view";
    // Nine rows down from $F03014 adds $90, giving $F030A4 on row 10. Rows 0-9 are visible, so a
    // scroll to row 10 is requested.
    EXPECT_EQ(cx::memKeyMove(W(), gpuRam, 0, 9), 0xF030A4u);
    EXPECT_EQ(W().scrollRequest, 10.0) << "row 10 is past the last visible row";
    // A move far past the end clamps to $F03FFC, the last whole cell before $F04000.
    EXPECT_EQ(cx::memKeyMove(W(), gpuRam, 0, 1000), 0xF03FFCu) << "the last whole cell";
    // Key moves record nothing in history.
    EXPECT_TRUE(W().history.empty());
}

TEST_F(MemoryWindowTest, TheFooterReadsTheValueAndThePointer)
{
    const std::vector<uint8_t> bytes = {0x12, 0x34, 0x56, 0x78};
    // The bytes are read big-endian as 1, 2 and 4 bytes, each shown in hex and in decimal.
    EXPECT_EQ(cx::memFooterLine(0x1000, "DRAM", bytes, true),
              "$001000 (DRAM)   u8 $12 = 18   u16 $1234 = 4660   u32 $12345678 = 305419896");
    // A missing region name shows as "?", and no data yet shows as "reading...".
    EXPECT_EQ(cx::memFooterLine(0x1000, nullptr, {}, false), "$001000 (?)  reading...");
    // With data present but only two bytes the line says "unreadable".
    EXPECT_EQ(cx::memFooterLine(0x1000, "DRAM", {1, 2}, true), "$001000 (DRAM)  unreadable");
    // As a pointer only the low 24 bits count: $12345678 gives $345678, which no console region
    // maps.
    EXPECT_EQ(cx::memPointerText(Regions(), bytes), "As a pointer: $345678  (not mapped)");
    // $FFF03000 gives $F03000, the base of GPU RAM.
    EXPECT_EQ(cx::memPointerText(Regions(), {0xFF, 0xF0, 0x30, 0x00}), "As a pointer: $F03000  in GPU RAM");
}

TEST_F(MemoryWindowTest, AddAsCheatNeedsAGameMainRamAndTheValue)
{
    cx::CheatManager cheats;
    // The manager's files go in the test's temporary directory.
    cheats.gamesDir = Path("");
    const std::vector<uint8_t> footer = {0xAB, 0xCD, 0xEF, 0x01};
    bool blocked = false;

    // The rows show the order of the checks: no manager, then hardcore, then no game, then the
    // main RAM range. A 4-byte cell at $1FFFFE would reach $200001. Enabled rows put the cell's
    // value from the footer, width × 2 hex digits, into the tooltip.
    struct Case {
        bool manager, game, hardcore;
        int width;
        uint32_t address;
        bool enabled;
        const char *tooltip;
    } cases[] = {
        {false, true, false, 1, 0x1000, false, "Cheats are not available"},
        {true, true, true, 1, 0x1000, false, "Cheats are off in hardcore mode"},
        {true, false, false, 1, 0x1000, false, "Load a game first"},
        {true, true, false, 4, 0x1FFFFE, false, "Cheats patch main RAM ($000000-$1FFFFF) only"},
        {true, false, false, 1, 0xF03000, false, "Cheats patch main RAM ($000000-$1FFFFF) only"},
        {true, true, false, 1, 0x1000, true, "Holds the current value of this cell: 00001000:AB"},
        {true, true, false, 4, 0x1FFFFC, true, "Holds the current value of this cell: 001FFFFC:ABCDEF01"},
    };
    for (const Case &c : cases) {
        cheats.game.key = c.game ? "crc-12345678" : "";
        blocked = c.hardcore;
        // The lambda captures blocked by reference, so each call reports the current case's
        // hardcore flag.
        cheats.blocked = [&blocked] { return blocked; };
        W().cellWidth = c.width;
        W().hasSelection = true;
        W().selected = c.address;
        const cx::MemCheatButton button = cx::memCheatButton(W(), c.manager ? &cheats : nullptr, footer);
        EXPECT_EQ(button.enabled, c.enabled) << c.tooltip;
        EXPECT_EQ(button.tooltip, c.tooltip);
    }
    W().cellWidth = 4;
    W().selected = 0x1000;
    // A 4-byte cell needs four footer bytes, and only two are given.
    EXPECT_FALSE(cx::memCheatButton(W(), &cheats, {0xAB, 0xCD}).enabled) << "the footer holds too few bytes";

    W().cellWidth = 1;
    // Adds the 1-byte cell at $1000 as one user code, switched on and described by its address.
    cx::memAddCheat(W(), cheats, footer);
    EXPECT_EQ(W().status, "Added cheat 00001000:AB (Cheats window: Manual codes)");
    EXPECT_FALSE(W().statusError);
    ASSERT_EQ(cheats.users.size(), 1u);
    EXPECT_EQ(cheats.users[0].desc, "Memory $001000");
    EXPECT_EQ(cheats.users[0].code, "00001000:AB");
    EXPECT_TRUE(cheats.users[0].on);
}

TEST_F(MemoryWindowTest, ANewCoreResetsTheWindow)
{
    // The first check records the session's current epoch.
    cx::memResetCheck(W(), *session);
    cx::memSelect(W(), Regions(), 0xF03000, -1, true);
    cx::memSelect(W(), Regions(), 0xF03010, -1, true);
    W().lastFindPresent = true;
    W().requestedAddress = 0xF03000;
    // The window gets grid data at its requested address, so the reset can be seen to drop it.
    cx::memTakeGrid(W(), MwGridBuffer(0xF03000, std::vector<uint8_t>(16, 1), 3));
    cx::memResetCheck(W(), *session);
    EXPECT_TRUE(W().hasSelection) << "the same epoch keeps everything";

    // A new epoch, as a new core brings, makes the next check clear the selection, region,
    // history, grid data, last find and scroll.
    session->views.bumpEpoch();
    cx::memResetCheck(W(), *session);
    EXPECT_FALSE(W().hasSelection);
    EXPECT_EQ(W().region, 0);
    EXPECT_TRUE(W().history.empty());
    EXPECT_FALSE(W().dataPresent);
    EXPECT_FALSE(W().lastFindPresent);
    EXPECT_EQ(W().scrollRequest, 0.0);
}

}  // namespace
