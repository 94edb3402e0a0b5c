// Processing and delivery of a finished recording: the chain on its own thread, the consent check before
// sending, the diagnosis, the log lines, the paste decision and its outcomes, and the file deleted in
// every case.
#include "Verwerking/KetenBouwer.h"
#include "regelaar/DictaatOpzet.h"

#include <gmock/gmock.h>

#include <atomic>
#include <future>
#include <latch>

using namespace zegwerk;
using namespace zegwerk::app;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Bron = Regelaar::Bron;
using Melding = Regelaar::Melding;

namespace {

constexpr const char* dictaat = "Geheime zin van Korbelin";

} // namespace

class Verwerking : public DictaatTest {
  protected:
    void SetUp() override {
        DictaatTest::SetUp();
        spraak->antwoord = [](const Opname&, std::stop_token) { return std::string(dictaat); };
    }

    // One dictation by the hold key, stopped after `duur` seconds of audio and processed to the end.
    Regelaar& dicteer(double duur = 2.0) {
        if (!regelaar) klaarVoorDictaat();
        auto& r = *regelaar;
        opnemers.instellen = [this, duur](nep::NepOpnemerStaat& s) {
            s.map = map;
            s.duur = duur;
        };
        r.verwerkHoudActie(HoudActie::begin);
        EXPECT_EQ(r.toestand(), Regelaar::Toestand::neemtOp);
        r.verwerkHoudActie(HoudActie::einde);
        EXPECT_TRUE(wachtTotKlaar());
        return r;
    }

    void verwachtGeenDictaatInLog() const {
        for (const auto& t : logboekTeksten())
            EXPECT_THAT(t, Not(HasSubstr("Korbelin")));
        for (const auto& t : systeemLog->regels)
            EXPECT_THAT(t, Not(HasSubstr("Korbelin")));
    }
};

TEST_F(Verwerking, GeslaagdWordtGeplaktEnGelogd) {
    auto& r = dicteer();
    EXPECT_THAT(plakker.geplakt, ElementsAre(dictaat));
    EXPECT_THAT(plakker.herstel, ElementsAre(true));
    EXPECT_EQ(r.toestand(), Regelaar::Toestand::klaar);
    ASSERT_TRUE(r.laatsteDictaat());
    EXPECT_EQ(r.laatsteDictaat()->tekst, dictaat);
    EXPECT_EQ(r.laatsteDictaat()->ruw, dictaat);

    auto diagnose = opslag.laatsteDiagnose();
    ASSERT_TRUE(diagnose);
    EXPECT_FALSE(diagnose->foutcode);
    EXPECT_EQ(diagnose->verwerkingsMs, 0); // the virtual clock stood still

    const auto regels = logboekTeksten();
    EXPECT_THAT(regels, Contains("Opname 2,0 s, 0 kB"));
    EXPECT_THAT(regels, Contains(::testing::StartsWith("Tijden: opname 2,0 s")));
    EXPECT_THAT(regels, Contains("Resultaat klaar: 24 tekens ruw, 24 tekens klaar"));
    EXPECT_EQ(regels.back(), "Ctrl+V verstuurd");
    EXPECT_EQ(bestandenInMap(), 0u);
    EXPECT_GE(indicator->verborgen, 1);
    EXPECT_THAT(notificaties.getoond, IsEmpty());
    verwachtGeenDictaatInLog();
}

TEST_F(Verwerking, DeLogregelNoemtDePlaktoetsVanHetVenster) {
    // A terminal pastes with Ctrl+Shift+V; the line says which chord went out.
    klaarVoorDictaat();
    plakker.doel->bundleId = "Gnome-terminal";
    dicteer();
    EXPECT_EQ(logboekTeksten().back(), "Ctrl+Shift+V verstuurd");
}

TEST_F(Verwerking, GrootteregelLaatDeRestWeg) {
    opnemers.instellen = [this](nep::NepOpnemerStaat& s) {
        s.map = map;
        s.duur = 12.34;
        s.bestandGrootte = 200000;
    };
    auto& r = klaarVoorDictaat();
    r.wisselDictaat();
    // Twelve seconds of audio, as the meter counts it.
    opnemers.laatste().duur = 12.34;
    r.wisselDictaat();
    ASSERT_TRUE(wachtTotKlaar());
    EXPECT_THAT(logboekTeksten(), Contains("Opname 12,3 s, 195 kB"));
}

