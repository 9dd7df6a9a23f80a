// The IPS patcher: one table of small patches against their result or
// error text, the 16 MiB edge, then prepare on cartridges the tests make
// (copier header, demands on the base, files that must be refused) and the
// name and digest rules.
#include "cheats/ips.h"

#include "cheats/sha256.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using IpsBytes = std::vector<uint8_t>;

IpsBytes IpsText(const std::string &text)
{
    return IpsBytes(text.begin(), text.end());
}

// A record: 24-bit offset, 16-bit length, data.
std::string IpsLiteral(uint32_t offset, const std::string &data)
{
    std::string r;
    r += (char)(offset >> 16);
    r += (char)(offset >> 8);
    r += (char)offset;
    r += (char)(data.size() >> 8);
    r += (char)data.size();
    return r + data;
}

std::string IpsRun(uint32_t offset, uint32_t count, char value)
{
    std::string r;
    r += (char)(offset >> 16);
    r += (char)(offset >> 8);
    r += (char)offset;
    r += std::string(2, '\0');
    r += (char)(count >> 8);
    r += (char)count;
    return r + value;
}

std::string IpsSize(uint32_t size)
{
    return std::string{(char)(size >> 16), (char)(size >> 8), (char)size};
}

// The cases run against one 32-byte base; each names a patch and either the bytes it must produce
// or the exact error text it must fail with.
TEST(IpsApply, PatchesGiveTheirResultOrTheirError)
{
    // A fill of 0x11 makes cut, grown and written regions stand out from the zero padding.
    const IpsBytes base(32, 0x11);
    // grown trims or pads the base to a final size: shrinking keeps the first size bytes, and
    // growing appends zeros, so grown(40) is 32 bytes of 0x11 and then 8 zeros.
    auto grown = [&](size_t size) {
        IpsBytes out = base;
        out.resize(size, 0);
        return out;
    };
    // with overlays data at `at` and zero-fills any gap first; with(grown(40), 40, "xy") gives 42
    // bytes, the last two being 'x' and 'y'.
    auto with = [&](IpsBytes out, size_t at, const std::string &data) {
        if (out.size() < at + data.size())
            out.resize(at + data.size(), 0);
        for (size_t i = 0; i < data.size(); i++)
            out[at + i] = (uint8_t)data[i];
        return out;
    };
    const struct {
        const char *name;
        std::string patch;
        IpsBytes result;  // when error is empty
        const char *error;
    } cases[] = {
        {"empty patch", "PATCHEOF", base, ""},
        {"seven bytes", "PATCHEO", {}, "Invalid IPS header or patch size"},
        {"wrong header", "PATCXEOF", {}, "Invalid IPS header or patch size"},
        {"cut to 16", "PATCHEOF" + IpsSize(16), grown(16), ""},
        {"extended to 40", "PATCHEOF" + IpsSize(40), grown(40), ""},
        {"final size 0", "PATCHEOF" + IpsSize(0), {}, "Invalid IPS final size"},
        {"one byte after EOF", "PATCHEOF" + std::string(1, '\0'), {}, "Unexpected data after IPS EOF"},
        {"two bytes after EOF", "PATCHEOF" + std::string(2, '\0'), {}, "Unexpected data after IPS EOF"},
        {"four bytes after EOF", "PATCHEOF" + std::string(4, '\x10'), {}, "Unexpected data after IPS EOF"},
        {"literal", "PATCH" + IpsLiteral(3, "abc") + "EOF", with(base, 3, "abc"), ""},
        {"run", "PATCH" + IpsRun(30, 4, 'R') + "EOF", with(base, 30, "RRRR"), ""},
        {"past the end", "PATCH" + IpsLiteral(40, "xy") + "EOF", with(grown(40), 40, "xy"), ""},
        {"overlap: later wins", "PATCH" + IpsLiteral(0, "AAA") + IpsLiteral(1, "B") + "EOF", with(base, 0, "ABA"), ""},
        // The offset "EOF" (0x454F46) cannot start a record: these three
        // bytes end the records and the next three are a final size.
        {"offset spelling EOF", "PATCHEOF" + std::string("\x00\x01Z", 3), grown(0x15A), ""},
        {"run of 0", "PATCH" + IpsRun(0, 0, 'x') + "EOF", {}, "Empty IPS RLE record"},
        {"run cut after its count", "PATCH" + IpsRun(0, 5, 'x').substr(0, 7), {}, "Truncated IPS RLE record"},
        {"no EOF", "PATCH" + IpsLiteral(0, "A"), {}, "Missing IPS EOF"},
        {"EOF cut", "PATCH" + IpsLiteral(0, "A") + "EO", {}, "Missing IPS EOF"},
        {"length cut", "PATCH" + IpsLiteral(0, "").substr(0, 4), {}, "Truncated IPS record length"},
        {"data cut", "PATCH" + IpsLiteral(0, "abcde").substr(0, 7), {}, "Truncated IPS record data"},
        {"past 16 MiB", "PATCH" + IpsLiteral(0xFFFFFF, "ab") + "EOF", {}, "IPS record exceeds the 16 MiB cartridge limit"},
        {"run past 16 MiB", "PATCH" + IpsRun(0xFFFFFF, 2, 'r') + "EOF", {}, "IPS record exceeds the 16 MiB cartridge limit"},
        // A record cut short fails as cut even where it would reach past 16 MiB.
        {"cut before the limit check", "PATCH" + IpsLiteral(0xFFFFFF, "ab").substr(0, 6), {},
         "Truncated IPS record data"},
    };
    // In the "offset spelling EOF" case, the three bytes 00 01 5A read as a final size of 0x15A,
    // which is 346, so the base grows to 346 bytes. In "run cut after its count", seven bytes keep
    // the offset, the zero length and the count but drop the value byte.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a non-empty output and a "kept" error, so the loop can see whether
        // apply touched them. A failure must leave {9, 9}, and a success must not write the error.
        IpsBytes out = {9, 9};
        std::string error = "kept";
        const bool ok = cx::ips::apply(base, IpsText(c.patch), out, error);
        // An empty expected error marks a case that must succeed.
        if (*c.error) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(out, (IpsBytes{9, 9})) << "a failure leaves the output alone";
        } else {
            // ASSERT stops a case whose apply failed before it compares a result that was never
            // produced.
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(error, "kept");
            EXPECT_EQ(out, c.result);
        }
    }
}

