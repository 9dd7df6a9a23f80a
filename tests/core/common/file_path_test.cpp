// Path helpers: parsing with both separators, building with '/', and the
// file queries and recursive mkdir through the VFS.
#include "common/file_path.h"
#include "common/vfs_implementation.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// An input path and the string expected back from the helper under test.
struct TextCase
{
    const char *in;
    const char *out;
};

TEST(FilePath, Extension)
{
    // The extension is taken from the last component. After a recognised archive delimiter such as
    // "zip#" or "7z#", the entry name counts whole: "x.zip#a.cue/b" yields "cue/b", while in
    // "a.rar#b.iso/c" the slash starts a new component "c", which has no dot.
    const TextCase cases[] = {
        {"game.zip#track.cue", "cue"}, {"archive.zip", "zip"},  {".bashrc", "bashrc"},
        {"name.", ""},                 {"plain", ""},           {"dir.d/file", ""},
        {"C:\\games\\rom.J64", "J64"}, {"a.b\\c", ""},          {"game.ZIP#disc.CHD", "CHD"},
        {"x.7z#a/b.iso", "iso"},       {"set.zst#m.bin", "bin"}, {"pack.apk#lib.so", "so"},
        // '#' after no archive extension is part of the name.
        {"odd#name.bin", "bin"},       {"a.rar#b.iso/c", ""},
        // An archive extension needs a name before its dot.
        {".zip#a.cue/b", ""},          {"x.zip#a.cue/b", "cue/b"},
        {"", ""},
    };
    for (const TextCase &c : cases)
        EXPECT_STREQ(path_get_extension(c.in), c.out) << c.in;
    // Null input gives an empty string, not null.
    EXPECT_STREQ(path_get_extension(nullptr), "");
}

TEST(FilePath, Basename)
{
    // The basename starts after the last '/' or '\\', but after an archive delimiter the whole
    // entry name is kept, slashes included: "g.zip#t/x.cue" gives "t/x.cue".
    const TextCase cases[] = {
        {"/a/b/c.bin", "c.bin"}, {"a\\b/c", "c"},   {"a/b\\c", "c"},     {"c.bin", "c.bin"},
        {"dir/", ""},            {"g.zip#t/x.cue", "t/x.cue"}, {"d/g.zip#t", "t"},
    };
    for (const TextCase &c : cases)
        EXPECT_STREQ(path_basename(c.in), c.out) << c.in;
    // Without a separator find_last_slash gives null, and a path with no '#' has no archive
    // delimiter.
    EXPECT_EQ(find_last_slash("noslash"), nullptr);
    EXPECT_EQ(path_get_archive_delim("a.zip"), nullptr);
}

TEST(FilePath, Basedir)
{
    // Without a separator the result is the current directory, "./".
    const TextCase cases[] = {
        {"rom.j64", "./"},       {"C:\\games\\rom.j64", "C:\\games\\"}, {"/a/b/c.bin", "/a/b/"},
        {"a\\b/c", "a\\b/"},     {"dir/", "dir/"},                     {"/", "/"},
        {"a", "a"},              {"", ""},                             {"/x", "/"},
    };
    for (const TextCase &c : cases)
    {
        char buf[64];
        strcpy(buf, c.in);
        // The in-place path_basedir and the copying fill_pathname_basedir must agree, and both
        // return the length of the result: "/a/b/c.bin" becomes "/a/b/", which is 5.
        EXPECT_EQ(path_basedir(buf), strlen(c.out)) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
        char out[64];
        EXPECT_EQ(fill_pathname_basedir(out, c.in, sizeof out), strlen(c.out));
        EXPECT_STREQ(out, c.out) << c.in;
    }
    EXPECT_EQ(path_basedir(nullptr), 0u);
}

