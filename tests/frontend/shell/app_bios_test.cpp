// BIOS-only boots and the BIOS choice at application level with the
// scripted core (inline, no emulation thread): the files and the boot target
// by role, the notices of a boot, what a BIOS-only session leaves alone, the
// choice saved at once, the import of synthetic images with its notices and
// the BIOS settings page.
#include "tests/frontend/shell/app_start.h"
#include "shell/app.h"

#include "libretro/cx_frontend_ext.h"
#include "shell/events.h"
#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Fixture for BIOS boots at application level: each test drives a cx::App against the scripted
// core and checks the App's notices, the core host's BIOS paths and boot target, and the config
// file on disk.
class AppBios : public CoreHostTest
{
protected:
    void TearDown() override
    {
        // cx::g_openLastDir is global and outlives any App, so it is cleared here, before the base
        // teardown, so that no test starts with a directory left over from another.
        cx::g_openLastDir.clear();
        CoreHostTest::TearDown();
    }

    // A headless App on the test's data directory with its hooks wired.
    void Start(cx::App &app)
    {
        // Every start uses the same data directory, so a second App in the same test reads the
        // config.ini that the first one wrote. AChoiceIsSavedAtOnceAndWaitsForTheNextBoot relies
        // on this.
        StartHeadlessApp(app, Path("data"));
    }

    // The host's log output during the boot is captured and thrown away to keep the test output
    // quiet. bootBios's result is returned unchanged.
    static bool Boot(cx::App &app, int32_t role, const std::string &path)
    {
        testing::internal::CaptureStderr();
        const bool booted = app.bootBios(role, path);
        testing::internal::GetCapturedStderr();
        return booted;
    }

    // Only the newest notice is checked. The assert guards back() on an empty list. Duration is a
    // double compared exactly, and the kinds seen in these tests are 1 after a boot, 2 for
    // refusals and imports, and 3 for a failed boot.
    static void ExpectNotice(const cx::App &app, const std::string &text, double seconds, int kind)
    {
        ASSERT_FALSE(app.notices.empty()) << "expected: " << text;
        EXPECT_EQ(app.notices.back().text, text);
        EXPECT_EQ(app.notices.back().duration, seconds) << text;
        EXPECT_EQ(app.notices.back().kind, kind) << text;
    }

    // A synthetic image of that size, not a known dump.
    std::string image(const std::string &name, size_t size)
    {
        // The bytes are all 0x5a, so the content matches no known dump and only the size decides
        // what it is: 131072 is a boot ROM and 262144 is a CD BIOS.
        return cartridge(name, std::string(size, '\x5a'));
    }

    std::string configText()
    {
        // Read from disk rather than from app.settings, so the checks see what was actually saved.
        return ReadFile(Path("data/config.ini"));
    }
};

