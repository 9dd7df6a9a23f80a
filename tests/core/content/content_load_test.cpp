// retro_load_game through the scripted front-end: what it tells and asks the
// front-end, how it classifies content, how it decides and stages the boot,
// and that every failure leaves nothing behind.
#include "content/boot_config.h"
#include "content/bootrom_stage.h"
#include "tests/support/content_helpers.h"
#include "libretro/cx_frontend_ext.h"
#include "machine/dac.h"
#include "debug/gdbstub.h"
#include "tests/support/gdb_client.h"
#include "cd/disc_control.h"
#include "machine/eeprom.h"
#include "cd/jagcd_cart.h"
#include "cartridges/jaggd.h"
#include "cartridges/jaggd_fs.h"
#include "tests/support/libretro_fixture.h"
#include "libretro/libretro_load.h"
#include "content/titledb.h"
#include "content/titlehook.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace libretrotest;
using namespace machinetest;
using content_test::CartImage;
using content_test::Format;
using content_test::kCartEntry;
using content_test::PutBE16;
using content_test::PutBE32;

namespace {


// A $601B executable: 8 bytes of code (BRA to itself, NOPs) and 4 bytes of
// data, loaded at `load`.
std::vector<uint8_t> AbsProgram(uint32_t load = 0x4000)
{
    // The header takes 0x24 bytes and is followed by the 8 code bytes and the 4 data bytes. Offset
    // 2 holds the code size, offset 6 the data size and offset 0x16 the load address. The data
    // long therefore lands at load + 8; for a load at 0x5000 it is at 0x5008.
    std::vector<uint8_t> b(0x24 + 12, 0);
    PutBE16(b, 0, 0x601B);
    PutBE32(b, 0x02, 8);
    PutBE32(b, 0x06, 4);
    PutBE32(b, 0x16, load);
    const uint16_t code[4] = {0x60FE, 0x4E71, 0x4E71, 0x4E71};
    for (int i = 0; i < 4; i++)
        PutBE16(b, 0x24 + 2 * i, code[i]);
    PutBE32(b, 0x2C, 0x12345678);
    return b;
}

// A synthetic 128 KB boot ROM: its first 8 bytes are the SP and PC the
// console starts with.
std::vector<uint8_t> BootRom(uint32_t sp, uint32_t pc, size_t size = 0x20000)
{
    // The default size of 0x20000 is 131072 bytes, the only size the boot ROM search accepts. The
    // branch-to-self at offset 8 gives the staged ROM code that stays in one place.
    std::vector<uint8_t> b(size, 0);
    PutBE32(b, 0, sp);
    PutBE32(b, 4, pc);
    PutBE16(b, 8, 0x60FE);
    return b;
}

// One front-end event as the extension handler recorded it. hasText keeps a null text pointer
// apart from an empty string, because text alone stores both as "".
struct LoadEvent
{
    int32_t kind, value;
    uint32_t a, b;
    bool hasText;
    std::string text;
};

// The allocator the tests inject: fails the sizes selected below.
size_t failFrameBytesAtLeast = 0;  // 0: never
// FailingCalloc reads these two globals on every call, and SetUp resets both so one test's
// failures do not leak into the next.
bool failSampleBuffer = false;

// A request for exactly DAC_SAMPLE_BUFFER_BYTES is decided only by failSampleBuffer. Any other
// size fails once a threshold is set and the request reaches it. A threshold of 1 therefore
// refuses every allocation except the sample buffer. With a threshold of frame1x * 4, a 2x frame
// (four times the 1x bytes) is refused but a 1x frame is not.
void *FailingCalloc(size_t count, size_t size)
{
    const size_t bytes = count * size;
    if (bytes == DAC_SAMPLE_BUFFER_BYTES ? failSampleBuffer : (failFrameBytesAtLeast && bytes >= failFrameBytesAtLeast))
        return nullptr;
    return calloc(count, size);
}

class LoadTest : public LibretroTest
{
protected:
    // These globals live at namespace scope and outlive each test, so they are cleared before
    // every test body runs.
    void SetUp() override
    {
        LibretroTest::SetUp();
        failFrameBytesAtLeast = 0;
        failSampleBuffer = false;
        titleHookApplyCalls = 0;
        explainUpdateCalls = 0;
    }

    // The real allocator is put back before the base teardown so later tests never inherit
    // FailingCalloc.
    void TearDown() override
    {
        cx_buffer_calloc = calloc;
        LibretroTest::TearDown();
    }

    // Parent folders are created first, and the file is truncated, so rewriting a path replaces
    // its old bytes completely.
    void Write(const std::string &path, const std::vector<uint8_t> &bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
    }

    // A boot ROM file below the system folder.
    void PutBootRom(const std::string &relative, uint32_t sp, uint32_t pc, size_t size = 0x20000)
    {
        Write(fe.systemDir + "/" + relative, BootRom(sp, pc, size));
    }

    // An empty vector passes a null data pointer with size 0, which makes the load path-only. A
    // null path together with empty bytes passes neither.
    bool Load(const char *path, const std::vector<uint8_t> &bytes)
    {
        info = {path, bytes.empty() ? nullptr : bytes.data(), bytes.size(), nullptr};
        return retro_load_game(&info);
    }

    // The private protocol: participation (with the boot services when
    // `boot`), the role-1 file, the boot target and a record of the events.
    void UseExtension(bool boot, const std::string &cartRom = "", int32_t bootTarget = 0)
    {
        // PARTICIPATE is always offered; BOOT is added only on request. The handlers below are
        // registered once.
        extFlags = CX_EXT_CAP_PARTICIPATE | (boot ? CX_EXT_CAP_BOOT : 0);
        extCartRom = cartRom;
        extBootTarget = bootTarget;
        // Each lambda reads the members through `this` when it is called. A test can therefore
        // change extCartRom or extBootTarget after loading and the next query gets the new answer
        // without registering again.
        fe.Handle(CX_ENV_HANDSHAKE, [this](void *data) {
            static_cast<CXExtHandshake *>(data)->flags = extFlags;
            return true;
        });
        fe.Handle(CX_ENV_BIOS_PATH, [this](void *data) {
            auto *q = static_cast<CXExtBiosPathQuery *>(data);
            // Only the cartridge role gets a path, and only when one is set. Every other role, and
            // an empty extCartRom, is answered with null.
            q->path = q->role == CX_BIOS_ROLE_CART && !extCartRom.empty() ? extCartRom.c_str() : nullptr;
            return true;
        });
        fe.Handle(CX_ENV_BOOT_TARGET, [this](void *data) {
            *static_cast<int32_t *>(data) = extBootTarget;
            return true;
        });
        fe.Handle(CX_ENV_EVENT, [this](void *data) {
            const auto *e = static_cast<const CXExtEvent *>(data);
            // The text is copied into the record, and hasText notes whether it was null.
            events.push_back({e->kind, e->value, e->a, e->b, e->text != nullptr, e->text ? e->text : ""});
            return true;
        });
    }

    uint32_t PC() { return m68k_get_reg(nullptr, 16); }
    uint32_t SP() { return m68k_get_reg(nullptr, 15); }

