// BIOS-only boots and the headless disc checks, through the program as a
// process. No console firmware comes with the project: the real program
// boots synthetic images the tests write (a 128 KiB boot ROM whose entry is a
// branch to itself, a 256 KiB CD BIOS with a plausible run address) and
// two-session CUE discs whose boot stub is a branch to itself, which the core
// boots through its high-level CD service. The disc checks also run on the
// program built with the scripted core (tests/frontend/tools/
// scripted_program.cpp), on ".cue" files whose words choose its behaviour.
#include "tests/support/disc_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

// Size of the synthetic boot ROM; the core's missing-ROM message quotes the same figure, "131072
// bytes", for jagboot.rom.
constexpr size_t kBootRomBytes = 131072;
// Size of the synthetic CD BIOS, 256 KiB, written as jagcd_bios.bin.
constexpr size_t kCdBiosBytes = 262144;

// Every run in this file is headless: "--headless" goes in front of the caller's arguments. `args`
// is taken by value, so the caller's vector is not changed. `exe` is either the real program or
// the scripted one.
toolrun::Output BiosDiscRun(const char *exe, std::vector<std::string> args)
{
    args.insert(args.begin(), "--headless");
    return toolrun::Run(exe, args);
}

// zlib CRC32 from a zero seed, printed as eight upper-case hex digits. This matches the "(CRC32
// XXXXXXXX)" part of the program's BIOS description, so tests can build the exact notice they
// expect.
std::string BiosDiscCrc(const std::vector<uint8_t> &bytes)
{
    char text[16];
    snprintf(text, sizeof text, "%08X", (unsigned)crc32(0, bytes.data(), (uInt)bytes.size()));
    return text;
}

// The index of the first standard-error line equal to line, or -1.
long BiosDiscErrIndex(const toolrun::Output &run, const std::string &line)
{
    // Only the first match counts. Two of these indices are compared to check the order in which
    // lines reached standard error.
    const auto at = std::find(run.errLines.begin(), run.errLines.end(), line);
    return at == run.errLines.end() ? -1 : (long)(at - run.errLines.begin());
}

// Built on TempDirTest, whose `dir`, Path, WriteFile, ReadFile and Exists are used below. Each
// firmware writer puts its file under `<data>/system`, so a test picks which firmware a run sees
// by choosing the data folder.
class CorvaneBiosDiscRuns : public TempDirTest
{
protected:
    // A boot ROM the core does not know: the stack pointer, then the entry
    // at $E00008, where a BRA.S branches to itself.
    std::vector<uint8_t> WriteBootRom(const std::string &data)
    {
        // The image is all zeros apart from ten bytes. Bytes 0-3 hold the stack pointer $00200000,
        // bytes 4-7 hold the entry $00E00008, and bytes 8-9 hold 60 FE, the self-branch at that
        // entry.
        std::vector<uint8_t> rom(kBootRomBytes, 0);
        const uint8_t head[] = {0x00, 0x20, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x08, 0x60, 0xFE};
        std::copy(std::begin(head), std::end(head), rom.begin());
        std::filesystem::create_directories(data + "/system");
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(disc_fixture::WriteBytes(data + "/system/jagboot.rom", rom));
        // The bytes are returned so the caller can work out the CRC32 the program should report
        // for this file.
        return rom;
    }

    // A CD BIOS the core does not know: it is taken because the long at $404
    // is a run address inside the cartridge space.
    std::vector<uint8_t> WriteCdBios(const std::string &data)
    {
        std::vector<uint8_t> bios(kCdBiosBytes, 0);
        // The big-endian long $00802000 is written at offset $404; every other byte of the BIOS
        // stays zero.
        const uint8_t run[] = {0x00, 0x80, 0x20, 0x00};
        std::copy(std::begin(run), std::end(run), bios.begin() + 0x404);
        std::filesystem::create_directories(data + "/system");
        EXPECT_TRUE(disc_fixture::WriteBytes(data + "/system/jagcd_bios.bin", bios));
        return bios;
    }

