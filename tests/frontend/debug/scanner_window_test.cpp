// The Cheat scanner window's decisions without drawing: which buffers a
// waiting press may run on (and that it runs once), a second press replacing
// the first, the typed fields' and the engine's refusals, the status line,
// the page of candidates in view, the "Add as cheat" rule and the whole-RAM
// slot over the fake debugger table. The close hook is in
// tool_close_reasons_test.cpp with the other tools'.
#include "cheats/cheats.h"
#include "debug/debug_session.h"
#include "debug/scanner_window.h"

#include "tests/frontend/debug/fake_debug_table.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The whole main RAM size, 0x200000 bytes, which is the 2097152 seen in the status texts.
const size_t kRam = cx::DebugViews::kMainRamSize;

// Fixture that calls the window's functions without drawing. The session has no table, so tests
// feed buffers to scanTake themselves.
class ScannerWindowTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        fakedebug::reset();
        W() = cx::ScannerWindowState();
    }
    void TearDown() override
    {
        // The close hook releases whatever slot or search a test left behind, before the global
        // state is reset.
        cx::scanOnClose(W(), session, "closed");
        W() = cx::ScannerWindowState();
        fakedebug::reset();
        TempDirTest::TearDown();
    }

    cx::ScannerWindowState &W() { return cx::scannerWindow(); }

    // A whole-RAM buffer filled for the serial and epoch; byte i holds fill(i).
    static std::shared_ptr<const cx::ViewBuffer> Buffer(uint64_t serial, uint64_t epoch, uint8_t base = 0,
                                                        size_t size = kRam, bool ok = true,
                                                        uint8_t kind = cx::ViewRequest::MainRam)
    {
        // For example, with base 5 byte 0x10 holds 0x15. The uint8_t cast wraps, so with base 0x10
        // byte 0x1234 holds 0x44.
        auto buffer = std::make_shared<cx::ViewBuffer>();
        buffer->kind = kind;
        buffer->serial = serial;
        buffer->epoch = epoch;
        buffer->ok = ok;
        buffer->bytes.assign(size, 0);
        for (size_t i = 0; i < size; ++i)
            buffer->bytes[i] = (uint8_t)(base + i);
        return buffer;
    }
    void Choose(int widthIndex, cx::ScanMode mode, const char *value = "", const char *value2 = "")
    {
        W().widthIndex = widthIndex;
        W().mode = (int)mode;
        // Both texts must fit their fields, because strcpy does no bounds check.
        std::strcpy(W().valueText, value);
        std::strcpy(W().value2Text, value2);
    }

    cx::DebugSession session; // no table: nothing is filled by itself
};

