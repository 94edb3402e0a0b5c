/*
 * Checks audio measurement, the decisions taken when the input format changes or the microphone
 * starts, and the lookups from format and engine to file details. AudioMeting collects samples and
 * duration. When the sample rate is switched, it keeps the samples and seconds counted before the
 * switch. Its level in dB is clamped to a floor, and its equality compares every field.
 * FormaatWissel and MicrofoonStart are exercised as pure decision functions through tables of
 * cases, so each expectation can be read as one row of their rules.
 */
#include "Verwerking/AudioMeting.h"
#include "Verwerking/Opname.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zegwerk;

// One second at 16 kHz, then one second at 48 kHz. aantalSamples adds raw samples from both rates
// (16000 + 48000 = 64000), but duur gives 1 + 1 = 2 s. So the duration cannot be derived from the
// sample count and the current rate alone.
TEST(AudioMeting, DuurOverEenWisselVanSampleRate) {
    AudioMeting m(16000);
    EXPECT_EQ(m.duur(), 0);
    // An empty measurement reports the floor value rather than negative infinity.
    EXPECT_EQ(m.niveauDB(), AudioMeting::vloer);

    m.voegToe(std::vector<float>(16000, 0.f));
    m.wisselSampleRate(48000);
    m.voegToe(std::vector<float>(48000, 0.f));
    EXPECT_DOUBLE_EQ(m.duur(), 2.0);
    EXPECT_EQ(m.samplesVoorWissel, 16000);
    EXPECT_DOUBLE_EQ(m.duurVoorWissel, 1.0);
    EXPECT_EQ(m.aantalSamples, 64000);
}

// At rate 0, the 8000 samples add no time, yet the switch still records them in samplesVoorWissel.
// After switching to 16000, the 1600 new samples give 1600 / 16000 = 0.1 s.
TEST(AudioMeting, RateNulTeltGeenDuur) {
    AudioMeting m(0);
    m.voegToe(std::vector<float>(8000, 0.5f));
    EXPECT_EQ(m.duur(), 0);
    m.wisselSampleRate(16000);
    EXPECT_EQ(m.duurVoorWissel, 0);
    EXPECT_EQ(m.samplesVoorWissel, 8000);
    m.voegToe(std::vector<float>(1600, 0.5f));
    EXPECT_DOUBLE_EQ(m.duur(), 0.1);
}

// A switch to the current rate, to zero, to a negative rate or to NaN must leave every field as it
// was. This is checked through operator== against a copy taken before the loop.
TEST(AudioMeting, OngeldigeOfGelijkeRateVeranderdNiets) {
    AudioMeting m(16000);
    m.voegToe(std::vector<float>(100, 0.25f));
    const AudioMeting voor = m;
    for (double r : {16000.0, 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN()}) {
        m.wisselSampleRate(r);
        EXPECT_EQ(m, voor) << r;
    }
}

// A constant amplitude a is expected at 20·log10(a): 0.5 gives about -6.02 dB and 1 gives 0 dB.
// Silence and values far below the floor both land on -160.
TEST(AudioMeting, NiveauInDecibel) {
    struct Geval {
        std::vector<float> samples;
        double db;
    };
    const Geval gevallen[] = {
        {std::vector<float>(2048, 0.f), -160},
        {std::vector<float>(2048, 0.5f), 20 * std::log10(0.5)}, // about -6.02
        {std::vector<float>(2048, 1.f), 0},
        {{1.f, -1.f, 1.f, -1.f}, 0},             // full-scale square wave
        {std::vector<float>(2048, 1e-9f), -160}, // -180 dB, held at the floor
    };
    for (const auto& g : gevallen) {
        AudioMeting m(48000);
        // Uses the pointer-and-count overload of voegToe, where the other tests pass a vector.
        m.voegToe(g.samples.data(), g.samples.size());
        EXPECT_NEAR(m.niveauDB(), g.db, 1e-6);
    }
}

