// The private protocol with the front-end, against a scripted fake front-end
// that records every environment command it is given.
#include "libretro/cx_frontend_ext.h"
#include "debug/gdbstub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A copy of each CXExtEvent the core sends. hasText keeps a null text apart from an empty one.
struct RecordedEvent
{
    int32_t kind, value;
    uint32_t a, b;
    int32_t c;
    bool hasText;
    std::string text;
};

// Scripted answers; every command is recorded.
struct RecordingExtFrontend
{
    bool knowsCommands = true;  // false: answers false to everything
    // Written back into the handshake as the capabilities the front-end offers.
    uint32_t flags = 0;
    // The return values and answers for the BIOS-path, boot-target and event commands.
    bool biosAnswer = true;
    const char *biosPath = nullptr;
    bool bootAnswer = true;
    int32_t bootTarget = 0;
    bool eventAnswer = true;

    std::vector<unsigned> commands;
    // Starting values the core's handshake must overwrite: -1 for the version and all bits for the
    // flags, so a recorded flags value of 0 shows that the core sent them cleared.
    int32_t handshakeVersion = -1;
    std::string handshakeCoreVersion;
    bool handshakeCoreVersionNull = false;
    uint32_t handshakeFlagsBefore = 0xFFFFFFFF;
    std::vector<int32_t> biosRoles;
    // Whether the query arrived with path null, before the answer is written in.
    bool biosPathNullBefore = false;
    std::vector<RecordedEvent> events;
    const void *debugTable = nullptr;
};

// FakeEnvironment is a plain function pointer with no context, so it reaches the current test's
// recorder through this global. SetUp sets it and TearDown clears it.
RecordingExtFrontend *fake = nullptr;

bool FakeEnvironment(unsigned cmd, void *data)
{
    // Recorded before the knowsCommands check, so refused commands still appear in the list.
    fake->commands.push_back(cmd);
    if (!fake->knowsCommands)
        return false;
    switch (cmd) {
    case CX_ENV_HANDSHAKE: {
        auto *h = (CXExtHandshake *)data;
        fake->handshakeVersion = h->version;
        fake->handshakeCoreVersionNull = h->coreVersion == nullptr;
        // A null build text is kept as "" with handshakeCoreVersionNull set, so the two cases stay
        // apart.
        fake->handshakeCoreVersion = h->coreVersion ? h->coreVersion : "";
        fake->handshakeFlagsBefore = h->flags;
        // The flags written here decide what the core takes part in, as the tests below check.
        h->flags = fake->flags;
        return true;
    }
    case CX_ENV_EVENT: {
        auto *e = (CXExtEvent *)data;
        // The text is copied, so the record does not depend on the core's buffer.
        fake->events.push_back({e->kind, e->value, e->a, e->b, e->c, e->text != nullptr, e->text ? e->text : ""});
        return fake->eventAnswer;
    }
    case CX_ENV_BIOS_PATH: {
        auto *q = (CXExtBiosPathQuery *)data;
        fake->biosRoles.push_back(q->role);
        fake->biosPathNullBefore = q->path == nullptr;
        q->path = fake->biosPath;
        return fake->biosAnswer;
    }
    // The target is written whatever bootAnswer says.
    case CX_ENV_BOOT_TARGET:
        *(int32_t *)data = fake->bootTarget;
        return fake->bootAnswer;
    case CX_ENV_DEBUG_IFACE:
        fake->debugTable = data;
        return true;
    }
    // Any other command is unknown and answered false.
    return false;
}

class FrontendExtTest : public ::testing::Test
{
protected:
    RecordingExtFrontend fe;
    void SetUp() override
    {
        fake = &fe;
        // The extension's state outlives a test, so each test starts from a deinitialised core.
        CXExtDeinit();
    }
    void TearDown() override
    {
        // Deinit runs while fake still points at this test's recorder.
        CXExtDeinit();
        fake = nullptr;
    }

    void Init(uint32_t flags)
    {
        // Flags are set before CXExtInit because the handshake is answered during it.
        fe.flags = flags;
        CXExtInit(FakeEnvironment, "v3.13.1 unknown");
    }
    // Uses every service once.
    void Exercise()
    {
        // 4096 bytes, which BiosPaths shows is enough for the longest accepted path.
        char path[4096] = "junk";
        CXExtEmit(CX_EVENT_LINK_UP, 0, 0, 0, 0, "loopback");
        CXExtBiosPath(CX_BIOS_ROLE_CART, path, sizeof path);
        CXExtBootTarget();
    }
};

