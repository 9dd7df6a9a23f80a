// The shader chain's data and settings: its initial state, loading and saving
// the shader keys with the build's default preset, notices, clearing and
// selecting a preset, the built-in preset folder and "--shader" names.
#include "video/shaders.h"

#include "host/config.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"

#include <gtest/gtest.h>

#include <SDL3/SDL_filesystem.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// File name written into the test's built-in folder and copied into buildDefault, so any load that
// follows the build default resolves to builtin plus this name.
const char kShaderDefaultName[] = "cx-scanlines.slangp";

// A built-in preset folder of the test's own with the default preset in it.
class ShaderSettingsTest : public TempDirTest
{
protected:
    // The order is needed: the base SetUp creates dir before the shaders folder is made inside it,
    // and the preset and its pass exist before setBuiltinPresetDir points every ShaderChain at
    // that folder.
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The trailing separator lets paths be built by plain concatenation, as defaultPath and
        // the tests do.
        builtin = dir + "/shaders/";
        std::filesystem::create_directory(builtin);
        WriteFile(builtin + kShaderDefaultName, "shaders = 1\nshader0 = cx-scanlines.slang\n");
        WriteFile(builtin + "cx-scanlines.slang", "#version 450\n");
        // The built-in folder is static and shared by every ShaderChain, including the ones tests
        // construct themselves.
        cx::ShaderChain::setBuiltinPresetDir(builtin);
        // Without this the chain keeps the constructed build default "off", and a load that
        // follows the default would switch shaders off instead of picking the preset.
        chain.buildDefault = kShaderDefaultName;
    }

    void TearDown() override
    {
        // Reset before the temporary folder goes away; an empty override falls back to the shaders
        // folder beside the executable, as BuiltinFolderOverrideEndsInASeparator checks.
        cx::ShaderChain::setBuiltinPresetDir("");
        TempDirTest::TearDown();
    }

    // loadSettings with standard error captured into its lines.
    std::vector<std::string> Load(cx::ShaderChain &target, const cx::Config &config, const std::string &data = "")
    {
        // Capture starts before loadSettings so every line it logs lands in the returned vector;
        // an empty vector means nothing was logged.
        testing::internal::CaptureStderr();
        target.loadSettings(config, data);
        return testtext::SplitLines(testing::internal::GetCapturedStderr());
    }

    std::string defaultPath() const { return builtin + kShaderDefaultName; }

    std::string builtin;
    cx::ShaderChain chain;
    cx::Config config;
};

TEST(ShaderChainState, ConstructionGivesTheInitialValues)
{
    const cx::ShaderChain chain;
    EXPECT_FALSE(chain.enabled);
    EXPECT_TRUE(chain.presetPath.empty());
    EXPECT_TRUE(chain.presetFolder.empty());
    EXPECT_TRUE(chain.reuseOutput);
    ASSERT_NE(chain.impl, nullptr);
    EXPECT_TRUE(chain.libraryDirs.empty());
    EXPECT_EQ(chain.buildDefault, "off");
    EXPECT_FALSE(chain.followsDefault);
    EXPECT_FALSE(chain.loadedEnabled);
    EXPECT_TRUE(chain.loadedPreset.empty());
    EXPECT_TRUE(chain.libraryPath.empty());
    EXPECT_TRUE(chain.libraryDetail.empty());
    // Status 2 is the one the settings panel reports as "No shader runtime was found" (see the UI
    // test's status cases), so a fresh chain starts as not found.
    EXPECT_EQ(chain.libraryStatus, 2);
    EXPECT_EQ(chain.libraryApi, 0u);
    EXPECT_FALSE(chain.probed);
    EXPECT_FALSE(chain.presetFailed);
    EXPECT_TRUE(chain.rebuildChain);
    EXPECT_TRUE(chain.lastError.empty());
    EXPECT_TRUE(chain.notice.empty());
    EXPECT_FALSE(chain.runtimeNoticeShown);
    EXPECT_TRUE(chain.params.empty());
    EXPECT_EQ(chain.chainRuns, 0u);
    EXPECT_EQ(chain.chainReuses, 0u);
    // -1 means the OpenGL probe has not run; the UI test disables 4.3 presets only when this is 0.
    EXPECT_EQ(chain.arraysOfArrays, -1);
    EXPECT_TRUE(chain.glVersion.empty());
    EXPECT_EQ(chain.glslVersion, 330u);
    // With libraryStatus at its initial value no runtime counts as loaded.
    EXPECT_FALSE(chain.libraryLoaded());

    const cx::ShaderFrame frame;
    EXPECT_EQ(frame.texture, 0u);
    EXPECT_EQ(frame.frameCount, 0u);
    EXPECT_EQ(frame.aspect, 0.0f);
}

