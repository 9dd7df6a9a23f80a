// Cover keys, cover file names, thumbnail paths and addresses, and the
// thumbnail sources.
#include "library/library.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

const std::string kCoversData = "/data/";

// Builds an entry with only the path, CRC and DAT name set; every other field keeps its default.
cx::lib::Entry coversEntry(const std::string &path, uint32_t crc, const std::string &datName)
{
    cx::lib::Entry entry;
    entry.file.path = path;
    entry.file.crc = crc;
    entry.datName = datName;
    return entry;
}

// coverKey picks the first usable source. A non-empty DAT name is used verbatim. Otherwise a
// nonzero CRC gives "crc-" and eight zero-padded upper-case hex digits, so 0xBEEF becomes
// "crc-0000BEEF". When the DAT name is empty and the CRC is 0, the CRC-32 of the path string
// itself is used, with a "path-" prefix.
TEST(LibraryCoverKey, DatNameThenCrcThenPathChecksum)
{
    const struct {
        cx::lib::Entry entry;
        std::string key;
    } cases[] = {
        {coversEntry("/g/doom.j64", 0x1234ABCDu, "Doom (World)"), "Doom (World)"},
        {coversEntry("/g/doom.j64", 0x1234ABCDu, ""), "crc-1234ABCD"},
        {coversEntry("/g/x.j64", 0x0000BEEFu, ""), "crc-0000BEEF"},
        // CRC-32 of the bytes "123456789" is the standard check value.
        {coversEntry("123456789", 0, ""), "path-CBF43926"},
    };
    // The path is streamed so that a failure names its case.
    for (const auto &c : cases)
        EXPECT_EQ(cx::lib::coverKey(c.entry), c.key) << c.entry.file.path;

    // Any path without DAT name and CRC: "path-" and eight upper-case digits.
    const std::string key = cx::lib::coverKey(coversEntry("/games/Unknown thing.rom", 0, ""));
    // 13 is five characters of "path-" plus eight hex digits. find_first_not_of from index 5
    // returning npos means every remaining character is 0-9 or A-F, so lower-case digits would
    // fail.
    ASSERT_EQ(key.size(), 13u) << key;
    EXPECT_EQ(key.substr(0, 5), "path-");
    EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF", 5), std::string::npos) << key;
}

// The two cleaners share one set of replaced characters (the eleven in the sixth case, each
// becoming '_'). Only coverFileName also replaces control bytes, strips trailing dots and spaces,
// and turns an empty result into "_". So ". . " strips to nothing and becomes "_", while
// sanitizeThumbName returns it unchanged. Bytes above 0x7F and characters such as - ( ) [ ] # %
// pass through both.
TEST(LibraryCoverNames, FileNamesAndThumbnailNames)
{
    const struct {
        std::string in;
        std::string file;  // coverFileName
        std::string thumb; // sanitizeThumbName
    } cases[] = {
        {". . ", "_", ". . "},
        {"AvP: Part 2?", "AvP_ Part 2_", "AvP_ Part 2_"},
        {"Checkered Flag. ", "Checkered Flag", "Checkered Flag. "},
        {"Tab\there", "Tab_here", "Tab\there"},
        {"", "_", ""},
        {"\"&*/:<>?\\`|", "___________", "___________"},
        {"Pok\xC3\xA9mon", "Pok\xC3\xA9mon", "Pok\xC3\xA9mon"},
        {std::string("A\0B", 3), "A_B", std::string("A\0B", 3)},
        {"Keep - these (!) [a] #1 %2", "Keep - these (!) [a] #1 %2", "Keep - these (!) [a] #1 %2"},
    };
    // Each input is checked against both functions, so a difference between them shows up per
    // case.
    for (const auto &c : cases) {
        EXPECT_EQ(cx::lib::coverFileName(c.in), c.file) << c.in;
        EXPECT_EQ(cx::lib::sanitizeThumbName(c.in), c.thumb) << c.in;
    }
}

// Custom covers go under covers/custom/ and the others under covers/, both cleaned by the
// coverFileName rules. So ".." loses its trailing dots, becomes "_.png" and stays inside the
// covers folder.
TEST(LibraryCoverNames, CoverPathsUnderTheDataFolder)
{
    EXPECT_EQ(cx::lib::customCoverPath(kCoversData, "AvP: Part 2?"), "/data/covers/custom/AvP_ Part 2_.png");
    EXPECT_EQ(cx::lib::localCoverPath(kCoversData, "Doom (World)"), "/data/covers/Doom (World).png");
    EXPECT_EQ(cx::lib::localCoverPath(kCoversData, ".."), "/data/covers/_.png");
}

