// The recording indicator on a real display (scripts/met-diensten): pictures of its message and status
// capsules in both looks, and a click through it that reaches the window beneath.
#include "Afdruk.h"
#include "Regelaar/Afbreken.h"
#include "Regelbreuk.h"
#include "Verwerking/HerkenningsFout.h"
#include "Wachten.h"
#include "gezicht/Gezicht.h"
#include "platform/QtPlanner.h"
#include "regelaar/Opzet.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

using namespace zegwerk;
using namespace zegwerk::app;

namespace {

void pauze(int ms) {
    QEventLoop lus;
    QTimer::singleShot(ms, &lus, &QEventLoop::quit);
    lus.exec();
}

struct Indicatorbeeld : RegelaarTest {
    QtPlanner qt;
    Regelaar* r = nullptr;
    QtIndicatorOmgeving* omgeving = nullptr;
    std::unique_ptr<Opnameindicator> ind;

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
        toestemmingen.nu = nep::NepToestemmingen::alles();
        opslag.schrijfCloudToestemming(
            CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, klok.nu()));
        r = &maak();
        r->opstarten();
        r->zetToonBalkWaarde(false);
        auto o = std::make_unique<QtIndicatorOmgeving>(qt);
        omgeving = o.get();
        ind = std::make_unique<Opnameindicator>(std::move(o));
    }

    // The panel over a plain background in the look's colours, as a compositing desktop shows it
    // (Xvfb has no compositor, so its own screen shows the clear parts black), twice enlarged.
    void foto(const QString& naam, bool donker) {
        pauze(500);
        const QImage paneel = omgeving->venster()->grabWindow();
        QImage beeld(paneel.size() + QSize(60, 40), QImage::Format_ARGB32_Premultiplied);
        beeld.fill(proef::achtergrond(donker));
        QPainter p(&beeld);
        p.drawImage(30, 20, paneel);
        p.end();
        ASSERT_TRUE(beeld.scaled(beeld.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .save(proef::afdrukPad(naam)));
    }
    QImage paneel() { return omgeving->venster()->grabWindow(); }
};

TEST_F(Indicatorbeeld, MeldingenEnStatusInBeideUiterlijken) {
    for (bool donker : {true, false}) {
        uiterlijk.donker = donker;
        const QString look = donker ? "donker" : "licht";
        const QColor vulling = donker ? QColor(0, 0, 0) : QColor(255, 255, 255);

        r->zetMelding(
            Regelaar::Melding{"Geen verbinding met de server. Je opname staat in het logboek.", true});
        ind->toonOfVerberg(*r);
        omgeving->model()->werkBij();
        foto("indicator-fout-" + look, donker);
        QImage b = paneel();
        EXPECT_EQ(b.size(), QSize(380, 72));
        EXPECT_EQ(QColor(b.pixel(190, 12 + 4)).rgb(), vulling.rgb()) << "capsule fill";

        r->zetMelding(Regelaar::Melding{"Tekst staat op het klembord.", false});
        ind->toonOfVerberg(*r);
        foto("indicator-melding-" + look, donker);

        r->zetMelding(std::nullopt);
        r->startDictaat(Regelaar::Bron::menu);
        ASSERT_EQ(r->toestand(), Regelaar::Toestand::neemtOp);
        ind->toonOfVerberg(*r);
        // The glow fades in over 0.4 s of the view's animation time, which a busy machine stretches.
        auto* gloed = omgeving->venster()->rootObject()->findChild<QQuickItem*>("gloed");
        ASSERT_NE(gloed, nullptr);
        EXPECT_TRUE(proef::wachtTot([&] { return gloed->opacity() == 1; }));
        EXPECT_TRUE(omgeving->model()->gloed().timerLoopt());
        foto("indicator-luistert-" + look, donker);
        b = paneel();
        // The glow lights the capsule's ends at mid-height; the status text sits right of the waveform.
        QColor rand = QColor::fromRgba(b.pixel(190 - 178 + 1, 36));
        EXPECT_GT(rand.red(), donker ? 100 : 200) << rand.name().toStdString();

        r->zetToestand(Regelaar::Toestand::verwerken);
        pauze(700);
        EXPECT_FALSE(omgeving->model()->gloed().timerLoopt());
        foto("indicator-verwerkt-" + look, donker);
        r->annuleerDictaat(false, std::nullopt);
        r->zetToestand(Regelaar::Toestand::klaar);
        ind->verbergPaneel();
        // Hidden: neither the glow nor the waveform keeps a timer.
        EXPECT_FALSE(omgeving->model()->gloed().timerLoopt());
        EXPECT_FALSE(omgeving->model()->golf().tekent());
    }
}

