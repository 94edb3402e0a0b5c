// The controller's dialogs as Qt shows them: modal, in the house colours of either look, answered with
// their buttons as a user does.
#include "platform/Dialogen.h"
#include "Afdruk.h"
#include "Opslag/GedeeldeOpslag.h"
#include "Wachten.h"
#include "fakes/Nep.h"
#include "gezicht/Bureaublad.h"
#include "gezicht/WidgetHuisstijl.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace zegwerk;
using namespace zegwerk::app;

namespace {

// Each test runs the controller on fakes except for the real Qt dialogs, so every question it asks
// opens a real modal window that the test must answer itself.
struct Dialoog : ::testing::Test {
    nep::VirtueleKlok klok;
    nep::NepToestemmingen toestemmingen;
    nep::NepOpnemers opnemers;
    nep::NepUiterlijk uiterlijk;
    std::shared_ptr<StandaardOpslag> standaard = std::make_shared<GeheugenStandaardOpslag>();
    QtDialogen dialogen;
    std::unique_ptr<Regelaar> regelaar;
    // Taken when the fixture is built, before any test changes the look, so TearDown can put the
    // shared desktop signals back.
    BureaubladSignalen vooraf = Bureaublad::gedeeld().signalen();
    std::unique_ptr<WidgetHuisstijl> huisstijl;

    void SetUp() override {
        // The dialog tests run only on X11 (platform name "xcb"); anywhere else, offscreen
        // included, they skip.
        if (!proef::metX11()) GTEST_SKIP() << "needs an X display";
        toestemmingen.nu = nep::NepToestemmingen::alles();
        auto o = nep::nepOnderdelen(klok, toestemmingen, opnemers, uiterlijk, standaard);
        o.dialogen = &dialogen;
        regelaar = std::make_unique<Regelaar>(std::move(o));
        regelaar->opstarten();
        huisstijl = std::make_unique<WidgetHuisstijl>();
    }
    void TearDown() override { Bureaublad::gedeeld().zetSignalen(vooraf); }

    // Drives the dialogs' look through the shared desktop signals, portal colour scheme 1 when
    // donker and 2 otherwise, and not through the palette helper in Afdruk.h.
    static void zetLook(bool donker) {
        BureaubladSignalen s;
        s.portaalKleurschema = donker ? 1u : 2u;
        Bureaublad::gedeeld().zetSignalen(s);
    }

    // Once the modal dialog is on screen: its picture, kept, then `antwoord` on it.
    void terwijlOpen(const QString& naam, std::function<void(QWidget&)> antwoord) {
        // Polled every 20 ms because the asking call blocks inside the dialog's own event loop;
        // the timer's timeouts fire inside that loop. It stops and deletes itself at the first
        // visible QDialog, so each call answers one dialog only.
        auto* kijker = new QTimer;
        kijker->setInterval(20);
        QObject::connect(kijker, &QTimer::timeout, [kijker, naam, antwoord] {
            QWidget* d = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->inherits("QDialog")) d = w;
            if (!d) return;
            // Application-modal: the menu and the settings window wait until it is answered.
            EXPECT_EQ(QApplication::activeModalWidget(), d);
            kijker->stop();
            kijker->deleteLater();
            // Lets the event loop run for 150 ms before the grab; only then is the picture taken,
            // saved under `naam` and the answer given.
            proef::wacht(150);
            beeld = d->grab().toImage();
            beeld.save(proef::afdrukPad(naam));
            antwoord(*d);
        });
        kijker->start();
    }
    // Returns null when no push button has exactly this text.
    static QPushButton* knop(QWidget& d, const QString& tekst) {
        for (QPushButton* k : d.findChildren<QPushButton*>())
            if (k->text() == tekst) return k;
        return nullptr;
    }
    // The most common colour is taken as the background. Its lightness must fall on the side of
    // 128 that matches the look, and some pixel must reach a contrast of at least 12 against it
    // (black on white is 21).
    static void controleerLook(bool donker) {
        ASSERT_FALSE(beeld.isNull());
        const QColor achter = proef::hoofdkleur(beeld);
        EXPECT_EQ(achter.lightness() < 128, donker) << achter.name().toStdString();
        EXPECT_GE(proef::sterksteContrast(beeld, achter), 12);
    }
    // Static so the timer's lambda, which captures no fixture, can store the grab that
    // controleerLook then reads.
    static inline QImage beeld;
};

} // namespace

