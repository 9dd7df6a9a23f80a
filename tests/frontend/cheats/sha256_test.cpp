// The SHA-256 hasher against the examples of FIPS 180-4, the block and
// padding boundaries, pieces of any size, and the system's sha256sum.
#include "cheats/sha256.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The digest a hasher yields when it has taken in no bytes. The first test reaches it in four
// ways: a fresh hasher, a zero-length update, a null pointer and an empty string.
const char kShaEmpty[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
// The digest of the three bytes "abc". Several tests reach it by different routes: one call, byte
// by byte, around a null update, and after an earlier digest.
const char kShaAbc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Feeds the message through one update call per byte, so each byte passes through the hasher's
// buffering on its own. Tests compare the result with the single call sha256Hex to show that how
// the input is split never changes the digest.
std::string ShaByteByByte(const std::string &message)
{
    cx::Sha256 hasher;
    for (char c : message)
        hasher.update(&c, 1);
    return hasher.hexDigest();
}

TEST(Sha256, EmptyMessageEveryWay)
{
    const cx::Sha256 fresh;
    EXPECT_EQ(fresh.hexDigest(), kShaEmpty);
    cx::Sha256 fedNothing;
    // A non-null pointer with length 0 must add nothing, so the digest stays that of the empty
    // message.
    fedNothing.update("abc", 0);
    EXPECT_EQ(fedNothing.hexDigest(), kShaEmpty);
    // A null pointer with a nonzero length (12) counts as no data, and the result is still the
    // empty digest.
    EXPECT_EQ(cx::sha256Hex(nullptr, 12), kShaEmpty);
    EXPECT_EQ(cx::sha256Hex("", 0), kShaEmpty);
}

TEST(Sha256, StandardExamplesAtOnceAndByteByByte)
{
    const struct {
        std::string message;
        const char *digest;
    } cases[] = {
        {"abc", kShaAbc},
        // The two-block 448-bit message.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // 896 bits.
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(cx::sha256Hex(c.message.data(), c.message.size()), c.digest);
        // The byte-by-byte run repeats each case, so the 56-byte and 112-byte messages also cross
        // block edges one byte at a time.
        EXPECT_EQ(ShaByteByByte(c.message), c.digest);
    }
}

TEST(Sha256, PaddingBoundariesFedByteByByteEqualOneCall)
{
    // 55 bytes finish in one block, 56 to 63 need a second one, 64 compress
    // a whole block before the padding.
    const char *known55 = "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318";  // 55 x 'a'
    const char *known56 = "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a";  // 56 x 'a'
    // 55 bytes plus the one padding byte and the 8-byte length make exactly 64, one block. 56
    // overflows into a second block. 63, 64 and 65 sit on either side of a full block.
    for (size_t n : {55, 56, 63, 64, 65}) {
        SCOPED_TRACE(n);
        const std::string message(n, 'a');
        const std::string once = cx::sha256Hex(message.data(), message.size());
        EXPECT_EQ(ShaByteByByte(message), once);
        if (n == 55) {
            EXPECT_EQ(once, known55);
        }
        if (n == 56) {
            EXPECT_EQ(once, known56);
        }
    }
}

TEST(Sha256, NullDataChangesNothing)
{
    cx::Sha256 hasher;
    hasher.update("ab", 2);
    // A null pointer with length 5 is ignored: total() counts only bytes actually taken in, so it
    // stays 2.
    hasher.update(nullptr, 5);
    EXPECT_EQ(hasher.total(), 2u);
    hasher.update("c", 1);
    EXPECT_EQ(hasher.total(), 3u);
    EXPECT_EQ(hasher.hexDigest(), kShaAbc);
}

TEST(Sha256, DigestLeavesTheHasherGoingOn)
{
    cx::Sha256 hasher;
    hasher.update("a", 1);
    // hexDigest does not end the hash. A second call gives the same text, and the later "bc"
    // continues from "a" to give the digest of "abc".
    const std::string first = hasher.hexDigest();
    EXPECT_EQ(hasher.hexDigest(), first);
    EXPECT_EQ(first, cx::sha256Hex("a", 1));
    hasher.update("bc", 2);
    EXPECT_EQ(hasher.hexDigest(), kShaAbc);

    // A copy hashes on by itself.
    cx::Sha256 copy = hasher;
    // A copy carries its own state: adding "d" to the copy leaves the original at "abc".
    copy.update("d", 1);
    EXPECT_EQ(hasher.hexDigest(), kShaAbc);
    EXPECT_EQ(copy.hexDigest(), cx::sha256Hex("abcd", 4));
    // Assignment copies the whole state back, the byte count 3 included.
    copy = hasher;
    EXPECT_EQ(copy.hexDigest(), kShaAbc);
    EXPECT_EQ(copy.total(), 3u);
}

TEST(Sha256, OutputIsSixtyFourLowerCaseHexDigits)
{
    // The 1000 bytes of 0xFF check bytes with the high bit set. 32 digest bytes give 64 hex
    // digits, and all of them must be lower case.
    for (const std::string &m : {std::string(), std::string("abc"), std::string(1000, '\xFF')}) {
        const std::string digest = cx::sha256Hex(m.data(), m.size());
        ASSERT_EQ(digest.size(), 64u);
        EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << digest;
    }
}

using Sha256Sum = TempDirTest;

// Random messages cut at random points hash like one call and like the
// system's sha256sum over the same bytes in a file.
TEST_F(Sha256Sum, RandomPiecesMatchOneCallAndSha256sum)
{
    // A fixed seed makes the sizes and cut points the same on every run, so a failure repeats.
    std::mt19937 rng(20240611);
    const int kMessages = 24;
    std::vector<std::string> expected;
    std::string command = "sha256sum";
    for (int m = 0; m < kMessages; m++) {
        // Message 0 is always empty, so the zero-byte case also goes through sha256sum. The others
        // are 0 to 10000 bytes long.
        const size_t size = m == 0 ? 0 : rng() % 10001;
        std::string message(size, '\0');
        for (char &c : message)
            c = (char)rng();
        cx::Sha256 hasher;
        size_t pos = 0;
        while (pos < size) {
            // Pieces are 0 to 299 bytes, clipped to what remains. Zero-length updates can happen
            // and must leave the state alone.
            const size_t piece = std::min<size_t>(size - pos, rng() % 300);
            hasher.update(message.data() + pos, piece);
            pos += piece;
        }
        expected.push_back(cx::sha256Hex(message.data(), message.size()));
        EXPECT_EQ(hasher.hexDigest(), expected.back()) << "message " << m << ", " << size << " bytes";
        const std::string file = Path("m" + std::to_string(m));
        WriteFile(file, message);
        // All files go on one command line in order, so sha256sum prints line m for file m and
        // sums[m] lines up with expected[m].
        command += " '" + file + "'";
    }

    // stderr is discarded so that a missing command prints nothing on the pipe.
    FILE *pipe = popen((command + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> sums;
    char line[512];
    while (fgets(line, sizeof line, pipe))
        sums.push_back(std::string(line).substr(0, 64));
    const int status = pclose(pipe);
    // The test skips only when nothing was printed and the command failed. A tool that ran but
    // printed the wrong number of lines fails the size check below instead.
    if (sums.empty() && status != 0)
        GTEST_SKIP() << "sha256sum is not available here";
    ASSERT_EQ(sums.size(), (size_t)kMessages);
    for (int m = 0; m < kMessages; m++)
        EXPECT_EQ(sums[m], expected[m]) << "message " << m;
}

}  // namespace
