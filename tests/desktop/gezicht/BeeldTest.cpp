// The views on a real display (scripts/met-diensten): pictures of the bar in its three states, the
// GPU waveform against the C++ colour function, the painted fallback on the software renderer, the
// brand font in a picture, and a click on the bar that leaves the keyboard focus where it was.
#include "Afdruk.h"
#include "Wachten.h"
#include "gezicht/Gezicht.h"
#include "platform/QtPlanner.h"
#include "regelaar/Opzet.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

using namespace zegwerk;
using namespace zegwerk::app;

using proef::wacht;
using proef::wachtTot;

namespace {

// A plain window behind the bar, in the light or dark look, so a picture shows what a user sees.
struct Achtergrond {
    QWidget vlak;
    explicit Achtergrond(bool donker) {
        vlak.setWindowFlags(Qt::FramelessWindowHint);
        vlak.setStyleSheet(donker ? "background: #1e1f22" : "background: #f2f2f4");
        vlak.setGeometry(QGuiApplication::primaryScreen()->geometry());
        vlak.show();
    }
};

struct Balkbeeld : RegelaarTest {
    QtPlanner qt;
    Regelaar* r = nullptr;
    QtBalkOmgeving* omgeving = nullptr;
    std::unique_ptr<Balkbeheerder> beheer;

    void SetUp() override {
        if (!proef::metX11()) GTEST_SKIP() << "needs an X display";
        toestemmingen.nu = nep::NepToestemmingen::alles();
        opslag.schrijfCloudToestemming(
            CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, klok.nu()));
        r = &maak();
        r->opstarten();
        auto o = std::make_unique<QtBalkOmgeving>(qt);
        omgeving = o.get();
        beheer = std::make_unique<Balkbeheerder>(qt, std::move(o));
        beheer->start(*r);
        wacht(300);
    }
    void TearDown() override {
        if (beheer) beheer->stop();
    }

    // The panel over the backdrop's colour, as a compositing desktop shows it (Xvfb has no compositor,
    // so its own screen shows the clear margin black), four times enlarged.
    QImage foto(const QString& naam, bool donker) {
        const QImage paneel = omgeving->venster()->grabWindow();
        QImage beeld(paneel.size() + QSize(80, 40), QImage::Format_ARGB32_Premultiplied);
        beeld.fill(proef::achtergrond(donker));
        QPainter p(&beeld);
        p.drawImage(40, 20, paneel);
        p.end();
        beeld.scaled(beeld.size() * 4, Qt::KeepAspectRatio, Qt::FastTransformation)
            .save(proef::afdrukPad(naam));
        return paneel;
    }
};

TEST_F(Balkbeeld, DrieStandenInBeideUiterlijken) {
    for (bool donker : {false, true}) {
        Achtergrond achter(donker);
        omgeving->toonPaneel();
        wacht(300);
        const QString look = donker ? "donker" : "licht";
        QImage rust = foto("balk-rust-" + look, donker);
        EXPECT_EQ(rust.size(), balkPaneelRust * omgeving->venster()->devicePixelRatio());
        // The black capsule in the middle, the clear margin around it.
        EXPECT_EQ(qAlpha(rust.pixel(32, 26 - 8 - 5)), 255);
        EXPECT_LT(qRed(rust.pixel(32, 26 - 8 - 5)), 40);
        EXPECT_EQ(qAlpha(rust.pixel(2, 2)), 0);

        omgeving->model()->tik();
        ASSERT_EQ(r->toestand(), Regelaar::Toestand::neemtOp);
        // The waveform's bright core runs through the middle of the open capsule, once it has opened.
        auto midden = [&] {
            return QColor::fromRgba(omgeving->venster()->grabWindow().pixel(80, 46 - 8 - 15));
        };
        EXPECT_TRUE(wachtTot([&] {
            return omgeving->venster()->width() == balkPaneelOpen.width() && midden().lightness() > 150;
        })) << midden().name().toStdString();
        QImage luistert = foto("balk-luistert-" + look, donker);
        EXPECT_EQ(luistert.width(), balkPaneelOpen.width());

        r->zetToestand(Regelaar::Toestand::verwerken);
        wacht(500);
        foto("balk-verwerkt-" + look, donker);
        r->annuleerDictaat(false, std::nullopt);
        r->zetToestand(Regelaar::Toestand::klaar);
        // It shrinks after a pause.
        EXPECT_TRUE(wachtTot([&] { return omgeving->venster()->geometry().size() == balkPaneelRust; }));
        EXPECT_EQ(omgeving->venster()->geometry().size(), balkPaneelRust);
    }
}

