// Discs through the libretro entry points: opening and boot choice, CD BIOS
// staging from the front-end and the system directory, the disc's title key
// and the disk-control insert flow with its restore on failure.
#include "content/boot_config.h"
#include "cd/cdintf.h"
#include "tests/support/content_helpers.h"
#include "libretro/cx_frontend_ext.h"
#include "cd/disc_control.h"
#include "tests/support/disc_fixtures.h"
#include "cd/jagcd_bios.h"
#include "cd/jagcd_cart.h"
#include "cd/jagcd_hle.h"
#include "tests/support/libretro_fixture.h"
#include "content/titledb.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace libretrotest;
using namespace machinetest;
using content_test::Format;
using content_test::PutBE16;
using content_test::PutBE32;

namespace {

// 0x40000 is 262144, the exact size the warning demands. kMarker is the RAM address the synthetic
// BIOS code writes to.
constexpr size_t kBiosSize = 0x40000;
constexpr uint32_t kMarker = 0x1000;

// A synthetic CD BIOS: the run address at $404 and, at $802000, code that
// writes 0xCDB105ED to RAM $1000 and waits.
std::vector<uint8_t> CdBios(uint32_t run = 0x802000, size_t size = kBiosSize)
{
    // The image is zero-filled. Images shorter than 0x2010 bytes get neither the run address nor
    // the code, so the 1000-byte file used later is all zeros.
    std::vector<uint8_t> b(size, 0);
    // File offset 0x2000 is where the run address $802000 points, so the code lands at the default
    // run address. All words are stored big-endian.
    if (size >= 0x2010) {
        PutBE32(b, 0x404, run);
        const uint16_t code[] = {0x23FC, 0xCDB1, 0x05ED, 0x0000, (uint16_t)kMarker, 0x60FE};
        for (size_t i = 0; i < 6; i++)
            PutBE16(b, 0x2000 + 2 * i, code[i]);
    }
    return b;
}

// A synthetic cartridge boot ROM that jumps to the CD BIOS's run address.
std::vector<uint8_t> BootRomIntoCdBios()
{
    std::vector<uint8_t> b(0x20000, 0);
    // The first two longs are the 68000 reset stack pointer and program counter. $E00008 lands on
    // the code written at offset 8 of a ROM seen at $E00000.
    PutBE32(b, 0, 0x4000);
    PutBE32(b, 4, 0xE00008);
    const uint16_t code[] = {0x2079, 0x0080, 0x0404, 0x4ED0};  // movea.l ($800404).l,a0; jmp (a0)
    for (size_t i = 0; i < 4; i++)
        PutBE16(b, 8 + 2 * i, code[i]);
    return b;
}

// DiscEvent holds a copy of one CX_ENV_EVENT payload. The text is copied into a std::string, and a
// null text is recorded as "(none)".
struct DiscEvent
{
    int32_t kind, value;
    uint32_t a, b;
    std::string text;
};

class DiscControlTest : public LibretroTest
{
protected:
    // The injected title rows are cleared so one test's disc rows do not match in the next test.
    void TearDown() override
    {
        TitleDBSetDiscRowsForTest(nullptr, 0);
        LibretroTest::TearDown();
    }

    static void Write(const std::string &path, const std::vector<uint8_t> &bytes)
    {
        // Parent folders are created first, so subfolder candidates such as "jaguarcd/…" can be
        // written.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(disc_fixture::WriteBytes(path, bytes)) << path;
    }

    // A two-session disc whose boot stub is `stub`, loaded at $4000.
    std::string GameDisc(const std::string &base, const std::vector<uint8_t> &stub)
    {
        using namespace disc_fixture;
        const std::vector<Track> tracks = {MakeTrack(0, 1, 20, 0, 1), BootTrack(30, 0, 0x4000, stub)};
        // The cue file is written to the save directory, outside the system directory search. The
        // returned path is that .cue file.
        return WriteCueSingle(fe.saveDir, base, tracks);
    }

    // A one-session audio disc.
    std::string AudioDisc(const std::string &base)
    {
        using namespace disc_fixture;
        return WriteCueSingle(fe.saveDir, base, {MakeTrack(0, 1, 20, 0, 1), MakeTrack(0, 1, 10, 0, 2)});
    }

