// Settings changes through the controller: applying a record, the desktop settings, the consent dialog
// and adding a term, each keeping the property, the store and the log book in step.
#include "regelaar/Opzet.h"

#include "Basis/JsonHulp.h"
#include "Opslag/BerichtCodec.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <map>
#include <thread>

using namespace zegwerk;
using namespace zegwerk::app;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Eigenschap = Regelaar::Eigenschap;
using Melding = Regelaar::Melding;

namespace {

struct Wijzigingen {
    explicit Wijzigingen(Regelaar& r) {
        QObject::connect(&r, &Regelaar::gewijzigd, [this](Eigenschap e) { ++aantal[e]; });
    }
    std::map<Eigenschap, int> aantal;
};

std::vector<std::string> termen(std::size_t n) {
    std::vector<std::string> uit;
    for (std::size_t i = 0; i < n; ++i)
        uit.push_back("term" + std::to_string(i));
    return uit;
}

} // namespace

class Instellingen : public RegelaarTest {
  protected:
    void SetUp() override { metSync = true; }

    Regelaar& opgestart() {
        auto& r = maak();
        r.opstarten();
        wachtOpSync();
        sync->passen = 0;
        return r;
    }
};

TEST_F(Instellingen, GelijkRecordDoetNiets) {
    auto& r = opgestart();
    const auto regels = logboekTeksten();
    const auto voor = bytes("instellingen");
    Wijzigingen w(r);
    r.pasInstellingenToe(r.instellingen());
    EXPECT_EQ(bytes("instellingen"), voor);
    EXPECT_EQ(logboekTeksten(), regels);
    EXPECT_EQ(sync->passen, 0);
    EXPECT_THAT(w.aantal, IsEmpty());
}

TEST_F(Instellingen, AlleenOpschonenWordtBewaardZonderRegel) {
    auto& r = opgestart();
    const auto regels = logboekTeksten();
    auto s = r.instellingen();
    s.opschonen = !s.opschonen;
    r.pasInstellingenToe(s);
    EXPECT_EQ(opslag.instellingen(), s);
    EXPECT_EQ(r.instellingen(), s);
    EXPECT_EQ(logboekTeksten(), regels);
    EXPECT_EQ(sync->passen, 0); // outside the synchronised part
    EXPECT_FALSE(r.instellingen().syncBijgewerkt);
}

TEST_F(Instellingen, MotorEnRuisonderdrukkingWordenGelogdInDieVolgorde) {
    auto& r = opgestart();
    auto s = r.instellingen();
    s.motor = Motor::test;
    s.ruisonderdrukking = false;
    r.pasInstellingenToe(s);
    auto regels = logboekTeksten();
    ASSERT_GE(regels.size(), 2u);
    EXPECT_EQ(regels[regels.size() - 2], "Engine: " + motor::omschrijving(Motor::test));
    EXPECT_EQ(regels.back(), "Ruisonderdrukking uit");
}

TEST_F(Instellingen, WoordenlijstKrijgtEenTijdstempelEnEenSyncPas) {
    auto& r = opgestart();
    klok.verstrijk(12);
    auto s = r.instellingen();
    s.zetWoorden({"Zegwerk"});
    r.pasInstellingenToe(s);
    EXPECT_EQ(r.instellingen().syncBijgewerkt, klok.nu());
    EXPECT_EQ(opslag.instellingen().syncBijgewerkt, klok.nu());
    wachtOpSync();
    EXPECT_EQ(sync->passen, 1);

    // What the pass answers is not adopted here.
    ZegwerkInstellingen anders = r.instellingen();
    anders.zetWoorden({"Anders"});
    sync->antwoord = anders;
    klok.verstrijk(1);
    auto t = r.instellingen();
    t.zetWoorden({"Zegwerk", "Korbelin"});
    r.pasInstellingenToe(t);
    wachtOpSync();
    EXPECT_EQ(sync->passen, 2);
    EXPECT_EQ(r.instellingen().woorden(), (std::vector<std::string>{"Zegwerk", "Korbelin"}));
}

