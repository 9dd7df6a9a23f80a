// How a content-server tab applies the result of its finished job on the UI
// thread: the lists, the status line, the first listing after a connect and
// the hand-over of a finished download to the window.
#include "content_server/browser.h"

#include <algorithm>

namespace cx {

namespace {

// Appends a page's games that are not listed yet (same id and kind), up to
// the cap; a first page replaces the list.
void mergePage(ContentServerTab &tab, ContentServerTab::Result &page)
{
    if (!page.more) {
        tab.games.clear();
        tab.selectGame(-1);
    }
    for (tks::Game &game : page.games) {
        const bool listed = std::any_of(tab.games.begin(), tab.games.end(), [&](const tks::Game &other) {
            return other.id == game.id && other.kind == game.kind;
        });
        if (!listed && tab.games.size() < ContentServerTab::kMaxGames)
            tab.games.push_back(std::move(game));
    }
    // A full list asks for no further page.
    if (tab.games.size() >= ContentServerTab::kMaxGames)
        tab.nextCursor.clear();
    else
        tab.nextCursor = std::move(page.nextCursor);
    if (tab.games.empty())
        tab.status = "No matching games in this library.";
    else
        tab.status = gameCountText(tab.games.size());
}

}  // namespace

std::string gameCountText(size_t count)
{
    return std::to_string(count) + (count == 1 ? " game" : " games");
}

std::string tabErrorText(const std::string &error, tks::Protocol protocol, bool listedBefore)
{
    if (listedBefore || error != tks::kGoneText)
        return error;
    // "Tovik Server" already names a server: no second "server" after it.
    return std::string("Nothing at this address answers as a ") +
           (protocol == tks::Protocol::Romm ? "RomM server" : "Tovik Server") +
           ": check the address and the server type";
}

void ContentServerTab::pump()
{
    std::optional<Result> taken;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!result)
            return;
        taken = std::move(result);
        result.reset();
    }
    busy = false;
    downloading = false;
    Result &done = *taken;
    // A job that ended well after the user cancelled is dropped all the same.
    if (cancel.load()) {
        status = "Cancelled.";
        return;
    }
    if (!done.error.empty()) {
        status = tabErrorText(done.error, protocol, listedOnce);
        return;
    }
    switch (done.kind) {
    case Result::Kind::Libraries:
        listedOnce = true;
        libraries = std::move(done.libraries);
        if (libraries.empty()) {
            games.clear();
            nextCursor.clear();
            libraryIndex = -1;
            selectGame(-1);
            status = "Connected. This token has no accessible libraries.";
        } else {
            // The library browsed before, when the new list still has it.
            const auto it = std::find_if(libraries.begin(), libraries.end(),
                                         [&](const auto &library) { return library.first == libraryId; });
            browse(it == libraries.end() ? 0 : (int)(it - libraries.begin()), false);
        }
        break;
    case Result::Kind::Games:
        listedOnce = true;
        mergePage(*this, done);
        break;
    case Result::Kind::Addons:
        addons = std::move(done.addons);
        addonsLoaded = true;
        break;
    case Result::Kind::Download:
        downloadedPath = std::move(done.path);
        launchRequested = true;
        status = "Download complete.";
        break;
    case Result::Kind::AddonDownload:
        // A patch to boot is the window's to act on this frame.
        pendingPatch = std::move(done.patch);
        if (!pendingPatch)
            status = "Saved add-on to " + done.path;
        break;
    case Result::Kind::Failed:
        status = "The server request failed.";
        break;
    }
}

}  // namespace cx
