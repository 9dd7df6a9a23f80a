// A headless App (scripted core) for the library view's tests: its own
// library service with entries the test fills, favourites in a file of the
// test's folder, the desktop pad shown or hidden by hand, a keyboard that
// holds a key so that arming the release guard shows, and the launch
// requests read back from SDL's queue. The view's shared state starts and
// ends empty.
#pragma once

#include "library/library_service.h"
#include "library/library_ui.h"
#include "shell/app.h"
#include "shell/events.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Space held on the keyboard.
inline const bool *LibraryUiHeldKeyboard(int *count)
{
    static bool keys[SDL_SCANCODE_COUNT] = {};
    keys[SDL_SCANCODE_SPACE] = true;
    if (count)
        *count = SDL_SCANCODE_COUNT;
    return keys;
}

inline cx::lib::Entry LibraryUiEntry(const std::string &path, const std::string &title,
                                     cx::lib::Section section = cx::lib::Cart, int kind = 0)
{
    cx::lib::Entry entry;
    entry.file.path = path;
    entry.file.kind = kind;
    entry.section = section;
    entry.title = title;
    entry.match = 2;
    return entry;
}

class LibraryUiTest : public CoreHostTest
{
protected:
    // One launch request: "game PATH pad=N" or "state PATH slot=N".
    using Launches = std::vector<std::string>;

    void SetUp() override
    {
        CoreHostTest::SetUp();
        ResetView();
        app = std::make_unique<cx::App>();
        StartHeadlessApp(*app, Path("data"));
        SDL_FlushEvents(SDL_EVENT_USER, SDL_EVENT_USER);
        cx::LibraryService &lib = library();
        lib.config = &app->config;
        lib.dataDir = Path("data") + "/";
        lib.hideOnLaunch = false;
        ASSERT_TRUE(lib.store.open(Path("user.tsv")));
        app->input.keyboardState = LibraryUiHeldKeyboard;
    }
    void TearDown() override
    {
        TakeLaunches();
        ResetView();
        app->shutdown();
        app.reset();
        host().contentLoaded = false;
        CoreHostTest::TearDown();
    }

    static void ResetView()
    {
        cx::g_df = cx::LibFrameLists();
        cx::g_tileCmd = cx::LibTileCmd();
        cx::g_defer = cx::LibDefer();
        cx::g_searchActive = false;
        cx::g_searchSeq = 0;
        cx::resetLibraryView();
    }

    cx::LibraryService &library() { return app->library; }

    // The pad drives the desktop with its focus ring, or not.
    void ShowPad(bool shown)
    {
        app->deskPad.active = shown;
        app->deskPad.nav.focusVisible = shown;
    }

    bool GuardArmed() const { return app->input.releaseGuard.armed(); }

    // The launch requests on SDL's queue, taken out of it.
    static Launches TakeLaunches()
    {
        Launches out;
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_USER) == 1) {
            const uint32_t code = (uint32_t)event.user.code;
            char *path = static_cast<char *>(event.user.data1);
            const intptr_t data2 = (intptr_t)event.user.data2;
            if (code == 0x43585147u) // "CXQG"
                out.push_back("game " + std::string(path ? path : "") + " pad=" + std::to_string(data2));
            else if (code == cx::kEventOpenWithState)
                out.push_back("state " + std::string(path ? path : "") + " slot=" + std::to_string(data2 - 1000));
            else
                out.push_back("event " + std::to_string(code));
            if (code == 0x43585147u || code == cx::kEventOpenWithState)
                SDL_free(path);
        }
        return out;
    }

    std::unique_ptr<cx::App> app;
};
