/*
 * Backs FakeMic and FakeNetHost with file-local free functions that the core calls through plain
 * function pointers. Each function reaches the live object through a static pointer that the
 * constructor sets and the destructor clears. The microphone hands out one fixed handle and
 * rejects any other, tracks open and active state, and drains scripted samples. The host records
 * what the core sends and, on each pump, feeds its inbox to the core's receive callback.
 */
#include "tests/support/fake_netplay.h"

namespace fakefe {

namespace {

FakeMic *currentMic = nullptr;
FakeNetHost *currentHost = nullptr;
// The functions here only compare against this handle and never dereference it.
retro_microphone_t *const kMicHandle = reinterpret_cast<retro_microphone_t *>(0x1000);

retro_microphone_t *OpenMic(const retro_microphone_params_t *params)
{
    FakeMic *m = currentMic;
    if (!m)
        return nullptr;
    // The rate is recorded before the failOpen check, so a refused open still shows what the core
    // asked for.
    m->askedRate = params ? params->rate : 0;
    if (m->failOpen)
        return nullptr;
    m->open = true;
    m->opens++;
    return kMicHandle;
}

void CloseMic(retro_microphone_t *mic)
{
    if (currentMic && mic == kMicHandle) {
        currentMic->open = currentMic->active = false;
        currentMic->closes++;
    }
}

bool GetParams(const retro_microphone_t *mic, retro_microphone_params_t *params)
{
    if (!currentMic || mic != kMicHandle || !currentMic->reportParams)
        return false;
    params->rate = currentMic->rate;
    return true;
}

bool SetState(retro_microphone_t *mic, bool state)
{
    if (!currentMic || mic != kMicHandle || currentMic->failSetState)
        return false;
    currentMic->active = state;
    return true;
}

bool GetState(const retro_microphone_t *mic) { return currentMic && mic == kMicHandle && currentMic->active; }

int ReadMic(retro_microphone_t *mic, int16_t *samples, size_t count)
{
    FakeMic *m = currentMic;
    if (!m || mic != kMicHandle || !m->open)
        return -1;
    // The request is recorded even when the read then fails.
    m->reads.push_back(count);
    if (m->failRead)
        return -1;
    // Once the queue runs dry, the rest of the buffer is zero: with 3 queued samples and count 5,
    // samples 4 and 5 are 0 and 5 is returned.
    for (size_t i = 0; i < count; i++) {
        samples[i] = m->samples.empty() ? 0 : m->samples.front();
        if (!m->samples.empty())
            m->samples.pop_front();
    }
    return (int)count;
}

void Send(int flags, const void *buf, size_t len, uint16_t client)
{
    if (!currentHost)
        return;
    const uint8_t *p = static_cast<const uint8_t *>(buf);
    currentHost->sent.push_back({flags, std::vector<uint8_t>(p, p + len), client});
}

void Pump(void)
{
    FakeNetHost *h = currentHost;
    if (!h)
        return;
    h->pumps++;
    while (!h->inbox.empty()) {
        // The packet is copied and popped before receive runs, so packets the callback queues
        // meanwhile are also handed over in this same pump.
        const NetPacket pkt = h->inbox.front();
        h->inbox.pop_front();
        if (h->cb.receive)
            h->cb.receive(pkt.bytes.data(), pkt.bytes.size(), pkt.clientId);
    }
}

}  // namespace

FakeMic::FakeMic()
{
    currentMic = this;
    iface = {RETRO_MICROPHONE_INTERFACE_VERSION, OpenMic, CloseMic, GetParams, SetState, GetState, ReadMic};
}

FakeMic::~FakeMic()
{
    // Clearing only when still current means destroying an older instance leaves a newer one live.
    if (currentMic == this)
        currentMic = nullptr;
}

void FakeMic::Feed(size_t count, int16_t value) { samples.insert(samples.end(), count, value); }

FakeNetHost::FakeNetHost() { currentHost = this; }

FakeNetHost::~FakeNetHost()
{
    if (currentHost == this)
        currentHost = nullptr;
}

void FakeNetHost::Start(const struct retro_netpacket_callback &callbacks, uint16_t ownClientId)
{
    cb = callbacks;
    // The core gets this file's Send and Pump, so its sends land in `sent` and its pumps drain
    // `inbox`.
    if (cb.start)
        cb.start(ownClientId, Send, Pump);
}

void FakeNetHost::Stop()
{
    if (cb.stop)
        cb.stop();
}

void FakeNetHost::Deliver(const std::vector<uint8_t> &bytes, uint16_t fromClient)
{
    if (cb.receive)
        cb.receive(bytes.data(), bytes.size(), fromClient);
}

void FakeNetHost::Queue(const std::vector<uint8_t> &bytes, uint16_t fromClient)
{
    // Queued packets carry flags 0.
    inbox.push_back({0, bytes, fromClient});
}

std::vector<NetPacket> FakeNetHost::SentOfType(uint8_t type) const
{
    std::vector<NetPacket> out;
    // Empty packets never match any type.
    for (const NetPacket &p : sent)
        if (!p.bytes.empty() && p.bytes[0] == type)
            out.push_back(p);
    return out;
}

}  // namespace fakefe