    // Writes the CUE and its data into the test's folder and returns the CUE path. Judging by the
    // playlist in the real-core test, `base` becomes the file name, e.g. "First" gives First.cue.
    std::string WriteDisc(const std::string &base, uint32_t seed)
    {
        return disc_fixture::WriteTwoSessionBootCue(dir, base, seed);
    }

    // A ".cue" file for the scripted program: its words choose the core's
    // behaviour, the core never reads it as a sheet.
    std::string ScriptedDisc(const std::string &name, const std::string &words)
    {
        // The words are written as one line, and the same full path is returned for use as
        // content.
        WriteFile(Path(name), words + "\n");
        return Path(name);
    }
};

// --- BIOS-only boots of the real program ---------------------------------

TEST_F(CorvaneBiosDiscRuns, ACartBootWithoutItsBootRomFailsHonestly)
{
    // Nothing has been written under Path("data"), so no boot ROM exists when the cartridge BIOS
    // boot is requested.
    const toolrun::Output run =
        BiosDiscRun(testpaths::kCorvaneExe, {"--data-dir", Path("data"), "--boot-bios", "cart", "--frames", "300", "--allow-blank"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.HasErr("[core ERROR] [BOOT] this content needs the console's cartridge boot ROM and none was "
                           "found -- put jagboot.rom (131072 bytes) in the system directory"));
    // The notice ends with the reason the core logged.
    EXPECT_TRUE(run.HasErr("[osd] Could not boot: the core failed to boot without content: this content needs the "
                           "console's cartridge boot ROM and none was found -- put jagboot.rom (131072 bytes) in the "
                           "system directory"));
    // A failed BIOS boot must also print neither a HASH line nor the final "headless: OK".
    EXPECT_TRUE(run.HasErr("headless: FAIL could not boot the BIOS"));
    EXPECT_TRUE(run.Starting("HASH ").empty());
    EXPECT_TRUE(run.Starting("headless: OK").empty());
}

TEST_F(CorvaneBiosDiscRuns, ACartBootRunsTheSystemFoldersBootRomWithAnEmptySlot)
{
    // Each scenario runs with the emulation thread off and then on. Each run has its own data
    // folder, so the second run finds no config, saves or states left by the first.
    for (const char *thread : {"off", "on"}) {
        const std::string data = Path(std::string("data-") + thread);
        const std::string crc = BiosDiscCrc(WriteBootRom(data));
        const std::string described = "system-folder file jagboot.rom (CRC32 " + crc + ")";
        const toolrun::Output run =
            BiosDiscRun(testpaths::kCorvaneExe, {"--data-dir", data, "--boot-bios", "cart", "--frames", "300", "--allow-blank",
                                      "--expect-bios", "cart:system", "--emu-thread", thread});
        EXPECT_EQ(run.exitCode, 0) << thread;
        EXPECT_TRUE(run.HasErr("[osd] Booted the cartridge boot ROM with an empty slot: " + described)) << thread;
        EXPECT_TRUE(run.HasErr("BIOS Cart boot ROM: " + described)) << thread;
        const std::string hash = run.One("HASH ");
        // Checks the suffix: " (no content)" is 13 characters long, so its last occurrence must
        // start 13 characters before the end of the HASH line.
        EXPECT_EQ(hash.size() - hash.rfind(" (no content)"), 13u) << hash;
        ASSERT_FALSE(run.lines.empty()) << thread;
        // The closing stdout line counts the loads and adds ", emulation thread" only when the
        // thread was on.
        EXPECT_EQ(run.lines.back(), std::string("headless: OK (1 load(s)") +
                                        (std::string(thread) == "on" ? ", emulation thread)" : ")"));
        EXPECT_FALSE(std::filesystem::exists(data + "/saves0")) << thread << ": an empty save folder stayed";
        // A BIOS-only boot is not a game: nothing joins the recent list.
        EXPECT_EQ(ReadFile(data + "/config.ini").find("recent."), std::string::npos) << thread;

        // Same data folder and ROM, but now the expectation is "builtin". The program must fail
        // and name both the expected source and the one used.
        const toolrun::Output wrong =
            BiosDiscRun(testpaths::kCorvaneExe, {"--data-dir", data, "--boot-bios", "cart", "--frames", "30", "--allow-blank",
                                      "--expect-bios", "cart:builtin", "--emu-thread", thread});
        EXPECT_EQ(wrong.exitCode, 1) << thread;
        EXPECT_TRUE(wrong.HasErr("headless: FAIL expected the Cart boot ROM from 'builtin', the core ran 'system'"))
            << thread;
    }
}

TEST_F(CorvaneBiosDiscRuns, TheCdBiosBootsThroughTheBootRomAndNeedsBoth)
{
    const std::string data = Path("data");
    // Only the boot ROM is written at first, so a no-content start lacks the CD BIOS.
    WriteBootRom(data);
    const toolrun::Output missing =
        BiosDiscRun(testpaths::kCorvaneExe, {"--data-dir", data, "--no-content", "--frames", "60", "--allow-blank"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.HasErr(
        "[core ERROR] [BOOT] starting with no content needs the console's CD BIOS and none was found"));
    EXPECT_TRUE(missing.HasErr("headless: FAIL could not boot the BIOS"));

    // The CD BIOS is added to the same folder, so the boot ROM from above is still present for
    // this boot.
    const std::string crc = BiosDiscCrc(WriteCdBios(data));
    const toolrun::Output booted =
        BiosDiscRun(testpaths::kCorvaneExe, {"--data-dir", data, "--no-content", "--frames", "60", "--allow-blank",
                                  "--expect-bios", "cd:system"});
    EXPECT_EQ(booted.exitCode, 0);
    EXPECT_TRUE(booted.HasErr("[osd] Booted the CD BIOS with no disc: system-folder file jagcd_bios.bin (CRC32 " +
                              crc + ")"));
    EXPECT_EQ(booted.Starting("HASH ").size(), 1u);

    // The CD BIOS alone: the boot ROM that enters it is missing.
    std::filesystem::remove(data + "/system/jagboot.rom");
    // With the boot ROM removed, the CD BIOS on its own is not enough to boot.
    const toolrun::Output alone =
        BiosDiscRun(testpaths::kCorvaneExe, {"--data-dir", data, "--no-content", "--frames", "60", "--allow-blank"});
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_TRUE(alone.HasErr("headless: FAIL could not boot the BIOS"));
}

// --- the disc checks on the scripted program ------------------------------

TEST_F(CorvaneBiosDiscRuns, ASwapNeedsExactlyTheLoadedDiscInTheList)
{
    // The cartridge gives a disc list of 0 images and Pair.m3u gives 2. In both cases the loaded
    // content is not other.cue, so the swap to it must be refused.
    const std::string cart = Path("game.j64");
    WriteFile(cart, "states\n");
    ScriptedDisc("one.cue", "states 1");
    ScriptedDisc("two.cue", "states 2");
    WriteFile(Path("Pair.m3u"), "one.cue\ntwo.cue\n");
    const std::string other = ScriptedDisc("other.cue", "states 3");
    // `listed` is the image count the failure message must quote for that content.
    struct Case {
        std::string content;
        unsigned listed;
    };
    // Two loops: each content is tried with the thread off and on.
    for (const char *thread : {"off", "on"})
        for (const Case &c : {Case{cart, 0}, Case{Path("Pair.m3u"), 2}}) {
            const toolrun::Output run = BiosDiscRun(
                testpaths::kScriptedExe, {c.content, "--frames", "3", "--disc-swap", other, "--emu-thread", thread});
            EXPECT_EQ(run.exitCode, 1) << c.content << " " << thread;
            EXPECT_TRUE(run.HasErr("headless: FAIL --disc-swap: the loaded disc is not in the disc list (" +
                                   std::to_string(c.listed) + " image(s))"))
                << c.content << " " << thread;
            // A refused swap prints no DISC line.
            EXPECT_TRUE(run.Starting("DISC ").empty()) << c.content << " " << thread;
            // The check fails and the load still reports.
            EXPECT_EQ(run.Starting("HASH ").size(), 1u) << c.content << " " << thread;
        }
}

TEST_F(CorvaneBiosDiscRuns, ASwapPlaysOnTheSecondDiscAndComesBackToTheFirst)
{
    // The program opens a.cue and swaps to b.cue; the expected DISC lines show it coming back to
    // a.
    const std::string first = ScriptedDisc("a.cue", "states a"), second = ScriptedDisc("b.cue", "states b");
    for (const char *thread : {"off", "on"}) {
        const std::string data = Path(std::string("data-") + thread);
        const toolrun::Output run = BiosDiscRun(testpaths::kScriptedExe, {"--data-dir", data, first, "--frames", "3",
                                                                       "--disc-swap", second, "--emu-thread", thread});
        EXPECT_EQ(run.exitCode, 0) << thread;
        // gtest evaluates the streamed message only when the check fails, and then the list is
        // non-empty, so `[0]` is always present.
        EXPECT_TRUE(run.ErrStarting("headless: FAIL").empty()) << thread << ": " << run.ErrStarting("headless: FAIL")[0];
        EXPECT_TRUE(run.HasErr("[osd] Disc inserted: b")) << thread;
        // These are the mode words the program prints in its DISC lines.
        const std::string mode = std::string(thread) == "on" ? "emulation thread" : "inline";
        EXPECT_EQ(run.Starting("DISC "),
                  (std::vector<std::string>{"DISC content a -> b -> a, save RAM a",
                                            "DISC swap " + first + " -> " + second + " -> " + first + " (" + mode + ")"}))
            << thread;
        // The state of the second disc is named after it; save RAM stays
        // with the game that was opened.
        EXPECT_TRUE(Exists(data + "/states/b.slot0.state")) << thread;
        EXPECT_EQ(run.Starting("HASH ").size(), 1u) << thread;
    }
}

TEST_F(CorvaneBiosDiscRuns, AnInsertNeedsAnEmptyClosedTrayAndADiscImage)
{
    // Loading game.cue leaves one image in a closed tray, so inserting another disc must fail.
    const std::string game = ScriptedDisc("game.cue", "plain"), image = ScriptedDisc("extra.cue", "plain");
    const std::string notes = Path("notes.txt");
    WriteFile(notes, "not a disc\n");
    for (const char *thread : {"off", "on"}) {
        const toolrun::Output inGame = BiosDiscRun(
            testpaths::kScriptedExe, {game, "--frames", "3", "--disc-insert", image, "--emu-thread", thread});
        EXPECT_EQ(inGame.exitCode, 1) << thread;
        EXPECT_TRUE(inGame.HasErr("headless: FAIL --disc-insert: the tray is not empty and closed (1 image(s), tray "
                                  "closed)"))
            << thread;

        // A CD BIOS boot has an empty tray, but notes.txt is not a cue, cdi or chd image.
        const toolrun::Output text = BiosDiscRun(testpaths::kScriptedExe, {"--boot-bios", "cd", "--frames", "3",
                                                                        "--disc-insert", notes, "--emu-thread", thread});
        EXPECT_EQ(text.exitCode, 1) << thread;
        const long notice = BiosDiscErrIndex(text, "[osd] Not added: notes is not a CD image (cue, cdi or chd)");
        const long failure = BiosDiscErrIndex(text, "headless: FAIL --disc-insert: could not add and insert " + notes);
        EXPECT_GE(notice, 0) << thread;
        // failure > notice >= 0 means both lines were printed and the "Not added" notice came
        // before the failure.
        EXPECT_GT(failure, notice) << thread;
        EXPECT_TRUE(text.Starting("DISC ").empty()) << thread;
    }
}

TEST_F(CorvaneBiosDiscRuns, AnInsertGoesIntoTheEmptyTrayOfTheCdBios)
{
    const std::string image = ScriptedDisc("extra.cue", "plain");
    for (const char *thread : {"off", "on"}) {
        const toolrun::Output run = BiosDiscRun(testpaths::kScriptedExe, {"--boot-bios", "cd", "--frames", "3",
                                                                       "--disc-insert", image, "--emu-thread", thread});
        EXPECT_EQ(run.exitCode, 0) << thread;
        EXPECT_TRUE(run.HasErr("[osd] Disc inserted: extra")) << thread;
        const std::string mode = std::string(thread) == "on" ? "emulation thread" : "inline";
        // The whole line is fixed here because the scripted core always reports booting via
        // 'scripted'.
        EXPECT_EQ(run.One("DISC "), "DISC insert " + image + " into the empty tray (" + mode +
                                        "): disk control: inserted '" + image + "', booting via 'scripted'")
            << thread;
        // The last 12 characters of the HASH line must be "(no content)", because the run started
        // from the BIOS.
        EXPECT_EQ(run.One("HASH ").substr(run.One("HASH ").size() - 12), "(no content)") << thread;
    }
}

TEST_F(CorvaneBiosDiscRuns, APlaylistListsItsDiscsAndComesBackFromItsState)
{
    // Saga lists two discs and Solo lists one; both playlists refer to the discs by relative name.
    const std::string disc1 = ScriptedDisc("Disc1.cue", "states 1"), disc2 = ScriptedDisc("Disc2.cue", "states 2");
    const std::string saga = Path("Saga.m3u"), solo = Path("Solo.m3u");
    WriteFile(saga, "Disc1.cue\nDisc2.cue\n");
    WriteFile(solo, "Disc1.cue\n");
    for (const char *thread : {"off", "on"}) {
        const std::string mode = std::string(thread) == "on" ? "emulation thread" : "inline";
        // Expecting 3 discs from a 2-disc playlist must fail, and the message gives the real
        // count.
        const toolrun::Output three =
            BiosDiscRun(testpaths::kScriptedExe, {saga, "--frames", "3", "--expect-discs", "3", "--emu-thread", thread});
        EXPECT_EQ(three.exitCode, 1) << thread;
        EXPECT_TRUE(three.HasErr("headless: FAIL --expect-discs: " + saga + " is not a playlist of 3 disc(s) (2 listed)"))
            << thread;

        // One disc: the list is checked and no tray is touched.
        const std::string soloData = Path(std::string("solo-") + thread);
        // Even with --verbose, no error line may report a disk-control insert. The states folder
        // must stay empty, so one disc produces no state.
        const toolrun::Output one = BiosDiscRun(testpaths::kScriptedExe, {"--data-dir", soloData, solo, "--frames", "3",
                                                                       "--expect-discs", "1", "--emu-thread", thread,
                                                                       "--verbose"});
        EXPECT_EQ(one.exitCode, 0) << thread;
        // Content goes from Disc1 to Disc1 and save RAM is named after the playlist, Solo.
        EXPECT_EQ(one.One("DISC "),
                  "DISC list 1: " + disc1 + "; content Disc1 -> Disc1, save RAM Solo (" + mode + ")")
            << thread;
        for (const std::string &line : one.errLines)
            EXPECT_EQ(line.find("disk control: inserted"), std::string::npos) << thread << ": " << line;
        EXPECT_TRUE(std::filesystem::is_empty(soloData + "/states")) << thread;

        const std::string data = Path(std::string("saga-") + thread);
        // With two discs, content moves to Disc2, and the state in slot 8 is named after Disc2.
        const toolrun::Output two = BiosDiscRun(testpaths::kScriptedExe, {"--data-dir", data, saga, "--frames", "3",
                                                                       "--expect-discs", "2", "--emu-thread", thread});
        EXPECT_EQ(two.exitCode, 0) << thread;
        EXPECT_TRUE(two.ErrStarting("headless: FAIL").empty()) << thread;
        EXPECT_EQ(two.One("DISC "), "DISC list 2: " + disc1 + ", " + disc2 + "; content Disc1 -> Disc2, save RAM Saga (" +
                                        mode + ")")
            << thread;
        EXPECT_TRUE(Exists(data + "/states/Disc2.slot8.state")) << thread;
        // Loaded twice from slot 8: with the game running, then reopened.
        const std::vector<std::string> notices = two.ErrStarting("[osd] ");
        ASSERT_FALSE(notices.empty()) << thread;
        // The final on-screen notice must be the slot 8 load, and there must be exactly two such
        // loads.
        EXPECT_EQ(notices.back(), "[osd] State loaded from Slot 8") << thread;
        EXPECT_EQ(two.ErrStarting("[osd] State loaded from Slot 8").size(), 2u) << thread;
    }
}

// --- the disc checks on the real core --------------------------------------

TEST_F(CorvaneBiosDiscRuns, TheRealCoreSwapsInsertsAndListsDiscs)
{
    // Two real two-session discs, made from different seeds.
    const std::string first = WriteDisc("First", 1), second = WriteDisc("Second", 11);
    WriteFile(Path("Pair.m3u"), "First.cue\nSecond.cue\n");

    // No "--emu-thread" is given, so the DISC lines expect the inline mode.
    const toolrun::Output swap = BiosDiscRun(testpaths::kCorvaneExe, {"--data-dir", Path("swap"), first, "--frames", "30",
                                                           "--allow-blank", "--disc-swap", second});
    // On failure the last standard-error line is shown, if there is one.
    EXPECT_EQ(swap.exitCode, 0) << (swap.errLines.empty() ? "" : swap.errLines.back());
    EXPECT_EQ(swap.Starting("DISC "),
              (std::vector<std::string>{"DISC content First -> Second -> First, save RAM First",
                                        "DISC swap " + first + " -> " + second + " -> " + first + " (inline)"}));

    const std::string data = Path("insert");
    // A CD BIOS boot needs both firmware files, as TheCdBiosBootsThroughTheBootRomAndNeedsBoth
    // shows.
    WriteBootRom(data);
    WriteCdBios(data);
    const toolrun::Output insert = BiosDiscRun(testpaths::kCorvaneExe, {"--data-dir", data, "--boot-bios", "cd", "--frames", "30",
                                                             "--allow-blank", "--disc-insert", second});
    EXPECT_EQ(insert.exitCode, 0) << (insert.errLines.empty() ? "" : insert.errLines.back());
    const std::string line = insert.One("DISC ");
    // The real core's boot name is not fixed, so only this prefix is matched.
    const std::string head = "DISC insert " + second + " into the empty tray (inline): disk control: inserted '" +
                             second + "', booting via '";
    EXPECT_EQ(line.rfind(head, 0), 0u) << line;
    // The line must be longer than the prefix plus one, so at least one name character comes
    // before the closing quote checked next.
    EXPECT_GT(line.size(), head.size() + 1) << line;
    EXPECT_EQ(line.back(), '\'') << line;

    // The playlist names the two CUE files written above, so the DISC line lists both full paths.
    // A slot 8 state for Second must be left in the list folder.
    const toolrun::Output list = BiosDiscRun(testpaths::kCorvaneExe, {"--data-dir", Path("list"), Path("Pair.m3u"), "--frames",
                                                           "30", "--allow-blank", "--expect-discs", "2"});
    EXPECT_EQ(list.exitCode, 0) << (list.errLines.empty() ? "" : list.errLines.back());
    EXPECT_EQ(list.One("DISC "),
              "DISC list 2: " + first + ", " + second + "; content First -> Second, save RAM Pair (inline)");
    EXPECT_TRUE(Exists(Path("list/states/Second.slot8.state")));
}

}  // namespace
