// Transient messages on the virtual clock, the log operation and change notification.
#include "regelaar/Opzet.h"

#include <gmock/gmock.h>

#include <map>

using namespace zegwerk;
using namespace zegwerk::app;
using Eigenschap = Regelaar::Eigenschap;
using Melding = Regelaar::Melding;

namespace {

// Counts the change notices per property.
struct Wijzigingen {
    explicit Wijzigingen(Regelaar& r) {
        QObject::connect(&r, &Regelaar::gewijzigd, [this](Eigenschap e) { ++aantal[e]; });
    }
    std::map<Eigenschap, int> aantal;
};

} // namespace

// The message lives exactly four seconds on the virtual clock: at 3.99 s it is still there, and
// the extra 0.01 s reaches 4.0 s and clears it. Showing it shows the indicator panel once, and
// clearing it hides the panel once.
TEST_F(RegelaarTest, MeldingVerdwijntNaVierSecondenEnVerbergtHetPaneel) {
    auto& r = maak();
    r.toonMelding("Staat al in de woordenlijst.", false);
    EXPECT_EQ(r.melding(), (Melding{"Staat al in de woordenlijst.", false}));
    EXPECT_EQ(indicator->getoond, 1);
    klok.verstrijk(3.99);
    EXPECT_TRUE(r.melding());
    klok.verstrijk(0.01);
    EXPECT_FALSE(r.melding());
    EXPECT_EQ(indicator->verborgen, 1);
}

TEST_F(RegelaarTest, TweedeMeldingVervangtDeEersteEnTeltOpnieuw) {
    auto& r = maak();
    r.toonMelding("een", true);
    klok.verstrijk(1);
    r.toonMelding("twee", false);
    EXPECT_EQ(r.melding(), (Melding{"twee", false}));
    // Trace: the first message came at t=0 and the second at t=1, so at t=4.5 the first one's
    // deadline has passed but the second's (t=5) has not. The message still shows, so a new
    // message restarts the count.
    klok.verstrijk(3.5); // 4.5 s after the first
    EXPECT_EQ(r.melding(), (Melding{"twee", false}));
    EXPECT_EQ(indicator->verborgen, 0);
    klok.verstrijk(0.5); // 4 s after the second
    EXPECT_FALSE(r.melding());
    EXPECT_EQ(indicator->verborgen, 1);
}

// The repeat is equal to the message already shown, so it sends no change notice, but it still
// restarts the timer. Shown at t=3, the deadline moves to t=7: at t=6 it still shows, and at t=7
// it clears, which is the second notice.
TEST_F(RegelaarTest, DezelfdeMeldingTweemaalMeldtEenWijzigingMaarTeltOpnieuw) {
    auto& r = maak();
    Wijzigingen w(r);
    r.toonMelding("zelfde", true);
    klok.verstrijk(3);
    r.toonMelding("zelfde", true);
    EXPECT_EQ(w.aantal[Eigenschap::melding], 1);
    klok.verstrijk(3);
    EXPECT_TRUE(r.melding());
    klok.verstrijk(1);
    EXPECT_FALSE(r.melding());
    EXPECT_EQ(w.aantal[Eigenschap::melding], 2);
}

// Even while recording, the message clears after four seconds, but the indicator panel is not
// hidden.
TEST_F(RegelaarTest, TijdensEenOpnameBlijftHetPaneelStaan) {
    auto& r = maak();
    r.toonMelding("Sta de microfoon toe en probeer het opnieuw.", true);
    r.zetToestand(Regelaar::Toestand::neemtOp);
    klok.verstrijk(4);
    EXPECT_FALSE(r.melding());
    EXPECT_EQ(indicator->verborgen, 0);
}

// Advancing past the four-second deadline after the controller is gone leaves no alarm on the
// clock: destroying the controller takes its pending timer with it.
TEST_F(RegelaarTest, EenMeldingOverleeftDeRegelaarNiet) {
    auto& r = maak();
    r.toonMelding("weg", false);
    regelaar.reset();
    klok.verstrijk(5);
    EXPECT_EQ(klok.actieveWekkers(), 0u);
}

