// Noise suppression of a mono input with the Speex preprocessor.
#pragma once

#include <cstdint>
#include <vector>

struct SpeexPreprocessState_;

namespace zegwerk {

class Ruisonderdrukker {
  public:
    // Works on blocks of at most 20 ms that divide `bufferFrames`. Throws AudioSysteemFout when the
    // preprocessor cannot run at this rate.
    Ruisonderdrukker(int sampleRate, int bufferFrames);
    ~Ruisonderdrukker();
    Ruisonderdrukker(const Ruisonderdrukker&) = delete;
    Ruisonderdrukker& operator=(const Ruisonderdrukker&) = delete;

    // Cleans `aantal` samples in place; a tail shorter than one block is left as it is.
    void verwerk(float* samples, int aantal);

    int blok() const { return blok_; }

  private:
    int blok_;
    SpeexPreprocessState_* staat_ = nullptr;
    std::vector<int16_t> pcm_;
};

} // namespace zegwerk
