// Starting, stopping and cancelling a dictation: the gates, the source rules, noise suppression, the
// 600-second limit and audio changes during a recording, on the virtual clock.
#include "Regelaar/MenuInhoud.h"
#include "regelaar/DictaatOpzet.h"

#include <gmock/gmock.h>

using namespace zegwerk;
using namespace zegwerk::app;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Bron = Regelaar::Bron;
using Melding = Regelaar::Melding;
using Stand = Toestemmingen::Stand;

// A hold-key press on a ready controller starts a recording. The recorder gets start then begin,
// with one start that asks for noise suppression. It writes an m4a file that exists on disk, and
// the panel is shown once more. The start's log line names engine, format, source, style and the
// noise state.
TEST_F(DictaatTest, HoudtoetsStartEenOpname) {
    auto& r = klaarVoorDictaat();
    // Shown before the press, so the test can check that the press clears this message and cancels
    // its pending hide.
    r.toonMelding("oud", false);
    // Counted before the press, so the recording must show the panel exactly once more.
    const int getoond = indicator->getoond;
    r.verwerkHoudActie(HoudActie::begin);

    EXPECT_EQ(r.toestand(), Regelaar::Toestand::neemtOp);
    EXPECT_EQ(r.bron(), Bron::houdtoets);
    ASSERT_NE(r.opnemer(), nullptr);
    auto& s = opnemers.laatste();
    EXPECT_THAT(s.aanroepen, ElementsAre("start", "begin"));
    EXPECT_THAT(s.starts, ElementsAre(true));
    EXPECT_EQ(s.formaat, AudioFormaat::m4a);
    ASSERT_TRUE(s.bestand);
    EXPECT_TRUE(std::filesystem::exists(*s.bestand));
    EXPECT_FALSE(r.melding());
    EXPECT_EQ(indicator->getoond, getoond + 1);
    // logboekTeksten waits for the lines that are written behind, so back() is the line the start
    // itself wrote.
    EXPECT_EQ(logboekTeksten().back(), "Dictaat gestart (" + motor::omschrijving(Motor::zegwerk) +
                                           ", m4a, houdtoets, stijl " + stijl::naam(Stijl::neutraal) +
                                           ", ruisonderdrukking actief)");
    // The old message's clearing was cancelled: nothing hides the panel on its account.
    klok.verstrijk(5);
    // Five virtual seconds have passed, so any hide counted here could only come from the old
    // message's timer.
    EXPECT_EQ(indicator->verborgen, 0);
}

// The per-app style list holds one app with zakelijk. It is applied with pasInstellingenToe before
// opstarten. The menu start then reports zakelijk both from dictaatStijl and in its log line.
TEST_F(DictaatTest, DeStijlVolgtDeAppVanHetDoel) {
    auto& r = maak();
    // A copy of the settings; nothing changes in the controller until pasInstellingenToe takes it.
    auto s = r.instellingen();
    s.stijlPerApp = {AppStijl{"org.example.tekst", "Tekst", Stijl::zakelijk}};
    r.pasInstellingenToe(s);
    r.opstarten();
    r.startDictaat(Bron::menu);
    EXPECT_EQ(r.dictaatStijl(), Stijl::zakelijk);
    EXPECT_THAT(logboekTeksten().back(), HasSubstr(", menu, stijl " + stijl::naam(Stijl::zakelijk)));
}

// With the microphone not asked yet, the press is refused with a message and no recorder is made.
// The system is asked once, and a press after the answer records.
TEST_F(DictaatTest, MicrofoonNietGevraagdVraagtHetEnNeemtNietOp) {
    toestemmingen.nu.microfoon = Stand::onbekend;
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    EXPECT_EQ(r.toestand(), Regelaar::Toestand::klaar);
    EXPECT_EQ(r.melding(), (Melding{"Sta de microfoon toe en probeer het opnieuw.", true}));
    // staten gets one entry per recorder made, so empty means no recorder was even created.
    EXPECT_TRUE(opnemers.staten.empty());

    // The system's question runs off the main thread; the answer is read again and logged back on it.
    toestemmingen.nu.microfoon = Stand::toegestaan;
    // Polled because the answer and its log line arrive from another thread.
    ASSERT_TRUE(wacht([&] { return bevatRegel("Microfoontoestemming: "); }));
    EXPECT_EQ(toestemmingen.microfoonGevraagd, 1);
    EXPECT_EQ(logboekTeksten().back(), "Microfoontoestemming: toegestaan");
    EXPECT_EQ(r.toestemmingen().microfoon, Stand::toegestaan);

    // With the permission now granted, the very next press records, with no further question.
    r.verwerkHoudActie(HoudActie::begin);
    EXPECT_EQ(r.toestand(), Regelaar::Toestand::neemtOp);
}