// Index 1 of biosPath is the cartridge boot ROM and index 2 the CD BIOS. Role 1 boots target 1 and
// role 2 boots target 0. For example, role 1 with mine.rom replaces only biosPath[1] with
// mine.rom's absolute path, and biosPath[2] stays "/chosen/cd.bin".
TEST_F(AppBios, EachRoleBootsItsFileWithItsTarget)
{
    struct Case {
        int32_t role;
        std::string path;
        int32_t target;
        std::string cart; // what the core host gets per role
        std::string cd;
        std::string notice;
    };
    // The host receives absolute paths, so the expected values pass through cx::absolutePath as
    // well.
    const std::string cartFile = cx::absolutePath(Path("mine.rom")), cdFile = cx::absolutePath(Path("mine.bin"));
    const Case cases[] = {
        {1, "", 1, "/chosen/boot.rom", "/chosen/cd.bin", "Booted the cartridge boot ROM with an empty slot"},
        {2, "", 0, "/chosen/boot.rom", "/chosen/cd.bin", "Booted the CD BIOS with no disc"},
        {1, Path("mine.rom"), 1, cartFile, "/chosen/cd.bin", "Booted the cartridge boot ROM with an empty slot"},
        {2, Path("mine.bin"), 0, "/chosen/boot.rom", cdFile, "Booted the CD BIOS with no disc"},
        // No BIOS role: the CD BIOS as chosen.
        {7, Path("mine.rom"), 0, "/chosen/boot.rom", "/chosen/cd.bin", "Booted the CD BIOS with no disc"},
    };
    for (const Case &c : cases) {
        // Both the core and the host are reset for each case, so loadCalls is exactly 1 per boot.
        scripted::reset();
        resetHost();
        cx::App app;
        Start(app);
        // The pair is ordered cart then CD, matching settings.bios.cart and settings.bios.cd.
        app.settings.bios = {"/chosen/boot.rom", "/chosen/cd.bin"};
        EXPECT_TRUE(Boot(app, c.role, c.path)) << c.role << " " << c.path;
        EXPECT_EQ(scripted::record().loadCalls, 1);
        EXPECT_FALSE(scripted::record().lastLoadHadGame);
        EXPECT_EQ(app.host.biosPath[1], c.cart) << c.role << " " << c.path;
        EXPECT_EQ(app.host.biosPath[2], c.cd) << c.role << " " << c.path;
        EXPECT_EQ(app.host.bootTarget, c.target) << c.role << " " << c.path;
        EXPECT_EQ(app.bootRole, c.target);
        ExpectNotice(app, c.notice, 3.0, 1);
        EXPECT_FALSE(app.paused);
        EXPECT_EQ(app.debug.viewSerial.load(), 2u) << "one advance past the start value";
        app.shutdown();
    }
}

// During the accepted load, onLoad sends CX_EVENT_BIOS_IN_USE. The notice then gains the source
// ("system-folder file" or "your file"), the file's base name, and the CRC as eight uppercase hex
// digits.
TEST_F(AppBios, TheNoticeNamesTheBiosTheCoreStaged)
{
    struct Case {
        int32_t role;
        int32_t source;
        std::string name;
        std::string notice;
    };
    const Case cases[] = {
        {1, CX_BIOS_SOURCE_SYSTEM_DIR, "/data/system/jagboot.rom",
         "Booted the cartridge boot ROM with an empty slot: system-folder file jagboot.rom (CRC32 8E52D541)"},
        {2, CX_BIOS_SOURCE_FRONTEND, "/my/cd/bios.bin",
         "Booted the CD BIOS with no disc: your file bios.bin (CRC32 8E52D541)"},
    };
    for (const Case &c : cases) {
        scripted::reset();
        resetHost();
        // c is captured by value, so c.name stays alive for the c_str() call inside the load.
        scripted::script().onLoad = [c] {
            scripted::emit(CX_EVENT_BIOS_IN_USE, c.role, 0x8E52D541u, (uint32_t)c.source, 0, c.name.c_str());
        };
        cx::App app;
        Start(app);
        ASSERT_TRUE(Boot(app, c.role, ""));
        ExpectNotice(app, c.notice, 3.0, 1);
        app.shutdown();
    }
}

// There are two ways to fail. In the first, the core declares no-game support but refuses the
// load. In the second, it would accept the load but never declared SET_SUPPORT_NO_GAME. Each gives
// its own reason after "Could not boot: ".
TEST_F(AppBios, AFailedBootSaysWhy)
{
    struct Case {
        bool declare;
        bool accept;
        std::string error;
    };
    for (const Case &c : {Case{true, false, "the core failed to boot without content"},
                          Case{false, true, "the core does not support booting without content"}}) {
        scripted::reset();
        resetHost();
        scripted::script().declareNoGame = c.declare;
        scripted::script().acceptNoGame = c.accept;
        cx::App app;
        Start(app);
        EXPECT_FALSE(Boot(app, 1, ""));
        EXPECT_FALSE(app.host.isLoaded());
        ExpectNotice(app, "Could not boot: " + c.error, 5.0, 3);
        app.shutdown();
    }
}

