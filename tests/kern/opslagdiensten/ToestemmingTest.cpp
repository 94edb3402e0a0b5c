/*
 * Tests pin down how a stored cloud consent decides whether a dictation may be sent. They cover
 * mapping an engine and settings to a destination, checking a consent against a requested
 * destination, recording a new agreement, the JSON round trip and the user-facing texts. The
 * helpers build settings from the defaults and a consent with a fixed date, and
 * verwachtZelfdeUitkomst checks that nodig and controleer agree for each input form. Across the
 * cases, version 2 acts as the current consent text: version 1 counts as no consent, and akkoord
 * always writes version 2.
 */
#include "Opslag/Toestemming.h"
#include "Basis/JsonHulp.h"
#include "Opslag/BerichtCodec.h"
#include "Verwerking/HerkenningsFout.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using D = ToestemmingsDoel;

namespace {

// Starts from the standard settings and overrides only the engine, the relay provider and the
// on-device switch; by default the relay goes to Mistral and the device switch is off.
ZegwerkInstellingen metMotor(Motor m, Aanbieder server = Aanbieder::mistral, bool opToestel = false) {
    auto s = ZegwerkInstellingen::standaard();
    s.motor = m;
    s.serverAanbieder = server;
    s.opToestel = opToestel;
    return s;
}

// controleer throws exactly when nodig says the dialog is still needed.
template <class Vorm>
void verwachtZelfdeUitkomst(const std::optional<CloudToestemming>& t, const Vorm& vorm, bool nodig) {
    // nodig is checked first so a wrong answer is reported even when controleer behaves. An
    // exception of any other type escapes the catch and fails the test, and no throw at all
    // reaches ADD_FAILURE.
    EXPECT_EQ(CloudToestemming::nodig(t, vorm), nodig);
    if (nodig) {
        try {
            CloudToestemming::controleer(t, vorm);
            ADD_FAILURE() << "geen fout";
        } catch (const HerkenningsFout& f) {
            EXPECT_EQ(f, HerkenningsFout(HerkenningsFout::Geval::geenToestemming));
            EXPECT_EQ(f.code(), "geen-toestemming");
        }
    } else {
        EXPECT_NO_THROW(CloudToestemming::controleer(t, vorm));
    }
}

// The fixed Datum{1000} matches the "datum":1000 in the hand-written JSON below, so decoded text
// compares equal to these values.
CloudToestemming toestemming(int64_t versie, std::set<D> doelen) {
    return CloudToestemming{versie, Datum{1000}, doelen};
}
std::optional<CloudToestemming> geen() {
    return std::nullopt;
}

} // namespace

TEST(Toestemming, DoelenVanMotorEnInstellingen) {
    EXPECT_EQ(toestemmingsDoel(Motor::openAI), D::openAIRechtstreeks);
    EXPECT_EQ(toestemmingsDoel(Motor::mistral), D::mistralRechtstreeks);
    EXPECT_EQ(toestemmingsDoel(Motor::test), std::nullopt);
    // The engine alone cannot know the relay's provider, so it maps to openAIViaServer;
    // gekozenDoel reads serverAanbieder instead, as the next lines show.
    EXPECT_EQ(toestemmingsDoel(Motor::zegwerk), D::openAIViaServer);

    EXPECT_EQ(gekozenDoel(metMotor(Motor::zegwerk, Aanbieder::openAI)), D::openAIViaServer);
    EXPECT_EQ(gekozenDoel(metMotor(Motor::zegwerk, Aanbieder::mistral)), D::mistralViaServer);
    EXPECT_EQ(gekozenDoel(metMotor(Motor::test)), std::nullopt);

    // On the device: no destination, but the chosen one is still the relay's.
    auto telefoon = metMotor(Motor::zegwerk, Aanbieder::mistral, true);
    // With opToestel set, the settings form yields no destination, so no consent is asked, while
    // asking with the bare chosen destination still needs one.
    EXPECT_EQ(toestemmingsDoel(telefoon), std::nullopt);
    EXPECT_EQ(gekozenDoel(telefoon), D::mistralViaServer);
    verwachtZelfdeUitkomst(geen(), telefoon, false);
    verwachtZelfdeUitkomst(geen(), gekozenDoel(telefoon), true);

    // Each destination must be rebuilt from its provider plus the via-server flag, and its raw
    // text must parse back to the same value.
    for (auto d : alleToestemmingsDoelen) {
        auto a = aanbiederVan(d);
        bool via = d == D::openAIViaServer || d == D::mistralViaServer;
        EXPECT_EQ(doelVoor(a, via), d);
        EXPECT_EQ(uitRauw<D>(rauw(d)), d);
    }
    // This differs from the accepted raw form only in its first letter's case, so parsing is
    // case-sensitive.
    EXPECT_FALSE(uitRauw<D>("OpenAIViaServer"));
}

