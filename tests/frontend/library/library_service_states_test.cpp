// The service's save-state views over a temporary states folder: the
// listing at most a second old, the states of an entry and of a playlist,
// the entry of a group, deletion and thumbnails as textures.
#include "common/png.h"
#include "library/library_service.h"
#include "tests/frontend/library/library_service_fixture.h"
#include "tests/frontend/library/library_states_fixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every test here works in the fixture's states folder, which exists before the service starts, so
// state files can be written before the first listing.
class LibraryServiceStates : public LibraryServiceFixture
{
protected:
    void SetUp() override
    {
        LibraryServiceFixture::SetUp();
        // The tests append bare file names to this path and later strip it off again with substr,
        // so it has to end with a separator.
        states = paths.statesDir;
        // StatesWriteAt writes straight into this folder, so it must exist before any test body
        // runs.
        std::filesystem::create_directories(states);
    }

    // The service as the program runs it, its first scan (of no folders) done.
    void Start(cx::LibraryService &library)
    {
        // Installed before start so that thumbnail uploads land in uploadSizes and released
        // textures are counted in freed.
        InstallTextures(library);
        // The false keeps the window closed, and no library folders are configured, so the scan
        // finishes at once with nothing found.
        library.start(paths, config, false);
        WaitForScan(library);
    }

    // A grey PNG of the size, written beside the states.
    void WritePng(const std::string &path, uint32_t width, uint32_t height)
    {
        // One byte per pixel, matching the single channel passed to the encoder; the size_t cast
        // keeps width times height from being computed in 32 bits.
        std::vector<uint8_t> grey((size_t)width * height, 0x80);
        size_t size = 0;
        // The encoder hands back a buffer that is released with free once its bytes are copied
        // into the file.
        uint8_t *file = PngEncode(grey.data(), width, height, 1, &size);
        // In a void helper a failing ASSERT only returns early, so no file is written and there is
        // nothing to free.
        ASSERT_NE(file, nullptr);
        WriteFile(path, std::string((const char *)file, size));
        free(file);
    }

    // A disc that belongs to a playlist: its own path is the disc, and the playlist field names
    // the list that owns it.
    static cx::lib::Entry Member(const std::string &playlist, const std::string &disc)
    {
        cx::lib::Entry entry;
        entry.file.path = disc;
        entry.file.kind = 1;
        entry.playlist = playlist;
        entry.section = cx::lib::Cd;
        return entry;
    }

    // An entry with only a path and section set; its checksum and size stay at their defaults,
    // which the identity tests treat as not yet known.
    static cx::lib::Entry Plain(const std::string &path, cx::lib::Section section)
    {
        cx::lib::Entry entry;
        entry.file.path = path;
        entry.section = section;
        return entry;
    }

    std::string states;
};

// The states file is on disk, but nothing is listed and no entry finds states until start has run.
TEST_F(LibraryServiceStates, BeforeStartThereAreNoStates)
{
    StatesWriteAt(states + "Game.slot1.state", "x", 1700000000);
    cx::LibraryService library;
    EXPECT_TRUE(library.stateGames().empty());
    EXPECT_EQ(library.statesFor(Plain("/roms/Game.j64", cx::lib::Cart)), nullptr);
}

TEST_F(LibraryServiceStates, ListsAtMostOnceASecond)
{
    // The clock shifts below are in seconds. The second listing at 1000.5 is within a second of
    // the first at 1000 and returns the old result; at 1001.1 the folder is read again.
    StatesWriteAt(states + "First.slot1.state", "x", 1700000000);
    cx::LibraryService library;
    Start(library);
    library.clockShift.store(1000.0); // well past the construction's -1000 s

    ASSERT_EQ(library.stateGames().size(), 1u);
    StatesWriteAt(states + "Second.slot1.state", "x", 1800000000);
    library.clockShift.store(1000.5);
    EXPECT_EQ(library.stateGames().size(), 1u) << "listed again within a second";
    library.clockShift.store(1001.1);
    const auto &games = library.stateGames();
    ASSERT_EQ(games.size(), 2u);
    // Second is written with the later time (1800000000 against 1700000000), so newest-first puts
    // it ahead of First.
    EXPECT_EQ(games[0].base, "Second");
    library.stop();
}