// A single log call makes one app-sourced line, stamped with the clock's time, in both the system
// log and the stored log book, and r.logregels() mirrors the store.
TEST_F(RegelaarTest, LogSchrijftSysteemlogEnLogboek) {
    auto& r = maak();
    r.log("Balkje: uit");
    auto boek = logboek();
    ASSERT_EQ(boek.size(), 1u);
    const LogRegel& regel = boek[0];
    EXPECT_EQ(regel.tekst, "Balkje: uit");
    EXPECT_EQ(regel.bron, LogRegel::Bron::app);
    EXPECT_EQ(regel.tijd, klok.nu());
    EXPECT_EQ(systeemLog->regels, (std::vector<std::string>{"Balkje: uit"}));
    EXPECT_EQ(r.logregels(), boek);

    // With the system log switched off, only the log book gets the line, and each stored line has
    // its own id.
    systeemLog->aan = false;
    r.log("tweede");
    EXPECT_EQ(systeemLog->regels.size(), 1u);
    boek = logboek();
    EXPECT_EQ(boek.size(), 2u);
    EXPECT_NE(boek[0].id, boek[1].id);
}

// The log book holds 200 lines: of 250, the oldest 50 are dropped, so the first kept line is
// "regel 51".
TEST_F(RegelaarTest, LogboekHoudtDeNieuwste200) {
    auto& r = maak();
    for (int i = 1; i <= 250; ++i)
        r.log("regel " + std::to_string(i));
    ASSERT_EQ(r.logregels().size(), 200u);
    EXPECT_EQ(r.logregels().front().tekst, "regel 51");
    EXPECT_EQ(r.logregels().back().tekst, "regel 250");
    // The page's copy and the store agree once the lines are written.
    EXPECT_EQ(logboek(), r.logregels());
}

// The log book is written behind the caller; a controller that goes (a normal quit) takes no line along.
TEST_F(RegelaarTest, RegelsVlakVoorHetAfsluitenStaanInHetLogboek) {
    opslag.log(LogRegel{Uuid::nieuw(), Datum{1}, LogRegel::Bron::toetsenbord, "van gisteren"});
    auto& r = maak();
    r.opstarten();
    for (int i = 1; i <= 30; ++i)
        r.log("regel " + std::to_string(i));
    r.afsluiten();
    // afsluiten leaves the store equal to the page's copy, so it waits for the lines written
    // behind.
    EXPECT_EQ(opslag.logboek(), r.logregels());
    r.log("na het afsluiten");
    regelaar.reset();
    auto boek = opslag.logboek();
    // Count: 1 line from before, 30 logged lines and the one after afsluiten make 32, and the
    // controller's own start and shutdown add the other two, for 34.
    ASSERT_EQ(boek.size(), 34u);
    EXPECT_EQ(boek.front().tekst, "van gisteren");
    EXPECT_EQ(boek.back().tekst, "na het afsluiten");
}

TEST_F(RegelaarTest, SetterMeldtAlleenEenEchteWijziging) {
    auto& r = maak();
    Wijzigingen w(r);
    r.zetToestand(Regelaar::Toestand::klaar);
    r.zetGekozenTab(Regelaar::InstellingenTab::algemeen);
    r.zetInstellingen(r.instellingen());
    // Checked before any operator[] read, because each read of aantal inserts a zero entry and
    // would make the map non-empty.
    EXPECT_TRUE(w.aantal.empty());

    r.zetToestand(Regelaar::Toestand::neemtOp);
    r.zetGekozenTab(Regelaar::InstellingenTab::logboek);
    EXPECT_EQ(w.aantal[Eigenschap::toestand], 1);
    EXPECT_EQ(w.aantal[Eigenschap::gekozenTab], 1);

    // The last dictation has no equality: every write counts.
    Regelaar::LaatsteDictaat d{"ruw", "tekst", Stijl::los};
    r.zetLaatsteDictaat(d);
    r.zetLaatsteDictaat(d);
    EXPECT_EQ(w.aantal[Eigenschap::laatsteDictaat], 2);
}

// Turning the bar on while it is already on writes nothing and logs nothing. Only the change to
// off stores the key and logs one line.
TEST_F(RegelaarTest, SchakelaarToonBalkSchrijftEnLogtAlleenBijVerandering) {
    auto& r = maak();
    r.zetToonBalk(true);
    EXPECT_FALSE(standaard->waarde("mac.toonBalk"));
    EXPECT_TRUE(logboek().empty());

    r.zetToonBalk(false);
    EXPECT_FALSE(r.toonBalk());
    EXPECT_EQ(standaard->waarde("mac.toonBalk"), StandaardWaarde(false));
    EXPECT_EQ(logboekTeksten(), (std::vector<std::string>{"Balkje: uit"}));

    r.zetKlembordHerstellen(false);
    EXPECT_EQ(standaard->waarde("mac.klembordHerstellen"), StandaardWaarde(false));
    EXPECT_EQ(logboekTeksten().back(), "Klembord na plakken herstellen: uit");
}
