#include "Hulp.h"

#include "Opslag/Sleutelkluis.h"
#include "Verwerking/ChatOpschoner.h"
#include "Verwerking/KetenBouwer.h"
#include "Verwerking/TranscriptieMotoren.h"
#include "Verwerking/ZegwerkServer.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using namespace zegwerk::test;
using G = HerkenningsFout::Geval;

namespace {

// Counts what is read.
class TelKluis : public GeheugenSleutelkluis {
  public:
    using GeheugenSleutelkluis::GeheugenSleutelkluis;
    std::optional<std::string> lees(Aanbieder a) const override {
        ++lezingen;
        return GeheugenSleutelkluis::lees(a);
    }
    std::optional<std::string> leesToegang() const override {
        ++lezingen;
        return GeheugenSleutelkluis::leesToegang();
    }
    mutable int lezingen = 0;
};

TelKluis volleKluis() {
    return TelKluis({{Aanbieder::openAI, "sleutel-o"}, {Aanbieder::mistral, "sleutel-m"}}, "token");
}

ZegwerkInstellingen instellingen(Motor m, Aanbieder server = Aanbieder::mistral) {
    ZegwerkInstellingen i;
    i.motor = m;
    i.serverAanbieder = server;
    i.zetWoorden({"Zegwerk", "Eindhoven"});
    i.vervangingen["Zegwerk"] = {"zeg werk"};
    i.spraakopdrachten = false;
    i.stijlVoorbeelden = {"Groet!"};
    i.opschoonNiveau = Opschoonniveau::licht;
    return i;
}

} // namespace

TEST(KetenBouwer, Motoren) {
    auto transport = std::make_shared<NepTransport>();
    struct Geval {
        Motor motor;
        Aanbieder server;
        bool openAI; // else Mistral
        std::string sleutel, eindpunt;
        ChatOpschoner::Model model;
    };
    const std::vector<Geval> gevallen{
        {Motor::openAI, Aanbieder::mistral, true, "sleutel-o", OpenAITranscriptie::adres(),
         ChatOpschoner::Model::openAI()},
        {Motor::mistral, Aanbieder::openAI, false, "sleutel-m", MistralTranscriptie::adres(),
         ChatOpschoner::Model::mistral()},
        {Motor::zegwerk, Aanbieder::openAI, true, "token",
         ZegwerkServer::basisAdres() + "/v1/audio/transcriptions", ChatOpschoner::Model::zegwerk()},
        {Motor::zegwerk, Aanbieder::mistral, false, "token", ZegwerkServer::transcriptieAdres(),
         ChatOpschoner::Model::zegwerkMistral()},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(std::string(rauw(g.motor)) + "/" + std::string(rauw(g.server)));
        const TelKluis kluis = volleKluis();
        const ZegwerkInstellingen i = instellingen(g.motor, g.server);
        const ZegwerkKeten k = KetenBouwer::maak(i, kluis, transport);
        EXPECT_EQ(kluis.lezingen, 1);

        std::shared_ptr<HTTPTransport> motorTransport;
        if (g.openAI) {
            auto m = std::dynamic_pointer_cast<const OpenAITranscriptie>(k.transcriptie);
            ASSERT_TRUE(m);
            EXPECT_EQ(m->sleutel(), g.sleutel);
            EXPECT_EQ(m->eindpunt(), g.eindpunt);
            motorTransport = m->transport();
        } else {
            auto m = std::dynamic_pointer_cast<const MistralTranscriptie>(k.transcriptie);
            ASSERT_TRUE(m);
            EXPECT_EQ(m->sleutel(), g.sleutel);
            EXPECT_EQ(m->eindpunt(), g.eindpunt);
            motorTransport = m->transport();
        }

        auto o = std::dynamic_pointer_cast<const ChatOpschoner>(k.opschoner);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->model(), g.model);
        EXPECT_EQ(o->sleutel(), g.sleutel);
        EXPECT_EQ(o->voorbeelden(), i.stijlVoorbeelden);
        EXPECT_EQ(o->niveau(), Opschoonniveau::licht);
        EXPECT_EQ(o->transport(), motorTransport);

        if (g.motor == Motor::zegwerk) {
            auto relay = std::dynamic_pointer_cast<ZegwerkServerTransport>(motorTransport);
            ASSERT_TRUE(relay);
            EXPECT_EQ(relay->onder(), transport);
            EXPECT_EQ(relay->aanbieder(), g.server);
        } else {
            EXPECT_EQ(motorTransport, transport);
        }

        EXPECT_EQ(k.woorden, i.woorden());
        EXPECT_EQ(k.vervangingen, i.vervangingen);
        EXPECT_FALSE(k.spraakopdrachten);
        EXPECT_EQ(k.kortDictaatGrens, 8);

        // Clean-up off: no cleaner for any engine.
        ZegwerkInstellingen uit = i;
        uit.opschonen = false;
        EXPECT_EQ(KetenBouwer::maak(uit, kluis, transport).opschoner, nullptr);
    }
    EXPECT_TRUE(transport->verzoeken().empty());
}

