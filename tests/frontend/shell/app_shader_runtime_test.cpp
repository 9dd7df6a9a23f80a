// The application's "--shader" choice with a shader runtime in the data
// folder's "librashader/": the runtime reads the preset, and its refusal is
// the error the application keeps. The runtime is a copy of the fake one
// (tests/frontend/video/libra_fake/).
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/video/libra_fake_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Runs the App against a fake shader runtime that the test installs and steers through its control
// block.
class AppShaderRuntime : public LibraFakeFixture<CoreHostTest>
{
protected:
    // Gives the App an empty config.ini in the data folder and resolves its paths there, before
    // each case's loadConfig.
    void Prepare(cx::App &app)
    {
        std::filesystem::create_directories(Path("data"));
        WriteFile(Path("data") + "/config.ini", "");
        std::string error;
        ASSERT_TRUE(app.paths.resolve(Path("data"), error)) << error;
    }
};

TEST_F(AppShaderRuntime, TheDataFoldersRuntimeReadsThePresetOfThisRun)
{
    std::filesystem::create_directories(Path("shaders"));
    const std::string preset = Path("shaders") + "/run.slangp";
    WriteFile(preset, "shaders = 1\nshader0 = a.slang\n");
    WriteFile(Path("shaders") + "/a.slang", "#version 450\n");
    // The copy goes into data/librashader, where the App is expected to find it; the test sets the
    // control block before the App loads the runtime.
    const std::string lib = Install("abi2", Path("data/librashader"));
    LibraFakeControl *fake = Control(lib);
    ASSERT_NE(fake, nullptr);
    const LibraFakeParam params[] = {{"gamma", "Gamma", 2.2f, 1.0f, 3.0f, 0.1f}};
    fake->params = params;
    fake->paramCount = 1;

    struct Case {
        const char *refusal;
        bool enabled;
        std::string error;
        size_t params;
    };
    // An accepted preset gives an enabled chain with the one parameter; a refusal's line break
    // comes out as a space in the kept error, with the chain disabled and empty.
    const Case cases[] = {
        {nullptr, true, "", 1},
        {"pass 0:\nsyntax error", false, "pass 0: syntax error", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        // A null text lets preset creation succeed.
        fake->failText[LibraFakePresetCreate] = c.refusal;
        cx::App app;
        Prepare(app);
        app.settings.shaderOverride = preset;
        app.loadConfig();
        EXPECT_EQ(app.video.chain.libraryPath, lib);
        EXPECT_EQ(app.settings.shaderError, c.error);
        EXPECT_EQ(app.video.chain.enabled, c.enabled);
        EXPECT_EQ(app.video.chain.params.size(), c.params);
        // In both cases the runtime was handed the override preset.
        EXPECT_STREQ(fake->presetPath, preset.c_str());
    }
}

}  // namespace
