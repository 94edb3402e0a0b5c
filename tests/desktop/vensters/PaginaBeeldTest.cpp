// The styles, word-list, permissions, log and feedback pages in the real window on a display
// (scripts/met-diensten): a picture of each in both looks, the permissions page for each state of the
// permissions, and what the pages draw following the controller. Without X11 these skip.
#include "Afdruk.h"
#include "Regelaar/FeedbackPagina.h"
#include "Regelbreuk.h"
#include "Verwerking/HerkenningsFout.h"
#include "Wachten.h"
#include "gezicht/WidgetHuisstijl.h"
#include "instellingen/PaginaOnderdelen.h"
#include "instellingen/Venster.h"
#include "platform/Sessie.h"
#include "platform/Systeem.h"
#include "platform/ToestemmingenLinux.h"
#include "regelaar/Opzet.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPalette>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zegwerk;
using namespace zegwerk::app;
using Tab = Regelaar::InstellingenTab;
using Stand = Toestemmingen::Stand;

using proef::wacht;
using proef::wachtTot;

namespace {

// Every item under `wortel`, itself included.
std::vector<QQuickItem*> alleOnder(QQuickItem* wortel) {
    // Walks the visual tree with an explicit stack, so items come out depth-first with each item's
    // later children first; both callers here only filter or count, so the order does not matter.
    std::vector<QQuickItem*> uit, open{wortel};
    while (!open.empty()) {
        QQuickItem* i = open.back();
        open.pop_back();
        uit.push_back(i);
        // childItems() follows visual parents, not QObject ownership, so items a page creates at
        // run time are reached even when findChild would not find them.
        for (QQuickItem* k : i->childItems())
            open.push_back(k);
    }
    return uit;
}

} // namespace

// The controller, the fake permissions, the notifications and maak() used below come from
// RegelaarTest; this fixture adds one settings window and its page parts.
struct Paginas : RegelaarTest {
    // Made on the first toon() and kept for the rest of the test, so later toon() calls switch the
    // page inside the same window.
    std::unique_ptr<QtInstellingenVenster> venster;
    // Handed to zetPaginaOnderdelen by address, so it has to stay alive until TearDown clears the
    // page parts.
    nep::NepNotificaties meldingen;

    void SetUp() override {
        // Exposure and window grabs need a real X display, so any other Qt platform skips the
        // test.
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
        // Every test starts with all permissions granted; a test that needs another state sets it
        // before its first toon().
        toestemmingen.nu = nep::NepToestemmingen::alles();
        zetPaginaOnderdelen({.meldingen = &meldingen, .runtimeMap = {}, .build = "1.4 (212)"});
        proef::zetLook(false);
    }
    void TearDown() override {
        // The window is reset before the controller it was shown with, and the page parts are
        // cleared last, so no page part keeps pointing at this fixture's notifications.
        venster.reset();
        regelaar.reset();
        zetPaginaOnderdelen({});
    }
    void toon(Tab tab) {
        // Tests that call maak() themselves to change settings first skip this step, so the
        // controller is then not started here either; WoordenlijstVolgtEenTermUitHetMenu relies on
        // this and never starts it.
        if (!regelaar) {
            maak();
            regelaar->opstarten();
        }
        if (!venster)
            venster = std::make_unique<QtInstellingenVenster>([] { return nullptr; }, [] { return nullptr; });
        // The tab is chosen before toon(), so the window opens on that page rather than switching
        // to it afterwards.
        regelaar->zetGekozenTab(tab);
        venster->toon(*regelaar);
        ASSERT_TRUE(wachtTot([&] { return venster->venster()->isExposed(); }));
        // Being exposed does not mean the page has finished drawing, so a fixed pause comes before
        // any grab or item lookup.
        wacht(200);
    }
    QQuickItem* item(const char* naam) {
        // Looks an item up by objectName through the QObject tree below the root, and returns null
        // if there is none, which is why callers assert on the result.
        return venster->venster()->rootObject()->findChild<QQuickItem*>(naam);
    }
    void bewaarAfdruk(const QString& naam) {
        QImage beeld = venster->venster()->grabWindow();
        // grabWindow() returns device pixels, so dividing by the pixel ratio checks the logical
        // size whatever the scaling; at ratio 2 a 1440x1280 image gives 720x640.
        EXPECT_EQ(beeld.size() / beeld.devicePixelRatio(), QSize(720, 640));
        EXPECT_TRUE(beeld.save(proef::afdrukPad(naam)));
    }
};

