// The tray menu as Qt builds it from the model, with a picture of each state.
#include "Afdruk.h"
#include "RegelaarOpNep.h"
#include "Wachten.h"
#include "fakes/Nep.h"
#include "gezicht/Bureaublad.h"
#include "gezicht/WidgetHuisstijl.h"
#include "platform/Systeemvakitem.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace zegwerk;
using namespace zegwerk::app;

namespace {

struct Menu : ::testing::Test, RegelaarOpNep {
    std::vector<MenuActie> appActies;
    std::unique_ptr<Systeemvakitem> item;

    void SetUp() override {
        startRegelaar();
        item = std::make_unique<Systeemvakitem>(*regelaar, [this](MenuActie a) { appActies.push_back(a); });
    }

    struct Regel {
        QString tekst;
        bool aan;
        bool aangevinkt;
        bool scheiding;
    };
    std::vector<Regel> regels() {
        std::vector<Regel> uit;
        for (QAction* a : item->menu().actions())
            uit.push_back({a->text(), a->isEnabled(), a->isChecked(), a->isSeparator()});
        return uit;
    }
    QAction* actie(const QString& tekst) {
        for (QAction* a : item->menu().actions())
            if (a->text() == tekst) return a;
        return nullptr;
    }

    // `aangewezen`: the text of the entry under the pointer. Taken by its text once the loop has run: a
    // rebuild that falls due meanwhile (on a busy machine, the tray's late one too) replaces the entries.
    QImage menuBeeld(const QString& aangewezen = {}) {
        // A change just made rebuilds the menu on the next turn of the loop: before it shows, so the
        // picture is of the whole menu and not of one rebuilt under it.
        QApplication::processEvents();
        item->menu().popup(QPoint(10, 10));
        QApplication::processEvents();
        if (!aangewezen.isEmpty()) {
            QAction* onder = actie(aangewezen);
            if (!onder) return {};
            item->menu().setActiveAction(onder);
        }
        QImage beeld = item->menu().grab().toImage();
        item->menu().hide();
        return beeld;
    }
    // Shows the menu, keeps a picture of it beside the test program and checks it holds something.
    void fotografeer(const QString& naam) {
        const QImage beeld = menuBeeld();
        ASSERT_FALSE(beeld.isNull());
        EXPECT_GT(beeld.height(), 100);
        ASSERT_TRUE(beeld.save(proef::afdrukPad("menu-" + naam)));
        std::set<QRgb> kleuren;
        for (int y = 0; y < beeld.height(); y += 3)
            for (int x = 0; x < beeld.width(); x += 3)
                kleuren.insert(beeld.pixel(x, y));
        EXPECT_GT(kleuren.size(), 2u) << "the picture is blank";
    }
};

} // namespace

TEST_F(Menu, InRust) {
    auto r = regels();
    ASSERT_GE(r.size(), 12u);
    EXPECT_EQ(r[0].tekst, "Klaar");
    EXPECT_FALSE(r[0].aan);
    EXPECT_EQ(r[1].tekst, "Houd Rechter Alt (AltGr) ingedrukt");
    EXPECT_TRUE(r[2].scheiding);
    EXPECT_EQ(r[3].tekst, "Start dicteren");
    EXPECT_TRUE(r[3].aan);
    ASSERT_TRUE(actie("Tekst opschonen"));
    EXPECT_TRUE(actie("Tekst opschonen")->isCheckable());
    EXPECT_TRUE(actie("Tekst opschonen")->isChecked());
    // No key is shown that would do nothing outside the open menu.
    for (QAction* a : item->menu().actions())
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
    EXPECT_EQ(item->icoon()->toolTip(), "Zegwerk: Klaar");
    fotografeer("rust");
}

TEST_F(Menu, VolgtDeRegelaar) {
    regelaar->zetToestand(Regelaar::Toestand::neemtOp);
    // Rebuilt after the change, not inside it.
    EXPECT_TRUE(actie("Start dicteren"));
    QApplication::processEvents();
    EXPECT_FALSE(actie("Start dicteren"));
    EXPECT_TRUE(actie("Stop en verwerk"));
    EXPECT_TRUE(actie("Annuleer opname"));
    EXPECT_EQ(item->icoon()->toolTip(), "Zegwerk: Neemt op");
    fotografeer("opname");
}

TEST_F(Menu, LaatsteDictaat) {
    regelaar->zetWoordVoorstellen({"Korbelin"});
    regelaar->zetLaatsteDictaat(Regelaar::LaatsteDictaat{"ruw", "Jansen & Zonen\nbellen", Stijl::los});
    item->vernieuw();
    // A dictated '&' is text, not a keyboard mnemonic.
    QAction* laatste = actie("Laatste dictaat (Los): Jansen && Zonen bellen");
    ASSERT_TRUE(laatste);
    EXPECT_FALSE(laatste->isEnabled());
    EXPECT_TRUE(actie("+ woord..."));
    EXPECT_TRUE(actie("+ Korbelin"));
    fotografeer("laatste-dictaat");
}

