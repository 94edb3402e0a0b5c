// Recording files written while recording: AAC in an m4a container, or 16-bit PCM WAV; both 16 kHz mono.
#pragma once

#include <memory>

namespace zegwerk {

class AudioSchrijver {
  public:
    virtual ~AudioSchrijver() = default;
    // Adds 16 kHz mono samples. Throws AudioSysteemFout; after a failure the file is not usable.
    virtual void schrijf(const float* samples, int aantal) = 0;
    // Writes what is still pending and completes the file; closes it in every case. Throws AudioSysteemFout.
    virtual void sluit() = 0;
};

// Both take over the open descriptor `fd` (closed by sluit() or on destruction) and throw AudioSysteemFout.
// AAC-LC at 32 kbit/s; the encoder runs as samples arrive, so closing only drains its last frames.
std::unique_ptr<AudioSchrijver> maakM4aSchrijver(int fd);
std::unique_ptr<AudioSchrijver> maakWavSchrijver(int fd);

} // namespace zegwerk