TEST_F(Paginas, AfdrukkenInBeideLooks) {
    maak();
    // Settings are changed before opstarten(), so the pages are built with the four words and the
    // extra per-app row from the start.
    auto s = regelaar->instellingen();
    s.zetWoorden({"Zegwerk", "Korbelin", "Plus Jakarta Sans", "XInput2"});
    s.stijlPerApp.push_back(AppStijl{"org.gnome.Nautilus", "Bestanden", Stijl::los});
    regelaar->pasInstellingenToe(s);
    regelaar->opstarten();
    // These three lines give the log page something to show in its picture.
    regelaar->log("Dictaat gestart (menu, stijl Neutraal)");
    regelaar->log("Opname 3,2 s, 51 kB; transcriptie 640 ms; opschonen 410 ms");
    regelaar->log("Geplakt (42 tekens)");

    for (bool donker : {false, true}) {
        proef::zetLook(donker);
        const QString look = donker ? "donker" : "licht";
        // Each name serves both as the page's objectName suffix ("pagina-stijlen") and in the
        // picture's file name, for example "pagina-stijlen-licht".
        for (auto [tab, naam] :
             {std::pair{Tab::stijlen, "stijlen"}, std::pair{Tab::woordenlijst, "woordenlijst"},
              std::pair{Tab::logboek, "logboek"}, std::pair{Tab::feedback, "feedback"}}) {
            toon(tab);
            // The temporary string lives until the end of the full expression, so its c_str()
            // stays valid for the lookup.
            ASSERT_TRUE(item((std::string("pagina-") + naam).c_str())) << naam << " did not load";
            bewaarAfdruk(QString("pagina-%1-%2").arg(naam, look));
            if (tab == Tab::stijlen) {
                // The list is longer than the window: its end with the two buttons too.
                QQuickItem* pagina = item("pagina");
                ASSERT_TRUE(pagina);
                // Scrolls to the very end: with a contentHeight of 1100 and a height of 640,
                // contentY becomes 460.
                pagina->setProperty("contentY",
                                    pagina->property("contentHeight").toDouble() - pagina->height());
                wacht(150);
                bewaarAfdruk("pagina-stijlen-onder-" + look);
            }
        }
        // The feedback form filled in: a category and a comment, the button ready.
        toon(Tab::feedback);
        // The feedback model is found by its C++ type rather than by name, so its methods can be
        // called directly.
        auto* feedback = venster->venster()->rootObject()->findChild<FeedbackPagina*>();
        ASSERT_TRUE(feedback);
        feedback->kiesCategorie(1);
        // Typed into the editor, as the user does.
        QQuickItem* tekst = item("toelichting");
        ASSERT_TRUE(tekst);
        // Writing the text property stands in for typing, and the counter follows at once: the
        // sentence is 68 characters long, so the counter reads 68 out of 2000 without any wait.
        tekst->setProperty("text", "Na het loslaten duurt het soms twee seconden voor de tekst er staat.");
        EXPECT_EQ(feedback->teller(), "68/2000");
        wacht(100);
        bewaarAfdruk("pagina-feedback-ingevuld-" + look);
    }
}

TEST_F(Paginas, ToestemmingenVoorElkeStand) {
    struct Rij {
        const char* naam;
        Toestemmingen nu;
        bool meldingenAan; // the desktop took a notice
    };
    // One row per permission state to draw: nothing known, one granted and one refused with
    // notifications on, and everything granted.
    const Rij rijen[] = {
        {"niets", {Stand::onbekend, Stand::onbekend, false}, false},
        {"geweigerd", {Stand::toegestaan, Stand::geweigerd, true}, false},
        {"alles", nep::NepToestemmingen::alles(), true},
    };
    for (bool donker : {false, true}) {
        proef::zetLook(donker);
        for (const Rij& r : rijen) {
            toestemmingen.nu = r.nu;
            // Sets whether the desktop reports that it has taken over notifications, which the
            // page shows in the notifications row.
            notificaties.doorBureaubladGenomen = r.meldingenAan;
            // Another page first: coming on screen reads the permissions again.
            toon(Tab::logboek);
            toon(Tab::toestemmingen);
            ASSERT_TRUE(item("pagina-toestemmingen"));
            // The controller's permissions must equal the row's after the page switch, which shows
            // that the new fake state was read again.
            EXPECT_EQ(regelaar->toestemmingen(), r.nu) << r.naam;
            bewaarAfdruk(QString("pagina-toestemmingen-%1-%2").arg(r.naam, donker ? "donker" : "licht"));
        }
    }
}

