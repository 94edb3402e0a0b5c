#include "Hulp.h"

#include "Opslag/Sleutelkluis.h"
#include "Verwerking/ChatOpschoner.h"
#include "Verwerking/KetenBouwer.h"
#include "Verwerking/TranscriptieMotoren.h"
#include "Verwerking/ZegwerkServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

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
    // As a store on a bus that is away, or a locked one: asked, it fails with `weigering`; read, it reads
    // as none.
    std::optional<std::string> vraag(Aanbieder a) const override {
        if (!onbereikbaar) return lees(a);
        ++lezingen;
        throw weigering;
    }
    std::optional<std::string> vraagToegang() const override {
        if (!onbereikbaar) return leesToegang();
        ++lezingen;
        throw weigering;
    }
    bool onbereikbaar = false;
    SleutelkluisFout weigering = SleutelkluisFout::dienst(39);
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
              HerkenningsFout(G::toegangOnbruikbaar));
    // Only white space is no secret at all.
    const TelKluis wit({}, " \n");
    EXPECT_EQ(foutVan([&] { KetenBouwer::maak(instellingen(Motor::zegwerk), wit, nullptr); }),
              HerkenningsFout(G::geenToegang));
}

// A token no request can carry is refused before anything is built, as unusable: not as a refusal of the
// relay (nothing was sent), a network failure (a header too large for any server) or a missing token.
TEST(KetenBouwer, OnbruikbaarTokenGaatNietDeDeurUit) {
    const std::string grens(8 * 1024, 't');
    struct Geval {
        const char* naam;
        std::string token;
        bool bruikbaar;
    } gevallen[] = {
        {"8 KiB", grens, true},
        {"one byte more", grens + "t", false},
        {"10 MB", std::string(10 << 20, 't'), false},
        {"CR LF inside", "to\r\nken", false},
        {"NUL inside", std::string("to\0ken", 6), false},
        {"DEL inside", "to\x7Fken", false},
        {"not UTF-8", "to\xC3\x28ken", false},
        {"a lone continuation byte", "token\x80", false},
        {"accented, valid UTF-8", "tok\xC3\xA9n", true},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        const TelKluis kluis({}, g.token);
        const auto fout = foutVan([&] { KetenBouwer::maak(instellingen(Motor::zegwerk), kluis, nullptr); });
        if (g.bruikbaar)
            EXPECT_FALSE(fout);
        else
            EXPECT_EQ(fout, HerkenningsFout(G::toegangOnbruikbaar));
    }
    // A store that says its value is no text: unusable for the token; for a key, none as before.
    TelKluis kluis({{Aanbieder::openAI, "sleutel-o"}}, "token");
    kluis.onbereikbaar = true;
    kluis.weigering = SleutelkluisFout::onbruikbaar();
    EXPECT_EQ(foutVan([&] { KetenBouwer::maak(instellingen(Motor::zegwerk), kluis, nullptr); }),
              HerkenningsFout(G::toegangOnbruikbaar));
    EXPECT_EQ(foutVan([&] { KetenBouwer::maak(instellingen(Motor::openAI), kluis, nullptr); }),
              HerkenningsFout::geenSleutel(Aanbieder::openAI));
}

// The chain's secret read ahead while recording: the chain built at the key-up gets it without asking the
// store again, and every other question still goes to the store.
TEST(KetenBouwer, VoorgelezenGeheim) {
    const std::map<Aanbieder, std::string> sleutels{{Aanbieder::openAI, "sleutel-o"},
                                                    {Aanbieder::mistral, "sleutel-m"}};
    for (Motor m : {Motor::openAI, Motor::mistral, Motor::zegwerk, Motor::test}) {
        SCOPED_TRACE(rauw(m));
        auto kluis = std::make_shared<TelKluis>(sleutels, "token");
        KetenBouwer::VoorgelezenKluis voor(kluis, m);
        voor.leesVooruit();
        voor.leesVooruit();
        const int vooruit = m == Motor::test ? 0 : 1;
        EXPECT_EQ(kluis->lezingen, vooruit);

        const ZegwerkKeten k = KetenBouwer::maak(instellingen(m), voor, nullptr);
        EXPECT_EQ(kluis->lezingen, vooruit);
        if (m != Motor::test) {
            auto o = std::dynamic_pointer_cast<const ChatOpschoner>(k.opschoner);
            ASSERT_TRUE(o);
            EXPECT_EQ(o->sleutel(), m == Motor::openAI    ? "sleutel-o"
                                    : m == Motor::mistral ? "sleutel-m"
                                                          : "token");
        }
        // All three once more: only the one read ahead is not asked of the store.
        EXPECT_EQ(voor.lees(Aanbieder::openAI), "sleutel-o");
        EXPECT_EQ(voor.lees(Aanbieder::mistral), "sleutel-m");
        EXPECT_EQ(voor.leesToegang(), "token");
        EXPECT_EQ(kluis->lezingen, 3);
    }
}

