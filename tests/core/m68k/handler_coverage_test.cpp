// Which handler groups of opcode lines 0-7 have their real handler, and the
// five checked handlers that consist of a jump to their unchecked twin.
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/core/m68k/handler_fixture.h"
#include "tests/support/test_paths.h"

using namespace m68ktest;

namespace {

class HandlerCoverageTest : public HandlerTest {};

// Body of a generated function, found in the generated handler sources.
std::string generatedBody(const std::string &name)
{
    const std::string head = "int32_t " + name + "(uint32_t opcode)\n{\n";
    for (int part = 0; part < 64; part++) {
        std::ifstream in(std::string(testpaths::kM68kGenDir) + "/cpuemu_5_" + std::to_string(part) + ".cpp");
        if (!in)
            break;
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        const size_t at = text.find(head);
        if (at == std::string::npos)
            continue;
        const size_t begin = at + head.size();
        const size_t end = text.find("\n}\n", begin);
        return end == std::string::npos ? std::string() : text.substr(begin, end - begin);
    }
    return std::string();
}

// MOVEP.L both ways, CMPI.B #imm,(d8,An,Xn), MULU.W and MULS.W #imm,Dn: each
// is one call of its twin, which the compiler makes a single jump.
TEST_F(HandlerCoverageTest, ForwardersOnlyJumpToTheirTwins)
{
    if (generatedBody("op_0_5_ff").empty())
        GTEST_SKIP() << "generated handler sources not found in " << testpaths::kM68kGenDir;
    for (const char *hex : { "148", "1c8", "c30", "c0fc", "c1fc" }) {
        const std::string body = generatedBody(std::string("op_") + hex + "_5_ff");
        EXPECT_EQ(body, std::string("\treturn op_") + hex + "_4_ff(opcode);") << hex;
    }
}

bool ownFamily(int mnemonic)
{
    switch (mnemonic) {
    case i_OR: case i_AND: case i_EOR: case i_SUB: case i_ADD: case i_CMP:
    case i_ORSR: case i_ANDSR: case i_EORSR:
    case i_SUBA: case i_ADDA:
    case i_Scc: case i_DBcc:
    case i_BTST: case i_BCHG: case i_BCLR: case i_BSET:
    case i_MVPRM: case i_MVPMR:
        return true;
    default:
        return false;
    }
}

TEST_F(HandlerCoverageTest, LinesZeroToSevenHaveRealHandlers)
{
    int checked = 0, line0and5 = 0;
    for (int row = 0; op_smalltbl_5_ff[row].handler; row++) {
        const uint32_t op = op_smalltbl_5_ff[row].opcode;
        if (op >= 0x8000)
            break;
        expectGeneratedHandler(op);
        const int line = int(op >> 12);
        line0and5 += line == 0 || line == 5;
        checked += (line == 0 || line == 5) && ownFamily(table68k[op].mnemonic);
    }
    // Every group of lines 0 and 5 belongs to one of these families.
    EXPECT_EQ(checked, line0and5);
}

} // namespace