TEST_F(ScannerWindowTest, AWaitingPressRunsOnceOnTheFirstBufferReadAfterIt)
{
    const uint64_t epoch = session.views.epoch();
    // Starting at serial 40: the press records 40 as its wait serial and moves the session's
    // serial on to 41.
    session.viewSerial = 40;
    Choose(0, cx::ScanMode::Unknown);
    ASSERT_TRUE(cx::scanPress(W(), session, true));
    EXPECT_TRUE(W().waiting);
    EXPECT_EQ(W().waitSerial, 40u);
    EXPECT_EQ(session.viewSerial.load(), 41u) << "the press moves the serial on";
    EXPECT_EQ(cx::scanStatus(W()), "Reading RAM...");

    struct Case {
        const char *name;
        std::shared_ptr<const cx::ViewBuffer> buffer;
    };
    // Only a buffer with a serial above the wait serial (here 41 or more), from the current epoch,
    // marked ok, a full RAM in size and of the MainRam kind fits the press.
    const Case refused[] = {
        {"filled before the press", Buffer(39, epoch)},
        {"filled for the press's serial", Buffer(40, epoch)},
        {"of an older epoch", Buffer(41, epoch - 1)},
        {"not ok", Buffer(41, epoch, 0, kRam, false)},
        {"a byte short", Buffer(41, epoch, 0, kRam - 1)},
        {"a range, not whole RAM", Buffer(41, epoch, 0, kRam, true, cx::ViewRequest::Memory)},
        {"none", nullptr},
    };
    for (const Case &c : refused) {
        // scanFits needs a buffer, so it is only checked when there is one; scanTake is also tried
        // with null.
        if (c.buffer) {
            EXPECT_FALSE(cx::scanFits(W(), *c.buffer, epoch)) << c.name;
        }
        EXPECT_FALSE(cx::scanTake(W(), c.buffer, epoch)) << c.name;
        EXPECT_TRUE(W().waiting) << c.name;
        EXPECT_TRUE(W().scan.history().empty()) << c.name;
    }
    EXPECT_EQ(W().ram, refused[1].buffer) << "RAM read before the press is still shown; the others are not";

    // With width 1, every one of the kRam bytes is a candidate, and byte 0x10 holds 5 + 0x10 =
    // 0x15.
    const std::shared_ptr<const cx::ViewBuffer> fit = Buffer(41, epoch, 5);
    EXPECT_TRUE(cx::scanFits(W(), *fit, epoch));
    EXPECT_TRUE(cx::scanTake(W(), fit, epoch));
    EXPECT_FALSE(W().waiting);
    ASSERT_EQ(W().scan.history().size(), 1u);
    EXPECT_EQ(W().scan.count(), kRam);
    EXPECT_EQ(W().scan.previous(0x10), 0x15) << "the scan saw that buffer";
    EXPECT_EQ(W().ram, fit) << "and shows it";
    EXPECT_EQ(cx::scanStatus(W()), "2097152 candidates after 1 scans");

    // The same buffer, and a later one, run nothing more.
    EXPECT_FALSE(cx::scanTake(W(), fit, epoch));
    // A later buffer replaces the shown RAM but runs no scan, because no press is waiting.
    const std::shared_ptr<const cx::ViewBuffer> later = Buffer(42, epoch, 9);
    EXPECT_FALSE(cx::scanTake(W(), later, epoch));
    EXPECT_EQ(W().scan.history().size(), 1u);
    EXPECT_EQ(W().ram, later) << "the newest RAM is shown";

    // A new epoch makes the shown RAM unreadable.
    EXPECT_FALSE(cx::scanTake(W(), nullptr, epoch + 1));
    EXPECT_EQ(W().ram, nullptr);
}

TEST_F(ScannerWindowTest, ASecondPressReplacesTheFirstAndARefusedOneLeavesIt)
{
    const uint64_t epoch = session.views.epoch();
    Choose(0, cx::ScanMode::Equal, "7");
    // Each accepted press moves the serial on by one, so the second press waits on first + 1.
    ASSERT_TRUE(cx::scanPress(W(), session, true));
    const uint64_t first = W().waitSerial;
    Choose(1, cx::ScanMode::Unknown);
    W().aligned = true;
    ASSERT_TRUE(cx::scanPress(W(), session, true));
    EXPECT_EQ(W().waitSerial, first + 1);

    // A refused press: the waiting one stays as it was.
    Choose(0, cx::ScanMode::Equal, "seven");
    // "seven" is not a number, so the press is refused before it changes anything.
    EXPECT_FALSE(cx::scanPress(W(), session, true));
    EXPECT_EQ(W().message, "Enter a number: decimal, or hexadecimal after $ or 0x");
    EXPECT_TRUE(W().messageError);
    EXPECT_TRUE(W().waiting);
    EXPECT_EQ(W().waitSerial, first + 1);

    // A buffer filled between the two presses is too old for the second.
    EXPECT_FALSE(cx::scanTake(W(), Buffer(first + 1, epoch), epoch));
    ASSERT_TRUE(cx::scanTake(W(), Buffer(first + 2, epoch), epoch));
    EXPECT_EQ(W().scan.options().width, 2u) << "the second press ran";
    EXPECT_TRUE(W().scan.options().aligned);
    // Width 2 with alignment gives kRam / 2 candidates.
    EXPECT_EQ(W().scan.count(), kRam / 2);
    EXPECT_TRUE(W().message.empty()) << "a scan that ran clears the last refusal";
}