TEST_F(ShaderSettingsTest, NoShaderKeysFollowTheBuildDefault)
{
    // Stored but not a choice: no "chosen" and an empty preset.
    config.set("shader.enabled", "0");
    // An empty preset with shader.chosen not "1" is not a choice, so the three keys are passed
    // over and the build default applies.
    config.set("shader.preset", "");
    config.set("shader.chosen", "0");
    // The folder is read whether or not the default applies.
    config.set("shader.folder", "/my/presets");
    EXPECT_TRUE(Load(chain, config).empty());
    EXPECT_TRUE(chain.followsDefault);
    EXPECT_TRUE(chain.enabled) << "shader.enabled is not read while the default applies";
    EXPECT_EQ(chain.presetPath, defaultPath());
    EXPECT_EQ(chain.presetFolder, "/my/presets");
    EXPECT_TRUE(chain.loadedEnabled);
    EXPECT_EQ(chain.loadedPreset, defaultPath());

    // Saving while the default is still followed and untouched writes none of the choice keys, so
    // only shader.folder is left: exactly one entry.
    chain.saveSettings(config);
    EXPECT_EQ(config.entries.count("shader.enabled"), 0u);
    EXPECT_EQ(config.entries.count("shader.preset"), 0u);
    EXPECT_EQ(config.entries.count("shader.chosen"), 0u);
    EXPECT_EQ(config.get("shader.folder", "absent"), "/my/presets");
    EXPECT_EQ(config.entries.size(), 1u);
}

TEST_F(ShaderSettingsTest, SwitchingTheDefaultOffIsSavedAsAChoice)
{
    Load(chain, config);
    ASSERT_TRUE(chain.followsDefault);
    // Switching off changes the loaded state, which makes saving write a full explicit choice:
    // enabled, the preset path, chosen = 1 and the folder even when it is empty.
    chain.enabled = false;
    chain.saveSettings(config);
    EXPECT_EQ(config.get("shader.enabled"), "0");
    EXPECT_EQ(config.get("shader.preset"), defaultPath());
    EXPECT_EQ(config.get("shader.chosen"), "1");
    EXPECT_EQ(config.get("shader.folder", "absent"), "");
    // Saving changes none of the loaded state.
    EXPECT_TRUE(chain.followsDefault);
    EXPECT_TRUE(chain.loadedEnabled);

    // The next start reads the explicit choice, even with the default gone.
    std::filesystem::remove(defaultPath());
    cx::ShaderChain next;
    next.buildDefault = kShaderDefaultName;
    // With chosen = 1 the stored preset is taken as is; the missing file is not checked and
    // nothing is logged.
    EXPECT_TRUE(Load(next, config).empty());
    EXPECT_FALSE(next.followsDefault);
    EXPECT_FALSE(next.enabled);
    EXPECT_EQ(next.presetPath, defaultPath());
}

TEST_F(ShaderSettingsTest, AChosenEmptyPresetStaysAChoice)
{
    config.set("shader.chosen", "1");
    // "true" is read as on, as well as the "1" used by the other tests.
    config.set("shader.enabled", "true");
    EXPECT_TRUE(Load(chain, config).empty());
    EXPECT_FALSE(chain.followsDefault);
    EXPECT_TRUE(chain.enabled);
    EXPECT_TRUE(chain.presetPath.empty());
}