TEST(KetenBouwer, VoorgelezenGeheimVoorafGevraagdNaSchrijvenOfOntbrekend) {
    // Asked before the read-ahead began: the asker reads, once.
    auto kluis = std::make_shared<TelKluis>(std::map<Aanbieder, std::string>{}, "oud");
    KetenBouwer::VoorgelezenKluis voor(kluis, Motor::zegwerk);
    EXPECT_EQ(voor.leesToegang(), "oud");
    voor.leesVooruit();
    EXPECT_EQ(kluis->lezingen, 1);
    // A write through it holds from then on.
    voor.bewaarToegang("nieuw");
    EXPECT_EQ(voor.leesToegang(), "nieuw");
    voor.wisToegang();
    EXPECT_EQ(voor.leesToegang(), std::nullopt);

    // A missing secret read ahead stays missing: the chain fails as it would have.
    auto leeg = std::make_shared<TelKluis>();
    KetenBouwer::VoorgelezenKluis zonder(leeg, Motor::openAI);
    zonder.leesVooruit();
    EXPECT_EQ(foutVan([&] { KetenBouwer::maak(instellingen(Motor::openAI), zonder, nullptr); }),
              HerkenningsFout::geenSleutel(Aanbieder::openAI));
    EXPECT_EQ(leeg->lezingen, 1);
}

// A store that could not be asked, or stayed locked, is told as such, never as a missing secret, whether the
// chain asks it itself or the read-ahead did; the read-ahead keeps the failure, so the chain does not wait
// for the store a second time. What the store does hold once it answers again comes through.
TEST(KetenBouwer, OnbereikbareKluisIsGeenOntbrekendGeheim) {
    for (const bool vergrendeld : {false, true})
        for (Motor m : {Motor::openAI, Motor::mistral, Motor::zegwerk}) {
            SCOPED_TRACE(std::string(rauw(m)) + (vergrendeld ? " vergrendeld" : " onbereikbaar"));
            const auto aanbieder = m == Motor::openAI    ? std::optional(Aanbieder::openAI)
                                   : m == Motor::mistral ? std::optional(Aanbieder::mistral)
                                                         : std::nullopt;
            const auto verwacht = vergrendeld ? HerkenningsFout::sleutelbosVergrendeld(aanbieder)
                                              : HerkenningsFout::sleutelbosOnbereikbaar(aanbieder);
            auto kluis = std::make_shared<TelKluis>(
                std::map<Aanbieder, std::string>{{Aanbieder::openAI, "sleutel-o"},
                                                 {Aanbieder::mistral, "sleutel-m"}},
                "token");
            kluis->onbereikbaar = true;
            if (vergrendeld) kluis->weigering = SleutelkluisFout::vergrendeld();
            EXPECT_EQ(foutVan([&] { KetenBouwer::maak(instellingen(m), *kluis, nullptr); }), verwacht);

            for (bool vooruit : {true, false}) {
                kluis->lezingen = 0;
                KetenBouwer::VoorgelezenKluis voor(kluis, m);
                if (vooruit) voor.leesVooruit();
                EXPECT_EQ(foutVan([&] { KetenBouwer::maak(instellingen(m), voor, nullptr); }), verwacht);
                EXPECT_EQ(foutVan([&] { KetenBouwer::maak(instellingen(m), voor, nullptr); }), verwacht);
                EXPECT_EQ(kluis->lezingen, 1) << vooruit;
                // Read the plain way, it is none, as reading never fails.
                EXPECT_EQ(m == Motor::zegwerk ? voor.leesToegang() : voor.lees(*verwacht.aanbieder()),
                          std::nullopt);
            }

            kluis->onbereikbaar = false;
            KetenBouwer::VoorgelezenKluis terug(kluis, m);
            terug.leesVooruit();
            EXPECT_NO_THROW(KetenBouwer::maak(instellingen(m), terug, nullptr));
        }
}