TEST(FilePath, ParentDir)
{
    // A trailing separator is dropped before the base directory is taken, so "/a/b/" and "/a/b"
    // both give "/a/". Roots such as "/" and "C:\\" stay as they are, and "ab/" leaves no
    // separator, which gives "./".
    const TextCase cases[] = {
        {"/a/b/", "/a/"}, {"/a/b", "/a/"}, {"/a", "/"},     {"/", "/"},
        {"C:\\", "C:\\"}, {"C:\\x\\", "C:\\"}, {"ab/", "./"}, {"a/b\\", "a/"},
    };
    for (const TextCase &c : cases)
    {
        char buf[64];
        strcpy(buf, c.in);
        path_parent_dir(buf, strlen(buf));
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

struct JoinCase
{
    const char *dir;
    const char *name;
    size_t size;
    const char *out;
};

TEST(FilePath, CopyBaseKeepsTheWholeFolderOrNothing)
{
    // reserve is room the caller keeps for text appended later; on failure the output is expected
    // to be an empty string.
    struct Case
    {
        const char *in;
        size_t reserve;
        bool ok;
        const char *out;
    } cases[] = {
        {nullptr, 4, true, ""}, {"", 4, true, ""}, {"/sys", 4, true, "/sys"},
        {"/sys/abc", 3, true, "/sys/abc"},  // 8 + 3 < 12
        {"/sys/abcd", 3, false, ""},        // 9 + 3 would leave no room for the NUL
        {"/sys/abcdefgh", 0, false, ""},
    };
    for (const Case &c : cases) {
        char out[12];
        memset(out, 'x', sizeof out);
        // The 'x' fill shows that a refused copy still writes a terminator at the start rather
        // than leaving junk or a partial folder.
        EXPECT_EQ(path_copy_base(out, sizeof out, c.reserve, c.in), c.ok) << (c.in ? c.in : "null");
        EXPECT_STREQ(out, c.out) << (c.in ? c.in : "null");
    }
}

TEST(FilePath, Join)
{
    // The separator added is the kind last used in dir: "a\\b/c" gets '/', "a/b\\c" gets '\\', and
    // a dir with none gets '/'. Size 6 fits "dir/n" plus the NUL, while size 4 leaves only "dir".
    const JoinCase cases[] = {
        {"", "name", 64, "name"},           {"dir/", "name", 64, "dir/name"},
        {"dir", "name", 64, "dir/name"},    {"C:\\g", "n", 64, "C:\\g\\n"},
        {"a\\b/c", "n", 64, "a\\b/c/n"},    {"a/b\\c", "n", 64, "a/b\\c\\n"},
        {"dir", "", 64, "dir/"},            {"dir", "name", 6, "dir/n"},
        {"dir", "name", 4, "dir"},          {nullptr, "name", 64, "name"},
    };
    for (const JoinCase &c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.dir ? c.dir : "(null)") << " + " << c.name << " in " << c.size);
        char out[64];
        memset(out, 'X', sizeof out);
        size_t len = fill_pathname_join(out, c.dir, c.name, c.size);
        EXPECT_STREQ(out, c.out);
        // Only untruncated cases check the exact length; truncated ones only require a length of
        // at least size, as strlcpy reports.
        if (c.size == 64)
            EXPECT_EQ(len, strlen(c.out));
        else
            EXPECT_GE(len, c.size); // truncation shows in the length
    }
}

TEST(FilePath, JoinInPlace)
{
    char buf[32] = "base";
    // The output buffer may also be the dir argument, so the overlapping copy must not corrupt
    // "base".
    fill_pathname_join(buf, buf, "leaf", sizeof buf);
    EXPECT_STREQ(buf, "base/leaf");
    // The name may come from the output buffer too.
    char buf2[32] = "file";
    fill_pathname_join(buf2, "dir", buf2, sizeof buf2);
    EXPECT_STREQ(buf2, "dir/file");
}

TEST(FilePath, Slash)
{
    // The separator appended matches the one already present, with '/' by default; an empty path
    // becomes "/".
    const TextCase cases[] = {{"ab", "ab/"}, {"a\\b", "a\\b\\"}, {"a/", "a/"}, {"a\\", "a\\"}, {"", "/"}};
    for (const TextCase &c : cases)
    {
        char buf[16];
        strcpy(buf, c.in);
        EXPECT_EQ(fill_pathname_slash(buf, sizeof buf), strlen(c.out));
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    char full[3] = "ab";
    fill_pathname_slash(full, sizeof full);
    EXPECT_STREQ(full, "ab"); // no room: left as it was
}

TEST(FilePath, Sanitize)
{
    struct Case
    {
        const char *in;
        size_t size;
        const char *out; // nullptr: no result
    };
    // Characters from the set <>:"/\|?* are dropped and size caps the output: "abcdef" at 3 gives
    // "abc". Removing every character still gives an allocated empty string, but empty input or a
    // zero size gives null. The embedded NUL ends the input at "ok".
    const Case cases[] = {
        {"a<b>:c?d", 64, "abcd"},    {"\"*/:<>?\\|", 64, ""}, {"Game: Part 2", 64, "Game Part 2"},
        {"abcdef", 3, "abc"},        {"", 64, nullptr},      {"abc", 0, nullptr},
        {"ok\0:hidden", 64, "ok"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.in);
        char *r = sanitize_path_part(c.in, c.size);
        if (!c.out)
        {
            EXPECT_EQ(r, nullptr);
            continue;
        }
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r, c.out);
        free(r);
    }
    EXPECT_EQ(sanitize_path_part(nullptr, 4), nullptr);
}