// A refused microphone gives the pointer to the settings page instead, and the system is never
// asked: microfoonGevraagd stays 0.
TEST_F(DictaatTest, MicrofoonGeweigerdGeeftEenFoutmelding) {
    toestemmingen.nu.microfoon = Stand::geweigerd;
    auto& r = klaarVoorDictaat();
    r.wisselDictaat();
    EXPECT_EQ(r.toestand(), Regelaar::Toestand::klaar);
    EXPECT_EQ(r.melding(), (Melding{"Microfoon staat uit. Zie Instellingen > Toestemmingen.", true}));
    EXPECT_TRUE(opnemers.staten.empty());
    EXPECT_EQ(toestemmingen.microfoonGevraagd, 0);
}

// Cloud consent is cleared first, then the press is tried with the dialog declining and then
// agreeing. In both passes the press that opened the dialog does not record.
TEST_F(DictaatTest, ZonderToestemmingKomtDeDialoogEnNeemtDezeDrukNietOp) {
    opslag.schrijfCloudToestemming(std::nullopt);
    for (bool akkoord : {false, true}) {
        SCOPED_TRACE(akkoord);
        dialogen.akkoord = akkoord;
        auto& r = klaarVoorDictaat();
        r.verwerkHoudActie(HoudActie::begin);
        EXPECT_EQ(r.toestand(), Regelaar::Toestand::klaar);
        EXPECT_TRUE(opnemers.staten.empty());
        if (akkoord) {
            EXPECT_EQ(r.melding(), (Melding{"Toestemming gegeven. Druk opnieuw om te dicteren.", false}));
            ASSERT_TRUE(opslag.cloudToestemming());
            EXPECT_TRUE(opslag.cloudToestemming()->dekt(ToestemmingsDoel::mistralViaServer));
            EXPECT_EQ(logboekTeksten().back(), "Toestemming gegeven voor de spraakdienst (versie 2)");
            // The next press records.
            r.verwerkHoudActie(HoudActie::einde);
            // A release, then a new begin: once consent is stored, a fresh press records.
            r.verwerkHoudActie(HoudActie::begin);
            EXPECT_EQ(r.toestand(), Regelaar::Toestand::neemtOp);
        } else {
            EXPECT_EQ(r.melding(), (Melding{"Zonder toestemming kan Zegwerk niet dicteren.", true}));
            EXPECT_FALSE(opslag.cloudToestemming());
            EXPECT_EQ(logboekTeksten().back(), "Toestemming voor de spraakdienst: niet nu");
        }
    }
    // One dialog per pass, two in all.
    EXPECT_EQ(dialogen.gevraagd, 2);
}

// While the dialog is asking, tijdensVraag sends a toggle and another press. Neither opens a
// second dialog. Each later start only brings the open one forward, and only the one answer is
// logged and shown.
TEST_F(DictaatTest, EenTweedeStartTerwijlDeDialoogOpenIsOpentGeenTweede) {
    opslag.schrijfCloudToestemming(std::nullopt);
    auto& r = klaarVoorDictaat();
    dialogen.tijdensVraag = [&] {
        r.wisselDictaat();
        r.verwerkHoudActie(HoudActie::begin);
    };
    r.verwerkHoudActie(HoudActie::begin);
    EXPECT_EQ(dialogen.gevraagd, 1);
    // Each later press brought the open one forward, and only its answer was told.
    EXPECT_EQ(dialogen.naarVoren, 2);
    const auto log = logboekTeksten();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Toestemming voor de spraakdienst: niet nu"), 1);
    EXPECT_EQ(r.melding(), (Melding{"Zonder toestemming kan Zegwerk niet dicteren.", true}));
    EXPECT_EQ(r.toestand(), Regelaar::Toestand::klaar);
    EXPECT_TRUE(opnemers.staten.empty());
}

// Consent for the relay with OpenAI as provider is asked for and stored. It is added to the
// consent already held for mistralViaServer, not put in its place.
TEST_F(DictaatTest, DeRelaydienstOpenAIVraagtToestemmingVoorOpenAI) {
    auto s = opslag.instellingen();
    s.motor = Motor::zegwerk;
    s.serverAanbieder = Aanbieder::openAI;
    opslag.schrijfInstellingen(s);
    dialogen.akkoord = true;
    auto& r = klaarVoorDictaat();
    r.startDictaat(Bron::menu);
    ASSERT_TRUE(opslag.cloudToestemming());
    EXPECT_TRUE(opslag.cloudToestemming()->dekt(ToestemmingsDoel::openAIViaServer));
    // The earlier consent of version 2 is kept.
    EXPECT_TRUE(opslag.cloudToestemming()->dekt(ToestemmingsDoel::mistralViaServer));
}

