// The Neuro WebSocket client's worker on an idle connection to a loopback
// peer (the tests' WebSocket server): over two seconds with nothing to send
// or receive it should sleep in poll, waking only at its poll time-out.
// Prints the worker's wake-ups and CPU time over that span.
#include "bench/bench.h"

#include "integrations/neuro_ws_client.h"
#include "tests/frontend/integrations/ws_test_server.h"

#include <stdio.h>

#include <chrono>
#include <thread>

namespace {

void neuroWsIdle()
{
    wstest::Server server;
    cx::neuro::WsClient client;
    client.start(server.url());
    if (!server.waitHandshakes(1)) {
        printf("neuro ws idle: no connection to the loopback peer (%s)\n", client.lastError().c_str());
        return;
    }
    // The connection settles first: what is measured is the idle wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const cx::neuro::WsClient::WorkerStats before = client.workerStats();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double seconds = benchSeconds(start);
    const cx::neuro::WsClient::WorkerStats after = client.workerStats();
    printf("neuro ws idle: %.2f s connected: %llu worker wake-ups, %.3f ms worker CPU time (poll time-out %u ms)\n",
           seconds, (unsigned long long)(after.wakeups - before.wakeups), (after.cpuNs - before.cpuNs) / 1e6,
           client.timing.pollMs);
    client.stop();
}

}  // namespace

CORVANE_BENCH(neuroWsIdle);
