// Data-directory choice, per-instance paths and the file and path helpers,
// the whole-file read's refusals among them.
#include "host/paths.h"

#include "tests/support/bounded_wait.h"
#include "tests/support/unwritable_folders.h"
#include "tests/support/open_watch.h"
#include "tests/support/temp_dir.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// stat follows symbolic links, so a link to a folder counts. A missing path gives false.
bool isDir(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Sorted so comparisons against expected name lists do not depend on directory iteration order.
// directory_iterator throws if dir is missing.
std::vector<std::string> listDir(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets or clears a variable for both the C library and SDL's own copy of the
// environment, and puts the old values back afterwards.
class ScopedEnv
{
public:
    // The old value is copied into a std::string before apply runs, because setenv may invalidate
    // the pointer getenv returned. had tells an unset variable apart from one set to the empty
    // string.
    void set(const char *name, const char *value)
    {
        const char *old = getenv(name);
        saved.push_back({name, old ? old : "", old != nullptr});
        apply(name, value);
    }
    // Restoring in reverse means a name set twice ends at the value saved first, its original one.
    ~ScopedEnv()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            apply(it->name.c_str(), it->had ? it->value.c_str() : nullptr);
    }

private:
    // A null value unsets the variable in both environments instead of setting it empty.
    static void apply(const char *name, const char *value)
    {
        if (value) {
            setenv(name, value, 1);
            SDL_SetEnvironmentVariable(SDL_GetEnvironment(), name, value, true);
        } else {
            unsetenv(name);
            SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), name);
        }
    }
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved;
};

using PathsTest = TempDirTest;

// A trailing separator is appended only when the argument does not already end in one, and a
// backslash counts as one too ("back\\" stays as given).
TEST_F(PathsTest, GivenDataDirGetsASlashAndItsFoldersInOrder)
{
    struct Case {
        std::string arg, dataDir;
    } cases[] = {
        {"given", "given/"},
        {"slash/", "slash/"},
        {"back\\", "back\\"},
        {"deep/er/still", "deep/er/still/"},
    };
    for (const Case &c : cases) {
        cx::Paths p;
        std::string error;
        // The first argument is the given data folder and the second the executable's folder. The
        // four folders are expected to exist afterwards.
        ASSERT_TRUE(p.resolveFrom(Path(c.arg), Path("exe/"), error)) << error;
        const std::string d = Path(c.dataDir);
        EXPECT_EQ(p.dataDir, d);
        EXPECT_EQ(p.savesDir, d + "saves/");
        EXPECT_EQ(p.statesDir, d + "states/");
        EXPECT_EQ(p.systemDir, d + "system/");
        EXPECT_EQ(p.configFile, d + "config.ini");
        EXPECT_EQ(p.imguiFile, d + "imgui.ini");
        EXPECT_FALSE(p.portable);
        EXPECT_EQ(p.instance, 1);
        EXPECT_TRUE(p.sharedSavesDir.empty());
        EXPECT_TRUE(p.instanceConfigFile.empty());
        for (const std::string &folder : {p.dataDir, p.savesDir, p.statesDir, p.systemDir})
            EXPECT_TRUE(isDir(folder)) << folder;
    }
}

TEST_F(PathsTest, PortableTxtBesideTheExecutableChoosesItsDataFolder)
{
    ASSERT_EQ(mkdir(Path("exe").c_str(), 0755), 0);
    WriteFile(Path("exe/portable.txt"), "");
    ScopedEnv env;
    // XDG_DATA_HOME points into the temporary folder so a fallback to the user folder would not
    // touch the real one.
    env.set("XDG_DATA_HOME", Path("user").c_str());

    cx::Paths p;
    std::string error;
    ASSERT_TRUE(p.resolveFrom("", Path("exe/"), error)) << error;
    EXPECT_EQ(p.dataDir, Path("exe/data/"));
    EXPECT_TRUE(p.portable);
    EXPECT_TRUE(isDir(Path("exe/data/system")));

    // --data-dir wins over portable.txt.
    cx::Paths given;
    // A given data folder is chosen even with portable.txt present, and portable stays false.
    ASSERT_TRUE(given.resolveFrom(Path("mine"), Path("exe/"), error)) << error;
    EXPECT_EQ(given.dataDir, Path("mine/"));
    EXPECT_FALSE(given.portable);
}

