// The panels in a Wayland session without XWayland (the sway test-bed of scripts/met-diensten started
// without it), above a Wayland-native program: the bar, a dictation and a notice as layer surfaces that
// take no place among the windows and leave the keyboard focus where it is; the bar's click and help text
// and a click on the notice from a virtual pointer; dialogs that float. Pictures of the compositor's
// screen show where the panels are. Skips without that test-bed.
#include "Proefbed.h"
#include "Wachten.h"
#include "gezicht/Gezicht.h"
#include "gezicht/Laagpaneel.h"
#include "platform/Dialogen.h"
#include "platform/QtPlanner.h"
#include "regelaar/Opzet.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace zegwerk;
using namespace zegwerk::app;

using namespace proef;

namespace {

struct Laagpanelen : RegelaarTest {
    QtPlanner qt;
    Regelaar* r = nullptr;
    std::optional<Doel> doel;
    QTemporaryDir map;
    QRect zichtbaar;

    void SetUp() override {
        if (!QGuiApplication::platformName().startsWith("wayland") || qEnvironmentVariableIsEmpty("SWAYSOCK"))
            GTEST_SKIP() << "needs the Wayland test-bed without XWayland";
        ASSERT_TRUE(laagpanelen()) << "sway offers the layer shell";
        toestemmingen.nu = nep::NepToestemmingen::alles();
        opslag.schrijfCloudToestemming(
            CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, klok.nu()));
        r = &maak();
        r->opstarten();
        doel.emplace();
        ASSERT_TRUE(doel->start());
        ASSERT_TRUE(wachtTot([] {
            const auto s = stand();
            return s && s->focus == doelId;
        }));
        zichtbaar = QGuiApplication::primaryScreen()->availableGeometry();
    }

    QImage scherm(const QString& naam) { return proef::scherm(map.path(), naam); }
    bool toont(QPoint punt, QColor kleur, const QString& naam) {
        return proef::toont(map.path(), punt, kleur, naam);
    }
};

} // namespace

TEST_F(Laagpanelen, BalkDictaatEnMeldingBovenDeVenstersZonderFocus) {
    auto b = std::make_unique<QtBalkOmgeving>(qt);
    QtBalkOmgeving* balk = b.get();
    Balkbeheerder beheer(qt, std::move(b));
    beheer.start(*r);
    ASSERT_TRUE(balk->laag());

    // At rest: the small black capsule 4 pixels above the screen's bottom edge, over the program.
    const QRect rust = balkRechthoek(zichtbaar, balkPaneelRust);
    EXPECT_TRUE(toont({rust.center().x(), rust.bottom() - 8 - 4}, Qt::black, "balk-rust"));
    EXPECT_TRUE(buitenDeVensters());

    // Recording: the panel grows in place, still outside the window layout.
    balk->model()->tik();
    ASSERT_EQ(r->toestand(), Regelaar::Toestand::neemtOp);
    const QRect open = balkRechthoek(zichtbaar, balkPaneelOpen);
    EXPECT_TRUE(toont({open.x() + 40, open.y() + 8 + 3}, Qt::black, "balk-luistert"));
    EXPECT_TRUE(buitenDeVensters());

    // A notice while the bar is open: the pill above it, in the dark look.
    uiterlijk.donker = true;
    auto i = std::make_unique<QtIndicatorOmgeving>(qt);
    QtIndicatorOmgeving* pil = i.get();
    Opnameindicator indicator(std::move(i));
    r->annuleerDictaat(false, std::nullopt);
    r->zetToestand(Regelaar::Toestand::klaar);
    r->zetMelding(Regelaar::Melding{"Tekst staat op je klembord…", false});
    indicator.toonOfVerberg(*r);
    ASSERT_TRUE(pil->laag());
    const QRect plek = indicatorRechthoek(zichtbaar);
    EXPECT_TRUE(toont({plek.center().x(), plek.y() + 16}, Qt::black, "melding"));
    EXPECT_TRUE(buitenDeVensters());

    // Hidden and shown again: a new surface each time, in the same place.
    indicator.verbergPaneel();
    ASSERT_TRUE(wachtTot([&] { return !pil->venster()->isVisible(); }));
    indicator.toonOfVerberg(*r);
    EXPECT_TRUE(toont({plek.center().x(), plek.y() + 16}, Qt::black, "melding-weer"));
    EXPECT_TRUE(buitenDeVensters());
    indicator.verbergPaneel();
    beheer.stop();
    EXPECT_TRUE(wachtTot([&] { return !balk->venster()->isVisible(); }));
}