TEST_F(ShaderSettingsTest, AMissingDefaultIsLoggedAndShadersAreOff)
{
    std::filesystem::remove(defaultPath());
    const std::vector<std::string> lines = Load(chain, config);
    // The line names the expected file and the folder it was looked for in.
    EXPECT_EQ(lines, std::vector<std::string>{"[shader] the build default cx-scanlines.slangp is not beside the "
                                              "executable (" + builtin + "); shaders off"});
    EXPECT_TRUE(chain.followsDefault);
    EXPECT_FALSE(chain.enabled);
    EXPECT_TRUE(chain.presetPath.empty());
    // A missing default reaches only the log; no notice is left for the user.
    EXPECT_TRUE(chain.notice.empty());

    // A folder by the default's name is not a preset either.
    std::filesystem::create_directory(defaultPath());
    // A directory by that name is refused the same way, with one log line and shaders off.
    EXPECT_EQ(Load(chain, config).size(), 1u);
    EXPECT_FALSE(chain.enabled);
}

TEST_F(ShaderSettingsTest, NoBuildDefaultMeansShadersOffWithoutALine)
{
    // Both "off" and an empty build default mean no default; leftover enabled and presetPath
    // values from before the load are cleared, and nothing is logged.
    for (const char *none : {"off", ""}) {
        cx::ShaderChain plain;
        plain.buildDefault = none;
        plain.enabled = true;
        plain.presetPath = "/left/over.slangp";
        EXPECT_TRUE(Load(plain, config).empty()) << none;
        EXPECT_TRUE(plain.followsDefault);
        EXPECT_FALSE(plain.enabled);
        EXPECT_TRUE(plain.presetPath.empty());
    }
}

TEST_F(ShaderSettingsTest, AnOlderFileWithOnlyAPresetIsAnExplicitChoice)
{
    // No shader.chosen key here, yet a non-empty preset makes it an explicit choice, unlike the
    // empty preset in NoShaderKeysFollowTheBuildDefault.
    config.set("shader.preset", "/elsewhere/crt.slangp");
    config.set("shader.enabled", "1");
    EXPECT_TRUE(Load(chain, config).empty()) << "the explicit path is not checked on load";
    EXPECT_FALSE(chain.followsDefault);
    EXPECT_TRUE(chain.enabled);
    EXPECT_EQ(chain.presetPath, "/elsewhere/crt.slangp");

    // Saving such a choice does not add shader.chosen, either unchanged or after both values
    // change.
    chain.saveSettings(config);
    EXPECT_EQ(config.entries.count("shader.chosen"), 0u);
    chain.enabled = false;
    chain.presetPath = "/other.slangp";
    chain.saveSettings(config);
    EXPECT_EQ(config.get("shader.enabled"), "0");
    EXPECT_EQ(config.get("shader.preset"), "/other.slangp");
    EXPECT_EQ(config.entries.count("shader.chosen"), 0u);

    // An explicit choice with shader.enabled absent is off.
    cx::Config older;
    older.set("shader.preset", "/elsewhere/crt.slangp");
    cx::ShaderChain next;
    // With shader.enabled absent the explicit choice loads as off, while a followed default loads
    // as on.
    Load(next, older);
    EXPECT_FALSE(next.enabled);
}

TEST_F(ShaderSettingsTest, SavedSettingsReadBackThroughTheFile)
{
    // A path lets save() write config.ini, which the second Config reads back as the next start
    // would.
    config.path = dir + "/config.ini";
    Load(chain, config);
    // A preset other than the loaded default turns the state into a choice, so preset and folder
    // both reach the file.
    chain.presetPath = builtin + "other.slangp";
    chain.presetFolder = dir + "/mine";
    chain.saveSettings(config);
    ASSERT_TRUE(config.save());

    cx::Config reread;
    reread.load(dir + "/config.ini");
    cx::ShaderChain next;
    next.buildDefault = kShaderDefaultName;
    Load(next, reread);
    EXPECT_FALSE(next.followsDefault);
    EXPECT_TRUE(next.enabled);
    EXPECT_EQ(next.presetPath, builtin + "other.slangp");
    EXPECT_EQ(next.presetFolder, dir + "/mine");
}

