// The debugger windows' one pair of texture functions: the video output's
// until a test replaces them, and each empty function of a replacement the
// video output's again.
#include "debug/debug_textures.h"
#include "video/video.h"

#include <gtest/gtest.h>

namespace {

using CreateFn = uint32_t (*)(const void *, int, int);
using DestroyFn = void (*)(uint32_t);

uint32_t DtCreate(const void *, int, int) { return 9; }
void DtDestroy(uint32_t) {}

CreateFn CreateInUse()
{
    const CreateFn *create = cx::debugTextures().create.target<CreateFn>();
    return create ? *create : nullptr;
}

DestroyFn DestroyInUse()
{
    const DestroyFn *destroy = cx::debugTextures().destroy.target<DestroyFn>();
    return destroy ? *destroy : nullptr;
}

TEST(DebugTextures, EachEmptyFunctionOfAReplacementIsTheVideoOutputsAgain)
{
    struct Case {
        CreateFn create;
        DestroyFn destroy;
    };
    const Case cases[] = {{DtCreate, DtDestroy}, {DtCreate, nullptr}, {nullptr, DtDestroy}, {nullptr, nullptr}};
    for (const Case &c : cases) {
        cx::DebugTextures textures;
        if (c.create)
            textures.create = c.create;
        if (c.destroy)
            textures.destroy = c.destroy;
        cx::debug_textures_test::replace(textures);
        EXPECT_EQ(CreateInUse(), c.create ? c.create : &cx::VideoOut::createTextureRGBA);
        EXPECT_EQ(DestroyInUse(), c.destroy ? c.destroy : &cx::VideoOut::destroyTexture);
    }
    EXPECT_EQ(CreateInUse(), &cx::VideoOut::createTextureRGBA) << "the last case put the defaults back";
}

}  // namespace
