// Shared set-up for the GDB stub's tests: the debug targets' fixture (a
// powered machine, a fake halt-loop clock), the stub open on a loopback port
// the system picked, a raw client, and the socket's seams restored after.
#pragma once

#include "tests/core/debug/debug_target_fixture.h"
#include "tests/support/gdb_client.h"

#include <string>
#include <vector>

namespace gdbstubtest {

// Console packets the session's output function received.
inline std::vector<std::string> consoleSent;
inline int RecordConsole(void *, const char *data, int length)
{
    consoleSent.emplace_back(data, (size_t)length);
    return length;
}

// Runs the pump until the client's bytes are answered: a few passes with a
// moment between them, as the per-field poll would.
inline int PumpFor(int passes = 20)
{
    int gone = 0;
    for (int i = 0; i < passes && !gone; i++) {
        int resume = 0, step = 0;
        gone = GDBPumpOnce(&resume, &step);
        gdbclient::SleepMs(1);
    }
    return gone;
}

class GdbStubTest : public debugtest::DebugTargetTest
{
protected:
    void SetUp() override
    {
        DebugTargetTest::SetUp();
        consoleSent.clear();
        GDBSockSetBindMode(0);
        ASSERT_EQ(GDBSockOpen(0), 0);
        port = GDBSockBoundPort();
        ASSERT_GT(port, 0);
        GDBTargetOpen();
    }

    void TearDown() override
    {
        client.Close();
        GDBSockClose();
        GDBSockSetBindMode(0);
        GDBSockSetPeerSeam(nullptr);
        GDBSockSetSleep(nullptr);
        DebugTargetTest::TearDown();
    }

    // Connects the client and lets the stub accept it.
    void Attach()
    {
        ASSERT_TRUE(client.Connect(port));
        for (int i = 0; i < 2000 && !GDBSockHasClient(); i++) {
            int resume, step;
            GDBPumpOnce(&resume, &step);
            gdbclient::SleepMs(1);
        }
        ASSERT_TRUE(GDBSockHasClient());
    }

    // Sends raw bytes, pumps, and returns what came back.
    std::string Exchange(const std::string &bytes, int passes = 20)
    {
        EXPECT_TRUE(client.Send(bytes));
        PumpFor(passes);
        return client.ReadAvailable();
    }

    // What the client got from the instruction at pc on `target` as a
    // processor loop runs it: when it halts, the halt ends by the client or
    // by the one-second time-out. `before` is sent first, so the halt loop's
    // pump reads it.
    std::string HaltAndRead(int target, uint32_t pc, const std::string &before = "")
    {
        if (!before.empty()) {
            EXPECT_TRUE(client.Send(before));
        }
        GDBTargetSetHaltTimeout(1);
        gdbclient::SleepMs(5);
        debugtest::RunFakeLoop(target, {pc});
        gdbclient::SleepMs(5);
        return client.ReadAvailable();
    }

    int port = 0;
    gdbclient::Client client;
};

}  // namespace gdbstubtest
