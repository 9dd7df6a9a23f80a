// Byte hooks: every check of a hook, all-or-nothing application, the
// refusals of TitleHookApplyROM and the user hook file through a real
// cartridge load.
#include "tests/support/content_helpers.h"
#include "tests/core/content/crc_forge.h"
#include "tests/support/libretro_fixture.h"
#include "content/titledb.h"
#include "content/titlehook.h"

#include <deque>
#include <fstream>
#include <string>
#include <vector>

namespace {

using libretrotest::LibretroTest;

// Hooks reaching at or past this size are refused, and the refusal message reports it as the
// 8192-byte image.
const uint32_t kImageSize = 0x2000;

class HookBufferTest : public LibretroTest
{
protected:
    void SetUp() override
    {
        LibretroTest::SetUp();
        Start();
        image.resize(kImageSize);
        // Gives every byte a varied value. For example, byte 0x1001 is 0x1001 ^ 0x10 = 0x1011,
        // stored as 0x11.
        for (uint32_t i = 0; i < kImageSize; i++)
            image[i] = (uint8_t)(i ^ (i >> 8));
        // The untouched copy against which writes and refusals are checked. Logs are cleared so
        // each test sees only its own messages.
        original = image;
        fe.logs.clear();
    }

    // A hook expecting the image's own bytes, patching them to their complement.
    TitleHook Hook(uint32_t offset, uint8_t len, const char *name = "h")
    {
        // A deque keeps earlier elements in place on emplace_back, so expect and patch pointers
        // handed out by previous calls stay valid. The buffers are 256 bytes, so the length-65
        // case still reads within them. Positions past the image end get 0.
        auto &e = storage.emplace_back(), &p = storage.emplace_back();
        e.resize(256);
        p.resize(256);
        for (uint32_t i = 0; i < 256; i++) {
            e[i] = offset + i < kImageSize ? image[offset + i] : 0;
            // The complement differs from every original byte, so an applied byte can always be
            // told from an untouched one.
            p[i] = (uint8_t)~e[i];
        }
        return TitleHook{1, len, offset, e.data(), p.data(), name};
    }