TEST_F(AppBios, ABiosOnlySessionIsNoGame)
{
    cx::App app;
    Start(app);
    // A non-zero resume mode is set, so the check that no resume prompt opens actually means
    // something for a boot without content.
    app.settings.resumeMode = 2;
    const std::string config = Path("data/config.ini");
    // Both the file's existence and its text are compared, so the check holds whether or not a
    // config exists yet.
    const bool configBefore = Exists(config);
    const std::string textBefore = ReadFile(config);
    ASSERT_TRUE(Boot(app, 2, ""));
    EXPECT_TRUE(app.settings.recent.empty());
    EXPECT_EQ(Exists(config), configBefore);
    EXPECT_EQ(ReadFile(config), textBefore) << "the boot saved the settings";
    EXPECT_FALSE(app.resumePrompt.open);
    EXPECT_FALSE(app.pendingLoad.active);
    EXPECT_FALSE(app.input.overlayState.shown);
    EXPECT_EQ(app.host.displayName, "(no cartridge)");
    app.shutdown();
}

// bootBiosFiles holds the file for this boot only. A reload repeats that boot, while opening a
// game goes back to settings.bios and target 0.
TEST_F(AppBios, AFileLastsForItsBootAndAReloadBootsItAgain)
{
    cx::App app;
    Start(app);
    app.settings.bios = {"/chosen/boot.rom", "/chosen/cd.bin"};
    const std::string mine = cx::absolutePath(Path("mine.rom"));
    ASSERT_TRUE(Boot(app, 1, mine));
    ASSERT_EQ(app.host.biosPath[1], mine);

    // A reload boots the same file with the same target.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(app.reloadContent());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripted::record().loadCalls, 2);
    EXPECT_FALSE(scripted::record().lastLoadHadGame);
    EXPECT_EQ(app.host.biosPath[1], mine);
    EXPECT_EQ(app.host.bootTarget, 1);
    ExpectNotice(app, "Booted the cartridge boot ROM with an empty slot", 3.0, 1);

    // A game afterwards runs with the chosen BIOS again.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(cartridge("game.j64")));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.host.biosPath[1], "/chosen/boot.rom");
    EXPECT_EQ(app.host.bootTarget, 0);
    app.shutdown();
}

TEST_F(AppBios, AHaltedGameRefusesTheBootAndNothingChanges)
{
    cx::App app;
    Start(app);
    // These are preset values that the refused boot must leave untouched.
    app.bootBiosFiles[2] = "/earlier/cd.bin";
    app.bootRole = 0;
    app.debug.halted = true;
    // Because the debugger has halted the game, the boot is refused before any state changes and
    // before any load.
    EXPECT_FALSE(Boot(app, 1, Path("mine.rom")));
    ExpectNotice(app, "The debugger has the game halted - resume it first (F9)", 2.5, 2);
    EXPECT_EQ(app.bootBiosFiles[2], "/earlier/cd.bin");
    EXPECT_TRUE(app.bootBiosFiles[1].empty());
    EXPECT_EQ(app.bootRole, 0);
    EXPECT_EQ(scripted::record().loadCalls, 0);
    app.debug.halted = false;
    app.shutdown();
}

// The byte is written into the core's save RAM after the game has loaded. The only way it reaches
// the .srm file is for the boot to flush save RAM before it replaces the game. The file's size of
// 16 matches saveRamSize.
TEST_F(AppBios, TheRunningGamesSaveRamIsWrittenBeforeTheBoot)
{
    scripted::script().saveRamSize = 16;
    cx::App app;
    Start(app);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(cartridge("game.j64")));
    testing::internal::GetCapturedStderr();
    const std::string srm = app.host.saveRamPath();
    scripted::record().saveRam[0] = 0x5A;
    ASSERT_TRUE(Boot(app, 2, ""));
    const std::string saved = ReadFile(srm);
    ASSERT_EQ(saved.size(), 16u) << srm;
    EXPECT_EQ((uint8_t)saved[0], 0x5A);
    app.shutdown();
}

