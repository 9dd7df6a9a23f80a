// JERRY's UART: character timing, the transmit shifter and holding
// register, the receiver and its overrun, the link-wait hooks of status
// polling, the state blocks, and a 68000 program talking to itself over a
// loopback cable.
#include "common/byteorder.h"
#include "debug/cxdebug.h"
#include "machine/event.h"
#include "tests/support/fake_netplay.h"
#include "machine/jerry.h"
#include "tests/support/jlink_fixture.h"
#include "link/jlink_netpacket.h"
#include "tests/support/machine_fixture.h"
#include "machine/settings.h"
#include "tests/support/synthetic_cart.h"
#include "link/uart.h"

#include <string>
#include <vector>

using namespace linktest;

namespace {

const uint32_t kData = 0xF10030, kCtrl = 0xF10032, kClock = 0xF10034;

// Runs the next event of the JERRY list; false when none was scheduled.
bool FireNext()
{
    if (eventCountJERRY == 0)
        return false;
    HandleNextEvent(EVENT_JERRY);
    return true;
}

class UartTest : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        savedNtsc = cxs.ntsc;
        cxs.ntsc = 1;
        InitializeEventList();
        UARTReset();
        jerryInterruptMask = jerryPendingInterrupt = 0;
    }
    void TearDown() override
    {
        JLinkNPStop();
        UARTReset();
        InitializeEventList();
        jerryInterruptMask = jerryPendingInterrupt = 0;
        cxs.ntsc = savedNtsc;
        LinkTest::TearDown();
    }

    // A netplay session: every byte the UART shifts out ends up in a data
    // packet of the fake host.
    void StartSession() { host.Start(jlink_netpacket_callback, 1); }
    std::vector<uint8_t> SentLinkBytes() const
    {
        std::vector<uint8_t> out;
        for (const auto &p : host.SentOfType(JLINK_NP_DATA))
            out.insert(out.end(), p.bytes.begin() + 1, p.bytes.end());
        return out;
    }

    uint8_t savedNtsc = 1;
    fakefe::FakeNetHost host;
};

struct CharTimeCase
{
    const char *name;
    bool ntsc;
    uint16_t clk;
    uint32_t factor;
    int mode;
    double expectUs;
};

// (divisor + 1) x 176 system clocks of 0.03760684198 us (NTSC) or
// 0.03760260812 us (PAL), divided by the wire factor while the link is open.
const CharTimeCase kCharTimes[] = {
    {"NtscClk0", true, 0, 1, JLINK_MODE_LOOPBACK, 6.61880418848},
    {"NtscClk0Factor4", true, 0, 4, JLINK_MODE_LOOPBACK, 1.65470104712},
    {"NtscFactor4WithLinkOff", true, 0, 4, JLINK_MODE_OFF, 6.61880418848},
    {"NtscClk2Factor3", true, 2, 3, JLINK_MODE_LOOPBACK, 6.61880418848},
    {"PalClk1", false, 1, 1, JLINK_MODE_OFF, 13.23611805824},
    {"NtscClkFFFF", true, 0xFFFF, 1, JLINK_MODE_OFF, 65536 * 6.61880418848},
};

class UartCharTimeTest : public UartTest, public ::testing::WithParamInterface<CharTimeCase>
{
};

TEST_P(UartCharTimeTest, CharacterTimeFollowsDivisorStandardAndWireFactor)
{
    const CharTimeCase &c = GetParam();
    cxs.ntsc = c.ntsc;
    if (c.mode != JLINK_MODE_OFF) {
        ASSERT_EQ(JLinkOpen(c.mode), 1);
    }
    UARTSetWireSpeedupEffective(c.factor);
    UARTWriteWord(kClock, c.clk);
    EXPECT_EQ(UARTReadWord(kClock), c.clk);
    EXPECT_NEAR(UARTCharTimeUs(), c.expectUs, 1e-6 * c.expectUs);
    UARTWriteWord(kData, 0x41);
    EXPECT_NEAR(GetCallbackTime(UARTTXCallback, EVENT_JERRY), c.expectUs, 1e-6 * c.expectUs);
}

