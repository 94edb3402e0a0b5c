// Shared pieces of the recorder tests: a stand-in audio engine the test drives by hand, a decoder that
// reads a recording back through FFmpeg, and signal makers.
#pragma once

#include "AudioEngine.h"
#include "AudioFout.h"

#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zegwerk::test {

// State of the stand-in engine; the test keeps a share of it because the recorder owns the engine.
struct NepStaat {
    std::optional<InvoerFormaat> hardware = InvoerFormaat{48000, 2};
    std::optional<InvoerFormaat> uitvoer = InvoerFormaat{48000, 2};
    // Each test of the formats first takes the next pair from here, when there is one.
    std::deque<std::pair<std::optional<InvoerFormaat>, std::optional<InvoerFormaat>>> reeks;
    int formaatTests = 0;
    bool stemverwerking = false;
    bool stemverwerkingKan = true;
    int startFouten = 0; // this many next starts fail
    int starts = 0;
    int resets = 0;
    bool loopt = false;
    bool bluetooth = false;
    AudioEngine::TapBlok tap;
    std::optional<InvoerFormaat> tapFormaat;
    std::function<void()> opWijziging;
};

class NepEngine final : public AudioEngine {
  public:
    explicit NepEngine(std::shared_ptr<NepStaat> s) : s_(std::move(s)) {}

    std::optional<InvoerFormaat> hardwareFormaat() override { return s_->hardware; }
    std::optional<InvoerFormaat> uitvoerFormaat() override {
        ++s_->formaatTests;
        if (!s_->reeks.empty()) {
            std::tie(s_->hardware, s_->uitvoer) = s_->reeks.front();
            s_->reeks.pop_front();
        }
        return s_->uitvoer;
    }
    bool stemverwerking() const override { return s_->stemverwerking; }
    void zetStemverwerking(bool aan) override {
        if (!s_->stemverwerkingKan) throw AudioSysteemFout("geen stemverwerking");
        s_->stemverwerking = aan;
    }
    void installeerTap(int, InvoerFormaat formaat, TapBlok blok) override {
        s_->tap = std::move(blok);
        s_->tapFormaat = formaat;
    }
    void verwijderTap() override {
        s_->tap = nullptr;
        s_->tapFormaat.reset();
    }
    void bereidVoor() override {}
    void start() override {
        ++s_->starts;
        if (s_->startFouten > 0) {
            --s_->startFouten;
            throw AudioSysteemFout("start mislukt");
        }
        s_->loopt = true;
    }
    void stop() override { s_->loopt = false; }
    bool isRunning() const override { return s_->loopt; }
    void reset() override { ++s_->resets; }
    void zetOpConfiguratieWijziging(std::function<void()> blok) override {
        s_->opWijziging = std::move(blok);
    }
    bool invoerIsBluetooth() override { return s_->bluetooth; }

  private:
    std::shared_ptr<NepStaat> s_;
};

// Hands `frames` frames made by `signaal(kanaal, index)` to the tap, as the engine would.
inline void lever(NepStaat& s, double rate, int kanalen, int frames,
                  const std::function<float(int, long)>& signaal, long begin = 0) {
    std::vector<std::vector<float>> data(static_cast<size_t>(kanalen),
                                         std::vector<float>(static_cast<size_t>(frames)));
    std::vector<const float*> ptrs;
    for (int c = 0; c < kanalen; ++c) {
        for (int i = 0; i < frames; ++i)
            data[static_cast<size_t>(c)][static_cast<size_t>(i)] = signaal(c, begin + i);
        ptrs.push_back(data[static_cast<size_t>(c)].data());
    }
    if (s.tap) s.tap(TapBuffer{rate, kanalen, frames, ptrs.data()});
}

// Hands `seconden` of audio in buffers of 2048 frames.
inline void leverSeconden(NepStaat& s, double rate, int kanalen, double seconden,
                          const std::function<float(int, long)>& signaal) {
    const long totaal = std::lround(seconden * rate);
    for (long begin = 0; begin < totaal; begin += 2048)
        lever(s, rate, kanalen, static_cast<int>(std::min<long>(2048, totaal - begin)), signaal, begin);
}

inline std::function<float(int, long)> sinus(double hz, double rate, float amplitude) {
    return [=](int, long i) {
        return amplitude * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    };
}

// A recording read back: what the container says and every sample decoded (first channel).
struct Gedecodeerd {
    std::string codec;
    int profiel = -1; // the codec's profile as the container states it
    int sampleRate = 0;
    int kanalen = 0;
    int64_t bitRate = 0;
    double duur = 0; // as the container states it
    std::vector<float> samples;
    // The decoder also hands out the padding of the last AAC frame (up to 1024 samples).
    double gedecodeerdeDuur() const {
        return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0;
    }
    double rms(size_t van = 0, size_t tot = SIZE_MAX) const {
        tot = std::min(tot, samples.size());
        double som = 0;
        for (size_t i = van; i < tot; ++i)
            som += double(samples[i]) * samples[i];
        return tot > van ? std::sqrt(som / double(tot - van)) : 0;
    }
};

// Throws std::runtime_error when the file does not decode.
Gedecodeerd decodeer(const std::filesystem::path& pad);

// Frequency estimated from rising zero crossings.
double frequentie(const std::vector<float>& s, int sampleRate, size_t van = 0);

// The median of the frequencies of windows of a quarter second in [van, tot): a glitch of the sound
// server in one window does not move it.
double mediaanFrequentie(const std::vector<float>& s, int sampleRate, size_t van, size_t tot);

// A private folder for one test, removed afterwards.
class TijdelijkeMap {
  public:
    TijdelijkeMap();
    ~TijdelijkeMap();
    const std::filesystem::path& pad() const { return pad_; }
    std::vector<std::filesystem::path> bestanden() const;

  private:
    std::filesystem::path pad_;
};

} // namespace zegwerk::test