TEST_F(AppBios, AChoiceIsSavedAtOnceAndWaitsForTheNextBoot)
{
    cx::App app;
    Start(app);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(cartridge("game.j64")));
    testing::internal::GetCapturedStderr();
    const size_t notices = app.notices.size();
    const int loads = scripted::record().loadCalls;

    const std::string chosen = cx::absolutePath(Path("bios/boot.rom"));
    // The dotted relative path is stored in normalised, absolute form. It is written at once as a
    // "bios.cart=" line and handed to the host, but nothing reloads.
    app.setBiosChoice(1, Path("bios/../bios/boot.rom"));
    EXPECT_EQ(app.settings.bios.cart, chosen);
    EXPECT_NE(configText().find("bios.cart=" + chosen + "\n"), std::string::npos);
    // Handed to the core host for the next load; the game runs on.
    EXPECT_EQ(app.host.biosPath[1], chosen);
    EXPECT_EQ(scripted::record().loadCalls, loads);
    EXPECT_EQ(app.notices.size(), notices) << "a choice shows no notice";

    // An empty path is Auto and leaves no line; a role that is not a BIOS
    // role changes nothing.
    app.setBiosChoice(2, Path("cd.bin"));
    EXPECT_NE(configText().find("bios.cd=" + Path("cd.bin") + "\n"), std::string::npos);
    // Clearing the CD choice removes its line from the config entirely, rather than writing an
    // empty value.
    app.setBiosChoice(2, "");
    EXPECT_TRUE(app.settings.bios.cd.empty());
    EXPECT_EQ(configText().find("bios.cd"), std::string::npos);
    const std::string before = configText();
    // Roles 0 and 3 are not BIOS roles. The whole config text is compared to show that neither
    // call wrote anything.
    app.setBiosChoice(0, Path("x.rom"));
    app.setBiosChoice(3, Path("x.rom"));
    EXPECT_EQ(configText(), before);
    EXPECT_EQ(app.settings.bios.cart, chosen);
    EXPECT_TRUE(app.settings.bios.cd.empty());
    app.shutdown();

    // The next start reads the choice back.
    cx::App again;
    Start(again);
    EXPECT_EQ(again.settings.bios.cart, chosen);
    EXPECT_TRUE(again.settings.bios.cd.empty());
    again.shutdown();
}

TEST_F(AppBios, AnImportShowsItsMessageAndBecomesTheChoice)
{
    cx::App app;
    Start(app);
    const std::string biosDir = app.paths.systemDir + "bios/";

    // Not a BIOS: a notice and nothing stored.
    cartridge("odd.bin", "tiny");
    // The 4-byte file fails the size check (128 KiB or 256 KiB) before any name check is made.
    EXPECT_FALSE(app.importBios(Path("x/../odd.bin"), false));
    ExpectNotice(app, "That is not a BIOS the core can use (a console boot ROM is exactly 128 KiB, a CD BIOS 256 KiB).",
                 5.0, 2);
    EXPECT_TRUE(app.settings.bios.cart.empty());
    EXPECT_TRUE(app.settings.bios.cd.empty());

    // Without force an image of the right size needs a BIOS name; with
    // force it is taken under a marked name.
    image("mystery.bin", 262144);
    // 262144 bytes (256 KiB) is a valid CD BIOS size, but an unknown name without force is
    // rejected.
    EXPECT_FALSE(app.importBios(Path("mystery.bin"), false));
    ExpectNotice(app, "That file does not look like a Jaguar boot ROM or CD BIOS.", 5.0, 2);
    // With force, the file is stored in systemDir/bios/ under the "[BIOS] Atari Jaguar CD - "
    // prefix. It also becomes the CD choice and is saved to the config.
    EXPECT_TRUE(app.importBios(Path("mystery.bin"), true));
    const std::string storedCd = biosDir + "[BIOS] Atari Jaguar CD - mystery.bin";
    ExpectNotice(app,
                 "Imported the CD BIOS as [BIOS] Atari Jaguar CD - mystery.bin. Not a known dump: the console may not "
                 "start with it. It is now the CD BIOS in use; restart the game to apply it.",
                 8.0, 2);
    EXPECT_EQ(app.settings.bios.cd, storedCd);
    EXPECT_TRUE(Exists(storedCd));
    EXPECT_NE(configText().find("bios.cd=" + storedCd + "\n"), std::string::npos);

    // The import dialog's event imports by size.
    image("rom.bin", 131072);
    // The user event carries kEventImportBios with the path in data1. 131072 bytes (128 KiB) makes
    // it the cart boot ROM, stored under the "[BIOS] Atari Jaguar - " prefix.
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_USER;
    event.user.code = (Sint32)cx::kEventImportBios;
    event.user.data1 = SDL_strdup(Path("rom.bin").c_str());
    app.handleEvent(event, true);
    EXPECT_EQ(app.settings.bios.cart, biosDir + "[BIOS] Atari Jaguar - rom.bin");
    EXPECT_EQ(scripted::record().loadCalls, 0) << "a BIOS image is not opened as a game";
    app.shutdown();
}