INSTANTIATE_TEST_SUITE_P(Uart, UartCharTimeTest, ::testing::ValuesIn(kCharTimes),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(UartTest, SecondWriteIsHeldAndRaisesTheTransmitInterruptWhenItMovesOn)
{
    StartSession();
    jerryInterruptMask = JERRY_IRQ_UART;
    UARTWriteWord(kCtrl, 0x0010);  // transmit interrupt on
    EXPECT_TRUE(UARTReadWord(kCtrl) & UART_ST_TX_EMPTY);
    UARTWriteWord(kData, 0x41);
    EXPECT_TRUE(UARTReadWord(kCtrl) & UART_ST_TX_EMPTY);  // straight into the shifter
    EXPECT_EQ(jerryPendingInterrupt, 0);                  // no interrupt for that
    UARTWriteWord(kData, 0x42);
    EXPECT_FALSE(UARTReadWord(kCtrl) & UART_ST_TX_EMPTY);

    ASSERT_TRUE(FireNext());
    EXPECT_EQ(jerryPendingInterrupt & JERRY_IRQ_UART, JERRY_IRQ_UART);
    EXPECT_TRUE(UARTReadWord(kCtrl) & UART_ST_TX_EMPTY);
    EXPECT_TRUE(SentLinkBytes().empty());  // still in the packet queue: no burst end yet
    ASSERT_TRUE(FireNext());
    EXPECT_EQ(SentLinkBytes(), (std::vector<uint8_t>{0x41, 0x42}));  // the burst end flushed both
    EXPECT_FALSE(FireNext());
}

TEST_F(UartTest, ThirdWriteReplacesTheHeldByte)
{
    StartSession();
    UARTWriteWord(kData, 0x41);
    UARTWriteWord(kData, 0x42);
    UARTWriteWord(kData, 0x43);
    while (FireNext()) {
    }
    EXPECT_EQ(SentLinkBytes(), (std::vector<uint8_t>{0x41, 0x43}));
}

TEST_F(UartTest, JerryByteWritesReachTheUartOnlyAtTheOddAddress)
{
    StartSession();
    JERRYWriteByte(0xF10030, 0x55, 0);  // ignored
    EXPECT_FALSE(FireNext());
    JERRYWriteByte(0xF10031, 0x56, 0);
    JERRYWriteByte(0xF10035, 0x07, 0);
    EXPECT_EQ(UARTReadWord(kClock), 0x0007);
    JERRYWriteByte(0xF10034, 0x01, 0);
    EXPECT_EQ(UARTReadWord(kClock), 0x0107);
    while (FireNext()) {
    }
    EXPECT_EQ(SentLinkBytes(), std::vector<uint8_t>{0x56});
}

struct OverrunCase
{
    const char *name;
    uint32_t factor;
    bool overruns;
};

const OverrunCase kOverruns[] = {{"Factor1", 1, true}, {"Factor2", 2, false}, {"Factor4", 4, false}};

class UartOverrunTest : public UartTest, public ::testing::WithParamInterface<OverrunCase>
{
};

TEST_P(UartOverrunTest, UnreadBytesOverrunOnlyAtAuthenticSpeed)
{
    const OverrunCase &c = GetParam();
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    UARTSetWireSpeedupEffective(c.factor);
    jerryInterruptMask = JERRY_IRQ_UART;
    UARTWriteWord(kCtrl, 0x0020);  // receive interrupt on
    for (uint8_t b : {0x11, 0x22, 0x33})
        JLinkRingPush(b);
    UARTPoll();
    ASSERT_TRUE(FireNext());
    EXPECT_EQ(jerryPendingInterrupt & JERRY_IRQ_UART, JERRY_IRQ_UART);
    EXPECT_EQ(UARTReadWord(kCtrl) & (UART_ST_RX_FULL | UART_ST_OVERRUN), UART_ST_RX_FULL);
    FireNext();  // the second byte, when the receiver went on
    const uint16_t st = UARTReadWord(kCtrl);
    if (c.overruns) {
        EXPECT_EQ(st & (UART_ST_OVERRUN | UART_ST_ERROR), UART_ST_OVERRUN | UART_ST_ERROR);
        EXPECT_EQ(JLinkRxPending(), 1u);
    } else {
        EXPECT_EQ(st & (UART_ST_OVERRUN | UART_ST_ERROR), 0);
        EXPECT_EQ(JLinkRxPending(), 2u);  // the link keeps them
        EXPECT_FALSE(FireNext());
    }
    EXPECT_EQ(UARTReadWord(kData), 0x11);
    EXPECT_FALSE(UARTReadWord(kCtrl) & UART_ST_RX_FULL);
    while (FireNext()) {
    }
    // Authentic speed lost 0x22 and took 0x33 into the emptied register.
    EXPECT_EQ(UARTReadWord(kData), c.overruns ? 0x33 : 0x22);

    // Control bit 6 clears the errors; bit 13 reads set throughout.
    UARTWriteWord(kCtrl, 0x0040);
    EXPECT_EQ(UARTReadWord(kCtrl) & (UART_ST_OVERRUN | UART_ST_ERROR), 0);
}

INSTANTIATE_TEST_SUITE_P(Uart, UartOverrunTest, ::testing::ValuesIn(kOverruns),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(UartTest, StatusWordShowsControlBitsAndAlwaysBit13)
{
    EXPECT_EQ(UARTReadWord(kCtrl), UART_ST_ALWAYS | UART_ST_TX_EMPTY);
    UARTWriteWord(kCtrl, 0xFFFF);  // kept: bits 0-5 and 14; bit 6 only clears errors
    EXPECT_EQ(UARTReadWord(kCtrl), 0x403F | UART_ST_ALWAYS | UART_ST_TX_EMPTY);
    UARTWriteWord(kCtrl, 0);
    EXPECT_EQ(UARTReadWord(kCtrl), UART_ST_ALWAYS | UART_ST_TX_EMPTY);
    EXPECT_EQ(UARTReadWord(0xF10036), 0);
}

TEST_F(UartTest, StatusPollAwaitsThePeersReplyInsideTheField)
{
    StartSession();
    JLinkFrameTick();  // grants the field's wait budget
    UARTWriteWord(kData, 0x41);
    ASSERT_TRUE(FireNext());  // sent and flushed: a reply is awaited
    ASSERT_EQ(SentLinkBytes(), std::vector<uint8_t>{0x41});
    host.Queue({JLINK_NP_DATA, 0x99}, 2);  // arrives at the next receive pump
    UARTReadWord(kCtrl);
    EXPECT_EQ(fakeSleptUsec, 0u);  // the first pump of the wait brought it
    ASSERT_TRUE(FireNext());       // the receiver took it at once
    EXPECT_TRUE(UARTReadWord(kCtrl) & UART_ST_RX_FULL);
    EXPECT_EQ(UARTReadWord(kData), 0x99);
}

TEST_F(UartTest, The24thIdleStatusReadWaitsAndEvery16thPumps)
{
    StartSession();
    JLinkFrameTick();
    for (int i = 1; i <= 23; i++)
        UARTReadWord(kCtrl);
    EXPECT_EQ(fakeSleptUsec, 0u);
    EXPECT_EQ(host.pumps, 1u);  // the 16th read
    UARTReadWord(kCtrl);
    EXPECT_EQ(fakeSleptUsec, 4000u);  // an idle wait of the reply timeout
    EXPECT_GT(host.pumps, 1u);

    // Reading the data register starts the count again.
    const uint64_t slept = fakeSleptUsec;
    UARTReadWord(kData);
    JLinkFrameTick();  // new budget; the timed-out wait makes the next field skip idle waits
    JLinkFrameTick();
    for (int i = 1; i <= 23; i++)
        UARTReadWord(kCtrl);
    EXPECT_EQ(fakeSleptUsec, slept);
}

// A memory view or a GDB client over the JERRY registers reads as requester
// 9: the byte waiting in the data register stays for the game, and status
// reads never wait for the link or pump it.
TEST_F(UartTest, DebuggerReadsLeaveTheReceivedByteAndNeverWait)
{
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    JLinkRingPush(0x5A);
    UARTPoll();
    ASSERT_TRUE(FireNext());
    ASSERT_TRUE(UARTPeekWord(kCtrl) & UART_ST_RX_FULL);

    CXDebugSetLoaded(1);
    uint8_t seen[6] = {};
    EXPECT_EQ(CXDebugIface()->peek(kData, seen, 6), 6);
    EXPECT_EQ(seen[0], 0x00);
    EXPECT_EQ(seen[1], 0x5A);
    EXPECT_TRUE(GetBE16(seen + 2) & UART_ST_RX_FULL);
    EXPECT_EQ(JERRYReadWord(kData, WHO_DEBUGGER), 0x5A);
    CXDebugReset();
    EXPECT_TRUE(UARTReadWord(kCtrl) & UART_ST_RX_FULL) << "still full";
    EXPECT_EQ(JERRYReadWord(kData, WHO_M68K), 0x5A) << "the game receives it";
    EXPECT_FALSE(UARTReadWord(kCtrl) & UART_ST_RX_FULL);
    JLinkClose();

    // In a session, 30 status reads by the debugger neither wait nor pump.
    StartSession();
    JLinkFrameTick();
    for (int i = 0; i < 30; i++) {
        EXPECT_EQ(JERRYReadByte(kCtrl + 1, WHO_DEBUGGER), (uint8_t)UARTPeekWord(kCtrl));
        JERRYReadWord(kCtrl, WHO_DEBUGGER);
    }
    EXPECT_EQ(fakeSleptUsec, 0u);
    EXPECT_EQ(host.pumps, 0u);
}

TEST_F(UartTest, SetLinkModeOpensAndClosesOnlyOnChange)
{
    UARTSetLinkMode(JLINK_MODE_LOOPBACK);
    EXPECT_EQ(JLinkMode(), JLINK_MODE_LOOPBACK);
    JLinkRingPush(0x12);
    UARTSetLinkMode(JLINK_MODE_LOOPBACK);
    EXPECT_EQ(JLinkRxPending(), 1u);  // same mode: untouched
    UARTSetLinkMode(JLINK_MODE_OFF);
    EXPECT_EQ(JLinkMode(), JLINK_MODE_OFF);
    EXPECT_EQ(JLinkRxPending(), 0u);
}

TEST_F(UartTest, DoneDropsTheIntentAndClosesTheLink)
{
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    UARTSetWireSpeedupIntent(1);
    UARTSetWireSpeedupEffective(4);
    UARTReset();
    EXPECT_EQ(UARTWireSpeedup(), 1u);
    EXPECT_EQ(UARTWireSpeedupIntent(), 1);
    UARTDone();
    EXPECT_EQ(UARTWireSpeedupIntent(), 0);
    EXPECT_EQ(JLinkMode(), JLINK_MODE_OFF);
}

TEST_F(UartTest, StateBlockRoundTripsRegistersAndTheLinkRing)
{
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    UARTWriteWord(kCtrl, 0x4031);
    UARTWriteWord(kClock, 0x1234);
    JLinkRingPush(0xAB);
    JLinkRingPush(0xCD);
    UARTPoll();
    ASSERT_TRUE(FireNext());  // 0xAB in the data register, 0xCD shifting in
    UARTWriteWord(kData, 0x61);
    UARTWriteWord(kData, 0x62);

    uint8_t a[UART_STATE_SIZE], b[UART_STATE_SIZE];
    ASSERT_EQ(UARTStateSave(a), (size_t)UART_STATE_SIZE);
    EXPECT_EQ(GetLE16(a), 0x4031);
    EXPECT_EQ(GetLE16(a + 2), 0x1234);
    EXPECT_EQ(a[6], 0xAB);
    EXPECT_EQ(a[7], 1);
    EXPECT_EQ(a[8], 0x62);
    EXPECT_EQ(a[9], 1);
    EXPECT_EQ(a[10], 0x61);
    EXPECT_EQ(a[11], 1);
    EXPECT_EQ(a[12], 1);
    EXPECT_EQ(GetLE32(a + 13 + 4), 1u);  // ring count: 0xCD still there

    UARTReset();
    ASSERT_EQ(UARTStateLoad(a), (size_t)UART_STATE_SIZE);
    UARTStateSave(b);
    EXPECT_EQ(memcmp(a, b, sizeof a), 0);
}

TEST_F(UartTest, HostileStateLoadsClampedAndTheShiftersRecover)
{
    uint8_t junk[UART_STATE_SIZE];
    memset(junk, 0xFF, sizeof junk);
    UARTStateLoad(junk);
    uint8_t back[UART_STATE_SIZE];
    UARTStateSave(back);
    EXPECT_EQ(GetLE16(back), 0x403F);
    EXPECT_EQ(back[7], 1);
    EXPECT_EQ(GetLE32(back + 13), 0u);    // head 0xFFFFFFFF -> 0
    EXPECT_EQ(GetLE32(back + 17), 256u);  // count -> 256

    // Busy flags came without their events: the next field recovers.
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    JLinkStateLoad(junk + 13);
    UARTReadWord(kData);
    EXPECT_LT(GetCallbackTime(UARTRXCallback, EVENT_JERRY), 0.0);  // still believed busy
    UARTPoll();
    EXPECT_GT(GetCallbackTime(UARTRXCallback, EVENT_JERRY), 0.0);
    EXPECT_GT(GetCallbackTime(UARTTXCallback, EVENT_JERRY), 0.0);
    for (int i = 0; i < 600 && FireNext(); i++)
        UARTReadWord(kData);
    EXPECT_EQ(JLinkRxPending(), 0u);
}

TEST_F(UartTest, WireFactorBlockClampsToOneThroughFour)
{
    struct Case
    {
        uint32_t stored, loaded;
    };
    const Case kCases[] = {{0, 1}, {1, 1}, {3, 3}, {4, 4}, {5, 4}, {0xFFFFFFFF, 4}};
    for (const Case &c : kCases) {
        uint8_t buf[UART_SPEEDUP_STATE_SIZE];
        PutLE32(buf, c.stored);
        EXPECT_EQ(UARTWireSpeedupStateLoad(buf), (size_t)UART_SPEEDUP_STATE_SIZE);
        EXPECT_EQ(UARTWireSpeedup(), c.loaded) << c.stored;
        uint8_t out[UART_SPEEDUP_STATE_SIZE];
        EXPECT_EQ(UARTWireSpeedupStateSave(out), (size_t)UART_SPEEDUP_STATE_SIZE);
        EXPECT_EQ(GetLE32(out), c.loaded);
    }
}

// The 68000 writes "LINK!" to the data register byte by byte, polls the
// status for receive-full and stores what comes back at $3000.
class UartCartTest : public machinetest::MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        JLinkClose();
        JLinkSetDevice(JLINK_DEVICE_CABLE);  // other tests may leave the modem plugged in
    }
    void TearDown() override
    {
        JLinkClose();
        MachineTest::TearDown();
    }
};

