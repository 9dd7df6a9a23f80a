// The achievement picture cache: cache file names, the PNG sniff and the
// folder trim on their own; pump, eviction and stop over fake texture hooks
// with results handed in directly; and loads on the cache's worker with a
// fake download and generated PNGs (the suites ending in Threads).
#include "achievements/ra_images.h"

#include "tests/frontend/library/library_art_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

using cx::ra::ImageCache;
using State = ImageCache::State;

namespace {

// Texture hooks that count what was made and freed.
struct ImagesTextures {
    // Ids start at 1, so the hooks never hand out 0, which the cache treats as a failed upload.
    uint32_t nextId = 1;
    // made keeps the size of each upload in call order; freed keeps the texture ids in the order
    // they were freed.
    std::vector<std::pair<int, int>> made;
    std::vector<uint32_t> freed;

    void install(ImageCache &cache)
    {
        // The pixel pointer is ignored; only the size is recorded.
        cache.makeTexture = [this](const void *, int width, int height) {
            made.emplace_back(width, height);
            return nextId++;
        };
        cache.freeTexture = [this](uint32_t texture) { freed.push_back(texture); };
    }
};

// A download answered from a map of URLs (others get a 404), counting calls.
struct ImagesDownloads {
    std::map<std::string, std::pair<int, std::string>> replies;
    std::atomic<int> calls{0};