TEST_F(PathsTest, WithoutPortableFileTheUserFolderIsUsed)
{
    ASSERT_EQ(mkdir(Path("exe").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("exe/portable.txt").c_str(), 0755), 0);  // a folder does not count
    ScopedEnv env;
    env.set("XDG_DATA_HOME", Path("user").c_str());

    // An empty executable folder also falls back to the user folder under XDG_DATA_HOME.
    for (const std::string &exeDir : {Path("exe/"), std::string()}) {
        cx::Paths p;
        std::string error;
        ASSERT_TRUE(p.resolveFrom("", exeDir, error)) << error;
        EXPECT_EQ(p.dataDir, Path("user/Corvane/")) << "exe dir [" << exeDir << "]";
        EXPECT_FALSE(p.portable);
        EXPECT_TRUE(isDir(Path("user/Corvane/saves")));
    }
    // Without portable.txt the executable's data folder is never created.
    EXPECT_FALSE(isDir(Path("exe/data")));
}

TEST_F(PathsTest, ResolveReportsWhyItFailed)
{
    {
        ScopedEnv env;
        // With neither variable set, SDL_GetPrefPath has no base to build on and fails. The error
        // must start with the fixed prefix (rfind at 0 is a starts-with test) and carry SDL's own
        // text after it.
        env.set("XDG_DATA_HOME", nullptr);
        env.set("HOME", nullptr);
        cx::Paths p;
        std::string error;
        EXPECT_FALSE(p.resolveFrom("", "", error));
        EXPECT_EQ(error.rfind("SDL_GetPrefPath failed: ", 0), 0u) << error;
        EXPECT_GT(error.size(), strlen("SDL_GetPrefPath failed: ")) << "carries SDL's reason";
    }
    {
        WriteFile(Path("file"), "x");
        cx::Paths p;
        std::string error;
        // A regular file where a folder is needed makes creation fail, and the error names the
        // folder with its trailing slash.
        EXPECT_FALSE(p.resolveFrom(Path("file/sub"), "", error));
        const std::string prefix = "cannot create " + Path("file/sub/") + ": ";
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
        EXPECT_GT(error.size(), prefix.size());
    }
}

TEST_F(PathsTest, FoldersAreCreatedInOrderUpToTheFirstFailure)
{
    // A file where "states" belongs: data and saves come first and stay,
    // system comes after and is not made.
    ASSERT_EQ(mkdir(Path("d").c_str(), 0755), 0);
    WriteFile(Path("d/states"), "in the way");
    cx::Paths p;
    std::string error;
    // The folders are made in the order data, saves, states, system. So the failure at states
    // leaves saves made and system absent.
    EXPECT_FALSE(p.resolveFrom(Path("d"), "", error));
    EXPECT_EQ(error.rfind("cannot create " + Path("d/states/") + ": ", 0), 0u) << error;
    EXPECT_TRUE(isDir(Path("d/saves")));
    EXPECT_FALSE(Exists(Path("d/system")));
}

TEST_F(PathsTest, ApplyInstanceSwitchesOnlyThePerInstancePaths)
{
    std::string error;
    cx::Paths base;
    ASSERT_TRUE(base.resolveFrom(Path("d"), "", error)) << error;

    // Instance numbers of 1 or less leave every path as resolved and set instance to 1, with the
    // shared saves and per-instance config left empty.
    for (int n : {0, 1, -5}) {
        cx::Paths p = base;
        ASSERT_TRUE(p.applyInstance(n, error));
        EXPECT_EQ(p.instance, 1);
        EXPECT_EQ(p.savesDir, base.savesDir);
        EXPECT_EQ(p.imguiFile, base.imguiFile);
        EXPECT_TRUE(p.sharedSavesDir.empty());
        EXPECT_TRUE(p.instanceConfigFile.empty());
    }

    cx::Paths p = base;
    // Instance 3 gets its own saves subfolder and imgui file and a separate config file. The main
    // saves folder moves to sharedSavesDir, while configFile, statesDir and systemDir stay shared.
    ASSERT_TRUE(p.applyInstance(3, error)) << error;
    EXPECT_EQ(p.instance, 3);
    EXPECT_EQ(p.savesDir, Path("d/saves/instance-3/"));
    EXPECT_EQ(p.sharedSavesDir, Path("d/saves/"));
    EXPECT_EQ(p.imguiFile, Path("d/imgui-3.ini"));
    EXPECT_EQ(p.instanceConfigFile, Path("d/config-3.ini"));
    EXPECT_EQ(p.configFile, Path("d/config.ini"));
    EXPECT_EQ(p.statesDir, Path("d/states/"));
    EXPECT_EQ(p.systemDir, Path("d/system/"));
    EXPECT_TRUE(isDir(p.savesDir));

    cx::Paths twelve = base;
    ASSERT_TRUE(twelve.applyInstance(12, error));
    EXPECT_EQ(twelve.imguiFile, Path("d/imgui-12.ini"));
}