// A Wayland session where nothing can paste and the hold key has no route: the page says what to do.
TEST_F(Paginas, ToestemmingenInEenWaylandSessieZonderRoutes) {
    Routekeuze keuze;
    keuze.sessie = Sessiesoort::wayland;
    keuze.plak = PlakRoute::geen;
    // This replaces the page parts set in SetUp; the lambda holds its own copy of keuze, so the
    // paste row's title and explanation outlive this local.
    zetPaginaOnderdelen({.meldingen = &meldingen,
                         .runtimeMap = {},
                         .build = "1.4 (212)",
                         .wayland = true,
                         .plakRij = [keuze] { return std::pair(keuze.plakTitel(), keuze.plakUitleg()); }});
    // The input permission is granted but accessibility is refused, so the page has no hold-key
    // route to offer.
    toestemmingen.nu = {Stand::toegestaan, Stand::geweigerd, false};
    for (bool donker : {false, true}) {
        proef::zetLook(donker);
        toon(Tab::toestemmingen);
        ASSERT_TRUE(item("pagina-toestemmingen"));
        EXPECT_EQ(regelaar->houdtoetsMechanisme(), SneltoetsMonitor::Mechanisme::geen);
        bewaarAfdruk(QString("pagina-toestemmingen-wayland-%1").arg(donker ? "donker" : "licht"));
    }
}

TEST_F(Paginas, WoordenlijstVolgtEenTermUitHetMenu) {
    // The controller is made but not started, because toon() only starts a controller that it made
    // itself.
    maak();
    auto s = regelaar->instellingen();
    s.zetWoorden({"Zegwerk"});
    regelaar->pasInstellingenToe(s);
    toon(Tab::woordenlijst);
    QQuickItem* tekst = item("woordenTekst");
    ASSERT_TRUE(tekst);
    EXPECT_EQ(tekst->property("text").toString(), "Zegwerk");
    // Editing the text writes through to the settings at once: each line becomes one word, in
    // order.
    tekst->setProperty("text", "Zegwerk\nKorbelin");
    EXPECT_EQ(regelaar->instellingen().woorden(), (std::vector<std::string>{"Zegwerk", "Korbelin"}));
    // Adding a term through the controller is expected to return no value and to append it to the
    // page's text on a new line.
    EXPECT_EQ(regelaar->voegWoordToe("XInput2"), std::nullopt);
    EXPECT_EQ(tekst->property("text").toString(), "Zegwerk\nKorbelin\nXInput2");
}

// A log line wraps between words, never between a number and its word or unit. (A path may break: the
// line can be copied, and a joiner would go along.)
TEST_F(Paginas, LogregelsBrekenNietInEenGetal) {
    maak();
    regelaar->opstarten();
    // Six error messages, each with the same duration added, plus the evdev line give seven log
    // lines, which is why at least seven text editors are expected below.
    for (const HerkenningsFout& fout :
         {HerkenningsFout::serverFout(500), HerkenningsFout::toegangGeweigerd(401),
          HerkenningsFout::api(Aanbieder::mistral, 502),
          HerkenningsFout(HerkenningsFout::Geval::nietsVerstaan),
          HerkenningsFout(HerkenningsFout::Geval::geenNetwerk),
          HerkenningsFout(HerkenningsFout::Geval::opnameOnderbroken)})
        regelaar->log("Fout: " + fout.melding() + " (na 0,07 s)");
    regelaar->log(
        "evdev luistert naar de toetsenborden in /dev/input (3 toetsenborden, event0, event3, event7)");
    for (bool donker : {false, true}) {
        proef::zetLook(donker);
        toon(Tab::logboek);
        QQuickItem* pagina = item("pagina-logboek");
        ASSERT_TRUE(pagina);
        int gezien = 0;
        for (QQuickItem* i : alleOnder(pagina)) {
            // Matching on the class name's prefix also catches QML-derived types, whose class
            // names extend the base name.
            if (!QString(i->metaObject()->className()).startsWith("QQuickTextEdit")) continue;
            ++gezien;
            // As the page hands it over: the editor's own text gives no-break spaces back as spaces.
            const QString tekst = i->parentItem()->property("modelData").toMap().value("tekst").toString();
            const QStringList regels =
                proef::regelsVan(tekst, i->property("font").value<QFont>(), i->width());
            SCOPED_TRACE(tekst.toStdString());
            EXPECT_EQ(regels.size(), i->property("lineCount").toInt()) << "laid out otherwise than the page";
            EXPECT_TRUE(proef::slechteBreuken(regels, false).isEmpty())
                << proef::slechteBreuken(regels, false).join(" / ").toStdString();
        }
        EXPECT_GE(gezien, 7);
        bewaarAfdruk(QString("pagina-logboek-fouten-%1").arg(donker ? "donker" : "licht"));
    }
}

