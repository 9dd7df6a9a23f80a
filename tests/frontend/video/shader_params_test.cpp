// Choosing a preset with the shader runtime loaded, and its runtime
// parameters: the list the runtime reports, the user's values kept by name,
// reloading, refusals with the runtime's error text, the option record of
// preset creation, values sent to a built chain, and the same choices without
// any runtime. The runtime is a copy of the fake one (libra_fake/).
#include "tests/frontend/video/libra_fake_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One pass naming pass.slang; both presets use this text, so they differ only by path.
const char kParamsPresetText[] = "shaders = 1\nshader0 = pass.slang\n";

// Each test gets pass.slang, two identical presets, the fake runtime installed under rt with its
// control block, and the runtime location pointed at rt.
class ShaderParamsTest : public LibraFakeTest
{
protected:
    void SetUp() override
    {
        LibraFakeTest::SetUp();
        WriteFile(Path("pass.slang"), "#version 450\n");
        presetA = Path("a.slangp");
        presetB = Path("b.slangp");
        WriteFile(presetA, kParamsPresetText);
        WriteFile(presetB, kParamsPresetText);
        library = Install("abi2", Path("rt"));
        fake = Control(library);
        // Without the control block the tests cannot steer the fake, so setup stops here.
        ASSERT_NE(fake, nullptr);
        runtimeVar.set(Path("rt"));
    }

    // The parameters the fake reports from now on.
    void Report(const std::vector<LibraFakeParam> &list)
    {
        // The fake keeps a pointer into reported's storage, so the copy must live in the fixture;
        // each new list is reported again because reassigning may move the data.
        reported = list;
        fake->params = reported.data();
        fake->paramCount = reported.size();
    }

    // A filter chain of the fake's, as rendering would have built it.
    void BuildChain()
    {
        ASSERT_TRUE(chain.libraryLoaded());
        // Calls the loaded create function directly with null arguments and stores the handle in
        // impl->chain; a null result means no error.
        ASSERT_EQ(chain.impl->libra.gl_filter_chain_create(nullptr, nullptr, nullptr, &chain.impl->chain), nullptr);
        ASSERT_NE(chain.impl->chain, nullptr);
    }

    // Values and Names list the chain's parameters in order, for whole-list comparisons.
    std::vector<float> Values() const
    {
        std::vector<float> values;
        for (const cx::ShaderParam &p : chain.params)
            values.push_back(p.value);
        return values;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const cx::ShaderParam &p : chain.params)
            names.push_back(p.name);
        return names;
    }

    std::string presetA;
    std::string presetB;
    std::string library;
    LibraFakeControl *fake = nullptr;
    std::vector<LibraFakeParam> reported;
    cx::ShaderChain chain;
    std::string error;
};

