// The microphone recorder behind the controller's ports: the sweep of leftover recordings, and one
// recorder per dictation.
#pragma once

#include "AudioFout.h"
#include "AudioOpnemer.h"
#include "Regelaar/Poorten.h"

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace zegwerk::app {

// Forwards each call of the controller's Opnemer port to one AudioOpnemer. Duration and level are
// read under the recorder's own lock `slot`, unlike the other calls.
class AudioDictaatOpnemer final : public Opnemer {
  public:
    AudioDictaatOpnemer() = default;
    explicit AudioDictaatOpnemer(AudioOpnemer::Omgeving omgeving) : a_(std::move(omgeving)) {}

    void zetGevraagdeRuisonderdrukking(bool gevraagd, bool overgeslagenBluetooth) override {
        a_.gevraagdeRuisonderdrukking = gevraagd;
        a_.ruisonderdrukkingOvergeslagenBluetooth = overgeslagenBluetooth;
    }
    bool invoerIsBluetooth() override { return a_.invoerIsBluetooth(); }
    void start(bool ruisonderdrukking) override { a_.start(ruisonderdrukking); }
    // The engine is stopped first and its tap removed after.
    void stopEngine() override {
        a_.engine().stop();
        a_.engine().verwijderTap();
    }
    bool ruisonderdrukkingActief() const override { return a_.ruisonderdrukkingActief; }
    // A missing helper program reaches the controller as an incomplete installation, with the same
    // message.
    void begin(std::optional<AudioFormaat> formaat) override {
        try {
            a_.begin(formaat);
        } catch (const OntbrekendHulpprogramma& e) {
            throw OnvolledigeInstallatie(e.what());
        }
    }
    // Only the recording and the error of the recorder's result are handed on.
    Afronding rondAf() override {
        auto r = a_.rondAf();
        return Afronding{std::move(r.opname), r.fout};
    }
    void annuleer() override { a_.annuleer(); }
    bool engineLoopt() override { return a_.engine().isRunning(); }
    double opgenomenDuur() override {
        std::lock_guard vast(a_.slot);
        // Before any measurement exists the duration reads as 0.0.
        return a_.meting ? a_.meting->duur() : 0.0;
    }
    FormaatBesluit herstartNaWijziging() override { return a_.herstartNaWijziging(); }
    double niveau() override {
        std::lock_guard vast(a_.slot);
        return a_.niveau;
    }
    void zetOpConfiguratieWijziging(std::function<void()> blok) override {
        a_.opConfiguratieWijziging = std::move(blok);
    }
    void zetOpSchrijfFout(std::function<void()> blok) override { a_.opSchrijfFout = std::move(blok); }

  private:
    AudioOpnemer a_;
};

class AudioOpnemers : public Opnemers {
  public:
    // The sweep is static on AudioOpnemer, so it needs no recorder.
    std::vector<Datum> ruimOudeOpnamesOp() override { return AudioOpnemer::ruimOudeOpnamesOp(); }
    // Each dictation gets a fresh recorder, built by the default constructor and so without an
    // Omgeving.
    std::unique_ptr<Opnemer> maak() override { return std::make_unique<AudioDictaatOpnemer>(); }
};

} // namespace zegwerk::app