TEST_F(Verwerking, VerwerkingstijdVolgtNietDeWandklok) {
    // The wall clock is set an hour forward while the text is processed; the duration does not see it.
    spraak->antwoord = [this](const Opname&, std::stop_token) {
        klok.wandklokSprong = 3600;
        return std::string(dictaat);
    };
    dicteer();
    auto diagnose = opslag.laatsteDiagnose();
    ASSERT_TRUE(diagnose);
    EXPECT_EQ(diagnose->verwerkingsMs, 0);
}

TEST_F(Verwerking, ZonderKlembordHerstelBlijftDeTekstStaan) {
    auto& r = klaarVoorDictaat();
    r.zetKlembordHerstellen(false);
    dicteer();
    EXPECT_THAT(plakker.herstel, ElementsAre(false));
    EXPECT_EQ(logboekTeksten().back(), "Ctrl+V verstuurd, tekst blijft op het klembord");
}

TEST(PlakVeld, EenOngelezenVeldVergelijktAlleenHetVenster) {
    const FocusVeld gelezen{.venster = 7, .bus = ":1.5", .pad = "/org/a11y/atspi/accessible/12"};
    const FocusVeld ander{.venster = 7, .bus = ":1.5", .pad = "/org/a11y/atspi/accessible/13"};
    const FocusVeld ongelezen{.venster = 7};
    const FocusVeld anderVenster{.venster = 8};
    EXPECT_EQ(gelezen, gelezen);
    EXPECT_NE(gelezen, ander);
    // One end timed out: no switch of field.
    EXPECT_EQ(gelezen, ongelezen);
    EXPECT_EQ(ongelezen, ander);
    EXPECT_NE(ongelezen, anderVenster);
    FocusVeld zelfdeObjectAnderVenster = gelezen;
    zelfdeObjectAnderVenster.venster = 8;
    EXPECT_NE(gelezen, zelfdeObjectAnderVenster);
}

// The focused window as the desktop names it at the start and at delivery. Where it names none at
// either moment there is nothing to compare and the text is pasted; named at one moment only, or
// another window, the text stays on the clipboard and the user hears why.
TEST_F(Verwerking, LeveringNaarWatHetBureaubladOverDeFocusZegt) {
    const std::string wissel =
        "Je wisselde van app of veld tijdens het verwerken. Plak met Ctrl+V waar je wilt.";
    const std::string onzichtbaar =
        "Zegwerk kon niet zien welk veld de focus had. Plak met Ctrl+V waar je wilt.";
    struct Geval {
        const char* naam;
        std::optional<DesktopPlakDoel> start, nu;
        bool geplakt;
        std::string logregel;
        std::optional<std::string> notificatie;
    };
    const std::vector<Geval> gevallen{
        {"nergens genoemd", std::nullopt, std::nullopt, true, "Ctrl+V verstuurd", std::nullopt},
        {"alleen bij de start", veld(1), std::nullopt, false,
         "Niet geplakt: Zegwerk zag bij het plakken niet welk veld de focus had, dus staat de tekst op het "
         "klembord",
         onzichtbaar},
        {"alleen bij het plakken", std::nullopt, veld(1), false,
         "Niet geplakt: Zegwerk zag bij de start niet welk veld de focus had, dus staat de tekst op het "
         "klembord",
         onzichtbaar},
        {"beide, zelfde veld", veld(1), veld(1), true, "Ctrl+V verstuurd", std::nullopt},
        {"beide, andere app", veld(1), veld(1, 7), false,
         "Niet geplakt: de focus lag op een andere app dan bij de start, dus staat de tekst op het klembord",
         wissel},
        {"beide, ander veld", veld(1), veld(2), false,
         "Niet geplakt: de focus lag op een ander veld dan bij de start, dus staat de tekst op het klembord",
         wissel},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        plakker.geplakt.clear();
        plakker.opKlembord.clear();
        notificaties.getoond.clear();
        plakker.doel = g.start;
        spraak->antwoord = [this, nu = g.nu](const Opname&, std::stop_token) {
            plakker.doel = nu; // what the desktop says by the time the text is there
            return std::string(dictaat);
        };
        auto& r = dicteer();
        EXPECT_EQ(plakker.geplakt.size(), g.geplakt ? 1u : 0u);
        EXPECT_EQ(plakker.opKlembord.size(), g.geplakt ? 0u : 1u);
        EXPECT_EQ(logboekTeksten().back(), g.logregel);
        if (g.notificatie) {
            EXPECT_EQ(r.melding(), (Melding{"Tekst staat op je klembord. Plak met Ctrl+V.", false}));
            EXPECT_THAT(notificaties.getoond, ElementsAre(std::pair<std::string, std::string>(
                                                  "Tekst staat op je klembord", *g.notificatie)));
        } else {
            EXPECT_THAT(notificaties.getoond, IsEmpty());
        }
        EXPECT_EQ(bestandenInMap(), 0u);
    }
}