TEST_F(LibraryServiceStates, OrdinaryEntriesMatchTheExactStem)
{
    // The lower-case stem is a different game, because matching compares stems case by case.
    StatesWriteAt(states + "Game.slot1.state", "x", 1700000000);
    StatesWriteAt(states + "game.slot2.state", "x", 1700000000);
    cx::LibraryService library;
    Start(library);

    const cx::lib::StateGame *game = library.statesFor(Plain("/roms/Game.j64", cx::lib::Cart));
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->base, "Game");
    ASSERT_EQ(game->states.size(), 1u);
    EXPECT_EQ(game->states[0].slot, 1);
    // An entry that is not a playlist leaves each state's game empty; only the playlist view fills
    // it in.
    EXPECT_TRUE(game->states[0].game.empty());
    // The same lookup with the stem in capitals finds nothing, which shows the match is exact.
    EXPECT_EQ(library.statesFor(Plain("/roms/GAME.j64", cx::lib::Cart)), nullptr);
    library.stop();
}

TEST_F(LibraryServiceStates, PlaylistGathersItsDiscsStates)
{
    // The fourth argument is the nanosecond part of the time: every file shares the same second
    // and differs only here (300, 100, 200, 300).
    StatesWriteAt(states + "Disc 1.slot1.state", "x", 1700000000, 300);
    StatesWriteAt(states + "Disc 1.auto.state", "x", 1700000000, 100);
    StatesWriteAt(states + "Disc 2.slot2.state", "x", 1700000000, 200);
    StatesWriteAt(states + "Disc 2.slot3.state", "x", 1700000000, 300);
    StatesWriteAt(states + "Saga.slot4.state", "x", 1900000000); // the playlist's own stem: no disc's
    cx::LibraryService library;
    Start(library);
    // Members are added after start, straight into the member list the playlist lookup reads.
    library.members.push_back(Member("/cd/Saga.m3u", "/cd/Disc 1.cue"));
    library.members.push_back(Member("/cd/Saga.m3u", "/cd/Disc 2.cue"));
    // Disc 1 also belongs to another playlist, yet Saga still shows four states, so that
    // membership adds nothing here.
    library.members.push_back(Member("/cd/Other.m3u", "/cd/Disc 1.cue"));

    const cx::lib::StateGame *game = library.statesFor(Plain("/cd/Saga.m3u", cx::lib::Cd));
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->base, "Saga");
    // The newest time stays at 1700000000 rather than 1900000000, which shows the Saga-named state
    // was left out.
    EXPECT_EQ(game->newest, 1700000000);
    ASSERT_EQ(game->states.size(), 4u);
    // Newest first by nanoseconds; equal ones by path.
    EXPECT_EQ(game->states[0].path, states + "Disc 1.slot1.state");
    EXPECT_EQ(game->states[0].game, "/cd/Disc 1.cue");
    EXPECT_EQ(game->states[1].path, states + "Disc 2.slot3.state");
    EXPECT_EQ(game->states[1].game, "/cd/Disc 2.cue");
    EXPECT_EQ(game->states[2].path, states + "Disc 2.slot2.state");
    EXPECT_EQ(game->states[3].path, states + "Disc 1.auto.state");
    EXPECT_EQ(game->states[3].game, "/cd/Disc 1.cue");
    // The listing's own groups keep an empty game.
    for (const auto &group : library.stateGames())
        for (const auto &state : group.states)
            EXPECT_TRUE(state.game.empty());
    library.stop();
}

