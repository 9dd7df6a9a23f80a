// The shader chain's frame on a real OpenGL context with the fake runtime:
// when it runs and what it hands the runtime, the output texture, reuse,
// failures and their texts, and the release of its OpenGL objects.
#include "tests/frontend/video/shader_render_gl_fixture.h"
#include "video/shader_decisions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

namespace {

const char kNoRuntime[] =
    "Shaders are on, but no shader runtime was found: the plain picture is shown (Settings > Video)";

// Both ways of having nothing to render return 0 before the runtime is looked for. The probe flag
// stays false, the fake records no calls and no notice is queued.
TEST_F(ShaderRenderGl, OffOrWithoutAPresetNothingIsProbed)
{
    video.chain.enabled = false;
    EXPECT_EQ(video.chain.render(Shade(64, 32)), 0u);
    video.chain.enabled = true;
    // With shaders on but an empty preset path, render still returns 0 without probing, so the
    // empty path alone is enough to skip the runtime.
    video.chain.presetPath.clear();
    EXPECT_EQ(video.chain.render(Shade(64, 32)), 0u);
    EXPECT_FALSE(video.chain.probed);
    EXPECT_EQ(RuntimeCalls(), 0u);
    std::string notice;
    EXPECT_FALSE(video.chain.takeNotice(notice));
}

// An existing but empty folder in the runtime variable means no library is found. Render returns
// 0, and the kNoRuntime notice is queued by the first render only.
TEST_F(ShaderRenderGl, AMissingRuntimeIsToldOnceThenSilence)
{
    runtimeVar.set(Path("empty"));
    std::filesystem::create_directories(Path("empty"));
    EXPECT_EQ(video.chain.render(Shade(64, 32)), 0u);
    std::string notice;
    ASSERT_TRUE(video.chain.takeNotice(notice));
    EXPECT_EQ(notice, kNoRuntime);
    // Three more renders still return 0 and must not queue the notice a second time.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(video.chain.render(Shade(64, 32)), 0u);
    EXPECT_FALSE(video.chain.takeNotice(notice)) << "no second notice";
    // Once per run: switching shaders off and on again looks for the
    // runtime again but says nothing new.
    video.chain.retry();
    EXPECT_EQ(video.chain.render(Shade(64, 32)), 0u);
    EXPECT_FALSE(video.chain.takeNotice(notice)) << "no second notice in the run";
}

TEST_F(ShaderRenderGl, ARuntimeThatFailsToLoadNamesTheSettings)
{
    // A file named librashader.so that is no shared library is found but cannot be loaded. This is
    // a different case from the empty folders of the neighbouring tests.
    std::filesystem::create_directories(Path("bad"));
    WriteFile(Path("bad/librashader.so"), "not a library");
    runtimeVar.set(Path("bad"));
    EXPECT_EQ(video.chain.render(Shade(64, 32)), 0u);
    // Status 3 is what the runtime tests also expect for a library that exists but cannot be used;
    // a library that is not found gives 2.
    EXPECT_EQ(video.chain.libraryStatus, 3);
    std::string notice;
    ASSERT_TRUE(video.chain.takeNotice(notice));
    EXPECT_EQ(notice, "Shaders are on but the shader runtime failed to load (see Settings > Video > Shader); "
                      "showing the plain picture");
}

// Shaders are on by default: a user who never touched them is told too,
// or the plain picture would be a mystery.
TEST_F(ShaderRenderGl, TheUntouchedDefaultTellsAMissingRuntimeToo)
{
    runtimeVar.set(Path("empty"));
    // These three fields put the chain in the state of settings the user never changed: on, with
    // the preset it was loaded with.
    video.chain.followsDefault = true;
    video.chain.loadedEnabled = true;
    video.chain.loadedPreset = preset;
    // Stderr is captured to check that the same text is also logged, with the "[shader] " prefix
    // and a trailing newline.
    testing::internal::CaptureStderr();
    EXPECT_EQ(video.chain.render(Shade(64, 32)), 0u);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(std::string("[shader] ") + kNoRuntime + "\n"), std::string::npos) << log;
    std::string notice;
    ASSERT_TRUE(video.chain.takeNotice(notice));
    EXPECT_EQ(notice, kNoRuntime);
}

