#include "fonts/fonts_system.h"
#include "tests/frontend/fonts/font_fixture.h"
#include "tests/frontend/fonts/font_index_gate.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

using cx::fonts::FontIndex;
using cx::fonts::FontList;
using Dirs = std::vector<std::string>;

class FontIndexThreads : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        WriteFile(Path("a.ttf"), fontfix::SingleFont(fontfix::FamilyTables("Alpha")));
        WriteFile(Path("b.ttf"), fontfix::SingleFont(fontfix::FamilyTables("Beta", "Bold")));
    }
};

TEST_F(FontIndexThreads, NothingIsPublishedUntilTheScanEnds)
{
    FontIndex index;
    EXPECT_FALSE(index.ready());
    EXPECT_EQ(index.list(), nullptr);
    IndexGate gate;
    index.start(gate.provider({dir}));
    // The worker is held inside the folder function.
    EXPECT_FALSE(index.ready());
    EXPECT_EQ(index.list(), nullptr);
    gate.open();
    ASSERT_TRUE(IndexWaitReady(index)) << "the scan never published";
    const FontList list = index.list();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].family, "Alpha");
    EXPECT_EQ((*list)[1].fullName, "Beta Bold");
    EXPECT_EQ(gate.calls(), 1);
}

TEST_F(FontIndexThreads, LaterStartsScanNothing)
{
    IndexGate first;
    std::atomic<int> laterCalls{0};
    auto later = [&laterCalls] {
        laterCalls++;
        return Dirs{};
    };
    FontList published;
    {
        FontIndex index;
        index.start(first.provider({dir}));
        index.start(later); // while the first scan runs
        first.open();
        ASSERT_TRUE(IndexWaitReady(index)) << "the scan never published";
        published = index.list();
        index.start(later); // after publication
        EXPECT_EQ(index.list(), published);
    } // joins the one worker
    EXPECT_EQ(first.calls(), 1);
    EXPECT_EQ(laterCalls.load(), 0);
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published->size(), 2u);
}

// The program calls finish before SDL shuts down, since the scan reads its
// files through SDL: finish returns only once the list is published. The
// scan is let go only once finish has begun to wait for it, so a finish
// that returned at once would find nothing published.
TEST_F(FontIndexThreads, FinishWaitsForTheRunningScanToPublish)
{
    FontIndex index;
    IndexGate gate;
    int hookCalls = 0;
    index.setFinishHookForTest([&] {
        hookCalls++;
        gate.open();
    });
    index.start(gate.provider({dir}));
    index.finish();
    EXPECT_TRUE(index.ready()) << "finish returned before the scan published";
    ASSERT_NE(index.list(), nullptr);
    EXPECT_EQ(index.list()->size(), 2u);
    index.finish(); // nothing runs any more
    EXPECT_EQ(hookCalls, 1) << "only the first finish had a scan to wait for";

    FontIndex idle;
    idle.finish();
    EXPECT_FALSE(idle.ready());
    idle.start([] { return Dirs{}; }); // a later start still scans
    ASSERT_TRUE(IndexWaitReady(idle)) << "the later scan never published";
    EXPECT_TRUE(idle.list()->empty());
}

TEST_F(FontIndexThreads, AnEmptyResultIsPublishedAsAnEmptyList)
{
    FontIndex none;
    none.start([] { return Dirs{}; });
    ASSERT_TRUE(IndexWaitReady(none)) << "the scan of no folder never published";
    ASSERT_NE(none.list(), nullptr);
    EXPECT_TRUE(none.list()->empty());

    FontIndex missing;
    missing.start([this] { return Dirs{Path("nowhere")}; });
    ASSERT_TRUE(IndexWaitReady(missing)) << "the scan of a missing folder never published";
    ASSERT_NE(missing.list(), nullptr);
    EXPECT_TRUE(missing.list()->empty());

    // A start without a folder function still ends with a list.
    FontIndex unset;
    unset.start(nullptr);
    ASSERT_TRUE(IndexWaitReady(unset)) << "the scan without a folder function never published";
    ASSERT_NE(unset.list(), nullptr);
    EXPECT_TRUE(unset.list()->empty());
}

TEST_F(FontIndexThreads, ReadersKeepTheirListAfterTheIndexIsGone)
{
    FontList kept;
    {
        FontIndex index;
        index.start([this] { return Dirs{dir}; });
        ASSERT_TRUE(IndexWaitReady(index)) << "the scan never published";
        kept = index.list();
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->size(), 2u);
}

TEST_F(FontIndexThreads, DestructionWaitsForARunningScan)
{
    auto index = std::make_unique<FontIndex>();
    IndexGate gate;
    index->start(gate.provider({dir}));
    std::atomic<bool> scanEndedFirst{false};
    bounded::Thread quitter("the index's destruction", [&] {
        index.reset(); // blocks until the worker has finished
        scanEndedFirst = gate.calls() == 1;
    });
    gate.open();
    quitter.join();
    EXPECT_TRUE(scanEndedFirst.load());
}

TEST(FontIndexSystemThreads, ProcessIndexListsDejaVuSans)
{
    cx::fonts::systemFontsStart();
    ASSERT_TRUE(bounded::Until([] { return cx::fonts::systemFontsReady(); }))
        << "the scan of the installed fonts never published";
    const FontList list = cx::fonts::systemFonts();
    ASSERT_NE(list, nullptr);
    // Starting again does not scan again: the same list stays published.
    cx::fonts::systemFontsStart();
    EXPECT_EQ(cx::fonts::systemFonts(), list);
    if (fontfix::InstalledFont(cx::fonts::Role::Ui, "DejaVuSans.ttf").empty())
        GTEST_SKIP() << "DejaVuSans.ttf is not installed (scripts/deps.sh installs fonts-dejavu-core)";
    bool found = false;
    for (const cx::fonts::SystemFont &f : *list)
        found = found || (f.fullName == "DejaVu Sans" && f.family == "DejaVu Sans" && !f.italic && f.weight == 400);
    EXPECT_TRUE(found) << list->size() << " faces listed";
}

}  // namespace
