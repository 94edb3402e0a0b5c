// The floating bar headless: its place on the screens, the spring, the manager following the
// controller on the virtual clock, and what the view-model hands the QML.
#include "gezicht/Balk.h"
#include "Wachten.h"
#include "gezicht/Indicator.h"
#include "gezicht/Laagpaneel.h"
#include "regelaar/Opzet.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QToolTip>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace zegwerk;
using namespace zegwerk::app;

namespace {

const BalkScherm links{"links", QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 770)};
const BalkScherm rechts{"rechts", QRect(1280, 0, 1920, 1080), QRect(1280, 32, 1920, 1048)};

TEST(BalkPlaats, RechthoekOpHetZichtbareDeel) {
    struct Rij {
        QRect zichtbaar;
        QSize maat;
        QRect verwacht;
    };
    const Rij rijen[] = {
        {QRect(0, 0, 1280, 770), balkPaneelRust, QRect(640 - 32, 770 - 4 - 26, 64, 26)},
        {QRect(0, 0, 1280, 770), balkPaneelOpen, QRect(640 - 80, 770 - 4 - 46, 160, 46)},
        {QRect(1280, 32, 1920, 1048), balkPaneelRust, QRect(1280 + 960 - 32, 1080 - 4 - 26, 64, 26)},
    };
    for (const Rij& r : rijen)
        EXPECT_EQ(balkRechthoek(r.zichtbaar, r.maat), r.verwacht);
}

TEST(BalkPlaats, KeuzeVanHetScherm) {
    const std::vector<BalkScherm> beide{links, rechts};
    EXPECT_EQ(plaatsingsScherm(beide, QString("rechts"), QString("links"))->naam, "rechts");
    // A chosen screen that is gone gives the main one, and without that the first.
    EXPECT_EQ(plaatsingsScherm(beide, QString("weg"), QString("rechts"))->naam, "rechts");
    EXPECT_EQ(plaatsingsScherm(beide, std::nullopt, std::nullopt)->naam, "links");
    EXPECT_FALSE(plaatsingsScherm({}, QString("links"), QString("links")));

    EXPECT_EQ(schermMetMuis(beide, QPoint(1500, 500), QString("links")), QString("rechts"));
    EXPECT_EQ(schermMetMuis(beide, QPoint(100, 100), QString("rechts")), QString("links"));
    EXPECT_EQ(schermMetMuis(beide, QPoint(-50, 100), QString("rechts")), QString("rechts"));
    EXPECT_EQ(schermMetMuis(beide, QPoint(-50, 100), std::nullopt), std::nullopt);
}

TEST(BalkPlaats, AlsLaagOpDezelfdePlek) {
    // On Wayland the compositor places a layer surface by anchors and margins on the area its panels
    // leave free: the same rectangles as on X11, kept centred where they are centred.
    struct Rij {
        const char* naam;
        QRect zichtbaar, frame;
        LaagPlaats verwacht;
    };
    const QRect scherm(0, 0, 1280, 720), oneven(0, 0, 1281, 721), tweede(1280, 32, 1920, 1048);
    const Rij rijen[] = {
        {"balk in rust", scherm, balkRechthoek(scherm, balkPaneelRust), {laagAnkerOnder, {0, 0, 0, 4}}},
        {"open balk", scherm, balkRechthoek(scherm, balkPaneelOpen), {laagAnkerOnder, {0, 0, 0, 4}}},
        {"melding", scherm, indicatorRechthoek(scherm), {laagAnkerOnder, {0, 0, 0, 24}}},
        {"oneven breedte", oneven, balkRechthoek(oneven, balkPaneelRust), {laagAnkerOnder, {0, 0, 0, 4}}},
        {"tweede scherm", tweede, balkRechthoek(tweede, balkPaneelRust), {laagAnkerOnder, {0, 0, 0, 4}}},
        {"links boven", scherm, QRect(10, 20, 100, 30), {laagAnkerLinks | laagAnkerBoven, {10, 20, 0, 0}}},
        {"rechts", scherm, QRect(1280 - 100 - 7, 345, 100, 30), {laagAnkerRechts, {0, 0, 7, 0}}},
        {"midden", scherm, QRect(590, 335, 100, 50), {0, {}}},
        {"deels buiten",
         scherm,
         QRect(-30, 700, 100, 30),
         {laagAnkerLinks | laagAnkerOnder, {-30, 0, 0, -10}}},
    };
    for (const Rij& r : rijen) {
        const LaagPlaats p = laagPlaats(r.frame, r.zichtbaar);
        EXPECT_EQ(p.ankers, r.verwacht.ankers) << r.naam;
        EXPECT_EQ(p.marges, r.verwacht.marges) << r.naam;
    }
}

