// The shader chain's decisions without OpenGL: what a context version means
// for the runtime, the option records byte by byte, the failure texts, the
// frame comparison behind reuse, and the placement of the shaded picture.
#include "video/shader_decisions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// One row of the caps table: the context version and extension names go in, and the rest is what
// shaderGlCaps must return, plus how many names the callback was asked for.
struct ShaderCapsCase {
    int major;
    int minor;
    std::vector<std::string> extensions;
    bool recorded;
    const char *version;
    uint32_t glsl;
    int arrays;
    int extensionReads; // how many names were asked for
};

TEST(ShaderDecisions, GlCapsFollowTheVersionAndTheExtensionList)
{
    // Worked rows: 3.3 gives GLSL 330 and 4.2 gives 420. 3.0 rises to 330 and 5.0 falls to 460.
    // From 4.3 on, arrays of arrays is 1 without reading a name. Below 4.3 names are read until
    // the first match: the second row finds it at index 1, so 2 reads. Versions 0.0 and -1.5 are
    // not recorded, give an empty version text and -1, and read nothing even when the extension is
    // listed.
    const std::vector<ShaderCapsCase> cases = {
        {3, 3, {"GL_ARB_foo", "GL_ARB_bar"}, true, "3.3", 330, 0, 2},
        {3, 3, {"GL_ARB_foo", "GL_ARB_arrays_of_arrays", "GL_ARB_bar"}, true, "3.3", 330, 1, 2},
        {4, 2, {}, true, "4.2", 420, 0, 0},
        {4, 3, {"GL_ARB_foo"}, true, "4.3", 430, 1, 0},
        {4, 6, {}, true, "4.6", 460, 1, 0},
        {3, 0, {}, true, "3.0", 330, 0, 0},
        {5, 0, {}, true, "5.0", 460, 1, 0},
        {0, 0, {"GL_ARB_arrays_of_arrays"}, false, "", 330, -1, 0},
        {-1, 5, {}, false, "", 330, -1, 0},
    };
    for (const ShaderCapsCase &c : cases) {
        int reads = 0;
        // The callback counts every request and indexes the case's list by the given position, so
        // a read past the list would show up as a failure.
        const cx::ShaderGlCaps caps =
            cx::shaderGlCaps(c.major, c.minor, (int)c.extensions.size(), [&](int i) -> const char * {
                ++reads;
                return c.extensions[(size_t)i].c_str();
            });
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        EXPECT_EQ(caps.recorded, c.recorded);
        EXPECT_EQ(caps.glVersion, c.version);
        EXPECT_EQ(caps.glslVersion, c.glsl);
        EXPECT_EQ(caps.arraysOfArrays, c.arrays);
        EXPECT_EQ(reads, c.extensionReads) << "the search stops at the first match";
    }
}

TEST(ShaderDecisions, GlCapsTakeAMissingExtensionNameAsNoMatch)
{
    // All three names come back null; the expected 0 means a null name is skipped as no match, not
    // taken as unknown (-1).
    const cx::ShaderGlCaps caps = cx::shaderGlCaps(3, 3, 3, [](int) -> const char * { return nullptr; });
    EXPECT_EQ(caps.arraysOfArrays, 0);
}

