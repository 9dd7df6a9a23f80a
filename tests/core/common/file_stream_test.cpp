// File streams and their stdio-style wrappers over the built-in VFS and a
// recording front-end VFS.
#include "common/file_stream.h"
#include "common/file_stream_transforms.h"
#include "common/vfs_implementation.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>

namespace {

// A front-end VFS that forwards to the built-in one and records what it
// was asked.
struct FakeVfs
{
    // opens and last_mode record the open hook's calls and the access mode of the latest one,
    // closes and seeks count those hooks, and fail_close makes the close hook return -1 without
    // closing anything.
    int opens = 0;
    unsigned last_mode = 0;
    int closes = 0;
    int seeks = 0;
    bool fail_close = false;
} fake;

retro_vfs_file_handle *FakeOpen(const char *path, unsigned mode, unsigned hints)
{
    fake.opens++;
    fake.last_mode = mode;
    // The built-in open creates the handle, so the other built-in slots in the table can work on
    // it.
    return retro_vfs_file_open_impl(path, mode, hints);
}

int FakeClose(retro_vfs_file_handle *h)
{
    fake.closes++;
    // The handle stays open here, so a later close with the flag cleared can still succeed.
    if (fake.fail_close)
        return -1;
    return retro_vfs_file_close_impl(h);
}

int64_t FakeSeek(retro_vfs_file_handle *h, int64_t offset, int origin)
{
    fake.seeks++;
    return retro_vfs_file_seek_impl(h, offset, origin);
}

retro_vfs_interface FakeInterface()
{
    // Every slot is filled, because a table with a missing slot is not used at all (see the gap
    // case in FrontEndHooksNeedVersionTwo); untracked slots use the built-in functions directly.
    retro_vfs_interface vfs = {};
    vfs.get_path = retro_vfs_file_get_path_impl;
    vfs.open = FakeOpen;
    vfs.close = FakeClose;
    vfs.size = retro_vfs_file_size_impl;
    vfs.tell = retro_vfs_file_tell_impl;
    vfs.seek = FakeSeek;
    vfs.read = retro_vfs_file_read_impl;
    vfs.write = retro_vfs_file_write_impl;
    vfs.flush = retro_vfs_file_flush_impl;
    vfs.remove = retro_vfs_file_remove_impl;
    vfs.rename = retro_vfs_file_rename_impl;
    vfs.truncate = retro_vfs_file_truncate_impl;
    return vfs;
}

// Built once at static initialisation; UseFakeVfs passes its address, so it must outlive every
// stream opened through it.
retro_vfs_interface fake_iface = FakeInterface();

class FileStreamTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Fresh counters for each test, and a reset to the built-in VFS so that no test inherits
        // another's hooks.
        fake = FakeVfs();
        filestream_vfs_init(nullptr);
    }

    void TearDown() override
    {
        // Reset again, so the global hooks do not leak into later tests.
        filestream_vfs_init(nullptr);
        TempDirTest::TearDown();
    }

    // The default version 2 is the lowest one for which the hooks are used.
    void UseFakeVfs(uint32_t version = 2)
    {
        retro_vfs_interface_info info = {version, &fake_iface};
        filestream_vfs_init(&info);
    }

    RFILE *OpenWith(const std::string &content, unsigned mode = RETRO_VFS_FILE_ACCESS_READ)
    {
        // Overwrites in.txt on each call, so a loop can reuse the same path.
        WriteFile(Path("in.txt"), content);
        return filestream_open(Path("in.txt").c_str(), mode, 0);
    }
};

// expected_mode is the access mode the open hook should receive; at_end says whether the stream
// starts at the end of the file.
struct RfopenCase
{
    const char *mode;
    unsigned expected_mode;
    bool at_end;
};