TEST_F(ScannerWindowTest, TypedFieldsAndTheEngineRefuseWithTheirTexts)
{
    const std::string offset = "Enter a hex offset from 000000 to 200000";
    const std::string number = "Enter a number: decimal, or hexadecimal after $ or 0x";
    struct Case {
        const char *from, *to;
        int widthIndex;
        bool isSigned;
        cx::ScanMode mode;
        const char *value, *value2;
        const char *error; // null: accepted
    };
    // Accepted cases show that offsets are trimmed and that "$", "0x" and a sign are accepted in
    // values. Refusals cover a bad offset, a value that is not a number, a value too large for the
    // width and sign, a reversed range, and "Changed" used to start a search.
    const Case cases[] = {
        {"000000", "200000", 0, false, cx::ScanMode::Unknown, "", "", nullptr},
        {" 1000 ", "1FFFFF", 2, false, cx::ScanMode::Equal, "$DEADBEEF", "", nullptr},
        {"0", "200000", 1, true, cx::ScanMode::InRange, "-5", "0x10", nullptr},
        {"", "200000", 0, false, cx::ScanMode::Unknown, "", "", offset.c_str()},
        {"000000", "200001", 0, false, cx::ScanMode::Unknown, "", "", offset.c_str()},
        {"000000", "1000000000", 0, false, cx::ScanMode::Unknown, "", "", offset.c_str()},
        {"12 34", "200000", 0, false, cx::ScanMode::Unknown, "", "", offset.c_str()},
        {"0", "200000", 0, false, cx::ScanMode::Equal, "", "", number.c_str()},
        {"0", "200000", 0, false, cx::ScanMode::Equal, "1e3", "", number.c_str()},
        {"0", "200000", 0, false, cx::ScanMode::InRange, "1", "two", number.c_str()},
        {"0", "200000", 0, false, cx::ScanMode::Equal, "256", "", "value out of range for 8-bit unsigned (0 to 255)"},
        {"0", "200000", 1, true, cx::ScanMode::Equal, "40000", "",
         "value out of range for 16-bit signed (-32768 to 32767)"},
        {"0", "200000", 0, false, cx::ScanMode::InRange, "10", "5", "the range starts above where it ends"},
        {"0", "200000", 0, false, cx::ScanMode::Changed, "", "",
         "\"Changed\" compares with an earlier scan; start with a value or Unknown"},
    };
    for (const Case &c : cases) {
        // The state is fresh for each case, so a press left waiting by an accepted case cannot
        // affect the next one.
        W() = cx::ScannerWindowState();
        std::strcpy(W().fromText, c.from);
        std::strcpy(W().toText, c.to);
        W().isSigned = c.isSigned;
        Choose(c.widthIndex, c.mode, c.value, c.value2);
        const uint64_t serial = session.viewSerial.load();
        const bool pressed = cx::scanPress(W(), session, true);
        const std::string label = std::string(c.from) + " " + c.to + " " + c.value + " " + c.value2;
        EXPECT_EQ(pressed, c.error == nullptr) << label;
        EXPECT_EQ(W().waiting, pressed) << label;
        EXPECT_EQ(W().message, c.error ? c.error : "") << label;
        EXPECT_EQ(W().messageError, c.error != nullptr) << label;
        // Only an accepted press moves the serial on.
        EXPECT_EQ(session.viewSerial.load(), serial + (pressed ? 1 : 0)) << label;
    }

    // "Next scan" is judged against the current search.
    W() = cx::ScannerWindowState();
    Choose(1, cx::ScanMode::Changed);
    // With no search yet, a "Next scan" press is refused whatever the mode.
    EXPECT_FALSE(cx::scanPress(W(), session, false));
    EXPECT_EQ(W().message, "start a new search first");
    Choose(1, cx::ScanMode::Unknown);
    ASSERT_TRUE(cx::scanPress(W(), session, true));
    // The press at serial s waits on s and moves the serial to s + 1. A buffer tagged with the
    // current serial is therefore the first read after the press.
    ASSERT_TRUE(cx::scanTake(W(), Buffer(session.viewSerial.load(), session.views.epoch()), session.views.epoch()));
    // For 16-bit words a difference must be 0 to 65535. "$10000" is 65536, one too many, while
    // "$FFFF" is accepted.
    const struct {
        cx::ScanMode mode;
        const char *value, *error;
    } further[] = {
        {cx::ScanMode::Unknown, "", "\"Unknown initial value\" only starts a search"},
        {cx::ScanMode::IncreasedBy, "-1", "value out of range for 16-bit difference (0 to 65535)"},
        {cx::ScanMode::DecreasedBy, "$10000", "value out of range for 16-bit difference (0 to 65535)"},
        {cx::ScanMode::IncreasedBy, "$FFFF", nullptr},
    };
    for (const auto &c : further) {
        // Each case starts with no press waiting.
        W().waiting = false;
        Choose(1, c.mode, c.value);
        EXPECT_EQ(cx::scanPress(W(), session, false), c.error == nullptr) << c.value;
        EXPECT_EQ(W().message, c.error ? c.error : "") << c.value;
        // No buffer is taken, so even the accepted press adds no pass.
        EXPECT_EQ(W().scan.history().size(), 1u) << "a refusal leaves the search as it was";
    }
}