// A message of two lines breaks between words, never between a number and the word beside it.
TEST_F(Indicatorbeeld, EenGetalBlijftBijZijnWoord) {
    const HerkenningsFout fouten[] = {
        HerkenningsFout::serverFout(500),
        HerkenningsFout::serverFout(503),
        HerkenningsFout::toegangGeweigerd(401),
        HerkenningsFout::api(Aanbieder::mistral, 502),
        HerkenningsFout::api(Aanbieder::openAI, 401),
        HerkenningsFout::api(Aanbieder::mistral, 429),
    };
    for (bool donker : {false, true}) {
        uiterlijk.donker = donker;
        bool getoond = false;
        for (const HerkenningsFout& fout : fouten) {
            SCOPED_TRACE(fout.melding());
            r->zetMelding(Regelaar::Melding{Regelaar::foutTekst(fout), true});
            ind->toonOfVerberg(*r);
            omgeving->model()->werkBij();
            pauze(100);
            auto* tekst = omgeving->venster()->rootObject()->findChild<QQuickItem*>("meldingTekst");
            ASSERT_TRUE(tekst);
            QStringList regels = proef::regelsVan(tekst->property("text").toString(),
                                                  tekst->property("font").value<QFont>(), tekst->width());
            // The lines as the capsule itself lays them out; a third one is cut off.
            regels = regels.mid(0, tekst->property("maximumLineCount").toInt());
            ASSERT_EQ(regels.size(), tekst->property("lineCount").toInt());
            EXPECT_TRUE(proef::slechteBreuken(regels).isEmpty())
                << proef::slechteBreuken(regels).join(" / ").toStdString();
            if (regels.size() > 1 && !getoond) {
                foto(QString("indicator-fout-twee-regels-") + (donker ? "donker" : "licht"), donker);
                getoond = true;
            }
        }
    }
}

// The messages this desktop wrote itself are shown whole: two lines of the pill, nothing cut.
TEST_F(Indicatorbeeld, EigenMeldingenPassenHeelInDePil) {
    std::vector<std::string> meldingen;
    for (const HerkenningsFout& fout : {
             HerkenningsFout::ongeldigAntwoordVanServer(Aanbieder::mistral, true),
             HerkenningsFout::ongeldigAntwoord(Aanbieder::openAI, true),
             HerkenningsFout::ongeldigAntwoord(Aanbieder::mistral, true),
             HerkenningsFout::timeoutVanServer(Aanbieder::mistral),
             HerkenningsFout::toegangGeweigerd(401),
             HerkenningsFout::toegangGeweigerd(403),
             HerkenningsFout(HerkenningsFout::Geval::geenToegang),
             HerkenningsFout::sleutelbosOnbereikbaar(std::nullopt),
             HerkenningsFout::sleutelbosOnbereikbaar(Aanbieder::openAI),
             HerkenningsFout::sleutelbosOnbereikbaar(Aanbieder::mistral),
             HerkenningsFout::sleutelbosVergrendeld(std::nullopt),
             HerkenningsFout::sleutelbosVergrendeld(Aanbieder::mistral),
             HerkenningsFout(HerkenningsFout::Geval::toegangOnbruikbaar),
         })
        meldingen.push_back(Regelaar::foutTekst(fout));
    // A recording that cannot begin for want of an installed part.
    opnemers.instellen = [](nep::NepOpnemerStaat& st) { st.onvolledigeInstallatie = true; };
    r->startDictaat(Regelaar::Bron::wisselsneltoets);
    ASSERT_TRUE(r->melding());
    meldingen.push_back(r->melding()->tekst);
    opnemers.instellen = nullptr;
    // A held hold key whose route went away.
    r->verwerkHoudActie(HoudActie::begin);
    ASSERT_EQ(r->toestand(), Regelaar::Toestand::neemtOp);
    r->houdtoetsRouteWeg("de route viel weg");
    ASSERT_TRUE(r->melding());
    meldingen.push_back(r->melding()->tekst);

    for (const std::string& melding : meldingen) {
        SCOPED_TRACE(melding);
        r->zetMelding(Regelaar::Melding{melding, true});
        ind->toonOfVerberg(*r);
        omgeving->model()->werkBij();
        auto* tekst = omgeving->venster()->rootObject()->findChild<QQuickItem*>("meldingTekst");
        ASSERT_TRUE(tekst);
        const QString getoond = QString::fromStdString(houdSamen(melding));
        // Laid out at the pill's width once the panel is on screen.
        ASSERT_TRUE(proef::wachtTot(
            [&] { return tekst->property("text").toString() == getoond && tekst->width() > 200; }));
        EXPECT_LE(tekst->property("lineCount").toInt(), 2);
        EXPECT_FALSE(tekst->property("truncated").toBool());
    }
    // The missing token, as the user meets it first.
    for (bool donker : {false, true}) {
        uiterlijk.donker = donker;
        r->zetMelding(Regelaar::Melding{meldingen[6], true});
        ind->toonOfVerberg(*r);
        omgeving->model()->werkBij();
        foto(QString("indicator-eigen-melding-") + (donker ? "donker" : "licht"), donker);
    }
}

TEST_F(Indicatorbeeld, EenKlikGaatErDoorheen) {
    r->zetMelding(Regelaar::Melding{"Tekst staat op het klembord.", false});
    ind->toonOfVerberg(*r);
    const QRect f = omgeving->venster()->geometry();
    QPushButton knop("eronder");
    knop.setGeometry(f.adjusted(-20, -20, 20, 20));
    knop.show();
    omgeving->venster()->raise();
    int geklikt = 0;
    QObject::connect(&knop, &QPushButton::clicked, [&] { ++geklikt; });
    pauze(400);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d);
    XTestFakeMotionEvent(d, -1, f.center().x(), f.center().y(), 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XFlush(d);
    for (int i = 0; i < 40 && !geklikt; ++i)
        pauze(25);
    XCloseDisplay(d);
    EXPECT_EQ(geklikt, 1);
}

} // namespace