// A NaN rate makes the measurement unequal even to itself, as NaN doubles compare. Tests that copy
// a measurement and compare it need a finite rate.
TEST(AudioMeting, MetingMetNaNIsOngelijk) {
    AudioMeting a(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(a == a);
}

// The same format keeps the converter, and a change in rate or channel count renews it. A new
// format with zero channels, or no new format, finishes with a partial recording. No old format
// counts as a change. Without an active dictation the answer is geenDictaat, whatever the formats
// are.
TEST(FormaatWissel, Besluiten) {
    const InvoerFormaat mono48{48000, 1}, mono44{44100, 1}, stereo48{48000, 2}, leeg{48000, 0};
    struct Geval {
        std::optional<InvoerFormaat> oud, nieuw;
        bool actief;
        FormaatBesluit besluit;
    };
    const Geval gevallen[] = {
        {mono48, mono48, true, FormaatBesluit::ongewijzigd},
        {mono48, mono44, true, FormaatBesluit::omzetterVernieuwen},
        {mono48, stereo48, true, FormaatBesluit::omzetterVernieuwen},
        {mono48, leeg, true, FormaatBesluit::afrondenMetDeelopname},
        {mono48, std::nullopt, true, FormaatBesluit::afrondenMetDeelopname},
        {std::nullopt, mono48, true, FormaatBesluit::omzetterVernieuwen},
        {mono48, mono48, false, FormaatBesluit::geenDictaat},
        {mono48, std::nullopt, false, FormaatBesluit::geenDictaat},
        {std::nullopt, std::nullopt, false, FormaatBesluit::geenDictaat},
    };
    for (std::size_t i = 0; i < std::size(gevallen); ++i) {
        const auto& g = gevallen[i];
        EXPECT_EQ(FormaatWissel::besluit(g.oud, g.nieuw, g.actief), g.besluit) << "geval " << i;
    }
}

// overleg gives onbruikbaar when the first format is missing or has rate 0, or the second has zero
// channels. Otherwise it tells equal formats from different ones.
TEST(MicrofoonStart, OverlegEnVolgendeStap) {
    const InvoerFormaat mono48{48000, 1}, mono16{16000, 1};
    EXPECT_EQ(MicrofoonStart::overleg(mono48, mono48), InvoerOverleg::gelijk);
    EXPECT_EQ(MicrofoonStart::overleg(mono48, mono16), InvoerOverleg::verschillend);
    EXPECT_EQ(MicrofoonStart::overleg(std::nullopt, mono48), InvoerOverleg::onbruikbaar);
    EXPECT_EQ(MicrofoonStart::overleg(InvoerFormaat{0, 1}, mono48), InvoerOverleg::onbruikbaar);
    EXPECT_EQ(MicrofoonStart::overleg(mono48, InvoerFormaat{48000, 0}), InvoerOverleg::onbruikbaar);

    using MicrofoonStart::volgendeStap;
    // verschillend waits 0.25 s at 1.25 s elapsed and gives up at 1.5 s. onbruikbaar gives up even
    // with a NaN elapsed time, and gelijk continues however much time has passed.
    EXPECT_EQ(volgendeStap(InvoerOverleg::verschillend, 1.25), StartStap::wacht(0.25));
    EXPECT_EQ(volgendeStap(InvoerOverleg::verschillend, 1.5), StartStap::opgeven());
    EXPECT_EQ(volgendeStap(InvoerOverleg::onbruikbaar, std::nan("")), StartStap::opgeven());
    EXPECT_EQ(volgendeStap(InvoerOverleg::gelijk, 99), StartStap::doorgaan());
    EXPECT_NE(StartStap::wacht(0.25), StartStap::wacht(0.5));

    // A caller summing its waits from 0 waits six times, 1.5 s in all, then gives up.
    int wachten = 0;
    double verstreken = 0;
    for (auto s = volgendeStap(InvoerOverleg::verschillend, verstreken); s.soort == StartStap::Soort::wacht;
         s = volgendeStap(InvoerOverleg::verschillend, verstreken)) {
        // Elapsed time grows only by the seconds returned, so the loop ends only when volgendeStap
        // stops answering wacht.
        verstreken += s.seconden;
        ++wachten;
    }
    EXPECT_EQ(wachten, 6);
    EXPECT_DOUBLE_EQ(verstreken, 1.5);
}

// A switch counts as a start-up switch only below 0.5 s, so exactly 0.5 does not. Voice processing
// is used only when the first flag is true and the second false.
TEST(MicrofoonStart, OpstartwisselEnStemverwerking) {
    EXPECT_FALSE(MicrofoonStart::isOpstartwissel(0.5));
    EXPECT_TRUE(MicrofoonStart::isOpstartwissel(0.49));
    EXPECT_TRUE(MicrofoonStart::stemverwerkingGebruiken(true, false));
    EXPECT_FALSE(MicrofoonStart::stemverwerkingGebruiken(true, true));
    EXPECT_FALSE(MicrofoonStart::stemverwerkingGebruiken(false, false));
}

TEST(Opname, FormaatEnMotorKeuze) {
    // Format names are parsed case-sensitively: "M4A" is refused while "wav" is accepted.
    EXPECT_FALSE(uitRauw<AudioFormaat>("M4A"));
    EXPECT_EQ(uitRauw<AudioFormaat>("wav"), AudioFormaat::wav);
    EXPECT_EQ(audioFormaat::mimeType(AudioFormaat::m4a), "audio/mp4");
    EXPECT_TRUE(audioFormaat::mimeType(AudioFormaat::wav).starts_with("audio/wa"));
    EXPECT_EQ(audioFormaat::bestandsextensie(AudioFormaat::wav), "wav");

    EXPECT_EQ(motor::audioFormaat(Motor::zegwerk), AudioFormaat::m4a);
    EXPECT_EQ(motor::audioFormaat(Motor::mistral), AudioFormaat::wav);
    // The test engine maps to neither an audio format nor a provider.
    EXPECT_EQ(motor::audioFormaat(Motor::test), std::nullopt);
    EXPECT_EQ(motor::aanbieder(Motor::zegwerk), Aanbieder::openAI);
    EXPECT_EQ(motor::aanbieder(Motor::test), std::nullopt);
}