TEST(BalkPlaats, NiveauUitDecibel) {
    struct Rij {
        double dB, niveau;
    };
    for (Rij r : {Rij{-90, 0}, Rij{-60, 0}, Rij{-35, 0.5}, Rij{-10, 1}, Rij{0, 1}, Rij{NAN, 0}})
        EXPECT_DOUBLE_EQ(niveauUitDb(r.dB), r.niveau) << r.dB;
}

TEST(BalkVeer, WaardenOpEnkeleTijden) {
    // From closed to open, at rest at first: it overshoots a little near 0.3 s and settles.
    struct Rij {
        double t, waarde;
    };
    for (Rij r : {Rij{0.05, 0.17105}, Rij{0.1, 0.47391}, Rij{0.2, 0.90554}, Rij{0.3, 1.02692},
                  Rij{0.45, 1.01377}, Rij{0.7, 0.99908}, Rij{1.0, 1.00003}}) {
        EXPECT_NEAR(veerStap({0, 0}, 1, r.t).waarde, r.waarde, 1e-5) << r.t;
        // Sixty small steps land where one large one does.
        Veer v{0, 0};
        for (int i = 0; i < 60; ++i)
            v = veerStap(v, 1, r.t / 60);
        EXPECT_NEAR(v.waarde, veerStap({0, 0}, 1, r.t).waarde, 1e-9) << r.t;
    }
    EXPECT_FALSE(veerInRust(veerStap({0, 0}, 1, 0.3), 1));
    EXPECT_TRUE(veerInRust(veerStap({0, 0}, 1, 2), 1));
}

// Screens, pointer and panel in memory.
struct NepOmgeving : BalkOmgeving {
    std::vector<BalkScherm> lijst{links, rechts};
    std::optional<QString> hoofd = QString("links");
    QPoint muisPlek{100, 100};
    int gemaakt = 0;
    bool zichtbaar = false;
    QRect frame;
    std::function<void()> wijziging;

    std::vector<BalkScherm> schermen() override { return lijst; }
    std::optional<QString> hoofdscherm() override { return hoofd; }
    QPoint muis() override { return muisPlek; }
    bool heeftPaneel() const override { return gemaakt > 0; }
    void maakPaneel(Regelaar&) override {
        ++gemaakt;
        frame = QRect(0, 0, 64, 26);
    }
    QRect paneelFrame() const override { return frame; }
    void zetPaneelFrame(const QRect& f) override { frame = f; }
    void toonPaneel() override { zichtbaar = true; }
    void verbergPaneel() override { zichtbaar = false; }
    void volgSchermen(std::function<void()> w) override { wijziging = std::move(w); }
};

struct Beheer : RegelaarTest {
    NepOmgeving* omgeving = nullptr;
    std::unique_ptr<Balkbeheerder> beheer;
    Regelaar* r = nullptr;

    void SetUp() override {
        toestemmingen.nu = nep::NepToestemmingen::alles();
        r = &maak();
        auto o = std::make_unique<NepOmgeving>();
        omgeving = o.get();
        beheer = std::make_unique<Balkbeheerder>(klok, std::move(o));
    }
    void TearDown() override { beheer->stop(); }
    QRect rust(const BalkScherm& s) const { return balkRechthoek(s.zichtbaar, balkPaneelRust); }
    QRect open(const BalkScherm& s) const { return balkRechthoek(s.zichtbaar, balkPaneelOpen); }
};

TEST_F(Beheer, StartToontDeKleineBalkOpHetHoofdscherm) {
    beheer->start(*r);
    EXPECT_EQ(omgeving->gemaakt, 1);
    EXPECT_TRUE(omgeving->zichtbaar);
    EXPECT_EQ(omgeving->frame, rust(links));
    EXPECT_EQ(omgeving->frame, QRect(608, 740, 64, 26));
}

