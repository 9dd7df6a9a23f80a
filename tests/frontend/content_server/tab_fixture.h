// What the content-server tab tests share: bounded waits for a tab's job and
// cover threads, counting texture functions standing in for the library
// service's, games and results made in one line, and the token field filled
// like the window's text box does.
#pragma once

#include "content_server/browser.h"
#include "tests/frontend/host/http_test_server.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tabtest {

// Polls until pred holds, at most 20 s.
inline bool waitFor(const std::function<bool()> &pred)
{
    for (int i = 0; i < 4000; i++) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
}

// Waits until the running job has left its result.
inline bool resultWaits(cx::ContentServerTab &tab)
{
    return waitFor([&] {
        std::lock_guard<std::mutex> lock(tab.mutex);
        return tab.result.has_value();
    });
}

// Waits for the running job's result and applies it.
inline bool pumpDone(cx::ContentServerTab &tab)
{
    if (!resultWaits(tab))
        return false;
    tab.pump();
    return true;
}

// A RomM game "5" of one 1000-byte cartridge file, as its file list and its
// content, of which only the first 100 bytes come until the server's gate
// opens.
inline std::map<std::string, httptest::Reply> slowRommGame()
{
    httptest::Reply slow;
    slow.head = "HTTP/1.1 200 X\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + std::string(100, 'a');
    slow.tail = std::string(900, 'b');
    slow.gated = true;
    return {{"/api/roms/5/simple",
             httptest::reply(200, R"({"id":5,"fs_path":"roms/jaguar","fs_name":"Slow.j64","files":[)"
                                  R"({"id":7,"file_name":"Slow.j64","full_path":"roms/jaguar/Slow.j64",)"
                                  R"("file_size_bytes":1000}]})")},
            {"/api/roms/5/content/Slow.j64?file_ids=7&purpose=play", slow}};
}

// An answer held back whole until the server's gate opens.
inline httptest::Reply heldReply(int status, const std::string &body)
{
    httptest::Reply held;
    held.tail = httptest::answer(status, body);
    held.gated = true;
    return held;
}

// The library service's texture functions as counting fakes: textures are
// numbered from 1 in upload order.
struct Textures {
    Textures()
    {
        library.uploadTexture = [this](const void *, int width, int height) {
            uploads.push_back({width, height});
            return (unsigned)uploads.size();
        };
        library.freeTexture = [this](unsigned texture) { released.push_back(texture); };
    }
    cx::LibraryService library;
    std::vector<std::pair<int, int>> uploads;
    std::vector<unsigned> released;
};

// Asks for game's cover, as the window does every frame, until its fetch has
// ended and the cache answers for it.
inline cx::LibraryService::Art coverWhenFetched(cx::ContentServerTab &tab, const cx::tks::Game &game,
                                                const Textures &textures)
{
    cx::LibraryService::Art art;
    waitFor([&] {
        art = tab.cover(game, textures.library);
        return tab.covers.count(game.cover) != 0;
    });
    return art;
}

inline cx::tks::Game game(const std::string &id, const std::string &kind = "romm", const std::string &cover = "")
{
    cx::tks::Game made;
    made.id = id;
    made.name = "Game " + id;
    made.kind = kind;
    made.system = cx::tks::kCartSystem;
    made.cover = cover;
    return made;
}

inline cx::ContentServerTab::Result result(cx::ContentServerTab::Result::Kind kind)
{
    cx::ContentServerTab::Result made;
    made.kind = kind;
    return made;
}

// Leaves a result for the pump as the runner would, on a tab with no job
// thread running.
inline void leave(cx::ContentServerTab &tab, cx::ContentServerTab::Result done)
{
    tab.busy = true;
    std::lock_guard<std::mutex> lock(tab.mutex);
    tab.result = std::move(done);
}

inline void typeToken(cx::ContentServerTab &tab, const std::string &text)
{
    std::memset(tab.token, 0, sizeof tab.token);
    std::strncpy(tab.token, text.c_str(), sizeof tab.token - 1);
}

inline void typeSearch(cx::ContentServerTab &tab, const std::string &text)
{
    std::memset(tab.searchText, 0, sizeof tab.searchText);
    std::strncpy(tab.searchText, text.c_str(), sizeof tab.searchText - 1);
}

}  // namespace tabtest
