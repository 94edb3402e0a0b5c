// The panels in a Wayland session with XWayland (the sway test-bed of scripts/met-diensten), where they
// are X11 windows, above a Wayland-native program that holds the keyboard: the bar just above the bottom
// edge and the notice at their own places over a tiled and over a floating window, no window of ours in
// sway's layout, the keyboard's letters still landing in the program while a notice shows and after a
// click on the bar, the bar's help text beside it, and a click on the notice that reaches the program
// below. Pictures of the compositor's screen show where the panels are. Skips without that test-bed.
#include "Proefbed.h"
#include "Wachten.h"
#include "gezicht/Gezicht.h"
#include "platform/QtPlanner.h"
#include "regelaar/Opzet.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolTip>

#include <gtest/gtest.h>

#include <optional>

#include <X11/Xlib.h>

using namespace zegwerk;
using namespace zegwerk::app;

using namespace proef;

namespace {

// Where the X server has a window: its place on the root and its size.
std::optional<QRect> xPlek(const QWindow& venster) {
    QByteArray uit;
    if (!draai("xwininfo", {"-id", QString::number(venster.winId())}, &uit)) return std::nullopt;
    auto waarde = [&](const char* sleutel) {
        const qsizetype i = uit.indexOf(sleutel);
        if (i < 0) return -1;
        return uit.mid(i + qsizetype(std::strlen(sleutel))).trimmed().split('\n').value(0).toInt();
    };
    return QRect(waarde("Absolute upper-left X:"), waarde("Absolute upper-left Y:"), waarde("Width:"),
                 waarde("Height:"));
}

// Waits until the X server has the window at `plek`.
::testing::AssertionResult staatOp(const QWindow& venster, const QRect& plek) {
    std::optional<QRect> laatst;
    if (wachtTot([&] {
            laatst = xPlek(venster);
            return laatst == plek;
        }))
        return ::testing::AssertionSuccess();
    auto f = ::testing::AssertionFailure()
             << "expected at " << plek.x() << "," << plek.y() << " " << plek.width() << "x" << plek.height();
    if (laatst)
        f << ", is at " << laatst->x() << "," << laatst->y() << " " << laatst->width() << "x"
          << laatst->height();
    return f;
}

// Whether the X server gives the compositor an X11 window's input shape as its surface's input region.
// Xwayland 22.1 (Debian 12) does not: its surfaces take the pointer everywhere, under sway, KWin and
// mutter alike. 24.1 passes the shape on.
bool xwaylandGeeftInvoervormDoor() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && x11->display() && VendorRelease(x11->display()) >= 12401000;
}

// Qt's tooltip window, while one shows.
QWidget* tooltip() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) return w;
    return nullptr;
}

enum class Laag { tegel, zwevend };