TEST_F(LibraryServiceStates, PlaylistWithoutStatesIsNullAndCached)
{
    StatesWriteAt(states + "Lonely.slot1.state", "x", 1700000000);
    cx::LibraryService library;
    Start(library);
    library.members.push_back(Member("/cd/Quiet.m3u", "/cd/Quiet 1.cue"));

    // Finding nothing still caches a record for the playlist, with an empty state list, so the
    // members are not walked again on the next call.
    EXPECT_EQ(library.statesFor(Plain("/cd/Quiet.m3u", cx::lib::Cd)), nullptr);
    ASSERT_EQ(library.statesByEntry.count("/cd/Quiet.m3u"), 1u);
    EXPECT_TRUE(library.statesByEntry["/cd/Quiet.m3u"].states.empty());
    // A rebuild of the entries drops the cache.
    library.reidentify();
    EXPECT_TRUE(library.statesByEntry.empty());
    library.stop();
}

// A group goes to the entry whose states go under its name and whose game
// its record names: a disc's member rather than the playlist of the same
// stem. A group without a record goes to none, whatever its name matches.
TEST_F(LibraryServiceStates, EntryForStatePrefersTheDiscMember)
{
    cx::LibraryService library;
    Start(library);
    // The playlist and its disc share checksum and size, so only the recorded identity can tell
    // them apart.
    cx::lib::Entry saga = Plain("/cd/Saga.m3u", cx::lib::Cd), solo = Plain("/roms/Solo.j64", cx::lib::Cart);
    cx::lib::Entry disc = Member("/cd/Saga.m3u", "/discs/Saga.cue");
    saga.file.crc = disc.file.crc = 0x5A6A;
    solo.file.crc = 0x5010;
    saga.file.size = disc.file.size = solo.file.size = 1024;
    library.entries = {saga, solo};
    library.members = {disc};

    cx::lib::StateGame group;
    group.base = "Saga";
    group.owner = cx::lib::entryIdentity(disc);
    // The base "Saga" also matches the playlist's stem, but the owner is the disc's identity, so
    // the member entry is returned.
    const cx::lib::Entry *entry = library.entryForState(group);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->file.path, "/discs/Saga.cue");
    EXPECT_EQ(entry->playlist, "/cd/Saga.m3u");
    group.base = "Solo";
    group.owner = cx::lib::entryIdentity(solo);
    ASSERT_NE(library.entryForState(group), nullptr);
    EXPECT_EQ(library.entryForState(group)->file.path, "/roms/Solo.j64");
    // The game's own name is its stem, a dash and the checksum in eight hex digits: 0x5010 gives
    // Solo-00005010.
    group.base = "Solo-00005010";
    ASSERT_NE(library.entryForState(group), nullptr) << "its own name";
    group.base = "Solo-00005010 (saved apart 2)";
    ASSERT_NE(library.entryForState(group), nullptr) << "a name saved apart";
    // The owner still names Solo, but this base is none of Solo's names, so no entry is returned.
    group.base = "Nothing";
    EXPECT_EQ(library.entryForState(group), nullptr);
    group.base = "Solo";
    // With an empty identity, even a base that matches exactly finds no entry.
    group.owner = cx::lib::StateIdentity();
    EXPECT_EQ(library.entryForState(group), nullptr) << "no record: no entry";
    library.stop();
}