TEST(FilePath, PortableSlashes)
{
    char p[] = "a\\b/c\\\\d";
    // Backslashes become '/', and doubled separators are not collapsed.
    pathname_make_slashes_portable(p);
    EXPECT_STREQ(p, "a/b/c//d");
    char q[] = "x\\y";
    // This expectation assumes a host whose separator is '/'.
    pathname_conform_slashes_to_os(q);
    EXPECT_STREQ(q, "x/y");
}

class FilePathIoTest : public TempDirTest
{
protected:
    void TearDown() override
    {
        // Resets the path helpers to the built-in VFS, so a front-end table installed by one test
        // does not carry over to the next.
        path_vfs_init(nullptr);
        TempDirTest::TearDown();
    }
};

TEST_F(FilePathIoTest, Queries)
{
    WriteFile(Path("f"), "12345");
    EXPECT_TRUE(path_is_valid(Path("f").c_str()));
    EXPECT_FALSE(path_is_directory(Path("f").c_str()));
    // Size is the byte count of an existing file and -1 for a missing path.
    EXPECT_EQ(path_get_size(Path("f").c_str()), 5);
    EXPECT_TRUE(path_is_directory(dir.c_str()));
    // A directory is still recognised with a trailing slash.
    EXPECT_TRUE(path_is_directory((dir + "/").c_str()));
    EXPECT_FALSE(path_is_valid(Path("none").c_str()));
    EXPECT_EQ(path_get_size(Path("none").c_str()), -1);
    EXPECT_FALSE(path_is_valid(""));
    EXPECT_FALSE(path_is_directory(nullptr));
    // /dev/null is a character device on POSIX hosts; a regular file is not.
    EXPECT_TRUE(path_is_character_special("/dev/null"));
    EXPECT_FALSE(path_is_character_special(Path("f").c_str()));
}

TEST_F(FilePathIoTest, MkdirCreatesParents)
{
    // Nested parents are created in one call; the trailing slash in "p/q/" is accepted, and
    // "x/y/z2" reuses the x/y made just before.
    const std::string made[] = {Path("x/y/z"), Path("p/q/"), Path("x/y/z2")};
    for (const std::string &p : made)
    {
        EXPECT_TRUE(path_mkdir(p.c_str())) << p;
        EXPECT_TRUE(std::filesystem::is_directory(p)) << p;
    }
    // An existing directory counts as success, as does the root.
    EXPECT_TRUE(path_mkdir(Path("x/y").c_str())); // already there
    EXPECT_TRUE(path_mkdir("/"));
    EXPECT_FALSE(path_mkdir(""));
    EXPECT_FALSE(path_mkdir(nullptr));
}

TEST_F(FilePathIoTest, MkdirUnderFileFails)
{
    WriteFile(Path("file"), "f");
    // A path naming a regular file fails, as does any path below it at any depth, and the file
    // itself is left intact.
    EXPECT_FALSE(path_mkdir(Path("file").c_str()));
    EXPECT_FALSE(path_mkdir(Path("file/sub").c_str()));
    EXPECT_FALSE(path_mkdir(Path("file/sub/deeper").c_str()));
    EXPECT_TRUE(std::filesystem::is_regular_file(Path("file")));
}

// A front-end stat/mkdir pair that records its calls.
int fake_stats, fake_mkdirs;
// Counts the call, then forwards to the built-in implementation so that the results stay real.
int FakeStat(const char *path, int32_t *size)
{
    fake_stats++;
    return retro_vfs_stat_impl(path, size);
}
int FakeMkdir(const char *dir)
{
    fake_mkdirs++;
    return retro_vfs_mkdir_impl(dir);
}

TEST_F(FilePathIoTest, FrontEndStatNeedsVersionThree)
{
    retro_vfs_interface vfs = {};
    vfs.stat = FakeStat;
    vfs.mkdir = FakeMkdir;
    struct Case
    {
        uint32_t version;
        bool used;
    };
    // The stat hook is only used from interface version 3 up; lower versions fall back to the
    // built-in calls, so both counters stay zero.
    const Case cases[] = {{1, false}, {2, false}, {3, true}, {4, true}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.version);
        fake_stats = fake_mkdirs = 0;
        retro_vfs_interface_info info = {c.version, &vfs};
        path_vfs_init(&info);
        // Each version gets its own new directory, so every case really creates one, and the
        // parent already exists, which is why exactly one mkdir call is expected.
        std::string p = Path("v" + std::to_string(c.version));
        EXPECT_TRUE(path_mkdir(p.c_str()));
        EXPECT_TRUE(path_is_directory(p.c_str()));
        // Stat may run several times inside mkdir and the directory check, so only its use, not
        // its count, is checked.
        EXPECT_EQ(fake_stats > 0, c.used);
        EXPECT_EQ(fake_mkdirs, c.used ? 1 : 0);
    }
}

} // namespace
