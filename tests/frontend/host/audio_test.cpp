// Sound output on SDL's dummy audio driver, so the tests run without a sound
// card. The dummy device plays (consumes) the queue in real time; tests that
// read the queue pause the device underneath the object first, which leaves
// the object's own pause flag clear so that push still queues.
#include "host/audio.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using cx::AudioOut;

namespace {

class AudioOutTest : public ::testing::Test
{
protected:
    // Overriding the driver hint forces SDL's dummy driver even if the environment names another,
    // and each test starts the subsystem anew so it gets a fresh device.
    void SetUp() override
    {
        SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_AUDIO)) << SDL_GetError();
    }
    void TearDown() override
    {
        // Quitting the subsystem and resetting the hint balance SetUp, so the hint does not carry
        // over into later tests.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
    }

    // Opens and stops the device from consuming what is queued.
    static void openHeld(AudioOut &audio, double rate = 48000)
    {
        ASSERT_TRUE(audio.open(rate));
        ASSERT_NE(audio.stream, nullptr);
        ASSERT_TRUE(SDL_PauseAudioStreamDevice(audio.stream));
    }
    // The helper fills bytes / 2 samples and pushes bytes / 4 frames, so the output is two 16-bit
    // channels at 4 bytes per frame; at 48000 Hz that is 192 bytes per ms.
    static void queueBytes(AudioOut &audio, uint32_t bytes)
    {
        std::vector<int16_t> samples(bytes / 2, 0x0101);
        audio.push(samples.data(), bytes / 4);
    }
    // Reads the rate on the stream's input side, the side push feeds, or returns -1 if SDL cannot
    // report the format.
    static int sourceRate(const AudioOut &audio)
    {
        SDL_AudioSpec src{}, dst{};
        if (!SDL_GetAudioStreamFormat(audio.stream, &src, &dst))
            return -1;
        return src.freq;
    }
};

}  // namespace

TEST_F(AudioOutTest, OpenRoundsTheRateAndAsksForSmallDeviceBuffers)
{
    struct Case {
        double asked;
        int32_t used;
    };
    // Rates not above 8000, rates that are not finite, and 1e12 all fall back to 48000; other
    // rates round to the nearest hertz with halves going up, so 44100.5 becomes 44101.
    const Case cases[] = {
        {8000, 48000},     {0, 48000},        {-44100, 48000},   {std::nan(""), 48000},
        {8001, 8001},      {44100.4, 44100},  {44100.5, 44101},  {48043.6, 48044},
        {1e12, 48000},     {INFINITY, 48000},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.asked);
        AudioOut audio;
        ASSERT_TRUE(audio.open(k.asked)) << SDL_GetError();
        EXPECT_EQ(audio.rate.load(), k.used);
        EXPECT_EQ(sourceRate(audio), k.used);
        // Each open starts the ratio at 1.0 when no base ratio has been set.
        EXPECT_EQ(audio.ratio.load(), 1.0);
    }
    // open also sets SDL's device sample-frames hint to 512, which asks for a small device buffer.
    const char *frames = SDL_GetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES);
    ASSERT_NE(frames, nullptr);
    EXPECT_STREQ(frames, "512");
}

TEST_F(AudioOutTest, QueuedBytesReadAsMilliseconds)
{
    AudioOut audio;
    openHeld(audio);
    EXPECT_EQ(audio.queuedMs(), 0.0f);
    // 19200 bytes / 192 bytes per ms = 100 ms.
    queueBytes(audio, 19200);
    EXPECT_FLOAT_EQ(audio.queuedMs(), 100.0f);
    audio.update(true);
    EXPECT_EQ(audio.underruns.load(), 0u);

    audio.clear();
    // 96 bytes is 0.5 ms, low enough that update counts it as an underrun.
    queueBytes(audio, 96);
    EXPECT_FLOAT_EQ(audio.queuedMs(), 0.5f);
    audio.update(false);
    EXPECT_EQ(audio.underruns.load(), 1u) << "0.5 ms counts as an underrun";
    EXPECT_EQ(audio.ratio.load(), 1.0) << "update(false) never steers";

    // The same bytes at another rate are another time.
    ASSERT_TRUE(audio.open(44100));
    // At 44100 Hz a millisecond is 176.4 bytes, so 17640 bytes is again 100 ms.
    queueBytes(audio, 17640);
    EXPECT_FLOAT_EQ(audio.queuedMs(), 100.0f);
}