// Cache and miss paths are thumbnails/<system>/<kind>/<name> with ".png" or ".png.miss", where
// reserved characters and control bytes become '_'. The URL form replaces the same reserved
// characters but keeps control bytes and then percent-encodes byte by byte. For example, "AvP:
// 2/3" gives "AvP_ 2_3" on disk and "AvP_%202_3" in the URL, and NUL and tab become %00 and %09.
// In the system folder of a URL the spaces are encoded too, while '-' and '_' stay literal.
TEST(LibraryCoverNames, ThumbnailCachePathsAndAddresses)
{
    const std::string base = "https://thumbs.example/";
    const struct {
        std::string title;
        std::string cacheName;
        std::string urlName;
    } cases[] = {
        {"Alien vs Predator (World)", "Alien vs Predator (World)", "Alien%20vs%20Predator%20%28World%29"},
        {"AvP: 2/3", "AvP_ 2_3", "AvP_%202_3"},
        {"Pok\xC3\xA9mon", "Pok\xC3\xA9mon", "Pok%C3%A9mon"},
        // A control byte would cut the file name short or change it.
        {std::string("Cut\0Short", 9), "Cut_Short", "Cut%00Short"},
        {"Tab\tTitle", "Tab_Title", "Tab%09Title"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cx::lib::thumbnailCachePath(kCoversData, "Named_Boxarts", c.title, cx::lib::kThumbSystemCart),
                  "/data/thumbnails/Atari - Jaguar/Named_Boxarts/" + c.cacheName + ".png")
            << c.cacheName;
        EXPECT_EQ(cx::lib::thumbnailMissPath(kCoversData, "Named_Snaps", c.title, cx::lib::kThumbSystemCd),
                  "/data/thumbnails/Atari - Jaguar CD/Named_Snaps/" + c.cacheName + ".png.miss")
            << c.cacheName;
        EXPECT_EQ(cx::lib::thumbnailUrl("Named_Boxarts", c.title, base, cx::lib::kThumbSystemCart),
                  base + "Atari%20-%20Jaguar/Named_Boxarts/" + c.urlName + ".png")
            << c.urlName;
    }
    // Plain letters are not encoded; only the system segment changes here, its spaces becoming
    // %20.
    EXPECT_EQ(cx::lib::thumbnailUrl("Named_Titles", "X", base, cx::lib::kThumbSystemCd),
              base + "Atari%20-%20Jaguar%20CD/Named_Titles/X.png");
}

// The kinds are indexed in the order box art, titles, snaps, which is also the preference the
// chooseCover cases below expect.
TEST(LibraryCoverNames, ThumbnailKindsInTheirOrder)
{
    ASSERT_EQ(cx::lib::kThumbTypeCount, 3);
    EXPECT_STREQ(cx::lib::kThumbTypes[0], "Named_Boxarts");
    EXPECT_STREQ(cx::lib::kThumbTypes[1], "Named_Titles");
    EXPECT_STREQ(cx::lib::kThumbTypes[2], "Named_Snaps");
    EXPECT_STREQ(cx::lib::kThumbSystemCart, "Atari - Jaguar");
    EXPECT_STREQ(cx::lib::kThumbSystemCd, "Atari - Jaguar CD");
}

// artSources always starts with the main server under the cartridge system name, with a nonzero
// miss lifetime and no mirror flag. A second, mirror source is added only for disc games with a
// non-empty mirror address. It uses the CD system name and a miss lifetime of 0, and a trailing
// slash is appended to its base when missing. Cartridges and BIOS files never get the mirror.
TEST(LibraryArtSources, MainServerForAllAndTheMirrorForDiscs)
{
    const std::string main = "https://main.example/";
    const struct {
        cx::lib::Section section;
        std::string mirror;
        size_t count;
        std::string mirrorBase;
    } cases[] = {
        {cx::lib::Cart, "https://m.example/thumbnails/", 1, ""},
        {cx::lib::Bios, "https://m.example/thumbnails/", 1, ""},
        {cx::lib::Cd, "https://m.example/thumbnails/", 2, "https://m.example/thumbnails/"},
        {cx::lib::Cd, "https://m.example/thumbnails", 2, "https://m.example/thumbnails/"},
        {cx::lib::Cd, "", 1, ""},
    };
    for (const auto &c : cases) {
        const std::vector<cx::lib::ArtSource> sources = cx::lib::artSources(c.section, main, c.mirror);
        // ASSERT stops the case before sources[0] or sources[1] is read from a vector that is too
        // short.
        ASSERT_EQ(sources.size(), c.count) << c.section << " " << c.mirror;
        EXPECT_EQ(sources[0].base, main);
        EXPECT_STREQ(sources[0].system, "Atari - Jaguar");
        EXPECT_EQ(sources[0].missLifetime, 2592000);
        EXPECT_FALSE(sources[0].mirror);
        if (c.count == 2) {
            EXPECT_EQ(sources[1].base, c.mirrorBase);
            EXPECT_STREQ(sources[1].system, "Atari - Jaguar CD");
            EXPECT_EQ(sources[1].missLifetime, 0);
            EXPECT_TRUE(sources[1].mirror);
        }
    }
}