// Who may stop or cancel what.
struct BronGeval {
    // Used as the name suffix of the generated test.
    const char* naam;
    Bron start;
    // Applied once the recording runs; daarna is the state expected right after it.
    std::function<void(Regelaar&)> actie;
    Regelaar::Toestand daarna;
};

// Parameterised by BronGeval, so each row of the table below runs as its own test.
class BronRegels : public DictaatTest, public ::testing::WithParamInterface<BronGeval> {};

// Each case starts a recording from its source, then applies one action. When the state stays
// neemtOp, the action was ignored and the source must also be unchanged.
TEST_P(BronRegels, AlleenWatMagStoptOfAnnuleert) {
    const auto& g = GetParam();
    auto& r = klaarVoorDictaat();
    if (g.start == Bron::houdtoets)
        r.verwerkHoudActie(HoudActie::begin);
    else
        r.startDictaat(g.start);
    ASSERT_EQ(r.toestand(), Regelaar::Toestand::neemtOp);
    g.actie(r);
    EXPECT_EQ(r.toestand(), g.daarna);
    if (g.daarna == Regelaar::Toestand::neemtOp) {
        EXPECT_EQ(r.bron(), g.start);
    }
}

// The cases show three rules. Hold-key actions (release, short tap, route loss) act only on a
// hold-key recording. The toggle stops a recording from any source it is tried on. annuleerDictaat
// ends a toggle recording.
INSTANTIATE_TEST_SUITE_P(
    Regelaar, BronRegels,
    ::testing::Values(
        BronGeval{"houdtoetsLos", Bron::houdtoets, [](Regelaar& r) { r.verwerkHoudActie(HoudActie::einde); },
                  Regelaar::Toestand::verwerken},
        BronGeval{"houdtoetsLosBijWissel", Bron::wisselsneltoets,
                  [](Regelaar& r) { r.verwerkHoudActie(HoudActie::einde); }, Regelaar::Toestand::neemtOp},
        BronGeval{"korteTikBijWissel", Bron::wisselsneltoets,
                  [](Regelaar& r) { r.verwerkHoudActie(HoudActie::annuleer); }, Regelaar::Toestand::neemtOp},
        BronGeval{"houdtoetsLosBijMenu", Bron::menu,
                  [](Regelaar& r) { r.verwerkHoudActie(HoudActie::einde); }, Regelaar::Toestand::neemtOp},
        BronGeval{"wisselStoptHoudtoets", Bron::houdtoets, [](Regelaar& r) { r.wisselDictaat(); },
                  Regelaar::Toestand::verwerken},
        BronGeval{"wisselStoptMenu", Bron::menu, [](Regelaar& r) { r.wisselDictaat(); },
                  Regelaar::Toestand::verwerken},
        BronGeval{"tweedeStartNiets", Bron::wisselsneltoets,
                  [](Regelaar& r) { r.verwerkHoudActie(HoudActie::begin); }, Regelaar::Toestand::neemtOp},
        BronGeval{"korteTik", Bron::houdtoets, [](Regelaar& r) { r.verwerkHoudActie(HoudActie::annuleer); },
                  Regelaar::Toestand::klaar},
        BronGeval{"routeWeg", Bron::houdtoets, [](Regelaar& r) { r.houdtoetsRouteWeg("weg"); },
                  Regelaar::Toestand::klaar},
        BronGeval{"routeWegBijWissel", Bron::wisselsneltoets, [](Regelaar& r) { r.houdtoetsRouteWeg("weg"); },
                  Regelaar::Toestand::neemtOp},
        BronGeval{"menuAnnuleert", Bron::wisselsneltoets,
                  [](Regelaar& r) { r.annuleerDictaat(false, std::nullopt); }, Regelaar::Toestand::klaar}),
    [](const auto& info) { return std::string(info.param.naam); });