    // The private protocol with a role-2 file (empty: none) and an event record.
    void UseExtension(const std::string &cdBios)
    {
        extCdBios = cdBios;
        // The handshake advertises the participate and boot capabilities, which turns on the
        // private BIOS path and event queries below.
        fe.Handle(CX_ENV_HANDSHAKE, [](void *data) {
            static_cast<CXExtHandshake *>(data)->flags = CX_EXT_CAP_PARTICIPATE | CX_EXT_CAP_BOOT;
            return true;
        });
        fe.Handle(CX_ENV_BIOS_PATH, [this](void *data) {
            auto *q = static_cast<CXExtBiosPathQuery *>(data);
            // The path is read at query time. Changing extCdBios later changes the answer, and an
            // empty string or any role other than CD gets null.
            q->path = q->role == CX_BIOS_ROLE_CD && !extCdBios.empty() ? extCdBios.c_str() : nullptr;
            return true;
        });
        fe.Handle(CX_ENV_EVENT, [this](void *data) {
            const auto *e = static_cast<const CXExtEvent *>(data);
            // Every event the core sends is appended in order, so tests can check both the count
            // and the sequence.
            events.push_back({e->kind, e->value, e->a, e->b, e->text ? e->text : "(none)"});
            return true;
        });
    }

    bool LoadPath(const std::string &path)
    {
        // Only a path is given, with no data, so retro_load_game must open the file itself. info
        // keeps the c_str pointer, so path must outlive the call.
        info = {path.c_str(), nullptr, 0, nullptr};
        return retro_load_game(&info);
    }

    bool LoadCart()
    {
        // LoadCart builds a 1 MiB cartridge with the run address $802000 at $404 and, at offset
        // 0x2000, the same wait loop as the synthetic BIOS.
        cart.assign(0x100000, 0);
        PutBE32(cart, 0x400, 0x04040404);
        PutBE32(cart, 0x404, 0x802000);
        PutBE16(cart, 0x2000, 0x60FE);
        info = {"/games/cart.j64", cart.data(), cart.size(), nullptr};
        return retro_load_game(&info);
    }

    // A disc load that failed only because the boot strategy is not there.
    bool StrategyMissing(bool loaded) const
    {
        // StrategyMissing is true when the disc image opened but the load ended on the
        // unsupported-content message. Tests use it to skip when the boot strategy is absent from
        // the build.
        return !loaded && fe.FindLog("[CD] Disc image opened OK") &&
               fe.FindLog("[Corvane] unsupported or invalid content format");
    }

    // StagedRun reads the run address, big-endian at offset $404, of whatever image is staged.
    // Tests use it to identify which file was chosen.
    static uint32_t StagedRun() { return GetBE32(external_cd_bios + 0x404); }

    std::string extCdBios;
    std::vector<DiscEvent> events;
    std::vector<uint8_t> cart;
    struct retro_game_info info = {};
};

// ---------------------------------------------------------------------------
// One candidate file

TEST_F(DiscControlTest, CandidateFilesBySizeCrcAndRunAddress)
{
    Start();
    std::vector<uint8_t> retail = CdBios(0x900000);
    // ForgeCrc32 changes bytes at 0x3000 so the whole file hashes to a recognized value. The
    // retail and developer images are accepted with run addresses (0x900000, 0x12345678) that are
    // refused for an unrecognized image.
    content_test::ForgeCrc32(retail, 0x3000, 0x687068D5);
    std::vector<uint8_t> developer = CdBios(0x12345678);
    content_test::ForgeCrc32(developer, 0x3000, 0x55A0669C);
    struct Case
    {
        const char *name;
        std::vector<uint8_t> bytes;
        bool accepted;
        const char *log;  // a line the candidate logs
    };
    const std::vector<uint8_t> unknown = CdBios(0x802000);
    // For unrecognized images, the size must be exactly kBiosSize and the run address must fall in
    // the window: 0x7FFFFE is below it, 0x840000 is the last accepted value and 0x840002 is past
    // it.
    const Case cases[] = {
        {"one byte too many", CdBios(0x802000, kBiosSize + 1), false, nullptr},
        {"one byte short", CdBios(0x802000, kBiosSize - 1), false, nullptr},
        {"run address in the flash", CdBios(0x900000), false, nullptr},
        {"run address below the window", CdBios(0x7FFFFE), false, nullptr},
        {"run address at the window's end", CdBios(0x840000), true, "plausible run=$840000"},
        {"run address past it", CdBios(0x840002), false, nullptr},
        {"unrecognized revision", unknown, true,
         "is an unrecognized CD BIOS revision (crc32=%08X, plausible run=$802000) -- accepting it"},
        {"retail", retail, true, "(recognized retail CD BIOS, crc32=687068D5)"},
        {"developer", developer, true, "(recognized developer CD BIOS, crc32=55A0669C)"},
    };
    const std::string path = fe.systemDir + "/candidate.bin";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Write(path, c.bytes);
        fe.ClearRecords();
        // Poisoning the staged image and clearing the flag lets the test see whether a call wrote
        // anything.
        memset(external_cd_bios, 0xEE, kBiosSize);
        cd_bios_loaded_externally = 0;
        // The counter starts at 5, so an accepted file must leave it alone and a refused file must
        // raise it by exactly one.
        uint32_t rejected = 5;
        EXPECT_EQ(try_load_cd_bios_file(path.c_str(), &rejected), c.accepted);
        EXPECT_EQ(rejected, c.accepted ? 5u : 6u);
        EXPECT_EQ(cd_bios_loaded_externally, c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_EQ(memcmp(external_cd_bios, c.bytes.data(), kBiosSize), 0);
            EXPECT_STREQ(last_bios_path, path.c_str());
            // Only the unrecognized revision logs its computed CRC, so that line is formatted with
            // the zlib CRC-32 of the file.
            const std::string line = strstr(c.log, "%08X") ? Format(c.log, content_test::ZlibCrc(c.bytes)) : c.log;
            EXPECT_NE(fe.FindLog(line), nullptr) << line;
        } else {
            EXPECT_EQ(external_cd_bios[0x404], 0xEE) << "a refused file leaves the staged image alone";
        }
    }
    uint32_t rejected = 0;
    EXPECT_FALSE(try_load_cd_bios_file((fe.systemDir + "/missing.bin").c_str(), &rejected));
    // A missing file and a null path both return false without counting as rejections.
    EXPECT_EQ(rejected, 0u) << "a file that cannot be opened is skipped, not counted";
    EXPECT_FALSE(try_load_cd_bios_file(nullptr, &rejected));
}