struct XWaylandPanelen : RegelaarTest {
    QtPlanner qt;
    Regelaar* r = nullptr;
    std::optional<Typist> typist;
    std::optional<Doel> doel;
    QTemporaryDir map;
    QRect zichtbaar;

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb" || qEnvironmentVariableIsEmpty("SWAYSOCK") ||
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "needs the Wayland test-bed with XWayland";
        toestemmingen.nu = nep::NepToestemmingen::alles();
        opslag.schrijfCloudToestemming(
            CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, klok.nu()));
        r = &maak();
        r->opstarten();
        typist.emplace();
        ASSERT_TRUE(typist->werkt()) << "sway offers a virtual keyboard";
        doel.emplace();
        ASSERT_TRUE(doel->start());
        ASSERT_TRUE(wachtTot([] {
            const auto s = stand();
            return s && s->focus == doelId;
        }));
        zichtbaar = QGuiApplication::primaryScreen()->availableGeometry();
        // The X server keeps its pointer where it last had it, perhaps where the bar comes, which would
        // then see it come in: it starts in the corner, away from the panels.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        XWarpPointer(x11->display(), None, DefaultRootWindow(x11->display()), 0, 0, 0, 0, 0, 0);
        XFlush(x11->display());
        ASSERT_TRUE(wachtTot([] { return QCursor::pos() == QPoint(0, 0); }));
    }

    // The pointer on the bar at `punt`, once the X server has it there. Coming onto the bar from a
    // Wayland window, XWayland may still move its pointer to where it was before after the bar has seen
    // it come in, and a click then lands there: a second step within the bar puts it right after that.
    static ::testing::AssertionResult opDeBalk(Muis& muis, QtBalkOmgeving& balk, QPoint punt) {
        muis.naar(punt - QPoint(1, 0));
        muis.naar(punt);
        if (wachtTot([&] { return QCursor::pos() == punt && balk.model()->hover(); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the pointer never reached the bar on the X server";
    }

    // Qt's one tooltip outlives the bar that showed it; the next case starts without it.
    void TearDown() override { QToolTip::hideText(); }

    // Letters typed now land in the program's field, after what it held.
    ::testing::AssertionResult typLandt(const char* letters) {
        const QString verwacht = doel->tekst() + letters;
        typist->typ(letters);
        if (wachtTot([&] { return doel->tekst() == verwacht; })) return ::testing::AssertionSuccess();
        const auto s = stand();
        return ::testing::AssertionFailure() << "typed letters never reached the field; focus on '"
                                             << (s ? s->focus.toStdString() : std::string("?")) << "'";
    }
};

struct XWaylandVensters : XWaylandPanelen, ::testing::WithParamInterface<Laag> {};

} // namespace

TEST_P(XWaylandVensters, BalkEnMeldingOpHunPlekBovenHetVensterZonderDeFocus) {
    const bool zwevend = GetParam() == Laag::zwevend;
    const QString soort = zwevend ? "zwevend" : "tegel";
    // The program as a window over the whole screen, tiled or floating above the tiles.
    if (zwevend) {
        ASSERT_TRUE(draai("swaymsg", {"[app_id=" + doelId +
                                      "] floating enable, resize set 1280 px 720 px, "
                                      "move absolute position 0 px 0 px"}));
        ASSERT_TRUE(wachtTot([] {
            const auto s = stand();
            return s && s->focus == doelId;
        }));
    }

    auto b = std::make_unique<QtBalkOmgeving>(qt);
    QtBalkOmgeving* balk = b.get();
    Balkbeheerder beheer(qt, std::move(b));
    beheer.start(*r);

    // At rest: centred, 4 pixels above the bottom edge, drawn over the program.
    const QRect rust = balkRechthoek(zichtbaar, balkPaneelRust);
    EXPECT_TRUE(staatOp(*balk->venster(), rust));
    EXPECT_TRUE(toont(map.path(), {rust.center().x(), rust.bottom() - 8 - 4}, Qt::black,
                      "xwayland-balk-rust-" + soort));
    EXPECT_TRUE(buitenDeVensters());
    EXPECT_TRUE(typLandt("ab"));

    // Recording: the panel grows in place.
    balk->model()->tik();
    ASSERT_EQ(r->toestand(), Regelaar::Toestand::neemtOp);
    const QRect open = balkRechthoek(zichtbaar, balkPaneelOpen);
    EXPECT_TRUE(staatOp(*balk->venster(), open));
    EXPECT_TRUE(
        toont(map.path(), {open.x() + 40, open.y() + 8 + 3}, Qt::black, "xwayland-balk-luistert-" + soort));
    EXPECT_TRUE(buitenDeVensters());
    r->annuleerDictaat(false, std::nullopt);
    r->zetToestand(Regelaar::Toestand::klaar);

    // An error notice in either look: above the bar, its capsule over the program, and the letters the
    // user types meanwhile go on landing in the program's field.
    auto i = std::make_unique<QtIndicatorOmgeving>(qt);
    QtIndicatorOmgeving* pil = i.get();
    Opnameindicator indicator(std::move(i));
    const QRect plek = indicatorRechthoek(zichtbaar);
    for (const bool donker : {false, true}) {
        SCOPED_TRACE(donker ? "donker" : "licht");
        uiterlijk.donker = donker;
        r->zetMelding(
            Regelaar::Melding{donker ? "Geen verbinding met de server." : "Microfoon niet gevonden.", true});
        indicator.toonOfVerberg(*r);
        EXPECT_TRUE(staatOp(*pil->venster(), plek));
        const QColor vulling = (donker ? ZegwerkThema::donker() : ZegwerkThema::licht()).achtergrond.qkleur();
        EXPECT_TRUE(toont(map.path(), {plek.center().x(), plek.y() + 16}, vulling,
                          QString("xwayland-melding-%1-%2").arg(donker ? "donker" : "licht", soort)));
        EXPECT_TRUE(buitenDeVensters());
        EXPECT_TRUE(typLandt(donker ? "cd" : "ef"));
        indicator.verbergPaneel();
        ASSERT_TRUE(wachtTot([&] { return !pil->venster()->isVisible(); }));
    }
    beheer.stop();
}

INSTANTIATE_TEST_SUITE_P(Laag, XWaylandVensters, ::testing::Values(Laag::tegel, Laag::zwevend),
                         [](const auto& info) { return info.param == Laag::tegel ? "Tegel" : "Zwevend"; });

TEST_F(XWaylandPanelen, KlikOpDeBalkHoudtDeFocusEnDeMeldingLaatDeMuisDoor) {
    Muis muis;
    ASSERT_TRUE(muis.werkt()) << "sway offers a virtual pointer";
    auto b = std::make_unique<QtBalkOmgeving>(qt);
    QtBalkOmgeving* balk = b.get();
    Balkbeheerder beheer(qt, std::move(b));
    beheer.start(*r);
    const QRect rust = balkRechthoek(zichtbaar, balkPaneelRust);
    ASSERT_TRUE(staatOp(*balk->venster(), rust));

    // Resting on the bar: Qt's tooltip with its help text beside it, near the bottom edge.
    ASSERT_TRUE(opDeBalk(muis, *balk, rust.center()));
    QWidget* hulp = nullptr;
    ASSERT_TRUE(wachtTot([&] { return (hulp = tooltip()) != nullptr; }));
    ASSERT_TRUE(wachtTot([&] { return xPlek(*hulp->windowHandle()).has_value(); }));
    const QRect hulpPlek = *xPlek(*hulp->windowHandle());
    EXPECT_TRUE(zichtbaar.contains(hulpPlek)) << "help text off the screen";
    EXPECT_LE(std::abs(hulpPlek.center().y() - rust.center().y()), 60) << "help text away from the bar";
    EXPECT_TRUE(hulpPlek.left() <= rust.right() + 20 && hulpPlek.right() >= rust.left() - 20)
        << "help text away from the bar";
    EXPECT_TRUE(toont(map.path(), {hulpPlek.center().x(), hulpPlek.top() + 2},
                      QToolTip::palette().color(QPalette::ToolTipBase), "xwayland-balk-hulptekst"));
    EXPECT_TRUE(buitenDeVensters());

    // A click starts a dictation, and the keyboard stays with the program.
    ASSERT_TRUE(opDeBalk(muis, *balk, rust.center()));
    muis.klik();
    ASSERT_TRUE(wachtTot([&] { return r->toestand() == Regelaar::Toestand::neemtOp; }));
    EXPECT_TRUE(buitenDeVensters());
    EXPECT_TRUE(typLandt("gh"));
    r->annuleerDictaat(false, std::nullopt);
    r->zetToestand(Regelaar::Toestand::klaar);

    // A notice lets the pointer through: a click on its capsule reaches the program below where the X
    // server lets it, and none of the pointer's events reach the notice. Where the click stays on the
    // notice's surface, it still changes nothing.
    auto i = std::make_unique<QtIndicatorOmgeving>(qt);
    QtIndicatorOmgeving* pil = i.get();
    Opnameindicator indicator(std::move(i));
    r->zetMelding(Regelaar::Melding{"Microfoon niet gevonden.", true});
    indicator.toonOfVerberg(*r);
    const QRect plek = indicatorRechthoek(zichtbaar);
    ASSERT_TRUE(toont(map.path(), {plek.center().x(), plek.y() + 16},
                      ZegwerkThema::licht().achtergrond.qkleur(), "xwayland-melding-klik"));
    ASSERT_TRUE(staatOp(*pil->venster(), plek));
    Muistelling telling;
    pil->venster()->installEventFilter(&telling);
    const int kliks = doel->kliks();
    muis.naar({plek.center().x(), plek.y() + 16});
    muis.klik();
    if (xwaylandGeeftInvoervormDoor())
        EXPECT_TRUE(wachtTot([&] { return doel->kliks() == kliks + 1; })) << "the click stayed on the notice";
    // The pointer back on the bar: everything sent before it has been handled.
    ASSERT_TRUE(opDeBalk(muis, *balk, rust.center()));
    EXPECT_EQ(telling.aantal, 0);
    EXPECT_EQ(r->toestand(), Regelaar::Toestand::klaar);
    EXPECT_TRUE(buitenDeVensters());
    EXPECT_TRUE(typLandt("ij"));
    indicator.verbergPaneel();
    beheer.stop();
    // Away from where the next bar shows.
    muis.naar(zichtbaar.center());
}