TEST_F(Beheer, OpnameOpHetSchermVanDeMuisEnKrimpNaHetWachten) {
    beheer->start(*r);
    omgeving->muisPlek = QPoint(2000, 500);
    r->zetToestand(Regelaar::Toestand::neemtOp);
    EXPECT_EQ(omgeving->frame, open(rechts));
    r->zetToestand(Regelaar::Toestand::verwerken);
    EXPECT_EQ(omgeving->frame, open(rechts));
    // Back at rest the panel stays large for 0.7 s while the capsule closes, on the same screen.
    omgeving->muisPlek = QPoint(100, 100);
    r->zetToestand(Regelaar::Toestand::klaar);
    klok.verstrijk(0.69);
    EXPECT_EQ(omgeving->frame, open(rechts));
    klok.verstrijk(0.02);
    EXPECT_EQ(omgeving->frame, rust(rechts));
    EXPECT_TRUE(omgeving->zichtbaar);
    EXPECT_EQ(beheer->scherm(), QString("rechts"));
}

TEST_F(Beheer, OpnieuwBeginnenBinnenDeWachttijdHoudtHemGroot) {
    beheer->start(*r);
    r->zetToestand(Regelaar::Toestand::neemtOp);
    r->zetToestand(Regelaar::Toestand::klaar);
    klok.verstrijk(0.4);
    r->zetToestand(Regelaar::Toestand::neemtOp);
    klok.verstrijk(1);
    EXPECT_EQ(omgeving->frame, open(links));
}

TEST_F(Beheer, SchakelaarUitVerbergtMeteenOokTijdensEenDictaat) {
    beheer->start(*r);
    r->zetToestand(Regelaar::Toestand::neemtOp);
    r->zetToonBalkWaarde(false);
    EXPECT_FALSE(omgeving->zichtbaar);
    // A placement asked for while it is off does not move it; the pending shrink is gone.
    r->zetToestand(Regelaar::Toestand::klaar);
    klok.verstrijk(1);
    EXPECT_EQ(omgeving->frame, open(links));
    EXPECT_FALSE(omgeving->zichtbaar);
    r->zetToonBalkWaarde(true);
    EXPECT_TRUE(omgeving->zichtbaar);
    klok.verstrijk(0.7);
    EXPECT_EQ(omgeving->frame, rust(links));
    EXPECT_EQ(omgeving->gemaakt, 1);
}

TEST_F(Beheer, UitBijDeStartMaaktGeenPaneel) {
    r->zetToonBalkWaarde(false);
    beheer->start(*r);
    EXPECT_EQ(omgeving->gemaakt, 0);
}

TEST_F(Beheer, SchermWegOfVeranderd) {
    beheer->start(*r);
    omgeving->muisPlek = QPoint(2000, 500);
    r->zetToestand(Regelaar::Toestand::neemtOp);
    r->zetToestand(Regelaar::Toestand::klaar);
    klok.verstrijk(1);
    ASSERT_EQ(omgeving->frame, rust(rechts));
    // The right screen is unplugged: the next placement, which a screen change brings at once, uses the main
    // one.
    omgeving->lijst = {links};
    ASSERT_TRUE(omgeving->wijziging);
    omgeving->wijziging();
    EXPECT_EQ(omgeving->frame, rust(links));
    // No screens at all: the panel stays where it is.
    omgeving->lijst.clear();
    omgeving->frame = QRect(1, 2, 64, 26);
    omgeving->wijziging();
    EXPECT_EQ(omgeving->frame, QRect(1, 2, 64, 26));
}

TEST_F(Beheer, NaStopDoetEenWijzigingNiets) {
    beheer->start(*r);
    beheer->stop();
    EXPECT_FALSE(omgeving->zichtbaar);
    EXPECT_FALSE(omgeving->wijziging);
    r->zetToestand(Regelaar::Toestand::neemtOp);
    EXPECT_EQ(omgeving->frame, rust(links));
    EXPECT_FALSE(omgeving->zichtbaar);
    // A later start reuses the panel.
    beheer->start(*r);
    EXPECT_EQ(omgeving->gemaakt, 1);
    EXPECT_TRUE(omgeving->zichtbaar);
}

struct Model : RegelaarTest {
    Regelaar* r = nullptr;
    bool beperkt = false;
    std::unique_ptr<BalkModel> model;
    void SetUp() override {
        toestemmingen.nu = nep::NepToestemmingen::alles();
        opslag.schrijfCloudToestemming(
            CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, klok.nu()));
        r = &maak();
        r->opstarten();
        model = std::make_unique<BalkModel>(*r, klok, [this] { return beperkt; });
    }
};