// Each of the five texture and size fields is zeroed in turn on a copy of a good frame. Any single
// zero makes render return 0 with no runtime call, no output texture and no chain.
TEST_F(ShaderRenderGl, AnEmptyFieldMakesNoCall)
{
    const cx::ShaderFrame good = Shade(64, 32);
    for (int field = 0; field < 5; ++field) {
        cx::ShaderFrame frame = good;
        // The pointer array lets the loop index choose the field: 0 is the texture, 1 and 2 the
        // input size, 3 and 4 the output size.
        uint32_t *fields[5] = {&frame.texture, &frame.width, &frame.height, &frame.outWidth, &frame.outHeight};
        *fields[field] = 0;
        EXPECT_EQ(video.chain.render(frame), 0u) << field;
    }
    EXPECT_EQ(RuntimeCalls(), 0u);
    EXPECT_EQ(video.chain.impl->outputTexture, 0u);
    EXPECT_EQ(video.chain.impl->chain, nullptr);
}

TEST_F(ShaderRenderGl, ABuildSendsChangedValuesFirstAndFreesThePreset)
{
    // Report gives the fake runtime the preset's parameters with their defaults; the chain's
    // params hold the same entries plus the user's value as the last member.
    Report({{"gamma", "Gamma", 0.5f, 0.0f, 1.0f, 0.1f},
            {"same", "Same", 2.0f, 0.0f, 4.0f, 0.5f},
            {"odd", "Odd", 1.0f, 0.0f, 4.0f, 0.5f}});
    // gamma's 0.75 differs from its 0.5 default and is sent; same's 2.0 equals its default and is
    // not; odd's NaN compares unequal to everything, so it is sent too. That gives two set-param
    // calls, gamma first.
    video.chain.params = {{"gamma", "Gamma", 0.5f, 0.0f, 1.0f, 0.1f, 0.75f},
                          {"same", "Same", 2.0f, 0.0f, 4.0f, 0.5f, 2.0f},
                          {"odd", "Odd", 1.0f, 0.0f, 4.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()}};
    testing::internal::CaptureStderr();
    const uint32_t out = video.chain.render(Shade(64, 32));
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(out, 0u) << log;
    // This is an ASSERT so that reading setParams[1] below stays in range.
    ASSERT_EQ(fake->setParamCount, 2u);
    EXPECT_EQ(fake->setParams[0].call, LibraFakePresetSetParam);
    EXPECT_STREQ(fake->setParams[0].name, "gamma");
    EXPECT_EQ(fake->setParams[0].value, 0.75f);
    EXPECT_STREQ(fake->setParams[1].name, "odd");
    EXPECT_TRUE(std::isnan(fake->setParams[1].value));
    EXPECT_EQ(fake->calls[LibraFakeChainCreate], 1u);
    EXPECT_EQ(fake->calls[LibraFakePresetFree], 1u);
    // The chain creation was handed an OpenGL function loader.
    EXPECT_NE(fake->loaderGiven, nullptr);
    // A successful build clears the pending rebuild.
    EXPECT_FALSE(video.chain.rebuildChain);
    // The log line names the preset, then the GLSL and OpenGL versions the probe found.
    const std::string built =
        "[shader] " + preset + " built: GLSL " + std::to_string(video.chain.glslVersion) + " on OpenGL " +
        video.chain.glVersion + "\n";
    EXPECT_NE(log.find(built), std::string::npos) << log;
    // The chain options: the version and the GLSL version the probe found.
    uint64_t version = 0;
    uint16_t glsl = 0;
    // The options are read as raw bytes: an 8-byte version, then a 2-byte GLSL version at offset
    // 8. memcpy reads them without any alignment requirement.
    std::memcpy(&version, fake->chainOptions, 8);
    std::memcpy(&glsl, fake->chainOptions + 8, 2);
    EXPECT_EQ(version, 5u);
    EXPECT_EQ(glsl, video.chain.glslVersion);
    // The parameter's value reached the picture.
    EXPECT_EQ(fake->drawnColour[1], 191);
}

