// What every recorder shares: the running meter of a recording, the input format reduced to what we
// compare, the decision after the audio configuration changed and the rules for starting the microphone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zegwerk {

// The meter of one recording. The duration stays right when the sample rate changes part-way: the
// samples before the change are counted at the rate they came in at.
struct AudioMeting {
    double sampleRate = 0;         // Hz of the samples now being added
    int64_t aantalSamples = 0;     // all samples since the start
    double somKwadraten = 0;       // sum of the squares of all samples since the start
    double duurVoorWissel = 0;     // seconds recorded before the last rate change
    int64_t samplesVoorWissel = 0; // aantalSamples at the last rate change

    static constexpr double vloer = -160.0;

    explicit AudioMeting(double sampleRate = 0) : sampleRate(sampleRate) {}

    // Runs on the audio thread for every buffer: no allocation, one pass.
    void voegToe(const float* samples, std::size_t aantal);
    void voegToe(const std::vector<float>& samples) { voegToe(samples.data(), samples.size()); }

    void wisselSampleRate(double naar);

    double duur() const;
    // Mean-square power of everything added, in dB, never below `vloer`.
    double niveauDB() const;

    friend bool operator==(const AudioMeting&, const AudioMeting&) = default;
};

struct InvoerFormaat {
    double sampleRate = 0;
    int kanalen = 0;

    bool bruikbaar() const { return kanalen > 0 && sampleRate > 0; }
    friend bool operator==(const InvoerFormaat&, const InvoerFormaat&) = default;
};

enum class FormaatBesluit {
    geenDictaat,           // nothing runs: nothing to decide
    ongewijzigd,           // same format: carry on
    omzetterVernieuwen,    // other format: rebuild the converter and carry on
    afrondenMetDeelopname, // no usable input left: finish with what was recorded
};

enum class InvoerOverleg { gelijk, verschillend, onbruikbaar };

struct StartStap {
    enum class Soort { wacht, doorgaan, opgeven };
    Soort soort = Soort::doorgaan;
    double seconden = 0; // only for `wacht`

    static StartStap wacht(double seconden) { return {Soort::wacht, seconden}; }
    static StartStap doorgaan() { return {Soort::doorgaan, 0}; }
    static StartStap opgeven() { return {Soort::opgeven, 0}; }

    friend bool operator==(const StartStap& a, const StartStap& b) {
        return a.soort == b.soort && (a.soort != Soort::wacht || a.seconden == b.seconden);
    }
};

namespace FormaatWissel {
FormaatBesluit besluit(const std::optional<InvoerFormaat>& oud, const std::optional<InvoerFormaat>& nieuw,
                       bool dictaatActief);
}

namespace MicrofoonStart {
inline constexpr double maximaleWacht = 1.5;
inline constexpr double wachtStap = 0.25;
// A configuration change before this much audio is part of starting the microphone.
inline constexpr double opstartAudioGrens = 0.5;

InvoerOverleg overleg(const std::optional<InvoerFormaat>& hardware,
                      const std::optional<InvoerFormaat>& engine);
// `verstreken` is the sum of the waits so far, not wall-clock time.
StartStap volgendeStap(InvoerOverleg overleg, double verstreken);
bool isOpstartwissel(double opgenomenDuur);
// Voice processing over Bluetooth makes the headset drop to its call profile, so it is never used there.
bool stemverwerkingGebruiken(bool gevraagd, bool bluetoothInvoer);
} // namespace MicrofoonStart

} // namespace zegwerk
