// Converts float audio of any sample rate and channel count to 16 kHz mono float.
#pragma once

#include <memory>
#include <vector>

struct SpeexResamplerState_;

namespace zegwerk {

class Omzetter {
  public:
    static constexpr int doelRate = 16000;

    // Channels are downmixed to one at no more than unity gain, so a loud stereo input cannot clip.
    // Throws AudioSysteemFout when no converter can be made for this input.
    Omzetter(double sampleRate, int kanalen);
    ~Omzetter();
    Omzetter(const Omzetter&) = delete;
    Omzetter& operator=(const Omzetter&) = delete;

    double sampleRate() const { return sampleRate_; }
    int kanalen() const { return kanalen_; }

    // Room to reserve for the output of `frames` input frames.
    int capaciteitVoor(int frames) const;

    // Converts `frames` frames given as one array per channel and writes at most `capaciteit` samples to
    // `uit`; returns how many it wrote. Throws AudioSysteemFout.
    int zetOm(const float* const* kanalen, int frames, float* uit, int capaciteit);
    // Hands out what the resampler still holds at the end of a recording.
    int leeg(float* uit, int capaciteit);

  private:
    int verwerk(const float* mono, int frames, float* uit, int capaciteit);

    double sampleRate_;
    int kanalen_;
    SpeexResamplerState_* staat_ = nullptr;
    std::vector<float> mix_; // the downmix of one buffer
};

} // namespace zegwerk