TEST_F(Laagpanelen, KlikEnHulptekstOpDeBalkEnDeMeldingLaatDeMuisDoor) {
    Muis muis;
    ASSERT_TRUE(muis.werkt()) << "sway offers a virtual pointer";
    auto b = std::make_unique<QtBalkOmgeving>(qt);
    QtBalkOmgeving* balk = b.get();
    Balkbeheerder beheer(qt, std::move(b));
    beheer.start(*r);
    const QRect rust = balkRechthoek(zichtbaar, balkPaneelRust);
    ASSERT_TRUE(wachtTot([&] { return balk->laag()->geplaatst() && balk->venster()->isExposed(); }));

    // Resting on the bar: its help text above it, in Qt's tooltip colours, as a panel too.
    muis.naar(rust.center());
    ASSERT_TRUE(wachtTot([&] { return balk->model()->hover(); }));
    ASSERT_TRUE(wachtTot([&] { return balk->hulpLaag() && balk->hulpLaag()->geplaatst(); }));
    const QRect hulp = balk->hulpLaag()->frame();
    EXPECT_LE(std::abs(hulp.center().x() - rust.center().x()), 1);
    EXPECT_EQ(hulp.bottom(), rust.top() - 7);
    EXPECT_TRUE(toont({hulp.center().x(), hulp.top() + 2}, QToolTip::palette().color(QPalette::ToolTipBase),
                      "balk-hulptekst"));
    EXPECT_TRUE(buitenDeVensters());

    // A dictation the hold key starts while it shows: the text says how to stop, above the opened bar,
    // and back above the small one at rest.
    const QString inRust = balk->model()->hulpTekst();
    r->verwerkHoudActie(HoudActie::begin);
    ASSERT_EQ(r->toestand(), Regelaar::Toestand::neemtOp);
    EXPECT_NE(balk->model()->hulpTekst(), inRust);
    const QRect open = balkRechthoek(zichtbaar, balkPaneelOpen);
    EXPECT_TRUE(wachtTot([&] { return balk->hulpLaag()->frame().bottom() == open.top() - 7; }));
    EXPECT_TRUE(balk->hulpLaag()->geplaatst());
    r->annuleerDictaat(false, std::nullopt);
    EXPECT_TRUE(wachtTot([&] { return balk->hulpLaag()->frame().bottom() == rust.top() - 7; }));
    EXPECT_TRUE(balk->hulpLaag()->geplaatst());

    // A click starts a dictation; the help text goes and the program keeps the keyboard.
    muis.klik();
    ASSERT_TRUE(wachtTot([&] { return r->toestand() == Regelaar::Toestand::neemtOp; }));
    EXPECT_TRUE(wachtTot([&] { return !balk->hulpvenster()->isVisible(); }));
    EXPECT_TRUE(buitenDeVensters());
    r->annuleerDictaat(false, std::nullopt);
    r->zetToestand(Regelaar::Toestand::klaar);

    // The notice lets the pointer through: moving over it and clicking reach the program below, and the
    // bar sees the pointer after that, so nothing sent before it is still on the way.
    auto i = std::make_unique<QtIndicatorOmgeving>(qt);
    QtIndicatorOmgeving* pil = i.get();
    Opnameindicator indicator(std::move(i));
    r->zetMelding(Regelaar::Melding{"Tekst staat op je klembord…", false});
    indicator.toonOfVerberg(*r);
    ASSERT_TRUE(wachtTot([&] { return pil->laag()->geplaatst() && pil->venster()->isExposed(); }));
    Muistelling telling;
    pil->venster()->installEventFilter(&telling);
    muis.naar({zichtbaar.center().x(), 100});
    ASSERT_TRUE(wachtTot([&] { return !balk->model()->hover(); }));
    const QRect plek = indicatorRechthoek(zichtbaar);
    muis.naar({plek.center().x(), plek.y() + 16});
    muis.klik();
    muis.naar(balkRechthoek(zichtbaar, balk->venster()->size()).center());
    ASSERT_TRUE(wachtTot([&] { return balk->model()->hover(); }));
    EXPECT_EQ(telling.aantal, 0);
    EXPECT_EQ(r->toestand(), Regelaar::Toestand::klaar);
    EXPECT_TRUE(buitenDeVensters());
    indicator.verbergPaneel();
    beheer.stop();
}

TEST_F(Laagpanelen, DialogenZwevenEnGevenDeFocusTerug) {
    QtDialogen dialogen;
    const std::vector<std::pair<const char*, std::function<void()>>> gevallen{
        {"woord toevoegen",
         [&] {
             dialogen.vraagTekst("Woord toevoegen", "Een woord voor de woordenlijst.", "woord", "Voeg toe",
                                 "Annuleer");
         }},
        {"melding", [&] { dialogen.meld("Zegwerk", "Een melding met één knop."); }},
        {"vraag", [&] { dialogen.vraag("Doorgaan?", "Een vraag met twee knoppen.", "Ja", "Nee"); }},
    };
    for (const auto& [naam, open] : gevallen) {
        const QString beeldnaam = QString(naam).replace(' ', '-');
        SCOPED_TRACE(naam);
        std::optional<Stand> tijdens;
        // While the dialog is open: the tree is read until the dialog is in it, then the dialog closes.
        QTimer::singleShot(0, [&] {
            wachtTot([&] {
                const auto s = stand();
                if (s && s->eigen > 0) tijdens = s;
                return tijdens.has_value();
            });
            wacht(300);
            scherm("dialoog-" + beeldnaam);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
        });
        open();
        ASSERT_TRUE(tijdens) << "the dialog never showed";
        EXPECT_EQ(tijdens->eigen, 1);
        EXPECT_EQ(tijdens->eigenZwevend, 1) << "a dialog floats";
        EXPECT_TRUE(wachtTot([] { return bool(buitenDeVensters()); }));
    }
}