TEST_F(Menu, EenKeuzeGaatNaarRegelaarOfApp) {
    actie("Toon balkje")->trigger();
    EXPECT_FALSE(regelaar->toonBalk());
    QApplication::processEvents();
    EXPECT_FALSE(actie("Toon balkje")->isChecked());

    actie("Zoek naar updates...")->trigger();
    actie("Stop Zegwerk")->trigger();
    EXPECT_EQ(appActies, (std::vector<MenuActie>{MenuActie::zoekUpdates, MenuActie::stoppen}));
}

// Qt's menu in the house colours of the look, not in the light palette Qt brings along.
TEST_F(Menu, InDeLookVanHetBureaublad) {
    WidgetHuisstijl huisstijl;
    const BureaubladSignalen vooraf = Bureaublad::gedeeld().signalen();
    regelaar->zetLaatsteDictaat(Regelaar::LaatsteDictaat{"ruw", "Morgen om tien uur bellen", Stijl::los});
    item->vernieuw();
    for (bool donker : {false, true}) {
        SCOPED_TRACE(donker ? "donker" : "licht");
        BureaubladSignalen look;
        look.portaalKleurschema = donker ? 1u : 2u;
        Bureaublad::gedeeld().zetSignalen(look);
        ASSERT_EQ(Bureaublad::gedeeld().donker(), donker);
        const QImage beeld = menuBeeld();
        ASSERT_FALSE(beeld.isNull());
        beeld.save(proef::afdrukPad(QString("menu-") + (donker ? "donker" : "licht")));
        const QColor achter = proef::hoofdkleur(beeld);
        EXPECT_EQ(achter.lightness() < 128, donker) << achter.name().toStdString();
        EXPECT_GE(proef::sterksteContrast(beeld, achter), 12);
        // The lines that cannot be chosen say what the program does and which key to hold: softer, but
        // readable.
        for (const QString& tekst : {QString("Klaar"), QString("Houd Rechter Alt (AltGr) ingedrukt")}) {
            QAction* regel = actie(tekst);
            ASSERT_TRUE(regel);
            EXPECT_FALSE(regel->isEnabled());
            const QImage rij = beeld.copy(item->menu().actionGeometry(regel));
            EXPECT_GE(proef::sterksteContrast(rij, achter), 4.5) << tekst.toStdString();
        }
        // The entry under the pointer is filled with the text colour, as the sidebar's chosen page.
        const QImage aangewezen = menuBeeld("Start dicteren");
        ASSERT_FALSE(aangewezen.isNull());
        aangewezen.save(proef::afdrukPad(QString("menu-aangewezen-") + (donker ? "donker" : "licht")));
        QAction* start = actie("Start dicteren");
        ASSERT_TRUE(start);
        const QImage rij = aangewezen.copy(item->menu().actionGeometry(start));
        const QColor vulling = proef::hoofdkleur(rij);
        EXPECT_EQ(vulling.lightness() > 128, donker) << vulling.name().toStdString();
        EXPECT_GE(proef::sterksteContrast(rij, vulling), 12);
    }
    Bureaublad::gedeeld().zetSignalen(vooraf);
}

TEST(MenuSymbool, ElkSymboolIsEenPlaatje) {
    for (const char* naam : {"mic", "mic.slash", "waveform.circle.fill", "ellipsis.circle"}) {
        QImage beeld = Systeemvakitem::symbool(naam, Qt::black).pixmap(64, 64).toImage();
        ASSERT_FALSE(beeld.isNull()) << naam;
        int gevuld = 0;
        for (int y = 0; y < beeld.height(); ++y)
            for (int x = 0; x < beeld.width(); ++x)
                gevuld += qAlpha(beeld.pixel(x, y)) > 0;
        EXPECT_GT(gevuld, 200) << naam;
    }
}