TEST_F(PathsTest, ApplyInstanceReportsAFolderItCannotCreate)
{
    std::string error;
    cx::Paths p;
    ASSERT_TRUE(p.resolveFrom(Path("d"), "", error)) << error;
    // A regular file at the instance saves folder's name makes applyInstance fail with the same
    // "cannot create" wording as resolveFrom.
    WriteFile(Path("d/saves/instance-2"), "in the way");
    EXPECT_FALSE(p.applyInstance(2, error));
    const std::string prefix = "cannot create " + Path("d/saves/instance-2/") + ": ";
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
}

TEST(PathFunctions, TakePathsApart)
{
    // The extension is lowercased and taken after the last dot of the final name only. ".hidden"
    // keeps its whole name as stem yet has extension "hidden". Dots in folder names are ignored,
    // and either slash or backslash ends the folder part, whichever comes last.
    struct Case {
        std::string path, stem, ext, dir;
    } cases[] = {
        {"C:/roms/My Game.j64", "My Game", "j64", "C:/roms/"},
        {"archive.tar.gz", "archive.tar", "gz", ""},
        {".hidden", ".hidden", "hidden", ""},
        {"a.b.c", "a.b", "c", ""},
        {"disc.CUE", "disc", "cue", ""},
        {"x/.cue", ".cue", "cue", "x/"},
        {"dir.old/readme", "readme", "", "dir.old/"},
        {"a.b/c", "c", "", "a.b/"},
        {"name.", "name", "", ""},
        {"folder/", "", "", "folder/"},
        {"game.j64", "game", "j64", ""},
        {"C:\\roms\\Game.J64", "Game", "j64", "C:\\roms\\"},
        {"a\\b/c.rom", "c", "rom", "a\\b/"},
        {"a/b\\c.rom", "c", "rom", "a/b\\"},
        {"", "", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cx::pathStem(c.path), c.stem) << "pathStem " << c.path;
        EXPECT_EQ(cx::pathExt(c.path), c.ext) << "pathExt " << c.path;
        EXPECT_EQ(cx::pathDir(c.path), c.dir) << "pathDir " << c.path;
    }
}

