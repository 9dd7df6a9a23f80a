// The front-end's device kinds agree with the real core's option table: the
// kinds each port offers are exactly the values of that port's device option
// other than "auto", with the same labels.
#include "input/devices.h"
#include "libretro/libretro_option_defs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(DevicesRealCore, EachPortOffersExactlyTheKindsOfItsDeviceOption)
{
    const struct {
        unsigned port;
        const char *option;
    } ports[] = {{0, "corvane_p1_device"}, {1, "corvane_p2_device"}};
    for (const auto &p : ports) {
        SCOPED_TRACE(p.option);
        const retro_core_option_v2_definition *def = option_def_find(p.option);
        ASSERT_NE(def, nullptr);

        std::set<std::string> optionValues;
        bool sawAuto = false;
        for (const retro_core_option_value *v = def->values; v->value; v++) {
            if (std::string(v->value) == "auto") {
                sawAuto = true;
                continue;
            }
            optionValues.insert(v->value);
            const cx::DevKind kind = cx::devKindFromOption(v->value);
            EXPECT_STREQ(cx::devKindId(kind), v->value) << "a value the front-end does not know";
            ASSERT_NE(v->label, nullptr) << v->value;
            EXPECT_STREQ(cx::devKindLabel(kind), v->label) << v->value;
            EXPECT_TRUE(cx::portOffers(p.port, cx::devLibretroId(kind))) << v->value;
        }
        EXPECT_TRUE(sawAuto);

        std::set<std::string> offered;
        for (const cx::DevKindInfo &row : cx::devKindTable())
            if (p.port == 0 ? row.port1 : row.port2)
                offered.insert(row.id);
        EXPECT_EQ(optionValues, offered);
    }
}