// 0xFFFFFF is the last offset inside 16 MiB, so one byte there grows the image from 1024 bytes to
// exactly 0x1000000. Two bytes at the same offset fail in the table above.
TEST(IpsApply, TheLastByteOf16MiBGrowsTheImageWithZeros)
{
    const IpsBytes base(1024, 0x22);
    IpsBytes out;
    std::string error;
    ASSERT_TRUE(cx::ips::apply(base, IpsText("PATCH" + IpsLiteral(0xFFFFFF, "Z") + "EOF"), out, error)) << error;
    ASSERT_EQ(out.size(), 16u << 20);
    // The base keeps its 0x22 fill up to index 1023, and everything from 1024 up to the written
    // byte is zero.
    EXPECT_EQ(out[1023], 0x22);
    EXPECT_EQ(out[1024], 0);
    EXPECT_EQ(out[0xFFFFFE], 0);
    EXPECT_EQ(out[0xFFFFFF], 'Z');
}

// A base must be non-empty and at most 16 MiB, and a patch at most 32 MiB. Each limit is probed
// one byte past its edge.
TEST(IpsApply, BaseAndPatchSizesAreBounded)
{
    IpsBytes out;
    std::string error;
    EXPECT_FALSE(cx::ips::apply({}, IpsText("PATCHEOF"), out, error));
    EXPECT_EQ(error, "Base cartridge size is out of range");
    error.clear();
    EXPECT_FALSE(cx::ips::apply(IpsBytes((16u << 20) + 1), IpsText("PATCHEOF"), out, error));
    EXPECT_EQ(error, "Base cartridge size is out of range");
    IpsBytes big = IpsText("PATCHEOF");
    // This patch is well formed up to "EOF", so its trailing zeros would otherwise fail as data
    // after EOF. The header-or-size message shows that the size check comes first.
    big.resize((32u << 20) + 1, 0);
    error.clear();
    EXPECT_FALSE(cx::ips::apply(IpsBytes(4, 1), big, out, error));
    EXPECT_EQ(error, "Invalid IPS header or patch size");
    // None of the three refused calls wrote out.
    EXPECT_TRUE(out.empty());
}