TEST_F(Model, KlikPerToestand) {
    EXPECT_EQ(model->balkNiveau(), 0); // no recording
    model->tik();
    ASSERT_EQ(r->toestand(), Regelaar::Toestand::neemtOp) << (r->melding() ? r->melding()->tekst : "");
    EXPECT_EQ(r->bron(), Regelaar::Bron::wisselsneltoets);
    // The fake recorder reads −30 dB: (−30 + 60) / 50 × 0.3.
    EXPECT_NEAR(model->balkNiveau(), 0.18, 1e-12);
    model->tik();
    EXPECT_NE(r->toestand(), Regelaar::Toestand::neemtOp);
    r->zetToestand(Regelaar::Toestand::verwerken);
    model->tik();
    EXPECT_EQ(r->toestand(), Regelaar::Toestand::verwerken);
}

TEST_F(Model, OpentMetDeVeerEnTiktNietInRust) {
    EXPECT_EQ(model->openheid(), 0);
    EXPECT_EQ(model->capsuleBreedte(), 44);
    EXPECT_EQ(model->capsuleHoogte(), 10);
    EXPECT_FALSE(model->animeert());
    EXPECT_FALSE(model->golf().tekent());
    r->zetToestand(Regelaar::Toestand::neemtOp);
    EXPECT_TRUE(model->animeert());
    klok.verstrijk(0.3);
    EXPECT_GT(model->openheid(), 1.0); // the spring's overshoot
    klok.verstrijk(2);
    EXPECT_FALSE(model->animeert());
    EXPECT_EQ(model->capsuleBreedte(), 140);
    EXPECT_EQ(model->capsuleHoogte(), 30);
    EXPECT_EQ(model->golfDekking(), 1);
    r->zetToestand(Regelaar::Toestand::klaar);
    klok.verstrijk(3);
    // Closed again and still: neither the capsule nor the waveform keeps a timer.
    EXPECT_EQ(model->openheid(), 0);
    EXPECT_FALSE(model->animeert());
    EXPECT_FALSE(model->golf().tekent());
    EXPECT_GE(model->capsuleHoogte(), 6);
}

TEST_F(Model, BeperkteBewegingGlijdtIn02Seconde) {
    beperkt = true;
    r->zetToestand(Regelaar::Toestand::neemtOp);
    klok.verstrijk(0.1);
    EXPECT_NEAR(model->openheid(), gedeeldeAnimatie(0.1 / 0.2), 0.02);
    EXPECT_LE(model->openheid(), 1.0);
    klok.verstrijk(0.11);
    EXPECT_EQ(model->openheid(), 1);
    EXPECT_FALSE(model->animeert());
}