// Because the main source of a disc game names the cartridge system, its cached box art lies under
// "Atari - Jaguar", not "Atari - Jaguar CD".
TEST(LibraryArtSources, ADiscGamesMainServerCoverLiesInTheCartridgeFolder)
{
    const std::vector<cx::lib::ArtSource> sources = cx::lib::artSources(cx::lib::Cd, "https://main.example/", "");
    ASSERT_EQ(sources.size(), 1u);
    const std::string path =
        cx::lib::thumbnailCachePath(kCoversData, cx::lib::kThumbTypes[0], "Baldies (Europe)", sources[0].system);
    EXPECT_EQ(path, "/data/thumbnails/Atari - Jaguar/Named_Boxarts/Baldies (Europe).png");
}

// The arguments after the folder are the cover key, the title and the DAT name. The result lists
// the custom path for the key, then the DAT name, then the title, skipping empty names. A name
// that cleans to a file already listed is dropped, so "A:B" and "A/B" both become A_B.png and
// appear once.
TEST(LibraryLocalCovers, CustomThenDatNameThenTitleWithoutRepeats)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(cx::lib::localCoverPaths(kCoversData, "Doom (World)", "Doom", "Doom (World)"),
              (V{"/data/covers/custom/Doom (World).png", "/data/covers/Doom (World).png", "/data/covers/Doom.png"}));
    EXPECT_EQ(cx::lib::localCoverPaths(kCoversData, "crc-00000001", "Same", "Same"),
              (V{"/data/covers/custom/crc-00000001.png", "/data/covers/Same.png"}));
    EXPECT_EQ(cx::lib::localCoverPaths(kCoversData, "crc-00000001", "", ""),
              (V{"/data/covers/custom/crc-00000001.png"}));
    // A title that names the same file as the DAT name after cleaning.
    EXPECT_EQ(cx::lib::localCoverPaths(kCoversData, "k", "A:B", "A/B"),
              (V{"/data/covers/custom/k.png", "/data/covers/A_B.png"}));
}

// chooseCover returns a kind and a path: 1 for the custom cover, 2 for a cover under covers/ (DAT
// name before title), 3 for a cached thumbnail, and 0 with an empty path when nothing exists.
// Thumbnails are searched in both system folders by kind order, so CD box art beats cartridge
// titles.
TEST(LibraryLocalCovers, ChooseCoverFollowsTheOrderOfPreference)
{
    const std::string boxCd = "/data/thumbnails/Atari - Jaguar CD/Named_Boxarts/Doom (World).png";
    const std::string titleCart = "/data/thumbnails/Atari - Jaguar/Named_Titles/Doom (World).png";
    const std::string snapCart = "/data/thumbnails/Atari - Jaguar/Named_Snaps/Doom (World).png";
    const struct {
        std::set<std::string> present;
        std::string datName;
        int kind;
        std::string path;
    } cases[] = {
        {{"/data/covers/custom/k.png", "/data/covers/Doom.png", boxCd}, "Doom (World)", 1, "/data/covers/custom/k.png"},
        {{"/data/covers/Doom.png", boxCd}, "Doom (World)", 2, "/data/covers/Doom.png"},
        {{"/data/covers/Doom (World).png", "/data/covers/Doom.png"}, "Doom (World)", 2,
         "/data/covers/Doom (World).png"},
        {{titleCart, boxCd}, "Doom (World)", 3, boxCd},
        {{snapCart, titleCart}, "Doom (World)", 3, titleCart},
        {{snapCart}, "Doom (World)", 3, snapCart},
        // Thumbnails are filed under DAT names only.
        {{snapCart}, "", 0, ""},
        {{}, "Doom (World)", 0, ""},
    };
    for (const auto &c : cases) {
        // Counts calls to the lookup, which shows that chooseCover asks through the callback and
        // not the file system.
        int asked = 0;
        const auto exists = [&](const std::string &path) {
            ++asked;
            return c.present.count(path) > 0;
        };
        // Key "k" and title "Doom" are fixed, so only the DAT name and the present files vary
        // between cases.
        const auto chosen = cx::lib::chooseCover(kCoversData, "k", "Doom", c.datName, exists);
        EXPECT_EQ(chosen.first, c.kind) << c.path;
        EXPECT_EQ(chosen.second, c.path);
        // Even the empty-DAT-name and no-file cases must still query, since the custom and title
        // covers are checked first.
        EXPECT_GT(asked, 0);
    }
}

}  // namespace