TEST_F(ShaderRenderGl, TheFrameHandsOverImagesViewportAndOptions)
{
    // The fake's API is set to 7 and a forced probe records it before the render, so the expected
    // frame options below are built with that 7.
    fake->api = 7;
    video.chain.probeLibrary(true);
    const cx::ShaderFrame frame = Shade(64, 32);
    const uint32_t out = video.chain.render(frame);
    ASSERT_NE(out, 0u);
    // The input is the presenter's texture as RGBA8 at the 8×4 size of the uploaded game frame.
    // The output is the returned texture at the 64×32 size that was asked for.
    const uint32_t in[4] = {video.texture, GL_RGBA8, 8, 4};
    const uint32_t to[4] = {out, GL_RGBA8, 64, 32};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fake->inputImage[i], in[i]) << i;
        EXPECT_EQ(fake->outputImage[i], to[i]) << i;
    }
    // The viewport starts at the origin and covers the whole output; no MVP matrix is passed.
    ASSERT_TRUE(fake->viewportGiven);
    EXPECT_EQ(fake->viewportOrigin[0], 0.0f);
    EXPECT_EQ(fake->viewportOrigin[1], 0.0f);
    EXPECT_EQ(fake->viewportSize[0], 64u);
    EXPECT_EQ(fake->viewportSize[1], 32u);
    EXPECT_FALSE(fake->mvpGiven);
    // The frame count handed to the runtime equals the number of game frames uploaded so far.
    EXPECT_EQ(fake->frameCount, video.uploads);
    const frame_gl_opt_t expected = cx::shaderFrameOptions(7, 2.0f, 60.0f);
    // The options are compared byte for byte with the struct the decisions helper builds, so any
    // field that differs fails the test.
    EXPECT_EQ(std::memcmp(fake->frameOptions, &expected, sizeof expected), 0);
    uint64_t version = 0;
    std::memcpy(&version, fake->frameOptions, 8);
    EXPECT_EQ(version, 5u);
}

TEST_F(ShaderRenderGl, TheOutputTextureIsNearestClampedOpaqueAndTheStateIsReset)
{
    // After the run, the draw framebuffer and the active texture unit must be back at their
    // defaults.
    const uint32_t out = video.chain.render(Shade(64, 32));
    ASSERT_NE(out, 0u);
    ASSERT_TRUE(fake->drew);
    GLint framebuffer = -1, unit = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(unit, GL_TEXTURE0);
    // The output texture must use nearest filtering and edge clamping, have alpha forced to one by
    // swizzle, have a single mip level and hold RGBA8 storage at the output size.
    glBindTexture(GL_TEXTURE_2D, out);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_SWIZZLE_A), GL_ONE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAX_LEVEL), 0);
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_WIDTH), 64);
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_HEIGHT), 32);
    // The fake writes the low byte of the upload count in red and kLibraFakeBlue in blue. A
    // matching first texel shows that this frame's run reached the texture.
    const std::vector<uint8_t> texel = FirstTexel(out, 64, 32);
    EXPECT_EQ(texel[0], (uint8_t)(video.uploads & 0xFF));
    EXPECT_EQ(texel[2], kLibraFakeBlue);
    // No OpenGL error may be left pending by the chain or by the checks.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(ShaderRenderGl, AnUnchangedFrameRunsOnceThenReuses)
{
    // The first render runs the chain. The four identical renders that follow return the same
    // texture and count as reuses, so the runtime's frame call happens once.
    const uint32_t out = video.chain.render(Shade(64, 32));
    ASSERT_NE(out, 0u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(video.chain.render(Shade(64, 32)), out);
    EXPECT_EQ(video.chain.chainRuns, 1u);
    EXPECT_EQ(video.chain.chainReuses, 4u);
    EXPECT_EQ(fake->calls[LibraFakeChainFrame], 1u);

    // A new game frame runs the chain again.
    video.upload(Frame(8, 4, 2));
    // The new upload makes the frame changed again: the same texture name comes back and the run
    // count rises to 2.
    EXPECT_EQ(video.chain.render(Shade(64, 32)), out);
    EXPECT_EQ(video.chain.chainRuns, 2u);
}

TEST_F(ShaderRenderGl, WithoutReuseEveryCallRuns)
{
    // With reuse off, three identical renders give three runs and no reuses.
    video.chain.reuseOutput = false;
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(video.chain.render(Shade(64, 32)), 0u);
    EXPECT_EQ(video.chain.chainRuns, 3u);
    EXPECT_EQ(video.chain.chainReuses, 0u);
}

TEST_F(ShaderRenderGl, AResizeReallocatesAndRunsAgain)
{
    // Going from 64×32 to 50×20 keeps the texture name, gives it new storage, counts as a second
    // run and records the new output size.
    const uint32_t out = video.chain.render(Shade(64, 32));
    ASSERT_NE(out, 0u);
    EXPECT_EQ(video.chain.render(Shade(50, 20)), out) << "the same texture name, new storage";
    EXPECT_EQ(video.chain.chainRuns, 2u);
    glBindTexture(GL_TEXTURE_2D, out);
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_WIDTH), 50);
    EXPECT_EQ(TexLevelParameter(GL_TEXTURE_HEIGHT), 20);
    EXPECT_EQ(video.chain.impl->outputWidth, 50u);
    EXPECT_EQ(video.chain.impl->outputHeight, 20u);
}

