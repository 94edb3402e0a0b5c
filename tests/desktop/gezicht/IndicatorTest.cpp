// The recording indicator and its edge glow headless: the content choice, the level, the placement,
// the glow's smoothing, timer and outline, and the panel following the controller's calls.
#include "gezicht/Indicator.h"
#include "regelaar/Opzet.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zegwerk;
using namespace zegwerk::app;

namespace {

using T = Regelaar::Toestand;

// Each row is one combination of the bar setting, a pending message and the controller state, with
// the content the indicator picks and whether the panel is hidden. Only the bar on with no message
// hides it; with the bar on and a message, the capsule stays empty until the controller is idle.
TEST(Indicator, InhoudVoorElkeCombinatie) {
    struct Rij {
        bool balk, melding;
        T toestand;
        IndicatorInhoud inhoud;
        bool verbergt;
    };
    const Rij rijen[] = {
        {true, false, T::klaar, IndicatorInhoud::niets, true},
        {true, false, T::neemtOp, IndicatorInhoud::niets, true},
        {true, false, T::verwerken, IndicatorInhoud::niets, true},
        // Bar on and a message while recording: shown, but transparent until idle.
        {true, true, T::neemtOp, IndicatorInhoud::niets, false},
        {true, true, T::verwerken, IndicatorInhoud::niets, false},
        {true, true, T::klaar, IndicatorInhoud::melding, false},
        {false, false, T::klaar, IndicatorInhoud::status, false},
        {false, false, T::neemtOp, IndicatorInhoud::status, false},
        {false, false, T::verwerken, IndicatorInhoud::status, false},
        {false, true, T::neemtOp, IndicatorInhoud::status, false},
        // Bar off and a message while processing: "Verwerken…" until idle.
        {false, true, T::verwerken, IndicatorInhoud::status, false},
        {false, true, T::klaar, IndicatorInhoud::melding, false},
    };
    for (const Rij& r : rijen) {
        EXPECT_EQ(indicatorInhoud(r.balk, r.melding, r.toestand), r.inhoud)
            << r.balk << r.melding << int(r.toestand);
        EXPECT_EQ(indicatorVerbergt(r.balk, r.melding), r.verbergt) << r.balk << r.melding;
    }
    // The idle state has no status text, recording names the style after a middle dot, and
    // processing shows one word with an ellipsis whatever the style.
    EXPECT_EQ(indicatorStatusTekst(T::klaar, Stijl::neutraal), "");
    EXPECT_EQ(indicatorStatusTekst(T::neemtOp, Stijl::neutraal), "Luistert · Neutraal");
    EXPECT_EQ(indicatorStatusTekst(T::verwerken, Stijl::los), "Verwerken\u2026");
}

TEST(Indicator, PlaatsOpHetZichtbareDeel) {
    // The capsule is 380 by 72, centred on the usable area and 24 px above its bottom: 1280 wide
    // gives x 640 − 190 = 450, and y 770 − 24 − 72 = 674. On the right screen the usable area runs
    // from y 32 for 1048 px, so its bottom is 1080 and y is 984.
    EXPECT_EQ(indicatorRechthoek(QRect(0, 0, 1280, 770)), QRect(640 - 190, 770 - 24 - 72, 380, 72));
    EXPECT_EQ(indicatorRechthoek(QRect(1280, 32, 1920, 1048)),
              QRect(1280 + 960 - 190, 1080 - 24 - 72, 380, 72));
}

TEST(Gloed, StijgtSnelEnDaaltLangzaam) {
    nep::VirtueleKlok klok;
    ZijGloed g(klok);
    float niveau = 1;
    g.zetNiveauBron([&] { return niveau; });
    g.zetAan(true);
    ASSERT_TRUE(g.timerLoopt());
    struct Rij {
        int ticks;
        float verwacht;
    };
    int gedaan = 0;
    // The virtual clock advances in thirtieths of a second, one tick each. The expected levels are
    // 1 − 0.82^n, so each tick closes 18% of the gap: 0.82^5 ≈ 0.371 gives 0.629.
    for (Rij r : {Rij{1, 0.18f}, Rij{5, 0.629f}, Rij{15, 0.949f}, Rij{30, 0.997f}}) {
        klok.verstrijk((r.ticks - gedaan) / 30.0);
        gedaan = r.ticks;
        EXPECT_NEAR(g.getoondNiveau(), r.verwacht, 0.0006) << r.ticks;
    }
    // From full: set the shown level to 1 by many ticks, then fall.
    for (int i = 0; i < 200; ++i)
        g.tik();
    // Falling uses 0.94^n, only 6% of the gap per tick: 0.94^15 ≈ 0.395. Ticks are driven directly
    // here, without the clock.
    niveau = 0;
    gedaan = 0;
    for (Rij r : {Rij{1, 0.94f}, Rij{15, 0.395f}, Rij{30, 0.156f}}) {
        for (; gedaan < r.ticks; ++gedaan)
            g.tik();
        EXPECT_NEAR(g.getoondNiveau(), r.verwacht, 0.0006) << r.ticks;
    }
    // A source that is not a number, or out of range, counts as 0 or 1.
    niveau = NAN;
    g.tik();
    // Only a non-negative result is required for a NaN source; no exact value is pinned.
    EXPECT_GE(g.getoondNiveau(), 0);
}

TEST(Gloed, DekkingEnTimer) {
    nep::VirtueleKlok klok;
    ZijGloed g(klok);
    // At rest the line is 0.6 opaque and the glow is 0.35 times the strength, 0.7 by default;
    // setting 0.8 gives 0.28.
    EXPECT_DOUBLE_EQ(g.lijnDekking(), 0.6);
    EXPECT_NEAR(g.gloedDekking(), 0.35 * 0.7, 1e-6);
    g.zetSterkte(0.8f);
    EXPECT_NEAR(g.gloedDekking(), 0.28, 1e-6);
    // No timer while off, or on without a level source.
    g.zetAan(true);
    EXPECT_FALSE(g.timerLoopt());
    g.zetNiveauBron([] { return 1.0f; });
    EXPECT_TRUE(g.timerLoopt());
    // After a second at full level, the line reaches full opacity and the glow reaches the
    // strength itself, 0.8.
    klok.verstrijk(1);
    EXPECT_NEAR(g.lijnDekking(), 1.0, 0.01);
    EXPECT_NEAR(g.gloedDekking(), 0.8, 0.01);
    // Reduced motion stops the timer at once and drops the line to 0.6.
    g.zetBewegingBeperkt(true);
    EXPECT_FALSE(g.timerLoopt());
    EXPECT_DOUBLE_EQ(g.lijnDekking(), 0.6);
    // The clock must hold no pending alarm, so a stopped timer leaves nothing behind to fire.
    EXPECT_EQ(klok.actieveWekkers(), 0u);
    g.zetBewegingBeperkt(false);
    EXPECT_TRUE(g.timerLoopt());
    g.zetAan(false);
    EXPECT_FALSE(g.timerLoopt());
    // Switching off also drops the shown level straight to 0 instead of letting it fall.
    EXPECT_EQ(g.getoondNiveau(), 0);
}

TEST(Gloed, OmtrekEnBeelden) {
    GloedOmtrek o = gloedOmtrek(356, 52);
    // The outline is inset by 0.75 on every side, 356 − 1.5 = 354.5 by 50.5, with a radius of half
    // the inset height.
    EXPECT_EQ(o.rechthoek, QRectF(0.75, 0.75, 354.5, 50.5));
    EXPECT_DOUBLE_EQ(o.straal, 25.25);
    // The lit end spans 0.7 × height / width of the length: 0.7 × 52 / 356 ≈ 0.102. A very narrow
    // shape is capped at 0.45, since 0.7 × 10 / 0.5 would be 14, while 0.7 × 0.2 / 0.5 = 0.28
    // stays below the cap.
    EXPECT_NEAR(o.eindFractie, 0.7 * 52 / 356, 1e-12);
    EXPECT_NEAR(o.eindFractie, 0.102, 0.0005);
    EXPECT_DOUBLE_EQ(gloedOmtrek(0.5, 10).eindFractie, 0.45);
    EXPECT_DOUBLE_EQ(gloedOmtrek(0.5, 0.2).eindFractie, 0.7 * 0.2);
    EXPECT_EQ(gloedOmtrek(0, 0).straal, 0);
    // A zero width or height gives a null image rather than an empty drawing.
    EXPECT_TRUE(tekenGloedRingen(0, 52, 2).isNull());
    EXPECT_TRUE(tekenGloedLijn(356, 0, 2).isNull());

    // Only the two ends light up, strongest at mid-height; the long sides stay dark.
    QImage lijn = tekenGloedLijn(356, 52, 1);
    QImage ringen = tekenGloedRingen(356, 52, 1);
    ASSERT_EQ(lijn.size(), QSize(356, 52));
    EXPECT_GT(qAlpha(lijn.pixel(0, 26)), 150);
    EXPECT_EQ(qAlpha(lijn.pixel(178, 0)), 0);
    EXPECT_EQ(qAlpha(lijn.pixel(178, 51)), 0);
    EXPECT_GT(qAlpha(ringen.pixel(0, 26)), qAlpha(ringen.pixel(6, 26)));
    EXPECT_EQ(qAlpha(ringen.pixel(20, 26)), 0);
    EXPECT_EQ(qAlpha(ringen.pixel(178, 3)), 0);
    // The scale multiplies the pixel size: 356 by 52 at scale 2 is 712 by 104.
    EXPECT_EQ(tekenGloedLijn(356, 52, 2).size(), QSize(712, 104));

    // The pictures' addresses change with the size only, not with the scale alone.
    nep::VirtueleKlok klok;
    ZijGloed g(klok);
    g.legUit(356, 52, 2);
    const QString eerst = g.lijnBron();
    g.legUit(356, 52, 2);
    g.legUit(356, 52, 1);
    EXPECT_EQ(g.lijnBron(), eerst);
    // Repeating a size, or changing only the scale, keeps the source and counts no change; only
    // the first size and the new width 300 count.
    EXPECT_EQ(g.maatWissels(), 1);
    g.legUit(300, 52, 2);
    EXPECT_EQ(g.maatWissels(), 2);
}

// Two screens, each with its full and usable rectangle, the left one as main. The panel counts how
// often it was made and remembers its last frame and visibility.
struct NepIndicatorOmgeving : IndicatorOmgeving {
    std::vector<BalkScherm> lijst{{"links", QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 770)},
                                  {"rechts", QRect(1280, 0, 1920, 1080), QRect(1280, 32, 1920, 1048)}};
    std::optional<QString> hoofd = QString("links");
    QPoint muisPlek{100, 100};
    int gemaakt = 0;
    bool zichtbaar = false;
    QRect frame;
    std::vector<BalkScherm> schermen() override { return lijst; }
    std::optional<QString> hoofdscherm() override { return hoofd; }
    QPoint muis() override { return muisPlek; }
    bool heeftPaneel() const override { return gemaakt > 0; }
    void maakPaneel(const Regelaar&) override { ++gemaakt; }
    void zetPaneelFrame(const QRect& f) override { frame = f; }
    void toonPaneel() override { zichtbaar = true; }
    void verbergPaneel() override { zichtbaar = false; }
};