TEST_F(FrontendExtTest, HandshakeRecord)
{
    // Init sends exactly one command, the handshake, with version 1 and flags 0 for the front-end
    // to fill.
    Init(CX_EXT_CAP_PARTICIPATE);
    EXPECT_EQ(fe.commands, std::vector<unsigned>{CX_ENV_HANDSHAKE});
    EXPECT_EQ(fe.handshakeVersion, 1);
    EXPECT_EQ(fe.handshakeCoreVersion, "v3.13.1 unknown");
    EXPECT_EQ(fe.handshakeFlagsBefore, 0u);
    EXPECT_TRUE(CXExtActive());

    CXExtInit(FakeEnvironment, nullptr);  // no build text: an empty one
    EXPECT_FALSE(fe.handshakeCoreVersionNull);
    EXPECT_EQ(fe.handshakeCoreVersion, "");
}

TEST_F(FrontendExtTest, InactiveFrontEndsGetAPlainCore)
{
    // Three ways to be inactive: the command is unknown, the answer has no flags, or it offers
    // boot and debug services without CX_EXT_CAP_PARTICIPATE.
    const struct
    {
        const char *name;
        bool knows;
        uint32_t flags;
    } cases[] = {
        {"does not know the commands", false, CX_EXT_CAP_PARTICIPATE | CX_EXT_CAP_BOOT},
        {"answers with flags 0", true, 0},
        {"offers services without taking part", true, CX_EXT_CAP_BOOT | CX_EXT_CAP_DEBUG},
    };
    for (const auto &c : cases) {
        // A fresh recorder per case, with a path and target ready, so a refused service shows that
        // the core never asked.
        fe = RecordingExtFrontend();
        fe.knowsCommands = c.knows;
        fe.biosPath = "/bios/boot.rom";
        fe.bootTarget = 1;
        Init(c.flags);
        EXPECT_FALSE(CXExtActive()) << c.name;
        EXPECT_FALSE(CXExtHasCap(0)) << c.name;
        Exercise();
        char path[64] = "junk";
        // An inactive core still clears the destination to an empty string.
        EXPECT_FALSE(CXExtBiosPath(CX_BIOS_ROLE_CD, path, sizeof path)) << c.name;
        EXPECT_STREQ(path, "") << c.name;
        EXPECT_FALSE(CXExtBootTarget()) << c.name;
        EXPECT_EQ(CXExtSentCount(), 0u) << c.name;
        EXPECT_EQ(fe.commands, std::vector<unsigned>{CX_ENV_HANDSHAKE}) << c.name << ": only the handshake";
    }

    fe = RecordingExtFrontend();
    // With no environment at all, not even the handshake is sent.
    CXExtInit(nullptr, "v");
    EXPECT_FALSE(CXExtActive());
    CXExtEmit(CX_EVENT_LINK_DOWN, 0, 0, 0, 0, "disabled");
    EXPECT_EQ(CXExtSentCount(), 0u);
    EXPECT_TRUE(fe.commands.empty());
}

