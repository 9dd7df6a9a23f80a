// A content-server tab's box art: a cache of small textures by artwork path,
// filled one fetch at a time by the cover thread while no job runs. Pictures
// are checked and decoded on that thread; the UI thread only uploads.
#include "content_server/browser.h"

#include <exception>

namespace cx {

namespace {

// Covers: at most this many pixels on a side in the header, this many after
// shrinking.
constexpr uint32_t kTabCoverMaxSide = 2048;
constexpr int kTabCoverEdge = 128;

}  // namespace

SmallPng ContentServerTab::decodeCover(const std::vector<uint8_t> &bytes)
{
    SmallPng picture;
    if (!decodeSmallPng(bytes.data(), bytes.size(), kTabCoverMaxSide, kTabCoverEdge, picture))
        return SmallPng();
    return picture;
}

LibraryService::Art ContentServerTab::cover(const tks::Game &game, const LibraryService &library)
{
    if (game.cover.empty() || !library.uploadTexture || !library.freeTexture)
        return {};
    if (!coverKey.empty())
        applyCover(library);
    const auto it = covers.find(game.cover);
    if (it != covers.end()) {
        Cover &entry = it->second;
        entry.lastUse = ++coverClock;
        return {entry.state, entry.texture, entry.width, entry.height};
    }
    // Box art never competes with a listing or download of this tab.
    if (!busy && coverKey.empty())
        postCover(game);
    return {};
}

void ContentServerTab::postCover(const tks::Game &game)
{
    coverKey = game.cover;
    coverCancel.store(false);
    std::optional<tks::Client> client;
    try {
        client.emplace(origin, activeToken, fetch, protocol);
    } catch (const std::exception &) {
        // Without a client there is no picture: the entry is made empty on
        // the next call, so the game is not asked for again.
        std::lock_guard<std::mutex> lock(mutex);
        coverWidth = 0;
        coverHeight = 0;
        coverPixels.emplace();
        return;
    }
    coverWorker.start();
    coverWorker.post([this, client = std::move(*client), game] {
        SmallPng picture;
        // Anything that goes wrong counts as no picture; the fetch must end
        // with a value, or no other cover would ever be fetched.
        try {
            picture = decodeCover(client.artwork(game, &coverCancel));
        } catch (...) {
            picture = SmallPng();
        }
        std::lock_guard<std::mutex> lock(mutex);
        coverWidth = picture.width;
        coverHeight = picture.height;
        coverPixels = std::move(picture.rgba);
    });
}

void ContentServerTab::applyCover(const LibraryService &library)
{
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!coverPixels)
            return;
        pixels = std::move(*coverPixels);
        coverPixels.reset();
        width = coverWidth;
        height = coverHeight;
    }
    releaseTexture = library.freeTexture;
    auto it = covers.find(coverKey);
    if (it == covers.end()) {
        if (covers.size() >= kMaxCovers) {
            auto oldest = covers.begin();
            for (auto at = covers.begin(); at != covers.end(); ++at)
                if (at->second.lastUse < oldest->second.lastUse)
                    oldest = at;
            if (oldest->second.texture)
                releaseTexture(oldest->second.texture);
            covers.erase(oldest);
        }
        it = covers.emplace(coverKey, Cover()).first;
    }
    Cover &entry = it->second;
    entry.lastUse = ++coverClock;
    // A fetch starts only for a path not in the cache, so the entry is new.
    if (!pixels.empty() && width > 0 && height > 0 && pixels.size() == (size_t)width * height * 4) {
        const unsigned texture = library.uploadTexture(pixels.data(), width, height);
        if (texture) {
            entry.state = 2;
            entry.texture = texture;
            entry.width = width;
            entry.height = height;
        }
    }
    coverKey.clear();
}

void ContentServerTab::clearCovers()
{
    coverCancel.store(true);
    coverWorker.stop();
    for (const auto &[key, entry] : covers)
        if (entry.texture && releaseTexture)
            releaseTexture(entry.texture);
    covers.clear();
    coverKey.clear();
    std::lock_guard<std::mutex> lock(mutex);
    coverPixels.reset();
}

}  // namespace cx
