// Content ids: disc names become slugs, other files the CRC-32 of their
// contents without a detected 512-byte header, and whatever cannot be read
// as a regular file of at most 64 MiB gets no id, without being read.
#include "input/remap.h"

#include "tests/support/cart_identity_fixtures.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string contentIdHex(uint32_t crc)
{
    char text[16];
    snprintf(text, sizeof text, "crc32-%08x", (unsigned)crc);
    return text;
}

uint32_t contentIdZlib(const uint8_t *data, size_t size)
{
    return (uint32_t)crc32(crc32(0L, Z_NULL, 0), data, (uInt)size);
}

// A file of the given length whose bytes are all holes.
bool contentIdSparse(const std::string &path, off_t size)
{
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0)
        return false;
    const bool ok = ftruncate(fd, size) == 0;
    close(fd);
    return ok;
}

class ContentIdentityFiles : public TempDirTest
{
protected:
    std::string writeBytes(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        const std::string path = Path(name);
        WriteFile(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }
};

}  // namespace

TEST(ContentIdentity, DiscNamesBecomeSlugsWithoutReadingTheFile)
{
    const struct {
        const char *path;
        const char *id;
    } cases[] = {
        {"Game (USA).cue", "disc-game-usa"},
        {"Final  --  Mix!.m3u", "disc-final-mix"},
        {"GAME 2.CUE", "disc-game-2"},
        {"/no/such/folder/Some Game [Disc 1].chd", "disc-some-game-disc-1"},
        {"C:\\games\\x.y\\Tempest 2000.cdi", "disc-tempest-2000"},
        {"---.chd", ""},
        {"([ ]).cdi", ""},
        {"  .cue", ""},
        {"caf\xc3\xa9 2.cue", "disc-caf-2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::contentIdentity(c.path), c.id) << c.path;
}

TEST(ContentIdentity, Crc32BytesAgreesWithZlib)
{
    EXPECT_EQ(cx::crc32Bytes(nullptr, 0), 0u);
    const uint8_t one = 0;
    EXPECT_EQ(cx::crc32Bytes(&one, 0), 0u);
    EXPECT_EQ(cx::crc32Bytes(reinterpret_cast<const uint8_t *>("123456789"), 9), 0xCBF43926u);

    std::vector<uint8_t> data(100003);
    cartidtest::fillPattern(data.data(), data.size(), 77);
    for (size_t len : {size_t(1), size_t(7), size_t(4096), data.size()})
        EXPECT_EQ(cx::crc32Bytes(data.data(), len), contentIdZlib(data.data(), len)) << len;
}

TEST(ContentIdentity, CartIdentityOfNothingIsEmpty)
{
    const uint8_t byte = 1;
    EXPECT_EQ(cx::cartIdentity(nullptr, 10), "");
    EXPECT_EQ(cx::cartIdentity(&byte, 0), "");
    EXPECT_EQ(cx::cartIdentity(&byte, 1), contentIdHex(contentIdZlib(&byte, 1)));
}

TEST_F(ContentIdentityFiles, ImagesAreHashedWithoutTheDetectedHeader)
{
    for (const cartidtest::ImageCase &c : cartidtest::imageCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> image = cartidtest::makeImage(c);
        const std::string expected = contentIdHex(contentIdZlib(image.data() + c.skip, image.size() - c.skip));
        EXPECT_EQ(cx::cartIdentity(image.data(), image.size()), expected);
        EXPECT_EQ(cx::contentIdentity(writeBytes("image.j64", image)), expected);
    }
}

TEST_F(ContentIdentityFiles, AHeaderedImageSharesTheIdOfTheImageWithoutIt)
{
    const cartidtest::ImageCase headered = {"2 MiB + 512", 2 * cartidtest::kMiB + 512, false, true, 512};
    const std::vector<uint8_t> image = cartidtest::makeImage(headered);
    const std::vector<uint8_t> plain(image.begin() + 512, image.end());
    const std::string withHeader = cx::contentIdentity(writeBytes("with header.rom", image));
    EXPECT_FALSE(withHeader.empty());
    EXPECT_EQ(withHeader, cx::contentIdentity(writeBytes("plain.j64", plain)));
    // The header's bytes do not count; the image's do.
    std::vector<uint8_t> otherHeader = image;
    otherHeader[3] ^= 0xFF;
    EXPECT_EQ(cx::cartIdentity(otherHeader.data(), otherHeader.size()), withHeader);
    std::vector<uint8_t> otherImage = image;
    otherImage[image.size() - 1] ^= 0xFF;
    EXPECT_NE(cx::cartIdentity(otherImage.data(), otherImage.size()), withHeader);
}

TEST_F(ContentIdentityFiles, OnlyTheExtensionChoosesTheDiscBranch)
{
    const std::vector<uint8_t> bytes = {'g', 'a', 'm', 'e'};
    const std::string expected = contentIdHex(contentIdZlib(bytes.data(), bytes.size()));
    EXPECT_EQ(cx::contentIdentity(writeBytes("game.bin", bytes)), expected);
    EXPECT_EQ(cx::contentIdentity(writeBytes("Game (USA)", bytes)), expected);
    // A disc file is named, not read, whatever it holds.
    EXPECT_EQ(cx::contentIdentity(writeBytes("game.cue", bytes)), "disc-game");
}

TEST_F(ContentIdentityFiles, FilesUpTo64MiBAreHashedAndLargerOnesNot)
{
    const std::string exact = Path("exact.j64");
    const std::string over = Path("over.j64");
    ASSERT_TRUE(contentIdSparse(exact, 64 * 1048576));
    ASSERT_TRUE(contentIdSparse(over, 64 * 1048576 + 1));

    std::vector<uint8_t> zeros(1048576, 0);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (int i = 0; i < 64; i++)
        crc = crc32(crc, zeros.data(), (uInt)zeros.size());
    EXPECT_EQ(cx::contentIdentity(exact), contentIdHex((uint32_t)crc));
    EXPECT_EQ(cx::contentIdentity(over), "");
}

TEST_F(ContentIdentityFiles, WhatIsNoReadableRegularFileGetsNoId)
{
    EXPECT_EQ(cx::contentIdentity(""), "");
    EXPECT_EQ(cx::contentIdentity(Path("missing.j64")), "");
    EXPECT_EQ(cx::contentIdentity(dir), "");
    EXPECT_EQ(cx::contentIdentity(writeBytes("empty.j64", {})), "");
}

// Opening a FIFO for reading waits for a writer, and none comes: only a
// look at the path's kind before any open lets this return.
TEST_F(ContentIdentityFiles, AFifoGetsNoIdWithoutBeingOpened)
{
    const std::string fifo = Path("pipe.j64");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(cx::contentIdentity(fifo), "");
}

// A huge image is refused by its size alone: its bytes are never read. The
// file's access time shows a read, once a control file shows that reads
// move it on this file system.
TEST_F(ContentIdentityFiles, AnOversizedFileIsRefusedWithoutReadingIt)
{
    const struct timespec times[2] = {{1000000, 0}, {0, UTIME_NOW}}; // access long ago, changed now
    const std::string control = writeBytes("control.j64", {1, 2, 3});
    ASSERT_EQ(utimensat(AT_FDCWD, control.c_str(), times, 0), 0);
    EXPECT_FALSE(cx::contentIdentity(control).empty());
    struct stat st;
    ASSERT_EQ(stat(control.c_str(), &st), 0);
    if (st.st_atim.tv_sec == 1000000)
        GTEST_SKIP() << "this file system does not record reads in the access time";

    const std::string huge = Path("huge.j64");
    ASSERT_TRUE(contentIdSparse(huge, (off_t)8 << 30));
    ASSERT_EQ(utimensat(AT_FDCWD, huge.c_str(), times, 0), 0);
    EXPECT_EQ(cx::contentIdentity(huge), "");
    ASSERT_EQ(stat(huge.c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000) << "the refused file was read";
}