TEST_F(FrontendExtTest, EventsWithoutBootServices)
{
    // CXExtHasCap needs every bit asked for, so PARTICIPATE | BOOT fails when only PARTICIPATE was
    // granted.
    Init(CX_EXT_CAP_PARTICIPATE);
    EXPECT_TRUE(CXExtActive());
    EXPECT_TRUE(CXExtHasCap(CX_EXT_CAP_PARTICIPATE));
    EXPECT_FALSE(CXExtHasCap(CX_EXT_CAP_BOOT));
    EXPECT_FALSE(CXExtHasCap(CX_EXT_CAP_PARTICIPATE | CX_EXT_CAP_BOOT));

    fe.biosPath = "/bios/boot.rom";
    fe.bootTarget = 1;
    // Events pass all five values through unchanged, signs included. The kinds arrive as 5 and 3.
    CXExtEmit(CX_EVENT_WATCHDOG, 1234, 0xF03000, 7, 0, "gpu_runaway");
    CXExtEmit(CX_EVENT_LINK_STATS, -5, 0xFFFFFFFF, 2, -3, nullptr);
    char path[4096] = "junk";
    // Without CX_EXT_CAP_BOOT the BIOS path and boot target fail without sending a command, as the
    // command list below shows. The path is still cleared.
    EXPECT_FALSE(CXExtBiosPath(CX_BIOS_ROLE_CART, path, sizeof path));
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(CXExtBootTarget());

    EXPECT_EQ(fe.commands, (std::vector<unsigned>{CX_ENV_HANDSHAKE, CX_ENV_EVENT, CX_ENV_EVENT}));
    EXPECT_EQ(CXExtSentCount(), 2u);
    ASSERT_EQ(fe.events.size(), 2u);
    const RecordedEvent &w = fe.events[0];
    EXPECT_EQ(w.kind, 5);
    EXPECT_EQ(w.value, 1234);
    EXPECT_EQ(w.a, 0xF03000u);
    EXPECT_EQ(w.b, 7u);
    EXPECT_EQ(w.c, 0);
    EXPECT_TRUE(w.hasText);
    EXPECT_EQ(w.text, "gpu_runaway");
    const RecordedEvent &s = fe.events[1];
    EXPECT_EQ(s.kind, 3);
    EXPECT_EQ(s.value, -5);
    EXPECT_EQ(s.a, 0xFFFFFFFFu);
    EXPECT_EQ(s.b, 2u);
    EXPECT_EQ(s.c, -3);
    EXPECT_FALSE(s.hasText);
}

TEST_F(FrontendExtTest, EventResultIsIgnored)
{
    Init(CX_EXT_CAP_PARTICIPATE);
    // A false answer to an event neither deactivates the extension nor keeps the event out of the
    // sent count.
    fe.eventAnswer = false;
    for (int i = 0; i < 3; i++)
        CXExtEmit(CX_EVENT_BIOS_IN_USE, CX_BIOS_ROLE_CART, 0xFB731AAA, CX_BIOS_SOURCE_BUILTIN, 0, "Series K boot ROM");
    EXPECT_TRUE(CXExtActive());
    EXPECT_EQ(CXExtSentCount(), 3u);
    EXPECT_EQ(fe.events.size(), 3u);
}

TEST_F(FrontendExtTest, BiosPaths)
{
    // The destination holds 4096 bytes, so 4095 characters fit with the terminator and 4096 do
    // not.
    const std::string longest(4095, 'p'), tooLong(4096, 'p');
    const struct
    {
        const char *name;
        bool answer;
        const char *path;
        bool ok;
    } cases[] = {
        {"a path", true, "/bios/[BIOS] Atari Jaguar (World).j64", true},
        {"4095 characters", true, longest.c_str(), true},
        {"4096 characters", true, tooLong.c_str(), false},
        {"empty", true, "", false},
        {"none", true, nullptr, false},
        {"refused", false, "/bios/boot.rom", false},
    };
    Init(CX_EXT_CAP_PARTICIPATE | CX_EXT_CAP_BOOT);
    for (const auto &c : cases) {
        fe.biosAnswer = c.answer;
        fe.biosPath = c.path;
        fe.biosRoles.clear();
        fe.biosPathNullBefore = false;
        std::vector<char> dst(4096, 'x');
        // Every query sends the role and a null path. Any failure, whether refused, null, empty or
        // too long, leaves dst an empty string.
        EXPECT_EQ(CXExtBiosPath(CX_BIOS_ROLE_CD, dst.data(), dst.size()), c.ok) << c.name;
        EXPECT_STREQ(dst.data(), c.ok ? c.path : "") << c.name;
        EXPECT_EQ(fe.biosRoles, std::vector<int32_t>{CX_BIOS_ROLE_CD}) << c.name;
        EXPECT_TRUE(fe.biosPathNullBefore) << c.name;
    }
    // A short destination: the path must fit with its terminator.
    fe.biosAnswer = true;
    fe.biosPath = "/abc";
    // "/abc" needs 5 bytes with its terminator, so 4 fails and clears the buffer, and 5 succeeds.
    char small[4] = "xyz";
    EXPECT_FALSE(CXExtBiosPath(CX_BIOS_ROLE_CART, small, sizeof small));
    EXPECT_STREQ(small, "");
    char fits[5];
    EXPECT_TRUE(CXExtBiosPath(CX_BIOS_ROLE_CART, fits, sizeof fits));
    EXPECT_STREQ(fits, "/abc");
    // No destination: nothing is asked.
    size_t asked = fe.commands.size();
    EXPECT_FALSE(CXExtBiosPath(CX_BIOS_ROLE_CART, nullptr, 4096));
    EXPECT_FALSE(CXExtBiosPath(CX_BIOS_ROLE_CART, small, 0));
    EXPECT_EQ(fe.commands.size(), asked);
}