// The help text says what a click and the keys do at that moment: the hold key only where its route sees
// it, letting go only for a recording the hold key started, the toggle only once the system took it.
TEST_F(Model, HulptekstNaarToestandRouteEnSneltoets) {
    using B = SneltoetsMonitor::Bereik;
    struct Route {
        const char* naam;
        bool toetsenborden; // /dev/input can be read
        bool x11;           // an X display with its keys
        bool bureaublad;    // the desktop's global shortcuts
        B bereik;
        HoudToets toets;
    };
    const Route evdev{"toetsenborden", true, false, false, B::overal, HoudToets::fn};
    const Route xwayland{"X11 in Wayland",        false, true, false, B::alleenX11Vensters,
                         HoudToets::rechterOption};
    const Route fnX11{"Fn via X11", false, true, false, B::overal, HoudToets::fn};
    const Route wacht{"bureaublad antwoordt nog niet", false, false, true, B::wachtOpBureaublad,
                      HoudToets::rechterOption};
    const Route geenToets{"bureaublad gaf geen toets", false, false, true, B::geenToets,
                          HoudToets::rechterOption};
    const Route bureaublad{"bureaublad", false, false, true, B::overal, HoudToets::rechterOption};
    const Route niets{
        "sway zonder XWayland en toetsenborden", false, false, false, B::overal, HoudToets::rechterOption};
    const Route uit{"houdtoets uit", true, false, false, B::overal, HoudToets::uit};
    enum class Wissel { geen, geweigerd, actief };

    const char* dicteer = "Klik of gebruik je sneltoets om te dicteren";
    const char* klikDicteer = "Klik om te dicteren";
    const char* loslaten = "Laat de houdtoets los of klik om te stoppen";
    const char* stop = "Klik of gebruik je sneltoets om te stoppen";
    const char* klikStop = "Klik om te stoppen";
    struct Rij {
        Route route;
        Wissel wissel;
        const char* rust;
        const char* houdtoetsOpname; // none where the hold key cannot start one
        const char* klikOpname;
    };
    const Rij rijen[] = {
        {evdev, Wissel::geen, dicteer, loslaten, klikStop},
        {evdev, Wissel::actief, dicteer, loslaten, stop},
        {xwayland, Wissel::geen, dicteer, loslaten, klikStop},
        {fnX11, Wissel::geen, klikDicteer, nullptr, klikStop},
        {fnX11, Wissel::actief, dicteer, nullptr, stop},
        {wacht, Wissel::geen, klikDicteer, nullptr, klikStop},
        {geenToets, Wissel::geen, klikDicteer, nullptr, klikStop},
        {geenToets, Wissel::actief, dicteer, nullptr, stop},
        {bureaublad, Wissel::geweigerd, dicteer, loslaten, klikStop},
        {niets, Wissel::geen, klikDicteer, nullptr, klikStop},
        {niets, Wissel::geweigerd, klikDicteer, nullptr, klikStop},
        {niets, Wissel::actief, dicteer, nullptr, stop},
        {uit, Wissel::geen, klikDicteer, nullptr, klikStop},
        {uit, Wissel::actief, dicteer, nullptr, stop},
    };
    // The model that follows the changes says what a new one says.
    auto tekst = [&] {
        EXPECT_EQ(BalkModel(*r, klok).hulpTekst().toStdString(), model->hulpTekst().toStdString());
        return model->hulpTekst().toStdString();
    };
    for (const Rij& rij : rijen) {
        SCOPED_TRACE(std::string(rij.route.naam) + ", sneltoets " +
                     (rij.wissel == Wissel::geen     ? "geen"
                      : rij.wissel == Wissel::actief ? "actief"
                                                     : "geweigerd"));
        toestemmingen.nu.invoermonitoring =
            rij.route.toetsenborden ? Toestemmingen::Stand::toegestaan : Toestemmingen::Stand::geweigerd;
        toestemmingen.nu.toegankelijkheid = rij.route.x11;
        monitor->bureaubladSneltoetsen = rij.route.bureaublad;
        monitor->bereikNu = rij.route.bereik;
        monitor->wisselBezet = rij.wissel == Wissel::geweigerd;
        BureaubladInstellingen m = r->bureaubladInstellingen();
        m.houdToets = rij.route.toets;
        m.wisselSneltoets.reset();
        if (rij.wissel != Wissel::geen)
            m.wisselSneltoets = Toetscombinatie{49, Toetscombinatie::Modificaties(9), "Spatie"};
        r->zetBureaubladInstellingen(m);
        // The same combination may meet another answer of the system.
        r->registreerWisselSneltoets();
        r->verversToestemmingen();
        // The monitor reports a new reach of the same route.
        monitor->opMechanismeGewijzigd();

        EXPECT_EQ(tekst(), rij.rust);
        model->tik();
        ASSERT_EQ(r->toestand(), Regelaar::Toestand::neemtOp);
        EXPECT_EQ(tekst(), rij.klikOpname);
        // The hold key pressed and let go during a recording it did not start changes nothing.
        monitor->opHoudActie(HoudActie::begin);
        monitor->opHoudActie(HoudActie::einde);
        ASSERT_EQ(r->toestand(), Regelaar::Toestand::neemtOp);
        r->annuleerDictaat(false, std::nullopt);
        if (rij.houdtoetsOpname) {
            monitor->opHoudActie(HoudActie::begin);
            ASSERT_EQ(r->toestand(), Regelaar::Toestand::neemtOp);
            EXPECT_EQ(tekst(), rij.houdtoetsOpname);
            r->annuleerDictaat(false, std::nullopt);
        }
        // Processing takes neither a click nor a key.
        r->zetToestand(Regelaar::Toestand::verwerken);
        EXPECT_EQ(tekst(), "Je dictaat wordt verwerkt; daarna kun je weer dicteren");
        r->zetToestand(Regelaar::Toestand::klaar);
        EXPECT_EQ(tekst(), rij.rust);
    }
}