TEST_F(UartCartTest, ProgramSendsAStringOverLoopbackAndReadsItBack)
{
    static const uint16_t kEcho[] = {
        0x207C, 0x0080, 0x2100,          // MOVEA.L #$802100,A0
        0x227C, 0x0000, 0x3000,          // MOVEA.L #$3000,A1
        0x7204,                          // MOVEQ   #4,D1
        0x7000,                          // loop: MOVEQ #0,D0
        0x1018,                          // MOVE.B  (A0)+,D0
        0x33C0, 0x00F1, 0x0030,          // MOVE.W  D0,$F10030
        0x3439, 0x00F1, 0x0032,          // wait: MOVE.W $F10032,D2
        0x0802, 0x0007,                  // BTST    #7,D2
        0x67F4,                          // BEQ.S   wait
        0x3439, 0x00F1, 0x0030,          // MOVE.W  $F10030,D2
        0x12C2,                          // MOVE.B  D2,(A1)+
        0x51C9, 0xFFE0,                  // DBRA    D1,loop
        0x60FE,                          // done: BRA.S done
    };
    synthcart::Insert();
    for (size_t i = 0; i < sizeof kEcho / sizeof kEcho[0]; i++)
        SetBE16(jaguarMainROM + (synthcart::kCode - 0x800000) + 2 * i, kEcho[i]);
    memcpy(jaguarMainROM + 0x2100, "LINK!", 5);
    JaguarReset();
    ASSERT_EQ(regs.pc, synthcart::kCode);
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    for (int field = 0; field < 3; field++)
        JaguarExecuteNew();
    EXPECT_EQ(std::string((const char *)jaguarMainRAM + 0x3000, 5), "LINK!");
    EXPECT_EQ(regs.pc, synthcart::kCode + 0x30);  // parked on the last branch
    EXPECT_EQ(JLinkTxTotal(), 5u);
}

}  // namespace