// ---------------------------------------------------------------------------
// The system directory search

TEST_F(DiscControlTest, SearchOrderPreferredTypeGenericOtherType)
{
    // Each file gets a distinct run address, so StagedRun shows which file won.
    struct File
    {
        const char *relative;
        uint32_t run;  // identifies the file
    };
    struct Case
    {
        const char *name;
        uint32_t type;  // 0 retail, 1 developer
        std::vector<File> files;
        uint32_t staged;  // 0: nothing
    };
    // The preferred type is tried first in any subfolder, then generic names, then the other type.
    // Within one list, subfolders come before the root, then names in list order. Names and
    // folders must match exactly, and a refused file lets the search go on.
    const Case cases[] = {
        {"preferred type in the last subfolder beats generic in the root", 0,
         {{"jagcd.bin", 0x802010}, {"jaguarcd/[BIOS] Atari Jaguar CD (World).bin", 0x802020}}, 0x802020},
        {"developer preferred", 1,
         {{"[BIOS] Atari Jaguar CD (World).j64", 0x802010}, {"jaguarcd.bin", 0x802030},
          {"Atari - Jaguar CD/[BIOS] Atari Jaguar Developer CD (World).rom", 0x802040}},
         0x802040},
        {"generic before the other type", 1,
         {{"[BIOS] Atari Jaguar CD (World).j64", 0x802010}, {"jaguar/Jaguar CD BIOS.bin", 0x802050}}, 0x802050},
        {"within a list: subfolder first, then name order", 0,
         {{"Atari - Jaguar/jaguarcd_bios.bin", 0x802060}, {"jagcd.bin", 0x802070}}, 0x802070},
        {"names are exact", 0, {{"JAGCD.BIN", 0x802080}, {"Jaguar CD/jagcd.bin", 0x802090}}, 0},
        {"a refused file does not end the search", 0,
         {{"[BIOS] Atari Jaguar CD (World).j64", 0x900000}, {"jagcd_bios.bin", 0x8020A0}}, 0x8020A0},
    };
    Start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a fresh, empty system directory, so files from earlier cases
        // cannot win.
        std::filesystem::remove_all(fe.systemDir);
        std::filesystem::create_directories(fe.systemDir);
        for (const File &f : c.files)
            Write(fe.systemDir + "/" + f.relative, CdBios(f.run));
        // cdBiosType sets the preferred type, which also appears in the search log line.
        cxs.cdBiosType = c.type;
        fe.ClearRecords();
        EXPECT_EQ(stage_cd_bios(), c.staged != 0);
        EXPECT_EQ(cd_bios_loaded_externally, c.staged != 0 ? 1 : 0);
        if (c.staged) {
            EXPECT_EQ(StagedRun(), c.staged);
        }
        EXPECT_NE(fe.FindLog(Format("[CD-BIOS] Searching for CD BIOS in: %s (preferring %s)", fe.systemDir.c_str(),
                                    c.type ? "developer" : "retail"),
                             RETRO_LOG_INFO),
                  nullptr);
    }
}