TEST_F(ShaderSettingsTest, LoadingResetsTheChainStateAndSetsTheRuntimeFolders)
{
    chain.params.push_back({"p", "P", 1, 0, 2, 0.1f, 1.5f});
    chain.presetFailed = true;
    chain.rebuildChain = false;
    // The third argument is the data folder; it adds its librashader subfolder to the runtime
    // search list.
    Load(chain, config, "/data/");
    EXPECT_TRUE(chain.params.empty());
    EXPECT_FALSE(chain.presetFailed);
    EXPECT_TRUE(chain.rebuildChain);

    std::vector<std::string> expected;
    // SDL_GetBasePath may give null or an empty string; only a usable base path is expected, and
    // it comes first.
    const char *base = SDL_GetBasePath();
    if (base && *base)
        expected.push_back(base);
    expected.push_back("/data/librashader/");
    EXPECT_EQ(chain.libraryDirs, expected);

    // An empty data folder adds no entry, leaving just the base path if there is one.
    Load(chain, config, "");
    expected.pop_back();
    EXPECT_EQ(chain.libraryDirs, expected);
}

TEST_F(ShaderSettingsTest, NoticesOfAnUntouchedDefaultOnlyReachTheLog)
{
    Load(chain, config);
    ASSERT_TRUE(chain.followsDefault);
    testing::internal::CaptureStderr();
    // While the loaded default is untouched (still on, same preset) notify only writes a
    // "[shader]" line to standard error and keeps nothing for the user.
    chain.notify("runtime missing");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[shader] runtime missing\n");
    std::string taken = "unchanged";
    // With nothing pending takeNotice returns false and leaves its argument as it was.
    EXPECT_FALSE(chain.takeNotice(taken));
    EXPECT_EQ(taken, "unchanged");

    // Switching off counts as touching the default: the message is kept for takeNotice instead of
    // logged, and taking it empties it.
    chain.enabled = false;
    testing::internal::CaptureStderr();
    chain.notify("runtime missing");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(chain.takeNotice(taken));
    EXPECT_EQ(taken, "runtime missing");
    EXPECT_FALSE(chain.takeNotice(taken));

    // A changed preset counts as touched too; a newer notice replaces the older.
    chain.enabled = true;
    chain.presetPath = "/x.slangp";
    chain.notify("first");
    // setNotice replaces the pending notify message rather than queueing behind it.
    chain.setNotice("second");
    EXPECT_TRUE(chain.takeNotice(taken));
    EXPECT_EQ(taken, "second");
    EXPECT_FALSE(chain.takeNotice(taken));
}

TEST_F(ShaderSettingsTest, AnExplicitChoiceNotifiesTheUser)
{
    config.set("shader.chosen", "1");
    config.set("shader.preset", defaultPath());
    config.set("shader.enabled", "1");
    // An explicit choice is never the untouched default, so notify stores the message on the
    // chain.
    Load(chain, config);
    chain.notify("preset failed");
    EXPECT_EQ(chain.notice, "preset failed");
}

TEST_F(ShaderSettingsTest, ClearingLeavesEnabledAndForgetsTheFailure)
{
    Load(chain, config);
    chain.params.push_back({"p", "P", 1, 0, 2, 0.1f, 1.5f});
    chain.presetFailed = true;
    chain.rebuildChain = false;
    chain.lastError = "pass 0 failed to compile";
    // clearPreset drops the path, the parameters and the failure and asks for a rebuild.
    chain.clearPreset();
    EXPECT_TRUE(chain.presetPath.empty());
    EXPECT_TRUE(chain.params.empty());
    EXPECT_FALSE(chain.presetFailed);
    EXPECT_TRUE(chain.rebuildChain);
    EXPECT_TRUE(chain.lastError.empty());
    EXPECT_TRUE(chain.enabled);
}

