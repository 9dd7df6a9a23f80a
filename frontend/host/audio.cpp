// Sound output: the stream's life, queueing, and the rate control that keeps
// the queue near its target.
#include "host/audio.h"

#include <SDL3/SDL.h>

#include <stdio.h>

#include <algorithm>
#include <cmath>

namespace cx {

namespace {

constexpr int32_t kDefaultRate = 48000;
constexpr int kBytesPerFrame = 4;  // signed 16-bit stereo
constexpr float kUnderrunMs = 0.5f;
constexpr double kMaxCorrection = 0.005;
constexpr double kApproach = 0.05;  // of the remaining way per update

SDL_AudioSpec specAt(int32_t rate)
{
    SDL_AudioSpec spec{};
    spec.format = SDL_AUDIO_S16LE;
    spec.channels = 2;
    spec.freq = rate;
    return spec;
}

}  // namespace

int32_t AudioOut::rateFor(double sampleRate)
{
    // Rates beyond what the format's field holds are as meaningless as none;
    // SDL refuses the very high ones that do fit.
    if (!(sampleRate > 8000.0) || sampleRate >= 2147483647.0)
        return kDefaultRate;
    return static_cast<int32_t>(std::lround(sampleRate));
}

AudioOut::~AudioOut()
{
    close();
}

void AudioOut::applyRatio(double value)
{
    ratio.store(value);
    if (stream)
        SDL_SetAudioStreamFrequencyRatio(stream, static_cast<float>(value));
}

bool AudioOut::open(double sampleRate)
{
    const int32_t want = rateFor(sampleRate);
    if (stream) {
        if (want != rate.load()) {
            const SDL_AudioSpec spec = specAt(want);
            if (!SDL_SetAudioStreamFormat(stream, &spec, nullptr)) {
                fprintf(stderr, "audio: cannot re-format stream: %s\n", SDL_GetError());
                return false;
            }
            rate.store(want);
        }
        SDL_ClearAudioStream(stream);
        applyRatio(baseRatio.load());
        return true;
    }

    // Small device buffers keep the latency between the queue and the
    // speaker short; the queue itself is what rate control measures.
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES, "512");
    const SDL_AudioSpec spec = specAt(want);
    SDL_AudioStream *s = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    if (!s) {
        fprintf(stderr, "audio: cannot open device: %s\n", SDL_GetError());
        return false;
    }
    stream = s;
    rate.store(want);
    SDL_SetAudioStreamGain(stream, gain.load());
    applyRatio(baseRatio.load());
    // A stream opened while paused stays silent until it is resumed.
    if (!paused.load())
        SDL_ResumeAudioStreamDevice(stream);
    return true;
}

void AudioOut::close()
{
    if (!stream)
        return;
    SDL_DestroyAudioStream(stream);
    stream = nullptr;
}

void AudioOut::push(const int16_t *samples, uint32_t frames)
{
    if (!stream || paused.load() || !samples || frames == 0)
        return;
    // SDL takes an int byte count; a field is far below that, but a wild
    // count must not wrap.
    const uint64_t bytes = std::min<uint64_t>(uint64_t(frames) * kBytesPerFrame, 0x7FFFFFFCu);
    SDL_PutAudioStreamData(stream, samples, static_cast<int>(bytes));
}

float AudioOut::queuedMs() const
{
    if (!stream)
        return 0.0f;
    const int bytes = SDL_GetAudioStreamQueued(stream);
    if (bytes <= 0)
        return 0.0f;
    return static_cast<float>(bytes) * 1000.0f / (static_cast<float>(rate.load()) * kBytesPerFrame);
}

void AudioOut::update(bool rateControl)
{
    if (!stream)
        return;
    const float q = queuedMs();
    if (q <= kUnderrunMs)
        underruns.fetch_add(1);
    if (!rateControl)
        return;
    const float target = targetMs.load();
    if (!(target > 0.0f))
        return;  // no fill to aim for
    const float e = (q - target) / target;
    double wanted;
    if (e >= 1.0f)
        wanted = 1.0 + kMaxCorrection;
    else if (e <= -1.0f)
        wanted = 1.0 - kMaxCorrection;
    else
        wanted = 1.0 + kMaxCorrection * e;
    const double current = ratio.load();
    applyRatio(current + kApproach * (wanted * baseRatio.load() - current));
}

void AudioOut::setBaseRatio(double value)
{
    baseRatio.store(value);
    applyRatio(value);
}

void AudioOut::setPaused(bool value)
{
    paused.store(value);
    if (!stream)
        return;
    if (value)
        SDL_PauseAudioStreamDevice(stream);
    else
        SDL_ResumeAudioStreamDevice(stream);
}

void AudioOut::setVolume(float value)
{
    // Written so that a value that is no number ends up silent, not loud.
    const float clamped = value >= 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f);
    gain.store(clamped);
    if (stream)
        SDL_SetAudioStreamGain(stream, clamped);
}

void AudioOut::clear()
{
    const double base = baseRatio.load();
    ratio.store(base);
    if (!stream)
        return;
    SDL_ClearAudioStream(stream);
    SDL_SetAudioStreamFrequencyRatio(stream, static_cast<float>(base));
}

void AudioOut::bufferStatus(bool &playing, unsigned &fill, bool &low) const
{
    playing = stream != nullptr && !paused.load();
    const float q = queuedMs();
    const float target = targetMs.load();
    const float capacity = std::max(1.0f, 2.0f * target);
    const float percent = q * 100.0f / capacity;
    fill = stream ? static_cast<unsigned>(std::clamp(percent, 0.0f, 100.0f)) : 0u;
    low = q < target / 4.0f;
}

}  // namespace cx