TEST_F(FileStreamTest, RfopenMapsModeTextToAccessModes)
{
    // The values are libretro access flags: 1 read, 2 write, 3 both, plus 4 to keep existing
    // content. "ab" maps to 6, "r+b" and "a+" map to 7, and empty or unknown text falls back to
    // read.
    const RfopenCase cases[] = {
        {"rb", 1, false}, {"wb", 2, false}, {"ab", 6, true}, {"r+b", 7, false},
        {"w+", 3, false}, {"a+", 7, true},  {"", 1, false},  {"x", 1, false},
    };
    UseFakeVfs();
    for (const RfopenCase &c : cases)
    {
        SCOPED_TRACE(c.mode);
        WriteFile(Path("f.bin"), "0123456789");
        RFILE *f = rfopen(Path("f.bin").c_str(), c.mode);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(fake.last_mode, c.expected_mode);
        // Write modes without the keep-existing bit empty the file, so its size drops from 10 to
        // 0.
        bool truncates = c.expected_mode == 2 || c.expected_mode == 3;
        // Append modes open positioned after the 10 existing bytes.
        EXPECT_EQ(rftell(f), c.at_end ? 10 : 0);
        EXPECT_EQ(filestream_get_size(f), truncates ? 0 : 10);
        EXPECT_EQ(rfclose(f), 0);
    }
}

TEST_F(FileStreamTest, RfopenModesBehaveOnDisk)
{
    // Append writes after the old bytes; read-only refuses to write;
    // update modes need an existing file, write modes create one.
    WriteFile(Path("a.bin"), "abc");
    RFILE *f = rfopen(Path("a.bin").c_str(), "ab");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(rfwrite("de", 1, 2, f), 2);
    rfclose(f);
    EXPECT_EQ(ReadFile(Path("a.bin")), "abcde");

    f = rfopen(Path("a.bin").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // A read-only stream reports no bytes written, as zero or a negative count, and the file is
    // left unchanged.
    EXPECT_LE(rfwrite("zz", 1, 2, f), 0);
    rfclose(f);
    EXPECT_EQ(ReadFile(Path("a.bin")), "abcde");

    // "ab" and "r+b" carry the keep-existing bit, so a missing file makes the open fail, and no
    // file is created.
    EXPECT_EQ(rfopen(Path("missing").c_str(), "ab"), nullptr);
    EXPECT_EQ(rfopen(Path("missing").c_str(), "r+b"), nullptr);
    EXPECT_FALSE(Exists(Path("missing")));
    f = rfopen(Path("new").c_str(), "w+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(rfputc('Q', f), 'Q');
    // "w+" reads as well as writes, so the byte written can be read back after a seek to the
    // start.
    EXPECT_EQ(rfseek(f, 0, SEEK_SET), 0);
    EXPECT_EQ(rfgetc(f), 'Q');
    rfclose(f);
}

// content is the file's text, size is the buffer size given to gets, expected is the line returned
// (nullptr when none is), and next is the byte read afterwards (EOF at the end).
struct GetsCase
{
    const char *content;
    size_t size;
    const char *expected; // nullptr: no line
    int next;             // the byte read after, or EOF
};

TEST_F(FileStreamTest, GetsStopsAtLineFeedOrSize)
{
    // gets stores at most size - 1 bytes and keeps the line feed. "abcdef" at size 5 gives "abcd"
    // and leaves 'e' next, size 1 gives "" without consuming anything, and an empty file gives
    // null.
    const GetsCase cases[] = {
        {"abcdef", 5, "abcd", 'e'},   {"ab\ncd", 5, "ab\n", 'c'}, {"abc\n", 10, "abc\n", EOF},
        {"abc", 10, "abc", EOF},      {"abc", 1, "", 'a'},        {"", 5, nullptr, EOF},
        {"\nx", 5, "\n", 'x'},
    };
    for (const GetsCase &c : cases)
    {
        SCOPED_TRACE(testing::Message() << '"' << c.content << "\" size " << c.size);
        RFILE *f = OpenWith(c.content);
        ASSERT_NE(f, nullptr);
        char buf[16];
        memset(buf, 'X', sizeof buf);
        char *r = filestream_gets(f, buf, c.size);
        if (c.expected)
        {
            ASSERT_EQ(r, buf);
            EXPECT_STREQ(buf, c.expected);
        }
        else
            EXPECT_EQ(r, nullptr);
        EXPECT_EQ(filestream_getc(f), c.next);
        filestream_close(f);
    }
}

TEST_F(FileStreamTest, GetlineGrowsPastItsFirstBuffer)
{
    // A 1000-character line is longer than the initial buffer, so getline must grow it; the
    // alphabet pattern would show any bytes lost or repeated at a growth boundary.
    std::string longline(1000, 'x');
    for (size_t i = 0; i < longline.size(); i++)
        longline[i] = (char)('a' + i % 26);
    RFILE *f = OpenWith(longline + "\n\nlast");
    ASSERT_NE(f, nullptr);
    // The line feed is stripped, the blank line gives "", the final unterminated "last" is still
    // returned, and only after that does null signal the end.
    char *line = filestream_getline(f);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line), longline);
    free(line);
    line = filestream_getline(f);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "");
    free(line);
    line = filestream_getline(f);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line, "last");
    free(line);
    EXPECT_EQ(filestream_getline(f), nullptr);
    filestream_close(f);
}

