// The Blitter log's texts of one launch record (command flags, size, the
// two channels, the thirteen words) and its list fed from blitter-log view
// buffers that the fake debugger table fills as the core's would: launches
// since the last head appended, launches that left the ring counted lost,
// a restarted log going on from 0, the newest 4096 kept, and the pause.
#include "debug/blitter_log.h"
#include "debug/debug_views.h"

#include "tests/frontend/debug/fake_debug_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The record of tests/support/programs/blit_copy.s's launch.
cx_debug_blit BlitCopyRecord()
{
    // The launch of a 320 x 240 copy at 16 bpp from A2 at $100000 to A1 at $140000; each case
    // below changes one or two words of this record and checks only the text that follows from
    // them.
    cx_debug_blit b = {};
    b.seq = 0;
    b.frame = 1;
    // Of these command bits, bit 0 is SRCEN (clearing it drops the source), and 0x01800000 is the
    // LFU field read as C; the cases show DSTA2 at bit 11 and ZMODE at bits 18 to 20.
    b.cmd = 0x01800601;
    b.a1Base = 0x140000;
    b.a1Flags = 0x00004220;
    b.a1Pixel = 0;
    // The low half 0xFEC0 is read signed as -320 and the high half as 1, giving the step text
    // "(-320, 1)".
    b.a1Step = 0x0001FEC0;
    b.a2Base = 0x100000;
    b.a2Flags = 0x00004220;
    b.a2Pixel = 0;
    b.a2Step = 0x0001FEC0;
    // The low half 0x140 is the inner count 320 and the high half 0xF0 the outer count 240, read
    // as "320 x 240".
    b.count = 0x00F00140;
    // Engine 1 is shown as "accurate"; the masking test shows 0xFFFFFFFE as "fast".
    b.engine = 1;
    return b;
}

TEST(BlitterLogText, LaunchRecordsInWords)
{
    struct Case {
        const char *name;
        uint32_t cmdSet, cmdClear;
        const char *flags, *modes, *destination, *source; // source "" for none
    };
    const Case cases[] = {
        {"blit_copy", 0, 0, "SRCEN UPDA1 UPDA2", "LFU C", "$140000", "$100000"},
        {"DSTA2 swaps the channels", 1u << 11, 0, "SRCEN UPDA1 UPDA2 DSTA2", "LFU C", "$100000", "$140000"},
        {"no SRCEN, no source", 0, 1u, "UPDA1 UPDA2", "LFU C", "$140000", ""},
        {"ZMODE as a number", 5u << 18, 0, "SRCEN UPDA1 UPDA2", "ZMODE 5  LFU C", "$140000", "$100000"},
        {"no flag at all", 0, 0x01800601, "", "LFU 0", "$140000", ""},
        {"every bit", 0xFFFFFFFFu, 0,
         "SRCEN SRCENZ SRCENX DSTEN DSTENZ DSTWRZ CLIP_A1 UPDA1F UPDA1 UPDA2 DSTA2 GOURD GOURZ TOPBEN TOPNEN "
         "PATDSEL ADDDSEL CMPDST BCOMPEN DCOMPEN BKGWREN BUSHI SRCSHADE",
         "ZMODE 7  LFU F", "$100000", "$140000"},
    };
    for (const Case &c : cases) {
        cx_debug_blit b = BlitCopyRecord();
        // Setting before clearing lets a case both add bits and strip the record's own, as "no
        // flag at all" does by clearing exactly 0x01800601.
        b.cmd = (b.cmd | c.cmdSet) & ~c.cmdClear;
        const cx::BlitText t = cx::blitText(b);
        EXPECT_EQ(t.flags, c.flags) << c.name;
        EXPECT_EQ(t.modes, c.modes) << c.name;
        // The command text is the flags and the modes joined by two spaces, or the modes alone
        // when no flag is set.
        EXPECT_EQ(t.command, t.flags.empty() ? t.modes : t.flags + "  " + t.modes) << c.name;
        EXPECT_EQ(t.size, "320 x 240") << c.name;
        EXPECT_EQ(t.destination.base, c.destination) << c.name;
        // Without DSTA2 the destination is A1 with A1's base; with DSTA2 the names and bases
        // change places.
        EXPECT_EQ(t.destination.name, std::string(c.destination) == "$140000" ? "A1" : "A2") << c.name;
        EXPECT_EQ(t.hasSource, *c.source != 0) << c.name;
        if (t.hasSource) {
            EXPECT_EQ(t.source.base, c.source) << c.name;
            EXPECT_NE(t.source.name, t.destination.name) << c.name;
        }
        // Both channels share the record's flags, pixel and step, so one set of expectations
        // covers each; the source is skipped when SRCEN is clear.
        for (const cx::BlitChannelText *ch : {&t.destination, &t.source}) {
            if (ch == &t.source && !t.hasSource)
                continue;
            EXPECT_EQ(ch->pixel, "(0, 0)") << c.name;
            EXPECT_EQ(ch->depth, "16 bpp") << c.name;
            EXPECT_EQ(ch->width, "320") << c.name;
            EXPECT_EQ(ch->pitch, "1 phrase") << c.name;
            EXPECT_EQ(ch->xAdd, "phrase") << c.name;
            EXPECT_EQ(ch->step, "(-320, 1)") << c.name;
        }
        EXPECT_EQ(t.engine, "accurate") << c.name;
    }
    // line() joins a channel's name, base, pixel and fields into the single text a row shows.
    EXPECT_EQ(cx::blitText(BlitCopyRecord()).destination.line(),
              "A1 $140000 (0, 0) 16 bpp, width 320, pitch 1 phrase, X add phrase, step (-320, 1)");
}