TEST_F(ScannerWindowTest, TheEnginesRefusalAtScanTimeLeavesTheSearch)
{
    const uint64_t epoch = session.views.epoch();
    // From above To: the window is empty, which only the scan can tell.
    std::strcpy(W().fromText, "001000");
    std::strcpy(W().toText, "000800");
    Choose(0, cx::ScanMode::Unknown);
    ASSERT_TRUE(cx::scanPress(W(), session, true));
    ASSERT_TRUE(cx::scanTake(W(), Buffer(session.viewSerial.load(), epoch), epoch));
    EXPECT_EQ(W().message, "the address window is empty");
    EXPECT_TRUE(W().messageError);
    EXPECT_TRUE(W().scan.history().empty());
    // No pass was kept, so there is no status.
    EXPECT_EQ(cx::scanStatus(W()), "");
}

TEST_F(ScannerWindowTest, StatusUndoAndResetFollowTheScans)
{
    const uint64_t epoch = session.views.epoch();
    auto scan = [&](bool first, cx::ScanMode mode, uint8_t base) {
        Choose(0, mode);
        ASSERT_TRUE(cx::scanPress(W(), session, first));
        ASSERT_TRUE(cx::scanTake(W(), Buffer(session.viewSerial.load(), epoch, base), epoch));
        ASSERT_TRUE(W().message.empty()) << W().message;
    };
    ASSERT_NO_FATAL_FAILURE(scan(true, cx::ScanMode::Unknown, 0));
    // The same base each time leaves every byte unchanged, so all candidates stay.
    for (int i = 0; i < 20; ++i)
        ASSERT_NO_FATAL_FAILURE(scan(false, cx::ScanMode::Unchanged, 0));
    EXPECT_EQ(cx::scanStatus(W()), "2097152 candidates after 21 scans");
    // The history is capped at kMaxPasses, while the status still counts all 21 scans.
    EXPECT_EQ(W().scan.history().size(), cx::CheatScan::kMaxPasses);
    // Base 1 instead of 0 changes every byte by one, so "Changed" keeps them all.
    ASSERT_NO_FATAL_FAILURE(scan(false, cx::ScanMode::Changed, 1));
    EXPECT_EQ(cx::scanStatus(W()), "2097152 candidates after 22 scans");
    // Base 2 instead of 1 changes every byte again, so "Unchanged" keeps none.
    ASSERT_NO_FATAL_FAILURE(scan(false, cx::ScanMode::Unchanged, 2));
    EXPECT_EQ(cx::scanStatus(W()), "0 candidates after 23 scans");

    EXPECT_TRUE(cx::scanUndo(W()));
    EXPECT_EQ(cx::scanStatus(W()), "2097152 candidates after 22 scans");
    int undone = 1;
    while (cx::scanUndo(W()))
        undone++;
    // The cap leaves kMaxPasses passes, so kMaxPasses - 1 undos are possible. After 23 scans that
    // leaves scan 23 - (kMaxPasses - 1), which the next line expects to be 7.
    EXPECT_EQ(undone, (int)cx::CheatScan::kMaxPasses - 1);
    EXPECT_EQ(cx::scanStatus(W()), "2097152 candidates after 7 scans") << "the oldest kept pass";

    // Undo and Reset drop a waiting press.
    Choose(0, cx::ScanMode::Unchanged);
    ASSERT_TRUE(cx::scanPress(W(), session, false));
    // Undo with a press waiting only drops the press; no pass is undone.
    EXPECT_FALSE(cx::scanUndo(W()));
    EXPECT_FALSE(W().waiting);
    ASSERT_TRUE(cx::scanPress(W(), session, false));
    cx::scanReset(W());
    EXPECT_FALSE(W().waiting);
    EXPECT_TRUE(W().scan.history().empty());
    EXPECT_EQ(cx::scanStatus(W()), "");
}