struct Paneel : RegelaarTest {
    Regelaar* r = nullptr;
    NepIndicatorOmgeving* omgeving = nullptr;
    std::unique_ptr<Opnameindicator> ind;
    void SetUp() override {
        r = &maak();
        auto o = std::make_unique<NepIndicatorOmgeving>();
        omgeving = o.get();
        ind = std::make_unique<Opnameindicator>(std::move(o));
    }
};

TEST_F(Paneel, BalkAanZonderMeldingMaaktGeenPaneel) {
    ASSERT_TRUE(r->toonBalk());
    ind->toonOfVerberg(*r);
    EXPECT_EQ(omgeving->gemaakt, 0);
    r->zetMelding(Regelaar::Melding{"Geplakt", false});
    ind->toonOfVerberg(*r);
    // The first message makes the panel once; hiding it afterwards keeps it, so the count stays 1.
    EXPECT_EQ(omgeving->gemaakt, 1);
    EXPECT_TRUE(omgeving->zichtbaar);
    r->zetMelding(std::nullopt);
    ind->toonOfVerberg(*r);
    EXPECT_FALSE(omgeving->zichtbaar);
    EXPECT_EQ(omgeving->gemaakt, 1);
}

TEST_F(Paneel, OpHetSchermVanDeMuisElkeKeerOpnieuw) {
    r->zetToonBalkWaarde(false);
    omgeving->muisPlek = QPoint(2000, 500);
    ind->toonOfVerberg(*r);
    // The mouse at 2000, 500 lies on the right screen, so the frame is placed on that screen's
    // usable area.
    EXPECT_EQ(omgeving->frame, QRect(1280 + 960 - 190, 1080 - 24 - 72, 380, 72));
    omgeving->muisPlek = QPoint(-10, -10); // outside every screen: the main one
    ind->toonOfVerberg(*r);
    EXPECT_EQ(omgeving->frame, QRect(640 - 190, 770 - 24 - 72, 380, 72));
    ind->verbergPaneel();
    EXPECT_FALSE(omgeving->zichtbaar);
}