TEST_F(Balkbeeld, KlikStartEenDictaatEnLaatDeFocusStaan) {
    QLineEdit veld;
    veld.setWindowTitle("doel");
    veld.setGeometry(100, 100, 300, 40);
    veld.show();
    veld.activateWindow();
    veld.setFocus();
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d);
    Window voor = 0, na = 0;
    int hoe = 0;
    wachtTot([&] {
        XGetInputFocus(d, &voor, &hoe);
        return voor == Window(veld.winId());
    });
    ASSERT_EQ(voor, Window(veld.winId()));

    QRect f = omgeving->venster()->geometry();
    XTestFakeMotionEvent(d, -1, f.center().x(), f.bottom() - 12, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XFlush(d);
    EXPECT_TRUE(wachtTot([&] { return r->toestand() == Regelaar::Toestand::neemtOp; }));
    wacht(200); // the focus stays where it was, also a moment after the click
    XGetInputFocus(d, &na, &hoe);
    EXPECT_EQ(na, voor);
    EXPECT_TRUE(veld.hasFocus());
    XCloseDisplay(d);
    r->annuleerDictaat(false, std::nullopt);
}

// One waveform view of a fixed level and shape.
struct Golfbeeld {
    nep::VirtueleKlok klok;
    GolfModel golf{klok};
    QQuickView venster{&gezichtEngine(), nullptr};

    Golfbeeld(bool donker, QSize maat) {
        golf.zetThema(ZegwerkThema::voor(donker));
        golf.zetBewegingBeperkt(true);
        golf.zetNiveauBron([] { return 0.5f; });
        golf.zetStand(GolfStand::luistert);
        golf.volgendNiveau(0, 100);
        golf.zetGepauzeerd(true);
        golf.beeld();
        venster.setColor(Qt::transparent);
        venster.setResizeMode(QQuickView::SizeRootObjectToView);
        venster.setInitialProperties({{"golfModel", QVariant::fromValue<QObject*>(&golf)}});
        venster.setSource(QUrl("qrc:/zegwerk/gezicht/GolfView.qml"));
        venster.setGeometry(QRect(QPoint(200, 200), maat));
        venster.show();
        wacht(500);
    }
};

TEST(Golfbeeld, GpuPixelsVolgenDeKleurfunctie) {
    if (!proef::metX11() || qgetenv("QT_QUICK_BACKEND") == "software")
        GTEST_SKIP() << "needs an X display with GL";
    for (bool donker : {true, false}) {
        Golfbeeld b(donker, QSize(280, 60));
        ASSERT_FALSE(b.golf.terugval()) << "the shader did not run";
        QImage beeld = b.venster.grabWindow().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        ASSERT_EQ(beeld.size(), QSize(280, 60));
        beeld.save(proef::afdrukPad(QString("golf-gpu-") + (donker ? "donker" : "licht")));
        const auto& C = ZegwerkThema::voor(donker).golf;
        int vergeleken = 0;
        for (QPoint p : {QPoint(140, 30), QPoint(140, 27), QPoint(100, 33), QPoint(60, 30), QPoint(200, 24),
                         QPoint(240, 36), QPoint(5, 30), QPoint(140, 2)}) {
            auto v = golfKleur(p.x() + 0.5f, p.y() + 0.5f, 280, 60, 1.5f, b.golf.getoondNiveau(), !donker, C);
            const uchar* px = beeld.constScanLine(p.y()) + 4 * p.x();
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(px[k], v[k] * 255, 3.0) << p.x() << "," << p.y() << " kanaal " << k;
            ++vergeleken;
        }
        EXPECT_EQ(vergeleken, 8);
    }
}