// What the list holds, said in words: the newest launches it keeps, and how
// many the game started that it never saw.
TEST(BlitterLogText, TheSummarySaysTheListHoldsTheNewestAndHowManyWereMissed)
{
    // The tail of the missed sentence is the same for any count above 1; a count of 1 takes the
    // singular "launch was".
    const std::string missed = " launches were missed: the game started more than 256 between two refreshes of "
                               "this window, and the core keeps only its last 256.";
    const struct {
        size_t listed;
        uint32_t lost;
        std::string text;
    } cases[] = {
        {0, 0, "No launches listed yet: each blit the game starts comes here."},
        {1, 0, "The newest launch is listed."},
        {5, 0, "The newest 5 launches are listed (at most 4096)."},
        {266, 1,
         "The newest 266 launches are listed (at most 4096). 1 launch was missed: the game started more than 256 "
         "between two refreshes of this window, and the core keeps only its last 256."},
        {4096, 68262, "The newest 4096 launches are listed (at most 4096). 68262" + missed},
        {0, 44, "No launches listed yet: each blit the game starts comes here. 44" + missed},
    };
    for (const auto &c : cases) {
        cx::BlitLog log;
        // Only the list's length and the lost count feed the summary, so empty records are enough.
        log.records.resize(c.listed);
        log.lost = c.lost;
        EXPECT_EQ(cx::blitLogSummary(log), c.text) << c.listed << " listed, " << c.lost << " lost";
    }
}

TEST(BlitterLogText, ChannelFieldsAreMaskedToTheirWidths)
{
    struct Case {
        uint32_t flags;
        const char *depth, *width, *pitch, *xAdd;
    };
    // Bits above a field never leak into it.
    const Case cases[] = {
        {0x00000000, "1 bpp", "1", "1 phrase", "phrase"},
        {0x00010209, "2 bpp", "1", "2 phrases", "+pixel"},
        {0x0002002A, "32 bpp", "1", "4 phrases", "+0"},
        {0xFFFFFFFF, "invalid depth 7", "57344", "3 phrases", "+inc"},
        {0x00037E33, "invalid depth 6", "57344", "3 phrases", "+inc"},
        {0xFFE0001B, "8 bpp", "1", "3 phrases", "phrase"},
    };
    for (const Case &c : cases) {
        cx_debug_blit b = BlitCopyRecord();
        // Worked split of 0x00037E33: bits 0 to 1 hold 3 (3 phrases), bits 3 to 5 hold 6 (invalid
        // depth), bits 9 to 14 hold 0x3F (width 57344) and bits 16 to 17 hold 3 (+inc).
        b.a1Flags = c.flags;
        // The top byte is dropped, so the base reads $123457.
        b.a1Base = 0xFF123457;
        // The pixel is read unsigned, x from the low half and y from the high half: (1, 65535).
        b.a1Pixel = 0xFFFF0001;
        // The step is read signed per half: 0x7FFF is x 32767, 0x8000 is y -32768.
        b.a1Step = 0x80007FFF;
        b.engine = 0xFFFFFFFE;
        const cx::BlitText t = cx::blitText(b);
        EXPECT_EQ(t.destination.depth, c.depth) << std::hex << c.flags;
        EXPECT_EQ(t.destination.width, c.width) << std::hex << c.flags;
        EXPECT_EQ(t.destination.pitch, c.pitch) << std::hex << c.flags;
        EXPECT_EQ(t.destination.xAdd, c.xAdd) << std::hex << c.flags;
        EXPECT_EQ(t.destination.base, "$123457");
        EXPECT_EQ(t.destination.pixel, "(1, 65535)");
        EXPECT_EQ(t.destination.step, "(32767, -32768)");
        EXPECT_EQ(t.engine, "fast");
    }
    cx_debug_blit b = BlitCopyRecord();
    // A zero inner count stays 0 and the outer count 0xFFFF reads 65535; neither half wraps into
    // the other.
    b.count = 0xFFFF0000;
    EXPECT_EQ(cx::blitText(b).size, "0 x 65535");
}