// A default row that matches nothing here is kept for the other machines, and its picker and remove
// button work: they look like every other row's, not like disabled controls.
TEST_F(Paginas, RijenVoorAndereMachinesZienErLevendUit) {
    toon(Tab::stijlen);
    QQuickItem* pagina = item("pagina-stijlen");
    ASSERT_TRUE(pagina);
    // Multiplies the opacities from the item up to, but not including, the page: a 0.5 item inside
    // a 0.6 row gives 0.3, and that would fail.
    auto dekking = [&](QQuickItem* i) {
        qreal d = 1;
        for (; i && i != pagina; i = i->parentItem())
            d *= i->opacity();
        return d;
    };
    int rijen = 0;
    for (QQuickItem* i : alleOnder(pagina)) {
        // Rows kept for other machines are recognised by their explanation text alone.
        if (i->property("uitleg").toString() != "Niet op Linux; blijft staan voor de synchronisatie.")
            continue;
        ++rijen;
        SCOPED_TRACE(i->property("titel").toString().toStdString());
        for (QQuickItem* d : alleOnder(i)) {
            // Hidden parts such as closed popups are skipped; only visible controls must be fully
            // opaque and enabled.
            if (!d->isVisible()) continue;
            EXPECT_DOUBLE_EQ(dekking(d), 1.0) << d->metaObject()->className();
            EXPECT_TRUE(d->isEnabled()) << d->metaObject()->className();
        }
    }
    EXPECT_GT(rijen, 0) << "no row for another machine in the default table";
}

TEST_F(Paginas, FeedbackKnopWachtOpEenCategorie) {
    toon(Tab::feedback);
    QQuickItem* knop = item("verstuur");
    QQuickItem* tekst = item("toelichting");
    ASSERT_TRUE(knop && tekst);
    // With no category chosen, the button is disabled, and a comment alone does not enable it.
    EXPECT_FALSE(knop->isEnabled());
    tekst->setProperty("text", "Mooi programma");
    EXPECT_FALSE(knop->isEnabled());
}

TEST_F(Paginas, AppKiezerInHetNederlandsMetZoeken) {
    // Loads the Dutch Qt translations, which the checks on the next two lines confirm through Qt's
    // own contexts.
    zetQtTaal();
    // Qt's own buttons and menus follow: the text field's context menu, a standard dialog button.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annuleren");
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), "&Kopiëren");

    QTemporaryDir map;
    const std::filesystem::path apps = map.path().toStdString() + "/applications";
    std::filesystem::create_directories(apps);
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the apps are read.
    auto schrijf = [&](const std::string& naam, const std::string& regels) {
        std::ofstream(apps / naam) << "[Desktop Entry]\nType=Application\n" << regels;
    };
    // Pictures of our own, so the icons show without an icon theme on the test display.
    for (auto [bestand, kleur] :
         {std::pair{"blauw.png", QColor(40, 110, 220)}, std::pair{"oranje.png", QColor(240, 130, 30)}}) {
        QImage beeld(48, 48, QImage::Format_ARGB32);
        beeld.fill(kleur);
        ASSERT_TRUE(beeld.save(map.path() + "/" + bestand));
    }
    const std::string blauw = map.path().toStdString() + "/blauw.png";
    const std::string oranje = map.path().toStdString() + "/oranje.png";
    // The two GNOME entries have Dutch names and icons given as absolute paths; Firefox and
    // Thunderbird name theme icons, and Geany has no icon.
    schrijf("org.gnome.Nautilus.desktop", "Name=Files\nName[nl]=Bestanden\nIcon=" + blauw + "\n");
    schrijf("org.gnome.TextEditor.desktop", "Name=Text Editor\nName[nl]=Teksteditor\nIcon=" + oranje + "\n");
    schrijf("firefox-esr.desktop", "Name=Firefox ESR\nIcon=firefox-esr\n");
    schrijf("thunderbird.desktop", "Name=Thunderbird\nIcon=thunderbird\n");
    schrijf("geany.desktop", "Name=Geany\n");
    WidgetHuisstijl huisstijl;
    for (bool donker : {false, true}) {
        SCOPED_TRACE(donker ? "donker" : "licht");
        proef::zetLook(donker);
        // Only the temporary applications folder is read, so exactly the five entries written
        // above are listed, and the first is the Dutch name "Bestanden".
        AppKiezer kiezer(geinstalleerdeApps({apps}));
        kiezer.show();
        ASSERT_TRUE(wachtTot([&] { return kiezer.isVisible(); }));
        EXPECT_EQ(kiezer.windowTitle(), "Kies een app");
        EXPECT_EQ(kiezer.weergave()->count(), 5);
        EXPECT_EQ(kiezer.weergave()->item(0)->text(), "Bestanden");
        wacht(100);
        const QImage beeld = kiezer.grab().toImage();
        EXPECT_TRUE(beeld.save(proef::afdrukPad(QString("app-kiezer-") + (donker ? "donker" : "licht"))));
        // The list, the field and the window in the look, the names readable on them.
        const QColor achter = proef::hoofdkleur(beeld);
        EXPECT_EQ(achter.lightness() < 128, donker) << achter.name().toStdString();
        const QImage lijst = kiezer.weergave()->grab().toImage();
        EXPECT_EQ(proef::hoofdkleur(lijst).lightness() < 128, donker);
        // visualItemRect() is in viewport coordinates while the grab covers the whole list widget,
        // so the rectangle is shifted by the viewport's position before the crop.
        const QRect geany = kiezer.weergave()->visualItemRect(kiezer.weergave()->item(2));
        EXPECT_GE(proef::sterksteContrast(lijst.copy(geany.translated(kiezer.weergave()->viewport()->pos())),
                                          proef::hoofdkleur(lijst)),
                  12);
        // "tek" is found only in the Dutch name "Teksteditor" (not in "Text Editor"), and with a
        // single match left, that match becomes the choice.
        kiezer.zoekVeld()->setText("tek");
        EXPECT_EQ(kiezer.weergave()->count(), 1);
        ASSERT_TRUE(kiezer.gekozen());
        EXPECT_EQ(kiezer.gekozen()->id, "org.gnome.TextEditor");
        EXPECT_EQ(kiezer.gekozen()->naam, "Teksteditor");
        // A query that matches nothing leaves no choice.
        kiezer.zoekVeld()->setText("niets");
        EXPECT_FALSE(kiezer.gekozen());
        wacht(50);
        EXPECT_TRUE(kiezer.grab().save(
            proef::afdrukPad(QString("app-kiezer-leeg-") + (donker ? "donker" : "licht"))));
    }
}

