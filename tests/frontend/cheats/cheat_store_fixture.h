// Store index entries, manifests and pack texts for the community store's
// tests, and a store in a temporary folder with its callbacks captured.
#pragma once

#include "cheats/cheat_store.h"
#include "cheats/sha256.h"

#include "tests/frontend/cheats/cheat_manager_fixture.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace store_test {

inline std::string Hex8(uint32_t crc)
{
    char text[16];
    snprintf(text, sizeof text, "%08X", crc);
    return text;
}

inline std::string Sha(const std::string &text)
{
    return cx::sha256Hex(text.data(), text.size());
}

// A pack of count one-byte cheats bound to the cartridge.
inline std::string PackText(uint32_t crc, uint32_t count = 2, const std::string &prefix = "Cheat ")
{
    return cheat_test::ChtText(cheat_test::ByteCheats(count, prefix), Hex8(crc));
}

// An index entry for the pack text; extra members (JSON, without a leading
// comma) go at the end.
inline std::string EntryFor(uint32_t crc, const std::string &pack, const std::string &file,
                            const std::string &extra = "")
{
    std::string entry = "{\"crc32\":\"" + Hex8(crc) + "\",\"file\":\"" + file + "\",\"sha256\":\"" + Sha(pack) +
                        "\",\"bytes\":" + std::to_string(pack.size());
    if (!extra.empty())
        entry += "," + extra;
    return entry + "}";
}

inline std::string Manifest(const std::vector<std::string> &entries)
{
    std::string text = "{\"format\":1,\"packs\":[";
    for (size_t i = 0; i < entries.size(); i++)
        text += (i ? "," : "") + entries[i];
    return text + "]}";
}

// Makes the store's downloads come from files (url -> body; a missing url
// fails with "HTTP 404"); each request is noted in fetched ("URL LIMIT")
// when it is given.
inline void ServeFromMap(cx::CheatStore &store, std::map<std::string, std::string> &files,
                         std::vector<std::string> *fetched = nullptr)
{
    store.fetch = [&files, fetched](const std::string &url, uint64_t limit, std::string &body, std::string &error) {
        if (fetched)
            fetched->push_back(url + " " + std::to_string(limit));
        const auto found = files.find(url);
        if (found == files.end()) {
            error = "HTTP 404";
            return false;
        }
        body = found->second;
        return true;
    };
}

// A store whose folder is "community/" of a temporary folder, beside a cheat
// manager whose community folder is the store's packs folder. Downloads come
// from the files map (url -> body; a missing url fails with "HTTP 404") and
// run at once on the calling thread.
class StoreTest : public cheat_test::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        store.setDir(Path("community"));
        mgr.communityDir = store.packsDir();
        store.setBaseUrl("https://store.test/cheats/");
        ServeFromMap(store, files, &fetched);
        store.downloadsAllowed = [this] { return downloads; };
        store.clock = [this] { return clockNow; };
        store.notify = [this](const std::string &text) { notices.push_back(text); };
        settings.path = Path("settings.ini");
    }

    // Serves a manifest with these entries and pumps a fetch of it.
    void Offer(const std::vector<std::string> &entries)
    {
        files["https://store.test/cheats/manifest.json"] = Manifest(entries);
        store.startManifestFetch();
        store.pump(mgr);
        ASSERT_TRUE(store.manifestKnown) << store.message;
    }

    // Serves the pack of crc as packs/<crc>.cht, offers it and installs it.
    void InstallPack(uint32_t crc, const std::string &pack)
    {
        const std::string file = "packs/" + Hex8(crc) + ".cht";
        files["https://store.test/cheats/" + file] = pack;
        Offer({EntryFor(crc, pack, file, "\"title\":\"Pack " + Hex8(crc) + "\"")});
        ASSERT_TRUE(store.install(crc)) << store.message;
        store.pump(mgr);
        ASSERT_EQ(store.message, "Installed Pack " + Hex8(crc) + ".");
    }

    cx::CheatStore store;
    cx::Config settings;
    std::map<std::string, std::string> files;
    std::vector<std::string> fetched;
    std::vector<std::string> notices;
    bool downloads = true;
    int64_t clockNow = 1700000000;
};

}  // namespace store_test