TEST(Toestemming, NodigPerVorm) {
    // Nothing stored: asked everywhere except where no destination is involved.
    verwachtZelfdeUitkomst(geen(), std::optional<D>{D::openAIRechtstreeks}, true);
    verwachtZelfdeUitkomst(geen(), std::optional<D>{}, false);
    verwachtZelfdeUitkomst(geen(), Motor::zegwerk, true);
    verwachtZelfdeUitkomst(geen(), Motor::test, false);
    verwachtZelfdeUitkomst(geen(), metMotor(Motor::mistral), true);
    verwachtZelfdeUitkomst(geen(), metMotor(Motor::test), false);

    struct Geval {
        int64_t versie;
        std::set<D> doelen;
        D gevraagd;
        bool nodig;
    };
    // Each row gives the stored version and destinations, the requested destination and whether
    // the dialog is still needed; dekt must return the opposite of nodig.
    const Geval gevallen[] = {
        {2, {D::mistralViaServer}, D::mistralViaServer, false},
        {2, {D::mistralViaServer}, D::openAIViaServer, true},
        {1, {D::mistralViaServer}, D::mistralViaServer, true}, // old text: no consent at all
        {3, {D::openAIRechtstreeks}, D::openAIRechtstreeks, false},
        {2, {}, D::openAIRechtstreeks, true},
    };
    for (const auto& g : gevallen) {
        auto t = toestemming(g.versie, g.doelen);
        SCOPED_TRACE(std::to_string(g.versie) + " " + std::string(rauw(g.gevraagd)));
        verwachtZelfdeUitkomst(t, std::optional<D>{g.gevraagd}, g.nodig);
        EXPECT_EQ(t.dekt(g.gevraagd), !g.nodig);
    }
    // The engine-only form treats the relay as OpenAI through the server.
    verwachtZelfdeUitkomst(toestemming(2, {D::mistralViaServer}), Motor::zegwerk, true);
    verwachtZelfdeUitkomst(toestemming(2, {D::mistralViaServer}), metMotor(Motor::zegwerk), false);
}

TEST(Toestemming, Akkoord) {
    auto nu = Datum{5000};
    // A current consent keeps its destinations, gains the new one and takes the new date.
    auto t = CloudToestemming::akkoord(D::mistralViaServer, toestemming(2, {D::openAIRechtstreeks}), nu);
    EXPECT_EQ(t, (CloudToestemming{2, nu, {D::openAIRechtstreeks, D::mistralViaServer}}));

    // An old consent's destinations are not carried over, and its version is not kept.
    EXPECT_EQ(CloudToestemming::akkoord(D::mistralViaServer, toestemming(1, {D::openAIRechtstreeks}), nu),
              (CloudToestemming{2, nu, {D::mistralViaServer}}));
    EXPECT_EQ(CloudToestemming::akkoord(D::openAIRechtstreeks, toestemming(7, {D::openAIRechtstreeks}), nu),
              (CloudToestemming{2, nu, {D::openAIRechtstreeks}}));
    // With no earlier consent, the result holds only the agreed destination.
    EXPECT_EQ(CloudToestemming::akkoord(D::openAIRechtstreeks, std::nullopt, nu),
              (CloudToestemming{2, nu, {D::openAIRechtstreeks}}));
}