// cartridgePath goes by the extension of the last path component, regardless of case.
// "dir.j64/game" fails because the name after the last separator has no such extension, and ".bak"
// fails because it is the final extension.
TEST(IpsNames, CartridgePathsMatchesHashAndIdentity)
{
    const struct {
        const char *path;
        bool ok;
    } paths[] = {
        {"game.J64", true},  {"a/b.jag", true},     {"c:\\d\\e.ROM", true}, {"x.bin", true},
        {"game.j64.bak", false}, {"game", false},   {"dir.j64/game", false}, {"game.abs", false},
    };
    for (const auto &p : paths)
        EXPECT_EQ(cx::ips::cartridgePath(p.path), p.ok) << p.path;

    // A real lowercase hex SHA-256, plus the same digest upper-cased.
    const std::string actual = cx::sha256Hex("abc", 3);
    std::string upper = actual;
    for (char &c : upper)
        c = (char)toupper((unsigned char)c);
    // An empty expectation matches any digest. Any other expectation must have the same length and
    // the same characters, ignoring case, so a trailing space or one dropped character fails.
    EXPECT_TRUE(cx::ips::matchesHash("", actual));
    EXPECT_TRUE(cx::ips::matchesHash(actual, actual));
    EXPECT_TRUE(cx::ips::matchesHash(upper, actual));
    EXPECT_FALSE(cx::ips::matchesHash(actual + " ", actual));
    EXPECT_FALSE(cx::ips::matchesHash(actual.substr(1), actual));
    std::string other = actual;
    // Only the first character is changed, to a different digit.
    other[0] = other[0] == '0' ? '1' : '0';
    EXPECT_FALSE(cx::ips::matchesHash(other, actual));
    // Only A to F have an upper case in a digest.
    EXPECT_FALSE(cx::ips::matchesHash("G", "g"));
    // identity prefixes "IPS-", which gives 68 characters for a 64-digit digest.
    EXPECT_EQ(cx::ips::identity(actual), "IPS-" + actual);
}

// Writes cartridges and patches into the test's temporary folder and hands back their full paths
// for prepare.
class IpsPrepare : public TempDirTest
{
protected:
    // A 1 MiB cartridge (its marker at 0x400), with a 512-byte copier header
    // in front when asked.
    std::string Cart(const std::string &name, bool copierHeader)
    {
        std::string image(1u << 20, '\0');
        image[0x400] = image[0x401] = image[0x402] = image[0x403] = 4;
        // The 'b' at 0x1000 is the byte the patches here overwrite, so a patched image differs
        // from its base only at that offset.
        image[0x1000] = 'b';
        if (copierHeader)
            image = std::string(512, '\x55') + image;
        WriteFile(Path(name), image);
        return Path(name);
    }
    std::string Patch(const std::string &name, const std::string &body)
    {
        WriteFile(Path(name), body);
        return Path(name);
    }
    // A file of that size without writing its bytes.
    std::string Sized(const std::string &name, uintmax_t size)
    {
        // resize_file needs an existing file, so an empty one is written first and then extended.
        WriteFile(Path(name), "");
        std::filesystem::resize_file(Path(name), size);
        return Path(name);
    }
    // A default BaseRequirements makes no demand on size, SHA-256 or CRC32.
    bool Prepare(const std::string &base, const std::string &patch, cx::ips::Cartridge &cart, std::string &error,
                 const cx::ips::BaseRequirements &req = cx::ips::BaseRequirements())
    {
        return cx::ips::prepare(base, patch, cart, error, req);
    }
};