// Two games of one file name in two folders: each entry sees its own
// states and those without a record, and a group goes to the entry of its
// recorded game (none when that game is not in the library or the states
// have no record).
TEST_F(LibraryServiceStates, SameNamedGamesSeeOnlyTheirOwnStates)
{
    // The four times go down by slot, so within any one game the newest-first order is slot order.
    StatesWriteAt(states + "Game.slot1.state", "x", 1700000300);
    StatesWriteAt(states + "Game.slot2.state", "x", 1700000200);
    StatesWriteAt(states + "Game.slot3.state", "x", 1700000100);
    StatesWriteAt(states + "Game.slot4.state", "x", 1700000000);
    cx::lib::StateIdentity a, b, gone;
    a.crc = 0xAAAA;
    b.crc = 0xBBBB;
    gone.crc = 0xCCCC;
    a.size = b.size = gone.size = 1024;
    // Slot 1 is recorded as the first game and slot 2 as the second; slot 3 gets no record; slot 4
    // names a checksum that no entry has.
    cx::lib::writeStateRecord(states + "Game.slot1.state", a);
    cx::lib::writeStateRecord(states + "Game.slot2.state", b);
    cx::lib::writeStateRecord(states + "Game.slot4.state", gone);
    cx::LibraryService library;
    Start(library);
    cx::lib::Entry first = Plain("/a/Game.j64", cx::lib::Cart), second = Plain("/b/Game.j64", cx::lib::Cart);
    first.file.crc = 0xAAAA;
    second.file.crc = 0xBBBB;
    first.file.size = second.file.size = 1024;
    library.entries = {first, second};

    const struct {
        const cx::lib::Entry *entry;
        std::vector<int32_t> slots;
    } cases[] = {{&first, {1, 3}}, {&second, {2, 3}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry->file.path);
        const cx::lib::StateGame *game = library.statesFor(*c.entry);
        ASSERT_NE(game, nullptr);
        std::vector<int32_t> slots;
        for (const cx::lib::StateInfo &state : game->states)
            slots.push_back(state.slot);
        EXPECT_EQ(slots, c.slots);
    }
    // An entry whose checksum is not known yet sees every state of its name.
    cx::lib::Entry unknown = Plain("/c/Game.j64", cx::lib::Cart);
    ASSERT_NE(library.statesFor(unknown), nullptr);
    EXPECT_EQ(library.statesFor(unknown)->states.size(), 4u);

    const std::vector<cx::lib::StateGame> &games = library.stateGames();
    // One file stem yields four groups, because the listing splits states with different records
    // into separate groups.
    ASSERT_EQ(games.size(), 4u);
    for (const cx::lib::StateGame &game : games) {
        // Each group here holds a single state, so its first slot is enough to tell the groups
        // apart.
        SCOPED_TRACE(game.states.front().slot);
        const cx::lib::Entry *entry = library.entryForState(game);
        switch (game.states.front().slot) {
        case 1: ASSERT_NE(entry, nullptr); EXPECT_EQ(entry->file.path, "/a/Game.j64"); break;
        case 2: ASSERT_NE(entry, nullptr); EXPECT_EQ(entry->file.path, "/b/Game.j64"); break;
        case 3: EXPECT_EQ(entry, nullptr) << "a state without a record names no game"; break;
        default: EXPECT_EQ(entry, nullptr) << "its game is not in the library"; break;
        }
    }
    library.stop();
}

// A game's slot is the newest of its own states under its plain name and
// its own name, as the running game finds it; another game's never.
TEST_F(LibraryServiceStates, AGamesSlotIsItsNewestStateUnderEitherName)
{
    cx::lib::StateIdentity a, b;
    a.crc = 0xAAAA;
    b.crc = 0xBBBB;
    a.size = b.size = 1024;
    // Slot 0 under the plain name belongs to the other game (b) and is never shown for this one.
    StatesWriteAt(states + "Game.slot0.state", "x", 1700000000);
    cx::lib::writeStateRecord(states + "Game.slot0.state", b);
    StatesWriteAt(states + "Game-0000AAAA.slot0.state", "x", 1700000100);
    cx::lib::writeStateRecord(states + "Game-0000AAAA.slot0.state", a);
    // For slot 1 both names hold a state of this game; the plain-name one at 1700000300 beats the
    // own-name one at 1700000200, so only that one is kept.
    StatesWriteAt(states + "Game.slot1.state", "x", 1700000300);
    cx::lib::writeStateRecord(states + "Game.slot1.state", a);
    StatesWriteAt(states + "Game-0000AAAA.slot1.state", "x", 1700000200);
    cx::lib::writeStateRecord(states + "Game-0000AAAA.slot1.state", a);
    // This state has no record, and its stem is neither the plain name nor the own name, so this
    // entry never sees it.
    StatesWriteAt(states + "Game (before records).slot2.state", "x", 1700000400);
    cx::LibraryService library;
    Start(library);
    cx::lib::Entry first = Plain("/a/Game.j64", cx::lib::Cart);
    first.file.crc = 0xAAAA;
    first.file.size = 1024;
    library.entries = {first};
    const cx::lib::StateGame *game = library.statesFor(first);
    ASSERT_NE(game, nullptr);
    std::vector<std::string> found;
    for (const cx::lib::StateInfo &state : game->states)
        found.push_back(state.path.substr(states.size()));
    // The result is newest first: slot 1 at 1700000300, then the own-name slot 0 at 1700000100.
    EXPECT_EQ(found, (std::vector<std::string>{"Game.slot1.state", "Game-0000AAAA.slot0.state"}));
    EXPECT_EQ(game->newest, 1700000300);
    library.stop();
}

