// The shader runtime found and checked at run time: where the search looks,
// what each unusable library is reported as, the record that answers until a
// forced search, the runtime that stays once loaded, libraries that other
// users could have written, and the text of the runtime's error objects.
// The runtimes are copies of the fake one (libra_fake/) in the test's folders.
#include "tests/frontend/video/libra_fake_fixture.h"

#include <gtest/gtest.h>

#include <SDL3/SDL_error.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using ShaderRuntimeTest = LibraFakeTest;
using ShaderRuntimeSearchDeathTest = LibraFakeTest;

// This is the detail expected when neither the variable nor the folders nor the system path gives
// a library.
const char kRuntimeNotFoundEverywhere[] =
    "librashader.so not found (looked in the app folder, the data folder and the system library path)";

// The record of a chain whose probe failed: nothing of the library is kept.
void ExpectRuntimeUntouched(const cx::ShaderChain &chain)
{
    EXPECT_FALSE(chain.libraryLoaded());
    EXPECT_EQ(chain.impl->handle, nullptr);
    EXPECT_FALSE(chain.impl->loaded);
    EXPECT_FALSE(chain.impl->libra.instanceLoaded);
    // After a failed probe, each slot checked still holds its libra_noop function, so calls made
    // through the table return harmless empty results.
    EXPECT_EQ(chain.impl->libra.instance_abi_version, &libra_noop::instance_abi_version);
    EXPECT_EQ(chain.impl->libra.preset_create_with_options, &libra_noop::preset_create_with_options);
    EXPECT_EQ(chain.impl->libra.gl_filter_chain_set_param, &libra_noop::gl_filter_chain_set_param);
    EXPECT_TRUE(chain.libraryPath.empty());
    EXPECT_EQ(chain.libraryApi, 0u);
}

TEST(ShaderRuntimeFacts, TheBuildKnowsTheInterfaceAndShipsNoRuntime)
{
    // The build has the interface headers, bundles no runtime and searches for librashader.so.
    EXPECT_TRUE(cx::ShaderChain::builtWithHeaders());
    EXPECT_FALSE(cx::ShaderChain::runtimeBundled());
    EXPECT_STREQ(cx::ShaderChain::libraryFileName(), "librashader.so");
}

TEST(ShaderRuntimeFacts, AFreshTableIsHarmless)
{
    // Every slot answers as if nothing happened until the loader fills it.
    const libra_instance_t table;
    EXPECT_FALSE(table.instanceLoaded);
    EXPECT_EQ(table.instance_abi_version(), 0u);
    EXPECT_EQ(table.instance_api_version(), 0u);
    libra_shader_preset_t preset = nullptr;
    EXPECT_EQ(table.preset_create_with_options("x.slangp", nullptr, nullptr, &preset), nullptr);
    EXPECT_EQ(preset, nullptr);
    char *text = nullptr;
    EXPECT_EQ(table.error_write(nullptr, &text), 0);
    EXPECT_EQ(text, nullptr);
    // A null error object gives this fixed text.
    EXPECT_EQ(cx::libra::errorText(table, nullptr), "unknown librashader error");
}

TEST_F(ShaderRuntimeTest, AFolderInTheVariableIsTheOnlyPlaceSearched)
{
    const std::string empty = Path("empty");
    std::filesystem::create_directory(empty);
    const std::string good = Path("good");
    Install("abi2", good);
    // The variable names the empty folder, with and without a trailing slash. The good library in
    // libraryDirs is never reached, the status is 2, and the detail quotes the variable and its
    // value.
    for (const std::string &value : {empty, empty + "/"}) {
        SCOPED_TRACE(value);
        runtimeVar.set(value);
        cx::ShaderChain chain;
        chain.libraryDirs = {good + "/"};
        EXPECT_FALSE(chain.probeLibrary(false));
        EXPECT_TRUE(chain.probed);
        EXPECT_EQ(chain.libraryStatus, 2);
        EXPECT_EQ(chain.libraryDetail, "librashader.so not found (looked in CX_LIBRASHADER=" + value + ")");
        ExpectRuntimeUntouched(chain);
    }
}