// A paste route the desktop offers only after the start (a portal that comes up late) is looked for at
// each dictation's start and, at the latest, before its delivery.
TEST_F(Verwerking, RoutesWordenBijStartEnVoorDeLeveringGezocht) {
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    EXPECT_EQ(plakker.routesGezocht, 1);
    int bijHetPlakken = 0;
    plakker.bijPlak = [&] { bijHetPlakken = plakker.routesGezocht; };
    r.verwerkHoudActie(HoudActie::einde);
    ASSERT_TRUE(wachtTotKlaar());
    EXPECT_EQ(bijHetPlakken, 2);
    EXPECT_THAT(plakker.geplakt, ElementsAre(dictaat));
}

TEST_F(Verwerking, ZonderToegankelijkheidAlleenOpHetKlembord) {
    plakker.uitkomst = Plakker::Uitkomst::opKlembord;
    auto& r = dicteer();
    EXPECT_THAT(plakker.geplakt, IsEmpty());
    EXPECT_THAT(plakker.opKlembord, ElementsAre(dictaat));
    EXPECT_EQ(logboekTeksten().back(), "Geen X11-toegang om te plakken: tekst op het klembord gezet");
    EXPECT_EQ(r.melding(), (Melding{"Tekst staat op het klembord. Plak met Ctrl+V.", false}));
    EXPECT_THAT(notificaties.getoond, ElementsAre(std::pair<std::string, std::string>(
                                          "Tekst staat op het klembord",
                                          "Plak met Ctrl+V. In een X11-sessie plakt Zegwerk zelf.")));
}

TEST_F(Verwerking, DoelVeranderdVlakVoorHetPlakken) {
    plakker.bijPlak = [this] { plakker.doel = veld(9); };
    auto& r = dicteer();
    EXPECT_THAT(plakker.geplakt, IsEmpty());
    EXPECT_THAT(plakker.opKlembord, ElementsAre(dictaat));
    EXPECT_EQ(logboekTeksten().back(),
              "Niet geplakt (doel veranderd vlak voor plakken): tekst op het klembord gezet");
    EXPECT_EQ(r.melding(), (Melding{"Tekst staat op je klembord. Plak met Ctrl+V.", false}));
    EXPECT_THAT(notificaties.getoond, IsEmpty());
}

TEST_F(Verwerking, DoelDatDeTekstNietOphaaltZegtDatEerlijk) {
    // A terminal that did not take the paste: the text stays, and neither the log nor the user hears
    // that it was pasted.
    plakker.uitkomst = Plakker::Uitkomst::nietOpgehaald;
    auto& r = dicteer();
    EXPECT_EQ(logboekTeksten().back(),
              "Niet geplakt (doel haalde de tekst niet op): tekst blijft op het klembord");
    EXPECT_THAT(logboekTeksten(), Not(Contains(::testing::HasSubstr("Ctrl+V verstuurd"))));
    EXPECT_EQ(r.melding(), (Melding{"Tekst staat op je klembord. Plak met Ctrl+V.", false}));
}

TEST_F(Verwerking, FoutGeeftMeldingNotificatieEnDiagnose) {
    // A dictation that went well before keeps its place as the last one.
    spraak->antwoord = [](const Opname&, std::stop_token) { return std::string("eerder"); };
    dicteer();
    spraak->antwoord = [](const Opname&, std::stop_token) -> std::string {
        throw HerkenningsFout::serverFout(500);
    };
    auto& r = dicteer();
    const auto fout = HerkenningsFout::serverFout(500);
    EXPECT_EQ(r.melding(), (Melding{fout.melding(), true}));
    EXPECT_EQ(notificaties.getoond.back(), (std::pair<std::string, std::string>("Zegwerk", fout.melding())));
    EXPECT_EQ(logboekTeksten().back(), "Fout: " + fout.melding() + " (na 0,00 s)");
    ASSERT_TRUE(opslag.laatsteDiagnose());
    EXPECT_EQ(opslag.laatsteDiagnose()->foutcode, "server-500");
    EXPECT_THAT(plakker.geplakt, ElementsAre("eerder"));
    EXPECT_EQ(r.laatsteDictaat()->tekst, "eerder");
    EXPECT_EQ(bestandenInMap(), 0u);
}