    // Everything a failed load must leave behind.
    void ExpectNothingLoaded(const char *what)
    {
        EXPECT_EQ(videoBuffer, nullptr) << what;
        EXPECT_EQ(sampleBuffer, nullptr) << what;
        EXPECT_EQ(screenBuffer, nullptr) << what;
        EXPECT_EQ(TitleDBContentCRC(), 0u) << what;
        EXPECT_EQ(content_loaded, 0) << what;
        EXPECT_EQ(jaguar_cd_mode, 0) << what;
    }

    // Kept as a member so the pointers built by Load stay in one place between calls.
    struct retro_game_info info = {};
    uint32_t extFlags = 0;
    std::string extCartRom;
    int32_t extBootTarget = 0;
    std::vector<LoadEvent> events;
};

// ---------------------------------------------------------------------------
// What the front-end is told

TEST_F(LoadTest, RefusedPixelFormatStopsBeforeAnythingElse)
{
    // The 2x option is set so that a load which got far enough to read options would show it;
    // shadowHiresN staying at 1 proves it never got there.
    fe.Refuse(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT);
    fe.SetVariable("corvane_internal_resolution", "2x");
    Start();
    // Recorded before the clear only to label the failure message.
    const size_t from = fe.commands.size();
    fe.ClearRecords();
    const std::vector<uint8_t> cart = CartImage();
    EXPECT_FALSE(Load("/games/cart.j64", cart));

    // The core sends exactly these three commands in this order and stops at the refused pixel
    // format, before any option read or memory map.
    EXPECT_EQ(CommandsSince(0), (std::vector<unsigned>{RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS,
                                                       RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS,
                                                       RETRO_ENVIRONMENT_SET_PIXEL_FORMAT}))
        << "started from " << from;
    EXPECT_EQ(checkVariablesCalls, 0u);
    // gtest builds the streamed message only when the check fails, so logs[0] is read only when
    // the log list is not empty.
    EXPECT_TRUE(fe.logs.empty()) << "the title database was consulted: " << fe.logs[0].text;
    EXPECT_EQ(TitleDBContentCRC(), 0u);
    ExpectNothingLoaded("refused pixel format");
    EXPECT_EQ(shadowHiresN, 1);
}

// 136 descriptors come from 8 ports × 16 pad buttons plus 2 ports × 4 analog axes: 128 + 8.
TEST_F(LoadTest, InputDescriptorsCoverEightPadsAndTwoAnalogPorts)
{
    Start();
    ASSERT_TRUE(Load("/games/cart.j64", CartImage()));
    ASSERT_EQ(fe.inputDescriptors.size(), 136u);

    static const char *const kPad[16] = {"D-Pad Left", "D-Pad Up", "D-Pad Down", "D-Pad Right", "B",        "A",
                                         "Numpad 0",   "C",        "Numpad 1",   "Numpad 3",    "Numpad 5", "Numpad 2",
                                         "Numpad 4",   "Numpad 6", "Pause",      "Option"};
    // Parallel to kPad: entry b gives the joypad id expected for the button named kPad[b].
    static const unsigned kPadIds[16] = {6, 4, 5, 7, 0, 8, 9, 1, 10, 12, 14, 11, 13, 15, 2, 3};
    size_t i = 0;
    for (unsigned port = 0; port < 8; port++) {
        for (int b = 0; b < 16; b++, i++) {
            const retro_input_descriptor &d = fe.inputDescriptors[i];
            EXPECT_EQ(d.port, port);
            EXPECT_EQ(d.device, (unsigned)RETRO_DEVICE_JOYPAD);
            EXPECT_EQ(d.index, 0u);
            EXPECT_EQ(d.id, kPadIds[b]) << kPad[b];
            EXPECT_STREQ(d.description, kPad[b]);
        }
        // Only ports 0 and 1 carry analog descriptors, and they follow that port's 16 buttons
        // directly.
        if (port >= 2)
            continue;
        static const char *const kAnalog[4] = {"Left Analog X", "Left Analog Y", "Right Analog X", "Right Analog Y"};
        for (unsigned a = 0; a < 4; a++, i++) {
            const retro_input_descriptor &d = fe.inputDescriptors[i];
            EXPECT_EQ(d.port, port);
            EXPECT_EQ(d.device, (unsigned)RETRO_DEVICE_ANALOG);
            // a / 2 picks the stick (0, 0, 1, 1) and a % 2 picks the axis (0 = X, 1 = Y), matching
            // the order of kAnalog.
            EXPECT_EQ(d.index, a / 2);
            EXPECT_EQ(d.id, a % 2);
            EXPECT_STREQ(d.description, kAnalog[a]);
        }
    }
    EXPECT_EQ(fe.serializationQuirks, 0u);
    EXPECT_EQ(fe.pixelFormat, (int)RETRO_PIXEL_FORMAT_XRGB8888);
}

// nvm_initialized is set beforehand so its reset to 0 shows the load clears it.
TEST_F(LoadTest, CartridgeLoadPublishesRamAndStartsAtItsEntry)
{
    Start();
    const std::vector<uint8_t> cart = CartImage();
    nvm_initialized = 1;
    ASSERT_TRUE(Load("/games/cart.j64", cart));

    ASSERT_EQ(fe.memoryMaps.size(), 1u);
    const fakefe::MemoryDescriptor &m = fe.memoryMaps[0];
    EXPECT_EQ(m.flags, 6u);
    EXPECT_EQ(m.ptr, jaguarMainRAM);
    EXPECT_EQ(m.offset + m.start + m.select + m.disconnect, 0u);
    EXPECT_EQ(m.len, 0x200000u);
    EXPECT_EQ(m.addrspace, "RAM");
    // The memory map is the last command apart from the option visibility
    // update that follows it (option reads and visibility calls).
    std::vector<unsigned> tail = fe.commands;
    // The option-visibility update that follows the memory map is made of display and variable
    // commands. Dropping them from the end leaves the memory map last. The size check below then
    // proves at least one was dropped, so the update did happen.
    while (!tail.empty() && (tail.back() == (unsigned)RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY ||
                             tail.back() == (unsigned)RETRO_ENVIRONMENT_GET_VARIABLE))
        tail.pop_back();
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(tail.back(), (unsigned)RETRO_ENVIRONMENT_SET_MEMORY_MAPS);
    EXPECT_LT(tail.size(), fe.commands.size()) << "the cartridge load hides the CD-only options";

    EXPECT_EQ(content_loaded, 1);
    EXPECT_EQ(no_game_active, 0);
    EXPECT_EQ(save_data_needs_unpack, 1);
    EXPECT_EQ(checkVariablesCalls, 1u);
    EXPECT_EQ(explainUpdateCalls, 1u);
    EXPECT_EQ(nvm_initialized, 0) << "the Memory Track BIOS starts over";
    EXPECT_EQ(titleHookApplyCalls, 1u);
    EXPECT_EQ(TitleDBContentCRC(), content_test::ZlibCrc(cart));
    EXPECT_NE(fe.FindLog(Format("[titledb] no per-title entry for CRC32 $%08X", content_test::ZlibCrc(cart)),
                         RETRO_LOG_INFO),
              nullptr);
    EXPECT_NE(fe.FindLog("[Corvane] build: v3.13.1 unknown", RETRO_LOG_INFO), nullptr);
    // The load wires the save-dirty callbacks to the pack and mark functions.
    EXPECT_EQ(eeprom_dirty_cb, eeprom_pack_save_buf);
    EXPECT_EQ(mt_dirty_cb, mt_mark_save_dirty);

    // The high-level boot: no boot ROM, straight into the cartridge.
    EXPECT_EQ(cxs.useBootRom, 0);
    EXPECT_EQ(bootConfig.strategy, &cd_boot_strategy_cart);
    EXPECT_EQ(jaguarCartInserted, 1);
    EXPECT_EQ(PC(), kCartEntry);
    EXPECT_EQ(SP(), 0x4000u);

    // A black 320 x 240 frame handed to the machine.
    EXPECT_EQ(game_width, 320u);
    EXPECT_EQ(game_height, 240u);
    EXPECT_EQ(screenBuffer, videoBuffer);
    EXPECT_EQ(screenPitch, 320u);
    // A stride of 4099 samples pixels spread over many rows and columns without reading all of
    // them.
    for (uint32_t i = 0; i < video_buffer_alloc_pixels; i += 4099)
        ASSERT_EQ(videoBuffer[i], 0xFF000000u) << i;
}

TEST_F(LoadTest, DiskControlRegistration)
{
    // Each row sets how the front-end answers the version query and the two registration commands.
    // It then gives the command number the front-end should record and the log line expected.
    struct Case
    {
        const char *name;
        bool refuseVersion;
        unsigned version;
        bool refuseExt, refuseLegacy;
        unsigned expectCommand;  // 0: none
        int level;
        const char *log;
    };
    // A version of 0, an unanswered version query or a refused ext command each fall back to the
    // legacy interface. Only refusing both leaves no interface and gives a warning.
    const Case cases[] = {
        {"ext", false, 1, false, false, 58, RETRO_LOG_INFO, "[CD] disk control: ext interface v1 registered"},
        {"version 0", false, 0, false, false, 13, RETRO_LOG_INFO,
         "[CD] disk control: legacy interface registered (no ext support)"},
        {"no version", true, 1, false, false, 13, RETRO_LOG_INFO,
         "[CD] disk control: legacy interface registered (no ext support)"},
        {"ext refused", false, 2, true, false, 13, RETRO_LOG_INFO,
         "[CD] disk control: legacy interface registered (no ext support)"},
        {"both refused", false, 1, true, true, 0, RETRO_LOG_WARN,
         "[CD] disk control: frontend accepted neither interface -- inserting a disc after launch will not be "
         "possible"},
    };
    Start();
    for (const Case &c : cases) {
        fe.diskControlVersion = c.version;
        c.refuseVersion ? fe.Refuse(RETRO_ENVIRONMENT_GET_DISK_CONTROL_INTERFACE_VERSION)
                        : fe.Accept(RETRO_ENVIRONMENT_GET_DISK_CONTROL_INTERFACE_VERSION);
        c.refuseExt ? fe.Refuse(RETRO_ENVIRONMENT_SET_DISK_CONTROL_EXT_INTERFACE)
                    : fe.Accept(RETRO_ENVIRONMENT_SET_DISK_CONTROL_EXT_INTERFACE);
        c.refuseLegacy ? fe.Refuse(RETRO_ENVIRONMENT_SET_DISK_CONTROL_INTERFACE)
                       : fe.Accept(RETRO_ENVIRONMENT_SET_DISK_CONTROL_INTERFACE);
        fe.ClearRecords();
        // Cleared per row so a row expecting 0 is not satisfied by the previous row's value.
        fe.diskControlCommand = 0;
        // The cartridge loads in every row; registration failure only loses disc insertion later.
        EXPECT_TRUE(Load("/games/cart.j64", CartImage())) << c.name << ": loading goes on either way";
        EXPECT_EQ(fe.diskControlCommand, c.expectCommand) << c.name;
        EXPECT_NE(fe.FindLog(c.log, c.level), nullptr) << c.name;
        retro_unload_game();
    }
}

// ---------------------------------------------------------------------------
// Classification

TEST_F(LoadTest, DiscExtensionsGoToTheDiscPathWhateverTheirCase)
{
    // A path counts as a disc only by the extension of its last component, in any letter case.
    // "game.cue.j64" ends in .j64, "cue" has no extension, and a folder named ".cue" does not
    // count.
    struct Case
    {
        const char *path;
        bool disc;
    };
    const Case cases[] = {
        {"/games/GAME.CUE", true}, {"/games/game.Cdi", true},    {"/games/game.chd", true},
        {"/games/game.iso", true}, {"/games/game.bin", false},   {"/games/game.cue.j64", false},
        {"/games/cue", false},     {"/games.cue/game.j64", false},
    };
    Start();
    const std::vector<uint8_t> cart = CartImage();
    for (const Case &c : cases) {
        fe.ClearRecords();
        const bool loaded = Load(c.path, cart);
        // Whether the disc path was tried is read from its log line, since the load result alone
        // cannot tell a disc failure from a rejected cartridge.
        const bool triedDisc = fe.FindLog(std::string("[CD] Opening disc image: ") + c.path) != nullptr;
        EXPECT_EQ(triedDisc, c.disc) << c.path;
        // The disc files do not exist: the load fails cleanly.
        EXPECT_EQ(loaded, !c.disc) << c.path;
        if (c.disc)
            ExpectNothingLoaded(c.path);
        else
            retro_unload_game();
    }
}

// With no data block the core reads the file at the path. PC starts at the load address and SP at
// 0x200000, the main RAM length published in the memory map.
TEST_F(LoadTest, PathOnlyContentIsReadFromItsFile)
{
    Start();
    const std::string path = fe.saveDir + "/program.abs";
    const std::vector<uint8_t> program = AbsProgram(0x5000);
    Write(path, program);
    info = {path.c_str(), nullptr, 0, nullptr};
    ASSERT_TRUE(retro_load_game(&info));
    EXPECT_EQ(PC(), 0x5000u);
    EXPECT_EQ(SP(), 0x200000u);
    EXPECT_EQ(RamWord(0x5000), 0x60FE);
    EXPECT_EQ(RamLong(0x5008), 0x12345678u);
    EXPECT_EQ(TitleDBContentCRC(), 0u) << "only a data block gives the content key";
}

// All three cases end in the same two error logs, with the machine shut down, no frames from
// retro_run and a harmless unload.
TEST_F(LoadTest, UnusableContentFailsAndLeavesNothingBehind)
{
    struct Case
    {
        const char *name;
        const char *path;
        std::vector<uint8_t> bytes;
    };
    // A JAG-tagged executable (format 2) that would load above main RAM.
    std::vector<uint8_t> aboveRam(0x40, 0);
    // A 0x601A header tagged "JAG" at 0x1C, with format word 2 at 0x20 and load address 0x300000
    // at 0x22. That address lies beyond the 0x200000 bytes of main RAM.
    PutBE16(aboveRam, 0, 0x601A);
    aboveRam[0x1C] = 'J', aboveRam[0x1D] = 'A', aboveRam[0x1E] = 'G';
    PutBE16(aboveRam, 0x20, 2);
    PutBE32(aboveRam, 0x22, 0x300000);
    const Case cases[] = {
        {"executable above RAM", "/games/x.jag", aboveRam},
        {"missing file", "/nonexistent/x.j64", {}},
        {"no path, no data", nullptr, {}},
    };
    Start();
    for (const Case &c : cases) {
        fe.ClearRecords();
        EXPECT_FALSE(Load(c.path, c.bytes)) << c.name;
        EXPECT_NE(fe.FindLog("[CART] JaguarLoadFile rejected the content", RETRO_LOG_ERROR), nullptr) << c.name;
        EXPECT_NE(fe.FindLog("[Corvane] unsupported or invalid content format", RETRO_LOG_ERROR), nullptr) << c.name;
        ExpectNothingLoaded(c.name);
        EXPECT_EQ(emulation_initialized, 0) << c.name << ": the machine was shut down again";
        // A front-end may still run a field or unload: both are harmless.
        fe.frames.clear();
        retro_run();
        EXPECT_TRUE(fe.frames.empty()) << c.name;
        retro_unload_game();
    }
    // The core is still usable.
    EXPECT_TRUE(Load("/games/cart.j64", CartImage()));
}

// An executable is loaded by the strategy (and again after its reset), then
// once more after the loader's own reset, all before byte hooks run. A
// content CRC of a known bad dump makes every load say so.
std::vector<uint32_t> hookCallsAtBadDumpWarning;

// Runs after each front-end callback returns. When the newest log is a WARN naming a known bad
// dump, it records how many title hooks had been applied by then. It keeps at most 16 entries.
void NoteBadDumpWarning(void)
{
    fakefe::FakeFrontend *fe = fakefe::FakeFrontend::Current();
    if (!fe->logs.empty() && fe->logs.back().text.find("known bad dump") != std::string::npos &&
        hookCallsAtBadDumpWarning.size() < 16 && fe->logs.back().level == RETRO_LOG_WARN)
        hookCallsAtBadDumpWarning.push_back(titleHookApplyCalls);
}

TEST_F(LoadTest, ExecutableIsLoadedAgainAfterTheResetBeforeHooks)
{
    std::vector<uint8_t> program = AbsProgram();
    // The data long at 0x2C is given over to ForgeCrc32. The RAM check below therefore reads the
    // expected value back from the program instead of assuming 0x12345678.
    content_test::ForgeCrc32(program, 0x2C, 0x0FDCEB66);  // Brutal Sports Football, bad dump
    hookCallsAtBadDumpWarning.clear();
    fe.onCallbackLeave = NoteBadDumpWarning;
    Start();
    ASSERT_TRUE(Load("/games/program.abs", program));
    // Detached at once so later callbacks in other tests are not observed.
    fe.onCallbackLeave = nullptr;

    // Three warnings, one for each load of the executable, all seen while titleHookApplyCalls was
    // still 0; the hooks are applied once, afterwards.
    EXPECT_EQ(hookCallsAtBadDumpWarning, (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(titleHookApplyCalls, 1u);
    EXPECT_EQ(jaguarCartInserted, 0);
    EXPECT_EQ(PC(), 0x4000u);
    EXPECT_EQ(RamWord(0x4000), 0x60FE);
    EXPECT_EQ(RamLong(0x4008), GetBE32(program.data() + 0x2C));
}

// ---------------------------------------------------------------------------
// Boot decision and boot ROM staging

TEST_F(LoadTest, GpuOnlyCartridgeNamePicksTheBootRom)
{
    // Every row logs the GPU-only message, whether or not a boot ROM is then found. A name ending
    // in _M or _m, also after a backslash path, selects the Model-M ROM when the option is "k" or
    // unset. "custom" ignores the name, _K asks for the absent Series K file, and no path has no
    // name to read.
    struct Case
    {
        const char *name;
        const char *path;
        const char *biosType;  // NULL: option not set
        bool loads;
        uint32_t pc;  // of the staged boot ROM when it loads
    };
    // Only jagboot_m.rom (PC $E00100) is there at first.
    const Case cases[] = {
        {"M with option at k", "/games/title_M.j64", "k", true, 0xE00100},
        {"lower-case m, option unset", "/games/title_m.j64", nullptr, true, 0xE00100},
        {"backslash path", "C:\\games\\title_M.j64", "k", true, 0xE00100},
        {"option custom ignores the name", "/games/title_M.j64", "custom", false, 0},
        {"K asks for Series K", "/games/title_K.j64", "k", false, 0},
        {"six letters CX..", "/games/CX.j64", "k", false, 0},
        {"no path", nullptr, "k", false, 0},
    };
    // Only the Model-M file exists at first, so any case needing another ROM fails.
    PutBootRom(CART_BOOT_ROM_MODEL_M_NAME, 0x1000, 0xE00100);
    Start();
    // The true argument makes an image the core treats as GPU-only, which needs a boot ROM.
    const std::vector<uint8_t> cart = CartImage(true);
    for (const Case &c : cases) {
        fe.ClearRecords();
        if (c.biosType)
            fe.SetVariable("corvane_bios_type", c.biosType);
        else
            fe.ClearVariable("corvane_bios_type");
        // A failure here must come from the missing boot ROM: the format error must not appear,
        // and nothing may stay loaded.
        EXPECT_EQ(Load(c.path, cart), c.loads) << c.name;
        EXPECT_NE(fe.FindLog("[BOOT] GPU-only cart -- real boot ROM enabled (jagcrypt)", RETRO_LOG_INFO), nullptr)
            << c.name;
        if (c.loads) {
            EXPECT_EQ(cxs.useBootRom, 1) << c.name;
            EXPECT_EQ(cxs.cartBootRomType, 1u) << c.name;
            EXPECT_EQ(PC(), c.pc) << c.name;
            EXPECT_EQ(SP(), 0x1000u) << c.name;
            // The value stored in RAM at 8 is compared as a whole, as the test's message says.
            EXPECT_EQ(RamLong(8), 0x00E005DCu) << c.name << ": vectors point into the boot ROM";
            EXPECT_NE(fe.FindLog("[BOOT] using external Model-M boot ROM " + fe.systemDir + "/jagboot_m.rom"), nullptr)
                << c.name;
            retro_unload_game();
        } else {
            EXPECT_NE(fe.FindLog("[BOOT] this content needs the console's cartridge boot ROM and none was found -- "
                                 "put jagboot.rom (131072 bytes) in the system directory",
                                 RETRO_LOG_ERROR),
                      nullptr)
                << c.name;
            EXPECT_EQ(fe.FindLog("[Corvane] unsupported or invalid content format"), nullptr) << c.name;
            ExpectNothingLoaded(c.name);
            EXPECT_EQ(emulation_initialized, 0) << c.name;
        }
    }
}

// A present jagboot.rom does not satisfy a _M title, and the error names jagboot_m.rom rather than
// the default file.
TEST_F(LoadTest, ModelMWithoutItsFileNamesIt)
{
    PutBootRom("jagboot.rom", 0x1000, 0xE00100);  // Series K is not enough
    Start();
    EXPECT_FALSE(Load("/games/title_M.j64", CartImage(true)));
    EXPECT_NE(fe.FindLog("[BOOT] this content needs the console's cartridge boot ROM and none was found -- put "
                         "jagboot_m.rom (131072 bytes) in the system directory",
                         RETRO_LOG_ERROR),
              nullptr);
}

// The search walks the name list first and, for each name, the folders in order: the system
// folder, then "Atari - Jaguar", then "jaguar". Files not exactly 0x20000 bytes are skipped.
// Matching is case-sensitive, so "JAGBOOT.ROM" and a "Jaguar" folder find nothing.
TEST_F(LoadTest, CustomListIsSearchedNameByNameThenFolderByFolder)
{
    struct Placed
    {
        const char *relative;
        uint32_t pc;
        size_t size;
    };
    struct Case
    {
        const char *name;
        std::vector<Placed> files;
        uint32_t pc;  // 0: nothing accepted
        const char *foundRelative;
    };
    // The only size accepted; ok + 1 shows that one extra byte is enough to reject a file.
    const size_t ok = 0x20000;
    const Case cases[] = {
        {"earlier name wins over a nearer folder",
         {{"boot.rom", 0xE00200, ok}, {"jaguar/jagboot.rom", 0xE00100, ok}}, 0xE00100, "jaguar/jagboot.rom"},
        {"system folder before its subfolders",
         {{"Atari - Jaguar/boot.rom", 0xE00300, ok}, {"boot.rom", 0xE00200, ok}}, 0xE00200, "boot.rom"},
        {"Atari - Jaguar before jaguar",
         {{"jaguar/boot0.rom", 0xE00400, ok}, {"Atari - Jaguar/boot0.rom", 0xE00300, ok}}, 0xE00300,
         "Atari - Jaguar/boot0.rom"},
        {"a wrong size is passed over",
         {{"jagboot.rom", 0xE00100, ok + 1}, {"boot0.rom", 0xE00500, ok}}, 0xE00500, "boot0.rom"},
        {"the last name, in a subfolder",
         {{"Atari - Jaguar/[BIOS] Atari Jaguar Stubulator '93 (World).j64", 0xE00600, ok}}, 0xE00600,
         "Atari - Jaguar/[BIOS] Atari Jaguar Stubulator '93 (World).j64"},
        {"names are case-sensitive", {{"JAGBOOT.ROM", 0xE00100, ok}, {"Jaguar/boot.rom", 0xE00200, ok}}, 0, nullptr},
    };
    for (const Case &c : cases) {
        std::error_code ec;
        // The system folder is wiped per case so files placed by earlier cases cannot be found.
        std::filesystem::remove_all(fe.systemDir, ec);
        std::filesystem::create_directories(fe.systemDir);
        for (const Placed &p : c.files)
            PutBootRom(p.relative, 0x2000, p.pc, p.size);
        // The core is shut down and started again with the handlers already registered, so each
        // case begins fresh with the extension active but without boot capability.
        retro_deinit();
        events.clear();
        UseExtension(false);
        Start();
        const bool loaded = Load("/games/game.j64", CartImage(true));
        EXPECT_EQ(loaded, c.pc != 0) << c.name;
        if (!loaded)
            continue;
        EXPECT_EQ(PC(), c.pc) << c.name;
        const std::string path = fe.systemDir + "/" + c.foundRelative;
        EXPECT_STREQ(last_bios_path, path.c_str()) << c.name;
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].kind, CX_EVENT_BIOS_IN_USE) << c.name;
        EXPECT_EQ(events[0].value, CX_BIOS_ROLE_CART) << c.name;
        // The CRC is compared against a freshly built ROM of default size, which matches the found
        // file because only files of exactly that size are accepted.
        EXPECT_EQ(events[0].a, content_test::ZlibCrc(BootRom(0x2000, c.pc))) << c.name;
        EXPECT_EQ(events[0].b, (uint32_t)CX_BIOS_SOURCE_SYSTEM_DIR) << c.name;
        EXPECT_EQ(events[0].text, path) << c.name;
        retro_unload_game();
    }
}

// A usable front-end path is used without searching. A file of 0x1FFFF bytes, one byte short, is
// reported as unusable, and the system-folder search then supplies the ROM.
TEST_F(LoadTest, FrontEndBootRomWinsAndAnUnusableOneFallsBackToTheSearch)
{
    PutBootRom("jagboot.rom", 0x2000, 0xE00100);
    const std::string good = fe.saveDir + "/chosen.rom";
    const std::string bad = fe.saveDir + "/short.rom";
    Write(good, BootRom(0x3000, 0xE00700));
    Write(bad, BootRom(0x3000, 0xE00700, 0x1FFFF));

    UseExtension(true, good);
    Start();
    ASSERT_TRUE(Load("/games/game.j64", CartImage(true)));
    EXPECT_EQ(PC(), 0xE00700u);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, CX_EVENT_BIOS_IN_USE);
    EXPECT_EQ(events[0].b, (uint32_t)CX_BIOS_SOURCE_FRONTEND);
    EXPECT_EQ(events[0].text, good);
    retro_unload_game();

