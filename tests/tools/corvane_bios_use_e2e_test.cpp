// The library's prediction of the core's own BIOS search (cx::lib::biosUse)
// against the real core: corerun runs with a system folder of synthetic
// images, and the core's line for an external boot ROM or CD BIOS appears
// exactly when the prediction says the file is read.
#include "library/library.h"

#include "tests/support/disc_fixtures.h"
#include "tests/support/homebrew.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

// A boot ROM the core does not know: the stack pointer, then the entry at
// $E00008, where a BRA.S branches to itself.
std::vector<uint8_t> BootRom(size_t size = 131072)
{
    std::vector<uint8_t> rom(size, 0);
    const uint8_t head[] = {0x00, 0x20, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x08, 0x60, 0xFE};
    std::copy(std::begin(head), std::end(head), rom.begin());
    return rom;
}

// A CD BIOS the core does not know, with a run address at $404 that the core
// accepts.
std::vector<uint8_t> CdBios()
{
    std::vector<uint8_t> bios(262144, 0);
    const uint8_t run[] = {0x00, 0x80, 0x20, 0x00};
    std::copy(std::begin(run), std::end(run), bios.begin() + 0x404);
    return bios;
}

struct SystemFile {
    std::string path; // below the system folder
    std::vector<uint8_t> bytes;
};

struct SearchCase {
    const char *what;
    std::vector<SystemFile> files; // the first is the file asked about
    std::vector<std::string> options;
    bool noContent;
    bool read;   // what the prediction says
    bool loads;  // whether corerun's load succeeds
};

class BiosUseRuns : public TempDirTest
{
protected:
    void Check(const SearchCase &c)
    {
        SCOPED_TRACE(c.what);
        const std::string system = Path(std::string("system-") + std::to_string(++runs));
        for (const SystemFile &file : c.files) {
            const std::string path = system + "/" + file.path;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            ASSERT_TRUE(disc_fixture::WriteBytes(path, file.bytes)) << path;
        }
        // The core joins the system folder and its names with "/".
        const SystemFile &asked = c.files.front();
        const std::string path = system + "/" + asked.path;
        const uint32_t crc = cx::lib::crc32Update(0, asked.bytes.data(), asked.bytes.size());
        const cx::lib::BiosInfo info = cx::lib::classifyBios(path, asked.bytes.size(), crc);
        const cx::lib::BiosUse use = cx::lib::biosUse(info, path, asked.bytes.size(), system);
        EXPECT_EQ(use.read, c.read) << use.reason;

        std::vector<std::string> args = {"--system", system};
        for (const std::string &option : c.options)
            args.insert(args.end(), {"--option", option});
        args.push_back(c.noContent ? std::string("--no-content") : kHomebrew + "/jag_ball.j64");
        const toolrun::Output run = toolrun::Run(testpaths::kCorerun, args);
        // The core's line for the file it took.
        const std::string line = info.role == cx::lib::CdBios
                                     ? "LOG INFO [CD-BIOS] using external " + path + " ("
                                     : "LOG INFO [BOOT] external cart boot ROM " + path + ": ";
        EXPECT_EQ(!run.Starting(line).empty(), use.read) << use.reason << "\n" << run.ErrText();
        EXPECT_TRUE(run.Has(c.loads ? "load ok" : "load failed"));
    }

    int runs = 0;
};

TEST_F(BiosUseRuns, CartridgeBootRoms)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    const SearchCase cases[] = {
        {"boot.rom in a listed sub-folder", {{"Atari - Jaguar/boot.rom", BootRom()}}, {}, false, true, true},
        {"jagboot_m.rom with Model M", {{"jagboot_m.rom", BootRom()}}, {"corvane_bios_type=m"}, false, true, true},
        // Model M needs its file, which the core never looks for below the
        // system folder.
        {"jagboot_m.rom in a sub-folder with Model M",
         {{"jaguar/jagboot_m.rom", BootRom()}},
         {"corvane_bios_type=m"},
         false,
         false,
         false},
        {"boot0.rom one byte too long", {{"boot0.rom", BootRom(131073)}}, {}, false, false, true},
        {"a boot ROM name in other letter case", {{"JAGBOOT.ROM", BootRom()}}, {}, false, false, true},
    };
    for (const SearchCase &c : cases)
        Check(c);
}

TEST_F(BiosUseRuns, CdBiosWithoutContent)
{
    // The CD BIOS is entered through the cartridge boot ROM beside it.
    const SearchCase cases[] = {
        {"jagcd.bin beside jagboot.rom", {{"jagcd.bin", CdBios()}, {"jagboot.rom", BootRom()}}, {}, true, true, true},
        {"jagcd.bin in the jaguarcd sub-folder",
         {{"jaguarcd/jagcd.bin", CdBios()}, {"jagboot.rom", BootRom()}},
         {},
         true,
         true,
         true},
        {"a CD BIOS name in other letter case",
         {{"JAGCD.BIN", CdBios()}, {"jagboot.rom", BootRom()}},
         {},
         true,
         false,
         false},
    };
    for (const SearchCase &c : cases)
        Check(c);
}

}  // namespace