TEST_F(LibraryServiceStates, DeleteFreesTheThumbnailAndListsAtOnce)
{
    StatesWriteAt(states + "Game.slot1.state", "x", 1700000000);
    StatesWriteAt(states + "Game.slot2.state", "x", 1600000000);
    WritePng(states + "Game.slot1.png", 8, 4);
    cx::LibraryService library;
    Start(library);

    // Newest first makes this slot 1, the only state here that has a thumbnail.
    const cx::lib::StateInfo info = library.stateGames().at(0).states.at(0);
    const cx::LibraryService::Art art = library.stateThumb(info);
    // Thumbnail states as these tests use them: 1 is still loading, 2 is a loaded texture, 3 is
    // remembered as missing.
    ASSERT_EQ(art.state, 2);
    EXPECT_TRUE(library.deleteState(info));
    // freed counts release calls per texture id, so exactly one release of the thumbnail's texture
    // is expected.
    EXPECT_EQ(freed[art.texture], 1);
    EXPECT_EQ(library.stateThumbs.count(info.path), 0u);
    // Gone at once, within the same second.
    const auto &games = library.stateGames();
    ASSERT_EQ(games.size(), 1u);
    ASSERT_EQ(games[0].states.size(), 1u);
    EXPECT_EQ(games[0].states[0].slot, 2);
    library.stop();
}

TEST_F(LibraryServiceStates, DeleteOfAVanishedStateIsFalseAndKeepsTheThumbnail)
{
    StatesWriteAt(states + "Game.slot1.state", "x", 1700000000);
    WritePng(states + "Game.slot1.png", 8, 4);
    cx::LibraryService library;
    Start(library);

    const cx::lib::StateInfo info = library.stateGames().at(0).states.at(0);
    // The file disappears behind the service's back before the delete is asked for.
    std::filesystem::remove(info.path);
    EXPECT_FALSE(library.deleteState(info));
    EXPECT_TRUE(StatesFileExists(states + "Game.slot1.png"));
    // The listing is already empty within the same second, so even the failed delete makes the
    // next call read the folder again.
    EXPECT_TRUE(library.stateGames().empty());
    library.stop();
}