struct Indicatormodel : RegelaarTest {
    Regelaar* r = nullptr;
    std::unique_ptr<IndicatorModel> model;
    // Grants every permission and cloud consent so dictation can start, and turns the bar off so
    // the status capsule is used.
    void SetUp() override {
        toestemmingen.nu = nep::NepToestemmingen::alles();
        opslag.schrijfCloudToestemming(
            CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, klok.nu()));
        r = &maak();
        r->opstarten();
        r->zetToonBalkWaarde(false);
        model = std::make_unique<IndicatorModel>(*r, klok);
    }
};

TEST_F(Indicatormodel, NiveauUitDeOpnemer) {
    EXPECT_EQ(opnameNiveau(*r), 0); // no recorder
    r->startDictaat(Regelaar::Bron::menu);
    ASSERT_EQ(r->toestand(), T::neemtOp);
    // The expected rows fit a line from −60 dB (0) to −10 dB (1), clamped at both ends: −35 gives
    // 25 / 50 = 0.5, and the fake's −30 gives 0.6.
    EXPECT_NEAR(opnameNiveau(*r), 0.6f, 1e-6); // the fake reads −30 dB
    struct Rij {
        double dB;
        float niveau;
    };
    for (Rij x : {Rij{-70, 0}, Rij{-60, 0}, Rij{-35, 0.5f}, Rij{0, 1}})
        EXPECT_FLOAT_EQ(float(niveauUitDb(x.dB)), x.niveau) << x.dB;
    r->annuleerDictaat(false, std::nullopt);
}