    std::vector<uint8_t> image, original;
    std::deque<std::vector<uint8_t>> storage;
};

// One hook's parameters, whether it should be written, and a substring expected in its log line.
struct SingleCase
{
    const char *name;
    uint8_t kind;
    uint8_t len;
    uint32_t offset;
    bool applied;
    const char *message;
};

class HookCheckTest : public HookBufferTest, public testing::WithParamInterface<SingleCase>
{
};

TEST_P(HookCheckTest, OneHook)
{
    const SingleCase &c = GetParam();
    TitleHook h = Hook(c.offset, c.len, "probe");
    // The kind is replaced after Hook() built it, so expect and patch still match the image and
    // only the kind decides the outcome.
    h.kind = c.kind;
    // The last argument 0 marks the image as not GameDrive content. The return value is the number
    // of hooks written.
    const int n = TitleHookApplyToBuffer(image.data(), kImageSize, &h, 1, "Game", 0);
    // Applied hooks are logged at INFO level, refusals at WARN level.
    EXPECT_NE(fe.FindLog(c.message, c.applied ? RETRO_LOG_INFO : RETRO_LOG_WARN), nullptr)
        << c.message << "\n" << (fe.logs.empty() ? "(no log)" : fe.logs[0].text);
    EXPECT_EQ(fe.FindLog("all-or-nothing"), nullptr) << "a single hook logs only its own refusal";
    if (c.applied) {
        EXPECT_EQ(n, 1);
        // Bytes in [offset, offset+len) must be complemented, and every other byte must be
        // unchanged.
        for (uint32_t i = 0; i < kImageSize; i++) {
            const bool inHook = i >= c.offset && i < c.offset + c.len;
            ASSERT_EQ(image[i], inHook ? (uint8_t)~original[i] : original[i]) << "byte " << i;
        }
        EXPECT_NE(fe.FindLog("[hooks] Game: applied 1/1", RETRO_LOG_INFO), nullptr);
    } else {
        EXPECT_EQ(n, 0);
        EXPECT_EQ(image, original);
    }
}

// The entry vector is $400..$407. So 0x3FE with length 4 (ending at 0x401) is refused, while 0x3FC
// with length 4 (ending at 0x3FF) is written. Lengths must be 1..64. 0x1FFF with length 2 reaches
// 0x2000 and is refused; 0x1FFE fits. 0xFFFFFFFE plus 4 wraps to 2 in 32 bits and must still be
// refused. Applied messages report $800000 plus the offset.
const SingleCase kSingleCases[] = {
    {"touches_entry_vector_from_below", 1, 4, 0x3FE, false,
     "[hooks] Game: REFUSED probe -- +$0003FE..+$000401 overlaps the cart entry vector ($400..$407), which is consumed "
     "before hooks run, so the patch would be a permanent silent no-op; no bytes written"},
    {"last_entry_byte", 1, 1, 0x407, false, "overlaps the cart entry vector"},
    {"first_entry_byte", 1, 1, 0x400, false, "overlaps the cart entry vector"},
    {"just_after_entry_vector", 1, 1, 0x408, true, "[hooks] Game: applied probe @ $800408 +1"},
    {"just_before_entry_vector", 1, 4, 0x3FC, true, "[hooks] Game: applied probe @ $8003FC +4"},
    {"unknown_kind", 2, 2, 0x1000, false,
     "[hooks] Game: REFUSED probe -- unknown hook kind 2 (table bug); no bytes written"},
    {"length_zero", 1, 0, 0x1000, false,
     "[hooks] Game: REFUSED probe -- len 0 out of range 1..64 (table bug); no bytes written"},
    {"length_65", 1, 65, 0x1000, false, "[hooks] Game: REFUSED probe -- len 65 out of range 1..64 (table bug)"},
    {"length_64", 1, 64, 0x1000, true, "[hooks] Game: applied probe @ $801000 +64"},
    {"past_the_end", 1, 2, kImageSize - 1, false,
     "[hooks] Game: REFUSED probe -- +$001FFF..+$002000 is outside the 8192-byte image; no bytes written"},
    {"last_bytes", 1, 2, kImageSize - 2, true, "[hooks] Game: applied probe @ $801FFE +2"},
    {"offset_wraps", 1, 4, 0xFFFFFFFE, false, "is outside the 8192-byte image"},
};

INSTANTIATE_TEST_SUITE_P(Hooks, HookCheckTest, testing::ValuesIn(kSingleCases),
                         [](const testing::TestParamInfo<SingleCase> &info) { return std::string(info.param.name); });

TEST_F(HookBufferTest, WrongExpectBytesAndMissingPointers)
{
    TitleHook h = Hook(0x1000, 2, "probe");
    // Only the first of the two expected bytes is wrong. One mismatching byte is enough to refuse.
    std::vector<uint8_t> wrong = {(uint8_t)~image[0x1000], image[0x1001]};
    h.expect = wrong.data();
    EXPECT_EQ(TitleHookApplyToBuffer(image.data(), kImageSize, &h, 1, "Game", 0), 0);
    EXPECT_NE(fe.FindLog("[hooks] Game: REFUSED probe @ +$001000 -- expected bytes not found (this is not the dump "
                         "the hook was written for); no bytes written",
                         RETRO_LOG_WARN),
              nullptr);

    // Expect, patch and name are set to null one at a time. Each gets the same refusal, worded "a
    // hook" since the name may be missing.
    for (int which = 0; which < 3; which++) {
        TitleHook g = Hook(0x1000, 2, "probe");
        if (which == 0)
            g.expect = nullptr;
        else if (which == 1)
            g.patch = nullptr;
        else
            g.name = nullptr;
        fe.logs.clear();
        EXPECT_EQ(TitleHookApplyToBuffer(image.data(), kImageSize, &g, 1, "Game", 0), 0);
        EXPECT_NE(fe.FindLog("[hooks] Game: REFUSED a hook at +$001000 -- expect[]/patch[]/name must all be non-NULL "
                             "(table bug); no bytes written"),
                  nullptr)
            << which;
    }
    EXPECT_EQ(image, original);
}

TEST_F(HookBufferTest, AllOrNothing)
{
    TitleHook hooks[2] = {Hook(0x1000, 2, "first"), Hook(0x1800, 4, "second")};
    std::vector<uint8_t> wrong(4, 0);
    for (int i = 0; i < 4; i++)
        wrong[i] = (uint8_t)~image[0x1800 + i];
    const uint8_t *good = hooks[1].expect;
    // The first hook matches and only the second fails, yet nothing is written. So every hook is
    // checked before any byte is patched.
    hooks[1].expect = wrong.data();
    EXPECT_EQ(TitleHookApplyToBuffer(image.data(), kImageSize, hooks, 2, "Game", 0), 0);
    EXPECT_EQ(image, original) << "the first hook must not be written either";
    EXPECT_NE(fe.FindLog("[hooks] Game: REFUSED second @ +$001800"), nullptr);
    EXPECT_NE(fe.FindLog("[hooks] Game: all 2 hook(s) in this entry skipped (all-or-nothing)", RETRO_LOG_WARN),
              nullptr);

    // Both matching: both written, in order, with the summary.
    hooks[1].expect = good;
    // Exactly three lines: one per hook in table order, then the summary.
    fe.logs.clear();
    EXPECT_EQ(TitleHookApplyToBuffer(image.data(), kImageSize, hooks, 2, "Game", 0), 2);
    EXPECT_EQ(image[0x1000], (uint8_t)~original[0x1000]);
    EXPECT_EQ(image[0x1803], (uint8_t)~original[0x1803]);
    ASSERT_EQ(fe.logs.size(), 3u);
    EXPECT_NE(fe.logs[0].text.find("applied first @ $801000 +2"), std::string::npos);
    EXPECT_NE(fe.logs[1].text.find("applied second @ $801800 +4"), std::string::npos);
    EXPECT_NE(fe.logs[2].text.find("applied 2/2"), std::string::npos);
}

TEST_F(HookBufferTest, ListEndsAtTheFirstEmptyHook)
{
    // Entries 1 and 3 are value-initialised to kind 0. The count of 4 does not reach "never" past
    // the first empty entry. A null title is logged as "(unknown title)".
    TitleHook hooks[4] = {Hook(0x1000, 1, "only"), {}, Hook(0x300, 8, "never")};
    EXPECT_EQ(TitleHookApplyToBuffer(image.data(), kImageSize, hooks, 4, nullptr, 0), 1);
    EXPECT_NE(fe.FindLog("[hooks] (unknown title): applied 1/1"), nullptr);
    EXPECT_EQ(image[0x300], original[0x300]);

    const TitleHook none[1] = {};
    // An empty first entry, a null buffer, a zero size, a null hook array and a zero count all
    // return 0.
    EXPECT_EQ(TitleHookApplyToBuffer(image.data(), kImageSize, none, 1, "Game", 0), 0);
    EXPECT_EQ(TitleHookApplyToBuffer(nullptr, kImageSize, hooks, 1, "Game", 0), 0);
    EXPECT_EQ(TitleHookApplyToBuffer(image.data(), 0, hooks, 1, "Game", 0), 0);
    EXPECT_EQ(TitleHookApplyToBuffer(image.data(), kImageSize, nullptr, 1, "Game", 0), 0);
    EXPECT_EQ(TitleHookApplyToBuffer(image.data(), kImageSize, hooks, 0, "Game", 0), 0);
}

TEST_F(HookBufferTest, GameDriveImagesAreRefusedWhole)
{
    TitleHook h = Hook(0x1000, 1);
    // A final argument of 1 refuses the whole list with one WARN line, before any hook is checked.
    EXPECT_EQ(TitleHookApplyToBuffer(image.data(), kImageSize, &h, 1, "Game", 1), 0);
    EXPECT_NE(fe.FindLog("[hooks] Game: REFUSED all 1 hook(s) -- Jaguar GameDrive content is served from a separate "
                         "banked image, so a patch to the flat cart window would be defeated by bank switching; no "
                         "bytes written",
                         RETRO_LOG_WARN),
              nullptr);
    EXPECT_EQ(image, original);

    std::vector<uint8_t> big(0x5FFF01, 0);
    // Expect and patch point into the buffer itself. The expect byte is big[0] (0), which matches
    // big[0x1000]. The patch byte is big[1], read at apply time, so setting it to 0xAA afterwards
    // still counts. 0x5FFF01 bytes is refused; 0x5FFF00 is accepted.
    TitleHook z{1, 1, 0x1000, big.data(), big.data() + 1, "z"};
    big[1] = 0xAA;
    EXPECT_EQ(TitleHookApplyToBuffer(big.data(), 0x5FFF01, &z, 1, "Game", 0), 0);
    EXPECT_EQ(big[0x1000], 0);
    EXPECT_EQ(TitleHookApplyToBuffer(big.data(), 0x5FFF00, &z, 1, "Game", 0), 1);
    EXPECT_EQ(big[0x1000], 0xAA);
}

// ---- Through a cartridge load ----

const uint32_t kCartCrc = 0x1A2B3C4D;

// A 1 MB cartridge (entered at $802000, bytes 4E 75 at $2040) hashing to kCartCrc.
std::vector<uint8_t> HookCart(uint32_t crc = kCartCrc)
{
    std::vector<uint8_t> b(0x100000, 0);
    // The long at 0x400 and the entry address at 0x404 fill the $400..$407 entry vector that hooks
    // may not overlap.
    content_test::PutBE32(b, 0x400, 0x04040404);
    content_test::PutBE32(b, 0x404, 0x802000);
    content_test::PutBE16(b, 0x2000, 0x60FE);
    // 4E 75 at 0x2040 are the bytes the example file's hook expects.
    content_test::PutBE16(b, 0x2040, 0x4E75);
    // The forcing bytes sit at 0x3000, away from the entry vector and the hooked word. The result
    // is not checked here; the first load test asserts the CRC.
    crcforge::ForceCrc(b, 0x3000, crc);
    return b;
}

class HookLoadTest : public LibretroTest
{
protected:
    void WriteHooks(const std::string &text)
    {
        // Truncating makes each call replace the whole user hook file.
        std::ofstream(fe.systemDir + "/cx_hooks.txt", std::ios::binary | std::ios::trunc) << text;
    }
    bool Load(const std::vector<uint8_t> &bytes, const char *path = "/games/cart.j64")
    {
        // info keeps a pointer into the caller's vector, which must outlive the load.
        info = {path, bytes.data(), bytes.size(), nullptr};
        return retro_load_game(&info);
    }
    // Big-endian read, so bytes 4E 71 give 0x4E71.
    uint16_t RomWord(uint32_t offset) const { return (uint16_t)(jaguarMainROM[offset] << 8 | jaguarMainROM[offset + 1]); }