TEST_F(ScannerWindowTest, APageHoldsOnlyTheRowsInView)
{
    const uint64_t epoch = session.views.epoch();
    Choose(1, cx::ScanMode::Unknown);
    W().aligned = true;
    ASSERT_TRUE(cx::scanPress(W(), session, true));
    ASSERT_TRUE(cx::scanTake(W(), Buffer(session.viewSerial.load(), epoch), epoch));
    const uint64_t count = W().scan.count();
    ASSERT_EQ(count, kRam / 2);

    struct Case {
        uint64_t first, last;
        size_t rows;
    };
    // last is exclusive, and the page is clipped at the candidate count. A range starting at the
    // count, an empty range and a reversed range each give no rows.
    const Case cases[] = {{0, 40, 40}, {1000, 1037, 37}, {count - 10, count + 30, 10}, {count, count + 40, 0},
                          {50, 50, 0}, {60, 20, 0}};
    for (const Case &c : cases) {
        // The page is pre-filled with stale entries, to show that scanRows replaces the page and
        // does not append to it.
        W().page.assign(3, 0xFFFFFFFFu);
        cx::scanRows(W(), c.first, c.last);
        ASSERT_EQ(W().page.size(), c.rows) << c.first << ".." << c.last;
        for (size_t i = 0; i < c.rows; ++i)
            EXPECT_EQ(W().page[i], (uint32_t)(2 * (c.first + i))) << c.first;
    }
}