// A pass decides on the record it started with. When the user changed the settings meanwhile, adopting
// its answer would undo that change: the pass is run again on the new record instead.
TEST_F(Instellingen, EenWijzigingTijdensDeSyncPasGaatNietVerloren) {
    auto& r = opgestart();
    std::promise<void> open;
    sync->poort = open.get_future().share();
    sync->antwoordVoor = [](const ZegwerkInstellingen& lokaal) {
        ZegwerkInstellingen n = lokaal;
        n.zetWoorden({"uit de wolk"});
        n.syncBijgewerkt = Datum{42};
        return std::optional(n);
    };
    ASSERT_TRUE(sync->handler);
    sync->handler();
    auto s = r.instellingen();
    s.opschonen = !s.opschonen;
    r.pasInstellingenToe(s);
    open.set_value();
    wachtOpSync();

    EXPECT_EQ(sync->passen, 2);
    EXPECT_EQ(r.instellingen().opschonen, s.opschonen);
    EXPECT_EQ(r.instellingen().woorden(), (std::vector<std::string>{"uit de wolk"}));
    EXPECT_EQ(opslag.instellingen(), r.instellingen());
}

TEST_F(Instellingen, BureaubladInstellingen) {
    auto& r = opgestart();
    std::vector<std::string> volgorde;
    monitor->bijAanroep = [&](const std::string& a) {
        volgorde.push_back(a + " bij " + std::to_string(logboekTeksten().size()));
    };

    // The same hold key again leaves the monitor alone.
    r.zetBureaubladInstellingen(r.bureaubladInstellingen());
    EXPECT_THAT(volgorde, IsEmpty());

    BureaubladInstellingen m = r.bureaubladInstellingen();
    m.houdToets = HoudToets::rechterCommand;
    const auto regels = logboekTeksten().size();
    r.zetBureaubladInstellingen(m);
    EXPECT_EQ(monitor->houdToets, HoudToets::rechterCommand);
    // The monitor first, then the line.
    EXPECT_THAT(volgorde, ElementsAre("zetHoudtoets bij " + std::to_string(regels)));
    EXPECT_EQ(logboekTeksten().back(), "Houdtoets: Rechter Super");
    EXPECT_EQ(BerichtCodec::decodeer<BureaubladInstellingen>(bytes("mac.instellingen")), m);

    // A combination set and removed registers each time.
    volgorde.clear();
    m.wisselSneltoets = Toetscombinatie{49, Toetscombinatie::Modificaties(9), "Spatie"};
    r.zetBureaubladInstellingen(m);
    m.wisselSneltoets.reset();
    r.zetBureaubladInstellingen(m);
    ASSERT_EQ(volgorde.size(), 2u);
    EXPECT_EQ(volgorde[0].rfind("registreerWissel", 0), 0u);
    EXPECT_EQ(volgorde[1].rfind("registreerWissel", 0), 0u);
    EXPECT_EQ(BerichtCodec::decodeer<BureaubladInstellingen>(bytes("mac.instellingen")), m);
}

TEST_F(Instellingen, ToestemmingDialoog) {
    // An earlier valid consent keeps its destination; one of version 1 is replaced.
    struct Geval {
        std::optional<CloudToestemming> eerder;
        std::set<ToestemmingsDoel> daarna;
    };
    const std::vector<Geval> gevallen{
        {CloudToestemming{2, Datum{1}, {ToestemmingsDoel::openAIViaServer}},
         {ToestemmingsDoel::openAIViaServer, ToestemmingsDoel::mistralViaServer}},
        {CloudToestemming{1, Datum{1}, {ToestemmingsDoel::openAIViaServer}},
         {ToestemmingsDoel::mistralViaServer}},
        {std::nullopt, {ToestemmingsDoel::mistralViaServer}},
    };
    dialogen.akkoord = true;
    for (const auto& g : gevallen) {
        opslag.schrijfCloudToestemming(g.eerder);
        regelaar.reset();
        auto& r = maak();
        EXPECT_TRUE(r.vraagCloudToestemming());
        ASSERT_TRUE(r.cloudToestemming());
        EXPECT_EQ(r.cloudToestemming()->versie, 2);
        EXPECT_EQ(r.cloudToestemming()->doelen, g.daarna);
        EXPECT_EQ(r.cloudToestemming()->datum, klok.nu());
        EXPECT_EQ(opslag.cloudToestemming(), r.cloudToestemming());
        EXPECT_EQ(logboekTeksten().back(), "Toestemming gegeven voor de spraakdienst (versie 2)");
    }
}