TEST_F(ShaderRenderGl, AParameterChangeRunsTheNextFrameAndShowsTheValue)
{
    // Gamma reported with a default of 0 gives a green of 0 on the first frame.
    Report({{"gamma", "Gamma", 0.0f, 0.0f, 1.0f, 0.1f}});
    const uint32_t out = video.chain.render(Shade(16, 8));
    ASSERT_NE(out, 0u);
    ASSERT_EQ(video.chain.params.size(), 1u);
    EXPECT_EQ(FirstTexel(out, 16, 8)[1], 0);
    // paramChanged(0) names the index whose value was just written. The unchanged game frame then
    // runs again, and green reaches 255.
    video.chain.params[0].value = 1.0f;
    video.chain.paramChanged(0);
    EXPECT_EQ(video.chain.render(Shade(16, 8)), out);
    EXPECT_EQ(video.chain.chainRuns, 2u) << "the paused frame ran again";
    EXPECT_EQ(FirstTexel(out, 16, 8)[1], 255);
}

TEST_F(ShaderRenderGl, ALongFrameErrorIsCutInTheNoticeAndNotRetried)
{
    std::string text;
    // The failure text is 200 letters cycling from A to Z, long enough to be cut in the notice.
    for (int i = 0; i < 200; ++i)
        text += (char)('A' + i % 26);
    // failText keeps a pointer into text's buffer, which stays valid because text is not changed
    // for the rest of the test.
    fake->failText[LibraFakeChainFrame] = text.c_str();
    testing::internal::CaptureStderr();
    EXPECT_EQ(video.chain.render(Shade(64, 32)), 0u);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(video.chain.presetFailed);
    // The full 200 characters stay in lastError and the log. Only the notice is cut, to the first
    // 160 characters followed by "...".
    EXPECT_EQ(video.chain.lastError, text);
    EXPECT_NE(log.find("[shader] " + preset + " failed: " + text + "\n"), std::string::npos) << log;
    std::string notice;
    ASSERT_TRUE(video.chain.takeNotice(notice));
    EXPECT_EQ(notice, "Shader look failed (" + text.substr(0, 160) + "...); showing the plain picture");
    // A frame failure frees the chain.
    EXPECT_EQ(video.chain.impl->chain, nullptr);
    EXPECT_EQ(fake->calls[LibraFakeChainFree], 1u);
    GLint framebuffer = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, 0) << "reset whatever the result";

    // While the preset is marked failed, renders return 0, make no runtime call and queue no new
    // notice.
    const uint64_t calls = RuntimeCalls();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(video.chain.render(Shade(64, 32)), 0u);
    EXPECT_EQ(RuntimeCalls(), calls);
    EXPECT_FALSE(video.chain.takeNotice(notice));

    // Choosing the preset again tries again.
    fake->failText[LibraFakeChainFrame] = nullptr;
    std::string error;
    ASSERT_TRUE(video.chain.usePreset(preset, error)) << error;
    EXPECT_NE(video.chain.render(Shade(64, 32)), 0u);
}