TEST_F(LibraryServiceStates, ThumbnailsLoadTwoPerFrame)
{
    for (int slot = 0; slot < 10; ++slot) {
        // Each slot is one second newer than the last, so the listing runs from slot 9 down to
        // slot 0.
        StatesWriteAt(states + "Game.slot" + std::to_string(slot) + ".state", "x", 1700000000 + slot);
        WritePng(states + "Game.slot" + std::to_string(slot) + ".png", 4 + slot, 3);
    }
    cx::LibraryService library;
    Start(library);
    const std::vector<cx::lib::StateInfo> infos = library.stateGames().at(0).states;
    ASSERT_EQ(infos.size(), 10u);

    for (int frame = 0; frame < 5; ++frame) {
        // Each pump is one frame; after frame n, 2(n+1) thumbnails are ready and the rest still
        // loading, so all ten are ready after five frames.
        library.pump();
        int ready = 0, loading = 0;
        for (const auto &info : infos) {
            const cx::LibraryService::Art art = library.stateThumb(info);
            ready += art.state == 2;
            loading += art.state == 1;
        }
        EXPECT_EQ(ready, 2 * (frame + 1)) << "frame " << frame;
        EXPECT_EQ(loading, 10 - 2 * (frame + 1)) << "frame " << frame;
    }
    EXPECT_EQ(uploadSizes.size(), 10u);
    // Ready thumbnails are answered from the cache, at their full size.
    library.pump();
    const cx::LibraryService::Art first = library.stateThumb(infos[0]);
    // infos[0] is slot 9, so its width is 4 + 9 = 13, the size it was written at, not scaled down.
    EXPECT_EQ(first.width, 4 + infos[0].slot);
    EXPECT_EQ(first.height, 3);
    // The upload count stays at ten, so this answer came from the cache without a second upload.
    EXPECT_EQ(uploadSizes.size(), 10u);
    library.stop();
}

TEST_F(LibraryServiceStates, OversizedOrBrokenThumbnailsAreRememberedAsMissing)
{
    StatesWriteAt(states + "Wide.slot1.state", "x", 1700000000);
    // 5000 pixels wide is beyond what the service loads, while LargestThumbnailLoads shows 4096
    // still loads.
    WritePng(states + "Wide.slot1.png", 5000, 100);
    StatesWriteAt(states + "Broken.slot1.state", "x", 1700000000);
    // A real header whose image data is cut off: it passes the size check
    // and fails in the decoder.
    WritePng(states + "Broken.slot1.png", 64, 64);
    std::filesystem::resize_file(states + "Broken.slot1.png", 40);
    // A state with no png at all; it is asked for like the others but never gets a cache slot.
    StatesWriteAt(states + "Bare.slot1.state", "x", 1700000000);
    cx::LibraryService library;
    Start(library);

    std::vector<cx::lib::StateInfo> infos;
    for (const auto &game : library.stateGames())
        infos.push_back(game.states.at(0));
    ASSERT_EQ(infos.size(), 3u);
    for (int frame = 0; frame < 3; ++frame) {
        library.pump();
        for (const auto &info : infos)
            EXPECT_EQ(library.stateThumb(info).state, 3) << info.path << " frame " << frame;
    }
    // None of the three reached the texture upload, whether rejected on size or failing to decode.
    EXPECT_TRUE(uploadSizes.empty());
    EXPECT_EQ(library.stateThumbs.size(), 2u) << "a state without thumbnail gets no slot";

    // A re-saved state is tried again: now with a thumbnail that fits.
    cx::lib::StateInfo wide = infos[0].path == states + "Wide.slot1.state" ? infos[0]
                            : infos[1].path == states + "Wide.slot1.state" ? infos[1] : infos[2];
    WritePng(states + "Wide.slot1.png", 50, 10);
    // A different timeNs stands for a re-saved state, so it misses the cached failure and is
    // loaded again.
    wide.timeNs += 1;
    library.pump();
    const cx::LibraryService::Art art = library.stateThumb(wide);
    EXPECT_EQ(art.state, 2);
    EXPECT_EQ(art.width, 50);
    library.stop();
}

TEST_F(LibraryServiceStates, LargestThumbnailLoads)
{
    StatesWriteAt(states + "Big.slot1.state", "x", 1700000000);
    WritePng(states + "Big.slot1.png", 4096, 4096);
    cx::LibraryService library;
    Start(library);

    // A single pump is enough for one thumbnail, since up to two load per frame.
    library.pump();
    const cx::LibraryService::Art art = library.stateThumb(library.stateGames().at(0).states.at(0));
    EXPECT_EQ(art.state, 2);
    EXPECT_EQ(art.width, 4096);
    EXPECT_EQ(art.height, 4096);
    ASSERT_EQ(uploadSizes.size(), 1u);
    library.stop();
}

}  // namespace
