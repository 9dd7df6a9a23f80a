// Sound output through one SDL audio stream on the default playback device.
// The core's interleaved 16-bit stereo samples are queued after every
// emulated field; when emulation is paced by the sound card's clock the
// stream's playback speed is nudged so that the queue stays near a target
// fill instead of running dry or growing without bound.
//
// No lock: the stream is created by the first open before the emulation
// thread starts and destroyed by close after it has stopped; later opens only
// re-format it. The fields other threads read are atomics.
#pragma once

#include <atomic>
#include <cstdint>

struct SDL_AudioStream;

namespace cx {

class AudioOut
{
public:
    AudioOut() = default;
    AudioOut(const AudioOut &) = delete;
    AudioOut &operator=(const AudioOut &) = delete;
    ~AudioOut();

    // Opens the default device's stream at the rate (rounded; 8000 Hz or
    // less, or no number, means 48000), or, when one is open, re-formats it
    // if the rate differs and then drops what is queued and resets the
    // ratio. Pause state and gain survive. False when the device cannot be
    // opened or the stream cannot be re-formatted (the old rate stays).
    bool open(double sampleRate);
    void close();
    // Queues frames x 4 bytes; dropped without a stream or while paused.
    void push(const int16_t *samples, uint32_t frames);
    // Milliseconds of sound queued; 0 without a stream.
    float queuedMs() const;
    // Once per emulated frame: counts an underrun when at most 0.5 ms is
    // queued and, with rate control wanted, moves the ratio 5 % of the way
    // towards the one that brings the queue back to its target.
    void update(bool rateControl);
    void setBaseRatio(double value);
    void setPaused(bool value);
    // Clamped to 0..1.
    void setVolume(float value);
    // Drops what is queued and returns the ratio to the base ratio.
    void clear();
    // For the core's audio-buffer-status callback: fill is a percentage of
    // twice the target, low means less than a quarter of the target queued.
    void bufferStatus(bool &playing, unsigned &fill, bool &low) const;

    SDL_AudioStream *stream = nullptr;
    std::atomic<int32_t> rate{48000};
    std::atomic<float> targetMs{64.0f};
    std::atomic<double> ratio{1.0};
    std::atomic<double> baseRatio{1.0};
    std::atomic<float> gain{1.0f};
    std::atomic<bool> paused{false};
    std::atomic<uint64_t> underruns{0};

    // The rate open uses for a requested one.
    static int32_t rateFor(double sampleRate);

private:
    void applyRatio(double value);
};

}  // namespace cx