// A help text on screen follows the state: in a panel of its own (where panels are layer surfaces) it is
// shown anew until it goes after 10 seconds or with a click; the QML's binding follows as well.
TEST_F(Model, GetoondeHulptekstVolgtDeToestand) {
    std::vector<std::string> getoond; // "" when hidden
    model->zetHulpweergave(
        [&](bool toon) { getoond.push_back(toon ? model->hulpTekst().toStdString() : std::string()); });
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        "import QtQml\nQtObject { required property QtObject m; property string t: m.hulpTekst }", QUrl());
    std::unique_ptr<QObject> qml(
        component.createWithInitialProperties({{"m", QVariant::fromValue<QObject*>(model.get())}}));
    ASSERT_TRUE(qml) << component.errorString().toStdString();

    const std::string rust = "Klik of gebruik je sneltoets om te dicteren";
    const std::string loslaten = "Laat de houdtoets los of klik om te stoppen";
    model->toonHulp(10, 10);
    monitor->opHoudActie(HoudActie::begin);
    ASSERT_EQ(r->toestand(), Regelaar::Toestand::neemtOp);
    EXPECT_EQ(getoond, (std::vector<std::string>{rust, loslaten}));
    EXPECT_EQ(qml->property("t").toString().toStdString(), loslaten);
    // Showing it anew does not keep it longer.
    klok.verstrijk(9.9);
    EXPECT_EQ(getoond.size(), 2u);
    klok.verstrijk(0.2);
    EXPECT_EQ(getoond, (std::vector<std::string>{rust, loslaten, ""}));
    // Gone, it stays gone.
    r->annuleerDictaat(false, std::nullopt);
    EXPECT_EQ(getoond.size(), 3u);
    EXPECT_EQ(qml->property("t").toString().toStdString(), rust);
    model->toonHulp(10, 10);
    model->tik();
    ASSERT_EQ(r->toestand(), Regelaar::Toestand::neemtOp);
    EXPECT_EQ(getoond, (std::vector<std::string>{rust, loslaten, "", rust, ""}));
    klok.verstrijk(11);
    EXPECT_EQ(getoond.size(), 5u);
}

// Without a panel of its own the help text is Qt's tooltip: it follows while it still shows ours.
TEST_F(Model, TooltipVolgtDeToestand) {
    model->toonHulp(40, 40);
    ASSERT_TRUE(proef::wachtTot([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "Klik of gebruik je sneltoets om te dicteren");
    monitor->opHoudActie(HoudActie::begin);
    ASSERT_EQ(r->toestand(), Regelaar::Toestand::neemtOp);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Laat de houdtoets los of klik om te stoppen");
    // Another tooltip, or none, is left alone.
    QToolTip::showText(QPoint(40, 40), "iets anders");
    r->annuleerDictaat(false, std::nullopt);
    EXPECT_EQ(QToolTip::text(), "iets anders");
    QToolTip::hideText();
    ASSERT_TRUE(proef::wachtTot([] { return !QToolTip::isVisible(); }));
    monitor->opHoudActie(HoudActie::begin);
    EXPECT_FALSE(QToolTip::isVisible());
    r->annuleerDictaat(false, std::nullopt);
}

TEST_F(Model, RandEnHelderheid) {
    auto alfa = [&] { return model->randKleur().alphaF(); };
    EXPECT_NEAR(alfa(), 0.28, 0.01);
    EXPECT_EQ(model->helderheid(), 0);
    model->zetHover(true);
    EXPECT_NEAR(alfa(), 0.5, 0.01);
    EXPECT_NEAR(model->helderheid(), 0.08, 1e-12);
    r->zetToestand(Regelaar::Toestand::neemtOp);
    klok.verstrijk(2);
    EXPECT_NEAR(alfa(), 0.22, 0.01); // open: one quiet border, hovered or not
    EXPECT_EQ(model->helderheid(), 0);
    r->toonMelding("Er ging iets mis", true);
    EXPECT_EQ(model->randKleur().red(), 226);
    EXPECT_NEAR(alfa(), 0.9, 0.01);
    r->zetMelding(std::nullopt);
    EXPECT_EQ(model->randKleur().red(), 255);
}

} // namespace