TEST(KetenBouwer, Testmotor) {
    const TelKluis kluis;
    ZegwerkInstellingen i = instellingen(Motor::test);
    i.spraakopdrachten = true;
    const ZegwerkKeten k = KetenBouwer::maak(i, kluis, nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<const TestTranscriptie>(k.transcriptie));
    EXPECT_EQ(k.opschoner, nullptr);
    EXPECT_EQ(kluis.lezingen, 0);
    EXPECT_TRUE(k.spraakopdrachten);
    EXPECT_EQ(k.kortDictaatGrens, 8);
}

TEST(KetenBouwer, OntbrekendGeheim) {
    const TelKluis leeg;
    for (bool opschonen : {true, false}) {
        ZegwerkInstellingen i = instellingen(Motor::openAI);
        i.opschonen = opschonen;
        EXPECT_EQ(foutVan([&] { KetenBouwer::maak(i, leeg, nullptr); }),
                  HerkenningsFout::geenSleutel(Aanbieder::openAI));
        i.motor = Motor::mistral;
        EXPECT_EQ(foutVan([&] { KetenBouwer::maak(i, leeg, nullptr); }),
                  HerkenningsFout::geenSleutel(Aanbieder::mistral));
        i.motor = Motor::zegwerk;
        EXPECT_EQ(foutVan([&] { KetenBouwer::maak(i, leeg, nullptr); }), HerkenningsFout(G::geenToegang));
    }
}

TEST(KetenBouwer, ServerHaakAlleenBijDeServer) {
    auto transport = std::make_shared<NepTransport>();
    transport->zet(500, "{}");
    int gehoord = 0;
    const auto haak = [&](const HerkenningsFout&) { ++gehoord; };
    const TelKluis kluis = volleKluis();
    const Opname o = opname(testdata("sinus.m4a"), AudioFormaat::m4a);

    for (Motor m : {Motor::openAI, Motor::mistral}) {
        const ZegwerkKeten k = KetenBouwer::maak(instellingen(m), kluis, transport, haak);
        EXPECT_EQ(foutVan([&] { k.transcriptie->transcribeer(o, {}, {}); })->geval(), G::api);
        EXPECT_THROW(k.opschoner->schoonOp("hoi", {}, Stijl::neutraal, {}), HerkenningsFout);
    }
    EXPECT_EQ(gehoord, 0);

    const ZegwerkKeten k = KetenBouwer::maak(instellingen(Motor::zegwerk), kluis, transport, haak);
    EXPECT_EQ(foutVan([&] { k.transcriptie->transcribeer(o, {}, {}); }), HerkenningsFout::serverFout(500));
    EXPECT_EQ(gehoord, 1);
    const auto verzoeken = transport->verzoeken();
    EXPECT_EQ(verzoeken.back().kopregels.waarde("X-Zegwerk-Aanbieder"), "mistral");
}

// A secret stored by hand often ends in a line break ("echo tok | secret-tool store ..."). White space
// around it is never part of it; what still cannot go into a header is the secret's fault, not the
// provider's.
TEST(KetenBouwer, GeheimZonderWitruimteEnBruikbaarInEenKopregel) {
    const TelKluis kluis({{Aanbieder::openAI, " sleutel-o\n"}, {Aanbieder::mistral, "\tsleutel-m\r\n"}},
                         "token\n");
    for (Motor m : {Motor::openAI, Motor::mistral, Motor::zegwerk}) {
        const ZegwerkKeten k = KetenBouwer::maak(instellingen(m), kluis, nullptr);
        auto o = std::dynamic_pointer_cast<const ChatOpschoner>(k.opschoner);
        ASSERT_TRUE(o);
        EXPECT_TRUE(o->sleutel() == (m == Motor::openAI    ? "sleutel-o"
                                     : m == Motor::mistral ? "sleutel-m"
                                                           : "token"))
            << rauw(m);
    }

    const TelKluis kapot({{Aanbieder::openAI, "sleu\ntel"}, {Aanbieder::mistral, "sleu\x01tel"}},
                         "to\r\nken");
    EXPECT_EQ(foutVan([&] { KetenBouwer::maak(instellingen(Motor::openAI), kapot, nullptr); }),
              HerkenningsFout::api(Aanbieder::openAI, 401));
    EXPECT_EQ(foutVan([&] { KetenBouwer::maak(instellingen(Motor::mistral), kapot, nullptr); }),
              HerkenningsFout::api(Aanbieder::mistral, 401));
    EXPECT_EQ(foutVan([&] { KetenBouwer::maak(instellingen(Motor::zegwerk), kapot, nullptr); }),
              HerkenningsFout::toegangGeweigerd(401));
    // Only white space is no secret at all.
    const TelKluis wit({}, " \n");
    EXPECT_EQ(foutVan([&] { KetenBouwer::maak(instellingen(Motor::zegwerk), wit, nullptr); }),
              HerkenningsFout(G::geenToegang));
}
