// A disc opened outside the library is identified as the library's scan
// identifies it: lib::scanDisc gives each kind of disc file the row the
// folder scan gives it, and cx::DiscIdentities computes it on its own
// thread, hands a playlist's identity to its discs, tells why a disc gives
// none, and drops a computation that a newer request replaced.
#include "library/disc_identities.h"

#include "library/library.h"
#include "tests/frontend/library/disc_identity_wait.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/no_permission_override.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <SDL3/SDL_thread.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using cx::DiscIdentities;
using cx::lib::DiscHashFailure;

// The fixture keeps every disc under games inside the test's folder from TempDirTest, so Scanned
// finds only the files a test wrote there.
class DiscIdentitiesTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first because it provides dir, which games is built from.
        TempDirTest::SetUp();
        games = dir + "/games";
        std::filesystem::create_directories(games);
    }

    // One disc of every kind the library lists, each with tracks of its
    // own, in the games folder; their paths.
    std::vector<std::string> EveryKindOfDisc()
    {
        using namespace disc_fixture;
        std::vector<std::string> paths;
        paths.push_back(WriteCueSingle(games, "Sheet", {MakeTrack(0, 1, 30, 0, 1), MakeTrack(1, 2, 10, 0, 2)}));
        paths.push_back(games + "/Juggled.cdi");
        const std::vector<Track> cdi = {MakeTrack(0, 1, 70, 0, 3), MakeTrack(0, 2, 20, 0, 4)};
        EXPECT_TRUE(WriteBytes(paths.back(), CdiImage(kCdiV35, cdi, CdiData(cdi))));
        paths.push_back(games + "/Hunked.chd");
        EXPECT_TRUE(WriteBytes(paths.back(), ChdImage({MakeTrack(0, 1, 41, 0, 5), MakeTrack(0, 2, 9, 0, 6)})));
        std::filesystem::create_directories(games + "/set");
        // These two cue sheets are written but not returned. The scan is expected to list the set
        // as its one m3u row, and the count comparison in the first test depends on that.
        WriteCueSingle(games + "/set", "One", {MakeTrack(0, 1, 12, 0, 7)});
        WriteCueSingle(games + "/set", "Two", {MakeTrack(0, 1, 13, 0, 8)});
        paths.push_back(games + "/set/Saga.m3u");
        // The playlist names its discs relative to its own folder, one per line.
        WriteFile(paths.back(), "One.cue\nTwo.cue\n");
        return paths;
    }

    // What the folder scan gives each file, by path.
    std::map<std::string, cx::lib::ScanFile> Scanned()
    {
        // Only the games folder is scanned. Rows are keyed by path so each test can look up the
        // row of a path it wrote, and a repeated path would keep its last row.
        cx::lib::ScanOptions options;
        options.folders = {games};
        std::map<std::string, cx::lib::ScanFile> rows;
        for (cx::lib::ScanFile &row : cx::lib::scanFolders(options, {}, nullptr, nullptr))
            rows[row.path] = row;
        return rows;
    }

    // Wraps a scanned row in an otherwise default Entry so that entryIdentity gives the identity
    // the library gives that entry. The tests compare DiscIdentities' results against it.
    static cx::lib::StateIdentity IdentityOf(const cx::lib::ScanFile &row)
    {
        cx::lib::Entry entry;
        entry.file = row;
        return cx::lib::entryIdentity(entry);
    }

    std::string games;
};

TEST_F(DiscIdentitiesTest, EveryKindOfDiscGetsTheRowTheFolderScanGivesIt)
{
    const std::vector<std::string> paths = EveryKindOfDisc();
    const std::map<std::string, cx::lib::ScanFile> scanned = Scanned();
    // Equal counts mean the scan listed nothing beyond the four returned paths, so the set's two
    // cue sheets are not rows of their own.
    ASSERT_EQ(scanned.size(), paths.size());
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        const auto listed = scanned.find(path);
        ASSERT_NE(listed, scanned.end());
        ASSERT_NE(listed->second.crc, 0u) << "the scan checksums it";
        cx::lib::ScanFile row;
        // failure starts as Refused so that the None check proves scanDisc wrote the field rather
        // than leaving it.
        DiscHashFailure failure = DiscHashFailure::Refused;
        ASSERT_TRUE(cx::lib::scanDisc(path, row, nullptr, &failure));
        EXPECT_EQ(failure, DiscHashFailure::None);
        EXPECT_EQ(row.path, path);
        EXPECT_EQ(row.kind, 1);
        EXPECT_EQ(row.crc, listed->second.crc);
        EXPECT_EQ(row.size, listed->second.size);
        EXPECT_EQ(row.mtime, listed->second.mtime);
        EXPECT_TRUE(row.valid);
    }
    // The four discs are four games.
    std::map<uint32_t, std::string> crcs;
    // Keying by checksum merges equal checksums into one entry. A map size equal to the number of
    // discs therefore shows that all four checksums differ.
    for (const auto &[path, row] : scanned)
        crcs[row.crc] = path;
    EXPECT_EQ(crcs.size(), paths.size());
}