namespace {

// A store that answers the access token only when let go, and counts the questions.
class TraagKluis : public GeheugenSleutelkluis {
  public:
    using GeheugenSleutelkluis::GeheugenSleutelkluis;
    std::optional<std::string> leesToegang() const override {
        if (++lezingen == 1) binnen.set_value();
        los.wait();
        return GeheugenSleutelkluis::leesToegang();
    }
    mutable std::atomic<int> lezingen{0};
    mutable std::promise<void> binnen;
    std::promise<void> laatGaan;
    std::shared_future<void> los = laatGaan.get_future().share();
};

} // namespace

// The chain asks while the read-ahead is still in the store: it waits for that answer, no second question.
TEST(KetenBouwer, VoorgelezenGeheimWachtOpHetLezenDatAlLoopt) {
    auto kluis = std::make_shared<TraagKluis>(std::map<Aanbieder, std::string>{}, "token");
    KetenBouwer::VoorgelezenKluis voor(kluis, Motor::zegwerk);
    std::thread vooruit([&] { voor.leesVooruit(); });
    kluis->binnen.get_future().wait();
    std::optional<std::string> gelezen;
    std::thread lezer([&] { gelezen = voor.leesToegang(); });
    kluis->laatGaan.set_value();
    vooruit.join();
    lezer.join();
    EXPECT_EQ(gelezen, "token");
    EXPECT_EQ(kluis->lezingen, 1);
}

namespace {

// A store whose read of the access token hangs until the test lets it go, as one that takes the question
// and never answers and keeps no bound of its own.
class HangendeKluis : public GeheugenSleutelkluis {
  public:
    using GeheugenSleutelkluis::GeheugenSleutelkluis;
    std::optional<std::string> vraagToegang() const override {
        ++lezingen;
        los.wait();
        return GeheugenSleutelkluis::leesToegang();
    }
    std::optional<std::string> leesToegang() const override {
        return geenBijFout([&] { return vraagToegang(); });
    }
    mutable std::atomic<int> lezingen{0};
    std::promise<void> laatGaan;
    std::shared_future<void> los = laatGaan.get_future().share();
};

} // namespace

// The chain waits for a read-ahead that is still in the store no longer than its bound, and then tells a
// store that did not answer; a second question gets that at once, and the late answer changes nothing.
TEST(KetenBouwer, VoorgelezenGeheimWachtBegrensd) {
    auto kluis = std::make_shared<HangendeKluis>(std::map<Aanbieder, std::string>{}, "token");
    auto voor = std::make_shared<KetenBouwer::VoorgelezenKluis>(kluis, Motor::zegwerk,
                                                                std::chrono::milliseconds(300));
    std::thread vooruit([voor] { voor->leesVooruit(); });
    while (kluis->lezingen == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto verwacht = HerkenningsFout::sleutelbosOnbereikbaar(std::nullopt);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(foutVan([&] { KetenBouwer::maak(instellingen(Motor::zegwerk), *voor, nullptr); }), verwacht);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(300));
    EXPECT_EQ(foutVan([&] { KetenBouwer::maak(instellingen(Motor::zegwerk), *voor, nullptr); }), verwacht);
    kluis->laatGaan.set_value();
    vooruit.join();
    EXPECT_EQ(foutVan([&] { KetenBouwer::maak(instellingen(Motor::zegwerk), *voor, nullptr); }), verwacht);
    EXPECT_EQ(kluis->lezingen, 1);
}