    // Reassigning the member is enough: the BIOS path handler reads it at call time.
    extCartRom = bad;
    events.clear();
    fe.ClearRecords();
    ASSERT_TRUE(Load("/games/game.j64", CartImage(true)));
    EXPECT_EQ(PC(), 0xE00100u);
    EXPECT_NE(fe.FindLog("[BOOT] the frontend-selected cart boot ROM " + bad +
                             " is unusable (missing or not exactly 131072 bytes); using the usual search instead",
                         RETRO_LOG_WARN),
              nullptr);
    // The unusable event comes before the in-use event for the file the search found.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, CX_EVENT_BIOS_UNUSABLE);
    EXPECT_EQ(events[0].value, CX_BIOS_ROLE_CART);
    EXPECT_EQ(events[0].text, bad);
    EXPECT_EQ(events[1].kind, CX_EVENT_BIOS_IN_USE);
    EXPECT_EQ(events[1].b, (uint32_t)CX_BIOS_SOURCE_SYSTEM_DIR);
}

// Without a handshake answer the core sends no extension events, asks for no BIOS path and counts
// zero messages sent.
TEST_F(LoadTest, BootRomEventsOnlyWhileTheExtensionIsActive)
{
    PutBootRom("jagboot.rom", 0x2000, 0xE00100);
    Start();  // no handshake answer
    ASSERT_TRUE(Load("/games/game.j64", CartImage(true)));
    EXPECT_EQ(PC(), 0xE00100u);
    EXPECT_EQ(CXExtSentCount(), 0u);
    EXPECT_FALSE(fe.Saw(CX_ENV_EVENT));
    EXPECT_FALSE(fe.Saw(CX_ENV_BIOS_PATH));
}