TEST(Toestemming, Json) {
    auto t = toestemming(2, {D::openAIViaServer, D::mistralRechtstreeks});
    auto data = BerichtCodec::codeer(t);
    // ASSERT stops the test here, because decoding an empty result would make the comparison
    // meaningless.
    ASSERT_TRUE(data);
    EXPECT_EQ(BerichtCodec::decodeer<CloudToestemming>(data), t);

    // Any order, repeats collapse.
    auto los = BerichtCodec::decodeer<CloudToestemming>(
        R"({"versie":2,"datum":1000,"doelen":["openAIViaServer","mistralRechtstreeks","openAIViaServer"]})");
    EXPECT_EQ(los, t);

    // The rejected inputs are an unknown destination, a missing destination list, a version given
    // as a string, a missing version, and a date that is not a number.
    for (const char* fout : {
             R"({"versie":2,"datum":1000,"doelen":["openAIViaServer","anders"]})",
             R"({"versie":2,"datum":1000})",
             R"({"versie":"2","datum":1000,"doelen":[]})",
             R"({"datum":1000,"doelen":[]})",
             R"({"versie":2,"datum":"gisteren","doelen":[]})",
         })
        EXPECT_FALSE(BerichtCodec::decodeer<CloudToestemming>(std::string(fout))) << fout;
}

TEST(Toestemming, Teksten) {
    // Shared sentence ending, so every provider text is checked for the same purpose clause.
    const std::string slot = " om er tekst van te maken en die op te schonen.";
    auto openAI = CloudToestemming::uitleg(Aanbieder::openAI);
    EXPECT_TRUE(openAI.starts_with(
        "Zegwerk stuurt de audio en de tekst van elk dictaat naar OpenAI in de VS" + slot));
    EXPECT_NE(openAI.find("niet om hun modellen te trainen"), std::string::npos);
    EXPECT_TRUE(CloudToestemming::uitleg(Aanbieder::mistral)
                    .starts_with("Zegwerk stuurt de audio en de tekst van elk dictaat naar Mistral, via het "
                                 "EU-eindpunt van Mistral" +
                                 slot + " Mistral verwerkt dat"));

    // The test engine falls back to the OpenAI text.
    EXPECT_EQ(CloudToestemming::uitleg(metMotor(Motor::test)), openAI);
    EXPECT_EQ(CloudToestemming::uitleg(metMotor(Motor::mistral)),
              CloudToestemming::uitleg(Aanbieder::mistral));
    auto viaMistral = CloudToestemming::uitleg(metMotor(Motor::zegwerk, Aanbieder::mistral));
    EXPECT_TRUE(
        viaMistral.starts_with("Zegwerk stuurt de audio en de tekst van elk dictaat naar de Zegwerk-server "
                               "van KORBELIN, die het zonder "
                               "iets te bewaren doorstuurt naar Mistral, via het EU-eindpunt van Mistral" +
                               slot + " Mistral verwerkt"));
    auto viaOpenAI = CloudToestemming::uitleg(metMotor(Motor::zegwerk, Aanbieder::openAI));
    EXPECT_TRUE(
        viaOpenAI.starts_with("Zegwerk stuurt de audio en de tekst van elk dictaat naar de Zegwerk-server "
                              "van KORBELIN, die het zonder iets te bewaren doorstuurt naar OpenAI in de VS" +
                              slot + " Volgens hun voorwaarden"));

    // A direct engine ignores the relay provider: Motor::mistral with an OpenAI relay still names
    // Mistral.
    EXPECT_EQ(CloudToestemming::ontvanger(metMotor(Motor::mistral, Aanbieder::openAI)),
              "Naar wie: Mistral (EU)");
    EXPECT_EQ(CloudToestemming::ontvanger(metMotor(Motor::zegwerk, Aanbieder::mistral)),
              "Naar wie: Mistral (EU), via de server van Zegwerk");
    EXPECT_EQ(CloudToestemming::ontvanger(metMotor(Motor::zegwerk, Aanbieder::openAI)),
              "Naar wie: OpenAI (VS), via de server van Zegwerk");
    // The test engine's label uses the wording "in de VS" rather than the "(VS)" form.
    EXPECT_EQ(CloudToestemming::ontvanger(metMotor(Motor::test)), "Naar wie: OpenAI in de VS");
    // The texts ignore the on-device switch.
    EXPECT_EQ(CloudToestemming::ontvanger(metMotor(Motor::zegwerk, Aanbieder::mistral, true)),
              "Naar wie: Mistral (EU), via de server van Zegwerk");
}