TEST_F(ShaderParamsTest, TheRuntimeListsThePresetsParameters)
{
    // Four reported entries, two dropped: the null name and the empty name. The entry with a null
    // description shows its name in its place.
    Report({
        {"gamma", "Gamma", 2.2f, 1.0f, 3.0f, 0.1f},
        {nullptr, "no name", 1.0f, 0.0f, 2.0f, 0.1f},
        {"", "empty name", 1.0f, 0.0f, 2.0f, 0.1f},
        {"mask", nullptr, 0.5f, 0.0f, 1.0f, 0.05f},
    });
    // Off before the call, to show that choosing a preset does not switch shaders on.
    chain.enabled = false;
    ASSERT_TRUE(chain.usePreset(presetA, error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(chain.libraryLoaded());
    EXPECT_STREQ(fake->presetPath, presetA.c_str());

    ASSERT_EQ(chain.params.size(), 2u);
    const cx::ShaderParam &gamma = chain.params[0];
    EXPECT_EQ(gamma.name, "gamma");
    EXPECT_EQ(gamma.description, "Gamma");
    EXPECT_EQ(gamma.initial, 2.2f);
    EXPECT_EQ(gamma.minimum, 1.0f);
    EXPECT_EQ(gamma.maximum, 3.0f);
    EXPECT_EQ(gamma.step, 0.1f);
    EXPECT_EQ(gamma.value, 2.2f);
    EXPECT_EQ(chain.params[1].name, "mask");
    EXPECT_EQ(chain.params[1].description, "mask") << "no description shows the name";
    EXPECT_EQ(chain.params[1].value, 0.5f);

    // The preset object and the list went back to the runtime.
    EXPECT_EQ(fake->calls[LibraFakePresetCreate], 1u);
    EXPECT_EQ(fake->calls[LibraFakePresetFree], 1u);
    EXPECT_EQ(fake->calls[LibraFakeFreeParams], 1u);
    // The list freed must be the pointer handed out, with its full reported length 4, dropped
    // entries included.
    EXPECT_EQ(fake->paramListFreed, fake->paramListGiven);
    EXPECT_EQ(fake->paramLengthFreed, 4u);
    EXPECT_EQ(fake->badFrees, 0u);

    EXPECT_EQ(chain.presetPath, presetA);
    EXPECT_TRUE(chain.rebuildChain);
    EXPECT_FALSE(chain.presetFailed);
    EXPECT_FALSE(chain.enabled) << "the caller switches shaders on";
}

TEST_F(ShaderParamsTest, AListWithoutEntriesGivesNoParameters)
{
    fake->params = nullptr;
    fake->paramCount = 3; // a length with a null entry pointer reads nothing
    // Same path as the call below, so only the empty report explains the emptied list.
    chain.presetPath = presetA;
    // The braces give name, description, initial, minimum, maximum, step and value.
    chain.params = {{"old", "Old", 0, 0, 1, 0.1f, 0.5f}};
    ASSERT_TRUE(chain.usePreset(presetA, error));
    EXPECT_TRUE(chain.params.empty());
    EXPECT_EQ(fake->calls[LibraFakeFreeParams], 1u);
}

TEST_F(ShaderParamsTest, TheSamePresetKeepsTheUsersValuesAndAReloadDropsThem)
{
    Report({{"gamma", "Gamma", 2.2f, 1.0f, 3.0f, 0.1f}, {"mask", "Mask", 0.5f, 0.0f, 1.0f, 0.05f}});
    ASSERT_TRUE(chain.usePreset(presetA, error));
    chain.params[0].value = 2.9f;
    chain.params[1].value = 0.1f;

    // Choosing the current path again keeps each value by name.
    ASSERT_TRUE(chain.usePreset(presetA, error));
    EXPECT_EQ(Values(), (std::vector<float>{2.9f, 0.1f}));

    // Another preset with the same names starts from its own values.
    ASSERT_TRUE(chain.usePreset(presetB, error));
    EXPECT_EQ(chain.presetPath, presetB);
    EXPECT_EQ(Values(), (std::vector<float>{2.2f, 0.5f}));

    chain.params[1].value = 0.9f;
    chain.presetFailed = true;
    chain.rebuildChain = false;
    // A reload re-reads the same path but starts from initial values, clears presetFailed and asks
    // for a rebuild. The four preset creations are three choices plus this reload.
    chain.reloadPreset();
    EXPECT_EQ(chain.presetPath, presetB);
    EXPECT_EQ(Values(), (std::vector<float>{2.2f, 0.5f}));
    EXPECT_FALSE(chain.presetFailed);
    EXPECT_TRUE(chain.rebuildChain);
    EXPECT_EQ(fake->calls[LibraFakePresetCreate], 4u);
}

TEST_F(ShaderParamsTest, KeptValuesFollowTheFilesNewRanges)
{
    Report({{"x", "X", 0.2f, 0.0f, 1.0f, 0.1f}, {"y", "Y", 0.5f, 0.0f, 1.0f, 0.1f}, {"z", "Z", 0.5f, 0.0f, 1.0f, 0.1f},
            {"gone", "Gone", 0.0f, 0.0f, 1.0f, 0.1f}});
    ASSERT_TRUE(chain.usePreset(presetA, error));
    chain.params[0].value = 0.8f;
    chain.params[1].value = 0.1f;
    chain.params[2].value = 0.3f;
    chain.params[3].value = 0.9f;

    // The file now has x up to 0.5, y from 0.2, z unchanged, no "gone" and
    // a new "fresh".
    Report({{"x", "X", 0.1f, 0.0f, 0.5f, 0.1f}, {"y", "Y", 0.5f, 0.2f, 1.0f, 0.1f}, {"z", "Z", 0.5f, 0.0f, 1.0f, 0.1f},
            {"fresh", "Fresh", 0.3f, 0.0f, 1.0f, 0.1f}});
    // Worked: x's kept 0.8 is clamped to the new maximum 0.5, y's 0.1 is raised to the new minimum
    // 0.2, and z keeps 0.3. "gone" is dropped and "fresh" starts at its initial 0.3, in the newly
    // reported order.
    ASSERT_TRUE(chain.usePreset(presetA, error));
    EXPECT_EQ(Names(), (std::vector<std::string>{"x", "y", "z", "fresh"}));
    EXPECT_EQ(Values(), (std::vector<float>{0.5f, 0.2f, 0.3f, 0.3f}));
}

TEST_F(ShaderParamsTest, TheLastOfTwoOldEntriesOfANameWins)
{
    Report({{"x", "X", 0.0f, 0.0f, 1.0f, 0.1f}});
    chain.presetPath = presetA;
    // Two old entries named x with 0.2 and 0.7; the later one's value is the one kept.
    chain.params = {{"x", "X", 0, 0, 1, 0.1f, 0.2f}, {"x", "X", 0, 0, 1, 0.1f, 0.7f}};
    ASSERT_TRUE(chain.usePreset(presetA, error));
    ASSERT_EQ(chain.params.size(), 1u);
    EXPECT_EQ(chain.params[0].value, 0.7f);
}

TEST_F(ShaderParamsTest, AFailedCheckChangesNothing)
{
    Report({{"x", "X", 0.2f, 0.0f, 1.0f, 0.1f}});
    ASSERT_TRUE(chain.usePreset(presetA, error));
    chain.params[0].value = 0.6f;
    chain.rebuildChain = false;
    chain.presetFailed = true;
    chain.lastError = "the last build";
    // A missing file is refused before the runtime is asked, with "preset not found: " and the
    // path, and no field of the chain moves.
    const std::string missing = Path("missing.slangp");
    EXPECT_FALSE(chain.usePreset(missing, error));
    EXPECT_EQ(error, "preset not found: " + missing);
    EXPECT_EQ(chain.presetPath, presetA);
    EXPECT_EQ(Values(), (std::vector<float>{0.6f}));
    EXPECT_FALSE(chain.rebuildChain);
    EXPECT_TRUE(chain.presetFailed);
    EXPECT_EQ(chain.lastError, "the last build");
    EXPECT_EQ(fake->calls[LibraFakePresetCreate], 1u) << "the runtime is not asked";
}

TEST_F(ShaderParamsTest, ARefusedPresetGivesTheRuntimesText)
{
    Report({{"x", "X", 0.2f, 0.0f, 1.0f, 0.1f}});
    ASSERT_TRUE(chain.usePreset(presetA, error));
    chain.params[0].value = 0.6f;
    chain.rebuildChain = false;

    // 200 bytes pass whole. 2100 bytes are cut to 2000, and the 'L' at index 1999 proves the last
    // byte kept is exactly the 2000th.
    const std::string long200(200, 'e');
    std::string long2100(2100, 'f');
    long2100[1999] = 'L';
    struct Case {
        std::string text;
        bool writeFails;
        std::string expected;
    };
    // CR and LF each become a space, so "\r\n" yields two. An empty text becomes a fixed sentence,
    // and a text the runtime fails to write becomes another.
    const Case cases[] = {
        {"pass 0 does not compile", false, "pass 0 does not compile"},
        {"line one\r\nline two\nend", false, "line one  line two end"},
        {long200, false, long200},
        {long2100, false, long2100.substr(0, 2000)},
        {"", false, "librashader rejected the preset"},
        {"never read", true, "unknown librashader error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.substr(0, 40));
        // Makes every preset creation fail with this case's text.
        fake->failText[LibraFakePresetCreate] = c.text.c_str();
        fake->writeFails = c.writeFails;
        const uint64_t errorIndex = fake->errorsMade;
        const uint64_t textIndex = fake->textsWritten;
        // Both the other path and the current one are refused, so choosing the current path again
        // still asks the runtime.
        for (const std::string &path : {presetB, presetA}) {
            error.clear();
            EXPECT_FALSE(chain.usePreset(path, error));
            EXPECT_EQ(error, c.expected);
        }
        // Each refusal makes one error object, freed once. Its text is written and freed once,
        // unless writing fails.
        ASSERT_EQ(fake->errorsMade, errorIndex + 2);
        EXPECT_EQ(fake->errorFrees[errorIndex], 1u) << "each error freed exactly once";
        EXPECT_EQ(fake->errorFrees[errorIndex + 1], 1u);
        EXPECT_EQ(fake->textsWritten, textIndex + (c.writeFails ? 0 : 2));
        if (!c.writeFails) {
            EXPECT_EQ(fake->textFrees[textIndex], 1u);
            EXPECT_EQ(fake->textFrees[textIndex + 1], 1u);
        }
        EXPECT_EQ(fake->badFrees, 0u);
        // Nothing of the chain changed.
        EXPECT_EQ(chain.presetPath, presetA);
        EXPECT_EQ(Values(), (std::vector<float>{0.6f}));
        EXPECT_FALSE(chain.rebuildChain);
    }
}

TEST_F(ShaderParamsTest, ErrorsOfTheListAndOfFreeingAreDroppedQuietly)
{
    Report({{"x", "X", 0.2f, 0.0f, 1.0f, 0.1f}});
    ASSERT_TRUE(chain.usePreset(presetA, error));
    chain.params[0].value = 0.6f;

    // A failing query leaves the kept list; failing frees change nothing.
    Report({{"x", "X", 0.1f, 0.0f, 1.0f, 0.1f}, {"y", "Y", 0.5f, 0.0f, 1.0f, 0.1f}});
    // A failing parameter query still succeeds but keeps the old list (x at 0.6). Failing frees
    // still give the new x and y, with x's kept 0.6. Each case makes one error, freed once, with
    // no text read.
    struct Case {
        LibraFakeCall failing;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {LibraFakeGetParams, {"x"}},
        {LibraFakeFreeParams, {"x", "y"}},
        {LibraFakePresetFree, {"x", "y"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failing);
        // Trims back to the one kept entry, since an earlier case added y.
        chain.params.resize(1);
        fake->failText[c.failing] = "refused";
        const uint64_t errorIndex = fake->errorsMade;
        const uint64_t texts = fake->textsWritten;
        const uint64_t frees = fake->calls[LibraFakePresetFree];
        ASSERT_TRUE(chain.usePreset(presetA, error)) << error;
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(chain.params[0].value, 0.6f);
        ASSERT_EQ(fake->errorsMade, errorIndex + 1);
        EXPECT_EQ(fake->errorFrees[errorIndex], 1u);
        EXPECT_EQ(fake->textsWritten, texts) << "nobody reads these texts";
        EXPECT_EQ(fake->calls[LibraFakePresetFree], frees + 1) << "the preset object is always given back";
        // Clears the failure so the next case fails only in its own call.
        fake->failText[c.failing] = nullptr;
    }
    EXPECT_EQ(fake->badFrees, 0u);
}

TEST_F(ShaderParamsTest, PresetOptionsFollowTheRuntimesApiVersion)
{
    struct Case {
        uint64_t api;
        uint64_t version;
        unsigned char flags;
    };
    // API 1 gives version 1 with both flag bytes 0; 5 gives 5 with bytes 8 and 9 set to 1; 7 is
    // capped at version 5 with the flags set.
    const Case cases[] = {{1, 1, 0}, {5, 5, 1}, {7, 5, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.api);
        const std::string lib = Install("abi2", Path("api" + std::to_string(c.api)));
        LibraFakeControl *versioned = Control(lib);
        ASSERT_NE(versioned, nullptr);
        versioned->api = c.api;
        // Filled with 0xAA so any byte left unwritten shows; all 16 bytes, zeros from 10 on
        // included, must be written.
        std::memset(versioned->presetOptions, 0xAA, sizeof versioned->presetOptions);
        runtimeVar.set(lib);
        cx::ShaderChain fresh;
        ASSERT_TRUE(fresh.usePreset(presetA, error)) << error;
        EXPECT_EQ(fresh.libraryApi, c.api);

        unsigned char expected[16] = {};
        std::memcpy(expected, &c.version, sizeof c.version);
        expected[8] = c.flags;
        expected[9] = c.flags;
        EXPECT_EQ(std::memcmp(versioned->presetOptions, expected, sizeof expected), 0);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(versioned->presetOptions[i], expected[i]) << "byte " << i;
    }
}

TEST_F(ShaderParamsTest, WithoutAChainAChangedValueWaits)
{
    Report({{"x", "X", 0.2f, 0.0f, 1.0f, 0.1f}});
    ASSERT_TRUE(chain.usePreset(presetA, error));
    chain.params[0].value = 0.9f;
    // No chain is built, so the changed value stays and nothing is sent; a reset only restores the
    // initial 0.2 locally.
    chain.paramChanged(0);
    EXPECT_EQ(chain.params[0].value, 0.9f);
    EXPECT_EQ(fake->setParamCount, 0u);
    chain.resetParams();
    EXPECT_EQ(chain.params[0].value, 0.2f);
    EXPECT_EQ(fake->setParamCount, 0u);
}

TEST_F(ShaderParamsTest, WithAChainAChangedValueIsSent)
{
    Report({{"x", "X", 0.2f, 0.0f, 1.0f, 0.1f}, {"y", "Y", 0.5f, 0.0f, 1.0f, 0.1f}});
    ASSERT_TRUE(chain.usePreset(presetA, error));
    BuildChain();

    // Set beforehand so the test can see the change clear it, making the next frame run the chain.
    chain.impl->outputValid = true;
    chain.params[1].value = 0.4f;
    chain.paramChanged(1);
    ASSERT_EQ(fake->setParamCount, 1u);
    EXPECT_EQ(fake->setParams[0].call, LibraFakeChainSetParam);
    EXPECT_EQ(fake->setParams[0].target, chain.impl->chain);
    EXPECT_STREQ(fake->setParams[0].name, "y");
    EXPECT_EQ(fake->setParams[0].value, 0.4f);
    EXPECT_FALSE(chain.impl->outputValid) << "the next frame runs the chain";

    // Past the end: nothing at all.
    chain.impl->outputValid = true;
    // Both the index equal to the size and the largest index are ignored: no call, and outputValid
    // stays set.
    chain.paramChanged(chain.params.size());
    chain.paramChanged(UINT64_MAX);
    EXPECT_EQ(fake->setParamCount, 1u);
    EXPECT_TRUE(chain.impl->outputValid);

    // A value the runtime refuses: its error is released, nothing else.
    fake->failText[LibraFakeChainSetParam] = "out of range";
    const uint64_t errorIndex = fake->errorsMade;
    chain.paramChanged(0);
    ASSERT_EQ(fake->errorsMade, errorIndex + 1);
    EXPECT_EQ(fake->errorFrees[errorIndex], 1u);
    // A refusal leaves the stored value as it was, and the error is freed once.
    EXPECT_EQ(chain.params[0].value, 0.2f);
    EXPECT_EQ(fake->badFrees, 0u);
}

TEST_F(ShaderParamsTest, ResettingWithAChainSendsEveryParameter)
{
    Report({{"x", "X", 0.2f, 0.0f, 1.0f, 0.1f}, {"y", "Y", 0.5f, 0.0f, 1.0f, 0.1f}, {"z", "Z", 1.0f, 0.0f, 2.0f, 0.1f}});
    ASSERT_TRUE(chain.usePreset(presetA, error));
    BuildChain();
    chain.params[1].value = 0.9f; // only one differs
    chain.impl->outputValid = true;
    // Every parameter is sent in list order, including the two already at their initial values.
    chain.resetParams();
    EXPECT_EQ(Values(), (std::vector<float>{0.2f, 0.5f, 1.0f}));
    EXPECT_FALSE(chain.impl->outputValid);
    ASSERT_EQ(fake->setParamCount, 3u);
    const char *names[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fake->setParams[i].call, LibraFakeChainSetParam);
        EXPECT_STREQ(fake->setParams[i].name, names[i]);
        EXPECT_EQ(fake->setParams[i].value, chain.params[i].initial);
    }
}

TEST_F(ShaderParamsTest, WithoutAnyRuntimeTheFileCheckDecides)
{
    // An empty directory loads no runtime (status 2); the file check alone decides, and no
    // parameters are listed.
    std::filesystem::create_directories(Path("nothing"));
    runtimeVar.set(Path("nothing"));
    ASSERT_TRUE(chain.usePreset(presetA, error)) << error;
    EXPECT_FALSE(chain.libraryLoaded());
    EXPECT_EQ(chain.libraryStatus, 2);
    EXPECT_TRUE(chain.params.empty());

    // Without a runtime, the same path keeps the list as is, and another path empties it.
    chain.params = {{"x", "X", 0.2f, 0, 1, 0.1f, 0.7f}};
    ASSERT_TRUE(chain.usePreset(presetA, error));
    EXPECT_EQ(Values(), (std::vector<float>{0.7f}));
    ASSERT_TRUE(chain.usePreset(presetB, error));
    EXPECT_TRUE(chain.params.empty());
    EXPECT_EQ(chain.presetPath, presetB);

    chain.params = {{"x", "X", 0.2f, 0, 1, 0.1f, 0.7f}};
    chain.reloadPreset();
    EXPECT_TRUE(chain.params.empty()) << "a reload keeps no values";
    EXPECT_EQ(chain.presetPath, presetB);
    // The installed fake was never loaded, so it saw no preset creation.
    EXPECT_EQ(fake->calls[LibraFakePresetCreate], 0u);
}

TEST_F(ShaderParamsTest, AReloadThatFailsKeepsThePathForRendering)
{
    Report({{"x", "X", 0.2f, 0.0f, 1.0f, 0.1f}});
    struct Case {
        const char *how;
        bool removeFile;
        const char *refusal;
    };
    // Two ways a reload can fail: the file is removed, or the runtime refuses with "no".
    const Case cases[] = {{"file gone", true, nullptr}, {"runtime refuses", false, "no"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        // Rewritten at the start of each case because the first case removes it.
        WriteFile(presetA, kParamsPresetText);
        fake->failText[LibraFakePresetCreate] = nullptr;
        ASSERT_TRUE(chain.usePreset(presetA, error)) << error;
        chain.params[0].value = 0.9f;
        chain.presetFailed = true;
        chain.rebuildChain = false;
        if (c.removeFile)
            std::filesystem::remove(presetA);
        fake->failText[LibraFakePresetCreate] = c.refusal;
        // After a failed reload, the path stays for rendering and the list is emptied. The flags
        // end as after a successful change.
        chain.reloadPreset();
        EXPECT_EQ(chain.presetPath, presetA);
        EXPECT_TRUE(chain.params.empty());
        EXPECT_FALSE(chain.presetFailed);
        EXPECT_TRUE(chain.rebuildChain);
    }

    // No preset: nothing to read, the flags as after any change.
    chain.clearPreset();
    chain.presetFailed = true;
    chain.rebuildChain = false;
    chain.reloadPreset();
    EXPECT_TRUE(chain.presetPath.empty());
    EXPECT_FALSE(chain.presetFailed);
    EXPECT_TRUE(chain.rebuildChain);
}

}  // namespace