TEST_F(LoadTest, MissingBootRomThatIsNotNeededStagesNothing)
{
    // The region is filled with 0xAA first, so the all-zero check below proves the load cleared it
    // instead of leaving old bytes.
    memset(jagMemSpace + JAG_BOOTROM_OFFSET, 0xAA, CART_BOOT_ROM_SIZE);  // left over from before
    // One byte over size makes the only candidate unusable; an ordinary cartridge does not need a
    // ROM, so this is logged once at INFO level with no event.
    PutBootRom("jagboot.rom", 0x2000, 0xE00100, 0x20001);              // unusable
    UseExtension(true);
    Start();
    ASSERT_TRUE(Load("/games/cart.j64", CartImage()));
    EXPECT_EQ(fe.CountLogs("[BOOT] no cart boot ROM file found"), 1u);
    EXPECT_EQ(fe.FindLog("[BOOT] no cart boot ROM file found")->level, RETRO_LOG_INFO);
    for (uint32_t i = 0; i < CART_BOOT_ROM_SIZE; i++)
        ASSERT_EQ(jagMemSpace[JAG_BOOTROM_OFFSET + i], 0) << i;
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(PC(), kCartEntry);
}

// A GPU-only image with no ROM anywhere sends one unusable event for the cartridge role and leaves
// nothing loaded.
TEST_F(LoadTest, NeededBootRomMissingFailsWithEventSeven)
{
    UseExtension(true);
    Start();
    EXPECT_FALSE(Load("/games/game.j64", CartImage(true)));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, CX_EVENT_BIOS_UNUSABLE);
    EXPECT_EQ(events[0].value, CX_BIOS_ROLE_CART);
    ExpectNothingLoaded("needed boot ROM missing");
}

