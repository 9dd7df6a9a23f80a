// The user hook file: sections, hook lines, comments, line endings and
// every malformed case, which rejects the whole file.
#include "content/hookfile.h"
#include "tests/support/libretro_fixture.h"

#include <fstream>
#include <string>

namespace {

// The CRC the sections in the tests are written for; LoadText passes it by default.
const uint32_t kCrc = 0x1A2B3C4D;
// A valid hook line with two expect bytes and two patch bytes, reused to build the cases below.
const char *const kGood = "hook=skipcheck 0x2040 4E75 4E71";

class HookFileTest : public libretrotest::LibretroTest
{
protected:
    // The base fixture is set up and started first, so fe.systemDir exists when the path is built.
    void SetUp() override
    {
        LibretroTest::SetUp();
        Start();
        path = fe.systemDir + "/cx_hooks.txt";
    }

    int LoadText(const std::string &text, uint32_t crc = kCrc)
    {
        // The temporary stream is closed at the end of this statement, before HookFileLoad opens
        // the file. Binary mode keeps CRLF and tabs as written, and trunc removes the previous
        // case's text.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        // Clearing the logs first means each check sees only the messages from this load.
        fe.logs.clear();
        return HookFileLoad(path.c_str(), crc, &set);
    }

    std::string path;
    // Reused across loads; the cases show that every load, matching or not, resets it.
    HookFileSet set;
};

TEST_F(HookFileTest, TheExampleFileGivesOneHook)
{
    ASSERT_EQ(LoadText("# patches for one dump\ncrc=1A2B3C4D\nhook=skipcheck 0x2040 4E75 4E71\n"), 1);
    ASSERT_EQ(set.count, 1);
    const TitleHook &h = set.hooks[0];
    // The expected fields: kind 1, two bytes each of expect and patch, the offset parsed from the
    // hex, and the name copied.
    EXPECT_EQ(h.kind, 1);
    EXPECT_EQ(h.len, 2);
    EXPECT_EQ(h.offset, 0x2040u);
    EXPECT_STREQ(h.name, "skipcheck");
    EXPECT_EQ(h.expect[0], 0x4E);
    EXPECT_EQ(h.expect[1], 0x75);
    EXPECT_EQ(h.patch[0], 0x4E);
    EXPECT_EQ(h.patch[1], 0x71);
    EXPECT_NE(fe.FindLog(path + ": parsed 1 user hook(s) for CRC32 $1A2B3C4D", RETRO_LOG_INFO), nullptr);

    // Another CRC: nothing, and nothing said.
    EXPECT_EQ(LoadText("crc=1A2B3C4D\nhook=skipcheck 0x2040 4E75 4E71\n", 0x11111111), 0);
    EXPECT_EQ(set.count, 0);
    EXPECT_TRUE(fe.logs.empty());
}

// One hook file text and its expected outcome.
struct FileCase
{
    const char *name;
    std::string text;
    int hooks;            // expected count
    const char *message;  // a line that must be logged, or NULL
};

class HookFileCaseTest : public HookFileTest, public testing::WithParamInterface<FileCase>
{
};

TEST_P(HookFileCaseTest, Parses)
{
    const FileCase &c = GetParam();
    EXPECT_EQ(LoadText(c.text), c.hooks);
    EXPECT_EQ(set.count, c.hooks);
    // A file rejected or left without hooks must leave the first slot's kind zero as well as the
    // count.
    if (!c.hooks) {
        EXPECT_EQ(set.hooks[0].kind, 0) << "a rejected file leaves the set empty";
    }
    if (c.message) {
        EXPECT_NE(fe.FindLog(path + ": " + c.message), nullptr) << c.message;
    } else {
        // A clean file may log info, but no warning containing "[hooks]".
        EXPECT_EQ(fe.FindLog("[hooks]", RETRO_LOG_WARN), nullptr);
    }
}

const std::string kHookExpected =
    "-- ignoring every hook in this file.  Expected: hook=<name> <offset> <expect-hex> <patch-hex>";
const std::string kMalformedHook = "malformed hook= line for CRC32 $1A2B3C4D " + kHookExpected;

// CRC digits may carry 0x and be lower case, and the offset takes decimal, octal (020100 and 8256
// are both $2040) or hex. Names are at most 31 characters and byte strings at most 64 bytes, and a
// CRC may have 4 hooks. Hooks in other sections or before any section are ignored, while one bad
// crc= or hook line in the file rejects all of it.
const FileCase kFileCases[] = {
    {"0x prefix on crc", "crc=0x1A2B3C4D\n" + std::string(kGood), 1, "parsed 1 user hook(s)"},
    {"lower-case crc and hex", "crc=1a2b3c4d\nhook=a 0x2040 4e75 4e71", 1, nullptr},
    {"CRLF line ends", "crc=1A2B3C4D\r\n" + std::string(kGood) + "\r\n", 1, nullptr},
    {"comment after a hook", "crc=1A2B3C4D\n" + std::string(kGood) + "   # why\n", 1, nullptr},
    {"tabs and blank runs", "crc=1A2B3C4D\n\thook=a\t 0x2040  \t4E75 4E71\t\n", 1, nullptr},
    {"decimal offset", "crc=1A2B3C4D\nhook=a 8256 4E75 4E71", 1, nullptr},
    {"octal offset", "crc=1A2B3C4D\nhook=a 020100 4E75 4E71", 1, nullptr},
    {"31-character name", "crc=1A2B3C4D\nhook=" + std::string(31, 'n') + " 0x2040 4E75 4E71", 1, nullptr},
    {"64 bytes", "crc=1A2B3C4D\nhook=a 0x2040 " + std::string(128, 'A') + " " + std::string(128, 'B'), 1, nullptr},
    {"four hooks", "crc=1A2B3C4D\n" + std::string(kGood) + "\n" + kGood + "\n" + kGood + "\n" + kGood, 4, nullptr},
    {"repeated section", "crc=1A2B3C4D\n" + std::string(kGood) + "\ncrc=22222222\ncrc=1A2B3C4D\n" + kGood, 2, nullptr},
    {"malformed hook in another section", "crc=22222222\nhook=broken\ncrc=1A2B3C4D\n" + std::string(kGood), 1, nullptr},
    {"hook before any section", std::string(kGood) + "\ncrc=22222222\n", 0, nullptr},
    {"empty section", "crc=1A2B3C4D\n# nothing yet\n", 0, "section for CRC32 $1A2B3C4D carries no hooks"},
    {"empty file", "", 0, nullptr},
    {"bad crc digits", "crc=1A2B3C4G\n" + std::string(kGood), 0, "malformed crc= line -- ignoring the whole file"},
    {"text after crc", "crc=1A2B3C4D x\n" + std::string(kGood), 0, "malformed crc= line -- ignoring the whole file"},
    {"empty crc", "crc=\n", 0, "malformed crc= line -- ignoring the whole file"},
    {"crc over 32 bits", "crc=11A2B3C4D\n", 0, "malformed crc= line -- ignoring the whole file"},
    {"bad crc after good hooks", "crc=1A2B3C4D\n" + std::string(kGood) + "\ncrc=zz\n", 0, "malformed crc= line"},
    {"fifth hook",
     "crc=1A2B3C4D\n" + std::string(kGood) + "\n" + kGood + "\n" + kGood + "\n" + kGood + "\n" + kGood, 0,
     "more than 4 hooks for CRC32 $1A2B3C4D -- ignoring every hook in this file"},
    {"unrecognised line", "crc=1A2B3C4D\n" + std::string(kGood) + "\npatch=1", 0,
     "unrecognized line 'patch=1' -- ignoring every hook in this file"},
    {"two expect bytes, one patch byte", "crc=1A2B3C4D\nhook=a 0x2040 4E75 4E", 0, kMalformedHook.c_str()},
    {"odd expect digits", "crc=1A2B3C4D\nhook=a 0x2040 4E7 4E7", 0, kMalformedHook.c_str()},
    {"non-hex patch", "crc=1A2B3C4D\nhook=a 0x2040 4E75 4G71", 0, kMalformedHook.c_str()},
    {"three fields", "crc=1A2B3C4D\nhook=a 0x2040 4E75", 0, kMalformedHook.c_str()},
    {"five fields", "crc=1A2B3C4D\nhook=a 0x2040 4E75 4E71 00", 0, kMalformedHook.c_str()},
    {"32-character name", "crc=1A2B3C4D\nhook=" + std::string(32, 'n') + " 0x2040 4E75 4E71", 0, kMalformedHook.c_str()},
    {"offset with trailing text", "crc=1A2B3C4D\nhook=a 0x2040x 4E75 4E71", 0, kMalformedHook.c_str()},
    {"negative offset", "crc=1A2B3C4D\nhook=a -1 4E75 4E71", 0, kMalformedHook.c_str()},
    {"offset over 32 bits", "crc=1A2B3C4D\nhook=a 0x100000000 4E75 4E71", 0, kMalformedHook.c_str()},
    {"65 bytes", "crc=1A2B3C4D\nhook=a 0x2040 " + std::string(130, 'A') + " " + std::string(130, 'B'), 0,
     kMalformedHook.c_str()},
    // 600 characters are read as a 511-character piece and the rest; the
    // rest is a line of its own.
    {"long comment line", "#" + std::string(600, 'x') + "\ncrc=1A2B3C4D\n" + kGood, 0,
     "unrecognized line 'xxxxxxxxxx"},
};

INSTANTIATE_TEST_SUITE_P(Cases, HookFileCaseTest, testing::ValuesIn(kFileCases),
                         [](const testing::TestParamInfo<FileCase> &info) {
                             // Test names may contain only letters, digits and underscores, so
                             // every other character of the case label becomes '_'.
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (!isalnum((unsigned char)ch))
                                     ch = '_';
                             return n;
                         });

TEST_F(HookFileTest, LongLinePiecesAre511Characters)
{
    // A hook line of exactly 511 characters is one piece; one more character
    // spills into a second piece that is not a valid line.
    const std::string head = "hook=a 0x2040 4E75 4E71";
    // 23 characters of hook, 486 spaces and "#x" make exactly 511, so the whole line is one piece
    // ending in a comment.
    const std::string fits = head + std::string(511 - head.size() - 2, ' ') + "#x";
    ASSERT_EQ(fits.size(), 511u);
    EXPECT_EQ(LoadText("crc=1A2B3C4D\n" + fits + "\n"), 1);
    // A 512th character is split off as the line "y", which is unrecognised and rejects the file.
    EXPECT_EQ(LoadText("crc=1A2B3C4D\n" + fits + "y\n"), 0);
    EXPECT_NE(fe.FindLog("unrecognized line 'y'"), nullptr);
}

TEST_F(HookFileTest, MissingOrUnreadableFilesAreSilent)
{
    fe.logs.clear();
    // Each failure returns 0 and logs nothing: a missing file, a null or empty path, a folder, and
    // a null set.
    EXPECT_EQ(HookFileLoad((fe.systemDir + "/absent.txt").c_str(), kCrc, &set), 0);
    EXPECT_EQ(HookFileLoad(nullptr, kCrc, &set), 0);
    EXPECT_EQ(HookFileLoad("", kCrc, &set), 0);
    EXPECT_EQ(HookFileLoad(fe.systemDir.c_str(), kCrc, &set), 0);  // a folder
    EXPECT_EQ(HookFileLoad(path.c_str(), kCrc, nullptr), 0);
    EXPECT_EQ(set.count, 0);
    EXPECT_TRUE(fe.logs.empty());
}

}  // namespace