TEST_F(ShaderRuntimeTest, WithNothingAnywhereTheThreePlacesAreNamed)
{
    std::filesystem::create_directory(Path("app"));
    // Unset and empty alike; the data folder does not even exist.
    for (const std::optional<std::string> &value : {std::optional<std::string>(), std::optional<std::string>("")}) {
        runtimeVar.set(value);
        cx::ShaderChain chain;
        chain.libraryDirs = {Path("app/"), Path("data/librashader/")};
        EXPECT_FALSE(chain.probeLibrary(false));
        EXPECT_EQ(chain.libraryStatus, 2);
        EXPECT_EQ(chain.libraryDetail, kRuntimeNotFoundEverywhere);
        ExpectRuntimeUntouched(chain);
    }
}

TEST_F(ShaderRuntimeTest, AnEmptyVariableSearchesTheFolders)
{
    const std::string lib = Install("abi2", Path("data/librashader"));
    // An empty variable behaves as if it were unset, so the library in the data folder is found.
    runtimeVar.set("");
    cx::ShaderChain chain;
    chain.libraryDirs = {Path("app/"), Path("data/librashader/")};
    EXPECT_TRUE(chain.probeLibrary(false));
    EXPECT_EQ(chain.libraryPath, lib);
}

// The same library is reached six ways: an app folder with and without a trailing separator, and
// the variable as a folder or a file, absolute or relative. Each loads with ABI 2, API 7 and the
// library's own set-param function.
TEST_F(ShaderRuntimeTest, AGoodLibraryIsLoadedAndRecorded)
{
    const std::string folder = Path("rt");
    const std::string lib = Install("abi2", folder);
    LibraFakeControl *fake = Control(lib);
    ASSERT_NE(fake, nullptr);
    fake->api = 7;
    // The relative folder must contain a '/', so that it is a path and not a bare name. A bare
    // name goes to the system search, as the death test below shows.
    const std::string relativeFolder = std::filesystem::relative(folder, std::filesystem::current_path()).string();
    ASSERT_NE(relativeFolder.find('/'), std::string::npos);
    struct Case {
        const char *how;
        std::optional<std::string> variable;
        std::vector<std::string> dirs;
    };
    const Case cases[] = {
        {"app folder", std::nullopt, {folder + "/"}},
        {"folder without separator", std::nullopt, {folder}},
        {"variable: folder", folder, {}},
        {"variable: file", lib, {}},
        {"variable: relative folder", relativeFolder, {}},
        {"variable: relative file", relativeFolder + "/librashader.so", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        runtimeVar.set(c.variable);
        cx::ShaderChain chain;
        chain.libraryDirs = c.dirs;
        ASSERT_TRUE(chain.probeLibrary(false)) << chain.libraryDetail;
        EXPECT_TRUE(chain.libraryLoaded());
        EXPECT_EQ(chain.libraryStatus, 0);
        EXPECT_TRUE(chain.libraryDetail.empty());
        // Whether the path was given relative or absolute, the recorded path is the absolute one.
        EXPECT_EQ(chain.libraryPath, lib) << "always the absolute path";
        EXPECT_EQ(chain.libraryApi, 7u);
        EXPECT_TRUE(chain.impl->loaded);
        EXPECT_NE(chain.impl->handle, nullptr);
        EXPECT_TRUE(chain.impl->libra.instanceLoaded);
        EXPECT_EQ(chain.impl->libra.instance_abi_version(), 2u);
        EXPECT_NE(chain.impl->libra.gl_filter_chain_set_param, &libra_noop::gl_filter_chain_set_param);
    }
}

TEST_F(ShaderRuntimeTest, UnusableLibrariesAreReportedWithTheirPath)
{
    // Each unusable variant is tried both through the folders and through the variable. Every case
    // gives status 3 and a detail that is the path followed by the reason.
    struct Case {
        const char *variant; // empty: a file that is no library at all
        const char *after;   // the detail after the path; empty: SDL's error
    };
    const Case cases[] = {
        {"abi1", " has librashader ABI 1, this app needs 2"},
        {"no_api_version", " is not librashader (no libra_instance_api_version)"},
        {"no_set_param", " is too old or incomplete (missing libra_preset_set_param, libra_gl_filter_chain_set_param)"},
        {"", ""},
    };
    for (const Case &c : cases) {
        for (const bool viaVariable : {false, true}) {
            SCOPED_TRACE(std::string(c.variant) + (viaVariable ? " via the variable" : " via the folders"));
            const std::string folder = Path(std::string("lib-") + c.variant + (viaVariable ? "-env" : "-dirs"));
            std::string lib;
            std::string expected;
            if (*c.variant) {
                lib = Install(c.variant, folder);
                expected = lib + c.after;
            } else {
                std::filesystem::create_directories(folder);
                lib = folder + "/librashader.so";
                WriteFile(lib, "not a shared library\n");
                // SDL's own words for this file.
                ASSERT_EQ(SDL_LoadObject(lib.c_str()), nullptr);
                // SDL's error text is read right after its own failed load of the same file, so it
                // matches what the probe reports.
                expected = lib + ": " + SDL_GetError();
            }
            runtimeVar.set(viaVariable ? std::optional<std::string>(folder) : std::nullopt);
            cx::ShaderChain chain;
            if (!viaVariable)
                chain.libraryDirs = {folder + "/"};
            EXPECT_FALSE(chain.probeLibrary(false));
            EXPECT_EQ(chain.libraryStatus, 3);
            EXPECT_EQ(chain.libraryDetail, expected);
            ExpectRuntimeUntouched(chain);
        }
    }
}

TEST_F(ShaderRuntimeTest, TheLastFailureWins)
{
    const std::string abi1 = Install("abi1", Path("abi1"));
    std::filesystem::create_directories(Path("junk"));
    const std::string junk = Path("junk/librashader.so");
    WriteFile(junk, "junk");
    struct Case {
        std::vector<std::string> dirs;
        std::string startsWith;
    };
    // The failure of the last existing library searched decides the detail; a folder that does not
    // exist does not replace it. With abi1, junk, none the detail is junk's load error; with junk,
    // none, abi1 it is abi1's ABI mismatch.
    const Case cases[] = {
        {{Path("abi1"), Path("junk"), Path("none")}, junk + ": "},
        {{Path("junk"), Path("none"), Path("abi1")}, abi1 + " has librashader ABI 1"},
    };
    for (const Case &c : cases) {
        cx::ShaderChain chain;
        chain.libraryDirs = c.dirs;
        EXPECT_FALSE(chain.probeLibrary(false));
        EXPECT_EQ(chain.libraryStatus, 3);
        // rfind with a start position of 0 returns 0 only when the detail begins with the expected
        // prefix.
        EXPECT_EQ(chain.libraryDetail.rfind(c.startsWith, 0), 0u) << chain.libraryDetail;
    }
}

TEST_F(ShaderRuntimeTest, AnUnusableFirstFolderFallsThroughToAGoodOne)
{
    // A wrong-ABI library in the first folder is skipped, and the good one in the second folder is
    // loaded.
    Install("abi1", Path("app"));
    const std::string good = Install("abi2", Path("data/librashader"));
    cx::ShaderChain chain;
    chain.libraryDirs = {Path("app/"), Path("data/librashader/")};
    EXPECT_TRUE(chain.probeLibrary(false));
    EXPECT_EQ(chain.libraryPath, good);
    EXPECT_TRUE(chain.libraryDetail.empty()) << "a success leaves no failure behind";
}

TEST_F(ShaderRuntimeSearchDeathTest, TheSystemSearchFindsTheBareName)
{
    // The dynamic loader reads LD_LIBRARY_PATH once, when a process starts:
    // the search runs in a fresh process that inherits it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The abi2 fake's folder is put first in the child's search path. An existing value follows
    // after a colon; an unset or empty value adds nothing.
    const char *old = getenv("LD_LIBRARY_PATH");
    const LibraEnvVar search("LD_LIBRARY_PATH", FakeFolder("abi2") + (old && *old ? std::string(":") + old : ""));
    const std::string first = Install("abi1", Path("app"));
    // In the child, the app folder's abi1 is refused and the system search then loads the bare
    // name. The bare name is recorded as the path, and the API is that library's 5.
    EXPECT_EXIT(
        {
            cx::ShaderChain chain;
            chain.libraryDirs = {Path("app/")};
            const bool loaded = chain.probeLibrary(false);
            fprintf(stderr, "loaded=%d status=%d path=%s api=%u\n", loaded ? 1 : 0, chain.libraryStatus,
                    chain.libraryPath.c_str(), chain.libraryApi);
            std::error_code ec;
            std::filesystem::remove_all(dir, ec); // this process's own folder
            std::exit(0);
        },
        testing::ExitedWithCode(0), "loaded=1 status=0 path=librashader\\.so api=5");

    // Here, without the search path of the child, the same folders fail.
    cx::ShaderChain chain;
    chain.libraryDirs = {Path("app/")};
    EXPECT_FALSE(chain.probeLibrary(false));
    // In the parent, the system search has no such folder, so the abi1 refusal decides the detail.
    EXPECT_EQ(chain.libraryDetail, first + " has librashader ABI 1, this app needs 2");
}

TEST_F(ShaderRuntimeTest, TheRecordAnswersUntilASearchIsForced)
{
    Install("abi1", Path("rt"));
    runtimeVar.set(Path("rt"));
    cx::ShaderChain chain;
    // The first probe records status 3 for the abi1 library.
    EXPECT_FALSE(chain.probeLibrary(false));
    const std::string detail = chain.libraryDetail;
    EXPECT_EQ(chain.libraryStatus, 3);

    std::filesystem::remove_all(Path("rt"));
    // After the folder is removed, an unforced probe repeats the record, status and detail alike.
    EXPECT_FALSE(chain.probeLibrary(false));
    EXPECT_EQ(chain.libraryStatus, 3) << "no search without force";
    EXPECT_EQ(chain.libraryDetail, detail);

    // A forced probe searches again and now finds nothing, which gives status 2.
    EXPECT_FALSE(chain.probeLibrary(true));
    EXPECT_EQ(chain.libraryStatus, 2);
    EXPECT_EQ(chain.libraryDetail, "librashader.so not found (looked in CX_LIBRASHADER=" + Path("rt") + ")");

    const std::string good = Install("abi2", Path("rt"));
    // A good library installed later stays unseen until the next forced probe loads it.
    EXPECT_FALSE(chain.probeLibrary(false));
    EXPECT_EQ(chain.libraryStatus, 2);
    EXPECT_TRUE(chain.probeLibrary(true));
    EXPECT_EQ(chain.libraryPath, good);
    EXPECT_EQ(chain.libraryStatus, 0);

    // Cleared by the panel when nothing is loaded; a loaded runtime answers
    // without a search either way.
    chain.probed = false;
    // Clearing probed does not unload anything: a loaded runtime answers true without a search.
    EXPECT_TRUE(chain.probeLibrary(false));
}

TEST_F(ShaderRuntimeTest, ALoadedRuntimeIsNeverReplaced)
{
    const std::string first = Install("abi2", Path("first"));
    const std::string second = Install("abi2", Path("second"));
    LibraFakeControl *other = Control(second);
    ASSERT_NE(other, nullptr);
    other->api = 7;
    runtimeVar.set(Path("first"));
    cx::ShaderChain chain;
    ASSERT_TRUE(chain.probeLibrary(false));
    SDL_SharedObject *handle = chain.impl->handle;
    const PFN_libra_preset_create_with_options create = chain.impl->libra.preset_create_with_options;

    // Pointing the variable at a second library with API 7 and deleting the first changes nothing.
    // Forced or not, the handle, the functions, the path and API 5 of the first library remain.
    runtimeVar.set(Path("second"));
    std::filesystem::remove_all(Path("first"));
    for (const bool force : {false, true}) {
        EXPECT_TRUE(chain.probeLibrary(force));
        EXPECT_EQ(chain.impl->handle, handle);
        EXPECT_EQ(chain.impl->libra.preset_create_with_options, create);
        EXPECT_EQ(chain.libraryPath, first);
        EXPECT_EQ(chain.libraryApi, 5u);
        EXPECT_EQ(chain.libraryStatus, 0);
    }
}

TEST_F(ShaderRuntimeTest, LibrariesOthersCouldHaveWrittenAreNotLoaded)
{
    struct Case {
        const char *how;
        mode_t fileMode;
        mode_t folderMode;
        bool loads;
    };
    // A file or folder writable by others is refused. A world-writable folder with the sticky bit,
    // or a file writable only by its group, still loads.
    const Case cases[] = {
        {"file o+w", 0757, 0755, false},
        {"folder o+w", 0755, 0757, false},
        {"folder o+w with the sticky bit", 0755, 01757, true},
        {"group-writable file", 0775, 0775, true},
    };
    // n gives each case its own folder, so the mode changes of one case cannot affect the next.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        const std::string folder = Path("rt" + std::to_string(n++));
        const std::string lib = Install("abi2", folder);
        ASSERT_EQ(chmod(lib.c_str(), c.fileMode), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        for (const bool viaVariable : {false, true}) {
            // The variable names the file itself here, so the file's own mode and its folder's
            // mode are checked on this route too.
            runtimeVar.set(viaVariable ? std::optional<std::string>(lib) : std::nullopt);
            cx::ShaderChain chain;
            if (!viaVariable)
                chain.libraryDirs = {folder + "/"};
            EXPECT_EQ(chain.probeLibrary(false), c.loads);
            if (c.loads) {
                EXPECT_EQ(chain.libraryPath, lib);
            } else {
                EXPECT_EQ(chain.libraryStatus, 3);
                EXPECT_EQ(chain.libraryDetail, lib + ": writable by other users; not loaded");
                ExpectRuntimeUntouched(chain);
            }
        }
    }
}

TEST_F(ShaderRuntimeTest, ALinkIntoAnOpenFolderIsNotLoaded)
{
    // The link itself lies in a closed folder; what it points at does not.
    const std::string open = Path("open");
    const std::string lib = Install("abi2", open);
    // The link's own folder is closed, but the folder of its target is writable by others. The
    // probe refuses the link, and the detail names the link's path.
    ASSERT_EQ(chmod(open.c_str(), 0757), 0);
    std::filesystem::create_directories(Path("closed"));
    std::filesystem::create_symlink(lib, Path("closed/librashader.so"));
    cx::ShaderChain chain;
    chain.libraryDirs = {Path("closed/")};
    EXPECT_FALSE(chain.probeLibrary(false));
    EXPECT_EQ(chain.libraryDetail, Path("closed/librashader.so") + ": writable by other users; not loaded");
}

TEST_F(ShaderRuntimeTest, ARefusedLibraryDoesNotHideAGoodOneLater)
{
    const std::string refused = Install("abi2", Path("app"));
    // The library in the app folder is refused for its mode, and the search goes on to the good
    // library in the data folder.
    ASSERT_EQ(chmod(refused.c_str(), 0757), 0);
    const std::string good = Install("abi2", Path("data/librashader"));
    cx::ShaderChain chain;
    chain.libraryDirs = {Path("app/"), Path("data/librashader/")};
    EXPECT_TRUE(chain.probeLibrary(false));
    EXPECT_EQ(chain.libraryPath, good);
}

}  // namespace