// A recording the hold key did not start goes on without it: the menu's line under "Neemt op" says what
// ends this recording, not "Houd … ingedrukt". A hold-key recording keeps the line it had.
TEST_F(DictaatTest, DeMenuregelZegtWatDezeOpnameStopt) {
    // wissel: whether a toggle shortcut is set; balk: whether the bar is shown.
    struct Geval {
        Bron bron;
        bool wissel, balk;
        std::optional<std::string> regel; // none: as before the recording
    };
    // Only the ways of stopping that are set up get named, and each line ends with the menu's Stop
    // en verwerk. A hold-key recording keeps its rest line.
    const Geval gevallen[] = {
        {Bron::houdtoets, true, true, std::nullopt},
        {Bron::menu, true, true,
         "Stop de opname met Ctrl+Super+Spatie, een klik op het balkje of Stop en verwerk"},
        {Bron::wisselsneltoets, true, false, "Stop de opname met Ctrl+Super+Spatie of met Stop en verwerk"},
        {Bron::menu, false, true, "Stop de opname met een klik op het balkje of met Stop en verwerk"},
        {Bron::menu, false, false, "Stop de opname met Stop en verwerk"},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(std::to_string(int(g.bron)) + (g.wissel ? " wissel" : "") + (g.balk ? " balk" : ""));
        // The desktop settings, with or without a toggle shortcut object, are written to the
        // defaults store before the controller for this case is made.
        zetBureaublad(
            g.wissel
                ? R"({"houdToets":"rechterOption","wisselSneltoets":{"toetscode":49,"modificaties":9,"label":"Spatie"}})"
                : R"({"houdToets":"rechterOption"})");
        // The expected lines differ with g.wissel, so the controller made here reads the settings
        // written just before.
        auto& r = klaarVoorDictaat();
        r.zetToonBalkWaarde(g.balk);
        const auto inRust = r.sneltoetsRegels();
        ASSERT_TRUE(inRust);
        // At rest the line never speaks of stopping; only a running recording may do that.
        EXPECT_EQ(inRust->find("Stop"), std::string::npos) << *inRust;
        if (g.bron == Bron::houdtoets)
            r.verwerkHoudActie(HoudActie::begin);
        else
            r.startDictaat(g.bron);
        ASSERT_EQ(r.toestand(), Regelaar::Toestand::neemtOp);
        const auto menu = menuInhoud(r);
        ASSERT_GE(menu.size(), 2u);
        EXPECT_EQ(menu[0].titel, "Neemt op");
        // For a hold-key case value_or gives the rest line, so the line must not change.
        EXPECT_EQ(menu[1].titel, g.regel.value_or(*inRust));
        // After the cancel the line goes back to exactly the rest line.
        r.annuleerDictaat(false, std::nullopt);
        EXPECT_EQ(r.sneltoetsRegels(), inRust);
    }
}

// A short tap ends in klaar with the file deleted, no recorder, no source, the panel hidden once
// and nothing sent or pasted.
TEST_F(DictaatTest, KorteTikVerwijdertHetBestandEnVerstuurtNiets) {
    // Set only if the engine is ever called, so false at the end proves nothing was sent.
    bool verstuurd = false;
    spraak->antwoord = [&](const Opname&, std::stop_token) {
        verstuurd = true;
        return std::string("x");
    };
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    const auto bestand = *opnemers.laatste().bestand;
    const int verborgen = indicator->verborgen;
    // annuleer is the action a short tap or key combination produces.
    r.verwerkHoudActie(HoudActie::annuleer);

    EXPECT_EQ(r.toestand(), Regelaar::Toestand::klaar);
    EXPECT_FALSE(std::filesystem::exists(bestand));
    EXPECT_EQ(r.opnemer(), nullptr);
    EXPECT_FALSE(r.bron());
    EXPECT_EQ(indicator->verborgen, verborgen + 1);
    EXPECT_EQ(logboekTeksten().back(), "Opname geannuleerd (korte tik of toetscombinatie)");
    // The recorder is first finished and then cancelled, in that order.
    EXPECT_THAT(opnemers.laatste().aanroepen, ElementsAre("start", "begin", "rondAf", "annuleer"));
    // 700 virtual seconds run past the 600-second limit, so any timer or send left behind would
    // have fired by now.
    klok.verstrijk(700);
    EXPECT_FALSE(verstuurd);
    EXPECT_FALSE(opnemers.laatste().bestaat);
    EXPECT_EQ(bestandenInMap(), 0u);
    EXPECT_TRUE(plakker.geplakt.empty());
}