TEST_F(Paginas, UitlegBijToetsenbordenEnPlakken) {
    // The input group's cost is said in so many words, and no route is named without saying what it is.
    auto toetsenborden = privacyUitleg("Privacy_ListenEvent");
    ASSERT_TRUE(toetsenborden);
    EXPECT_NE(toetsenborden->tekst.find("elk programma"), std::string::npos);
    EXPECT_NE(toetsenborden->tekst.find("ook wachtwoorden"), std::string::npos);
    for (const char* anker : {"Privacy_ListenEvent", "Privacy_Accessibility"}) {
        auto uitleg = privacyUitleg(anker);
        ASSERT_TRUE(uitleg);
        for (const char* jargon : {"XTest", "XInput2", "AT-SPI"})
            EXPECT_EQ(uitleg->tekst.find(jargon), std::string::npos) << anker << ": " << jargon;
    }
    WidgetHuisstijl huisstijl;
    for (bool donker : {false, true}) {
        proef::zetLook(donker);
        for (const char* anker : {"Privacy_ListenEvent", "Privacy_Accessibility"}) {
            openPrivacy(anker);
            QMessageBox* venster = nullptr;
            // The dialog opens asynchronously, so the visible message box is found by polling the
            // top-level widgets.
            ASSERT_TRUE(wachtTot([&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible()) venster = m;
                return venster != nullptr;
            }));
            wacht(100);
            // A path in the explanation stays on one line.
            auto* label = venster->findChild<QLabel*>("qt_msgbox_label");
            ASSERT_TRUE(label);
            const QStringList regels = proef::regelsVan(label->text(), label->font(),
                                                        label->contentsRect().width(), QTextOption::WordWrap);
            EXPECT_TRUE(proef::slechteBreuken(regels).isEmpty())
                << anker << ": " << proef::slechteBreuken(regels).join(" / ").toStdString();
            const QImage beeld = venster->grab().toImage();
            EXPECT_TRUE(beeld.save(
                proef::afdrukPad(QString("uitleg-%1-%2").arg(anker, donker ? "donker" : "licht"))));
            EXPECT_EQ(proef::hoofdkleur(beeld).lightness() < 128, donker) << anker;
            // The dialog is closed and given a moment to disappear, so the next round's poll finds
            // only the new box.
            venster->close();
            wacht(50);
        }
    }
}