TEST_F(DiscControlTest, NothingStagedWithoutAUsableFile)
{
    UseExtension("");
    Start();
    Write(fe.systemDir + "/jagcd.bin", CdBios(0x802000, kBiosSize + 1));
    Write(fe.systemDir + "/jaguarcd/jaguarcd.bin", CdBios(0x900000));
    // The flag starts at 1 to prove that a failed search clears it.
    cd_bios_loaded_externally = 1;
    EXPECT_FALSE(stage_cd_bios());
    EXPECT_EQ(cd_bios_loaded_externally, 0);
    // Both refused files, one with the wrong size and one with the wrong run address, are counted.
    // The warning, a summary and one BIOS_UNUSABLE event follow.
    EXPECT_NE(fe.FindLog(Format("[CD-BIOS] no usable CD BIOS in %s: 2 candidate file(s) rejected (size or header)",
                                fe.systemDir.c_str()),
                         RETRO_LOG_WARN),
              nullptr);
    EXPECT_NE(fe.FindLog("[CD-BIOS] no usable CD BIOS file found (2 rejected) -- the real-BIOS boot is unavailable",
                         RETRO_LOG_WARN),
              nullptr);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, CX_EVENT_BIOS_UNUSABLE);
    EXPECT_EQ(events[0].value, CX_BIOS_ROLE_CD);

    // An empty folder: not found at all.
    std::filesystem::remove_all(fe.systemDir);
    std::filesystem::create_directories(fe.systemDir);
    fe.ClearRecords();
    EXPECT_FALSE(stage_cd_bios());
    EXPECT_NE(fe.FindLog(Format("[CD-BIOS] CD BIOS not found in %s", fe.systemDir.c_str()), RETRO_LOG_WARN), nullptr);
    EXPECT_NE(fe.FindLog("(0 rejected)", RETRO_LOG_WARN), nullptr);

    // No system directory.
    fe.systemDir = "";
    fe.ClearRecords();
    EXPECT_FALSE(stage_cd_bios());
    EXPECT_NE(fe.FindLog("[CD-BIOS] No system directory available", RETRO_LOG_WARN), nullptr);
}

TEST_F(DiscControlTest, FrontEndFileComesFirst)
{
    // The front-end's file lies in the save directory, so it can only be found through the
    // CX_ENV_BIOS_PATH query. It wins over the system directory file.
    const std::string chosen = fe.saveDir + "/chosen.bin";  // outside the search
    UseExtension(chosen);
    Start();
    Write(fe.systemDir + "/jagcd.bin", CdBios(0x802100));

    Write(chosen, CdBios(0x802200));
    ASSERT_TRUE(stage_cd_bios());
    EXPECT_EQ(StagedRun(), 0x802200u);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, CX_EVENT_BIOS_IN_USE);
    EXPECT_EQ(events[0].value, CX_BIOS_ROLE_CD);
    // The in-use event carries the CRC-32 of the staged file in a, the source in b and the path in
    // text.
    EXPECT_EQ(events[0].a, content_test::ZlibCrc(CdBios(0x802200)));
    EXPECT_EQ(events[0].b, (uint32_t)CX_BIOS_SOURCE_FRONTEND);
    EXPECT_EQ(events[0].text, chosen);

    // Unusable: a warning, event 7 with its path, then the system directory.
    Write(chosen, CdBios(0x802200, 1000));
    events.clear();
    fe.ClearRecords();
    ASSERT_TRUE(stage_cd_bios());
    EXPECT_EQ(StagedRun(), 0x802100u);
    EXPECT_NE(fe.FindLog(Format("[CD-BIOS] the frontend-selected CD BIOS %s is unusable (missing, not exactly 262144 "
                                "bytes, or not a CD BIOS); searching the system directory instead",
                                chosen.c_str()),
                         RETRO_LOG_WARN),
              nullptr);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, CX_EVENT_BIOS_UNUSABLE);
    EXPECT_EQ(events[0].value, CX_BIOS_ROLE_CD);
    EXPECT_EQ(events[0].text, chosen);
    EXPECT_EQ(events[1].kind, CX_EVENT_BIOS_IN_USE);
    EXPECT_EQ(events[1].b, (uint32_t)CX_BIOS_SOURCE_SYSTEM_DIR);
    EXPECT_EQ(events[1].text, fe.systemDir + "/jagcd.bin");
}