// Anything but a recognition error is told as the provider's answer; through the relay that is the relay's
// own provider, not always OpenAI.
struct AndereFoutGeval {
    Aanbieder serverAanbieder;
    const char* code;
};

class AndereFout : public Verwerking, public ::testing::WithParamInterface<AndereFoutGeval> {};

TEST_P(AndereFout, WordtOngeldigAntwoordVanDeDienstAchterDeServer) {
    auto s = opslag.instellingen();
    s.motor = Motor::zegwerk;
    s.serverAanbieder = GetParam().serverAanbieder;
    opslag.schrijfInstellingen(s);
    opslag.schrijfCloudToestemming(CloudToestemming{
        2, klok.nu(), {ToestemmingsDoel::openAIViaServer, ToestemmingsDoel::mistralViaServer}});
    spraak->antwoord = [](const Opname&, std::stop_token) -> std::string {
        throw std::runtime_error("kapot");
    };
    auto& r = dicteer();
    ASSERT_TRUE(opslag.laatsteDiagnose());
    EXPECT_EQ(opslag.laatsteDiagnose()->foutcode, GetParam().code);
    EXPECT_TRUE(r.melding() && r.melding()->isFout);
}

INSTANTIATE_TEST_SUITE_P(Regelaar, AndereFout,
                         ::testing::Values(AndereFoutGeval{Aanbieder::mistral, "ongeldig-antwoord-mistral"},
                                           AndereFoutGeval{Aanbieder::openAI, "ongeldig-antwoord-openai"}));

TEST_F(Verwerking, KetenBouwenMisluktFaaltHetDictaat) {
    maakKeten = [](const ZegwerkInstellingen&, Sleutelkluis&) -> ZegwerkKeten {
        throw HerkenningsFout(HerkenningsFout::Geval::geenToegang);
    };
    auto& r = dicteer();
    EXPECT_EQ(opslag.laatsteDiagnose()->foutcode,
              HerkenningsFout(HerkenningsFout::Geval::geenToegang).code());
    EXPECT_TRUE(r.melding() && r.melding()->isFout);
    EXPECT_EQ(bestandenInMap(), 0u);
}

TEST_F(Verwerking, SchrijffoutTijdensDeOpnameGaatNietDoor) {
    std::atomic<bool> verstuurd{false};
    spraak->antwoord = [&](const Opname&, std::stop_token) {
        verstuurd = true;
        return std::string(dictaat);
    };
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    opnemers.laatste().schrijfFout = true;
    r.verwerkHoudActie(HoudActie::einde);
    EXPECT_THAT(logboekTeksten(), Contains("Schrijven audio mislukt, dictaat gaat niet door: schijf vol"));
    ASSERT_TRUE(wachtTotKlaar());
    EXPECT_FALSE(verstuurd);
    EXPECT_EQ(opslag.laatsteDiagnose()->foutcode,
              HerkenningsFout(HerkenningsFout::Geval::opnameMislukt).code());
    EXPECT_EQ(bestandenInMap(), 0u);
}

// The encoder went away or the disk filled up while the key is still held: the recording ends at that
// moment with the failure, not when the key comes up, perhaps minutes later.
TEST_F(Verwerking, SchrijffoutStoptDeOpnameMeteen) {
    std::atomic<bool> verstuurd{false};
    spraak->antwoord = [&](const Opname&, std::stop_token) {
        verstuurd = true;
        return std::string(dictaat);
    };
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    auto& opnemer = opnemers.laatste();
    ASSERT_TRUE(opnemer.opSchrijfFout);
    opnemer.schrijfFout = true;
    opnemer.opSchrijfFout();
    EXPECT_NE(r.toestand(), Regelaar::Toestand::neemtOp);
    EXPECT_THAT(logboekTeksten(),
                Contains("Opname gestopt: het audiobestand kon niet verder worden geschreven"));
    EXPECT_THAT(logboekTeksten(), Contains("Schrijven audio mislukt, dictaat gaat niet door: schijf vol"));
    ASSERT_TRUE(wachtTotKlaar());
    EXPECT_EQ(r.melding(), (Melding{HerkenningsFout(HerkenningsFout::Geval::opnameMislukt).melding(), true}));
    EXPECT_FALSE(verstuurd);
    EXPECT_EQ(opslag.laatsteDiagnose()->foutcode,
              HerkenningsFout(HerkenningsFout::Geval::opnameMislukt).code());
    EXPECT_EQ(bestandenInMap(), 0u);

    // Letting go of the key afterwards starts and stops nothing.
    const auto regels = logboekTeksten().size();
    r.verwerkHoudActie(HoudActie::einde);
    EXPECT_EQ(r.toestand(), Regelaar::Toestand::klaar);
    EXPECT_EQ(logboekTeksten().size(), regels);
}