TEST_F(ShaderSettingsTest, UsingAPresetChecksItFirst)
{
    chain.rebuildChain = false;
    chain.presetFailed = true;
    chain.lastError = "old";
    std::string error;
    // A missing file is refused with an error naming the path, and no chain state changes, not
    // even the stale lastError or presetFailed.
    EXPECT_FALSE(chain.usePreset(builtin + "gone.slangp", error));
    EXPECT_EQ(error, "preset not found: " + builtin + "gone.slangp");
    EXPECT_TRUE(chain.presetPath.empty());
    EXPECT_FALSE(chain.rebuildChain);
    EXPECT_EQ(chain.lastError, "old");

    error.clear();
    // An existing file is taken: path set, rebuild requested, failure and error cleared; enabled
    // is left to the caller.
    ASSERT_TRUE(chain.usePreset(defaultPath(), error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(chain.presetPath, defaultPath());
    EXPECT_TRUE(chain.rebuildChain);
    EXPECT_FALSE(chain.presetFailed);
    EXPECT_TRUE(chain.lastError.empty());
    EXPECT_FALSE(chain.enabled) << "the caller switches shaders on";

    // The same preset again keeps the values; another one starts afresh.
    chain.params.push_back({"p", "P", 1, 0, 2, 0.1f, 1.5f});
    // The path already in use keeps its parameter values (1.5 stays 1.5).
    ASSERT_TRUE(chain.usePreset(defaultPath(), error));
    ASSERT_EQ(chain.params.size(), 1u);
    EXPECT_EQ(chain.params[0].value, 1.5f);
    WriteFile(builtin + "other.slangp", "shaders = 1\nshader0 = cx-scanlines.slang\n");
    // A different path drops the parameters so the new preset's values are read afresh.
    ASSERT_TRUE(chain.usePreset(builtin + "other.slangp", error));
    EXPECT_TRUE(chain.params.empty());
}

TEST_F(ShaderSettingsTest, BuiltinFolderOverrideEndsInASeparator)
{
    // A separator is appended when the folder lacks one.
    cx::ShaderChain::setBuiltinPresetDir(dir + "/x");
    EXPECT_EQ(cx::ShaderChain::builtinPresetDir(), dir + "/x/");
    // A trailing backslash already counts as a separator, so nothing is added.
    cx::ShaderChain::setBuiltinPresetDir("C:\\presets\\");
    EXPECT_EQ(cx::ShaderChain::builtinPresetDir(), "C:\\presets\\");
    cx::ShaderChain::setBuiltinPresetDir("");
    const char *base = SDL_GetBasePath();
    // An empty override falls back to shaders/ under SDL's base path, or an empty string when SDL
    // gives none.
    EXPECT_EQ(cx::ShaderChain::builtinPresetDir(), base ? std::string(base) + "shaders/" : std::string());
}

TEST_F(ShaderSettingsTest, ShaderArgumentsResolveToPresetFiles)
{
    const std::string easy = builtin + "slang-shaders/crt/crt-easymode.slangp";
    std::filesystem::create_directories(builtin + "slang-shaders/crt");
    WriteFile(easy, "shaders = 1\n");
    WriteFile(builtin + "notes.txt", "x");
    WriteFile(dir + "/mine.SLANGP", "shaders = 1\n");
    std::filesystem::create_directory(builtin + "folder.slangp");
    struct Case {
        std::string arg;
        std::string expected;
    };
    // Names are looked up in the built-in folder with or without ".slangp", also under its
    // slang-shaders subfolder; existing preset paths pass through with any case of extension;
    // empty, missing, non-preset and folder arguments give an empty string.
    const Case cases[] = {
        {"cx-scanlines", defaultPath()},
        {"cx-scanlines.slangp", defaultPath()},
        {"crt/crt-easymode", easy},
        {"crt/crt-easymode.slangp", easy},
        {"slang-shaders/crt/crt-easymode", easy},
        {dir + "/mine.SLANGP", dir + "/mine.SLANGP"},
        {defaultPath(), defaultPath()},
        {"", ""},
        {"nosuch", ""},
        {"notes.txt", ""},
        {"notes", ""},
        {"folder", ""},
        {"folder.slangp", ""},
        {dir + "/gone.slangp", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::ShaderChain::resolvePresetArg(c.arg), c.expected) << c.arg;

    // An empty built-in folder knows no names; preset files still resolve.
    const std::string empty = dir + "/empty";
    std::filesystem::create_directory(empty);
    cx::ShaderChain::setBuiltinPresetDir(empty);
    EXPECT_EQ(cx::ShaderChain::resolvePresetArg("cx-scanlines"), "");
    EXPECT_EQ(cx::ShaderChain::resolvePresetArg("crt/crt-easymode"), "");
    // A full path to an existing preset still resolves without the built-in folder.
    EXPECT_EQ(cx::ShaderChain::resolvePresetArg(easy), easy);
}

}  // namespace