// ---------------------------------------------------------------------------
// Opening discs and the boot choice

TEST_F(DiscControlTest, BootChoiceFollowsModeAndStagedBios)
{
    // Mode 1 never searches for a BIOS. An audio disc forces the real-BIOS path in any mode and
    // returns 2 when no BIOS can be staged; all other cases return 0.
    struct Case
    {
        const char *name;
        bool audio;
        uint32_t mode;  // 0 auto, 1 HLE, 2 real BIOS
        bool biosFile;
        int result;
        const CDBootStrategy *strategy;
        const char *log;
    };
    // The HLE strategy is the fallback whenever no BIOS is staged, whatever mode was requested.
    const Case cases[] = {
        {"HLE", false, 1, true, 0, &cd_boot_strategy_hle, "[BOOT] CD game, mode=HLE"},
        {"auto without BIOS", false, 0, false, 0, &cd_boot_strategy_hle, "[BOOT] CD game, mode=AUTO -- no BIOS, using HLE"},
        {"bios without BIOS", false, 2, false, 0, &cd_boot_strategy_hle,
         "[BOOT] CD game, mode=BIOS but no BIOS file found -- falling back to HLE"},
        {"auto with BIOS", false, 0, true, 0, &cd_boot_strategy_bios, "[BOOT] CD game, mode=AUTO -- using real BIOS"},
        {"audio with BIOS", true, 1, true, 0, &cd_boot_strategy_bios,
         "[CD] Audio-only disc detected (1 session) -- forcing real CD BIOS boot path regardless of CD Boot Mode "
         "setting"},
        {"audio without BIOS", true, 1, false, 2, &cd_boot_strategy_hle,
         "[CD] Audio-only disc requires the real CD BIOS boot path and it could not be staged -- refusing this disc "
         "rather than attempting an HLE boot that cannot succeed"},
    };
    Start();
    const std::string game = GameDisc("game", disc_fixture::MakeStub(64));
    const std::string audio = AudioDisc("audio");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The system directory is removed each case, so a BIOS written for one case cannot serve
        // the next.
        std::filesystem::remove_all(fe.systemDir);
        if (c.biosFile)
            Write(fe.systemDir + "/Atari - Jaguar CD/jagcd.bin", CdBios());
        cxs.cdBootMode = c.mode;
        cxs.useBootRom = 0;
        // Clearing the flag makes each case depend only on its own staging.
        cd_bios_loaded_externally = 0;
        fe.ClearRecords();
        EXPECT_EQ(open_disc_and_resolve_boot((c.audio ? audio : game).c_str()), c.result);
        EXPECT_EQ(bootConfig.strategy, c.strategy);
        // useBootRom ends as 1 only when the real-BIOS strategy is chosen. It was preset to 0 so
        // the check sees the function set it.
        EXPECT_EQ(cxs.useBootRom, c.strategy == &cd_boot_strategy_bios ? 1 : 0);
        EXPECT_EQ(jaguar_cd_mode, 1);
        EXPECT_EQ(CDIntfIsImageLoaded(), c.result == 0 ? 1 : 0);
        EXPECT_NE(fe.FindLog(c.log), nullptr) << c.log;
        EXPECT_EQ(fe.FindLog("[CD-BIOS] Searching") != nullptr, c.audio || c.mode != 1) << "HLE mode stages nothing";
        CDIntfCloseImage();
    }
}

// A missing cue and a 4096-character path both fail to open, and the refused path does not leave
// anything in cd_image_path.
TEST_F(DiscControlTest, OpenFailuresAndTheMemoryTrackOption)
{
    Start();
    fe.ClearRecords();
    const std::string missing = fe.saveDir + "/missing.cue";
    EXPECT_EQ(open_disc_and_resolve_boot(missing.c_str()), DISC_OPEN_FAILED);
    EXPECT_NE(fe.FindLog("[CD] CDIntfOpenImage failed for: " + missing, RETRO_LOG_ERROR), nullptr);
    EXPECT_EQ(open_disc_and_resolve_boot(std::string(4096, 'a').c_str()), DISC_OPEN_FAILED) << "too long to keep";
    EXPECT_EQ(cd_image_path[0], 0);

    // Each option value is tried on a freshly written disc. The memory-track flag follows the
    // option, and the stored path is the .cue in the save directory.
    for (uint8_t option : {0, 1}) {
        opt_memory_track = option;
        EXPECT_EQ(open_disc_and_resolve_boot(GameDisc("game", disc_fixture::MakeStub(8)).c_str()), DISC_OPEN_OK);
        EXPECT_EQ(jaguarMemTrackInserted, option != 0);
        EXPECT_EQ(std::string(cd_image_path), fe.saveDir + "/game.cue");
    }
    CDIntfCloseImage();
}