// The hold key's route went away while the key was held: its release will not come. The log says why,
// not "korte tik", the user hears it, and nothing is sent.
TEST_F(DictaatTest, EenWeggevallenRouteAnnuleertEnZegtWaarom) {
    // Flags any call to the engine, as in the short-tap test.
    bool verstuurd = false;
    spraak->antwoord = [&](const Opname&, std::stop_token) {
        verstuurd = true;
        return std::string("x");
    };
    auto& r = klaarVoorDictaat();
    // Driven through the monitor's callbacks, as real input arrives, not by calling the
    // controller.
    monitor->opHoudActie(HoudActie::begin);
    ASSERT_EQ(r.toestand(), Regelaar::Toestand::neemtOp);
    const auto bestand = *opnemers.laatste().bestand;
    const int getoond = indicator->getoond;
    // As the monitor hands them: the reason, then its annuleer.
    monitor->opRouteWeg("de houdtoets was ingedrukt via X11 (XInput2) en die route viel weg");
    monitor->opHoudActie(HoudActie::annuleer);

    EXPECT_EQ(r.toestand(), Regelaar::Toestand::klaar);
    EXPECT_FALSE(std::filesystem::exists(bestand));
    const auto log = logboekTeksten();
    EXPECT_EQ(log.back(),
              "Opname geannuleerd, niets verstuurd: de houdtoets was ingedrukt via X11 (XInput2) en "
              "die route viel weg");
    EXPECT_EQ(std::count(log.begin(), log.end(), "Opname geannuleerd (korte tik of toetscombinatie)"), 0);
    EXPECT_EQ(r.melding(),
              (Melding{"Opname geannuleerd: Zegwerk zag de houdtoets niet meer. Niets verstuurd.", true}));
    // The panel is shown again to carry the message.
    EXPECT_GT(indicator->getoond, getoond);
    klok.verstrijk(700);
    EXPECT_FALSE(verstuurd);
    EXPECT_TRUE(plakker.geplakt.empty());

    // Without a recording of the hold key there is nothing to cancel or to tell.
    r.startDictaat(Bron::menu);
    // A menu recording ignores both the route loss and the annuleer: it keeps recording and shows
    // no message.
    monitor->opRouteWeg("weg");
    monitor->opHoudActie(HoudActie::annuleer);
    EXPECT_EQ(r.toestand(), Regelaar::Toestand::neemtOp);
    EXPECT_FALSE(r.melding());
}