TEST_F(Indicatormodel, GloedAlleenOpHetSchermTijdensEenOpname) {
    r->zetToestand(T::neemtOp);
    EXPECT_FALSE(model->gloed().aan());
    // Recording alone does not light the glow or run the waveform; both need the panel to be
    // visible.
    EXPECT_FALSE(model->gloed().timerLoopt()); // the panel is hidden
    EXPECT_FALSE(model->golf().tekent());
    model->zetZichtbaar(true);
    EXPECT_EQ(model->inhoudSoort(), IndicatorInhoud::status);
    EXPECT_TRUE(model->gloed().timerLoopt());
    EXPECT_EQ(model->statusTekst(), "Luistert · Neutraal");
    model->zetZichtbaar(false);
    EXPECT_FALSE(model->gloed().timerLoopt());
    model->zetZichtbaar(true);
    r->zetToestand(T::verwerken);
    // Processing turns the glow off even while visible, and the text switches to the processing
    // word.
    EXPECT_FALSE(model->gloed().aan());
    EXPECT_FALSE(model->gloed().timerLoopt());
    EXPECT_EQ(model->statusTekst(), "Verwerken\u2026");
    // A message while processing waits for the idle controller.
    r->zetMelding(Regelaar::Melding{"Mislukt", true});
    EXPECT_EQ(model->inhoudSoort(), IndicatorInhoud::status);
    r->zetToestand(T::klaar);
    // A failed message is held back as status until the state returns to idle, then shown as an
    // error with no animation running.
    EXPECT_EQ(model->inhoudSoort(), IndicatorInhoud::melding);
    EXPECT_TRUE(model->meldingFout());
    EXPECT_FALSE(model->gloed().timerLoopt());
    EXPECT_FALSE(model->golf().tekent());
}

TEST_F(Indicatormodel, KleurenPerUiterlijk) {
    // With the system's look (the default setting): dark gives a black capsule, grey hints, white text.
    struct Rij {
        bool donker;
        QColor achtergrond, hint, tekst;
    };
    for (Rij x : {Rij{true, QColor(0, 0, 0), QColor(154, 157, 164), QColor(255, 255, 255)},
                  Rij{false, QColor(255, 255, 255), QColor(110, 113, 120), QColor(14, 15, 17)}}) {
        uiterlijk.donker = x.donker;
        model->werkBij();
        EXPECT_EQ(model->achtergrond(), x.achtergrond) << x.donker;
        EXPECT_EQ(model->hint(), x.hint) << x.donker;
        EXPECT_EQ(model->toetsTekst(), x.tekst) << x.donker;
        // The glow opacity follows each look's edge strength, 0.35 × 0.7 when dark and 0.35 × 0.8
        // when light.
        EXPECT_FLOAT_EQ(float(model->gloed().gloedDekking()), 0.35f * (x.donker ? 0.7f : 0.8f));
    }
}

} // namespace