// The title key is the zlib CRC-32 of the disc's boot stub. A row with that CRC gives the title
// name.
TEST_F(DiscControlTest, TitleKeyFromTheBootStub)
{
    Start();
    const std::vector<uint8_t> stub = disc_fixture::MakeStub(300, 11);
    const std::string game = GameDisc("game", stub);
    // MakeStub(300, 11) makes a longer stub than the other tests use, so its CRC differs from
    // theirs.
    const uint32_t crc = content_test::ZlibCrc(stub);

    fe.ClearRecords();
    titledb_probe_disc(game.c_str());
    EXPECT_NE(fe.FindLog(Format("[titledb] disc boot stub CRC32 $%08X: no per-title entry", crc), RETRO_LOG_INFO),
              nullptr);
    EXPECT_EQ(CDIntfIsImageLoaded(), 0) << "the probe closes the image";

    TitleRow row = {};
    row.crc = crc;
    row.title = "Probe Title";
    TitleDBSetDiscRowsForTest(&row, 1);
    fe.ClearRecords();
    titledb_probe_disc(game.c_str());
    EXPECT_NE(fe.FindLog(Format("[titledb] disc boot stub CRC32 $%08X: Probe Title", crc)), nullptr);
    EXPECT_STREQ(TitleDBTitleName(), "Probe Title");

    // A null path, an audio disc with no boot track and a missing file all log that there is no
    // stub. They also clear the title even though the matching row is still injected.
    for (const std::string &path : {std::string(), AudioDisc("audio"), fe.saveDir + "/missing.cue"}) {
        fe.ClearRecords();
        titledb_probe_disc(path.empty() ? nullptr : path.c_str());
        EXPECT_NE(fe.FindLog("[titledb] disc has no extractable boot stub -- no per-title key"), nullptr) << path;
        EXPECT_EQ(TitleDBTitleName(), nullptr) << path;
    }
}

// ---------------------------------------------------------------------------
// Loading discs through retro_load_game

TEST_F(DiscControlTest, DiscLoadsFromItsCuePathWithoutAnyBios)
{
    // With no BIOS and default options, the disc boots through HLE. The load must also switch to
    // CD mode and expose a save-RAM area of 0x20100 bytes.
    Start();
    const std::string game = GameDisc("game", disc_fixture::MakeStub(64));
    const bool loaded = LoadPath(game);
    EXPECT_NE(fe.FindLog("[CD] Opening disc image: " + game), nullptr);
    EXPECT_NE(fe.FindLog("[BOOT] CD game, mode=HLE"), nullptr) << "the load default";
    EXPECT_EQ(bootConfig.strategy, &cd_boot_strategy_hle);
    // The strategy checks run before the skip, so they hold even in builds without the HLE
    // strategy.
    if (StrategyMissing(loaded))
        GTEST_SKIP() << "the high-level CD boot strategy is not in this build";
    ASSERT_TRUE(loaded);
    EXPECT_EQ(jaguar_cd_mode, 1);
    EXPECT_EQ(retro_get_memory_size(RETRO_MEMORY_SAVE_RAM), 0x20100u);
}

// A refused audio disc must undo everything the load started. This differs from
// open_disc_and_resolve_boot, which leaves jaguar_cd_mode at 1.
TEST_F(DiscControlTest, AudioDiscLoadIsRefusedWithoutBios)
{
    Start();
    EXPECT_FALSE(LoadPath(AudioDisc("audio")));
    EXPECT_NE(fe.FindLog("[CD] Audio-only disc requires the real CD BIOS boot path", RETRO_LOG_ERROR), nullptr);
    EXPECT_EQ(content_loaded, 0);
    // CD mode is back to 0 and no video buffer exists, so nothing of the refused disc remains.
    EXPECT_EQ(jaguar_cd_mode, 0);
    EXPECT_EQ(videoBuffer, nullptr);
    EXPECT_EQ(CDIntfIsImageLoaded(), 0);
}