    retro_game_info info = {};
};

// A comment line, the key CRC in hex, then a hook line giving name, offset, expect bytes and patch
// bytes.
const char *const kExample = "# patches for one dump\ncrc=1A2B3C4D\nhook=skipcheck 0x2040 4E75 4E71\n";

TEST_F(HookLoadTest, TheExampleFilePatchesTheCartridgeAndItsMirror)
{
    const std::vector<uint8_t> cart = HookCart();
    ASSERT_EQ(content_test::ZlibCrc(cart), kCartCrc);
    for (bool header : {false, true}) {
        SCOPED_TRACE(header ? "with a 512-byte header" : "clean dump");
        std::vector<uint8_t> bytes = cart;
        if (header)
            bytes.insert(bytes.begin(), 512, 0x55);
        fe.SetVariable("corvane_enhancement_hooks", "enabled");
        Start();
        WriteHooks(kExample);
        ASSERT_TRUE(Load(bytes));
        // The 512-byte header is skipped when keying, so both loads carry kCartCrc.
        EXPECT_EQ(TitleDBContentCRC(), kCartCrc);
        EXPECT_EQ(RomWord(0x2040), 0x4E71);
        // 0x102040 and 0x502040 are 0x2040 plus 1 MB and plus 5 MB, the same word in later copies
        // of the image.
        EXPECT_EQ(RomWord(0x102040), 0x4E71) << "the 1 MB image is mirrored again after patching";
        EXPECT_EQ(RomWord(0x502040), 0x4E71);
        // kCartCrc has no table row, hence "(unlisted title)". $802040 is $800000 plus 0x2040.
        EXPECT_NE(fe.FindLog("[hooks] (unlisted title): applied skipcheck @ $802040 +2", RETRO_LOG_INFO), nullptr);
        EXPECT_NE(fe.FindLog("[hooks] (unlisted title): applied 1/1", RETRO_LOG_INFO), nullptr);
        // Deinitialising and clearing the records lets the header iteration start with a fresh
        // core and an empty log.
        retro_deinit();
        fe.ClearRecords();
    }
}

TEST_F(HookLoadTest, SwitchedOffOrAnotherDumpWritesNothing)
{
    Start();  // hooks option left at "disabled"
    WriteHooks(kExample);
    ASSERT_TRUE(Load(HookCart()));
    EXPECT_EQ(RomWord(0x2040), 0x4E75);
    // While hooks are switched off, no "[hooks]" line is logged at all.
    EXPECT_EQ(fe.FindLog("[hooks]"), nullptr);
    retro_unload_game();

    fe.SetVariable("corvane_enhancement_hooks", "enabled");
    // The file's crc= line names kCartCrc, so a dump forced to another CRC gets no patch.
    ASSERT_TRUE(Load(HookCart(0x0BADF00D)));
    EXPECT_EQ(RomWord(0x2040), 0x4E75);
}

// TitleHookApplyROM's own refusals, with the loaded state set up directly.
class HookRomTest : public LibretroTest
{
protected:
    void SetUp() override
    {
        LibretroTest::SetUp();
        Start();
        cart = HookCart();
        // Loading and keying directly, instead of through retro_load_game, lets each test call
        // TitleHookApplyROM itself on a cartridge that has not been patched yet.
        ASSERT_TRUE(JaguarLoadFile(cart.data(), (uint32_t)cart.size()));
        TitleDBSetContent(cart.data(), (uint32_t)cart.size());
        TitleHookSetEnabled(1);
        hookPath = fe.systemDir + "/cx_hooks.txt";
        TitleHookSetUserFilePath(hookPath.c_str());
        fe.logs.clear();
    }
    void TearDown() override
    {
        // Restores hooks-off and no user file for the next test.
        TitleHookSetEnabled(0);
        TitleHookSetUserFilePath(nullptr);
        LibretroTest::TearDown();
    }
    uint16_t RomWord(uint32_t offset) const { return (uint16_t)(jaguarMainROM[offset] << 8 | jaguarMainROM[offset + 1]); }