TEST_F(DiscIdentitiesTest, ADiscThatGivesNoChecksumSaysWhy)
{
    using namespace disc_fixture;
    const std::vector<Track> tracks = {MakeTrack(0, 1, 70, 0, 3), MakeTrack(0, 2, 20, 0, 4)};
    std::vector<uint8_t> cut = CdiImage(kCdiV35, tracks, CdiData(tracks));
    cut.erase(cut.begin(), cut.begin() + 2352 * 60); // the track table promises more than is left
    WriteBytes(games + "/Cut.cdi", cut);
    std::vector<uint8_t> chd = ChdImage({MakeTrack(0, 1, 41, 0, 5)});
    chd.resize(chd.size() - 2448 * 20); // the hunks of track 1 end early
    WriteBytes(games + "/Cut.chd", chd);
    WriteFile(games + "/Lost.cue", "FILE \"Lost.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    WriteFile(games + "/Gone.m3u", "Nowhere.cue\n");
    WriteCueSingle(games, "Locked", {MakeTrack(0, 1, 5)});
    // Removing every permission makes the track file unreadable. The permissions are given back at
    // the end of the test.
    std::filesystem::permissions(games + "/Locked.bin", std::filesystem::perms::none);

    // Each case pairs a file with the reason scanDisc must give. Missing.chd and Game.j64 are
    // never written, which covers an absent disc file and a name of no disc kind.
    const struct {
        const char *name;
        DiscHashFailure why;
    } cases[] = {
        {"Cut.cdi", DiscHashFailure::Refused},
        {"Cut.chd", DiscHashFailure::Unreadable},
        {"Lost.cue", DiscHashFailure::Refused},
        {"Gone.m3u", DiscHashFailure::Refused},
        {"Missing.chd", DiscHashFailure::Unreadable},
        {"Locked.cue", DiscHashFailure::Unreadable},
        {"Game.j64", DiscHashFailure::Refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cx::lib::ScanFile row;
        // crc and failure are preset to values a failed call must overwrite, so the checks below
        // show that scanDisc clears crc and sets the reason.
        row.crc = 0x12345678;
        DiscHashFailure failure = DiscHashFailure::None;
        bool ok = true;
        // The call runs with the permission override off so that Locked.bin really cannot be read.
        // A non-empty result means that could not be arranged. SDL_CleanupTLS is passed along so
        // the thread's SDL error text from a failed read is released.
        const std::string why = RunWithoutPermissionOverride(
            [&] { ok = cx::lib::scanDisc(games + "/" + c.name, row, nullptr, &failure); }, SDL_CleanupTLS);
        ASSERT_EQ(why, "");
        EXPECT_FALSE(ok);
        EXPECT_EQ(failure, c.why);
        EXPECT_EQ(row.crc, 0u);
        // valid is false only for Unreadable; Refused keeps the row valid.
        EXPECT_EQ(row.valid, c.why != DiscHashFailure::Unreadable) << "as the scan caches it";
    }
    std::filesystem::permissions(games + "/Locked.bin", std::filesystem::perms::owner_all);
}

TEST_F(DiscIdentitiesTest, ComputedIdentitiesAreTheLibrarysAndAPlaylistsAreItsDiscs)
{
    const std::vector<std::string> paths = EveryKindOfDisc();
    const std::map<std::string, cx::lib::ScanFile> scanned = Scanned();
    // A fresh DiscIdentities has had no request, so both the look and the wait answer None at once
    // instead of Pending.
    DiscIdentities identities;
    cx::lib::StateIdentity identity;
    EXPECT_EQ(identities.result(paths[0], identity), DiscIdentities::State::None);
    EXPECT_EQ(WaitDiscIdentity(identities, paths[0], identity), DiscIdentities::State::None) << "nothing to wait for";
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        // Each request is waited for before the next one is made, so no request replaces a
        // computation still under way.
        identities.request(path);
        DiscHashFailure failure = DiscHashFailure::Refused;
        ASSERT_EQ(WaitDiscIdentity(identities, path, identity, &failure), DiscIdentities::State::Known);
        EXPECT_EQ(failure, DiscHashFailure::None);
        const cx::lib::StateIdentity expected = IdentityOf(scanned.at(path));
        EXPECT_TRUE(identity.known());
        EXPECT_EQ(identity.crc, expected.crc);
        EXPECT_EQ(identity.size, expected.size);
        // crc and size come from the library's entry, but the name is the requested path.
        // stateBelongs must accept the computed identity against the library's.
        EXPECT_EQ(identity.name, path);
        EXPECT_TRUE(cx::lib::stateBelongs(expected, identity));
    }
    // The playlist's discs are the playlist's game, as its library members.
    const cx::lib::StateIdentity saga = IdentityOf(scanned.at(paths[3]));
    // These member discs were never requested. Computing the playlist stored a Known result under
    // each member path, carrying the playlist's crc and size with the disc's own name.
    for (const std::string &disc : cx::lib::playlistDiscs(paths[3])) {
        SCOPED_TRACE(disc);
        ASSERT_EQ(identities.result(disc, identity), DiscIdentities::State::Known);
        EXPECT_EQ(identity.crc, saga.crc);
        EXPECT_EQ(identity.size, saga.size);
        EXPECT_EQ(identity.name, disc);
    }
}

TEST_F(DiscIdentitiesTest, AFailureIsKeptWithItsReasonAndANewRequestTriesAgain)
{
    DiscIdentities identities;
    const std::string cue = games + "/Late.cue";
    // Late.bin does not exist yet, so the first computation fails as Refused.
    WriteFile(cue, "FILE \"Late.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    identities.request(cue);
    cx::lib::StateIdentity identity;
    DiscHashFailure failure = DiscHashFailure::None;
    ASSERT_EQ(WaitDiscIdentity(identities, cue, identity, &failure), DiscIdentities::State::Failed);
    EXPECT_EQ(failure, DiscHashFailure::Refused);
    EXPECT_FALSE(identity.known());
    // The failure and its reason stay stored: a plain look without waiting still answers Failed.
    EXPECT_EQ(identities.result(cue, identity, &failure), DiscIdentities::State::Failed);

    // The track file arrives: asked again, the disc is identified.
    WriteFile(games + "/Late.bin", std::string(2352 * 3, 'L'));
    // A new request for the same path computes again instead of returning the kept failure.
    identities.request(cue);
    ASSERT_EQ(WaitDiscIdentity(identities, cue, identity, &failure), DiscIdentities::State::Known);
    EXPECT_EQ(failure, DiscHashFailure::None);
    // A one-track cue's identity is the CRC-32 of its track file, started from 0, and its size is
    // that file's byte count.
    EXPECT_EQ(identity.crc, cx::lib::crc32Update(0, std::string(2352 * 3, 'L').data(), 2352 * 3));
    EXPECT_EQ(identity.size, 2352u * 3);
}

// A failed read of a disc leaves SDL's error text with the thread, which SDL
// takes back only while it is up: the program stops the thread before it
// shuts SDL down, and a request after that starts it again.
TEST_F(DiscIdentitiesTest, AStoppedThreadEndsAndTheNextRequestStartsItAgain)
{
    // No thread runs until the first request starts it.
    DiscIdentities identities;
    EXPECT_FALSE(identities.running());
    const std::string missing = games + "/Missing.cue";
    identities.request(missing);
    EXPECT_TRUE(identities.running());
    cx::lib::StateIdentity identity;
    // Waiting for the failure makes sure the thread has done a failed read before it is stopped.
    ASSERT_EQ(WaitDiscIdentity(identities, missing, identity), DiscIdentities::State::Failed);
    identities.stop();
    EXPECT_FALSE(identities.running());
    // A second stop on a stopped thread must return without effect.
    identities.stop();

    const std::string cue = games + "/Back.cue";
    WriteFile(cue, "FILE \"Back.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    WriteFile(games + "/Back.bin", std::string(2352 * 2, 'B'));
    identities.request(cue);
    EXPECT_TRUE(identities.running());
    ASSERT_EQ(WaitDiscIdentity(identities, cue, identity), DiscIdentities::State::Known);
    EXPECT_EQ(identity.size, 2352u * 2);
}

}  // namespace
