// A cartridge built in the test runs field by field through the field loop
// with the real 68000, counting the fields it sees in TOM's VC.
#include "tests/support/machine_fixture.h"
#include "tests/support/synthetic_cart.h"

#include <string>
#include <vector>

using namespace machinetest;

namespace {

struct CartCase
{
    const char *name;
    bool ntsc;
};

class SyntheticCartTest : public MachineTest, public ::testing::WithParamInterface<CartCase>
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        cxs.ntsc = GetParam().ntsc;
    }

    // Power on, insert, reset, and run `fields` fields; the counter must
    // follow the fields one by one.
    void Run(uint32_t fields)
    {
        JaguarInit();
        synthcart::Insert();
        JaguarReset();
        ASSERT_EQ(regs.pc, synthcart::kCode);
        ASSERT_EQ(regs.reg[15], 0x4000u);
        for (uint32_t f = 1; f <= fields; f++) {
            JaguarExecuteNew();
            ASSERT_EQ(RamWord(synthcart::kCounter), f) << "after field " << f;
            ASSERT_TRUE(synthcart::InProgram(regs.pc)) << std::hex << regs.pc;
        }
    }
};

TEST_P(SyntheticCartTest, CountsSixtyFieldsAndRunsTheSameTwice)
{
    Run(60);
    EXPECT_EQ(RamWord(synthcart::kCounter), 60);
    EXPECT_EQ(lowerField, 0);  // 60 fields: back to the even field
    EXPECT_EQ(TOMGetMEMCON1(), 0x1861 | 0x04);
    std::vector<uint8_t> first(jaguarMainRAM, jaguarMainRAM + JAG_RAM_SIZE);
    const uint32_t pc = regs.pc;

    Run(60);
    EXPECT_EQ(memcmp(first.data(), jaguarMainRAM, JAG_RAM_SIZE), 0);
    EXPECT_EQ(regs.pc, pc);
}

const CartCase kCartCases[] = {{"NTSC", true}, {"PAL", false}};

INSTANTIATE_TEST_SUITE_P(Standards, SyntheticCartTest, ::testing::ValuesIn(kCartCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
