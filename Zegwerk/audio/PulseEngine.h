// The audio engine over the PulseAudio sound server (or PipeWire's PulseAudio service). The tap runs on
// the client library's own thread.
#pragma once

#include "AudioEngine.h"
#include "Ruisonderdrukker.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pa_context;
struct pa_stream;

namespace zegwerk {

class PulseLus;

class PulseEngine final : public AudioEngine {
  public:
    // The longest any one call to the sound server is waited for.
    static constexpr std::chrono::milliseconds wachttijd{1000};

    PulseEngine();
    ~PulseEngine() override;
    PulseEngine(const PulseEngine&) = delete;
    PulseEngine& operator=(const PulseEngine&) = delete;

    std::optional<InvoerFormaat> hardwareFormaat() override;
    std::optional<InvoerFormaat> uitvoerFormaat() override;
    bool stemverwerking() const override { return stemverwerking_; }
    void zetStemverwerking(bool aan) override;
    void installeerTap(int bufferFrames, InvoerFormaat formaat, TapBlok blok) override;
    void verwijderTap() override;
    void bereidVoor() override {}
    void start() override;
    void stop() override;
    void haalIn() override;
    bool isRunning() const override { return loopt_; }
    void reset() override;
    void zetOpConfiguratieWijziging(std::function<void()> blok) override;
    bool invoerIsBluetooth() override;
    // How often the loop woke for the server (for tests).
    long wekkingen() const;

    struct Bron {
        std::string naam;
        uint32_t index = 0;
        InvoerFormaat formaat;
        std::string poort;
        bool bluetooth = false;
    };

  private:
    bool verbind();
    void serverHangt();
    std::optional<Bron> standaardBron();
    void stopIntern(bool melden);
    void ruimStroomOp();
    void ontvang(const float* data, int frames);
    void lever();
    void bronGewijzigd(const Bron& nu);

    friend struct PulseTerugroep;

    std::unique_ptr<PulseLus> lus_;
    pa_context* ctx_ = nullptr;
    pa_stream* stroom_ = nullptr;
    std::atomic<bool> loopt_{false};
    std::atomic<bool> stemverwerking_{false};
    std::chrono::steady_clock::time_point geenServerTot_{};

    // Everything below is touched under the client library's lock.
    TapBlok tap_;
    InvoerFormaat tapFormaat_;
    int tapFrames_ = 2048;
    std::function<void()> opWijziging_;
    Bron bron_; // the source the stream records from
    std::unique_ptr<Ruisonderdrukker> ruis_;
    InvoerFormaat stroomFormaat_;
    int stroomFrames_ = 2048;
    std::vector<std::vector<float>> verzamel_;
    std::vector<const float*> kanaalPtrs_;
    int verzameld_ = 0;
};

} // namespace zegwerk