TEST_F(FileStreamTest, ReadFileAddsTerminator)
{
    // The cases include empty content and an embedded NUL; a terminator is added after len bytes,
    // and len does not count it.
    const std::string contents[] = {"", "xyz", std::string("a\0b", 3)};
    for (const std::string &content : contents)
    {
        WriteFile(Path("r.bin"), content);
        // buf and len start with junk values, so the test can see that both are overwritten.
        void *buf = (void *)1;
        int64_t len = 99;
        ASSERT_EQ(filestream_read_file(Path("r.bin").c_str(), &buf, &len), 1);
        ASSERT_NE(buf, nullptr);
        EXPECT_EQ(len, (int64_t)content.size());
        EXPECT_EQ(memcmp(buf, content.data(), content.size()), 0);
        EXPECT_EQ(((char *)buf)[content.size()], '\0');
        free(buf);
    }
    void *buf = (void *)1;
    int64_t len = 99;
    // A missing file gives 0 and sets buf to null.
    EXPECT_EQ(filestream_read_file(Path("missing").c_str(), &buf, &len), 0);
    EXPECT_EQ(buf, nullptr);
    EXPECT_NE(len, -1);
}

TEST_F(FileStreamTest, WriteFileReplacesContent)
{
    WriteFile(Path("w.bin"), "a much longer old content");
    EXPECT_TRUE(filestream_write_file(Path("w.bin").c_str(), "new", 3));
    EXPECT_EQ(ReadFile(Path("w.bin")), "new");
    // Null data with length 0 still succeeds and truncates the file to empty.
    EXPECT_TRUE(filestream_write_file(Path("w.bin").c_str(), nullptr, 0));
    EXPECT_EQ(ReadFile(Path("w.bin")), "");
    // Unlike filestream_copy, this call does not create missing parent directories; a negative
    // length is refused too.
    EXPECT_FALSE(filestream_write_file(Path("no/such/dir/w.bin").c_str(), "x", 1));
    EXPECT_FALSE(filestream_write_file(Path("w.bin").c_str(), "x", -1));
}

TEST_F(FileStreamTest, CopyCreatesMissingDirectory)
{
    std::string data;
    for (int i = 0; i < 1000; i++) // several 256-byte chunks and a partial one
        data += (char)(i * 7);
    WriteFile(Path("src.bin"), data);
    std::string dst = Path("made/deeper/dst.bin");
    EXPECT_EQ(filestream_copy(Path("src.bin").c_str(), dst.c_str()), 0);
    EXPECT_EQ(ReadFile(dst), data);
    EXPECT_EQ(filestream_cmp(Path("src.bin").c_str(), dst.c_str()), 0);

    // A missing source creates nothing.
    EXPECT_EQ(filestream_copy(Path("nope").c_str(), Path("other/dst").c_str()), -1);
    // The destination directory must not be created before the source has been opened.
    EXPECT_FALSE(Exists(Path("other")));
}