TEST(PathFunctions, AbsolutePathIsNormalisedLexically)
{
    // Relative inputs are resolved against the current folder, so the expected results are built
    // from getcwd.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = cwd;
    struct Case {
        std::string in, out;
    } cases[] = {
        {"/a/./b/../c", "/a/c"},
        {"/a//b", "/a/b"},
        {"/x/y/", "/x/y/"},
        {"rel/file", here + "/rel/file"},
        {"rel/../other", here + "/other"},
        // Linux takes the backslash as part of a name, not as a separator.
        {"/a\\b/../c", "/c"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::absolutePath(c.in), c.out) << c.in;
}

TEST_F(PathsTest, FileExistsOnlyForRegularFiles)
{
    WriteFile(Path("f"), "x");
    ASSERT_EQ(mkdir(Path("d").c_str(), 0755), 0);
    // The link lets the test show that fileExists follows links to regular files.
    ASSERT_EQ(symlink(Path("f").c_str(), Path("link").c_str()), 0);
    EXPECT_TRUE(cx::fileExists(Path("f")));
    EXPECT_TRUE(cx::fileExists(Path("link"))) << "a link to a file counts as the file";
    EXPECT_FALSE(cx::fileExists(Path("d")));
    EXPECT_FALSE(cx::fileExists(Path("missing")));
    // Folders, missing paths and the empty path all give false.
    EXPECT_FALSE(cx::fileExists(""));
}

// A path with a NUL byte in it is not the file named by its part before the
// NUL (the system calls would stop there): it is missing, unreadable and
// cannot be written, and the file of that first part stays as it was.
TEST_F(PathsTest, APathHoldingANulByteNamesNoFile)
{
    WriteFile(Path("f"), "kept");
    const std::string withNul = Path("f") + std::string(1, '\0') + "more";
    EXPECT_FALSE(cx::fileExists(withNul));
    std::vector<uint8_t> bytes{7};
    EXPECT_FALSE(cx::readFile(withNul, bytes));
    // The failed read leaves the vector's earlier contents in place.
    EXPECT_EQ(bytes, std::vector<uint8_t>{7});
    EXPECT_FALSE(cx::writeFileAtomic(withNul, "new", 3));
    ASSERT_TRUE(cx::readFile(Path("f"), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "kept");
}

TEST_F(PathsTest, ReadFileReplacesTheVectorOrLeavesIt)
{
    const std::string bytes("a\0b\xff\n", 5);
    WriteFile(Path("bin"), bytes);
    WriteFile(Path("empty"), "");

    // The vector starts longer than the file, so a pass shows it is replaced whole rather than
    // overwritten in place. The file holds a NUL and 0xFF to show bytes are read raw.
    std::vector<uint8_t> v{1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(cx::readFile(Path("bin"), v));
    EXPECT_EQ(std::string(v.begin(), v.end()), bytes);

    ASSERT_TRUE(cx::readFile(Path("empty"), v));
    EXPECT_TRUE(v.empty());

    std::vector<uint8_t> kept{9, 9};
    EXPECT_FALSE(cx::readFile(Path("missing"), kept));
    // A failed read keeps the caller's vector unchanged.
    EXPECT_EQ(kept, (std::vector<uint8_t>{9, 9}));
}

// Reads readFile would wait on for ever (a FIFO without a writer) run on a
// thread of their own; one still waiting after the bound is let go by
// opening the FIFO for writing, and fails the test.
using PathsReadThreads = TempDirTest;

TEST_F(PathsReadThreads, ReadFileRefusesAnythingButARegularFileAtOnce)
{
    ASSERT_EQ(mkfifo(Path("fifo.j64").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(Path("folder.j64").c_str(), 0755), 0);
    ASSERT_EQ(symlink(Path("fifo.j64").c_str(), Path("link-to-fifo.j64").c_str()), 0);
    WriteFile(Path("real.j64"), "cart");
    ASSERT_EQ(symlink(Path("real.j64").c_str(), Path("link-to-real.j64").c_str()), 0);
    std::vector<std::string> refused = {Path("fifo.j64"), Path("folder.j64"), Path("link-to-fifo.j64")};
    // Devices are tried only where they exist, so the test runs on machines without a terminal.
    for (const char *device : {"/dev/null", "/dev/zero", "/dev/tty"})
        if (access(device, F_OK) == 0)
            refused.push_back(device);
    for (const std::string &path : refused) {
        SCOPED_TRACE(path);
        std::vector<uint8_t> bytes{7};
        std::string error;
        cx::ReadFailure failure = cx::ReadFailure::None;
        // The arguments after the vector are the size limit, an optional error string and an
        // optional failure kind.
        auto read = std::async(std::launch::async,
                               [&] { return cx::readFile(path, bytes, cx::kReadAnySize, &error, &failure); });
        if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // O_NONBLOCK keeps this open from waiting itself. Opening the FIFO for writing
            // releases a read blocked on opening it.
            const int writer = open(Path("fifo.j64").c_str(), O_WRONLY | O_NONBLOCK);
            bounded::Await(read, "readFile of " + path + " after its writer opened");
            if (writer >= 0)
                close(writer);
            FAIL() << "readFile waited on " << path;
        }
        EXPECT_FALSE(read.get());
        EXPECT_EQ(error, path + " is not a regular file");
        EXPECT_EQ(failure, cx::ReadFailure::NotRegular);
        EXPECT_EQ(bytes, std::vector<uint8_t>{7}) << "untouched";
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(cx::readFile(Path("link-to-real.j64"), bytes)) << "a link to a regular file is read";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "cart");
}

// The refusals come from the file's status, before anything is opened:
// opening a FIFO waits for a writer, opening a device may act. The kernel's
// own record of opens tells, so the answer does not depend on the machine
// having a terminal or any other device.
TEST_F(PathsTest, ReadFileRefusesFromTheStatusWithoutOpening)
{
    ASSERT_EQ(mkfifo(Path("fifo.j64").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(Path("folder.j64").c_str(), 0755), 0);
    ASSERT_EQ(symlink(Path("fifo.j64").c_str(), Path("link-to-fifo.j64").c_str()), 0);
    WriteFile(Path("ten"), "0123456789");
    // Both the kind check and the size limit are decided from the status, so none of these paths
    // may be opened.
    const struct {
        std::string path;
        uint64_t max;
        cx::ReadFailure failure;
    } cases[] = {
        {Path("fifo.j64"), cx::kReadAnySize, cx::ReadFailure::NotRegular},
        {Path("folder.j64"), cx::kReadAnySize, cx::ReadFailure::NotRegular},
        {Path("link-to-fifo.j64"), cx::kReadAnySize, cx::ReadFailure::NotRegular},
        {Path("ten"), 9, cx::ReadFailure::TooLarge},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        OpenWatch watch(c.path);
        ASSERT_TRUE(watch.watching());
        std::vector<uint8_t> bytes{7};
        cx::ReadFailure failure = cx::ReadFailure::None;
        EXPECT_FALSE(cx::readFile(c.path, bytes, c.max, nullptr, &failure));
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(watch.events(), 0) << "opened";
        EXPECT_TRUE(watch.seesAnOpen()) << "the watch sees an open";
    }
    // A file it reads is opened, and the watch sees that.
    OpenWatch watch(Path("ten"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(cx::readFile(Path("ten"), bytes));
    EXPECT_GT(watch.events(), 0);
}

TEST_F(PathsTest, ReadFileRefusesAFileOverTheCallersLimit)
{
    WriteFile(Path("ten"), "0123456789");
    const struct {
        uint64_t max;
        bool read;
        std::string error;
    } cases[] = {
        {10, true, ""},
        {11, true, ""},
        {9, false, Path("ten") + " is over 9 bytes"},
        {0, false, Path("ten") + " is over 0 bytes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.max);
        std::vector<uint8_t> bytes{1};
        std::string error;
        cx::ReadFailure failure = cx::ReadFailure::None;
        EXPECT_EQ(cx::readFile(Path("ten"), bytes, c.max, &error, &failure), c.read);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(failure, c.read ? cx::ReadFailure::None : cx::ReadFailure::TooLarge);
        EXPECT_EQ(bytes.size(), c.read ? 10u : 1u);
    }

    // A file whose size says nothing of what it holds (the system's own
    // files say 0) is stopped as soon as it passes the limit.
    std::vector<uint8_t> bytes{1};
    std::string error;
    // The limit here is enforced while reading. The 16-byte cap fails with the vector untouched,
    // and a 1 MiB cap lets the whole file through.
    EXPECT_FALSE(cx::readFile("/proc/self/status", bytes, 16, &error));
    EXPECT_EQ(error, "/proc/self/status is over 16 bytes");
    EXPECT_EQ(bytes, std::vector<uint8_t>{1});
    ASSERT_TRUE(cx::readFile("/proc/self/status", bytes, 1u << 20, &error));
    EXPECT_GT(bytes.size(), 16u);

    std::string missing;
    EXPECT_FALSE(cx::readFile(Path("missing"), bytes, cx::kReadAnySize, &missing));
    // A file that cannot be opened gives a "cannot read" error followed by the system's reason.
    EXPECT_EQ(missing.rfind("cannot read " + Path("missing") + ": ", 0), 0u) << missing;
}

TEST(PathFunctions, SizesAreWordedAsTheRefusalsSayThem)
{
    // Whole KiB or MiB are named as such, so 1536 stays in bytes while 65536 is 64 KiB. A
    // remainder below a MiB is added in bytes.
    const struct {
        uint64_t bytes;
        const char *text;
    } cases[] = {
        {0, "0 bytes"},
        {300, "300 bytes"},
        {1536, "1536 bytes"},
        {65536, "64 KiB"},
        {16u << 20, "16 MiB"},
        {(16u << 20) + 512, "16 MiB and 512 bytes"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::byteSizeText(c.bytes), c.text) << c.bytes;
}

TEST_F(PathsTest, WriteFileAtomicReplacesAndLeavesNoTemporary)
{
    // The old contents are longer than the new, so a matching read shows the file was truncated.
    // The single-name listing shows no temporary is left.
    WriteFile(Path("target"), "old contents that are longer");
    const std::string data("new\0data", 8);
    ASSERT_TRUE(cx::writeFileAtomic(Path("target"), data.data(), data.size()));
    EXPECT_EQ(ReadFile(Path("target")), data);
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"target"});

    // A null pointer with zero length writes an empty file.
    ASSERT_TRUE(cx::writeFileAtomic(Path("fresh"), nullptr, 0));
    EXPECT_EQ(ReadFile(Path("fresh")), "");
    EXPECT_EQ(listDir(dir), (std::vector<std::string>{"fresh", "target"}));
}

TEST_F(PathsTest, WriteFileAtomicIntoAMissingFolderCreatesNothing)
{
    std::string error;
    EXPECT_FALSE(cx::writeFileAtomic(Path("nope/target"), "x", 1, &error));
    // The error is the system's text alone, and nothing, not even the folder, is created.
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(Exists(Path("nope")));
    EXPECT_TRUE(listDir(dir).empty());
}

TEST_F(PathsTest, WriteFileAtomicThatCannotRenameRemovesItsTemporary)
{
    // A folder at the target's name makes the rename fail after the write.
    ASSERT_EQ(mkdir(Path("target").c_str(), 0755), 0);
    WriteFile(Path("target/inside"), "keep");
    std::string error;
    EXPECT_FALSE(cx::writeFileAtomic(Path("target"), "x", 1, &error));
    EXPECT_EQ(error, "Is a directory");
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"target"});
    EXPECT_EQ(ReadFile(Path("target/inside")), "keep");
}

TEST_F(PathsTest, WriteFileAtomicThatFailsToWriteRemovesItsTemporary)
{
    // The temporary's name leads to a full device: the write fails as on a
    // full disc, and what it left under that name must not stay behind.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no writable /dev/full here";
    WriteFile(Path("target"), "old");
    // The temporary is named after the target plus the process id and ".tmp". A link under that
    // name to /dev/full makes the write fail with "No space left on device".
    const std::string tmp = Path("target.") + std::to_string(cx::processId()) + ".tmp";
    ASSERT_EQ(symlink("/dev/full", tmp.c_str()), 0);
    const std::string data(64 * 1024, 'x');
    std::string error;
    EXPECT_FALSE(cx::writeFileAtomic(Path("target"), data.data(), data.size(), &error));
    EXPECT_EQ(error, "No space left on device");
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"target"});
    EXPECT_EQ(ReadFile(Path("target")), "old");
}

// A folder that cannot be written: the old file stays, the reason is the
// system's.
TEST_F(PathsTest, WriteFileAtomicIntoAFolderThatCannotBeWrittenSaysWhy)
{
    std::filesystem::create_directories(Path("locked"));
    WriteFile(Path("locked/target"), "old");
    bool written = true;
    std::string error;
    LogInUnwritableFolders({Path("locked")},
                           [&] { written = cx::writeFileAtomic(Path("locked/target"), "new", 3, &error); });
    EXPECT_FALSE(written);
    // The system's permission error comes back as given, the old target keeps its contents, and no
    // temporary is left in the folder.
    EXPECT_EQ(error, "Permission denied");
    EXPECT_EQ(ReadFile(Path("locked/target")), "old");
    EXPECT_EQ(listDir(Path("locked")), std::vector<std::string>{"target"});
}

TEST(PathFunctions, ProcessIdIsThisProcess)
{
    // processId reports the same id as getpid, which the temporary names rely on.
    EXPECT_EQ(cx::processId(), (int)getpid());
}

TEST_F(PathsTest, TemporaryNameCarriesTheProcessId)
{
    // A leftover temporary of this process is overwritten, then renamed away.
    const std::string tmp = Path("t.ini.") + std::to_string(cx::processId()) + ".tmp";
    // A stale temporary under this process's name is reused and renamed onto the target, so
    // nothing is left under that name.
    WriteFile(tmp, "stale");
    ASSERT_TRUE(cx::writeFileAtomic(Path("t.ini"), "v", 1));
    EXPECT_FALSE(Exists(tmp));
    EXPECT_EQ(ReadFile(Path("t.ini")), "v");
}

}  // namespace
