/*
 * Implements the running recording meter and the stateless decisions around it. `voegToe` adds
 * samples in one pass and `wisselSampleRate` must be called before the first samples at a new
 * rate, so `duur` counts each stretch at its own rate. The format, negotiation and start functions
 * look only at their arguments and hold no state.
 */
#include "Verwerking/AudioMeting.h"

#include <algorithm>
#include <cmath>

namespace zegwerk {

void AudioMeting::voegToe(const float* samples, std::size_t aantal) {
    double som = 0;
    for (std::size_t i = 0; i < aantal; ++i) {
        double s = samples[i];
        som += s * s;
    }
    somKwadraten += som;
    aantalSamples += static_cast<int64_t>(aantal);
}

void AudioMeting::wisselSampleRate(double naar) {
    // Zero, negative or NaN rates fail the `> 0` test and are ignored, as is a switch to the
    // current rate.
    if (!(naar > 0) || naar == sampleRate) return;
    // At rate 0 the samples since the last change had no duration to count.
    if (sampleRate > 0) duurVoorWissel += static_cast<double>(aantalSamples - samplesVoorWissel) / sampleRate;
    samplesVoorWissel = aantalSamples;
    sampleRate = naar;
}

double AudioMeting::duur() const {
    if (sampleRate > 0)
        return static_cast<double>(aantalSamples - samplesVoorWissel) / sampleRate + duurVoorWissel;
    return duurVoorWissel;
}

double AudioMeting::niveauDB() const {
    // Samples of ±1 give a mean square of 1, which is 0 dB; no samples, or silence, give `vloer`
    // (-160 dB).
    if (aantalSamples < 1 || !(somKwadraten > 0)) return vloer;
    return std::max(10.0 * std::log10(somKwadraten / static_cast<double>(aantalSamples)), vloer);
}

FormaatBesluit FormaatWissel::besluit(const std::optional<InvoerFormaat>& oud,
                                      const std::optional<InvoerFormaat>& nieuw, bool dictaatActief) {
    // The checks run in order: no dictation, then unusable new input, then an identical rate and
    // channel count. A missing old format is treated as a change.
    if (!dictaatActief) return FormaatBesluit::geenDictaat;
    if (!nieuw || !nieuw->bruikbaar()) return FormaatBesluit::afrondenMetDeelopname;
    if (oud && oud->sampleRate == nieuw->sampleRate && oud->kanalen == nieuw->kanalen)
        return FormaatBesluit::ongewijzigd;
    return FormaatBesluit::omzetterVernieuwen;
}

InvoerOverleg MicrofoonStart::overleg(const std::optional<InvoerFormaat>& hardware,
                                      const std::optional<InvoerFormaat>& engine) {
    // Unusable input on either side stops the negotiation, whatever the other side reports.
    if (!hardware || !hardware->bruikbaar()) return InvoerOverleg::onbruikbaar;
    if (!engine || !engine->bruikbaar()) return InvoerOverleg::onbruikbaar;
    if (hardware->sampleRate == engine->sampleRate && hardware->kanalen == engine->kanalen)
        return InvoerOverleg::gelijk;
    return InvoerOverleg::verschillend;
}

StartStap MicrofoonStart::volgendeStap(InvoerOverleg overleg, double verstreken) {
    // Only matching formats continue; both a different and an unusable format wait in steps of
    // 0.25 s until the total would pass 1.5 s. From 1.25 one more wait is allowed, from 1.5 it is
    // refused, and NaN gives up at once.
    if (overleg == InvoerOverleg::gelijk) return StartStap::doorgaan();
    // The tolerance keeps the sixth wait (1.25 + 0.25) from being refused by rounding.
    if (std::isnan(verstreken) || verstreken + wachtStap > maximaleWacht + 0.0001)
        return StartStap::opgeven();
    return StartStap::wacht(wachtStap);
}

bool MicrofoonStart::isOpstartwissel(double opgenomenDuur) {
    // Strictly below 0.5 s of audio, so a change at exactly 0.5 s is a normal one.
    return opgenomenDuur < opstartAudioGrens;
}

bool MicrofoonStart::stemverwerkingGebruiken(bool gevraagd, bool bluetoothInvoer) {
    return gevraagd && !bluetoothInvoer;
}

} // namespace zegwerk