TEST_F(ShaderRenderGl, AnArraysOfArraysRefusalNamesTheOpenGlVersion)
{
    // With the probe results set by hand, the chain's detail names this 3.3 driver instead of the
    // test machine's version.
    video.chain.arraysOfArrays = 0; // probed already: an OpenGL 3.3 driver
    video.chain.glVersion = "3.3";
    const std::string text = "error: GL_ARB_arrays_of_arrays is not supported";
    // The creation fails with the runtime's arrays-of-arrays text. The chain wraps it in a detail
    // that names OpenGL 4.3 and this system's version, and logs it as "refused" rather than
    // "failed".
    fake->failText[LibraFakeChainCreate] = text.c_str();
    testing::internal::CaptureStderr();
    EXPECT_EQ(video.chain.render(Shade(64, 32)), 0u);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string detail = "This preset needs OpenGL 4.3 (GL_ARB_arrays_of_arrays), which OpenGL 3.3 does not "
                               "provide (macOS stops at 4.1). librashader: " +
                               text;
    EXPECT_EQ(video.chain.lastError, detail);
    EXPECT_NE(log.find("[shader] " + preset + " refused: " + detail + "\n"), std::string::npos) << log;
    std::string notice;
    ASSERT_TRUE(video.chain.takeNotice(notice));
    EXPECT_EQ(notice, "Shader look failed (it needs OpenGL 4.3 (arrays of arrays); this system has OpenGL 3.3); "
                      "showing the plain picture");
    // Creation failed, so the rebuild stays pending, yet the preset object was still freed once.
    EXPECT_TRUE(video.chain.rebuildChain) << "the failure leaves the chain to be built";
    EXPECT_EQ(fake->calls[LibraFakePresetFree], 1u) << "the preset is freed after a failed creation too";
}

TEST_F(ShaderRenderGl, EmptyErrorTextsGetAReason)
{
    const struct {
        LibraFakeCall call;
        const char *reason;
    } cases[] = {
        {LibraFakeChainCreate, "could not build the filter chain"},
        {LibraFakeChainFrame, "frame error"},
        {LibraFakePresetCreate, "librashader rejected the preset"},
    };
    for (const auto &c : cases) {
        // The loop binds by reference, so each slot of the array is cleared and only c.call fails
        // in this case.
        for (const char *&slot : fake->failText)
            slot = nullptr;
        fake->failText[c.call] = "";
        // reloadPreset comes before each render so that every case reaches the runtime again after
        // the previous case's failure.
        video.chain.reloadPreset();
        testing::internal::CaptureStderr();
        EXPECT_EQ(video.chain.render(Shade(64, 32)), 0u) << c.reason;
        // The log is captured and discarded; only lastError is checked.
        testing::internal::GetCapturedStderr();
        // An empty text from the runtime is replaced by a fixed reason for each failing call.
        EXPECT_EQ(video.chain.lastError, c.reason);
    }
}