TEST_F(FileStreamTest, CompareFiles)
{
    std::string base(600, 'm');
    std::string later = base;
    later[550] = 'z'; // in the third chunk
    WriteFile(Path("a"), base);
    WriteFile(Path("b"), later);
    WriteFile(Path("short"), "mm");
    // The sign follows the first differing byte, here 'm' against 'z' at offset 550; files of
    // different lengths give -1, as a missing file does.
    EXPECT_LT(filestream_cmp(Path("a").c_str(), Path("b").c_str()), 0);
    EXPECT_GT(filestream_cmp(Path("b").c_str(), Path("a").c_str()), 0);
    EXPECT_EQ(filestream_cmp(Path("a").c_str(), Path("short").c_str()), -1);
    EXPECT_EQ(filestream_cmp(Path("a").c_str(), Path("missing").c_str()), -1);
    EXPECT_EQ(filestream_cmp(Path("a").c_str(), Path("a").c_str()), 0);
}

TEST_F(FileStreamTest, PrintfWritesFormattedText)
{
    RFILE *f = filestream_open(Path("p.txt").c_str(), RETRO_VFS_FILE_ACCESS_WRITE, 0);
    ASSERT_NE(f, nullptr);
    // The return is the number of characters written: "42-ok;" is 6, and an empty result is 0.
    EXPECT_EQ(filestream_printf(f, "%d-%s;", 42, "ok"), 6);
    EXPECT_EQ(filestream_printf(f, "%s", ""), 0);
    // Longer than the shared buffer: written whole.
    std::string big(10000, 'q');
    EXPECT_EQ(rfprintf(f, "%s", big.c_str()), 10000);
    filestream_close(f);
    EXPECT_EQ(ReadFile(Path("p.txt")), "42-ok;" + big);
}

TEST_F(FileStreamTest, ScanfConsumesOnlyWhatMatched)
{
    RFILE *f = OpenWith("12 abc 3.5rest");
    ASSERT_NE(f, nullptr);
    int i = 0;
    char word[8] = {};
    float x = 0;
    EXPECT_EQ(filestream_scanf(f, "%d %7s %f", &i, word, &x), 3);
    EXPECT_EQ(i, 12);
    EXPECT_STREQ(word, "abc");
    EXPECT_FLOAT_EQ(x, 3.5f);
    // Only the matched text "12 abc 3.5" (10 bytes) is consumed, which leaves the 4 bytes "rest"
    // to read.
    EXPECT_EQ(filestream_tell(f), 10);
    char rest[8] = {};
    EXPECT_EQ(filestream_read(f, rest, 7), 4);
    EXPECT_STREQ(rest, "rest");
    // At the end of input the result is -1, as with scanf's EOF, not 0.
    EXPECT_EQ(filestream_scanf(f, "%d", &i), -1); // nothing left to read
    filestream_close(f);

    f = OpenWith("7 8, 9x");
    ASSERT_NE(f, nullptr);
    int a = 0, b = 0, n = -1;
    // %*d skips 7 without counting it, and %n stores the 4 characters consumed by "7 8," without
    // counting either, so only a and b make the 2. The 'x' after 9 stays unread.
    EXPECT_EQ(rfscanf(f, "%*d %d,%n %d", &a, &n, &b), 2);
    EXPECT_EQ(a, 8);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(rfgetc(f), 'x');
    filestream_close(f);

    // A failed first conversion leaves the position where it was.
    f = OpenWith("abc");
    ASSERT_NE(f, nullptr);
    // No conversion succeeds, and the position returns to 0 rather than staying past the skipped
    // input.
    EXPECT_EQ(filestream_scanf(f, "%d", &i), 0);
    EXPECT_EQ(filestream_tell(f), 0);
    filestream_close(f);
}