TEST(BlitterLogText, TheThirteenWordsWithTheirFields)
{
    cx_debug_blit b = BlitCopyRecord();
    b.seq = 42;
    // Bit 15 is the mask, bit 18 Y add, and bits 19 and 20 the X and Y signs, giving the value
    // 0x001CC220 checked below.
    b.a2Flags = 0x001C8000 | 0x4220; // mask, Y add, both signs
    const std::vector<cx::BlitWord> words = cx::blitWords(b);
    // The word list always holds the thirteen words, in the record's field order, so later checks
    // can index it directly.
    ASSERT_EQ(words.size(), 13u);
    const char *names[] = {"seq",     "frame",    "B_CMD",    "A1_BASE", "A1_FLAGS", "A1_PIXEL", "A1_STEP",
                           "A2_BASE", "A2_FLAGS", "A2_PIXEL", "A2_STEP", "B_COUNT",  "engine"};
    const uint32_t values[] = {42,       1,          0x01800601, 0x140000,   0x4220,     0, 0x0001FEC0,
                               0x100000, 0x001CC220, 0,          0x0001FEC0, 0x00F00140, 1};
    for (size_t i = 0; i < 13; ++i) {
        EXPECT_STREQ(words[i].name, names[i]);
        EXPECT_EQ(words[i].value, values[i]) << names[i];
    }
    EXPECT_EQ(words[0].fields, "launch 42");
    EXPECT_EQ(words[2].fields, "SRCEN UPDA1 UPDA2  LFU C");
    EXPECT_EQ(words[3].fields, "$140000");
    // The width field 0x21 splits into mantissa 1 and exponent 8, which the text shows beside the
    // 320 it stands for.
    EXPECT_EQ(words[4].fields, "pitch 1 phrase, 16 bpp, Z offset 0, width 320 (m 1, e 8), X add phrase");
    EXPECT_EQ(words[6].fields, "x -320, y 1");
    EXPECT_EQ(words[8].fields,
              "pitch 1 phrase, 16 bpp, Z offset 0, width 320 (m 1, e 8), X add phrase, mask, Y add, X sign -, Y sign -");
    EXPECT_EQ(words[11].fields, "inner 320, outer 240");
    EXPECT_EQ(words[12].fields, "accurate");
}

class BlitterLogList : public testing::Test
{
protected:
    // Resetting on both sides keeps a test's head and refused seqs from leaking into the next
    // test.
    void SetUp() override { fakedebug::reset(); }
    void TearDown() override { fakedebug::reset(); }

    // A blitter-log buffer asked from the list's since, with the fake
    // core's head there; the fake's record n has seq n.
    cx::ViewBuffer Fill(uint32_t head)
    {
        fakedebug::state().blitHead = head;
        cx::ViewBuffer buffer;
        buffer.kind = cx::ViewRequest::BlitLog;
        // The request is made from where the list last stopped, the way a refresh would ask.
        buffer.since = log.since;
        cx::DebugViews::fillOne(&fakedebug::state().table, nullptr, buffer);
        return buffer;
    }
    cx::BlitTake Take(uint32_t head) { return cx::blitLogTake(log, Fill(head)); }

    cx::BlitLog log;
};

TEST_F(BlitterLogList, NewLaunchesAppendAndLaunchesThatLeftTheRingCountLost)
{
    // Starting at 1000 checks that the first take needs no launch 0.
    log.since = 1000;
    EXPECT_EQ(Take(1100), cx::BlitTake::Taken);
    ASSERT_EQ(log.records.size(), 100u);
    EXPECT_EQ(log.records.front().seq, 1000u);
    EXPECT_EQ(log.records.back().seq, 1099u);
    EXPECT_EQ(log.lost, 0u);
    EXPECT_EQ(log.since, 1100u);

    // 400 more between two refreshes: the core kept the last 256.
    EXPECT_EQ(Take(1500), cx::BlitTake::Taken);
    // Of the 400 launches 1100 to 1499, only 1244 to 1499 are still in the 256-entry ring, so 256
    // are appended and 144 counted lost.
    ASSERT_EQ(log.records.size(), 356u);
    EXPECT_EQ(log.records[100].seq, 1244u);
    EXPECT_EQ(log.records.back().seq, 1499u);
    EXPECT_EQ(log.lost, 144u);
    EXPECT_EQ(log.since, 1500u);

    // Nothing new: nothing appended, nothing lost.
    EXPECT_EQ(Take(1500), cx::BlitTake::Taken);
    EXPECT_EQ(log.records.size(), 356u);
    EXPECT_EQ(log.lost, 144u);

    // Records the core refuses count as lost too.
    fakedebug::state().blitsRefused = {1500, 1501};
    EXPECT_EQ(Take(1510), cx::BlitTake::Taken);
    EXPECT_EQ(log.records.size(), 364u);
    EXPECT_EQ(log.lost, 146u);
    // The appended count totals every record ever added, not the current length.
    EXPECT_EQ(log.appended, 364u);
}

