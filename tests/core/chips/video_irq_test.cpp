// The 68000's level-2 interrupt end to end: a cartridge enables TOM's video
// interrupt and counts it in its handler, field after field of retro_run.
#include "tests/support/libretro_fixture.h"

#include <string>

using namespace libretrotest;
using namespace machinetest;

namespace {

struct VideoIrqStandard
{
    const char *name;
    bool ntsc;
};

class VideoIrqTest : public LibretroTest, public ::testing::WithParamInterface<VideoIrqStandard>
{
};

TEST_P(VideoIrqTest, OneInterruptPerFieldAcknowledgedEachTime)
{
    testload::LoadOptions o;
    o.ntsc = GetParam().ntsc;
    o.videoIrqCounter = true;
    START_WITH_CART(o);
    for (uint32_t f = 1; f <= 60; f++) {
        retro_run();
        ASSERT_EQ(RamWord(synthcart::kIrqCount), f) << "field " << f;
        ASSERT_EQ(RamWord(synthcart::kIrqAcks), f) << "field " << f;
        ASSERT_EQ(tom_video_int_pending, 0) << "field " << f;  // the handler acknowledged it
    }
    EXPECT_EQ(TOMReadByte(0xF000E1, WHO_DEBUGGER), 0);  // nothing pending
    EXPECT_TRUE(TOMIRQEnabled(TOM_IRQ_VIDEO));
    EXPECT_EQ(regs.pc, synthcart::kCode + 20);  // back in the idle loop
}

const VideoIrqStandard kVideoIrqStandards[] = {{"NTSC", true}, {"PAL", false}};

INSTANTIATE_TEST_SUITE_P(Standards, VideoIrqTest, ::testing::ValuesIn(kVideoIrqStandards),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