TEST_F(FileStreamTest, CharactersAndEndOfFile)
{
    RFILE *f = filestream_open(Path("c.bin").c_str(), RETRO_VFS_FILE_ACCESS_READ_WRITE, 0);
    ASSERT_NE(f, nullptr);
    // eof compares position with size and returns EOF when they are equal, so an empty file
    // reports it before any read.
    EXPECT_EQ(filestream_eof(f), EOF); // empty: position equals size
    // Only the low byte is written and returned: 0x141 becomes 0x41, 'A'.
    EXPECT_EQ(filestream_putc(f, 0x141), 0x41);
    EXPECT_EQ(filestream_putc(f, 0xFF), 0xFF);
    filestream_rewind(f);
    EXPECT_EQ(filestream_eof(f), 0);
    EXPECT_EQ(filestream_getc(f), 0x41);
    EXPECT_EQ(filestream_getc(f), 0xFF); // not sign-extended
    EXPECT_EQ(filestream_eof(f), EOF);
    EXPECT_EQ(filestream_getc(f), EOF);
    EXPECT_EQ(filestream_error(f), 0); // the end is no error
    filestream_close(f);
    EXPECT_EQ(ReadFile(Path("c.bin")), "A\xFF");
}

TEST_F(FileStreamTest, ErrorFlagSetByFailureClearedByRewind)
{
    RFILE *f = OpenWith("data");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(filestream_error(f), 0);
    // A null buffer makes the read fail and sets the error flag, which rferror reports too; the
    // rewind clears it.
    EXPECT_EQ(filestream_read(f, nullptr, 4), -1);
    EXPECT_NE(filestream_error(f), 0);
    EXPECT_NE(rferror(f), 0);
    filestream_rewind(f);
    EXPECT_EQ(filestream_error(f), 0);
    filestream_close(f);
}