// Once processing has begun, presses, toggles, cancels and menu starts change nothing: no state,
// message, recorder or log line.
TEST_F(DictaatTest, TijdensHetVerwerkenDoetEenDrukNiets) {
    std::atomic<bool> los{false};
    // The engine blocks until los is set or a stop is asked, which holds the controller in
    // verwerken.
    spraak->antwoord = [&](const Opname&, std::stop_token stop) {
        while (!los && !stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::string("hallo");
    };
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    r.verwerkHoudActie(HoudActie::einde);
    ASSERT_EQ(r.toestand(), Regelaar::Toestand::verwerken);
    // Counted now, so any log line or recorder added by the presses below would show.
    const auto regels = logboekTeksten().size();
    const auto gemaakt = opnemers.staten.size();
    // The main thread goes on while the chain waits.
    r.verwerkHoudActie(HoudActie::begin);
    r.wisselDictaat();
    r.verwerkHoudActie(HoudActie::annuleer);
    r.startDictaat(Bron::menu);
    // One virtual second lets any timer a press might have set run.
    klok.verstrijk(1);
    EXPECT_EQ(r.toestand(), Regelaar::Toestand::verwerken);
    EXPECT_FALSE(r.melding());
    EXPECT_EQ(opnemers.staten.size(), gemaakt);
    EXPECT_EQ(logboekTeksten().size(), regels);
    los = true;
    // Releasing the engine lets the dictation finish before the test ends.
    ASSERT_TRUE(wachtTotKlaar());
}

struct RuisGeval {
    const char* naam;
    // gevraagd: the noise setting; startFouten: how many starts fail; ruisKan: whether suppression
    // can be reached.
    bool gevraagd;
    bool bluetooth;
    int startFouten;
    bool ruisKan;
    // One flag per start made, telling whether that start asked for noise suppression.
    std::vector<bool> starts;
    // The word the start's log line ends with.
    const char* stand;
};

class Ruisonderdrukking : public DictaatTest, public ::testing::WithParamInterface<RuisGeval> {};

// Each case shapes the recorder's fake state through instellen and then checks the starts made and
// the noise word in the log.
TEST_P(Ruisonderdrukking, StartEnLogregel) {
    const auto& g = GetParam();
    auto s = opslag.instellingen();
    s.ruisonderdrukking = g.gevraagd;
    opslag.schrijfInstellingen(s);
    // Runs on the state of each recorder made, before the press uses it.
    opnemers.instellen = [&](nep::NepOpnemerStaat& st) {
        st.map = map;
        st.bluetooth = g.bluetooth;
        st.startFouten = g.startFouten;
        st.ruisKan = g.ruisKan;
    };
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    ASSERT_EQ(r.toestand(), Regelaar::Toestand::neemtOp);
    const auto& st = opnemers.laatste();
    EXPECT_EQ(st.starts, g.starts);
    EXPECT_EQ(st.gevraagd, g.gevraagd);
    // A Bluetooth skip is recorded only when suppression was asked for.
    EXPECT_EQ(st.overgeslagenBluetooth, g.gevraagd && g.bluetooth);
    // One stopEngine per failed start, before the next try.
    EXPECT_EQ(std::count(st.aanroepen.begin(), st.aanroepen.end(), "stopEngine"), g.startFouten);
    EXPECT_THAT(logboekTeksten().back(),
                ::testing::EndsWith(std::string(", ruisonderdrukking ") + g.stand + ")"));
}

// Asked and reachable gives one suppressed start, "actief"; off gives one plain start, "uit". On
// Bluetooth suppression is left out from the first start. One start failure retries once without
// it. When suppression is asked but not reached, the single start stands but is logged "lukte
// niet".
INSTANTIATE_TEST_SUITE_P(
    Regelaar, Ruisonderdrukking,
    ::testing::Values(RuisGeval{"aan", true, false, 0, true, {true}, "actief"},
                      RuisGeval{"uit", false, false, 0, true, {false}, "uit"},
                      RuisGeval{"bluetooth", true, true, 0, true, {false}, "lukte niet"},
                      RuisGeval{"tweedeKeerZonder", true, false, 1, true, {true, false}, "lukte niet"},
                      RuisGeval{"nietBereikt", true, false, 0, false, {true}, "lukte niet"}),
    [](const auto& info) { return std::string(info.param.naam); });

// Two start failures: with suppression asked there is a second try without it, otherwise none.
// Either way the recording ends in klaar with the microphone message, and the recorder is
// cancelled last.
TEST_F(DictaatTest, StartMisluktZonderNieuwePoging) {
    // Noise suppression off: one start only, no retry.
    for (bool gevraagd : {false, true}) {
        SCOPED_TRACE(gevraagd);
        auto s = opslag.instellingen();
        s.ruisonderdrukking = gevraagd;
        opslag.schrijfInstellingen(s);
        opnemers.instellen = [&](nep::NepOpnemerStaat& st) {
            st.map = map;
            st.startFouten = 2;
        };
        auto& r = klaarVoorDictaat();
        r.startDictaat(Bron::menu);
        EXPECT_EQ(r.toestand(), Regelaar::Toestand::klaar);
        EXPECT_EQ(r.opnemer(), nullptr);
        EXPECT_EQ(r.melding(), (Melding{"Opname starten mislukt. Is er een microfoon?", true}));
        EXPECT_EQ(logboekTeksten().back(), "Opname starten mislukt: start mislukt");
        EXPECT_EQ(opnemers.laatste().starts.size(), gevraagd ? 2u : 1u);
        EXPECT_EQ(opnemers.laatste().aanroepen.back(), "annuleer");
        // After 700 virtual seconds the last line is unchanged, so the failed start left no limit
        // timer behind.
        klok.verstrijk(700);
        EXPECT_EQ(logboekTeksten().back(), "Opname starten mislukt: start mislukt");
    }
}

// A file that cannot be made may work at the next press; a program missing from the installation never
// will, so that message does not ask to try again.
TEST_F(DictaatTest, BestandMisluktHoudtDeMomentopname) {
    struct Geval {
        // true: a program is missing from the installation; false: the audio file cannot be made.
        bool installatie;
        const char* melding;
        const char* regel;
    };
    // Only the file failure asks to try again. The missing part asks for a new installation, and
    // each case logs its own reason.
    const Geval gevallen[] = {
        {false, "Opnemen lukte niet. Probeer het opnieuw.",
         "Audiobestand maken mislukt, dictaat niet gestart: bestand mislukt"},
        {true, "Zegwerk mist een deel om op te nemen. Installeer Zegwerk opnieuw.",
         "Audiobestand maken mislukt, dictaat niet gestart: zegwerk-aac ontbreekt"},
    };
    // Cleaning is off, and one controller serves both cases, so the first failure must leave it
    // ready for the second.
    auto& r = maak();
    auto s = r.instellingen();
    s.opschonen = false;
    r.pasInstellingenToe(s);
    r.opstarten();
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.melding);
        // Exactly one of the two failures is set per case.
        opnemers.instellen = [&](nep::NepOpnemerStaat& st) {
            st.beginFaalt = !g.installatie;
            st.onvolledigeInstallatie = g.installatie;
        };
        r.startDictaat(Bron::wisselsneltoets);
        EXPECT_EQ(r.toestand(), Regelaar::Toestand::klaar);
        EXPECT_EQ(r.melding(), (Melding{g.melding, true}));
        EXPECT_EQ(logboekTeksten().back(), g.regel);
        EXPECT_EQ(opnemers.laatste().aanroepen.back(), "annuleer");
        // A failed start leaves the dictation style at neutraal.
        EXPECT_EQ(r.dictaatStijl(), Stijl::neutraal);
    }
}