TEST_F(LoadTest, NoContentBootTargets)
{
    // Boot target 1 with a boot ROM: the empty slot.
    PutBootRom("jagboot.rom", 0x2000, 0xE00100);
    // Boot target 1 with no content runs the cartridge boot ROM with the slot empty. The strategy
    // is none and no game is active, yet the cart flag is set and the ROM CRC is 0.
    UseExtension(true, "", 1);
    Start();
    ASSERT_TRUE(retro_load_game(nullptr));
    EXPECT_NE(fe.FindLog("[BOOT] no-content boot: cartridge boot ROM, empty slot (frontend request)", RETRO_LOG_INFO),
              nullptr);
    EXPECT_NE(fe.FindLog("[BOOT] Boot path: no cartridge (bare console boot)", RETRO_LOG_INFO), nullptr);
    EXPECT_EQ(bootConfig.strategy, &cd_boot_strategy_none);
    EXPECT_EQ(cxs.useBootRom, 1);
    EXPECT_EQ(no_game_active, 1);
    EXPECT_EQ(jaguarCartInserted, 1);
    EXPECT_EQ(jaguarMainROMCRC32, 0u);
    EXPECT_EQ(PC(), 0xE00100u);
    EXPECT_EQ(RamLong(0x100), 0x00E005DCu);
    retro_unload_game();

    // Without the boot ROM the empty-slot boot cannot start.
    std::filesystem::remove(fe.systemDir + "/jagboot.rom");
    fe.ClearRecords();
    EXPECT_FALSE(retro_load_game(nullptr));
    EXPECT_NE(fe.FindLog("[BOOT] this content needs the console's cartridge boot ROM", RETRO_LOG_ERROR), nullptr);
    ExpectNothingLoaded("empty slot without boot ROM");

    // Any other target asks for a CD BIOS, which cannot be staged.
    extBootTarget = 2;
    fe.ClearRecords();
    EXPECT_FALSE(retro_load_game(nullptr));
    EXPECT_NE(fe.FindLog("[BOOT] starting with no content needs the console's CD BIOS and none was found",
                         RETRO_LOG_ERROR),
              nullptr);
    ExpectNothingLoaded("CD BIOS boot");
}