// The renderer is chosen once per process: a case for the software renderer runs again in a process of
// its own.
void inSoftwareProces(const char* geval) {
    QProcess kind;
    auto omgeving = QProcessEnvironment::systemEnvironment();
    omgeving.insert("QT_QUICK_BACKEND", "software");
    kind.setProcessEnvironment(omgeving);
    kind.setProcessChannelMode(QProcess::ForwardedChannels);
    kind.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=") + geval});
    ASSERT_TRUE(kind.waitForFinished(60000));
    EXPECT_EQ(kind.exitCode(), 0);
}

TEST(Golfbeeld, SoftwareRendererToontDeTerugval) {
    if (!proef::metX11()) GTEST_SKIP() << "needs an X display";
    if (qgetenv("QT_QUICK_BACKEND") != "software")
        return inSoftwareProces("Golfbeeld.SoftwareRendererToontDeTerugval");
    Golfbeeld b(true, QSize(280, 60));
    b.golf.zetGepauzeerd(false);
    // Known once the view has been drawn for the first time.
    EXPECT_TRUE(wachtTot([&] { return b.golf.terugval(); }));
    EXPECT_TRUE(b.golf.tekent()); // its own 0.05-s timer
    QImage beeld = b.venster.grabWindow();
    beeld.save(proef::afdrukPad("golf-terugval"));
    // A horizontal gradient capsule: coloured in the middle, clear at the ends and above it.
    QColor midden = QColor::fromRgba(beeld.pixel(140, 30));
    EXPECT_GT(midden.alpha(), 200);
    EXPECT_GT(midden.red(), 200);
    EXPECT_LT(qAlpha(beeld.pixel(2, 30)), 40);
    EXPECT_EQ(qAlpha(beeld.pixel(140, 2)), 0);
    b.golf.zetGepauzeerd(true);
    EXPECT_FALSE(b.golf.tekent());
}