TEST_F(AudioOutTest, RateControlMovesFivePercentOfTheWayEachUpdate)
{
    struct Case {
        const char *name;
        uint32_t queuedBytes;  // at 48000 Hz, 192 bytes per ms
        double base;
        double wanted;  // the factor the queue asks for
    };
    // The target is 64 ms, where the wanted factor is 1.0. The factor is clamped to 1 ± 0.005, a
    // limit reached at 128 ms or more and at an empty queue, and half the target asks for 0.9975.
    // The base ratio multiplies the wanted factor.
    const Case cases[] = {
        {"twice the target", 128 * 192, 1.0, 1.005},
        {"far above the target", 400 * 192, 1.0, 1.005},
        {"empty", 0, 1.0, 0.995},
        {"half the target", 32 * 192, 1.0, 0.9975},
        {"on target", 64 * 192, 1.0, 1.0},
        {"twice the target, base 1.002", 128 * 192, 1.002, 1.005 * 1.002},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AudioOut audio;
        openHeld(audio);
        audio.setBaseRatio(k.base);
        queueBytes(audio, k.queuedBytes);
        double expected = k.base;
        for (int i = 0; i < 4; i++) {
            audio.update(true);
            // Each update moves the ratio 5% of the way from its current value towards the wanted
            // one.
            expected += 0.05 * (k.wanted - expected);
            EXPECT_NEAR(audio.ratio.load(), expected, 1e-12) << "update " << i;
            EXPECT_FLOAT_EQ(SDL_GetAudioStreamFrequencyRatio(audio.stream), static_cast<float>(expected));
        }
        // Only the empty queue is below the underrun threshold, so it adds one underrun per
        // update, four in all.
        EXPECT_EQ(audio.underruns.load(), k.queuedBytes == 0 ? 4u : 0u);
    }

    // The first steps at twice the target, as numbers.
    AudioOut audio;
    openHeld(audio);
    queueBytes(audio, 128 * 192);
    audio.update(true);
    // 1 + 0.05 * (1.005 - 1) = 1.00025.
    EXPECT_NEAR(audio.ratio.load(), 1.00025, 1e-12);
    audio.update(true);
    // 1.00025 + 0.05 * (1.005 - 1.00025) = 1.0004875.
    EXPECT_NEAR(audio.ratio.load(), 1.0004875, 1e-12);
    // Back on target the ratio returns towards 1.
    ASSERT_TRUE(SDL_ClearAudioStream(audio.stream));
    queueBytes(audio, 64 * 192);
    audio.update(true);
    EXPECT_NEAR(audio.ratio.load(), 1.0004875 + 0.05 * (1.0 - 1.0004875), 1e-12);
}

TEST_F(AudioOutTest, ReopeningDropsTheQueueAndResetsTheRatioButKeepsPauseAndGain)
{
    AudioOut audio;
    openHeld(audio);
    audio.setVolume(0.25f);
    audio.setBaseRatio(1.001);
    queueBytes(audio, 128 * 192);
    audio.update(true);
    ASSERT_NE(audio.ratio.load(), 1.001);

    // Same rate: no new format, but the queue and the ratio start over.
    SDL_AudioStream *before = audio.stream;
    // 48000.2 rounds to the current 48000, so the stream keeps its format, yet open still empties
    // the queue and resets the ratio to the base.
    ASSERT_TRUE(audio.open(48000.2));
    EXPECT_EQ(audio.stream, before);
    EXPECT_EQ(audio.queuedMs(), 0.0f);
    EXPECT_EQ(audio.ratio.load(), 1.001);
    EXPECT_FLOAT_EQ(SDL_GetAudioStreamFrequencyRatio(audio.stream), 1.001f);
    EXPECT_EQ(sourceRate(audio), 48000);

    // Another rate re-formats the same stream.
    audio.setPaused(true);
    ASSERT_TRUE(audio.open(44100));
    EXPECT_EQ(audio.stream, before);
    EXPECT_EQ(audio.rate.load(), 44100);
    EXPECT_EQ(sourceRate(audio), 44100);
    EXPECT_TRUE(audio.paused.load());
    EXPECT_TRUE(SDL_AudioStreamDevicePaused(audio.stream)) << "a re-open does not resume";
    EXPECT_FLOAT_EQ(audio.gain.load(), 0.25f);
    EXPECT_FLOAT_EQ(SDL_GetAudioStreamGain(audio.stream), 0.25f);
}

TEST_F(AudioOutTest, VolumeIsClampedToZeroToOne)
{
    struct Case {
        float asked, stored;
    };
    // NaN is stored as 0 and not passed on, and the SDL gain check confirms the stream receives 0
    // as well.
    const Case cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}, {1.0f, 1.0f}, {std::nanf(""), 0.0f}};
    AudioOut audio;
    ASSERT_TRUE(audio.open(48000));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.asked);
        audio.setVolume(k.asked);
        EXPECT_EQ(audio.gain.load(), k.stored);
        EXPECT_FLOAT_EQ(SDL_GetAudioStreamGain(audio.stream), k.stored);
    }
}

