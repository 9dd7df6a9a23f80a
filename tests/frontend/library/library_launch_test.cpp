// The library's launch requests: the SDL user events it pushes for a game,
// a state of a game and a state of a disc of a playlist, and whether each
// request was queued.
#include "tests/frontend/library/library_service_fixture.h"

#include "shell/events.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

// Each test builds its own LibraryService and drains or frees every event it queues, so no payload
// outlives a test.
class LibraryLaunch : public LibraryServiceFixture
{
protected:
    // The one user event queued, taken out of the queue.
    static bool TakeUserEvent(SDL_Event &event)
    {
        // Pumping first brings pending events into the queue. The peek takes out at most one event
        // of exactly SDL_EVENT_USER, and a result of 1 means one was taken.
        SDL_PumpEvents();
        return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_USER) == 1;
    }

    // Only the path and the playlist are set; every other Entry field keeps its default.
    static cx::lib::Entry LaunchEntry(const std::string &path, const std::string &playlist = std::string())
    {
        cx::lib::Entry entry;
        entry.file.path = path;
        entry.playlist = playlist;
        return entry;
    }

    // A playlist entry and its two discs, as identification lists them.
    void AddSaga(cx::LibraryService &library)
    {
        // Both discs belong to Saga.m3u. The third member shares disc 2's file but lists
        // Other.m3u, so a lookup must match the playlist as well as the disc.
        library.members.push_back(LaunchEntry("/games/Saga/Saga (Disc 1).cue", "/games/Saga/Saga.m3u"));
        library.members.push_back(LaunchEntry("/games/Saga/Saga (Disc 2).cue", "/games/Saga/Saga.m3u"));
        // A disc of another playlist with the same file.
        library.members.push_back(LaunchEntry("/games/Saga/Saga (Disc 2).cue", "/games/Saga/Other.m3u"));
    }
};

// Every event is refused, as when SDL's queue is full.
bool SDLCALL launchRefuseEvents(void *, SDL_Event *)
{
    // With this installed as the event filter, SDL drops every pushed event and the push reports
    // failure.
    return false;
}

TEST_F(LibraryLaunch, AGameLaunchCarriesItsPathAndTheFlag)
{
    // data2 carries the flag as 0 or 1. data1 is a heap copy of the path that the receiver
    // releases with SDL_free, and the launch hides the window.
    for (const bool flag : {false, true}) {
        cx::LibraryService library;
        library.visible = true;
        EXPECT_TRUE(library.launch(LaunchEntry("/games/Ball.j64"), flag)) << "queued";
        SDL_Event event;
        ASSERT_TRUE(TakeUserEvent(event));
        EXPECT_EQ(event.type, (uint32_t)SDL_EVENT_USER);
        EXPECT_EQ((uint32_t)event.user.code, 0x43585147u); // "CXQG"
        EXPECT_EQ((intptr_t)event.user.data2, flag ? 1 : 0);
        char *path = static_cast<char *>(event.user.data1);
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, "/games/Ball.j64");
        SDL_free(path);
        EXPECT_FALSE(library.visible) << "hidden on launch";
        EXPECT_FALSE(TakeUserEvent(event)) << "one event per launch";
    }
}

TEST_F(LibraryLaunch, TheWindowStaysWhenHideOnLaunchIsOff)
{
    cx::LibraryService library;
    library.visible = true;
    library.hideOnLaunch = false;
    // With hideOnLaunch off, both kinds of launch leave visible set. The two queued events are
    // still taken and freed.
    EXPECT_TRUE(library.launch(LaunchEntry("/games/Ball.j64"), false));
    EXPECT_TRUE(library.launchState(LaunchEntry("/games/Ball.j64"), 1, std::string()));
    EXPECT_TRUE(library.visible);
    for (int i = 0; i < 2; ++i) {
        SDL_Event event;
        ASSERT_TRUE(TakeUserEvent(event));
        SDL_free(event.user.data1);
    }
}

TEST_F(LibraryLaunch, AStateOfAFileLaunchesItsPathWithTheSlot)
{
    cx::LibraryService library;
    // The automatic state is slot -1: data2 is 999.
    for (int32_t slot : {-1, 0, 9}) {
        library.visible = true;
        EXPECT_TRUE(library.launchState(LaunchEntry("/games/Ball.j64"), slot, std::string())) << slot;
        SDL_Event event;
        ASSERT_TRUE(TakeUserEvent(event)) << slot;
        EXPECT_EQ((uint32_t)event.user.code, cx::kEventOpenWithState) << slot;
        EXPECT_EQ((intptr_t)event.user.data2, slot + 1000);
        char *path = static_cast<char *>(event.user.data1);
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, "/games/Ball.j64");
        SDL_free(path);
        EXPECT_FALSE(library.visible);
    }
}