// The painted capsule, from pictures made once per shape, looks as the rounded gradient rectangle item
// that Qt Quick's software renderer paints itself, at every height the level passes through.
TEST(Golfbeeld, TerugvalZietErUitAlsDeVerlooprechthoek) {
    if (!proef::metX11()) GTEST_SKIP() << "needs an X display";
    if (qgetenv("QT_QUICK_BACKEND") != "software")
        return inSoftwareProces("Golfbeeld.TerugvalZietErUitAlsDeVerlooprechthoek");
    // Above: the rectangle as Qt Quick paints it; below: the waveform's painted capsule.
    QQmlComponent vergelijking(&gezichtEngine());
    vergelijking.setData(R"(
        import QtQuick
        import Zegwerk.Gezicht
        Item {
            width: 280; height: 120
            property QtObject golf
            property real hoogte: 4
            property color c0; property color c1; property color c2; property color c3
            Rectangle {
                x: 280 * 0.05; width: 280 * 0.9; height: parent.hoogte; y: (60 - height) / 2
                radius: height / 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: "transparent" }
                    GradientStop { position: 0.2; color: c0 }
                    GradientStop { position: 0.4; color: c1 }
                    GradientStop { position: 0.6; color: c2 }
                    GradientStop { position: 0.8; color: c3 }
                    GradientStop { position: 1.0; color: "transparent" }
                }
            }
            GolfTerugval { objectName: "terugval"; y: 60; width: 280; height: 60; golfModel: golf }
        })",
                         QUrl("qrc:/vergelijking.qml"));
    QtPlanner qt;
    GolfModel golf(qt);
    float niveau = 0;
    golf.zetNiveauBron([&] { return niveau; });
    golf.zetStand(GolfStand::luistert);
    golf.pijplijnKlaar(false);
    golf.zetInVenster(true);
    std::unique_ptr<QObject> wortel(
        vergelijking.createWithInitialProperties({{"golf", QVariant::fromValue<QObject*>(&golf)},
                                                  {"c0", golf.terugvalKleur0()},
                                                  {"c1", golf.terugvalKleur1()},
                                                  {"c2", golf.terugvalKleur2()},
                                                  {"c3", golf.terugvalKleur3()}}));
    ASSERT_TRUE(wortel) << vergelijking.errorString().toStdString();
    QQuickWindow venster;
    venster.setColor(Qt::black);
    venster.resize(280, 120);
    auto* item = qobject_cast<QQuickItem*>(wortel.get());
    item->setParentItem(venster.contentItem());
    venster.show();
    auto* terugval = item->findChild<GolfTerugval*>("terugval");
    ASSERT_TRUE(terugval);
    for (float n : {0.0f, 0.12f, 0.2f, 0.31f, 0.384f, 0.7f, 0.9f}) {
        SCOPED_TRACE(n);
        niveau = n;
        ASSERT_TRUE(wachtTot([&] { return std::abs(golf.terugvalNiveau() - (0.12f + 0.88f * n)) < 0.004f; }));
        item->setProperty("hoogte", 2 + 0.5 * 60 * golf.terugvalNiveau());
        wacht(150);
        const QImage beeld = venster.grabWindow().convertToFormat(QImage::Format_ARGB32);
        int verschil = 0;
        long som = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 280; ++x) {
                const QRgb a = beeld.pixel(x, y), b = beeld.pixel(x, y + 60);
                for (int k : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
                    verschil = std::max(verschil, std::abs(k));
                    som += std::abs(k);
                }
            }
        if (n == 0.31f) beeld.save(proef::afdrukPad("golf-terugval-vergeleken"));
        // A pixel on the curve at either end, where the gradient is nearly clear, may fall the other way.
        EXPECT_LE(verschil, 64) << "the largest difference of one colour channel";
        EXPECT_LT(double(som) / (280 * 60 * 3), 0.02) << "the mean difference per channel";
        EXPECT_GT(qRed(beeld.pixel(140, 90)), 100) << "the capsule shows";
    }

    // A level that moves the capsule by less than changes its whole pixels draws no frame, and a shape
    // seen before is not painted again.
    int beelden = 0;
    QObject::connect(&venster, &QQuickWindow::afterRendering, [&] { ++beelden; });
    niveau = 0.31f;
    ASSERT_TRUE(
        wachtTot([&] { return std::abs(golf.terugvalNiveau() - (0.12f + 0.88f * niveau)) < 0.006f; }));
    wacht(150);
    const int geschilderd = terugval->geschilderd();
    beelden = 0;
    niveau = 0.302f; // 0.23 pixel lower, the same rows and radius
    ASSERT_TRUE(
        wachtTot([&] { return std::abs(golf.terugvalNiveau() - (0.12f + 0.88f * niveau)) < 0.006f; }));
    wacht(150);
    EXPECT_EQ(beelden, 0);
    EXPECT_EQ(terugval->geschilderd(), geschilderd);
}

TEST(Lettertype, MerkLettertypeInBeeld) {
    if (!proef::metX11()) GTEST_SKIP() << "needs an X display";
    QQmlComponent comp(&gezichtEngine());
    comp.setData(
        "import QtQuick\nimport Zegwerk.Gezicht\n"
        "Rectangle { width: 420; height: 110; color: Huisstijl.basis; property string familie\n"
        "  Text { x: 16; y: 12; text: 'Zegwerk luistert · 0123'; color: Huisstijl.tekst;\n"
        "         font.family: parent.familie; font.pixelSize: 28; font.weight: Huisstijl.gewicht(3) }\n"
        "  Text { x: 16; y: 60; text: 'Klik of gebruik je sneltoets'; color: Huisstijl.tekstZacht;\n"
        "         font.family: parent.familie; font.pixelSize: 17 } }",
        QUrl());
    auto teken = [&](const QString& familie) {
        std::unique_ptr<QObject> wortel(comp.createWithInitialProperties({{"familie", familie}}));
        EXPECT_TRUE(wortel) << comp.errorString().toStdString();
        QQuickWindow venster;
        venster.resize(420, 110);
        qobject_cast<QQuickItem*>(wortel.get())->setParentItem(venster.contentItem());
        venster.show();
        wacht(300);
        return venster.grabWindow();
    };
    QImage merk = teken(QString(merkFamilie));
    QImage ander = teken("DejaVu Sans");
    merk.save(proef::afdrukPad("lettertype-merk"));
    ander.save(proef::afdrukPad("lettertype-ander"));
    EXPECT_NE(merk, ander) << "the brand font fell back to another face";
}

} // namespace