TEST_F(IpsPrepare, ACopierHeaderIsDroppedBeforePatchingAndTheBaseKeptWhole)
{
    // With a header the file is 1 MiB + 512 bytes. prepare keeps and digests all of it as the
    // base, but patches only the 1 MiB after the header.
    const std::string base = Cart("headed.j64", true);
    const std::string patch = Patch("p.ips", "PATCH" + IpsLiteral(0x1000, "Z") + "EOF");
    cx::ips::Cartridge cart;
    std::string error = "kept";
    ASSERT_TRUE(Prepare(base, patch, cart, error)) << error;
    EXPECT_EQ(error, "kept");
    const std::string file = ReadFile(base);
    EXPECT_TRUE(cart.headerStripped);
    EXPECT_EQ(cart.basePath, base);
    ASSERT_EQ(cart.baseBytes.size(), (1u << 20) + 512);
    EXPECT_EQ(std::string(cart.baseBytes.begin(), cart.baseBytes.end()), file);
    EXPECT_EQ(cart.baseSha256, cx::sha256Hex(file.data(), file.size()));
    ASSERT_EQ(cart.patchedBytes.size(), 1u << 20);
    EXPECT_EQ(cart.patchedBytes[0x400], 4) << "IPS offsets count from the headerless image";
    // 'Z' at 0x1000 of the stripped image shows that the offset was not counted from the file
    // start, where it would have landed at image offset 0xE00.
    EXPECT_EQ(cart.patchedBytes[0x1000], 'Z');
    EXPECT_EQ(cart.patchedSha256, cx::sha256Hex(cart.patchedBytes.data(), cart.patchedBytes.size()));
    // 68 is "IPS-" plus 64 hex digits.
    EXPECT_EQ(cx::ips::identity(cart.patchedSha256).size(), 68u);

    cx::ips::Cartridge plain;
    // The same patch on the same image without a header gives identical patched bytes.
    ASSERT_TRUE(Prepare(Cart("plain.rom", false), patch, plain, error)) << error;
    EXPECT_FALSE(plain.headerStripped);
    EXPECT_EQ(plain.patchedBytes, cart.patchedBytes);
}