// ---------------------------------------------------------------------------
// Load-time options, directories and buffers

TEST_F(LoadTest, DebugStubOptions)
{
    // Timeout: 5000 ends up at 3600, while -3, "off" and unset give 0. Port: 3333 and 2346 are
    // kept, while "0", 70000, "12x" and unset fall back to 2345.
    struct Case
    {
        const char *timeout;  // NULL: not set
        uint32_t seconds;
        const char *port;
        int32_t expectPort;
    };
    const Case cases[] = {
        {"5000", 3600, "3333", 3333}, {"-3", 0, "2346", 2346}, {"off", 0, "0", 2345},
        {nullptr, 0, "70000", 2345},  {"300", 300, "12x", 2345}, {"3600", 3600, nullptr, 2345},
    };
    // Every port the cases open is taken first, so each open fails.
    gdbclient::PortHolder held[3];
    // Every port a case can end on is held beforehand, so each open fails. The warning names the
    // chosen port, and the stub stays disabled and closed.
    const int ports[3] = {3333, 2346, 2345};
    for (int i = 0; i < 3; i++)
        held[i].Hold(ports[i], true);
    fe.SetVariable("corvane_gdb_stub", "enabled");
    fe.SetVariable("corvane_gdb_bind", "lan");
    Start();
    for (const Case &c : cases) {
        // Each row sets or clears both options before its load, so no value carries over from the
        // row before.
        c.timeout ? fe.SetVariable("corvane_gdb_halt_timeout", c.timeout) : fe.ClearVariable("corvane_gdb_halt_timeout");
        c.port ? fe.SetVariable("corvane_gdb_port", c.port) : fe.ClearVariable("corvane_gdb_port");
        fe.ClearRecords();
        ASSERT_TRUE(Load("/games/cart.j64", CartImage())) << "the stub's failure does not stop the load";
        EXPECT_EQ(gdb_stub_halt_timeout, c.seconds) << (c.timeout ? c.timeout : "unset");
        EXPECT_EQ(gdb_stub_port, c.expectPort) << (c.port ? c.port : "unset");
        EXPECT_NE(fe.FindLog(Format("[GDB] stub enabled but failed to open port %d -- disabled for this session",
                                    (int)c.expectPort),
                             RETRO_LOG_WARN),
                  nullptr);
        EXPECT_FALSE(gdb_stub_enabled);
        EXPECT_FALSE(gdb_stub_socket_open);
        // 1 is the bind mode the test expects for the "lan" setting.
        EXPECT_EQ(GDBSockGetBindMode(), 1);
        retro_unload_game();
    }
}