// A dropped file named boot.rom of 128 KiB is stored under its own name, without the marked prefix
// used by the forced import. It becomes the cart choice and is not loaded as a game.
TEST_F(AppBios, ADroppedBootRomIsImportedAndChosen)
{
    cx::App app;
    Start(app);
    const std::string dropped = image("boot.rom", 131072);
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_DROP_FILE;
    event.drop.data = dropped.c_str();
    app.handleEvent(event, true);

    const std::string stored = app.paths.systemDir + "bios/boot.rom";
    EXPECT_EQ(ReadFile(stored), ReadFile(dropped));
    EXPECT_EQ(app.settings.bios.cart, stored);
    EXPECT_NE(configText().find("bios.cart=" + stored + "\n"), std::string::npos);
    ExpectNotice(app,
                 "Imported the Cart boot ROM as boot.rom. Not a known dump: the console may not start with it. It is "
                 "now the Cart boot ROM in use; restart the game to apply it.",
                 8.0, 2);
    EXPECT_EQ(scripted::record().loadCalls, 0) << "a BIOS image is not opened as a game";

    // The same file again is already there.
    app.handleEvent(event, true);
    ExpectNotice(app,
                 "Already imported: Cart boot ROM boot.rom. Not a known dump: the console may not start with it. It "
                 "is now the Cart boot ROM in use; restart the game to apply it.",
                 8.0, 2);
    app.shutdown();
}

// Without a game, openBiosSettings only opens the Settings window on the BIOS page. In TV mode
// with a game running, it also opens the TV menu, which pauses the game, and sets settingsFromTv.
TEST_F(AppBios, TheBiosPageOfTheSettings)
{
    cx::App app;
    Start(app);
    app.openBiosSettings();
    EXPECT_TRUE(app.settingsWindowOpen);
    EXPECT_EQ(app.settingsRequestedPage, "BIOS");

    // In TV mode with a game, the in-game menu opens first and the desktop
    // Settings window shows over it.
    app.settingsWindowOpen = false;
    // Both fields are cleared so the second openBiosSettings call must set them again on its own.
    app.settingsRequestedPage.clear();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.openContent(cartridge("game.j64")));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app.tvMode.setOn(true));
    app.openBiosSettings();
    EXPECT_EQ(app.settingsRequestedPage, "BIOS");
    EXPECT_TRUE(app.tvShell->menuOpen);
    EXPECT_TRUE(app.paused) << "the menu holds the game";
    EXPECT_TRUE(app.settingsWindowOpen);
    EXPECT_TRUE(app.settingsFromTv);
    app.shutdown();
}

}  // namespace