    std::vector<uint8_t> cart;
    std::string hookPath;
};

const uint8_t kRts[2] = {0x4E, 0x75}, kNop[2] = {0x4E, 0x71}, kIllegal[2] = {0x4A, 0xFC};
// One hook followed by an empty terminator. The count of 2 covers both.
const TitleHook kBuiltIn[2] = {{1, 2, 0x2040, kRts, kIllegal, "builtin"}, {}};

TEST_F(HookRomTest, ExecutablesAndDiscsAreNeverPatched)
{
    TitleDBSetHooksForTest(kBuiltIn, 2);
    // Marks the content as not a cartridge. This refusal comes first and stops further checks, so
    // only one line is logged.
    jaguarCartInserted = 0;
    EXPECT_EQ(TitleHookApplyROM(), 0);
    EXPECT_NE(fe.FindLog("[hooks] (unlisted title): REFUSED -- content is not a cartridge ROM image (RAM-loaded "
                         "executable or CD); no bytes written",
                         RETRO_LOG_WARN),
              nullptr);
    ASSERT_EQ(fe.logs.size(), 1u) << "only the first refusal reason";
    EXPECT_EQ(RomWord(0x2040), 0x4E75);
}

TEST_F(HookRomTest, TheImageMustBeTheKeyedOne)
{
    TitleDBSetHooksForTest(kBuiltIn, 2);
    // The key now names Doom's row while the ROM is still HookCart. The hash of the loaded image
    // differs, so nothing is written, and the message takes its title from the keyed row.
    TitleDBSetCRC(0x5E2CDBC0);  // Doom's key, another image loaded
    EXPECT_EQ(TitleHookApplyROM(), 0);
    EXPECT_NE(fe.FindLog("[hooks] Doom: REFUSED -- table key CRC32 $5E2CDBC0 does not match the loaded image's "
                         "$1A2B3C4D; no bytes written",
                         RETRO_LOG_WARN),
              nullptr);
    EXPECT_EQ(RomWord(0x2040), 0x4E75);
}

TEST_F(HookRomTest, UserHooksReplaceTheBuiltInOnes)
{
    TitleDBSetHooksForTest(kBuiltIn, 2);
    std::ofstream(hookPath) << kExample;
    EXPECT_EQ(TitleHookApplyROM(), 1);
    EXPECT_NE(fe.FindLog("[hooks] (unlisted title): user hook file overrides the 1 built-in hook(s) for this title; "
                         "the built-in row is NOT applied",
                         RETRO_LOG_WARN),
              nullptr);
    // The user file's patch (4E71) is applied instead of the built-in one (4AFC).
    EXPECT_EQ(RomWord(0x2040), 0x4E71);

    // A broken user file leaves the built-in hooks in force.
    fe.logs.clear();
    // The hook line gives two expect bytes but one patch byte, and the file is not used.
    std::ofstream(hookPath, std::ios::trunc) << "crc=1A2B3C4D\nhook=a 0x2040 4E75 4E\n";
    // Restores 0x75 after the earlier 4E71 patch, so the built-in expect bytes 4E 75 match again
    // and 4A FC can be written.
    jaguarMainROM[0x2041] = 0x75;
    EXPECT_EQ(TitleHookApplyROM(), 1);
    EXPECT_EQ(RomWord(0x2040), 0x4AFC);
    EXPECT_EQ(fe.FindLog("overrides the"), nullptr);
}

TEST_F(HookRomTest, NothingWithoutHooksOrWhenSwitchedOff)
{
    // CRC kCartCrc has no row, no override table is set and no file was written, so 0 is returned
    // and nothing is logged.
    EXPECT_EQ(TitleHookApplyROM(), 0);  // no row, no override, no file
    EXPECT_TRUE(fe.logs.empty());
    TitleDBSetHooksForTest(kBuiltIn, 2);
    TitleHookSetEnabled(0);
    EXPECT_EQ(TitleHookGetEnabled(), 0);
    // Switched off, even a present built-in hook is skipped without any log line.
    EXPECT_EQ(TitleHookApplyROM(), 0);
    EXPECT_TRUE(fe.logs.empty());
    EXPECT_EQ(RomWord(0x2040), 0x4E75);
    TitleHookSetEnabled(1);
    EXPECT_EQ(TitleHookApplyROM(), 1);
    EXPECT_EQ(RomWord(0x2040), 0x4AFC);
}

TEST_F(HookRomTest, UserFilePathLimits)
{
    const std::string longest(1023, 'p');
    // A 1023-character path is stored whole.
    TitleHookSetUserFilePath(longest.c_str());
    EXPECT_EQ(std::string(TitleHookGetUserFilePath()), longest);
    // A 1024-character path is not truncated. The stored path becomes empty instead.
    TitleHookSetUserFilePath((longest + "q").c_str());
    EXPECT_STREQ(TitleHookGetUserFilePath(), "");
    TitleHookSetUserFilePath("/x/cx_hooks.txt");
    // An empty string clears a previously set path.
    TitleHookSetUserFilePath("");
    EXPECT_STREQ(TitleHookGetUserFilePath(), "");
}

}  // namespace
