// The library service's DATs: which copy loadDats chooses, the summaries,
// the reload that pump makes after a download, and the update requests that
// never reach the network.
#include "tests/frontend/library/library_dats_fixture.h"

#include <string>

namespace {

const char kLibraryDatsCart[] = "Atari - Jaguar.dat";
const char kLibraryDatsDisc[] = "Atari - Jaguar CD.dat";

using LibraryDats = LibraryDatsFixture;

// One copy of a DAT as a test lays it out.
struct LibraryDatsCopy {
    bool present = false;
    const char *version = nullptr; // null: no version line
    int games = 0;
};

TEST_F(LibraryDats, TheDownloadedCopyWinsUnlessItsVersionIsLess)
{
    const LibraryDatsCopy none;
    const struct {
        LibraryDatsCopy downloaded;
        LibraryDatsCopy program;
        const char *winner; // "Downloaded", "Shipped" or "" for an empty DAT
    } cases[] = {
        {{true, "20240102-000000", 2}, {true, "20240101-000000", 3}, "Downloaded"},
        {{true, "20240101-000000", 2}, {true, "20240102-000000", 3}, "Shipped"},
        {{true, "20240101", 2}, {true, "20240101", 3}, "Downloaded"},
        {{true, nullptr, 2}, {true, "1", 3}, "Shipped"},
        {{true, "1", 2}, {true, nullptr, 3}, "Downloaded"},
        {{true, nullptr, 2}, {true, nullptr, 3}, "Downloaded"},
        // Bytes compare unsigned; a proper prefix is less.
        {{true, "\xC3\xA9", 2}, {true, "a", 3}, "Downloaded"},
        {{true, "2024", 2}, {true, "20240101", 3}, "Shipped"},
        // A copy that is missing or holds no games does not count.
        {{true, "1", 2}, none, "Downloaded"},
        {none, {true, "1", 3}, "Shipped"},
        {{true, "9", 0}, {true, "1", 3}, "Shipped"},
        {{true, "1", 2}, {true, "9", 0}, "Downloaded"},
        {{true, "9", 0}, {true, "9", 0}, ""},
        {none, none, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.downloaded.version ? c.downloaded.version : "-") + " vs " +
                     (c.program.version ? c.program.version : "-"));
        // Each file of the pair on its own: the other DAT stays empty.
        for (const char *file : {kLibraryDatsCart, kLibraryDatsDisc}) {
            SCOPED_TRACE(file);
            for (const char *any : {kLibraryDatsCart, kLibraryDatsDisc}) {
                std::filesystem::remove(DownloadedPath(any));
                std::filesystem::remove(ProgramPath(any));
            }
            if (c.downloaded.present)
                WriteFile(DownloadedPath(file), DatText(c.downloaded.version, c.downloaded.games, "Downloaded"));
            if (c.program.present)
                WriteFile(ProgramPath(file), DatText(c.program.version, c.program.games, "Shipped"));
            // What was loaded before is replaced, also by an empty DAT.
            library.cartDat.parse(DatText("old", 1, "Old"));
            library.cdDat.parse(DatText("old", 1, "Old"));

            library.loadDats();
            const bool cart = file == kLibraryDatsCart;
            const cx::lib::Dat &target = cart ? library.cartDat : library.cdDat;
            const cx::lib::Dat &other = cart ? library.cdDat : library.cartDat;
            const std::string winner = c.winner;
            const LibraryDatsCopy &chosen = winner == "Downloaded" ? c.downloaded : c.program;
            EXPECT_EQ(FirstGame(target), winner.empty() ? "" : winner + " 1 (World)");
            EXPECT_EQ(target.games.size(), winner.empty() ? 0u : (size_t)chosen.games);
            EXPECT_TRUE(other.games.empty());
            if (winner.empty()) {
                EXPECT_EQ(target.header("version"), "");
            }
        }
    }
}

TEST_F(LibraryDats, WithoutAProgramFolderOnlyTheDownloadedCopiesAreRead)
{
    WriteFile(DownloadedPath(kLibraryDatsDisc), DatText("1", 2, "Downloaded"));
    WriteFile(ProgramPath(kLibraryDatsCart), DatText("9", 3, "Shipped"));
    WriteFile(ProgramPath(kLibraryDatsDisc), DatText("9", 3, "Shipped"));
    library.programDbDir.clear();
    library.loadDats();
    EXPECT_TRUE(library.cartDat.games.empty());
    EXPECT_EQ(FirstGame(library.cdDat), "Downloaded 1 (World)");
}

TEST_F(LibraryDats, SummariesGiveTheVersionAndTheNumberOfTitles)
{
    EXPECT_EQ(library.cartDatInfo(), "none");
    EXPECT_EQ(library.discDatInfo(), "none");
    WriteFile(DownloadedPath(kLibraryDatsCart), DatText("20240101-010203", 2));
    WriteFile(DownloadedPath(kLibraryDatsDisc), DatText(nullptr, 1));
    library.loadDats();
    EXPECT_EQ(library.cartDatInfo(), "20240101-010203, 2 titles");
    EXPECT_EQ(library.discDatInfo(), ", 1 titles");
    // A header without games is still "none".
    library.cdDat.parse("clrmamepro ( version 5 )");
    EXPECT_EQ(library.discDatInfo(), "none");
}

TEST_F(LibraryDats, StartLoadsTheDatsAndPumpReloadsThemWhenTold)
{
    // A second service over the same folders, started once the copy is there.
    WriteFile(DownloadedPath(kLibraryDatsCart), DatText("1", 2, "Early"));
    cx::LibraryService other;
    other.start(paths, config, false);
    EXPECT_EQ(FirstGame(other.cartDat), "Early 1 (World)");

    WriteFile(DownloadedPath(kLibraryDatsCart), DatText("2", 3, "Later"));
    other.pump();
    EXPECT_EQ(FirstGame(other.cartDat), "Early 1 (World)") << "reloaded without being told";
    {
        std::lock_guard<std::mutex> lock(other.mutex);
        other.datsChanged = true;
    }
    other.pump();
    EXPECT_EQ(FirstGame(other.cartDat), "Later 1 (World)");
    EXPECT_EQ(other.cartDatInfo(), "2, 3 titles");
    EXPECT_FALSE(other.datsChanged);
    other.stop();
}

TEST_F(LibraryDats, AnUpdateBeforeStartDoesNothing)
{
    cx::LibraryService idle;
    idle.updateDatabase();
    EXPECT_EQ(idle.status(), "");
    EXPECT_EQ(idle.netWorker.pending(), 0u);
    EXPECT_EQ(idle.downloads.load(), 0);
    EXPECT_FALSE(idle.netBusy());
}

}  // namespace