// A load over loaded content (as a front-end switching games does), or after
// a failed load, takes over the output buffers of the same size instead of
// allocating them again; the frame still starts black.
TEST_F(LoadTest, ReloadTakesOverTheOutputBuffersOfTheSameSize)
{
    // The first load's buffer addresses are kept, and marks are written into them, to show that a
    // later load reuses and clears them.
    Start();
    ASSERT_TRUE(Load("/games/cart.j64", CartImage()));
    uint32_t *const frame = videoBuffer;
    int16_t *const samples = sampleBuffer;
    frame[100] = 0x00123456u;
    samples[3] = 77;
    cx_buffer_calloc = FailingCalloc;
    // A threshold of 1 refuses every new frame buffer, so the second load can succeed only by
    // reusing the old one.
    failFrameBytesAtLeast = 1;  // any new frame buffer would be refused
    ASSERT_TRUE(Load("/games/cart.j64", CartImage()));
    EXPECT_EQ(videoBuffer, frame);
    EXPECT_EQ(sampleBuffer, samples);
    EXPECT_EQ(videoBuffer[100], 0xFF000000u);
    EXPECT_EQ(videoBuffer[video_buffer_alloc_pixels - 1], 0xFF000000u);
    EXPECT_EQ(sampleBuffer[3], 0);

    // The same executable above RAM as before, used to make one load fail in between.
    std::vector<uint8_t> aboveRam(0x40, 0);
    PutBE16(aboveRam, 0, 0x601A);
    aboveRam[0x1C] = 'J', aboveRam[0x1D] = 'A', aboveRam[0x1E] = 'G';
    PutBE16(aboveRam, 0x20, 2);
    PutBE32(aboveRam, 0x22, 0x300000);
    EXPECT_FALSE(Load("/games/x.jag", aboveRam));
    ExpectNothingLoaded("failed load");
    // The failed load cleared the public pointers, yet the next load still gets the same frame
    // buffer back.
    ASSERT_TRUE(Load("/games/cart.j64", CartImage())) << "the failed load's buffers serve the next";
    EXPECT_EQ(videoBuffer, frame);

    // A different size allocates anew (and the allocator is asked).
    cx_buffer_calloc = calloc;
    fe.SetVariable("corvane_internal_resolution", "2x");
    ASSERT_TRUE(Load("/games/cart.j64", CartImage()));
    EXPECT_EQ(video_buffer_alloc_pixels, 4 * CX_FRAME_PIXELS_1X);
    retro_unload_game();
}

TEST_F(LoadTest, InternalResolutionAndAllocationFailures)
{
    struct Case
    {
        const char *name;
        size_t failFrameAtLeast;
        bool failSamples;
        bool loads;
        uint32_t width;
    };
    // Bytes of a 1x frame: pixel count times 4 bytes per XRGB8888 pixel.
    const size_t frame1x = CX_FRAME_PIXELS_1X * 4;
    // A threshold of frame1x * 4 refuses only the 2x frame, and the core falls back to 320 wide.
    // frame1x refuses every frame and the load fails. A refused sample buffer fails without the 2x
    // warning.
    const Case cases[] = {
        {"2x", 0, false, true, 640},
        {"2x frame refused", frame1x * 4, false, true, 320},
        {"every frame refused", frame1x, false, false, 0},
        {"sample buffer refused", 0, true, false, 0},
    };
    fe.SetVariable("corvane_internal_resolution", "2x");
    Start();
    cx_buffer_calloc = FailingCalloc;
    for (const Case &c : cases) {
        failFrameBytesAtLeast = c.failFrameAtLeast;
        failSampleBuffer = c.failSamples;
        fe.ClearRecords();
        EXPECT_EQ(Load("/games/cart.j64", CartImage()), c.loads) << c.name;
        // FindLog's pointer is turned into a bool: the warning appears exactly when a frame
        // threshold is set.
        const bool warned = fe.FindLog("[HIRES] 2x framebuffer allocation failed; running at 1x", RETRO_LOG_WARN);
        EXPECT_EQ(warned, c.failFrameAtLeast != 0) << c.name;
        if (!c.loads) {
            ExpectNothingLoaded(c.name);
            continue;
        }
        EXPECT_EQ(game_width, c.width) << c.name;
        // Height is three quarters of the width: 640 gives 480, 320 gives 240.
        EXPECT_EQ(game_height, c.width * 3 / 4) << c.name;
        // The pixel count grows with the square of the scale: 640 / 320 = 2 gives four times the
        // 1x pixels.
        EXPECT_EQ(video_buffer_alloc_pixels, CX_FRAME_PIXELS_1X * (c.width / 320) * (c.width / 320)) << c.name;
        EXPECT_EQ(shadowHiresN, (int32_t)(c.width / 320)) << c.name;
        EXPECT_EQ(screenPitch, c.width) << c.name;
        EXPECT_EQ(hires_from_titledb, 0u) << c.name << ": the user asked for 2x";
        retro_unload_game();
    }
    // With the allocator healthy again the core loads.
    cx_buffer_calloc = calloc;
    EXPECT_TRUE(Load("/games/cart.j64", CartImage()));
}

TEST_F(LoadTest, GameDriveCardFolderAndHookFile)
{
    struct Case
    {
        const char *name;
        std::string system, save;
        std::string root, hooks;
    };
    // "/tmp/" plus 1015 characters is a 1020-character system folder. With it, both paths come
    // back empty instead of being cut short.
    const std::string longDir = "/tmp/" + std::string(1015, 'd');
    // The card folder goes under the save folder when there is one, otherwise under the system
    // folder. The hook file always goes under the system folder, and with no folders both are
    // empty.
    const Case cases[] = {
        {"save folder", "/sys", "/saves", "/saves/jaggd-sd", "/sys/cx_hooks.txt"},
        {"no save folder", "/sys", "", "/sys/jaggd-sd", "/sys/cx_hooks.txt"},
        {"no folders", "", "", "", ""},
        {"too long", longDir, "", "", ""},
    };
    Start();
    for (const Case &c : cases) {
        fe.systemDir = c.system;
        fe.saveDir = c.save;
        fe.ClearRecords();
        ASSERT_TRUE(Load("/games/cart.j64", CartImage())) << c.name;
        EXPECT_STREQ(JGDFSGetRoot(), c.root.c_str()) << c.name;
        EXPECT_STREQ(TitleHookGetUserFilePath(), c.hooks.c_str()) << c.name;
        retro_unload_game();
    }
}

TEST_F(LoadTest, GameDriveOptionsAreReadAtLoad)
{
    struct Case
    {
        const char *mode, *access;  // nullptr: the option is not set
        uint32_t jgdMode, sdAccess;
    };
    // Unset and "auto"/"enabled" give mode 1 with access 2, "enabled"/"readonly" give 2 and 1, and
    // "disabled" gives 0 for both.
    const Case cases[] = {
        {nullptr, nullptr, 1, 2},
        {"enabled", "readonly", 2, 1},
        {"disabled", "disabled", 0, 0},
        {"auto", "enabled", 1, 2},
    };
    Start();
    for (const Case &c : cases) {
        // Erased rather than overwritten, so unset rows really leave the options absent.
        fe.variables.erase("corvane_jgd");
        fe.variables.erase("corvane_jgd_sd");
        if (c.mode)
            fe.SetVariable("corvane_jgd", c.mode);
        if (c.access)
            fe.SetVariable("corvane_jgd_sd", c.access);
        ASSERT_TRUE(Load("/games/cart.j64", CartImage())) << c.mode;
        EXPECT_EQ(JGDGetMode(), c.jgdMode) << c.mode;
        EXPECT_EQ(JGDFSGetAccess(), c.sdAccess) << c.access;
        EXPECT_EQ(jgdActive, c.jgdMode == 2 ? 1 : 0) << "a 1 MB cartridge is mapped only when forced";
        retro_unload_game();
    }
}