TEST_F(Instellingen, TermToevoegen) {
    auto& r = opgestart();
    auto s = r.instellingen();
    s.zetWoorden({"Zegwerk"});
    r.pasInstellingenToe(s);
    r.zetWoordVoorstellen({"korbelin", "Amsterdam"});
    Wijzigingen w(r);

    EXPECT_EQ(r.voegWoordToe("Korbelin"), std::nullopt);
    EXPECT_EQ(r.instellingen().woorden(), (std::vector<std::string>{"Zegwerk", "Korbelin"}));
    EXPECT_EQ(opslag.instellingen().woorden(), r.instellingen().woorden());
    EXPECT_THAT(r.woordVoorstellen(), ElementsAre("Amsterdam"));
    EXPECT_EQ(logboekTeksten().back(), "Term toegevoegd aan de woordenlijst (2 termen)");
    EXPECT_EQ(w.aantal[Eigenschap::woordVoorstellen], 1);

    // Announced once also when no suggestion matched.
    EXPECT_EQ(r.voegWoordToe(" Utrecht\t"), std::nullopt);
    EXPECT_EQ(w.aantal[Eigenschap::woordVoorstellen], 2);
    EXPECT_EQ(r.instellingen().woorden().back(), "Utrecht");

    // Refused: only the message; nothing else changes.
    const auto regels = logboekTeksten();
    EXPECT_EQ(r.voegWoordToe("zegwerk"), "Staat al in de woordenlijst.");
    EXPECT_EQ(r.voegWoordToe("   "), "Staat al in de woordenlijst.");
    EXPECT_EQ(logboekTeksten(), regels);
    EXPECT_EQ(r.instellingen().woorden().size(), 3u);
}

TEST_F(Instellingen, VolleLijstNoemtHonderd) {
    auto& r = opgestart();
    auto s = r.instellingen();
    s.zetWoorden(termen(100));
    r.pasInstellingenToe(s);
    // The count decides the message: a duplicate in a list of 100 is told as a full list.
    EXPECT_EQ(r.voegWoordToe("TERM1"), "De woordenlijst is vol (100 termen).");
    // The technical maximum is higher; a new term is still added.
    EXPECT_EQ(r.voegWoordToe("nieuw"), std::nullopt);
    EXPECT_EQ(r.instellingen().woorden().size(), 101u);
}

TEST_F(Instellingen, WoordDialoogToontEenWeigeringAlsGewoneMelding) {
    auto& r = opgestart();
    dialogen.getypt = "Korbelin";
    r.vraagWoordToe();
    EXPECT_EQ(r.instellingen().woorden(), (std::vector<std::string>{"Korbelin"}));
    EXPECT_FALSE(r.melding());
    r.vraagWoordToe();
    EXPECT_EQ(r.melding(), (Melding{"Staat al in de woordenlijst.", false}));
    dialogen.getypt.reset(); // "Annuleer"
    r.toonMelding("x", false);
    r.vraagWoordToe();
    EXPECT_EQ(r.melding(), (Melding{"x", false}));
    EXPECT_EQ(r.instellingen().woorden().size(), 1u);
    EXPECT_EQ(dialogen.gevraagd, 3);
}

