/*
 * Checks how stored settings map to the engine picker. It tests which choice, service and
 * recording format follow from an engine, the on-device switch and the server service. It also
 * tests that applying a choice writes back only the engine and the switch, that raw names
 * round-trip exactly, and that each choice has picker texts and scores in range. Every case starts
 * from the defaults through one helper, so it differs from them only in the fields it names.
 */
#include "Telefoon/EngineKeuze.h"

#include <gtest/gtest.h>

using namespace zegwerk;

namespace {

// Overrides only the engine, the on-device switch and the server service. The server service
// defaults to mistral, so callers that do not care about it need not pass it.
ZegwerkInstellingen met(Motor m, bool opToestel, Aanbieder server = Aanbieder::mistral) {
    auto s = ZegwerkInstellingen::standaard();
    s.motor = m;
    s.opToestel = opToestel;
    s.serverAanbieder = server;
    return s;
}

} // namespace

// Each row is one settings combination and the three results expected from it. A nullopt service
// or format means that function gives no value, as for the test engine off the phone.
TEST(EngineKeuze, RecordsGiveChoiceServiceAndFormat) {
    struct Geval {
        Motor motor;
        bool opToestel;
        Aanbieder server;
        EngineKeuze keuze;
        std::optional<Aanbieder> dienst;
        std::optional<AudioFormaat> formaat;
    };
    // The two zegwerk rows differ only in the server service, and the expected service follows it
    // while the format stays m4a. So for the relay the service comes from serverAanbieder, not
    // from the engine.
    const Geval gevallen[] = {
        {Motor::openAI, false, Aanbieder::mistral, EngineKeuze::wereldwijd, Aanbieder::openAI,
         AudioFormaat::m4a},
        {Motor::mistral, false, Aanbieder::openAI, EngineKeuze::europa, Aanbieder::mistral,
         AudioFormaat::wav},
        {Motor::zegwerk, false, Aanbieder::openAI, EngineKeuze::uitnodiging, Aanbieder::openAI,
         AudioFormaat::m4a},
        {Motor::zegwerk, false, Aanbieder::mistral, EngineKeuze::uitnodiging, Aanbieder::mistral,
         AudioFormaat::m4a},
        {Motor::test, false, Aanbieder::mistral, EngineKeuze::test, std::nullopt, std::nullopt},
        // The on-device switch wins over every engine.
        {Motor::mistral, true, Aanbieder::mistral, EngineKeuze::opToestel, std::nullopt, AudioFormaat::wav},
        {Motor::zegwerk, true, Aanbieder::openAI, EngineKeuze::opToestel, std::nullopt, AudioFormaat::wav},
        {Motor::test, true, Aanbieder::mistral, EngineKeuze::opToestel, std::nullopt, AudioFormaat::wav},
    };
    for (const auto& g : gevallen) {
        // The trace names the engine and marks on-device rows, so a failing row can be told apart
        // from its off-device twin.
        SCOPED_TRACE(std::string(rauw(g.motor)) + (g.opToestel ? " op toestel" : ""));
        auto s = met(g.motor, g.opToestel, g.server);
        EXPECT_EQ(engineKeuze::van(s), g.keuze);
        EXPECT_EQ(dienst(s), g.dienst);
        EXPECT_EQ(opnameFormaat(s), g.formaat);
    }
}

// Walks every starting engine, both switch positions and every choice, so each transition is
// checked. Reading the choice back must give the one just applied.
TEST(EngineKeuze, ApplyingWritesOnlyEngineAndSwitch) {
    for (auto begin : alleMotoren) {
        for (bool aan : {false, true}) {
            for (auto k : alleEngineKeuzes) {
                auto s = met(begin, aan, Aanbieder::openAI);
                // Fixed to known values so that any write to them by pasToe shows up as a
                // difference from the copy taken next.
                s.opschonen = false;
                s.automatischOffline = false;
                auto verwacht = s;
                engineKeuze::pasToe(k, s);
                EXPECT_EQ(engineKeuze::van(s), k) << rauw(k);
                // Everything but the two written fields stays.
                verwacht.motor = s.motor;
                verwacht.opToestel = s.opToestel;
                EXPECT_EQ(s, verwacht) << rauw(k);
            }
        }
    }

    // From the test engine, choosing on-device only flips the switch and keeps the engine. Going
    // worldwide then clears the switch and sets the engine to openAI.
    auto s = met(Motor::test, false);
    engineKeuze::pasToe(EngineKeuze::opToestel, s);
    EXPECT_TRUE(s.opToestel);
    EXPECT_EQ(s.motor, Motor::test);
    EXPECT_FALSE(dienst(s));
    engineKeuze::pasToe(EngineKeuze::wereldwijd, s);
    EXPECT_FALSE(s.opToestel);
    EXPECT_EQ(s.motor, Motor::openAI);

    // The invitation choice turns the switch off and sets the zegwerk engine, but leaves the
    // server service at openAI.
    s = met(Motor::openAI, true, Aanbieder::openAI);
    engineKeuze::pasToe(EngineKeuze::uitnodiging, s);
    EXPECT_FALSE(s.opToestel);
    EXPECT_EQ(s.motor, Motor::zegwerk);
    EXPECT_EQ(s.serverAanbieder, Aanbieder::openAI);
}

// Parsing is case-sensitive and accepts only a choice's own raw name: a capitalised variant and an
// engine name are both rejected.
TEST(EngineKeuze, RawValuesAreExact) {
    EXPECT_FALSE(uitRauw<EngineKeuze>("Wereldwijd"));
    EXPECT_FALSE(uitRauw<EngineKeuze>("zegwerk"));
    EXPECT_EQ(uitRauw<EngineKeuze>("opToestel"), EngineKeuze::opToestel);
    for (auto k : alleEngineKeuzes)
        EXPECT_EQ(uitRauw<EngineKeuze>(rauw(k)), k);
}

// Fixes the exact texts for some choices. For the rest it requires a non-empty name and line, and
// scores from 1 to Score::maximum, each with a label. The test choice alone has no indicators.
TEST(EngineKeuze, PickerTextsAndScores) {
    // The relay's line names Mistral whatever service the relay uses.
    EXPECT_EQ(engineKeuze::dienstNaam(EngineKeuze::uitnodiging), "Via de Zegwerk-server naar Mistral (EU)");
    EXPECT_EQ(engineKeuze::naam(EngineKeuze::europa), "EU-modus");
    EXPECT_EQ(EngineIndicatoren::voetnoot(), "Gebaseerd op onze eerste tests; we meten dit verder.");
    EXPECT_FALSE(engineKeuze::indicatoren(EngineKeuze::test));
    for (auto k : alleEngineKeuzes) {
        EXPECT_FALSE(engineKeuze::naam(k).empty());
        EXPECT_FALSE(engineKeuze::regel(k).empty());
        if (k == EngineKeuze::test) continue;
        auto i = engineKeuze::indicatoren(k);
        ASSERT_TRUE(i) << rauw(k);
        for (const auto& sc : {i->kwaliteit, i->snelheid, i->privacy}) {
            EXPECT_GE(sc.waarde, 1);
            EXPECT_LE(sc.waarde, EngineIndicatoren::Score::maximum);
            EXPECT_FALSE(sc.label.empty());
        }
    }
    EXPECT_EQ(engineKeuze::indicatoren(EngineKeuze::opToestel)->privacy,
              (EngineIndicatoren::Score{3, "Verlaat je iPhone niet"}));
}