TEST_F(BlitterLogList, AHeadBelowTheLaunchWantedGoesOnFromZero)
{
    log.since = 1100;
    ASSERT_EQ(Take(1100), cx::BlitTake::Taken);
    // The core's log was freed and switched on again: it counts from 0.
    EXPECT_EQ(Take(30), cx::BlitTake::Restarted);
    EXPECT_EQ(log.since, 0u);
    EXPECT_TRUE(log.records.empty());
    // The next take from since 0 collects launches 0 to 29 with nothing lost.
    EXPECT_EQ(Take(30), cx::BlitTake::Taken);
    ASSERT_EQ(log.records.size(), 30u);
    EXPECT_EQ(log.records.front().seq, 0u);
    EXPECT_EQ(log.since, 30u);
    EXPECT_EQ(log.lost, 0u);
}

TEST_F(BlitterLogList, TheNewest4096AreKept)
{
    uint32_t head = 0;
    for (int i = 0; i < 20; ++i) {
        // Steps of 256 never outrun the ring, so nothing is lost while 5120 launches are appended.
        head += 256;
        ASSERT_EQ(Take(head), cx::BlitTake::Taken);
    }
    EXPECT_EQ(log.appended, 5120u);
    ASSERT_EQ(log.records.size(), cx::BlitLog::kKeep);
    // Only the newest kKeep survive: 5120 appended minus 4096 kept leaves 1024 as the oldest seq.
    EXPECT_EQ(log.records.front().seq, 5120u - 4096u);
    EXPECT_EQ(log.records.back().seq, 5119u);
    EXPECT_EQ(log.lost, 0u);
}

TEST_F(BlitterLogList, PauseAppendsNothingAndClearEmptiesTheList)
{
    ASSERT_EQ(Take(10), cx::BlitTake::Taken);
    log.paused = true;
    // While paused since still moves to the head, so the 590 skipped launches are not counted lost
    // even though they exceed the ring.
    EXPECT_EQ(Take(600), cx::BlitTake::Taken);
    EXPECT_EQ(log.records.size(), 10u) << "held while paused";
    EXPECT_EQ(log.lost, 0u) << "skipped on purpose, not lost";
    EXPECT_EQ(log.since, 600u);
    log.paused = false;
    EXPECT_EQ(Take(620), cx::BlitTake::Taken);
    ASSERT_EQ(log.records.size(), 30u);
    // After the pause the list resumes from 600, leaving no record from the paused stretch.
    EXPECT_EQ(log.records[10].seq, 600u);

    cx::blitLogClear(log);
    EXPECT_TRUE(log.records.empty());
    // Clearing keeps since and appended, so only the records go.
    EXPECT_EQ(log.since, 620u) << "cleared launches are not asked for again";
    EXPECT_EQ(log.appended, 30u);
    cx::blitLogForget(log);
    // Forgetting resets since to 0, so the next take asks the core from its first launch.
    EXPECT_EQ(log.since, 0u);
}

TEST_F(BlitterLogList, ABufferForAnotherLaunchOrKindIsNotTaken)
{
    log.since = 5;
    cx::ViewBuffer other = Fill(20);
    log.since = 7;
    // A buffer filled for since 5 no longer matches since 7 and is refused without touching the
    // list.
    EXPECT_EQ(cx::blitLogTake(log, other), cx::BlitTake::Stale);
    cx::ViewBuffer memory;
    memory.kind = cx::ViewRequest::Memory;
    memory.ok = true;
    memory.since = 7;
    // A buffer of another kind is stale even when it is filled and its since matches.
    EXPECT_EQ(cx::blitLogTake(log, memory), cx::BlitTake::Stale);
    cx::ViewBuffer unfilled;
    unfilled.kind = cx::ViewRequest::BlitLog;
    unfilled.since = 7;
    // A blitter-log buffer that was never filled is also stale.
    EXPECT_EQ(cx::blitLogTake(log, unfilled), cx::BlitTake::Stale);
    EXPECT_TRUE(log.records.empty());
    EXPECT_EQ(log.since, 7u);
}

}  // namespace