// A report that comes in just after the key was let go (it was on its way) stops nothing twice.
TEST_F(Verwerking, SchrijffoutNaHetLoslatenVeranderdNiets) {
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    auto melden = opnemers.laatste().opSchrijfFout;
    ASSERT_TRUE(melden);
    r.verwerkHoudActie(HoudActie::einde);
    ASSERT_EQ(r.toestand(), Regelaar::Toestand::verwerken);
    melden();
    ASSERT_TRUE(wachtTotKlaar());
    EXPECT_THAT(plakker.geplakt, ElementsAre(dictaat));
    EXPECT_THAT(logboekTeksten(),
                Not(Contains("Opname gestopt: het audiobestand kon niet verder worden geschreven")));
}

TEST_F(Verwerking, ToestemmingIngetrokkenTijdensDeOpnameVerstuurtNiets) {
    std::atomic<bool> gebouwd{false};
    maakKeten = [&, vorige = maakKeten](const ZegwerkInstellingen& s, Sleutelkluis& k) {
        gebouwd = true;
        return vorige(s, k);
    };
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    r.zetCloudToestemming(std::nullopt);
    r.verwerkHoudActie(HoudActie::einde);
    // Refused before any job starts.
    EXPECT_EQ(r.toestand(), Regelaar::Toestand::klaar);
    EXPECT_FALSE(gebouwd);
    EXPECT_EQ(opslag.laatsteDiagnose()->foutcode,
              HerkenningsFout(HerkenningsFout::Geval::geenToestemming).code());
    EXPECT_EQ(bestandenInMap(), 0u);
    EXPECT_THAT(plakker.geplakt, IsEmpty());
}

TEST_F(Verwerking, ToestemmingIngetrokkenVlakVoorHetVersturen) {
    // The chain is built; the consent goes before the audio leaves.
    std::latch gebouwd(1);
    std::atomic<bool> los{false};
    std::atomic<bool> verstuurd{false};
    maakKeten = [&, vorige = maakKeten](const ZegwerkInstellingen& s, Sleutelkluis& k) {
        gebouwd.count_down();
        while (!los)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return vorige(s, k);
    };
    spraak->antwoord = [&](const Opname&, std::stop_token) {
        verstuurd = true;
        return std::string(dictaat);
    };
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    r.verwerkHoudActie(HoudActie::einde);
    gebouwd.wait();
    r.zetCloudToestemming(std::nullopt);
    los = true;
    ASSERT_TRUE(wachtTotKlaar());
    EXPECT_FALSE(verstuurd);
    EXPECT_EQ(opslag.laatsteDiagnose()->foutcode,
              HerkenningsFout(HerkenningsFout::Geval::geenToestemming).code());
    EXPECT_THAT(plakker.geplakt, IsEmpty());
}

TEST_F(Verwerking, VerwerkingstijdTeltVanafDeStop) {
    std::atomic<bool> los{false};
    spraak->antwoord = [&](const Opname&, std::stop_token) {
        while (!los)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::string(dictaat);
    };
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    klok.verstrijk(3);
    r.verwerkHoudActie(HoudActie::einde);
    klok.verstrijk(1.25);
    los = true;
    ASSERT_TRUE(wachtTotKlaar());
    EXPECT_EQ(opslag.laatsteDiagnose()->verwerkingsMs, 1250);
}

TEST_F(Verwerking, EenRegelaarDieVerdwijntTerwijlDeKetenOpDeToestemmingWacht) {
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    r.verwerkHoudActie(HoudActie::einde);
    // The chain asks the main thread, which is not run before the controller goes.
    regelaar.reset();
    klok.voerWachtendeUit();
    EXPECT_THAT(plakker.geplakt, IsEmpty());
}