TEST_F(ShaderRenderGl, AMissingShaderFileFailsBeforeTheRuntime)
{
    // Removing the shader source from the test folder makes the preset fail before the runtime's
    // preset creation is ever called.
    std::filesystem::remove(Path("pass.slang"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(video.chain.render(Shade(64, 32)), 0u);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(video.chain.presetFailed);
    EXPECT_FALSE(video.chain.lastError.empty());
    EXPECT_EQ(fake->calls[LibraFakePresetCreate], 0u);
}

TEST_F(ShaderRenderGl, DestroyGlFreesEverythingAndTheNextRenderRebuilds)
{
    const uint32_t out = video.chain.render(Shade(64, 32));
    ASSERT_NE(out, 0u);
    // destroyGL frees the chain, deletes the output texture, zeroes the recorded size and marks a
    // rebuild, while the probe results stay.
    video.chain.destroyGL();
    EXPECT_EQ(video.chain.impl->chain, nullptr);
    EXPECT_EQ(video.chain.impl->outputTexture, 0u);
    EXPECT_EQ(video.chain.impl->outputWidth, 0u);
    EXPECT_TRUE(video.chain.rebuildChain);
    EXPECT_EQ(fake->calls[LibraFakeChainFree], 1u);
    // glIsTexture returns false because the texture name was deleted.
    EXPECT_EQ(calls().isTexture(out), GL_FALSE);
    EXPECT_FALSE(video.chain.glVersion.empty()) << "the probe results stay";
    // The next render builds a second chain.
    EXPECT_NE(video.chain.render(Shade(64, 32)), 0u);
    EXPECT_EQ(fake->calls[LibraFakeChainCreate], 2u);
}

TEST_F(ShaderRenderGl, TheProbeReadsTheContext)
{
    cx::ShaderChain chain;
    // A fresh chain probing the current context must report the context's own major.minor version,
    // a GLSL version of at least 330 and an arraysOfArrays value that is not negative.
    chain.probeGlCaps();
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(0x821C, &minor);
    EXPECT_EQ(chain.glVersion, std::to_string(major) + "." + std::to_string(minor));
    EXPECT_GE(chain.arraysOfArrays, 0);
    EXPECT_GE(chain.glslVersion, 330u);
    // The presenter probes when it makes its texture.
    EXPECT_EQ(video.chain.glVersion, chain.glVersion);
}

// Mesa told to offer only OpenGL 3.3 without arrays of arrays.
class ShaderRenderGl33 : public ShaderRenderGl
{
protected:
    // Set before the fixture makes the window and context.
    LibraEnvVar version{"MESA_GL_VERSION_OVERRIDE", std::string("3.3")};
    LibraEnvVar glsl{"MESA_GLSL_VERSION_OVERRIDE", std::string("330")};
    // The leading minus removes that extension from Mesa's list.
    LibraEnvVar extensions{"MESA_EXTENSION_OVERRIDE", std::string("-GL_ARB_arrays_of_arrays")};
};

TEST_F(ShaderRenderGl33, AnOpenGl33DriverGivesGlsl330WithoutArraysOfArrays)
{
    // The Mesa overrides only apply to llvmpipe, so any other renderer skips the test.
    const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    if (!renderer || !std::strstr(renderer, "llvmpipe"))
        GTEST_SKIP() << "the overrides are Mesa's software renderer's: " << (renderer ? renderer : "?");
    // Mesa reads its extension override once, at the first context of a
    // process: the checks run in this test started again in a fresh process,
    // whose fixture makes that first context.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child prints what it found, and the parent matches that line against the regular
    // expression, with the dots escaped. std::exit does not unwind the stack, so the child removes
    // its folder itself.
    EXPECT_EXIT(
        {
            testing::internal::CaptureStderr();
            const bool rendered = video.chain.render(Shade(64, 32)) != 0;
            const std::string log = testing::internal::GetCapturedStderr();
            fprintf(stderr, "version=%s glsl=%u arraysOfArrays=%d rendered=%d built=%d\n",
                    video.chain.glVersion.c_str(), video.chain.glslVersion, video.chain.arraysOfArrays,
                    rendered ? 1 : 0, log.find("built: GLSL 330 on OpenGL 3.3\n") != std::string::npos ? 1 : 0);
            std::error_code ec;
            std::filesystem::remove_all(dir, ec); // this process's own folder
            std::exit(0);
        },
        testing::ExitedWithCode(0), "version=3\\.3 glsl=330 arraysOfArrays=0 rendered=1 built=1");
}

}  // namespace