TEST(SysteemvakKleur, LeesbaarOpElkPaneel) {
    const QColor licht(255, 255, 255), donker(14, 15, 17);
    struct Geval {
        const char* naam;
        SysteemvakOmgeving o;
        QColor kleur;
    };
    const Geval gevallen[] = {
        {"donker paneel in een licht bureaublad", {std::nullopt, QColor(40, 40, 40), false, false}, licht},
        {"licht paneel in een donker bureaublad", {std::nullopt, QColor(235, 235, 235), true, false}, donker},
        {"middengrijs paneel", {std::nullopt, QColor(128, 128, 128), false, false}, donker},
        {"blauw paneel", {std::nullopt, QColor(30, 60, 140), false, false}, licht},
        {"de kleur van de host gaat voor",
         {QColor(200, 0, 0), QColor(40, 40, 40), false, false},
         QColor(200, 0, 0)},
        {"niets te zien: het bureaublad", {std::nullopt, std::nullopt, true, false}, licht},
        {"niets te zien, licht bureaublad", {std::nullopt, std::nullopt, false, false}, donker},
        {"GNOME's balk is altijd donker", {std::nullopt, std::nullopt, false, true}, licht},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        EXPECT_EQ(systeemvakKleur(g.o).rgb(), g.kleur.rgb());
    }
}

// Under X11: the host's published colour, and the panel's colour read from the screen.
TEST(SysteemvakKleur, HostEnPaneelOpHetScherm) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    for (QColor paneel : {QColor(32, 33, 36), QColor(236, 236, 236)}) {
        SCOPED_TRACE(paneel.name().toStdString());
        QWidget balk;
        balk.setWindowFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        balk.setStyleSheet(QString("background: %1").arg(paneel.name()));
        balk.setGeometry(0, 0, 400, 30);
        balk.show();
        // Read from the screen once the X server shows the bar.
        std::optional<QColor> gezien;
        proef::wachtTot([&] {
            gezien = paneelKleurRond(QRect(200, 4, 22, 22));
            return gezien && gezien->rgb() == paneel.rgb();
        });
        ASSERT_TRUE(gezien);
        EXPECT_EQ(gezien->rgb(), paneel.rgb());
        const QColor icoon = systeemvakKleur({std::nullopt, gezien, false, false});
        EXPECT_EQ(icoon.lightness() > 128, paneel.lightness() < 128);
        // The icon drawn in that colour: its strokes stand out against the panel.
        QImage beeld(22, 22, QImage::Format_ARGB32_Premultiplied);
        beeld.fill(paneel);
        QPainter p(&beeld);
        Systeemvakitem::symbool("mic", icoon).paint(&p, beeld.rect());
        p.end();
        beeld.scaled(88, 88).save(proef::afdrukPad("systeemvak-" + paneel.name().mid(1)));
        int verschil = 0;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 22; ++x)
                verschil =
                    std::max(verschil, std::abs(QColor(beeld.pixel(x, y)).lightness() - paneel.lightness()));
        EXPECT_GT(verschil, 150);
    }

    // A tray host that publishes its colours: this process plays the host's selection owner.
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_TRUE(dpy);
    const Window host = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    unsigned long kleuren[12] = {0xffff, 0x8000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    XChangeProperty(dpy, host, XInternAtom(dpy, "_NET_SYSTEM_TRAY_COLORS", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(kleuren), 12);
    const Atom selectie =
        XInternAtom(dpy, ("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(dpy))).c_str(), False);
    const bool vrij = XGetSelectionOwner(dpy, selectie) == 0;
    if (vrij) XSetSelectionOwner(dpy, selectie, host, CurrentTime);
    XSync(dpy, False);
    if (vrij) {
        const auto voorgrond = systeemvakHostVoorgrond();
        ASSERT_TRUE(voorgrond);
        EXPECT_EQ(voorgrond->rgb(), QColor(255, 128, 0).rgb());
        XSetSelectionOwner(dpy, selectie, 0, CurrentTime);
    }
    XDestroyWindow(dpy, host);
    XCloseDisplay(dpy);
}

// A menu asked for from the tray opens where the user clicked, whatever point the host sends.
TEST(TrayMenu, OpentWaarDeGebruikerKlikte) {
    struct Geval {
        const char* naam;
        QPoint host;
        std::optional<QPoint> wijzer;
        QPoint verwacht;
    };
    const Geval gevallen[] = {
        {"host geeft de klik", {1210, 790}, QPoint(1212, 788), {1210, 790}},
        {"host geeft de hoek van het icoon", {1196, 776}, QPoint(1212, 788), {1196, 776}},
        {"MATE: altijd 0,25", {0, 25}, QPoint(1212, 788), {1212, 788}},
        {"host geeft 0,0", {0, 0}, QPoint(640, 12), {640, 12}},
        {"ver in x, dichtbij in y", {300, 12}, QPoint(1200, 12), {1200, 12}},
        {"net binnen de marge", {1000, 700}, QPoint(1064, 764), {1000, 700}},
        {"net buiten de marge", {1000, 700}, QPoint(1065, 700), {1065, 700}},
        {"wijzer onbekend (Wayland)", {0, 25}, std::nullopt, {0, 25}},
    };
    for (const Geval& g : gevallen)
        EXPECT_EQ(trayMenuPlek(g.host, g.wijzer), g.verwacht) << g.naam;
}