TEST_F(IpsPrepare, TheCallersDemandsOnTheBase)
{
    const std::string base = Cart("base.j64", false);
    const std::string patch = Patch("p.ips", "PATCHEOF");
    const std::string file = ReadFile(base);
    const std::string sha = cx::sha256Hex(file.data(), file.size());
    std::string upperSha = sha;
    for (char &c : upperSha)
        c = (char)toupper((unsigned char)c);
    // zlib's CRC32 of the whole file as eight lowercase, zero-padded hex digits.
    char crc[16];
    snprintf(crc, sizeof crc, "%08lx", crc32(0L, reinterpret_cast<const Bytef *>(file.data()), (uInt)file.size()));
    std::string upperCrc = crc;
    for (char &c : upperCrc)
        c = (char)toupper((unsigned char)c);
    // A size or SHA-256 mismatch gets kBase, and only a CRC32 mismatch has its own text.
    const char kBase[] = "The downloaded cartridge does not match the expected patch base";
    const char kCrc[] = "The downloaded cartridge does not match the expected base CRC32";
    // The upper-case CRC case is expected to pass only when it equals the lowercase text, which
    // happens when the CRC holds no hex letters. Otherwise it fails as a mismatch, so CRC32 text
    // is compared with case while SHA-256 is not.
    const struct {
        const char *name;
        cx::ips::BaseRequirements req;
        const char *error;
    } cases[] = {
        {"size", {file.size(), "", ""}, ""},
        {"sha upper case", {std::nullopt, upperSha, ""}, ""},
        {"crc", {std::nullopt, "", crc}, ""},
        {"all three", {file.size(), sha, crc}, ""},
        {"size differs", {file.size() + 1, "", ""}, kBase},
        {"sha with a trailing space", {std::nullopt, sha + " ", ""}, kBase},
        {"sha of something else", {std::nullopt, cx::sha256Hex("x", 1), ""}, kBase},
        {"crc upper case", {std::nullopt, "", upperCrc}, upperCrc == crc ? "" : kCrc},
        {"crc differs", {std::nullopt, "", "00000000"}, kCrc},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cx::ips::Cartridge cart;
        std::string error;
        // An empty expected error means prepare must succeed.
        EXPECT_EQ(Prepare(base, patch, cart, error, c.req), !*c.error);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(IpsPrepare, FilesThatCannotServeAreRefusedAndTheCartridgeKept)
{
    const std::string cart = Cart("good.j64", false);
    const std::string patch = Patch("p.ips", "PATCHEOF");
    // folder.j64 and link.j64 carry a cartridge name but reach a directory, and the fifo files are
    // named pipes. None of them is a regular file.
    std::filesystem::create_directories(Path("folder.j64"));
    std::filesystem::create_symlink(Path("folder.j64"), Path("link.j64"));
    ASSERT_EQ(mkfifo(Path("fifo.j64").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(Path("fifo.ips").c_str(), 0600), 0);
    // 100 bytes under a cartridge name get past the file checks and are refused by the content
    // check, with a message of their own.
    WriteFile(Path("tiny.j64"), std::string(100, 'x'));
    // cart.txt holds a valid cartridge, so only its name can cause the refusal.
    WriteFile(Path("cart.txt"), ReadFile(cart));
    std::filesystem::create_symlink(cart, Path("link-to-cart.j64"));
    const char kBase[] = "Choose a readable Jaguar cartridge (.j64, .jag, .rom or .bin)";
    const char kPatch[] = "Could not read the IPS file (32 MiB maximum)";
    // 16 MiB plus a 512-byte header is the largest base accepted, so one byte more is refused. The
    // 16-byte final size in "result of 16 bytes" patches cleanly but leaves no valid cartridge. A
    // link to a regular cartridge is accepted.
    const struct {
        const char *name;
        std::string base, patch;
        const char *error;
    } cases[] = {
        {"folder", Path("folder.j64"), patch, kBase},
        {"link to a folder", Path("link.j64"), patch, kBase},
        {"FIFO", Path("fifo.j64"), patch, kBase},
        {"empty", Sized("empty.j64", 0), patch, kBase},
        {"over 16 MiB + 512", Sized("huge.j64", (16u << 20) + 513), patch, kBase},
        {"missing", Path("none.j64"), patch, kBase},
        {"not a cartridge name", Path("cart.txt"), patch, kBase},
        {"not a cartridge", Path("tiny.j64"), patch, "The base is not a supported Jaguar cartridge"},
        {"patch over 32 MiB", cart, Sized("huge.ips", (32u << 20) + 1), kPatch},
        {"patch a FIFO", cart, Path("fifo.ips"), kPatch},
        {"patch empty", cart, Sized("empty.ips", 0), kPatch},
        {"patch broken", cart, Patch("bad.ips", "PATCH" + IpsRun(0, 0, 'x') + "EOF"), "Empty IPS RLE record"},
        {"result of 16 bytes", cart, Patch("cut.ips", "PATCHEOF" + IpsSize(16)),
         "The patched bytes do not form a supported Jaguar cartridge"},
        {"link to a cartridge", Path("link-to-cart.j64"), patch, ""},
    };
    // held starts with a non-default basePath and non-empty patchedBytes, so a refusal can be seen
    // leaving it unchanged.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cx::ips::Cartridge held;
        held.basePath = "held";
        held.patchedBytes = {1};
        std::string error;
        const bool ok = Prepare(c.base, c.patch, held, error);
        EXPECT_EQ(ok, !*c.error);
        EXPECT_EQ(error, c.error);
        if (!ok) {
            EXPECT_EQ(held.basePath, "held");
            EXPECT_EQ(held.patchedBytes, (IpsBytes{1}));
        }
    }
}

}  // namespace