TEST_F(FrontendExtTest, BootTarget)
{
    // Only an accepted answer of exactly 1 selects the cartridge boot ROM. 0, 2, -1 or a refusal
    // all give false.
    const struct
    {
        bool answer;
        int32_t value;
        bool cartBootRom;
    } cases[] = {
        {true, 1, true}, {true, 0, false}, {true, 2, false}, {true, -1, false}, {false, 1, false},
    };
    Init(CX_EXT_CAP_PARTICIPATE | CX_EXT_CAP_BOOT);
    for (const auto &c : cases) {
        fe.bootAnswer = c.answer;
        fe.bootTarget = c.value;
        EXPECT_EQ(CXExtBootTarget(), c.cartBootRom) << "answer " << c.answer << " value " << c.value;
        // Each call asks the front-end again, so no earlier answer is reused.
        EXPECT_EQ(fe.commands.back(), (unsigned)CX_ENV_BOOT_TARGET);
    }
}

TEST_F(FrontendExtTest, DebuggerTableFollowsTheHandshake)
{
    Init(CX_EXT_CAP_PARTICIPATE | CX_EXT_CAP_DEBUG);
    // Sent before CXExtInit returned.
    EXPECT_EQ(fe.commands, (std::vector<unsigned>{CX_ENV_HANDSHAKE, CX_ENV_DEBUG_IFACE}));
    // The table handed over is the core's own CXDebugIface(), with size 208 and version 1 at its
    // start.
    EXPECT_EQ(fe.debugTable, CXDebugIface());
    ASSERT_NE(fe.debugTable, nullptr);
    const auto *table = (const cx_debug_iface *)fe.debugTable;
    EXPECT_EQ(table->size, 208u);
    EXPECT_EQ(table->version, 1u);

    // Once per handshake: a new init offers it again, a front-end without
    // the flag never gets it.
    Init(CX_EXT_CAP_PARTICIPATE | CX_EXT_CAP_DEBUG);
    // Two more commands: the handshake and the table again.
    EXPECT_EQ(fe.commands.size(), 4u);
    fe.commands.clear();
    Init(CX_EXT_CAP_PARTICIPATE | CX_EXT_CAP_BOOT);
    EXPECT_EQ(fe.commands, std::vector<unsigned>{CX_ENV_HANDSHAKE});
}

TEST_F(FrontendExtTest, DeinitAndRepeatedHandshake)
{
    Init(CX_EXT_CAP_PARTICIPATE | CX_EXT_CAP_BOOT);
    CXExtEmit(CX_EVENT_LINK_UP, 0, 0, 0, 0, "tcp_client 10.0.0.2");
    CXExtEmit(CX_EVENT_LINK_DOWN, 0, 0, 0, 0, "tcp_client");
    EXPECT_EQ(CXExtSentCount(), 2u);

    // Deinit clears the active state, the granted capabilities and the sent count.
    CXExtDeinit();
    EXPECT_FALSE(CXExtActive());
    EXPECT_FALSE(CXExtHasCap(CX_EXT_CAP_BOOT));
    EXPECT_EQ(CXExtSentCount(), 0u);
    const size_t before = fe.commands.size();
    Exercise();
    EXPECT_EQ(fe.commands.size(), before) << "nothing is sent after deinit";

    // A new init repeats the handshake and counts from zero.
    Init(CX_EXT_CAP_PARTICIPATE);
    EXPECT_TRUE(CXExtActive());
    EXPECT_EQ(fe.commands.back(), (unsigned)CX_ENV_HANDSHAKE);
    EXPECT_EQ(CXExtSentCount(), 0u);
    CXExtEmit(CX_EVENT_WIRE_SPEED, 4, 1, 0, 0, nullptr);
    EXPECT_EQ(CXExtSentCount(), 1u);

    // A failed handshake after a good one leaves the extension off.
    fe.knowsCommands = false;
    Init(CX_EXT_CAP_PARTICIPATE);
    EXPECT_FALSE(CXExtActive());
    EXPECT_EQ(CXExtSentCount(), 0u);
}

}  // namespace