TEST_F(LoadTest, SystemPathTooLongIsSkippedNotCut)
{
    // "<dir>/jagboot.rom" needs more than 4096 bytes; cut short it would be
    // "<dir>/jagboot" or similar, a different file.
    const std::string dir = fe.systemDir + "/" + std::string(4096 - fe.systemDir.size() - 1 - 8, 'x');
    // The folder is 4088 bytes long; adding "/jagboot.rom" (12 bytes) makes 4100, past the 4096
    // the existing comment names.
    ASSERT_EQ(dir.size(), 4096u - 8);
    char out[BIOS_PATH_SIZE];
    // The join fails and leaves an empty string, rather than a truncated path that would name a
    // different file.
    EXPECT_FALSE(join_system_path(out, sizeof out, dir.c_str(), nullptr, "jagboot.rom"));
    EXPECT_STREQ(out, "");
    // Each non-null part is joined with one slash.
    EXPECT_TRUE(join_system_path(out, sizeof out, "/a", "b", "c"));
    EXPECT_STREQ(out, "/a/b/c");

    fe.systemDir = dir;
    Start();
    // The skipped search is logged once and finds no ROM, so this GPU-only image fails with the
    // missing-boot-ROM error.
    EXPECT_FALSE(Load("/games/game.j64", CartImage(true)));
    EXPECT_EQ(fe.CountLogs("[BOOT] system directory path too long for the boot ROM search"), 1u);
    EXPECT_NE(fe.FindLog("[BOOT] this content needs the console's cartridge boot ROM", RETRO_LOG_ERROR), nullptr);
}

// Loading an executable over a cartridge removes the cartridge, starts at the executable's load
// address and keeps the screen pointed at the frame buffer.
TEST_F(LoadTest, ASecondLoadReplacesTheFirst)
{
    Start();
    ASSERT_TRUE(Load("/games/cart.j64", CartImage()));
    ASSERT_TRUE(Load("/games/program.abs", AbsProgram()));
    EXPECT_EQ(jaguarCartInserted, 0);
    EXPECT_EQ(PC(), 0x4000u);
    EXPECT_EQ(content_loaded, 1);
    EXPECT_EQ(screenBuffer, videoBuffer);
}

// Each retro_run delivers one 320 × 240 frame. PC stays at 0x4000 because the program's first
// instruction branches to itself.
TEST_F(LoadTest, FieldsRunAfterLoading)
{
    Start();
    ASSERT_TRUE(Load("/games/program.abs", AbsProgram()));
    for (int i = 0; i < 3; i++)
        retro_run();
    ASSERT_EQ(fe.frames.size(), 3u);
    EXPECT_EQ(fe.frames.back().width, 320u);
    EXPECT_EQ(fe.frames.back().height, 240u);
    EXPECT_EQ(PC(), 0x4000u) << "the program branches to itself";
}

// ---------------------------------------------------------------------------
// Disk-control image list

TEST_F(LoadTest, DiskControlImageList)
{
    // The list holds at most 8 images; a ninth add is refused with a warning.
    Start();
    ASSERT_TRUE(Load("/games/cart.j64", CartImage()));
    ASSERT_EQ(fe.diskControlCommand, (unsigned)RETRO_ENVIRONMENT_SET_DISK_CONTROL_EXT_INTERFACE);
    const retro_disk_control_ext_callback &dc = fe.diskControl;

    for (unsigned i = 0; i < 8; i++)
        ASSERT_TRUE(dc.add_image_index());
    fe.ClearRecords();
    EXPECT_FALSE(dc.add_image_index());
    EXPECT_NE(fe.FindLog("[CD] disk control: image list full (8), refusing add", RETRO_LOG_WARN), nullptr);
    EXPECT_EQ(dc.get_num_images(), 8u);

    // Keep three: a.cue, b.cue, c.cue; select the last.
    retro_game_info named = {};
    // Removing from the top down keeps indices 0 to 2 in place while 3 to 7 go. The loop stops
    // once i drops to 2.
    for (unsigned i = 7; i >= 3; i--)
        ASSERT_TRUE(dc.replace_image_index(i, nullptr));
    const char *names[3] = {"/d/a.cue", "/d/b.cue", "C:\\d\\c.cue"};
    for (unsigned i = 0; i < 3; i++) {
        named.path = names[i];
        ASSERT_TRUE(dc.replace_image_index(i, &named));
    }
    ASSERT_TRUE(dc.set_eject_state(true));
    // Selecting index 2 with the tray open only moves the selection, and the tray stays open.
    ASSERT_TRUE(dc.set_image_index(2));
    EXPECT_TRUE(dc.get_eject_state()) << "selecting with the tray open only selects";

    // Removing image 0 shifts b and c down, and the selection follows c from index 2 to 1.
    ASSERT_TRUE(dc.replace_image_index(0, nullptr));
    EXPECT_EQ(dc.get_num_images(), 2u);
    EXPECT_EQ(dc.get_image_index(), 1u);
    char text[64];
    ASSERT_TRUE(dc.get_image_path(0, text, sizeof text));
    EXPECT_STREQ(text, "/d/b.cue");
    // The label is the part after the last '/'. The backslash path has no '/', so its label is the
    // whole string.
    ASSERT_TRUE(dc.get_image_label(0, text, sizeof text));
    EXPECT_STREQ(text, "b.cue");
    ASSERT_TRUE(dc.get_image_label(1, text, sizeof text));
    EXPECT_STREQ(text, "C:\\d\\c.cue");
    // A 4-byte buffer takes three characters and the terminator: "/d/".
    ASSERT_TRUE(dc.get_image_path(0, text, 4));
    EXPECT_STREQ(text, "/d/");
    // Index 2 is past the two remaining images, and a null buffer is refused. replace_image_index
    // cannot append at the end of the list either.
    EXPECT_FALSE(dc.get_image_path(2, text, sizeof text));
    EXPECT_FALSE(dc.get_image_path(0, nullptr, 8));
    EXPECT_FALSE(dc.set_image_index(2));
    EXPECT_FALSE(dc.replace_image_index(2, &named));

    // Closing the tray tries the selected disc, which does not exist: the
    // tray stays open.
    EXPECT_FALSE(dc.set_eject_state(false));
    EXPECT_TRUE(dc.get_eject_state());

    // An empty list has nothing to insert.
    ASSERT_TRUE(dc.replace_image_index(0, nullptr));
    ASSERT_TRUE(dc.replace_image_index(0, nullptr));
    EXPECT_EQ(dc.get_image_index(), 0u);
    fe.ClearRecords();
    EXPECT_FALSE(dc.set_eject_state(false));
    EXPECT_NE(fe.FindLog("[CD] disk control: nothing to insert (image list is empty)", RETRO_LOG_WARN), nullptr);
}

}  // namespace
