// 16-bit PCM WAV, 16 kHz mono, written as samples arrive.
#include "AudioFout.h"
#include "AudioSchrijver.h"
#include "Bestandsfd.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace zegwerk {

namespace {

constexpr int rate = 16000;

[[noreturn]] void faal(int fout) {
    throw AudioSysteemFout("Audiobestand schrijven mislukt: " + std::string(std::strerror(fout)));
}

// Writes the low `bytes` bytes of v, least significant first, as WAV requires. For example, 16000
// (0x3E80) becomes 80 3E 00 00.
void zetLe(uint8_t* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

class WavSchrijver final : public AudioSchrijver {
  public:
    explicit WavSchrijver(int fd) : fd_(fd) {
        // Sizes stay 0 until the file is complete, so a file cut off part-way does not claim audio it lacks.
        uint8_t kop[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
        zetLe(kop + 16, 16, 4);           // fmt chunk size
        zetLe(kop + 20, 1, 2);            // PCM
        zetLe(kop + 22, 1, 2);            // channels
        zetLe(kop + 24, rate, 4);         // sample rate
        zetLe(kop + 28, rate * 2, 4);     // byte rate
        zetLe(kop + 32, 2, 2);            // block align
        zetLe(kop + 34, 16, 2);           // bits per sample
        std::memcpy(kop + 36, "data", 4); // data size at 40 stays 0 for now
        // The descriptor is closed here because a constructor that throws never runs the
        // destructor.
        if (int fout = bestandsfd::schrijfAlles(fd_, kop, sizeof kop)) {
            bestandsfd::sluit(fd_);
            faal(fout);
        }
    }
    ~WavSchrijver() override { bestandsfd::sluit(fd_); }

    void schrijf(const float* samples, int aantal) override {
        // pcm_ is a reused scratch buffer, resized to this call's sample count.
        pcm_.resize(static_cast<size_t>(aantal));
        for (int i = 0; i < aantal; ++i) {
            float s = std::clamp(samples[i], -1.0f, 1.0f);
            pcm_[static_cast<size_t>(i)] = static_cast<int16_t>(std::lrintf(s * 32767.0f));
        }
        if (int fout = bestandsfd::schrijfAlles(fd_, pcm_.data(), pcm_.size() * sizeof(int16_t))) faal(fout);
        // Two bytes per 16-bit sample. The count is 64-bit, so very long recordings reach the size
        // check in sluit instead of wrapping.
        dataBytes_ += static_cast<uint64_t>(aantal) * 2;
    }

    void sluit() override {
        // The RIFF size field holds 36 plus the data size in 32 bits, so more data than 0xFFFFFFFF
        // - 36 bytes cannot be recorded in the header.
        if (dataBytes_ > 0xFFFFFFFFull - 36) {
            bestandsfd::sluit(fd_);
            throw AudioSysteemFout("Audiobestand schrijven mislukt: te groot voor WAV");
        }
        uint8_t maat[4];
        int fout = 0;
        zetLe(maat, static_cast<uint32_t>(36 + dataBytes_), 4);
        // pwrite fills the RIFF size at offset 4 without moving the file position. A short write
        // that leaves errno at 0 is reported as EIO.
        if (::pwrite(fd_, maat, 4, 4) != 4) fout = errno ? errno : EIO;
        zetLe(maat, static_cast<uint32_t>(dataBytes_), 4);
        // The data size at offset 40 is written only if the first patch succeeded, so the first
        // error is the one reported.
        if (!fout && ::pwrite(fd_, maat, 4, 40) != 4) fout = errno ? errno : EIO;
        // The file is closed even after a failed patch, and a patch error takes precedence over a
        // close error.
        int sluitFout = bestandsfd::sluit(fd_);
        if (fout || sluitFout) faal(fout ? fout : sluitFout);
    }

  private:
    int fd_;
    uint64_t dataBytes_ = 0;
    std::vector<int16_t> pcm_;
};

} // namespace

// The writer closes `fd` when its header write fails or when it is destroyed.
std::unique_ptr<AudioSchrijver> maakWavSchrijver(int fd) {
    return std::make_unique<WavSchrijver>(fd);
}

} // namespace zegwerk