// The boot mode is set before Start, so the option is read at start-up. The boot ROM jumps through
// $800404, offset $404 of the staged image, to $802000, where the synthetic BIOS writes the
// marker.
TEST_F(DiscControlTest, RealBiosBootRunsTheStagedImage)
{
    fe.SetVariable("corvane_cd_boot_mode", "auto");
    Start();
    Write(fe.systemDir + "/Atari - Jaguar CD/jagcd.bin", CdBios(0x802000));
    // jagboot.rom in the system directory serves as the cartridge boot ROM that hands control to
    // the CD BIOS.
    Write(fe.systemDir + "/jagboot.rom", BootRomIntoCdBios());
    const bool loaded = LoadPath(GameDisc("game", disc_fixture::MakeStub(64)));
    ASSERT_EQ(cxs.cdBootMode, 0u) << "corvane_cd_boot_mode \"auto\"";
    EXPECT_EQ(bootConfig.strategy, &cd_boot_strategy_bios);
    EXPECT_EQ(cd_bios_loaded_externally, 1);
    EXPECT_NE(fe.FindLog("[CD-BIOS] using external " + fe.systemDir + "/Atari - Jaguar CD/jagcd.bin (run=$802000)"),
              nullptr);
    if (StrategyMissing(loaded))
        GTEST_SKIP() << "the real CD BIOS boot strategy is not in this build";
    ASSERT_TRUE(loaded);
    // Frames run until the marker appears, up to three, so a slow start still passes without
    // looping forever.
    for (int f = 0; f < 3 && RamLong(kMarker) != 0xCDB105EDu; f++)
        retro_run();
    EXPECT_EQ(RamLong(kMarker), 0xCDB105EDu) << "the CD BIOS code ran";
}

// ---------------------------------------------------------------------------
// Disk control

TEST_F(DiscControlTest, FailedInsertKeepsThePreviousDisc)
{
    // A cartridge is loaded and a disc is then opened by hand, as a disc load leaves the drive.
    // Each refused insert must bring that disc back.
    Start();
    ASSERT_TRUE(LoadCart());
    const retro_disk_control_ext_callback &dc = fe.diskControl;
    // A disc mounted before, as a disc load leaves it.
    const std::string previous = GameDisc("previous", disc_fixture::MakeStub(16));
    // The path, the CD-mode flag and the boot config are set as a disc load sets them, so the
    // restore has something to compare against.
    ASSERT_EQ(CDIntfOpenImage(previous.c_str()), 1);
    strcpy(cd_image_path, previous.c_str());
    jaguar_cd_mode = 1;
    // The boot config is copied before any insert, so the strategy and runBootRom can be compared
    // after the restore.
    const BootConfig before = bootConfig;
    const std::string audio = AudioDisc("audio");

    struct Case
    {
        const char *name;
        std::string path;
        const char *error;
    };
    // Two refusals are tried: one image that cannot be opened and one audio disc while no BIOS is
    // available.
    const Case cases[] = {
        {"cannot be opened", fe.saveDir + "/missing.cue", "[CD] disk control: insert failed -- image could not be opened"},
        {"audio disc without BIOS", audio,
         "[CD] disk control: insert failed -- audio disc needs the real CD BIOS and it is unavailable"},
    };
    ASSERT_TRUE(dc.add_image_index());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        retro_game_info named = {c.path.c_str(), nullptr, 0, nullptr};
        ASSERT_TRUE(dc.replace_image_index(0, &named));
        // Closing the tray is what attempts the insert. Opening it first puts each case in the
        // same starting position.
        ASSERT_TRUE(dc.set_eject_state(true));
        fe.ClearRecords();
        EXPECT_FALSE(dc.set_eject_state(false));
        EXPECT_TRUE(dc.get_eject_state()) << "the tray stays open";
        EXPECT_NE(fe.FindLog(c.error, RETRO_LOG_ERROR), nullptr);
        EXPECT_NE(fe.FindLog("[CD] disk control: tray stays open, previous disc restored", RETRO_LOG_WARN), nullptr);
        EXPECT_STREQ(cd_image_path, previous.c_str());
        EXPECT_EQ(jaguar_cd_mode, 1);
        EXPECT_EQ(bootConfig.strategy, before.strategy);
        EXPECT_EQ(bootConfig.runBootRom, before.runBootRom);
        EXPECT_EQ(CDIntfIsImageLoaded(), 1);
        EXPECT_EQ(CDIntfGetNumSessions(), 2u) << "the previous disc is open again";
        // Closing again with the same refused image fails the same way.
        ASSERT_TRUE(dc.set_eject_state(false) == false);  // still the same refused image
    }

    // Without a previous disc the drive stays empty; a cartridge stays as it was.
    CDIntfCloseImage();
    // Clearing the path and CD mode leaves nothing to restore. A failed insert must then leave the
    // drive empty and keep the cartridge strategy.
    cd_image_path[0] = 0;
    jaguar_cd_mode = 0;
    fe.ClearRecords();
    EXPECT_FALSE(dc.set_eject_state(false));
    EXPECT_EQ(CDIntfIsImageLoaded(), 0);
    EXPECT_EQ(jaguar_cd_mode, 0);
    EXPECT_EQ(bootConfig.strategy, &cd_boot_strategy_cart);
    EXPECT_EQ(fe.FindLog("could not reopen the previous disc"), nullptr);
}