// At 599.9 seconds the recording still runs; 0.1 more reaches 600. The recording then stops with a
// log line and goes through processing to a paste. A late release of the hold key changes nothing.
TEST_F(DictaatTest, NaTienMinutenStoptDeOpnameEnGaatDeTekstDoor) {
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    klok.verstrijk(599.9);
    EXPECT_EQ(r.toestand(), Regelaar::Toestand::neemtOp);
    klok.verstrijk(0.1);
    EXPECT_TRUE(bevatRegel("Opname gestopt na 10 minuten"));
    ASSERT_TRUE(wachtTotKlaar());
    EXPECT_THAT(plakker.geplakt, ElementsAre("hallo wereld"));
    // Letting go of the hold key afterwards changes nothing.
    r.verwerkHoudActie(HoudActie::einde);
    EXPECT_EQ(r.toestand(), Regelaar::Toestand::klaar);
}

// A toggle start adds exactly one timer to the clock. After the recording is stopped and finished,
// 601 seconds pass without the limit's line, so the stop cancelled that timer.
TEST_F(DictaatTest, NaEenStopLooptDeLimietNietMeer) {
    auto& r = klaarVoorDictaat();
    const auto voor = klok.actieveWekkers();
    r.wisselDictaat();
    EXPECT_EQ(klok.actieveWekkers(), voor + 1);
    r.wisselDictaat();
    ASSERT_TRUE(wachtTotKlaar());
    klok.verstrijk(601);
    EXPECT_FALSE(bevatRegel("Opname gestopt na"));
}

// Audio configuration changes during a recording.
struct AudioGeval {
    const char* naam;
    // loopt: whether the audio engine still runs after the change; duur: seconds recorded so far.
    bool loopt;
    double duur;
    // The outcome of the restart; none means the restart fails.
    std::optional<FormaatBesluit> herstart;
    Regelaar::Toestand daarna;
    const char* regel;
    bool foutmelding;
};

class AudioWijziging : public DictaatTest, public ::testing::WithParamInterface<AudioGeval> {};

// opWijziging is the recorder's change callback, called here as the recorder would call it after
// an audio change.
TEST_P(AudioWijziging, HerstartOfAfrondOfAnnuleer) {
    const auto& g = GetParam();
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    auto& s = opnemers.laatste();
    s.loopt = g.loopt;
    s.duur = g.duur;
    s.herstart = g.herstart;
    ASSERT_TRUE(s.opWijziging);
    s.opWijziging();

    EXPECT_EQ(r.toestand(), g.daarna);
    EXPECT_TRUE(bevatRegel(g.regel)) << ::testing::PrintToString(logboekTeksten());
    if (g.foutmelding)
        EXPECT_EQ(r.melding(), (Melding{"Opname starten mislukt. Is er een microfoon?", true}));
    else
        EXPECT_FALSE(r.melding());
    // A restart is tried only when the engine stopped, and then exactly once.
    const bool herstart = std::count(s.aanroepen.begin(), s.aanroepen.end(), "herstart") == 1;
    EXPECT_EQ(herstart, !g.loopt);
    // When a case finishes with the audio so far, the usual text must still be pasted.
    if (g.daarna == Regelaar::Toestand::verwerken) {
        ASSERT_TRUE(wachtTotKlaar());
        EXPECT_THAT(plakker.geplakt, ElementsAre("hallo wereld"));
    }
    // A case that drops the recording must leave no file and paste nothing.
    if (g.daarna == Regelaar::Toestand::klaar) {
        klok.verstrijk(1);
        EXPECT_EQ(bestandenInMap(), 0u);
        EXPECT_TRUE(plakker.geplakt.empty());
    }
}