TEST_F(AudioOutTest, PushWhilePausedDropsTheSamples)
{
    AudioOut audio;
    // Pausing before open sets only the object's flag, and open then pauses the new device too.
    audio.setPaused(true);
    ASSERT_TRUE(audio.open(48000));
    EXPECT_TRUE(SDL_AudioStreamDevicePaused(audio.stream)) << "opened while paused stays silent";
    queueBytes(audio, 50 * 192);
    EXPECT_EQ(audio.queuedMs(), 0.0f);

    audio.setPaused(false);
    EXPECT_FALSE(SDL_AudioStreamDevicePaused(audio.stream));
    // Pausing the device underneath leaves the object itself unpaused, so the next push is queued
    // and stays there to be measured.
    ASSERT_TRUE(SDL_PauseAudioStreamDevice(audio.stream));
    queueBytes(audio, 50 * 192);
    EXPECT_FLOAT_EQ(audio.queuedMs(), 50.0f);
}

TEST_F(AudioOutTest, BufferStatusReportsFillOfTwiceTheTarget)
{
    struct Case {
        uint32_t bytes;
        unsigned fill;
        bool low;
    };
    // fill is the queued time as a whole percent of 128 ms, twice the target, truncated and capped
    // at 100: 10 ms gives 7, 16 ms gives 12 and 300 ms gives 100. low is set at 10 ms and below,
    // but not at 16 ms.
    const Case cases[] = {{32 * 192, 25, false}, {10 * 192, 7, true}, {0, 0, true},
                          {16 * 192, 12, false}, {300 * 192, 100, false}};
    AudioOut audio;
    openHeld(audio);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.bytes);
        audio.clear();
        queueBytes(audio, k.bytes);
        bool playing = false, low = false;
        unsigned fill = 999;
        audio.bufferStatus(playing, fill, low);
        EXPECT_TRUE(playing);
        EXPECT_EQ(fill, k.fill);
        EXPECT_EQ(low, k.low);
    }
    // Once the object is paused, bufferStatus reports that nothing is playing.
    audio.setPaused(true);
    bool playing = true, low = false;
    unsigned fill = 0;
    audio.bufferStatus(playing, fill, low);
    EXPECT_FALSE(playing);
}

TEST_F(AudioOutTest, ClearDropsTheQueueAndReturnsToTheBaseRatio)
{
    AudioOut audio;
    openHeld(audio);
    // A base ratio below 1 shows that clear returns to the base ratio and not to 1.
    audio.setBaseRatio(0.999);
    queueBytes(audio, 200 * 192);
    audio.update(true);
    ASSERT_NE(audio.ratio.load(), 0.999);
    audio.clear();
    EXPECT_EQ(audio.queuedMs(), 0.0f);
    EXPECT_EQ(audio.ratio.load(), 0.999);
    EXPECT_FLOAT_EQ(SDL_GetAudioStreamFrequencyRatio(audio.stream), 0.999f);
    // close drops the stream, and a closed object reads 0 ms queued.
    audio.close();
    EXPECT_EQ(audio.stream, nullptr);
    EXPECT_EQ(audio.queuedMs(), 0.0f);
}

// Without an audio subsystem there is no device: every call is a no-op and
// the program goes on silently.
TEST(AudioOutNoDeviceTest, EveryOperationDegradesToANoOp)
{
    // With the audio subsystem up, open would find a device, so the test cannot run and skips.
    if (SDL_WasInit(SDL_INIT_AUDIO))
        GTEST_SKIP() << "SDL audio is initialised in this process; no way to lack a device";
    AudioOut audio;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(audio.open(48000));
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind starting at position 0 can match only at the start, so this checks that the message
    // begins with the prefix.
    EXPECT_EQ(err.rfind("audio: cannot open device: ", 0), 0u) << err;
    EXPECT_EQ(audio.stream, nullptr);

    std::vector<int16_t> samples(1600, 1);
    audio.push(samples.data(), 800);
    EXPECT_EQ(audio.queuedMs(), 0.0f);
    audio.update(true);
    EXPECT_EQ(audio.underruns.load(), 0u);
    EXPECT_EQ(audio.ratio.load(), 1.0);
    // setVolume still records the gain when there is no stream.
    audio.setVolume(0.5f);
    EXPECT_EQ(audio.gain.load(), 0.5f);
    audio.setPaused(true);
    audio.setPaused(false);
    audio.clear();
    bool playing = true, low = false;
    unsigned fill = 99;
    // With no stream the status is not playing, 0 fill and low.
    audio.bufferStatus(playing, fill, low);
    EXPECT_FALSE(playing);
    EXPECT_EQ(fill, 0u);
    EXPECT_TRUE(low);
    audio.close();
}