TEST_F(FileStreamTest, SizeTruncateAndPath)
{
    RFILE *f = filestream_open(Path("t.bin").c_str(), RETRO_VFS_FILE_ACCESS_READ_WRITE, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(filestream_get_path(f), Path("t.bin").c_str());
    EXPECT_NE(filestream_get_vfs_handle(f), nullptr);
    EXPECT_EQ(filestream_write(f, "0123456789", 10), 10);
    EXPECT_EQ(filestream_get_size(f), 10);
    // A seek 10 bytes past the end followed by a one-byte write grows the file to 21, and the
    // truncate then keeps just "01234".
    EXPECT_EQ(filestream_seek(f, 20, RETRO_VFS_SEEK_POSITION_START), 0);
    EXPECT_EQ(filestream_write(f, "!", 1), 1);
    EXPECT_EQ(filestream_get_size(f), 21);
    EXPECT_EQ(filestream_truncate(f, 5), 0);
    EXPECT_EQ(filestream_get_size(f), 5);
    EXPECT_EQ(filestream_flush(f), 0);
    filestream_close(f);
    EXPECT_EQ(ReadFile(Path("t.bin")), "01234");
}

TEST_F(FileStreamTest, ExistsDeleteRename)
{
    WriteFile(Path("e"), "1");
    // exists gives 1 only for a regular file; a missing path or a directory gives 0.
    EXPECT_EQ(filestream_exists(Path("e").c_str()), 1);
    EXPECT_EQ(filestream_exists(Path("none").c_str()), 0);
    EXPECT_EQ(filestream_exists(dir.c_str()), 0); // a directory is no file
    EXPECT_EQ(filestream_rename(Path("e").c_str(), Path("f").c_str()), 0);
    EXPECT_FALSE(Exists(Path("e")));
    EXPECT_EQ(filestream_delete(Path("f").c_str()), 0);
    EXPECT_FALSE(Exists(Path("f")));
    // Deleting or renaming a file that is already gone gives -1.
    EXPECT_EQ(filestream_delete(Path("f").c_str()), -1);
    EXPECT_EQ(filestream_rename(Path("f").c_str(), Path("g").c_str()), -1);
}

TEST_F(FileStreamTest, UnknownModesFail)
{
    // Every mode here lacks something needed: 0 has no access bit, 4 and 5 carry the keep-existing
    // bit without write, and 8, 9, 15 and the high bit lie outside 1 | 2 | 4.
    const unsigned modes[] = {0, 4, 5, 8, 9, 15, 0x80000001u};
    for (unsigned mode : modes)
    {
        SCOPED_TRACE(mode);
        std::string p = Path("m" + std::to_string(mode));
        // The stream layer and the built-in implementation both refuse these modes, buffered or
        // unbuffered, and no file appears.
        EXPECT_EQ(filestream_open(p.c_str(), mode, 0), nullptr);
        EXPECT_EQ(retro_vfs_file_open_impl(p.c_str(), mode, 0), nullptr);
        EXPECT_EQ(retro_vfs_file_open_impl(p.c_str(), mode, RFILE_HINT_UNBUFFERED), nullptr);
        EXPECT_FALSE(Exists(p));
    }
}

TEST_F(FileStreamTest, BadSeekOriginsFail)
{
    // Refused before they reach either VFS: on POSIX, 3 and 4 would be
    // data/hole seeks.
    const int origins[] = {-1, 3, 4, 100};
    for (bool front_end : {false, true})
    {
        SCOPED_TRACE(front_end ? "front-end VFS" : "built-in VFS");
        filestream_vfs_init(nullptr);
        if (front_end)
            UseFakeVfs();
        RFILE *f = OpenWith("0123456789");
        ASSERT_NE(f, nullptr);
        for (int origin : origins)
        {
            SCOPED_TRACE(origin);
            // The rewind clears the error flag left by the previous origin, so each iteration
            // starts clean at position 4.
            filestream_rewind(f);
            ASSERT_EQ(filestream_seek(f, 4, RETRO_VFS_SEEK_POSITION_START), 0);
            // With the built-in VFS the counter stays 0; with the front end it must not move,
            // showing that the seek hook never ran.
            int seeks = fake.seeks;
            EXPECT_EQ(filestream_seek(f, 1, origin), -1);
            EXPECT_NE(filestream_error(f), 0);
            EXPECT_EQ(rfseek(f, 1, origin), -1);
            EXPECT_EQ(fake.seeks, seeks);
            EXPECT_EQ(filestream_tell(f), 4);
        }
        filestream_close(f);
    }
}

TEST_F(FileStreamTest, EmptyPathsFail)
{
    // Every entry point that takes a path refuses an empty or null one.
    EXPECT_EQ(filestream_open("", RETRO_VFS_FILE_ACCESS_WRITE, 0), nullptr);
    EXPECT_EQ(filestream_open(nullptr, RETRO_VFS_FILE_ACCESS_READ, 0), nullptr);
    EXPECT_EQ(rfopen("", "wb"), nullptr);
    EXPECT_EQ(rfopen(nullptr, "rb"), nullptr);
    EXPECT_EQ(filestream_exists(""), 0);
    EXPECT_EQ(filestream_exists(nullptr), 0);
    EXPECT_EQ(filestream_delete(""), -1);
    EXPECT_EQ(filestream_rename("", Path("x").c_str()), -1);
    EXPECT_EQ(filestream_rename(Path("x").c_str(), ""), -1);
    EXPECT_FALSE(filestream_write_file("", "x", 1));
    void *buf = (void *)1;
    int64_t len;
    EXPECT_EQ(filestream_read_file("", &buf, &len), 0);
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(filestream_copy("", Path("x").c_str()), -1);
    // The source exists, so the -1 comes from the empty destination alone.
    WriteFile(Path("s"), "s");
    EXPECT_EQ(filestream_copy(Path("s").c_str(), ""), -1);
}

TEST_F(FileStreamTest, MissingStreamsGiveFailureValues)
{
    // The final check on buf shows that no call on a null stream wrote into it.
    char buf[8] = "keep";
    EXPECT_EQ(filestream_close(nullptr), -1);
    EXPECT_EQ(filestream_read(nullptr, buf, 4), -1);
    EXPECT_EQ(filestream_write(nullptr, buf, 4), -1);
    EXPECT_EQ(filestream_seek(nullptr, 0, 0), -1);
    EXPECT_EQ(filestream_tell(nullptr), -1);
    EXPECT_EQ(filestream_get_size(nullptr), -1);
    EXPECT_EQ(filestream_truncate(nullptr, 0), -1);
    EXPECT_EQ(filestream_flush(nullptr), -1);
    EXPECT_EQ(filestream_getc(nullptr), EOF);
    EXPECT_EQ(filestream_putc(nullptr, 'a'), EOF);
    EXPECT_EQ(filestream_gets(nullptr, buf, sizeof buf), nullptr);
    EXPECT_EQ(filestream_getline(nullptr), nullptr);
    EXPECT_EQ(filestream_printf(nullptr, "%d", 1), -1);
    EXPECT_EQ(filestream_scanf(nullptr, "%d", (int *)buf), -1);
    EXPECT_EQ(filestream_error(nullptr), 0);
    EXPECT_EQ(filestream_get_path(nullptr), nullptr);
    EXPECT_EQ(filestream_get_vfs_handle(nullptr), nullptr);
    filestream_rewind(nullptr);

    EXPECT_EQ(rfclose(nullptr), -1);
    EXPECT_EQ(rftell(nullptr), -1);
    EXPECT_EQ(rfseek(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(rfread(buf, 1, 4, nullptr), 0);
    EXPECT_EQ(rfwrite(buf, 1, 4, nullptr), 0);
    EXPECT_EQ(rfgets(buf, sizeof buf, nullptr), nullptr);
    // The stdio-style wrappers keep their own failure values: 0 items for rfread, rfwrite and
    // rfscanf, -1 for rfgetc and rfputc, and a nonzero rfeof, which treats a missing stream as
    // ended.
    EXPECT_EQ(rfgetc(nullptr), -1);
    EXPECT_EQ(rfputc('a', nullptr), -1);
    EXPECT_EQ(rfprintf(nullptr, "%d", 1), -1);
    EXPECT_EQ(rfscanf(nullptr, "%d", (int *)buf), 0);
    EXPECT_EQ(rfflush(nullptr), -1);
    EXPECT_EQ(rferror(nullptr), 0);
    EXPECT_NE(rfeof(nullptr), 0);
    EXPECT_STREQ(buf, "keep");
}

TEST_F(FileStreamTest, ZeroSizesAndCountsReadNothing)
{
    RFILE *f = OpenWith("abcdefgh");
    ASSERT_NE(f, nullptr);
    char buf[8];
    // A zero element size or count reads nothing. SIZE_MAX times 2 overflows size_t and is refused
    // instead of wrapping, so the position stays at 0.
    EXPECT_EQ(rfread(buf, 0, 4, f), 0);
    EXPECT_EQ(rfread(buf, 4, 0, f), 0);
    EXPECT_EQ(rfread(buf, SIZE_MAX, 2, f), 0);
    EXPECT_EQ(rftell(f), 0);
    EXPECT_EQ(rfread(buf, 3, 2, f), 2); // six bytes in two elements
    EXPECT_EQ(rfread(buf, 3, 2, f), 0); // two bytes left: no whole element
    // A negative size for rfgets and a zero size for gets both return null without reading.
    EXPECT_EQ(rfgets(buf, -1, f), nullptr);
    EXPECT_EQ(filestream_gets(f, buf, 0), nullptr);
    filestream_close(f);
}

TEST_F(FileStreamTest, FailedCloseKeepsTheStream)
{
    UseFakeVfs();
    WriteFile(Path("k.bin"), "kept");
    RFILE *f = filestream_open(Path("k.bin").c_str(), RETRO_VFS_FILE_ACCESS_READ, 0);
    ASSERT_NE(f, nullptr);
    fake.fail_close = true;
    // Both closes fail in the hook, and the stream is kept rather than freed, so it can still be
    // read.
    EXPECT_EQ(filestream_close(f), -1);
    EXPECT_EQ(rfclose(f), -1);
    // Still a live stream on a live handle.
    EXPECT_STREQ(filestream_get_path(f), Path("k.bin").c_str());
    char buf[5] = {};
    EXPECT_EQ(filestream_read(f, buf, 4), 4);
    EXPECT_STREQ(buf, "kept");
    fake.fail_close = false;
    EXPECT_EQ(filestream_close(f), 0);
    // Three hook calls in all: two failed closes, then the one that succeeds.
    EXPECT_EQ(fake.closes, 3);
}

// version and give_iface describe the table handed to filestream_vfs_init; hooks_used says whether
// opens and closes should reach the fake.
struct HookCase
{
    uint32_t version;
    bool give_iface;
    bool hooks_used;
};

TEST_F(FileStreamTest, FrontEndHooksNeedVersionTwo)
{
    // The hooks are used only when the version is at least 2 and an interface is given; in every
    // other case the built-in VFS opens the file.
    const HookCase cases[] = {
        {0, true, false}, {1, true, false}, {2, true, true}, {3, true, true}, {2, false, false},
    };
    WriteFile(Path("h.bin"), "h");
    for (const HookCase &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " iface " << c.give_iface);
        fake = FakeVfs();
        retro_vfs_interface_info info = {c.version, c.give_iface ? &fake_iface : nullptr};
        filestream_vfs_init(&info);
        RFILE *f = filestream_open(Path("h.bin").c_str(), RETRO_VFS_FILE_ACCESS_READ, 0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(filestream_close(f), 0);
        EXPECT_EQ(fake.opens, c.hooks_used ? 1 : 0);
        EXPECT_EQ(fake.closes, c.hooks_used ? 1 : 0);
    }
    // A table with a gap is not used: built-in functions must never see a
    // front-end handle.
    retro_vfs_interface gappy = fake_iface;
    gappy.truncate = nullptr;
    retro_vfs_interface_info info = {2, &gappy};
    filestream_vfs_init(&info);
    fake = FakeVfs();
    RFILE *g = filestream_open(Path("h.bin").c_str(), RETRO_VFS_FILE_ACCESS_READ, 0);
    ASSERT_NE(g, nullptr);
    // The stream came from the built-in VFS, opened read-only, so the truncate fails there.
    EXPECT_EQ(filestream_truncate(g, 0), -1); // read-only built-in stream
    filestream_close(g);
    EXPECT_EQ(fake.opens, 0);

    // A later init without an interface drops the hooks.
    UseFakeVfs();
    // The fake table is installed first, and this call without an interface must drop it.
    filestream_vfs_init(nullptr);
    fake = FakeVfs();
    RFILE *f = filestream_open(Path("h.bin").c_str(), RETRO_VFS_FILE_ACCESS_READ, 0);
    ASSERT_NE(f, nullptr);
    filestream_close(f);
    EXPECT_EQ(fake.opens, 0);
}

TEST_F(FileStreamTest, EmbeddedNulEndsThePath)
{
    // Everything after a NUL is invisible to the file system: the file is
    // created under the name before it, and nothing else appears.
    std::string tricky = Path("a") + std::string(1, '\0') + "/../escaped";
    // c_str() is read up to the first NUL, so only Path("a") reaches the file system.
    ASSERT_TRUE(filestream_write_file(tricky.c_str(), "n", 1));
    EXPECT_EQ(ReadFile(Path("a")), "n");
    // Listing the directory shows that "a" is the only entry created.
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"a"});
    EXPECT_FALSE(Exists(dir + "/../escaped"));

    // A mode text cut by a NUL is read up to it: "r" alone reads only.
    std::string mode("r\0+", 3);
    // The NUL cuts the mode to "r", so the '+' is never seen and the stream is read-only.
    RFILE *f = rfopen(Path("a").c_str(), mode.c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_LE(rfwrite("zz", 1, 2, f), 0);
    rfclose(f);
    EXPECT_EQ(ReadFile(Path("a")), "n");
}

} // namespace