TEST_F(LibraryLaunch, ADiscOfAPlaylistLaunchesThePlaylistWithThatDisc)
{
    cx::LibraryService library;
    // An entry that carries a playlist sends the prompt event instead, with data2 1008 from slot
    // 8. data1 holds a PlaylistStateLaunch, which the receiver owns and deletes here through
    // unique_ptr.
    EXPECT_TRUE(library.launchState(LaunchEntry("/games/Saga/Disc2.cue", "/games/Saga/Saga.m3u"), 8, std::string()));
    SDL_Event event;
    ASSERT_TRUE(TakeUserEvent(event));
    EXPECT_EQ((uint32_t)event.user.code, cx::kEventOpenWithStatePrompt);
    EXPECT_EQ((intptr_t)event.user.data2, 1008);
    const std::unique_ptr<cx::PlaylistStateLaunch> launch(static_cast<cx::PlaylistStateLaunch *>(event.user.data1));
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->playlistPath, "/games/Saga/Saga.m3u");
    EXPECT_EQ(launch->discPath, "/games/Saga/Disc2.cue");
    EXPECT_FALSE(TakeUserEvent(event)) << "one event per launch";
}

TEST_F(LibraryLaunch, AStateOfAPlaylistGoesThroughTheDiscItWasSavedWith)
{
    cx::LibraryService library;
    AddSaga(library);
    library.visible = true;
    // Here the entry is the playlist itself. The disc argument must name a member of that
    // playlist, and the launch sends it with the playlist path.
    EXPECT_TRUE(library.launchState(LaunchEntry("/games/Saga/Saga.m3u"), 2, "/games/Saga/Saga (Disc 2).cue"));
    SDL_Event event;
    ASSERT_TRUE(TakeUserEvent(event));
    EXPECT_EQ((uint32_t)event.user.code, 0x43585150u); // "CXQP"
    EXPECT_EQ((intptr_t)event.user.data2, 1002);
    const std::unique_ptr<cx::PlaylistStateLaunch> launch(static_cast<cx::PlaylistStateLaunch *>(event.user.data1));
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->playlistPath, "/games/Saga/Saga.m3u");
    EXPECT_EQ(launch->discPath, "/games/Saga/Saga (Disc 2).cue");
    EXPECT_FALSE(library.visible);
}

TEST_F(LibraryLaunch, APlaylistStateWhoseDiscIsUnknownSendsNothing)
{
    // No event, no hidden window and no status follow when the disc is empty or not a member. The
    // same happens when the playlist path differs from the members' path only in case, so the path
    // comparison is case-sensitive.
    const struct {
        const char *playlist;
        const char *disc;
    } cases[] = {
        {"/games/Saga/Saga.m3u", ""},                          // no disc given and no state in that slot
        {"/games/Saga/Saga.m3u", "/games/Saga/Saga (Disc 3).cue"}, // not a disc of the playlist
        {"/games/Saga/SAGA.M3U", "/games/Saga/Saga (Disc 2).cue"}, // another playlist path
    };
    for (const auto &c : cases) {
        cx::LibraryService library;
        AddSaga(library);
        library.visible = true;
        EXPECT_FALSE(library.launchState(LaunchEntry(c.playlist), 2, c.disc)) << c.playlist << " " << c.disc;
        SDL_Event event;
        EXPECT_FALSE(TakeUserEvent(event)) << c.playlist << " " << c.disc;
        EXPECT_TRUE(library.visible) << c.disc;
        EXPECT_EQ(library.status(), "");
    }
}

TEST_F(LibraryLaunch, ARefusedEventKeepsTheWindowAndSaysWhy)
{
    // The filter makes every push fail. Each call below must return false, keep the window visible
    // and set the status.
    SDL_SetEventFilter(launchRefuseEvents, nullptr);
    cx::LibraryService library;
    AddSaga(library);
    // Each refused push frees its own copy or payload (the sanitizer run
    // would report a leak otherwise).
    library.visible = true;
    EXPECT_FALSE(library.launch(LaunchEntry("/games/Ball.j64"), true));
    EXPECT_TRUE(library.visible);
    EXPECT_EQ(library.status(), "Could not start the game (event queue full)");

    // The status is cleared between calls so that each expectation reflects only the call just
    // made.
    library.setStatus("");
    EXPECT_FALSE(library.launchState(LaunchEntry("/games/Ball.j64"), -1, std::string()));
    EXPECT_TRUE(library.visible);
    EXPECT_EQ(library.status(), "Could not start the game (event queue full)");

    library.setStatus("");
    EXPECT_FALSE(library.launchState(LaunchEntry("/games/Saga/Saga.m3u"), 2, "/games/Saga/Saga (Disc 2).cue"));
    EXPECT_TRUE(library.visible);
    EXPECT_EQ(library.status(), "Could not start the game (event queue full)");

    // With the filter removed, the queue must hold no user event, since every refused push was
    // dropped.
    SDL_SetEventFilter(nullptr, nullptr);
    SDL_Event event;
    EXPECT_FALSE(TakeUserEvent(event));
}

}  // namespace
