// The panels in a Wayland session without XWayland (the sway test-bed of scripts/met-diensten started
// without it), above a Wayland-native program: the bar, a dictation and a notice as layer surfaces that
// take no place among the windows and leave the keyboard focus where it is; the bar's click and help text
// and a click on the notice from a virtual pointer; dialogs that float. Pictures of the compositor's
// screen show where the panels are. Skips without that test-bed.
#include "Wachten.h"
#include "gezicht/Gezicht.h"
#include "gezicht/Laagpaneel.h"
#include "platform/Dialogen.h"
#include "platform/QtPlanner.h"
#include "regelaar/Opzet.h"

#include "virtuele-muis-v1-client.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

using namespace zegwerk;
using namespace zegwerk::app;

using proef::wacht;
using proef::wachtTot;

namespace {

// A program run to its end, with the event loop going on meanwhile.
bool draai(const QString& programma, const QStringList& argumenten, QByteArray* uit = nullptr) {
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(programma, argumenten);
    if (!wachtTot([&] { return p.state() == QProcess::NotRunning; }, 10000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (uit) *uit = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// What sway's window tree holds of this process, and which program has the keyboard focus.
struct Stand {
    int eigen = 0;
    int eigenZwevend = 0;
    QString focus;
};

void verzamel(const QJsonObject& knoop, bool zwevend, Stand& stand) {
    if (knoop.contains("pid")) {
        if (knoop["pid"].toInteger() == QCoreApplication::applicationPid()) {
            ++stand.eigen;
            if (zwevend) ++stand.eigenZwevend;
        }
        if (knoop["focused"].toBool()) stand.focus = knoop["app_id"].toString();
    }
    for (const auto& k : knoop["nodes"].toArray())
        verzamel(k.toObject(), zwevend, stand);
    for (const auto& k : knoop["floating_nodes"].toArray())
        verzamel(k.toObject(), true, stand);
}

std::optional<Stand> stand() {
    QByteArray json;
    if (!draai("swaymsg", {"-r", "-t", "get_tree"}, &json)) return std::nullopt;
    Stand s;
    verzamel(QJsonDocument::fromJson(json).object(), false, s);
    return s;
}

const QString doelId = "plak_doelveld";

// Nothing of this process among the windows, and the target program keeps the focus.
::testing::AssertionResult buitenDeVensters() {
    const auto s = stand();
    if (!s) return ::testing::AssertionFailure() << "swaymsg gave no tree";
    if (s->eigen != 0) return ::testing::AssertionFailure() << s->eigen << " window(s) of ours in the tree";
    if (s->focus != doelId)
        return ::testing::AssertionFailure() << "focus on '" << s->focus.toStdString() << "'";
    return ::testing::AssertionSuccess();
}

// A Wayland-native Qt program that holds the focus, as the user's program.
class Doel {
  public:
    ~Doel() {
        proces_.closeWriteChannel();
        proces_.terminate();
        if (!proces_.waitForFinished(2000)) {
            proces_.kill();
            proces_.waitForFinished(2000);
        }
    }
    bool start() {
        auto omgeving = QProcessEnvironment::systemEnvironment();
        omgeving.insert("ASAN_OPTIONS", "detect_leaks=0");
        omgeving.insert("QT_QPA_PLATFORM", "wayland");
        proces_.setProcessEnvironment(omgeving);
        proces_.setStandardErrorFile(QProcess::nullDevice());
        proces_.start(ZEGWERK_DOELVELD, {"--klasse", doelId});
        return wachtTot([&] { return proces_.canReadLine() || proces_.state() == QProcess::NotRunning; },
                        20000) &&
               proces_.readLine().startsWith("klaar");
    }

  private:
    QProcess proces_;
};

// A pointer of the tests' own, on a connection of its own: the compositor has no input devices.
class Muis {
  public:
    Muis() {
        display_ = wl_display_connect(nullptr);
        if (!display_) return;
        register_ = wl_display_get_registry(display_);
        wl_registry_add_listener(register_, &luisteraar, this);
        wl_display_roundtrip(display_);
        if (!beheer_) return;
        muis_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(beheer_, seat_);
        wl_display_roundtrip(display_);
        klok_.start();
    }
    ~Muis() {
        if (muis_) zwlr_virtual_pointer_v1_destroy(muis_);
        if (beheer_) zwlr_virtual_pointer_manager_v1_destroy(beheer_);
        if (seat_) wl_seat_destroy(seat_);
        if (register_) wl_registry_destroy(register_);
        if (display_) wl_display_disconnect(display_);
    }
    bool werkt() const { return muis_ != nullptr; }

    void naar(QPoint p) {
        const QRect scherm = QGuiApplication::primaryScreen()->geometry();
        zwlr_virtual_pointer_v1_motion_absolute(muis_, tijd(), uint32_t(p.x()), uint32_t(p.y()),
                                                uint32_t(scherm.width()), uint32_t(scherm.height()));
        zwlr_virtual_pointer_v1_frame(muis_);
        wl_display_roundtrip(display_);
    }
    void klik() {
        for (uint32_t stand : {1u, 0u}) {
            zwlr_virtual_pointer_v1_button(muis_, tijd(), BTN_LEFT, stand);
            zwlr_virtual_pointer_v1_frame(muis_);
        }
        wl_display_roundtrip(display_);
    }

  private:
    uint32_t tijd() const { return uint32_t(klok_.elapsed()); }
    static void globaal(void* data, wl_registry* r, uint32_t naam, const char* interface, uint32_t) {
        auto* m = static_cast<Muis*>(data);
        if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
            m->beheer_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(r, naam, &zwlr_virtual_pointer_manager_v1_interface, 1));
        else if (!m->seat_ && std::strcmp(interface, wl_seat_interface.name) == 0)
            m->seat_ = static_cast<wl_seat*>(wl_registry_bind(r, naam, &wl_seat_interface, 1));
    }
    static void globaalWeg(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener luisteraar{globaal, globaalWeg};

    wl_display* display_ = nullptr;
    wl_registry* register_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_virtual_pointer_manager_v1* beheer_ = nullptr;
    zwlr_virtual_pointer_v1* muis_ = nullptr;
    QElapsedTimer klok_;
};

// The pointer's events that reach a window.
class Muistelling : public QObject {
  public:
    int aantal = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Enter:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            ++aantal;
            break;
        default:
            break;
        }
        return false;
    }
};

bool lijktOp(QRgb a, QColor b, int marge = 24) {
    return std::abs(qRed(a) - b.red()) <= marge && std::abs(qGreen(a) - b.green()) <= marge &&
           std::abs(qBlue(a) - b.blue()) <= marge;
}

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

    // The compositor's screen as a person sees it; kept under `naam` for looking at.
    QImage scherm(const QString& naam) {
        const QString pad = map.filePath(naam + ".png");
        if (!draai("grim", {pad})) return {};
        QImage beeld(pad);
        beeld.save(QString(ZEGWERK_SCHERMAFDRUKKEN) + "/" + naam + ".png");
        return beeld;
    }

    // Waits until the screen shows `kleur` at `punt`.
    bool toont(QPoint punt, QColor kleur, const QString& naam) {
        return wachtTot(
            [&] {
                const QImage beeld = scherm(naam);
                return !beeld.isNull() && lijktOp(beeld.pixel(punt), kleur);
            },
            10000);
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