// Reads a T at any byte offset with memcpy, so unaligned fields and padding can be checked without
// naming the record's members.
template <class T>
T ShaderDecisionsAt(const unsigned char *bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

TEST(ShaderDecisions, ChainOptionsCarryTheVersionAndGlslWithEverythingElseZero)
{
    // Runtime API version mapped to the version word at offset 0: 7 gives 5, 5 gives 5, 1 gives 1,
    // 0 gives 0. The GLSL number sits as 16 bits at offset 8, and every later byte, padding
    // included, must be zero.
    for (const auto &[api, expected] : std::vector<std::pair<uint32_t, uint64_t>>{{7, 5}, {5, 5}, {1, 1}, {0, 0}}) {
        const filter_chain_gl_opt_t options = cx::shaderChainOptions(api, 330);
        unsigned char bytes[sizeof options];
        std::memcpy(bytes, &options, sizeof bytes);
        EXPECT_EQ(ShaderDecisionsAt<uint64_t>(bytes, 0), expected) << api;
        EXPECT_EQ(ShaderDecisionsAt<uint16_t>(bytes, 8), 330);
        for (size_t i = 10; i < sizeof bytes; ++i)
            EXPECT_EQ(bytes[i], 0) << "byte " << i;
    }
}

struct ShaderFrameOptCase {
    float fps;
    float expectFps;
    uint32_t delta;
};

TEST(ShaderDecisions, FrameOptionsPlaceEachValueAtItsOffset)
{
    // Zero, negative and NaN rates all fall back to 60 with a delta of 16. 50 gives 20. 59.94 and
    // 60 both give 17, since 1000/59.94 is about 16.68 and 1000/60 about 16.67.
    const std::vector<ShaderFrameOptCase> cases = {
        {0.0f, 60.0f, 16},
        {-3.0f, 60.0f, 16},
        {std::numeric_limits<float>::quiet_NaN(), 60.0f, 16},
        {50.0f, 50.0f, 20},
        {59.94f, 59.94f, 17},
        {60.0f, 60.0f, 17},
    };
    for (const ShaderFrameOptCase &c : cases) {
        // The arguments are API 7, 1.25 and the case's rate. The checks below expect the capped
        // version 5 at offset 0, 1.25 at offset 28, the rate at 32, the delta at 36 and the
        // constant 200.0 at 44.
        const frame_gl_opt_t options = cx::shaderFrameOptions(7, 1.25f, c.fps);
        unsigned char bytes[sizeof options];
        // The record must be exactly 88 bytes; a layout change stops here before any offset is
        // read.
        ASSERT_EQ(sizeof bytes, 88u);
        std::memcpy(bytes, &options, sizeof bytes);
        SCOPED_TRACE(c.fps);
        EXPECT_EQ(ShaderDecisionsAt<uint64_t>(bytes, 0), 5u);
        EXPECT_EQ(bytes[8], 0);
        EXPECT_EQ(ShaderDecisionsAt<int32_t>(bytes, 12), 1);
        EXPECT_EQ(ShaderDecisionsAt<uint32_t>(bytes, 16), 0u);
        EXPECT_EQ(ShaderDecisionsAt<uint32_t>(bytes, 20), 1u);
        EXPECT_EQ(ShaderDecisionsAt<uint32_t>(bytes, 24), 1u);
        EXPECT_EQ(ShaderDecisionsAt<float>(bytes, 28), 1.25f);
        EXPECT_EQ(ShaderDecisionsAt<float>(bytes, 32), c.expectFps);
        EXPECT_EQ(ShaderDecisionsAt<uint32_t>(bytes, 36), c.delta);
        EXPECT_EQ(ShaderDecisionsAt<uint32_t>(bytes, 40), 0u);
        EXPECT_EQ(ShaderDecisionsAt<float>(bytes, 44), 200.0f);
        // Bytes 9 to 11 are the padding between the byte at 8 and the int at 12, and must stay
        // zero.
        for (size_t i : {9, 10, 11})
            EXPECT_EQ(bytes[i], 0) << "byte " << i;
        for (size_t i = 48; i < sizeof bytes; ++i)
            EXPECT_EQ(bytes[i], 0) << "byte " << i;
    }
}

TEST(ShaderDecisions, ALongErrorIsCutInTheNoticeOnly)
{
    std::string text;
    // 200 letters cycling a to z, so a cut at a wrong position changes the compared text.
    for (int i = 0; i < 200; ++i)
        text += (char)('a' + i % 26);
    // The notice names the preset by its file stem ("crt-royale") and keeps the first 160 bytes
    // plus "...". lastError keeps all 200, and the text is no refusal because it lacks the
    // arrays-of-arrays name.
    const cx::ShaderFailureTexts out = cx::shaderFailureTexts("/p/crt-royale.slangp", text, "3.3");
    EXPECT_EQ(out.notice, "Shader crt-royale failed (" + text.substr(0, 160) + "...); showing the plain picture");
    EXPECT_EQ(out.lastError, text);
    EXPECT_FALSE(out.refused);

    // Exactly 160 bytes is not cut and gets no "...": only longer text is shortened.
    const std::string exact(160, 'x');
    EXPECT_EQ(cx::shaderFailureTexts("a.slangp", exact, "").notice,
              "Shader a failed (" + exact + "); showing the plain picture");
}

TEST(ShaderDecisions, ALongErrorIsNotCutInsideAUtf8Sequence)
{
    // 159 ASCII bytes, then a two-byte letter across the cut.
    const std::string text = std::string(159, 'x') + "\xC3\xA9" + std::string(40, 'y');
    // The byte limit would split the two-byte letter at positions 159 and 160, so the kept text
    // backs off to the 159 ASCII bytes.
    const cx::ShaderFailureTexts out = cx::shaderFailureTexts("a.slangp", text, "");
    EXPECT_EQ(out.notice, "Shader a failed (" + std::string(159, 'x') + "...); showing the plain picture");
}

TEST(ShaderDecisions, ArraysOfArraysRefusalsNameTheOpenGlVersion)
{
    // A text naming GL_ARB_arrays_of_arrays is a refusal. The notice states the 4.3 need and, when
    // the version text is known, the system's version. lastError wraps the runtime's text after
    // its own sentence.
    const std::string text = "shader compile failed: GL_ARB_arrays_of_arrays required";
    const cx::ShaderFailureTexts withVersion = cx::shaderFailureTexts("/x/big.slangp", text, "3.3");
    EXPECT_TRUE(withVersion.refused);
    EXPECT_EQ(withVersion.notice, "Shader big failed (it needs OpenGL 4.3 (arrays of arrays); this system has "
                                  "OpenGL 3.3); showing the plain picture");
    EXPECT_EQ(withVersion.lastError, "This preset needs OpenGL 4.3 (GL_ARB_arrays_of_arrays), which OpenGL 3.3 does "
                                     "not provide (macOS stops at 4.1). librashader: " +
                                         text);

    // With an empty version text, the notice drops the "this system has" clause and lastError says
    // "this system" in place of a version.
    const cx::ShaderFailureTexts unknown = cx::shaderFailureTexts("/x/big.slangp", text, "");
    EXPECT_EQ(unknown.notice, "Shader big failed (it needs OpenGL 4.3 (arrays of arrays)); showing the plain picture");
    EXPECT_EQ(unknown.lastError, "This preset needs OpenGL 4.3 (GL_ARB_arrays_of_arrays), which this system does "
                                 "not provide (macOS stops at 4.1). librashader: " +
                                     text);
}

TEST(ShaderDecisions, FramesAreTheSameOnlyWhenAllEightFieldsAgree)
{
    cx::ShaderFrame base;
    base.texture = 3;
    base.width = 320;
    base.height = 240;
    base.outWidth = 640;
    base.outHeight = 480;
    base.frameCount = 9;
    base.aspect = 4.0f / 3.0f;
    base.fps = 60.0f;
    EXPECT_TRUE(cx::sameShaderFrame(base, base));
    // Eight copies that each differ from base in one field, so every field is shown to take part
    // in the comparison.
    std::vector<cx::ShaderFrame> changed(8, base);
    changed[0].texture = 4;
    changed[1].width = 321;
    changed[2].height = 241;
    changed[3].outWidth = 641;
    changed[4].outHeight = 481;
    changed[5].frameCount = 10;
    changed[6].aspect = 1.0f;
    changed[7].fps = 50.0f;
    for (size_t i = 0; i < changed.size(); ++i)
        EXPECT_FALSE(cx::sameShaderFrame(base, changed[i])) << "field " << i;
    cx::ShaderFrame nan = base;
    nan.fps = std::numeric_limits<float>::quiet_NaN();
    // A frame compared with itself is unequal when fps is NaN: the fields compare as floats, not
    // as bytes, so such a frame never counts as reusable.
    EXPECT_FALSE(cx::sameShaderFrame(nan, nan)) << "floats compare as floats";
}

struct ShaderPlaceCase {
    cx::PresentRect r;
    float x, y, w, h;
};

TEST(ShaderDecisions, ThePictureIsRoundedAndCentredWithFloor)
{
    // Width and height round half up (100.4 to 100, 100.5 to 101, 50.5 to 51). x and y are
    // floor(origin + (size - rounded)/2): for the fourth row that is floor(5 + 0.2) = 4 and
    // floor(5 + 0.2) = 5. A 0.3 square rounds to nothing at 0,0.
    const std::vector<ShaderPlaceCase> cases = {
        {{0.0f, 0.0f, 640.0f, 480.0f}, 0.0f, 0.0f, 640.0f, 480.0f},
        {{10.3f, 20.7f, 100.4f, 50.6f}, 10.0f, 20.0f, 100.0f, 51.0f},
        {{10.3f, 20.7f, 100.5f, 50.5f}, 10.0f, 20.0f, 101.0f, 51.0f},
        {{5.0f, 5.0f, 99.6f, 99.4f}, 4.0f, 5.0f, 100.0f, 99.0f},
        {{0.0f, 0.0f, 0.3f, 0.3f}, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const ShaderPlaceCase &c : cases) {
        const cx::ShaderPlacement p = cx::shaderPlacement(c.r);
        SCOPED_TRACE(std::to_string(c.r.w) + "x" + std::to_string(c.r.h));
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
    }
}

}  // namespace