    // The lambda captures this, so the object must outlive the cache. It always returns true and
    // leaves the outcome to the status. calls is atomic because the worker thread makes the calls.
    // The response is reset on each call, so no body carries over.
    cx::http::Fetch fetch()
    {
        return [this](const std::string &url, cx::http::Response &response, uint64_t, const std::atomic<bool> *,
                      const cx::http::Options &) {
            calls++;
            response = cx::http::Response();
            const auto it = replies.find(url);
            response.status = it == replies.end() ? 404 : it->second.first;
            if (it != replies.end())
                response.body.assign(it->second.second.begin(), it->second.second.end());
            return true;
        };
    }
};

// A decoded success of width × height RGBA bytes. The size_t cast keeps the product from
// overflowing as an int.
ImageCache::Result ImagesResult(const std::string &path, int width, int height)
{
    ImageCache::Result result;
    result.path = path;
    result.ok = true;
    result.width = width;
    result.height = height;
    result.rgba.assign((size_t)width * height * 4, 0x7F);
    return result;
}

// A Pending slot as get leaves it, without a worker.
void ImagesPendingSlot(ImageCache &cache, const std::string &path)
{
    ImageCache::Slot &slot = cache.slots[path];
    slot.path = path;
    slot.url = "https://h/" + path;
    slot.image.state = State::Pending;
    slot.lastPump = cache.pumpCount;
}

std::string ImagesText(const std::vector<uint8_t> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class RaImageJobsThreads : public TempDirTest
{
protected:
    // data ends in '/' because imageCachePath appends "ra-cache/" directly to its folder, as the
    // "/d/" cases show. The hooks go in before any start.
    void SetUp() override
    {
        TempDirTest::SetUp();
        data = dir + "/";
        textures.install(cache);
        cache.fetch = downloads.fetch();
    }
    void TearDown() override
    {
        // stop runs while the hooks and the temporary folder still exist.
        cache.stop();
        TempDirTest::TearDown();
    }

    // Pumps and asks until the picture is no longer loading (at most 20 s).
    ImageCache::Image Load(const std::string &url)
    {
        // Each round pumps, so finished results become textures, then asks again, which reads the
        // new state and marks the picture as still wanted. 4000 rounds of 5 ms give the limit.
        ImageCache::Image image = cache.get(url, "");
        for (int i = 0; i < 4000 && image.state == State::Pending; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            cache.pump();
            image = cache.get(url, "");
        }
        return image;
    }

    std::string data;
    // The hooks and the download outlive the cache that calls them.
    ImagesTextures textures;
    ImagesDownloads downloads;
    ImageCache cache;
};

}  // namespace

TEST(RaImagePaths, CacheFileNames)
{
    // "h_" plus 118 letters is 120 characters and stays whole. "h_" plus 119 is 121, so it becomes
    // the first 100 characters ("h_" and 98 letters), "_" and an 8-digit hash: 109 characters.
    const std::string long119(119, 'a');
    const std::string h97be82c1 = "h_" + std::string(98, 'a') + "_97be82c1";
    struct Case {
        const char *url;
        const char *version;
        std::string name;  // "" for no cache file
    } cases[] = {
        {"", "", ""},
        {"ftp://h/p.png", "", ""},
        {"HTTPS://h/p.png", "", ""},
        {"https://h", "", ""},
        {"https://h/", "", ""},
        {"https:///p.png", "", ""},
        {"https://h/?q=1", "", ""},
        {"https://h/#top", "", ""},
        {"https://media.retroachievements.org/Badge/12345.png", "", "media.retroachievements.org_Badge_12345"},
        {"http://h/UserPic/Me.png", "", "h_UserPic_Me"},
        // Every byte but letters, digits, '-' and '.' becomes '_', UTF-8 too.
        {"https://h:8080/a b/\xc3\xbc~x-y.png", "", "h_8080_a_b____x-y"},
        {"https://h/~", "", "h__"},
        // The last dot within the last five characters starts an extension.
        {"https://h/x.abcd", "", "h_x"},
        {"https://h/x.abcde", "", "h_x.abcde"},
        {"https://h/a.b/cd", "", "h_a"},
        {"https://h/dir.v1/file", "", "h_dir.v1_file"},
        {"https://h/p.png?s=1", "", "h_p_qee45712d"},
        {"https://h/p.png#top", "", "h_p_q1805fb95"},
        {"https://h/p.png", "12:30", "h_p_v12_30"},
        {"https://h/p.png?s=1", "7", "h_p_qee45712d_v7"},
    };
    for (const Case &c : cases) {
        // An empty name expects no path at all. Otherwise the name sits in "ra-cache/" under the
        // folder, with ".png" added. The cases reject other or upper-case schemes, an empty host,
        // and an empty path even with a query or fragment.
        const std::string expect = c.name.empty() ? "" : "/d/ra-cache/" + c.name + ".png";
        EXPECT_EQ(cx::ra::imageCachePath("/d/", c.url, c.version), expect) << c.url;
    }
    // 120 characters stay; 121 become 100 + "_" + the hash of the whole name.
    EXPECT_EQ(cx::ra::imageCachePath("", "https://h/" + long119.substr(1), ""),
              "ra-cache/h_" + long119.substr(1) + ".png");
    EXPECT_EQ(cx::ra::imageCachePath("", "https://h/" + long119, ""), "ra-cache/" + h97be82c1 + ".png");
    EXPECT_EQ(h97be82c1.size(), 109u);
}

TEST(RaImagePaths, APngNeedsMoreThan28BytesAndTheSignature)
{
    // The signature padded to 28 bytes is still too short. One more byte passes. Lower-casing the
    // 'P' fails the sniff, and so does null data with a nonzero size.
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    bytes.resize(28, 0);
    EXPECT_FALSE(cx::ra::looksLikePng(bytes.data(), bytes.size()));
    bytes.push_back(0);
    EXPECT_TRUE(cx::ra::looksLikePng(bytes.data(), bytes.size()));
    bytes[1] = 'p';
    EXPECT_FALSE(cx::ra::looksLikePng(bytes.data(), bytes.size()));
    EXPECT_FALSE(cx::ra::looksLikePng(nullptr, 100));
}

class RaImagePrune : public TempDirTest
{
protected:
    // A file of size bytes, modified age seconds before a fixed moment.
    void Put(const std::string &name, size_t size, int age)
    {
        WriteFile(Path(name), std::string(size, 'x'));
        const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
        std::filesystem::last_write_time(Path(name), base - std::chrono::seconds(age));
    }
    bool Has(const std::string &name) const { return std::filesystem::exists(Path(name)); }
};

TEST_F(RaImagePrune, TheOldestPngFilesGoUntilTheRestFitsTheCap)
{
    // Only regular files ending in lower-case ".png" are counted or removed; games-3.tsv, OLD.PNG
    // and the d.png folder stay. With a cap of 150, removing a (oldest) leaves 200, removing b
    // leaves 100, so 2 go. A cap of 0 removes c too. A missing folder gives 0.
    Put("a.png", 100, 30);
    Put("b.png", 100, 20);
    Put("c.png", 100, 10);
    Put("games-3.tsv", 5000, 99);
    Put("OLD.PNG", 5000, 98);
    std::filesystem::create_directory(Path("d.png"));
    const std::string folder = dir + "/";
    // 300 bytes of PNG files: nothing goes while they fit.
    EXPECT_EQ(cx::ra::pruneImageDir(folder, 300), 0u);
    EXPECT_TRUE(Has("a.png"));
    EXPECT_EQ(cx::ra::pruneImageDir(folder, 150), 2u);
    EXPECT_FALSE(Has("a.png"));
    EXPECT_FALSE(Has("b.png"));
    EXPECT_TRUE(Has("c.png"));
    EXPECT_TRUE(Has("games-3.tsv"));
    EXPECT_TRUE(Has("OLD.PNG"));
    EXPECT_TRUE(Has("d.png"));
    EXPECT_EQ(cx::ra::pruneImageDir(folder, 0), 1u);
    EXPECT_FALSE(Has("c.png"));
    EXPECT_EQ(cx::ra::pruneImageDir(dir + "/missing/", 0), 0u);
}

TEST(RaImagePump, GetAnswersEmptyBeforeStartOrWithoutTheTextureHook)
{
    // Before start, get neither answers with a picture nor makes a slot. Setting started by hand
    // without the texture hook changes neither.
    ImageCache cache;
    EXPECT_EQ(cache.get("https://h/p.png", "").state, State::Empty);
    EXPECT_TRUE(cache.slots.empty());
    cache.started = true;  // started, but no hook installed
    EXPECT_EQ(cache.get("https://h/p.png", "").state, State::Empty);
    EXPECT_TRUE(cache.slots.empty());
    cache.started = false;
}

TEST(RaImagePump, AtMostEightUploadsPerPump)
{
    ImagesTextures textures;  // outlives the cache, whose destructor frees
    ImageCache cache;
    textures.install(cache);
    // Twenty Pending slots, each with a 4×2 result queued. A pump uploads the first eight in queue
    // order (p0 to p7). The next two pumps upload 8 and 4 more.
    for (int i = 0; i < 20; i++) {
        const std::string path = "p" + std::to_string(i);
        ImagesPendingSlot(cache, path);
        cache.results.push_back(ImagesResult(path, 4, 2));
    }
    cache.pump();
    EXPECT_EQ(textures.made.size(), 8u);
    EXPECT_EQ(cache.results.size(), 12u);
    EXPECT_EQ(cache.textures, 8u);
    EXPECT_EQ(cache.slots["p7"].image.state, State::Ready);
    EXPECT_EQ(cache.slots["p7"].image.width, 4);
    EXPECT_EQ(cache.slots["p8"].image.state, State::Pending);
    cache.pump();
    cache.pump();
    EXPECT_EQ(textures.made.size(), 20u);
    EXPECT_TRUE(cache.results.empty());
}

TEST(RaImagePump, ResultsBecomeStatesByWhatTheyHold)
{
    ImagesTextures textures;
    ImageCache cache;
    textures.install(cache);
    // "gone" loses its slot, so its result is dropped without a texture or a new slot. A stale
    // result sets the slot back to Empty; offline fails it with the offline flag; an ok of false
    // alone fails it without the flag. Only "ok" is uploaded.
    for (const char *path : {"ok", "stale", "offline", "broken", "zero", "gone"})
        ImagesPendingSlot(cache, path);
    cache.slots.erase("gone");
    cache.results.push_back(ImagesResult("ok", 2, 2));
    ImageCache::Result stale;
    stale.path = "stale";
    stale.stale = true;
    ImageCache::Result offline;
    offline.path = "offline";
    offline.offline = true;
    ImageCache::Result broken;
    broken.path = "broken";
    cache.results.push_back(std::move(stale));
    cache.results.push_back(std::move(offline));
    cache.results.push_back(std::move(broken));
    cache.results.push_back(ImagesResult("gone", 2, 2));
    cache.pump();
    EXPECT_EQ(cache.slots["ok"].image.state, State::Ready);
    EXPECT_EQ(cache.slots["stale"].image.state, State::Empty);
    EXPECT_EQ(cache.slots["offline"].image.state, State::Failed);
    EXPECT_TRUE(cache.slots["offline"].offline);
    EXPECT_EQ(cache.slots["broken"].image.state, State::Failed);
    EXPECT_FALSE(cache.slots["broken"].offline);
    EXPECT_EQ(cache.slots.count("gone"), 0u);
    EXPECT_EQ(textures.made.size(), 1u);

    // A texture hook that makes nothing fails the picture.
    cache.makeTexture = [](const void *, int, int) { return 0u; };
    cache.results.push_back(ImagesResult("zero", 2, 2));
    cache.pump();
    EXPECT_EQ(cache.slots["zero"].image.state, State::Failed);
    EXPECT_EQ(cache.textures, 1u);
}

TEST(RaImagePump, EvictionFreesTheOldestUndrawnDownTo192)
{
    ImagesTextures textures;
    ImageCache cache;
    textures.install(cache);
    // pumpCount is 1000. p000 to p249 were last asked for at 100 to 349, and the rest at 1000. 300
    // textures is over 256, so the oldest undrawn ones go until 192 remain: 108 freed. Texture id
    // i + 1 makes the freed ids 1 to 108, leaving p108 Ready.
    cache.pumpCount = 1000;
    // 300 textures: 250 last asked for long ago (older first by number),
    // 50 asked for in the frame just drawn.
    for (int i = 0; i < 300; i++) {
        char path[8];
        snprintf(path, sizeof path, "p%03d", i);
        ImageCache::Slot &slot = cache.slots[path];
        slot.path = path;
        slot.image = ImageCache::Image{State::Ready, (uint32_t)(i + 1), 4, 4};
        slot.lastPump = i < 250 ? (uint64_t)(100 + i) : cache.pumpCount;
    }
    cache.textures = 300;
    cache.pump();
    EXPECT_EQ(cache.textures, 192u);
    ASSERT_EQ(textures.freed.size(), 108u);
    for (size_t i = 0; i < textures.freed.size(); i++)
        EXPECT_EQ(textures.freed[i], (uint32_t)(i + 1));  // oldest first
    EXPECT_EQ(cache.slots["p107"].image.state, State::Empty);
    EXPECT_EQ(cache.slots["p108"].image.state, State::Ready);

    // With more than 256 pictures on screen none can go.
    for (auto &entry : cache.slots)
        entry.second.lastPump = cache.pumpCount;
    cache.textures = 300;
    cache.pump();
    EXPECT_EQ(cache.textures, 300u);
    EXPECT_EQ(textures.freed.size(), 108u);
    // 256 or fewer: nothing happens.
    cache.textures = 256;
    cache.pumpCount += 5;
    cache.pump();
    EXPECT_EQ(textures.freed.size(), 108u);
    cache.stop();
}

TEST(RaImagePump, StopFreesEveryTextureAndDropsEverything)
{
    ImagesTextures textures;
    ImageCache cache;
    textures.install(cache);
    // a and b become textures 1 and 2, while c stays queued. started is set by hand because no
    // worker ran.
    for (const char *path : {"a", "b", "c"})
        ImagesPendingSlot(cache, path);
    cache.results.push_back(ImagesResult("a", 2, 2));
    cache.results.push_back(ImagesResult("b", 2, 2));
    cache.pump();
    cache.results.push_back(ImagesResult("c", 2, 2));
    cache.started = true;
    // stop frees both textures, drops the slots and the queued c result without an upload, and
    // clears started. A second stop frees nothing more.
    cache.stop();
    EXPECT_EQ(textures.freed, (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(cache.slots.empty());
    EXPECT_TRUE(cache.results.empty());
    EXPECT_EQ(cache.textures, 0u);
    EXPECT_FALSE(cache.started);
    cache.stop();
    EXPECT_EQ(textures.freed.size(), 2u);
}

TEST_F(RaImageJobsThreads, ADownloadIsShrunkKeptAndLaterLoadedFromItsFile)
{
    // The 300×200 picture shrinks to 128 wide, and 200 × 128 / 300 = 85.3 gives 85. The cache file
    // holds the downloaded bytes unchanged, not the shrunk pixels.
    const std::string url = "https://media.test/Badge/1.png";
    downloads.replies[url] = {200, ImagesText(ArtPng(300, 200))};
    cache.start(data, ImageCache::Options());
    const ImageCache::Image image = Load(url);
    ASSERT_EQ(image.state, State::Ready);
    EXPECT_EQ(image.width, 128);
    EXPECT_EQ(image.height, 85);
    ASSERT_EQ(textures.made.size(), 1u);
    EXPECT_EQ(textures.made[0], std::make_pair(128, 85));
    EXPECT_EQ(downloads.calls.load(), 1);
    const std::string file = cx::ra::imageCachePath(data, url, "");
    EXPECT_EQ(ReadFile(file), downloads.replies[url].second);

    // A restart drops the slot; the picture comes back from its file.
    cache.start(data, ImageCache::Options());
    EXPECT_EQ(textures.freed.size(), 1u);
    EXPECT_EQ(Load(url).state, State::Ready);
    EXPECT_EQ(downloads.calls.load(), 1);
}

TEST_F(RaImageJobsThreads, BadDownloadsAndPicturesFail)
{
    // huge is an 8×8 PNG padded with zeros to one byte past 0x200000.
    std::string huge = ImagesText(ArtPng(8, 8));
    huge.resize(0x200000 + 1, '\0');
    struct Case {
        const char *url;
        int status;
        std::string body;
        State state;
        bool kept;  // written to its cache file
    } cases[] = {
        {"https://h/wide.png", 200, ImagesText(ArtPng(4097, 1)), State::Failed, true},
        {"https://h/widest.png", 200, ImagesText(ArtPng(4096, 1)), State::Ready, true},
        {"https://h/huge.png", 200, huge, State::Failed, false},
        {"https://h/status.png", 203, ImagesText(ArtPng(8, 8)), State::Failed, false},
        {"https://h/text.png", 200, "<html>not a picture at all, no</html>", State::Failed, false},
        {"https://h/missing.png", 404, "", State::Failed, false},
    };
    for (const Case &c : cases)
        downloads.replies[c.url] = {c.status, c.body};
    cache.start(data, ImageCache::Options());
    for (const Case &c : cases) {
        const ImageCache::Image image = Load(c.url);
        EXPECT_EQ(image.state, c.state) << c.url;
        EXPECT_EQ(std::filesystem::exists(cx::ra::imageCachePath(data, c.url, "")), c.kept) << c.url;
    }
    EXPECT_EQ(textures.made.size(), 1u);
    EXPECT_EQ(textures.made[0], std::make_pair(128, 1));
}

TEST_F(RaImageJobsThreads, AFailureLoadsAgainOnlyAfterTheRetryTime)
{
    // With no reply the fetch answers 404, so the picture fails after one call. Neither a further
    // get nor a pump fetches again.
    const std::string url = "https://h/later.png";
    cache.start(data, ImageCache::Options());
    ASSERT_EQ(Load(url).state, State::Failed);
    EXPECT_EQ(downloads.calls.load(), 1);
    EXPECT_EQ(cache.get(url, "").state, State::Failed);
    cache.pump();
    EXPECT_EQ(downloads.calls.load(), 1);
    // 301 s later by the slot's own record.
    downloads.replies[url] = {200, ImagesText(ArtPng(16, 16))};
    // Moving failedAt back by 301 s puts the failure past the retry time, so the next get fetches
    // again.
    cache.slots[cx::ra::imageCachePath(data, url, "")].failedAt -= 301.0;
    EXPECT_EQ(Load(url).state, State::Ready);
    EXPECT_EQ(downloads.calls.load(), 2);
}

TEST_F(RaImageJobsThreads, OfflineLoadsFailAndRetryOnceTheNetworkIsAllowed)
{
    const std::string url = "https://h/offline.png";
    downloads.replies[url] = {200, ImagesText(ArtPng(16, 16))};
    // With the network off before start, the load fails with the offline flag and no fetch, and
    // get keeps answering Failed. Once the network is allowed, the next get queues the picture
    // again at once, without waiting out a retry time.
    cache.networkAllowed = false;
    cache.start(data, ImageCache::Options());
    ASSERT_EQ(Load(url).state, State::Failed);
    EXPECT_TRUE(cache.slots[cx::ra::imageCachePath(data, url, "")].offline);
    EXPECT_EQ(downloads.calls.load(), 0);
    EXPECT_EQ(cache.get(url, "").state, State::Failed);
    cache.networkAllowed = true;
    EXPECT_EQ(cache.get(url, "").state, State::Pending);
    EXPECT_EQ(Load(url).state, State::Ready);
    EXPECT_EQ(downloads.calls.load(), 1);
}

TEST_F(RaImageJobsThreads, AStaleDownloadIsSkippedAndQueuedAgainByTheNextGet)
{
    const std::string url = "https://h/stale.png";
    downloads.replies[url] = {200, ImagesText(ArtPng(16, 16))};
    cache.start(data, ImageCache::Options());
    const std::string path = cx::ra::imageCachePath(data, url, "");
    // The picture was last asked for 10 s before its download would start.
    auto wanted = std::make_shared<std::atomic<int64_t>>(ImageCache::nowMs() - 10000);
    cache.job(path, url, wanted);
    {
        std::lock_guard<std::mutex> lock(cache.resultsMutex);
        ASSERT_EQ(cache.results.size(), 1u);
        EXPECT_TRUE(cache.results[0].stale);
        EXPECT_FALSE(cache.results[0].ok);
    }
    EXPECT_EQ(downloads.calls.load(), 0);
    // A Pending slot sharing the same wanted time takes the stale result, the pump sets it to
    // Empty, and the next get queues it afresh.
    ImagesPendingSlot(cache, path);
    cache.slots[path].url = url;
    cache.slots[path].wantedMs = wanted;
    cache.pump();
    EXPECT_EQ(cache.slots[path].image.state, State::Empty);
    EXPECT_EQ(cache.get(url, "").state, State::Pending);
    EXPECT_EQ(Load(url).state, State::Ready);
    EXPECT_EQ(downloads.calls.load(), 1);
}

TEST_F(RaImageJobsThreads, ACachedFileThatDoesNotDecodeFailsWithoutADownload)
{
    const std::string url = "https://h/bad.png";
    // The ra-cache folder is made first so the file can be written at its cache path.
    std::filesystem::create_directories(data + "ra-cache");
    std::string bad = ImagesText(ArtPng(16, 16));
    bad.resize(40);  // the signature and header, then nothing
    WriteFile(cx::ra::imageCachePath(data, url, ""), bad);
    cache.start(data, ImageCache::Options());
    // The 40 bytes pass looksLikePng but do not decode. The cached file still stands in for a
    // download, so the load fails with no fetch.
    EXPECT_EQ(Load(url).state, State::Failed);
    EXPECT_EQ(downloads.calls.load(), 0);
}