namespace {

// A defaults store that reads but cannot write, like a full disk or a read-only folder, or, with
// `uitkomst` full, a settings file at its cap.
class AlleenLezen : public StandaardOpslag {
  public:
    StandaardInhoud momentopname() const override { return binnen.momentopname(); }
    Bewaard wijzig(const std::function<void(StandaardInhoud&)>&) override { return uitkomst; }
    GeheugenStandaardOpslag binnen;
    Bewaard uitkomst = false;
};

// A system log that, called from another thread, says so and takes its time over the line.
class TraagLog : public SysteemLog {
  public:
    explicit TraagLog(std::promise<void>& binnen) : binnen_(binnen) {}
    bool infoAan() const override { return true; }
    void info(std::string_view regel) override {
        if (std::this_thread::get_id() != hoofd_ && !gemeld_.exchange(true)) {
            binnen_.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        regels_.emplace_back(regel);
    }

  private:
    std::promise<void>& binnen_;
    const std::thread::id hoofd_ = std::this_thread::get_id();
    std::atomic<bool> gemeld_{false};
    std::vector<std::string> regels_;
};

} // namespace

// A settings change or a consent the store could not keep is no silent success: one system-log line
// per failed write (the log book lives in the same store) and a message for the user.
TEST_F(RegelaarTest, NietBewaardeInstellingEnToestemmingWordenGemeld) {
    eigenStandaard = std::make_shared<AlleenLezen>();
    dialogen.akkoord = true;
    auto& r = maak();
    systeemLog->regels.clear();

    auto s = r.instellingen();
    s.opschonen = !s.opschonen;
    r.pasInstellingenToe(s);
    ASSERT_EQ(notificaties.getoond.size(), 1u);
    EXPECT_NE(notificaties.getoond[0].second.find("instellingen zijn niet bewaard"), std::string::npos);
    EXPECT_EQ(
        std::count(systeemLog->regels.begin(), systeemLog->regels.end(), "Bewaren mislukt: instellingen"), 1);

    EXPECT_TRUE(r.vraagCloudToestemming());
    ASSERT_EQ(notificaties.getoond.size(), 2u);
    EXPECT_NE(notificaties.getoond[1].second.find("toestemming is niet bewaard"), std::string::npos);
    EXPECT_EQ(
        std::count(systeemLog->regels.begin(), systeemLog->regels.end(), "Bewaren mislukt: toestemming"), 1);
    // Withdrawn for this run all the same, and the user hears a restart would bring it back.
    r.trekCloudToestemmingIn();
    EXPECT_FALSE(r.cloudToestemming());
    ASSERT_EQ(notificaties.getoond.size(), 3u);
    EXPECT_NE(notificaties.getoond[2].second.find("intrekken is niet bewaard"), std::string::npos);
    // Each log line that could not be kept is in the system log instead (the log book is written behind).
    r.wachtOpLogboek();
    EXPECT_GE(std::count(systeemLog->regels.begin(), systeemLog->regels.end(), "Bewaren mislukt: logregel"),
              1);
}

// Log lines are written behind the user's back: the first one the store cannot keep (a read-only
// folder) is told to the user, and only once.
TEST_F(RegelaarTest, VerlorenLogregelsWordenEenKeerGemeld) {
    eigenStandaard = std::make_shared<AlleenLezen>();
    auto& r = maak();
    r.opstarten();
    r.wachtOpLogboek();
    r.log("nog een regel");
    r.wachtOpLogboek();
    klok.voerWachtendeUit();
    r.log("en nog een");
    r.wachtOpLogboek();
    klok.voerWachtendeUit();
    const auto gemeld =
        std::count_if(notificaties.getoond.begin(), notificaties.getoond.end(), [](const auto& n) {
            return n.second.find("logboek wordt niet bewaard") != std::string::npos;
        });
    EXPECT_EQ(gemeld, 1);
}

// Every setting the user changes is kept through the one store, and a write it cannot make holds for this
// run and is told to the user with its reason: a disk that refused, a settings file that is full while
// the disk is fine, or one that cannot be read and so is not written.
TEST_F(RegelaarTest, NietBewaardeWijzigingNoemtDeReden) {
    using Doe = std::function<void(Regelaar&)>;
    using Gedaan = std::function<bool(const Regelaar&)>;
    struct Wijziging {
        const char* naam;
        Doe doe;
        Gedaan gedaan;
        std::string begin; // the notice's first words
    };
    const std::string instellingen = "Je instellingen zijn niet bewaard: ";
    const std::vector<Wijziging> wijzigingen{
        {"houdtoets",
         [](Regelaar& r) {
             auto m = r.bureaubladInstellingen();
             m.houdToets = HoudToets::rechterCommand;
             r.zetBureaubladInstellingen(m);
         },
         [](const Regelaar& r) { return r.bureaubladInstellingen().houdToets == HoudToets::rechterCommand; },
         instellingen},
        {"wisselsneltoets",
         [](Regelaar& r) {
             auto m = r.bureaubladInstellingen();
             m.wisselSneltoets = Toetscombinatie{49, Toetscombinatie::Modificaties(9), "Spatie"};
             r.zetBureaubladInstellingen(m);
         },
         [](const Regelaar& r) { return r.bureaubladInstellingen().wisselSneltoets.has_value(); },
         instellingen},
        {"balkje", [](Regelaar& r) { r.zetToonBalk(false); }, [](const Regelaar& r) { return !r.toonBalk(); },
         instellingen},
        {"klembord", [](Regelaar& r) { r.zetKlembordHerstellen(false); },
         [](const Regelaar& r) { return !r.klembordHerstellen(); }, instellingen},
        {"instellingen",
         [](Regelaar& r) {
             auto s = r.instellingen();
             s.opschonen = !s.opschonen;
             r.pasInstellingenToe(s);
         },
         [](const Regelaar& r) {
             return r.instellingen().opschonen != ZegwerkInstellingen::standaard().opschonen;
         },
         instellingen},
        {"toestemming", [](Regelaar& r) { r.vraagCloudToestemming(); },
         [](const Regelaar& r) { return r.cloudToestemming().has_value(); },
         "Je toestemming is niet bewaard: "},
        {"intrekken", [](Regelaar& r) { r.trekCloudToestemmingIn(); },
         [](const Regelaar& r) { return !r.cloudToestemming(); }, "Het intrekken is niet bewaard: "},
    };
    dialogen.akkoord = true;
    for (const Bewaard uitkomst : {Bewaard(false), Bewaard::vol(), Bewaard::onleesbaar()}) {
        const std::string reden = uitkomst.isVol()          ? "het instellingenbestand van Zegwerk is vol."
                                  : uitkomst.isOnleesbaar() ? "Zegwerk kan het instellingenbestand niet lezen"
                                                            : "Zegwerk kon niet naar de schijf schrijven.";
        for (const auto& w : wijzigingen) {
            SCOPED_TRACE(std::string(w.naam) + (uitkomst.isVol()          ? ", vol"
                                                : uitkomst.isOnleesbaar() ? ", onleesbaar"
                                                                          : ", schijf"));
            auto weigert = std::make_shared<AlleenLezen>();
            weigert->uitkomst = uitkomst;
            eigenStandaard = weigert;
            regelaar.reset();
            notificaties.getoond.clear();
            auto& r = maak();
            w.doe(r);
            EXPECT_TRUE(w.gedaan(r)); // it holds for this run
            ASSERT_EQ(notificaties.getoond.size(), 1u);
            EXPECT_EQ(notificaties.getoond[0].second.rfind(w.begin + reden, 0), 0u)
                << notificaties.getoond[0].second;
        }
    }

    // The log book, written behind, says the same of a full file.
    auto vol = std::make_shared<AlleenLezen>();
    vol->uitkomst = Bewaard::vol();
    eigenStandaard = vol;
    regelaar.reset();
    notificaties.getoond.clear();
    auto& r = maak();
    r.opstarten();
    r.wachtOpLogboek();
    klok.voerWachtendeUit();
    ASSERT_EQ(notificaties.getoond.size(), 1u);
    EXPECT_EQ(notificaties.getoond[0].second,
              "Het logboek wordt niet bewaard: het instellingenbestand van Zegwerk is vol.");
    EXPECT_NE(std::find(systeemLog->regels.begin(), systeemLog->regels.end(),
                        "Bewaren mislukt: logregel (het instellingenbestand is vol)"),
              systeemLog->regels.end());
}

// A log line the store refuses while the controller goes away is still told to a system log that exists:
// the log book is written behind, on a thread of its own.
TEST_F(RegelaarTest, EenWeigerendeOpslagBijHetAfsluitenMeldtAanEenBestaandSysteemlog) {
    std::promise<void> binnen;
    eigenStandaard = std::make_shared<AlleenLezen>();
    eigenLog = std::make_unique<TraagLog>(binnen);
    auto& r = maak();
    r.opstarten(); // logs its start, written behind; the write fails
    binnen.get_future().wait();
    regelaar.reset();
}

// An address set for the relay but refused is named at start-up, in the log and once to the user.
TEST_F(RegelaarTest, GeweigerdServeradresWordtBijStartGemeld) {
    const char* oud = std::getenv("ZEGWERK_SERVER");
    const std::optional<std::string> bewaard = oud ? std::optional<std::string>(oud) : std::nullopt;
    ::setenv("ZEGWERK_SERVER", "http://relay.example.org", 1);
    auto& r = maak();
    r.opstarten();
    if (bewaard)
        ::setenv("ZEGWERK_SERVER", bewaard->c_str(), 1);
    else
        ::unsetenv("ZEGWERK_SERVER");

    const auto regels = logboekTeksten();
    const auto gevonden = std::find_if(regels.begin(), regels.end(), [](const std::string& l) {
        return l.find("ZEGWERK_SERVER") != std::string::npos &&
               l.find("http://relay.example.org") != std::string::npos;
    });
    EXPECT_NE(gevonden, regels.end());
    ASSERT_EQ(notificaties.getoond.size(), 1u);
    EXPECT_NE(notificaties.getoond[0].second.find("http://relay.example.org"), std::string::npos);
    EXPECT_NE(notificaties.getoond[0].second.find("onversleuteld"), std::string::npos);
}
