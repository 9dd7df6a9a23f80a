// Performance counters: registration with the front-end's performance
// interface, nesting, and the brackets of a real field.
#include "tests/support/libretro_fixture.h"
#include "machine/perf_iface.h"

#include <string>
#include <vector>

namespace {

const char *const kIdents[CX_PERF_COUNTERS] = {"cx_m68k_slice", "cx_gpu_exec",    "cx_dsp_exec", "cx_gpu_sync",
                                               "cx_dsp_sync",   "cx_op_halfline", "cx_blitter",  "cx_dac_mix"};

class PerfTest : public libretrotest::LibretroTest
{
protected:
    void TearDown() override
    {
        LibretroTest::TearDown();
        memset(cxPerfEnterCalls, 0, sizeof cxPerfEnterCalls);
        memset(cxPerfLeaveCalls, 0, sizeof cxPerfLeaveCalls);
    }
};

TEST_F(PerfTest, AllCountersRegisterInOrder)
{
    Start();
    ASSERT_EQ(fe.perf.registered.size(), 8u);
    for (int i = 0; i < CX_PERF_COUNTERS; i++)
        EXPECT_STREQ(fe.perf.registered[i]->ident, kIdents[i]);
    EXPECT_EQ(cxPerfActive, 1);
    EXPECT_EQ(CXPerfRegisteredCount(), 8u);
    EXPECT_NE(fe.FindLog("[PERF] performance counters active (8 of 8 registered)\n", RETRO_LOG_INFO), nullptr);
}

TEST_F(PerfTest, NestedEntersReachTheFrontEndOnce)
{
    Start();
    CXPerfEnter(3);
    CXPerfEnter(3);
    EXPECT_EQ(fe.perf.starts["cx_gpu_sync"], 1u);
    CXPerfLeave(3);
    EXPECT_EQ(fe.perf.stops["cx_gpu_sync"], 0u);
    CXPerfLeave(3);
    EXPECT_EQ(fe.perf.stops["cx_gpu_sync"], 1u);
    EXPECT_EQ(CXPerfLeakedSlots(), 0u);

    // A leave without an enter and an index out of range change nothing.
    CXPerfLeave(3);
    CXPerfEnter(8);
    CXPerfLeave(8);
    CXPerfEnter(3);
    EXPECT_EQ(fe.perf.starts["cx_gpu_sync"], 2u);
    CXPerfLeave(3);
    EXPECT_EQ(fe.perf.stops["cx_gpu_sync"], 2u);
    EXPECT_EQ(CXPerfLeakedSlots(), 0u);

    CXPerfEnter(0);
    EXPECT_EQ(CXPerfLeakedSlots(), 1u);
    CXPerfLeave(0);
}

TEST_F(PerfTest, DeinitLogsOnceAndForgets)
{
    Start();
    CXPerfEnter(5);
    retro_deinit();
    EXPECT_EQ(fe.perf.logs, 1u);
    EXPECT_EQ(cxPerfActive, 0);
    EXPECT_EQ(CXPerfRegisteredCount(), 0u);
    EXPECT_EQ(CXPerfLeakedSlots(), 0u);
    retro_deinit();
    EXPECT_EQ(fe.perf.logs, 1u);
}

TEST_F(PerfTest, NoAcceptedCounterLeavesProfilingOff)
{
    fe.perf.acceptRegistrations = false;
    Start();
    EXPECT_EQ(fe.perf.registered.size(), 8u);
    EXPECT_EQ(cxPerfActive, 0);
    EXPECT_NE(fe.FindLog("[PERF] frontend accepted no performance counters; profiling disabled\n", RETRO_LOG_WARN),
              nullptr);
    CXPerfEnter(1);
    CXPerfLeave(1);
    EXPECT_TRUE(fe.perf.starts.empty());
    retro_deinit();
    EXPECT_EQ(fe.perf.logs, 0u);
}

// Front-end interfaces that are refused or lack a function.
std::vector<std::string> partialStarts;
void RegisterGpuOnly(retro_perf_counter *c) { c->registered = c->ident[3] == 'g'; }  // cx_gpu_*
void RecordStart(retro_perf_counter *c) { partialStarts.push_back(c->ident); }
void NoopStop(retro_perf_counter *) {}

TEST_F(PerfTest, IncompleteOrRefusedInterfacesDisableTheCounters)
{
    struct Case
    {
        const char *what;
        bool refuse;
        retro_perf_callback cb;
        const char *warning;
    } cases[] = {
        {"refused", true, {}, nullptr},
        {"no register", false, {nullptr, nullptr, nullptr, nullptr, RecordStart, NoopStop, nullptr},
         "[PERF] frontend offered an incomplete perf interface; profiling counters disabled\n"},
        {"no start", false, {nullptr, nullptr, nullptr, RegisterGpuOnly, nullptr, NoopStop, nullptr},
         "[PERF] frontend offered an incomplete perf interface; profiling counters disabled\n"},
        {"no stop", false, {nullptr, nullptr, nullptr, RegisterGpuOnly, RecordStart, nullptr, nullptr},
         "[PERF] frontend offered an incomplete perf interface; profiling counters disabled\n"},
    };
    for (const Case &c : cases) {
        fe.ClearRecords();
        if (c.refuse)
            fe.Refuse(RETRO_ENVIRONMENT_GET_PERF_INTERFACE);
        else
            fe.Handle(RETRO_ENVIRONMENT_GET_PERF_INTERFACE, [&c](void *data) {
                *(retro_perf_callback *)data = c.cb;
                return true;
            });
        Start();
        EXPECT_EQ(cxPerfActive, 0) << c.what;
        EXPECT_EQ(fe.CountLogs("[PERF]"), c.warning ? 1u : 0u) << c.what;
        if (c.warning) {
            EXPECT_NE(fe.FindLog(c.warning, RETRO_LOG_WARN), nullptr) << c.what;
        }
        retro_deinit();
        fe.Accept(RETRO_ENVIRONMENT_GET_PERF_INTERFACE);
    }
}

TEST_F(PerfTest, OnlyRegisteredCountersStart)
{
    partialStarts.clear();
    fe.Handle(RETRO_ENVIRONMENT_GET_PERF_INTERFACE, [](void *data) {
        *(retro_perf_callback *)data = {nullptr, nullptr, nullptr, RegisterGpuOnly, RecordStart, NoopStop, nullptr};
        return true;
    });
    Start();
    EXPECT_EQ(cxPerfActive, 1);
    EXPECT_NE(fe.FindLog("[PERF] performance counters active (2 of 8 registered)\n"), nullptr);
    for (uint32_t i = 0; i < CX_PERF_COUNTERS; i++) {
        CXPerfEnter(i);
        CXPerfLeave(i);
    }
    EXPECT_EQ(partialStarts, (std::vector<std::string>{"cx_gpu_exec", "cx_gpu_sync"}));
}

TEST_F(PerfTest, AFieldBracketsTheSliceAndTheAudioPreparation)
{
    START_WITH_CART();
    ASSERT_EQ(cxPerfActive, 1);
    fe.perf.starts.clear();
    fe.perf.stops.clear();
    retro_run();
    EXPECT_GT(fe.perf.starts["cx_m68k_slice"], 0u);
    EXPECT_EQ(fe.perf.starts["cx_m68k_slice"], fe.perf.stops["cx_m68k_slice"]);
    EXPECT_EQ(fe.perf.starts["cx_dac_mix"], 1u);
    EXPECT_EQ(fe.perf.stops["cx_dac_mix"], 1u);
    EXPECT_EQ(CXPerfLeakedSlots(), 0u);
}

}  // namespace
