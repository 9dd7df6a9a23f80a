// The Font section while an installed-font index scans on its own thread:
// the first frame starts the scan, both lists show the scanning line until
// the list is published and then their installed sections, also when the
// scan found no font at all.
#include "tests/frontend/fonts/font_fixture.h"
#include "tests/frontend/fonts/font_index_gate.h"
#include "tests/frontend/fonts/font_panel_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class FontPanelThreads : public FontPanelTest
{
protected:
    // The panel's installed list comes from the index, started by the panel.
    void UseIndex(cx::fonts::FontIndex &index, std::function<std::vector<std::string>()> dirs)
    {
        cx::fonts_ui::setInstalledSource(
            [this, &index, dirs] {
                ++indexStarts;
                index.start(dirs);
            },
            [&index] { return index.list(); });
    }
    static std::string LastRow(const cx::fonts_ui::ListCache &cache)
    {
        return cache.rows.empty() ? std::string("<none>") : ListText(cache).back();
    }
    static bool Lists(const cx::fonts_ui::ListCache &cache, const std::string &line)
    {
        const std::vector<std::string> text = ListText(cache);
        return std::find(text.begin(), text.end(), line) != text.end();
    }

    int indexStarts = 0;
};

TEST_F(FontPanelThreads, TheListsShowTheScanUntilItsListIsPublished)
{
    std::filesystem::create_directories(Path("scan"));
    WriteFile(Path("scan/alpha.ttf"), fontfix::SingleFont(fontfix::FamilyTables("Alpha")));
    IndexGate gate;
    {
        cx::fonts::FontIndex index;
        UseIndex(index, gate.provider({Path("scan")}));
        Draw();
        EXPECT_GE(indexStarts, 1);
        EXPECT_EQ(LastRow(cx::fonts_ui::interfaceList()), "# Scanning installed fonts...");
        EXPECT_EQ(LastRow(cx::fonts_ui::debugList()), "# Scanning installed fonts...");
        Draw();
        EXPECT_EQ(LastRow(cx::fonts_ui::interfaceList()), "# Scanning installed fonts...");

        gate.open();
        ASSERT_TRUE(IndexWaitReady(index)) << "the scan never published";
        Draw();
        EXPECT_EQ(gate.calls(), 1) << "one scan for all the frames";
        EXPECT_FALSE(Lists(cx::fonts_ui::interfaceList(), "# Scanning installed fonts..."));
        EXPECT_TRUE(Lists(cx::fonts_ui::interfaceList(), "# Installed fonts (1)"));
        EXPECT_EQ(LastRow(cx::fonts_ui::interfaceList()), "Alpha");
        EXPECT_EQ(LastRow(cx::fonts_ui::debugList()), "# Monospace fonts (0)");
        cx::fonts_ui::setInstalledSource({}, {});
    }
}

TEST_F(FontPanelThreads, AScanThatFindsNoFontEndsTheScanningLine)
{
    IndexGate gate;
    {
        cx::fonts::FontIndex index;
        UseIndex(index, gate.provider({}));
        Draw();
        EXPECT_EQ(LastRow(cx::fonts_ui::interfaceList()), "# Scanning installed fonts...");
        gate.open();
        ASSERT_TRUE(IndexWaitReady(index)) << "the scan never published";
        ASSERT_NE(index.list(), nullptr);
        EXPECT_TRUE(index.list()->empty());
        Draw();
        const std::vector<std::string> builtIn = ListText(cx::fonts_ui::interfaceList());
        EXPECT_FALSE(Lists(cx::fonts_ui::interfaceList(), "# Scanning installed fonts..."));
        ASSERT_FALSE(builtIn.empty());
        EXPECT_EQ(builtIn[0], "# Built-in");
        EXPECT_EQ(LastRow(cx::fonts_ui::debugList()), "# Monospace fonts (0)");
        cx::fonts_ui::setInstalledSource({}, {});
    }
}

}  // namespace