// A running engine is left alone. If the restart fails, a short recording is dropped with an error
// and a long one is finished with its audio. A new format restarts a short recording and goes on
// in the same file for a longer one. An unusable microphone drops a short recording silently and
// finishes a long one. These cases put the line for short between 0.49 and 0.5 seconds.
INSTANTIATE_TEST_SUITE_P(
    Regelaar, AudioWijziging,
    ::testing::Values(
        AudioGeval{"engineLooptNog", true, 0.1, FormaatBesluit::ongewijzigd, Regelaar::Toestand::neemtOp,
                   "Audio-instellingen veranderd, opname loopt door", false},
        AudioGeval{"herstartMisluktKort", false, 0.3, std::nullopt, Regelaar::Toestand::klaar,
                   "Microfoon opnieuw starten vlak na de start mislukt, niets verstuurd: geen invoer", true},
        AudioGeval{"herstartMisluktLang", false, 2.0, std::nullopt, Regelaar::Toestand::verwerken,
                   "Microfoon opnieuw starten mislukt, dictaat afgerond met de audio tot nu toe: geen invoer",
                   false},
        AudioGeval{"ongewijzigd", false, 2.0, FormaatBesluit::ongewijzigd, Regelaar::Toestand::neemtOp,
                   "Audio-instellingen veranderd, microfoon opnieuw gestart", false},
        AudioGeval{"geenDictaat", false, 2.0, FormaatBesluit::geenDictaat, Regelaar::Toestand::neemtOp,
                   "Audio-instellingen veranderd, microfoon opnieuw gestart", false},
        AudioGeval{
            "anderFormaatKort", false, 0.2, FormaatBesluit::omzetterVernieuwen, Regelaar::Toestand::neemtOp,
            "Microfoon schakelde vlak na de start om (bijvoorbeeld Bluetooth), opnieuw gestart met het "
            "nieuwe formaat",
            false},
        AudioGeval{
            "anderFormaatOpDeGrens", false, 0.5, FormaatBesluit::omzetterVernieuwen,
            Regelaar::Toestand::neemtOp,
            "Audio-instellingen veranderd, andere microfoonformaat: opname loopt door in hetzelfde bestand",
            false},
        AudioGeval{
            "onbruikbaarKort", false, 0.49, FormaatBesluit::afrondenMetDeelopname, Regelaar::Toestand::klaar,
            "Opname onderbroken: de microfoon was vlak na de start niet bruikbaar, niets verstuurd", false},
        AudioGeval{
            "onbruikbaarLang", false, 3.0, FormaatBesluit::afrondenMetDeelopname,
            Regelaar::Toestand::verwerken,
            "Audio-instellingen veranderd, microfoon niet meer bruikbaar: dictaat afgerond met de audio tot "
            "nu toe",
            false}),
    [](const auto& info) { return std::string(info.param.naam); });

// A change notice from a recorder already replaced does nothing: no state change, no log line and
// no restart of that recorder.
TEST_F(DictaatTest, EenWijzigingVanEenEerdereOpnemerTeltNiet) {
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    auto eerste = opnemers.staten.front();
    auto melding = eerste->opWijziging; // as if it was still queued when its recorder was replaced
    r.verwerkHoudActie(HoudActie::annuleer);
    r.verwerkHoudActie(HoudActie::begin);
    ASSERT_EQ(opnemers.staten.size(), 2u);
    // That recorder's restart is set to fail, so any handling of the stale notice would show in
    // the log or the state.
    eerste->herstart.reset();
    const auto regels = logboekTeksten().size();
    // The copied callback of the first recorder, called after the second one took over.
    melding();
    EXPECT_EQ(r.toestand(), Regelaar::Toestand::neemtOp);
    EXPECT_EQ(logboekTeksten().size(), regels);
    EXPECT_EQ(std::count(eerste->aanroepen.begin(), eerste->aanroepen.end(), "herstart"), 0);
}

// Closing the application during a recording cancels it with its own log line. One virtual second
// later no file remains.
TEST_F(DictaatTest, AfsluitenTijdensOpnameAnnuleert) {
    auto& r = klaarVoorDictaat();
    r.verwerkHoudActie(HoudActie::begin);
    r.afsluiten();
    EXPECT_EQ(r.toestand(), Regelaar::Toestand::klaar);
    EXPECT_EQ(logboekTeksten().back(), "Opname geannuleerd");
    klok.verstrijk(1);
    EXPECT_EQ(bestandenInMap(), 0u);
}