TEST_F(ScannerWindowTest, AddAsCheatNeedsAGameUnblockedCheatsAndTheRam)
{
    const uint64_t epoch = session.views.epoch();
    Choose(1, cx::ScanMode::Unknown);
    ASSERT_TRUE(cx::scanPress(W(), session, true));
    // Byte i holds i + 0x10: $44 $45 at $1234.
    ASSERT_TRUE(cx::scanTake(W(), Buffer(session.viewSerial.load(), epoch, 0x10), epoch));

    cx::CheatManager cheats;
    cheats.gamesDir = Path("");
    bool blocked = false;
    cheats.blocked = [&blocked] { return blocked; };
    struct Case {
        bool game, hardcore, ram;
        uint32_t address;
        bool enabled;
        const char *tooltip;
    } cases[] = {
        {true, true, true, 0x1234, false, "Cheats are off in hardcore mode"},
        {false, true, true, 0x1234, false, "Cheats are off in hardcore mode"},
        {false, false, true, 0x1234, false, "Load a game first"},
        {true, false, false, 0x1234, false, "Reading RAM..."},
        {true, false, true, 0x1234, true, "Holds the value the game keeps here now: 00001234:4445"},
        {true, false, true, 0x1235, true, "Holds the value the game keeps here now: 00001235:45+00001236:46"},
        {true, false, true, 0x1FFFFE, true, "Holds the value the game keeps here now: 001FFFFE:0E0F"},
    };
    // The taken RAM is kept so each case can restore it or withhold it.
    const std::shared_ptr<const cx::ViewBuffer> ram = W().ram;
    for (const Case &c : cases) {
        cheats.game.key = c.game ? "crc-12345678" : "";
        blocked = c.hardcore;
        W().ram = c.ram ? ram : nullptr;
        const cx::ScanCheatButton button = cx::scanCheatButton(W(), cheats, c.address);
        EXPECT_EQ(button.enabled, c.enabled) << c.tooltip;
        EXPECT_EQ(button.tooltip, c.tooltip);
        // Adding is tried in every case. It adds a cheat only when the button would be enabled.
        cx::scanAddCheat(W(), cheats, c.address);
        EXPECT_EQ(cheats.users.size(), c.enabled ? 1u : 0u) << c.tooltip;
        if (c.enabled) {
            EXPECT_EQ(cheats.users[0].code, button.code);
            EXPECT_EQ(W().message, "Added cheat " + button.code + " (Cheats window: Manual codes)");
            EXPECT_FALSE(W().messageError);
        }
        // Each case starts with no cheats and no message.
        cheats.users.clear();
        W().message.clear();
    }

    cheats.game.key = "crc-12345678";
    blocked = false;
    W().ram = ram;
    cx::scanAddCheat(W(), cheats, 0x1234);
    ASSERT_EQ(cheats.users.size(), 1u);
    EXPECT_EQ(cheats.users[0].desc, "Scanner $001234");
    EXPECT_TRUE(cheats.users[0].on);
}

TEST_F(ScannerWindowTest, TheSlotHoldsWholeRamReadAfterThePress)
{
    session.setIface(&fakedebug::state().table);
    session.setContentLoaded(true);
    ASSERT_TRUE(session.usable());
    Choose(0, cx::ScanMode::Unknown);
    // With no hooks, the slot is filled inline as soon as it is taken.
    cx::scanFeed(W(), session);
    ASSERT_NE(W().slot, 0u);
    ASSERT_NE(W().ram, nullptr) << "the fill runs inline without hooks";
    EXPECT_EQ(W().ram->bytes.size(), kRam);

    // The press's fill reads RAM as it is after the press.
    fakedebug::state().memory[0x1000] = 0xAA;
    ASSERT_TRUE(cx::scanPress(W(), session, true));
    // This write comes after the press has returned, so the scan must not see it.
    fakedebug::state().memory[0x1000] = 0xBB;
    // The press woke the views for its serial: no fill is pending now.
    EXPECT_FALSE(session.views.pending(session.viewSerial.load()));
    cx::scanFeed(W(), session);
    ASSERT_FALSE(W().waiting);
    EXPECT_EQ(W().scan.previous(0x1000), 0xAA) << "filled when the press woke the views";
    EXPECT_EQ(session.views.count(), 1u);

    // Releasing gives the slot back to the session and drops the shown RAM.
    cx::scanReleaseViews(W(), session);
    EXPECT_EQ(W().slot, 0u);
    EXPECT_EQ(W().ram, nullptr);
    EXPECT_EQ(session.views.count(), 0u);
}

TEST_F(ScannerWindowTest, OffsetsAreHexWithinMainRam)
{
    struct Case {
        const char *text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"000000", true, 0},          {"200000", true, 0x200000}, {"1ffffe", true, 0x1FFFFE}, {" 00abc\t", true, 0xABC},
        {"00000000200000", true, 0x200000}, {"200001", false, 0}, {"FFFFFFFFF", false, 0},   {"", false, 0},
        {"  ", false, 0},             {"$1000", false, 0},        {"0x10", false, 0},         {"-1", false, 0},
        {"12 34", false, 0},
    };
    for (const Case &c : cases) {
        // 77 is a sentinel: a refused text must leave value untouched.
        uint32_t value = 77;
        EXPECT_EQ(cx::scanParseOffset(c.text, value), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(value, c.ok ? c.value : 77u) << "'" << c.text << "'";
    }
}

}  // namespace