TEST_F(Verwerking, DrieKeerDezelfdeNaamWordtEenVoorstel) {
    for (int i = 0; i < 2; ++i)
        dicteer();
    EXPECT_THAT(regelaar->woordVoorstellen(), IsEmpty());
    EXPECT_FALSE(bevatRegel("1 voorstel"));
    auto& r = dicteer();
    EXPECT_THAT(r.woordVoorstellen(), Contains("Korbelin"));
    EXPECT_THAT(logboekTeksten(), Contains(AllOf(HasSubstr("voorstel(len) voor de woordenlijst"))));
    verwachtGeenDictaatInLog();
}

TEST_F(Verwerking, EenRegelaarDieVerdwijntLaatDeKetenStoppen) {
    std::atomic<bool> begonnen{false};
    std::atomic<bool> gestopt{false};
    spraak->antwoord = [&](const Opname&, std::stop_token stop) -> std::string {
        begonnen = true;
        while (!stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gestopt = true;
        throw Geannuleerd();
    };
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    r.verwerkHoudActie(HoudActie::einde);
    ASSERT_TRUE(wacht([&] { return begonnen.load(); }));
    regelaar.reset();
    EXPECT_TRUE(gestopt);
    klok.verstrijk(1);
    EXPECT_THAT(plakker.geplakt, IsEmpty());
}

namespace {

// A key store whose first question for the access token sticks until the test lets it go, as a store that
// never answers and keeps no bound of its own; every later question is answered.
class VastgelopenKluis : public GeheugenSleutelkluis {
  public:
    VastgelopenKluis() : GeheugenSleutelkluis({}, "token") {}
    std::optional<std::string> vraagToegang() const override {
        if (vragen++ == 0) los.wait();
        return GeheugenSleutelkluis::leesToegang();
    }
    mutable std::atomic<int> vragen{0};
    std::promise<void> laatGaan;
    std::shared_future<void> los = laatGaan.get_future().share();
};

} // namespace

// A read of the secret that sticks in the key store, in a dictation that goes on or one that is cancelled,
// holds up no later dictation: the stuck one ends within the chain's bound as a store that could not be
// reached, with its recording deleted and the user told, and the next one reads for itself and is pasted.
TEST_F(Verwerking, EenVastgelopenSleutelbosHoudtLatereDictatenNietTegen) {
    for (const bool annuleren : {false, true}) {
        SCOPED_TRACE(annuleren ? "geannuleerd" : "losgelaten");
        auto vast = std::make_shared<VastgelopenKluis>();
        kluis = vast;
        voorleesWacht = std::chrono::milliseconds(300);
        // The chain reads its secret as the real one does.
        maakKeten = [this](const ZegwerkInstellingen& s, Sleutelkluis& k) {
            (void)KetenBouwer::maak(s, k, nullptr);
            ZegwerkKeten keten;
            keten.transcriptie = spraak;
            return keten;
        };
        plakker.geplakt.clear();
        auto& r = klaarVoorDictaat();
        r.verwerkHoudActie(HoudActie::begin);
        ASSERT_TRUE(wacht([&] { return vast->vragen > 0; }));
        if (annuleren) {
            r.verwerkHoudActie(HoudActie::annuleer);
        } else {
            r.verwerkHoudActie(HoudActie::einde);
            ASSERT_TRUE(wachtTotKlaar());
            const auto fout = HerkenningsFout::sleutelbosOnbereikbaar(std::nullopt);
            EXPECT_EQ(r.melding(), (Melding{fout.melding(), true}));
            EXPECT_EQ(opslag.laatsteDiagnose()->foutcode, fout.code());
            EXPECT_THAT(notificaties.getoond, Not(IsEmpty()));
        }
        EXPECT_EQ(r.toestand(), Regelaar::Toestand::klaar);
        EXPECT_EQ(bestandenInMap(), 0u);

        r.verwerkHoudActie(HoudActie::begin);
        ASSERT_EQ(r.toestand(), Regelaar::Toestand::neemtOp);
        r.verwerkHoudActie(HoudActie::einde);
        ASSERT_TRUE(wachtTotKlaar());
        EXPECT_THAT(plakker.geplakt, ElementsAre(dictaat));
        EXPECT_EQ(bestandenInMap(), 0u);
        EXPECT_EQ(vast->vragen, 2);

        vast->laatGaan.set_value();
        regelaar.reset();
    }
}