TEST_F(Dialoog, ToestemmingInBeideLooks) {
    for (bool donker : {false, true}) {
        SCOPED_TRACE(donker ? "donker" : "licht");
        zetLook(donker);
        // Cleared every round, so a picture left from the light round cannot pass the dark round's
        // check.
        beeld = {};
        // The light one agreed to, the dark one put off.
        const QString gekozen = donker ? "Niet nu" : "Akkoord";
        terwijlOpen(QString("dialoog-toestemming-") + (donker ? "donker" : "licht"), [gekozen](QWidget& d) {
            QPushButton* k = knop(d, gekozen);
            ASSERT_TRUE(k);
            k->click();
        });
        // "Akkoord" must make the call return true and "Niet nu" false.
        EXPECT_EQ(regelaar->vraagCloudToestemming(), !donker);
        controleerLook(donker);
    }
}

TEST_F(Dialoog, WoordToevoegenInBeideLooks) {
    for (bool donker : {false, true}) {
        SCOPED_TRACE(donker ? "donker" : "licht");
        zetLook(donker);
        beeld = {};
        const QString woord = donker ? "Korbelin" : "Zegwerk";
        terwijlOpen(QString("dialoog-woord-") + (donker ? "donker" : "licht"), [woord](QWidget& d) {
            auto* veld = d.findChild<QLineEdit*>();
            ASSERT_TRUE(veld);
            veld->setText(woord);
            knop(d, "Voeg toe")->click();
        });
        regelaar->vraagWoordToe();
        controleerLook(donker);
        const auto woorden = regelaar->instellingen().woorden();
        EXPECT_NE(std::find(woorden.begin(), woorden.end(), woord.toStdString()), woorden.end());
    }
}

// Asked again while it is open, a dialog comes forward and the call answers at once as its second button:
// one dialog of a kind, never an event loop inside another's, however many clicks ask for it.
TEST_F(Dialoog, EenTweedeVraagHaaltDeOpenDialoogNaarVoren) {
    struct Geval {
        const char* naam;
        std::function<void()> vraag;
        const char* antwoord;
    };
    const std::vector<Geval> gevallen{
        {"toestemming", [&] { regelaar->vraagCloudToestemming(); }, "Akkoord"},
        {"woord", [&] { regelaar->vraagWoordToe(); }, "Annuleer"},
        {"melding", [&] { dialogen.meld("Zoeken naar updates loopt al", "Even geduld."); }, "OK"},
    };
    constexpr int nogEens = 3;
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        // meeste is the largest number of dialogs seen open at once, and terug counts the repeated
        // asks that have returned.
        int meeste = 0, terug = 0;
        bool gevraagd = false;
        QTimer kijker;
        kijker.setInterval(20);
        QObject::connect(&kijker, &QTimer::timeout, [&] {
            QList<QWidget*> open;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->inherits("QDialog")) open.push_back(w);
            meeste = std::max(meeste, int(open.size()));
            if (open.isEmpty()) return;
            if (!gevraagd) {
                gevraagd = true;
                for (int i = 0; i < nogEens; ++i)
                    QTimer::singleShot(0, [&] {
                        g.vraag();
                        ++terug;
                    });
                return;
            }
            // Keeps waiting until all three asks have returned, unless a second dialog has
            // appeared, which is then answered so the loop can end.
            if (terug < nogEens && open.size() == 1) return;
            EXPECT_EQ(QApplication::activeModalWidget(), open.front());
            // The newest first: a dialog opened inside another's loop must close before that one can.
            for (auto it = open.rbegin(); it != open.rend(); ++it)
                if (QPushButton* k = knop(**it, g.antwoord)) k->click();
        });
        kijker.start();
        // Blocks until the open dialog is answered; the timer does all the checking meanwhile.
        g.vraag();
        kijker.stop();
        EXPECT_EQ(meeste, 1);
        EXPECT_EQ(terug, nogEens);
    }
    // Only the open dialog's answer counted.
    int gegeven = 0, nietNu = 0;
    // Waits on the controller's log before the shared store's log is read and counted.
    regelaar->wachtOpLogboek();
    for (const auto& r : GedeeldeOpslag(standaard).logboek()) {
        gegeven += r.tekst.rfind("Toestemming gegeven", 0) == 0;
        nietNu += r.tekst.rfind("Toestemming voor de spraakdienst: niet nu", 0) == 0;
    }
    // Exactly one consent comes from the single "Akkoord" click. No "niet nu" line shows that the
    // three immediate answers were not logged as refusals, and the cancelled word dialog added no
    // word.
    EXPECT_EQ(gegeven, 1);
    EXPECT_EQ(nietNu, 0);
    EXPECT_TRUE(regelaar->instellingen().woorden().empty());
}
