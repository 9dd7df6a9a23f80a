// The built-in VFS on POSIX: files, descriptors, stat, mkdir, listings.
#include "common/vfs_implementation.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <string>

namespace {

using VfsImplTest = TempDirTest;

// kValid alone marks any existing path, kDir adds the directory bit, and a missing path yields 0.
constexpr int kValid = RETRO_VFS_STAT_IS_VALID;
constexpr int kDir = RETRO_VFS_STAT_IS_VALID | RETRO_VFS_STAT_IS_DIRECTORY;

TEST_F(VfsImplTest, StatIgnoresTrailingSeparators)
{
    std::filesystem::create_directory(Path("x"));
    WriteFile(Path("f.bin"), std::string(1234, 'z'));
    struct Case
    {
        std::string path;
        int flags;
    };
    // Trailing '/' and '\\' are both dropped in any mix, "/" and "//" name the root, a file stays
    // a plain file even with a trailing slash, and an empty path counts as missing.
    const Case cases[] = {
        {Path("x"), kDir},          {Path("x/"), kDir},      {Path("x//"), kDir},
        {Path("x\\"), kDir},        {Path("x/\\/"), kDir},   {"/", kDir},
        {"//", kDir},               {Path("f.bin"), kValid}, {Path("f.bin/"), kValid},
        {Path("missing"), 0},       {Path("missing/"), 0},   {"", 0},
        {"/dev/null", kValid | RETRO_VFS_STAT_IS_CHARACTER_SPECIAL},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(retro_vfs_stat_impl(c.path.c_str(), nullptr), c.flags);
    }
    // When a non-null size pointer is passed, it receives the file's length in bytes.
    int32_t size = -1;
    EXPECT_EQ(retro_vfs_stat_impl(Path("f.bin").c_str(), &size), kValid);
    EXPECT_EQ(size, 1234);
    EXPECT_EQ(retro_vfs_stat_impl(nullptr, &size), 0);
}

// The results are 0 when the directory is created, -2 when the path already exists, even as a
// file, and -1 for every other failure: a missing parent, an empty path or a null path.
TEST_F(VfsImplTest, MkdirResults)
{
    WriteFile(Path("file"), "f");
    EXPECT_EQ(retro_vfs_mkdir_impl(Path("new").c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(Path("new")));
    EXPECT_EQ(retro_vfs_mkdir_impl(Path("new").c_str()), -2);
    EXPECT_EQ(retro_vfs_mkdir_impl(Path("file").c_str()), -2);
    EXPECT_EQ(retro_vfs_mkdir_impl(Path("no/parent").c_str()), -1);
    EXPECT_EQ(retro_vfs_mkdir_impl(""), -1);
    EXPECT_EQ(retro_vfs_mkdir_impl(nullptr), -1);
}

TEST_F(VfsImplTest, ListingIncludesHiddenEntries)
{
    WriteFile(Path("plain"), "p");
    WriteFile(Path(".hidden"), "h");
    std::filesystem::create_directory(Path("sub"));
    // The listing must report this directory symlink as a directory.
    std::filesystem::create_directory_symlink(Path("sub"), Path("link"));
    // Both settings are expected to list the same names, ".hidden", "." and ".." included.
    for (bool include_hidden : {false, true})
    {
        libretro_vfs_implementation_dir *d = retro_vfs_opendir_impl(dir.c_str(), include_hidden);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(retro_vfs_dirent_get_name_impl(d), nullptr); // before the first entry
        std::map<std::string, bool> seen;
        while (retro_vfs_readdir_impl(d))
        {
            const char *name = retro_vfs_dirent_get_name_impl(d);
            ASSERT_NE(name, nullptr);
            seen[name] = retro_vfs_dirent_is_dir_impl(d);
        }
        // Once exhausted, readdir keeps returning false.
        EXPECT_FALSE(retro_vfs_readdir_impl(d));
        EXPECT_EQ(retro_vfs_closedir_impl(d), 0);
        std::map<std::string, bool> expected = {{".", true},     {"..", true},    {"plain", false},
                                                {".hidden", false}, {"sub", true}, {"link", true}};
        EXPECT_EQ(seen, expected);
    }
}

// Opening fails for an empty, null or missing path and for a regular file. On a null handle,
// closedir returns -1 and the other calls return false or null.
TEST_F(VfsImplTest, ListingFailures)
{
    WriteFile(Path("file"), "f");
    EXPECT_EQ(retro_vfs_opendir_impl("", true), nullptr);
    EXPECT_EQ(retro_vfs_opendir_impl(nullptr, true), nullptr);
    EXPECT_EQ(retro_vfs_opendir_impl(Path("missing").c_str(), true), nullptr);
    EXPECT_EQ(retro_vfs_opendir_impl(Path("file").c_str(), true), nullptr);
    EXPECT_EQ(retro_vfs_closedir_impl(nullptr), -1);
    EXPECT_FALSE(retro_vfs_readdir_impl(nullptr));
    EXPECT_EQ(retro_vfs_dirent_get_name_impl(nullptr), nullptr);
    EXPECT_FALSE(retro_vfs_dirent_is_dir_impl(nullptr));
}

// Removal deletes files and empty directories, and returns -1 for a non-empty directory, for a
// file already gone and for an empty path.
TEST_F(VfsImplTest, RemoveFilesAndEmptyDirectories)
{
    WriteFile(Path("f"), "f");
    std::filesystem::create_directories(Path("full/inner"));
    std::filesystem::create_directory(Path("empty"));
    EXPECT_EQ(retro_vfs_file_remove_impl(Path("f").c_str()), 0);
    EXPECT_EQ(retro_vfs_file_remove_impl(Path("empty").c_str()), 0);
    EXPECT_EQ(retro_vfs_file_remove_impl(Path("full").c_str()), -1);
    EXPECT_EQ(retro_vfs_file_remove_impl(Path("f").c_str()), -1);
    EXPECT_EQ(retro_vfs_file_remove_impl(""), -1);
    EXPECT_FALSE(Exists(Path("f")));
    EXPECT_FALSE(Exists(Path("empty")));
    // The refused removal of "full" left its contents in place.
    EXPECT_TRUE(Exists(Path("full/inner")));

    WriteFile(Path("old"), "o");
    EXPECT_EQ(retro_vfs_file_rename_impl(Path("old").c_str(), Path("new").c_str()), 0);
    EXPECT_EQ(ReadFile(Path("new")), "o");
    // Rename returns -1 when either path is empty or null.
    EXPECT_EQ(retro_vfs_file_rename_impl("", Path("x").c_str()), -1);
    EXPECT_EQ(retro_vfs_file_rename_impl(Path("new").c_str(), nullptr), -1);
}

TEST_F(VfsImplTest, StreamAndDescriptorAgree)
{
    // The same sequence on a C stream and on a descriptor; they differ only
    // in what a successful seek returns.
    for (unsigned hints : {0u, (unsigned)RFILE_HINT_UNBUFFERED})
    {
        SCOPED_TRACE(hints);
        // The unbuffered hint picks the descriptor path, leaving fp null with fd open; without the
        // hint a C stream is used.
        bool fd = hints != 0;
        std::string p = Path(fd ? "fd.bin" : "fp.bin");
        libretro_vfs_implementation_file *h = retro_vfs_file_open_impl(p.c_str(), RETRO_VFS_FILE_ACCESS_READ_WRITE,
                                                                     hints | RETRO_VFS_FILE_ACCESS_HINT_FREQUENT_ACCESS);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->hints, hints);
        EXPECT_EQ(h->fp == nullptr, fd);
        EXPECT_EQ(h->fd >= 0, fd);
        EXPECT_STREQ(retro_vfs_file_get_path_impl(h), p.c_str());
        EXPECT_EQ(retro_vfs_file_write_impl(h, "hello world", 11), 11);
        EXPECT_EQ(retro_vfs_file_size_impl(h), 11);
        // On success, a descriptor seek returns the new offset, while a stream seek returns 0.
        EXPECT_EQ(retro_vfs_file_seek_impl(h, 6, RETRO_VFS_SEEK_POSITION_START), fd ? 6 : 0);
        char buf[8] = {};
        EXPECT_EQ(retro_vfs_file_read_impl(h, buf, 5), 5);
        EXPECT_STREQ(buf, "world");
        // Moving 5 back from offset 11, the end of the read, lands at 6 again.
        EXPECT_EQ(retro_vfs_file_seek_impl(h, -5, RETRO_VFS_SEEK_POSITION_CURRENT), fd ? 6 : 0);
        EXPECT_EQ(retro_vfs_file_write_impl(h, "there!", 6), 6); // ends past the old size
        EXPECT_EQ(retro_vfs_file_size_impl(h), 12);
        // Two before the end of the 12-byte file is offset 10.
        EXPECT_EQ(retro_vfs_file_seek_impl(h, -2, RETRO_VFS_SEEK_POSITION_END), fd ? 10 : 0);
        EXPECT_EQ(retro_vfs_file_tell_impl(h), 10);
        EXPECT_EQ(retro_vfs_file_seek_impl(h, 0, 3), -1); // no data/hole seeking
        EXPECT_EQ(retro_vfs_file_tell_impl(h), 10);
        // A null buffer fails with -1 for both read and write.
        EXPECT_EQ(retro_vfs_file_read_impl(h, nullptr, 1), -1);
        EXPECT_EQ(retro_vfs_file_write_impl(h, nullptr, 1), -1);
        EXPECT_EQ(retro_vfs_file_close_impl(h), 0);
        EXPECT_EQ(ReadFile(p), "hello there!");

        h = retro_vfs_file_open_impl(p.c_str(), RETRO_VFS_FILE_ACCESS_READ, hints);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(retro_vfs_file_size_impl(h), 12); // measured at open
        // A reopened handle starts at offset 0.
        EXPECT_EQ(retro_vfs_file_tell_impl(h), 0);
        EXPECT_EQ(retro_vfs_file_close_impl(h), 0);
    }
}

// The update-existing mode opens the file without truncating it, so the other bytes keep their
// values in the final check.
TEST_F(VfsImplTest, ReadThenWriteOnUpdateStream)
{
    WriteFile(Path("u.bin"), "abcdef");
    libretro_vfs_implementation_file *h = retro_vfs_file_open_impl(
        Path("u.bin").c_str(), RETRO_VFS_FILE_ACCESS_READ_WRITE | RETRO_VFS_FILE_ACCESS_UPDATE_EXISTING, 0);
    ASSERT_NE(h, nullptr);
    char c;
    EXPECT_EQ(retro_vfs_file_read_impl(h, &c, 1), 1);
    EXPECT_EQ(retro_vfs_file_write_impl(h, "X", 1), 1); // lands at offset 1
    // Reading right after the write, with no seek in between, continues at offset 2.
    EXPECT_EQ(retro_vfs_file_read_impl(h, &c, 1), 1);
    EXPECT_EQ(c, 'c');
    EXPECT_EQ(retro_vfs_file_close_impl(h), 0);
    EXPECT_EQ(ReadFile(Path("u.bin")), "aXcdef");
}

TEST_F(VfsImplTest, TruncateAndFlushOnlyOnStreams)
{
    WriteFile(Path("t.bin"), "0123456789");
    const unsigned update = RETRO_VFS_FILE_ACCESS_READ_WRITE | RETRO_VFS_FILE_ACCESS_UPDATE_EXISTING;
    libretro_vfs_implementation_file *h = retro_vfs_file_open_impl(Path("t.bin").c_str(), update, 0);
    ASSERT_NE(h, nullptr);
    // Writing at offset 0 and then truncating to 4 leaves "ab" followed by the kept bytes "23".
    EXPECT_EQ(retro_vfs_file_write_impl(h, "ab", 2), 2);
    EXPECT_EQ(retro_vfs_file_truncate_impl(h, 4), 0);
    EXPECT_EQ(retro_vfs_file_size_impl(h), 4);
    // A negative length is refused, and the size stays 4.
    EXPECT_EQ(retro_vfs_file_truncate_impl(h, -1), -1);
    EXPECT_EQ(retro_vfs_file_flush_impl(h), 0);
    EXPECT_EQ(retro_vfs_file_error_impl(h), 0);
    EXPECT_EQ(retro_vfs_file_close_impl(h), 0);
    EXPECT_EQ(ReadFile(Path("t.bin")), "ab23");

    // On a descriptor handle, truncate, flush and error all return -1 and the file keeps its
    // contents.
    h = retro_vfs_file_open_impl(Path("t.bin").c_str(), update, RFILE_HINT_UNBUFFERED);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(retro_vfs_file_truncate_impl(h, 1), -1);
    EXPECT_EQ(retro_vfs_file_flush_impl(h), -1);
    EXPECT_EQ(retro_vfs_file_error_impl(h), -1);
    EXPECT_EQ(retro_vfs_file_close_impl(h), 0);
    EXPECT_EQ(ReadFile(Path("t.bin")), "ab23");
}

TEST_F(VfsImplTest, OpenFailures)
{
    // The same failures are expected for stream and descriptor handles, and no failed open may
    // create the missing file.
    for (unsigned hints : {0u, (unsigned)RFILE_HINT_UNBUFFERED})
    {
        SCOPED_TRACE(hints);
        EXPECT_EQ(retro_vfs_file_open_impl(Path("missing").c_str(), RETRO_VFS_FILE_ACCESS_READ, hints), nullptr);
        EXPECT_EQ(retro_vfs_file_open_impl(Path("missing").c_str(), 7, hints), nullptr);
        EXPECT_EQ(retro_vfs_file_open_impl(Path("missing").c_str(), 6, hints), nullptr);
        EXPECT_EQ(retro_vfs_file_open_impl(dir.c_str(), RETRO_VFS_FILE_ACCESS_READ, hints), nullptr);
        EXPECT_EQ(retro_vfs_file_open_impl("", RETRO_VFS_FILE_ACCESS_WRITE, hints), nullptr);
        EXPECT_EQ(retro_vfs_file_open_impl(nullptr, RETRO_VFS_FILE_ACCESS_WRITE, hints), nullptr);
        EXPECT_FALSE(Exists(Path("missing")));
    }
}

TEST_F(VfsImplTest, MissingHandles)
{
    char buf[4];
    EXPECT_EQ(retro_vfs_file_close_impl(nullptr), -1);
    // A null handle reports size 0, while the other calls report -1 or null.
    EXPECT_EQ(retro_vfs_file_size_impl(nullptr), 0);
    EXPECT_EQ(retro_vfs_file_tell_impl(nullptr), -1);
    EXPECT_EQ(retro_vfs_file_seek_impl(nullptr, 0, 0), -1);
    EXPECT_EQ(retro_vfs_file_read_impl(nullptr, buf, 4), -1);
    EXPECT_EQ(retro_vfs_file_write_impl(nullptr, buf, 4), -1);
    EXPECT_EQ(retro_vfs_file_truncate_impl(nullptr, 0), -1);
    EXPECT_EQ(retro_vfs_file_flush_impl(nullptr), -1);
    EXPECT_EQ(retro_vfs_file_error_impl(nullptr), -1);
    EXPECT_EQ(retro_vfs_file_get_path_impl(nullptr), nullptr);
}

} // namespace
