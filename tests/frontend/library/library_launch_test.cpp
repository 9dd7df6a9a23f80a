// The library's state launch: the user event it pushes for a disc of a
// playlist and for any other file.
#include "library/library.h"

#include "shell/events.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

class LibraryLaunch : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS)) << SDL_GetError();
        SDL_FlushEvents(SDL_EVENT_USER, SDL_EVENT_USER);
    }
    void TearDown() override { SDL_Quit(); }

    // The one user event queued, taken out of the queue.
    static bool TakeUserEvent(SDL_Event &event)
    {
        SDL_PumpEvents();
        return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_USER) == 1;
    }
};

TEST_F(LibraryLaunch, ADiscOfAPlaylistLaunchesThePlaylistWithThatDisc)
{
    cx::LibraryService library;
    cx::lib::Entry entry;
    entry.path = "/games/Saga/Disc2.cue";
    entry.playlistPath = "/games/Saga/Saga.m3u";
    library.launchState(entry, 8, std::string());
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

TEST_F(LibraryLaunch, AnyOtherFileLaunchesItsPath)
{
    cx::LibraryService library;
    cx::lib::Entry entry;
    entry.path = "/games/Ball.j64";
    // The automatic state is slot -1: data2 is 999.
    for (int32_t slot : {-1, 0, 9}) {
        library.launchState(entry, slot, std::string());
        SDL_Event event;
        ASSERT_TRUE(TakeUserEvent(event)) << slot;
        EXPECT_EQ((uint32_t)event.user.code, cx::kEventOpenWithState) << slot;
        EXPECT_EQ((intptr_t)event.user.data2, slot + 1000);
        char *path = static_cast<char *>(event.user.data1);
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, "/games/Ball.j64");
        SDL_free(path);
    }
}

}  // namespace