// With the tray closed, selecting an index opens and boots the image at once, without an eject and
// close.
TEST_F(DiscControlTest, SelectingWithTheTrayClosedSwapsAtOnce)
{
    Start();
    ASSERT_TRUE(LoadCart());
    const retro_disk_control_ext_callback &dc = fe.diskControl;
    const std::string game = GameDisc("disc1", disc_fixture::MakeStub(64));
    ASSERT_TRUE(dc.add_image_index());
    retro_game_info named = {game.c_str(), nullptr, 0, nullptr};
    ASSERT_TRUE(dc.replace_image_index(0, &named));
    char label[32];
    // The label is the file name of the image path.
    ASSERT_TRUE(dc.get_image_label(0, label, sizeof label));
    EXPECT_STREQ(label, "disc1.cue");
    ASSERT_FALSE(dc.get_eject_state());
    fe.ClearRecords();
    // The result is checked only after the opening log, so a build without the HLE strategy can
    // still be recognized and skipped.
    const bool inserted = dc.set_image_index(0);
    EXPECT_NE(fe.FindLog("[CD] Opening disc image: " + game), nullptr) << "no eject and close needed";
    if (!inserted && fe.FindLog("[CD] disk control: insert failed -- the boot strategy refused this disc"))
        GTEST_SKIP() << "the high-level CD boot strategy is not in this build";
    ASSERT_TRUE(inserted);
    EXPECT_FALSE(dc.get_eject_state());
    EXPECT_NE(fe.FindLog(Format("[CD] disk control: inserted '%s', booting via 'hle'", game.c_str()), RETRO_LOG_INFO),
              nullptr);
    EXPECT_EQ(jaguar_cd_mode, 1);
    EXPECT_STREQ(cd_image_path, game.c_str());
}

// Every refused call leaves the image list, the index, the tray and CD mode unchanged.
TEST_F(DiscControlTest, RefusedCallsChangeNothing)
{
    Start();
    ASSERT_TRUE(LoadCart());
    const retro_disk_control_ext_callback &dc = fe.diskControl;
    ASSERT_TRUE(dc.add_image_index());
    retro_game_info named = {"/d/a.cue", nullptr, 0, nullptr};
    ASSERT_TRUE(dc.replace_image_index(0, &named));

    // 4096 characters are refused and the old path stays, while 4095 characters are kept whole.
    const std::string tooLong(4096, 'x'), longest(4095, 'y');
    named.path = tooLong.c_str();
    EXPECT_FALSE(dc.replace_image_index(0, &named));
    char path[8192];
    ASSERT_TRUE(dc.get_image_path(0, path, sizeof path));
    EXPECT_STREQ(path, "/d/a.cue");
    named.path = longest.c_str();
    EXPECT_TRUE(dc.replace_image_index(0, &named));
    ASSERT_TRUE(dc.get_image_path(0, path, sizeof path));
    EXPECT_EQ(std::string(path), longest);

    // Index 1 is past the only image, so select, replace and label all refuse it. A zero-length or
    // null label buffer is refused too.
    EXPECT_FALSE(dc.set_image_index(1));
    EXPECT_FALSE(dc.replace_image_index(1, nullptr));
    EXPECT_FALSE(dc.get_image_label(1, path, sizeof path));
    EXPECT_FALSE(dc.get_image_label(0, path, 0));
    EXPECT_FALSE(dc.get_image_label(0, nullptr, 8));
    EXPECT_EQ(dc.get_num_images(), 1u);
    EXPECT_EQ(dc.get_image_index(), 0u);
    EXPECT_FALSE(dc.get_eject_state());
    // set_initial_image returns true even for index 7, which is past the single image, and the
    // number of images stays at 1.
    EXPECT_TRUE(dc.set_initial_image(7, "/anything"));
    // Closing a closed tray returns true and inserts nothing, so CD mode stays 0.
    EXPECT_TRUE(dc.set_eject_state(false)) << "closing a closed tray does nothing";
    EXPECT_EQ(jaguar_cd_mode, 0);
}

}  // namespace
