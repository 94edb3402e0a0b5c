// The settings window on a real display (scripts/met-diensten): its size, hiding and place, pictures
// of every page and of the kit in both looks, the general page's bindings as drawn, and the shortcut
// recorder typed with XTest. Without X11 these skip.
#include "instellingen/Venster.h"
#include "Afdruk.h"
#include "Basis/JsonHulp.h"
#include "Opslag/BerichtCodec.h"
#include "Regelaar/Updates.h"
#include "Wachten.h"
#include "gezicht/Gezicht.h"
#include "platform/SneltoetsenX11.h"
#include "platform/Systeem.h"
#include "regelaar/Opzet.h"

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QPalette>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

// After the test framework: Xlib's macros would clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace zegwerk;
using namespace zegwerk::app;

using proef::wacht;
using proef::wachtTot;

namespace {

struct NepOnderdeel : Updates {
    bool automatischZoeken() const override { return true; }
    void zetAutomatischZoeken(bool) override {}
    bool kanZoeken() const override { return true; }
    void controleerNu() override {}
};

// A second client that types through XTest.
class Toetsenbord {
  public:
    Toetsenbord() : dpy_(XOpenDisplay(nullptr)) {}
    ~Toetsenbord() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    void combinatie(std::initializer_list<KeySym> toetsen) {
        for (KeySym s : toetsen)
            stuur(s, True);
        for (auto it = std::rbegin(toetsen); it != std::rend(toetsen); ++it)
            stuur(*it, False);
    }
    void klik(QPoint p) {
        XTestFakeMotionEvent(dpy_, -1, p.x(), p.y(), CurrentTime);
        XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
        XSync(dpy_, False);
    }

  private:
    void stuur(KeySym sym, int omlaag) {
        XTestFakeKeyEvent(dpy_, XKeysymToKeycode(dpy_, sym), omlaag, CurrentTime);
        XSync(dpy_, False);
    }
    Display* dpy_;
};

struct Venster : RegelaarTest {
    NepOnderdeel onderdeel;
    std::unique_ptr<Updatebediening> updates;
    std::unique_ptr<QtInstellingenVenster> eigen;
    QtInstellingenVenster* v = nullptr;

    void SetUp() override {
        if (!proef::metX11()) GTEST_SKIP() << "needs an X display";
        toestemmingen.nu = nep::NepToestemmingen::alles();
        updates = std::make_unique<Updatebediening>(onderdeel, versieTekst("1.4", "212"));
        proef::zetLook(false);
    }
    void TearDown() override {
        eigen.reset();
        regelaar.reset();
    }
    void toon() {
        if (!regelaar) maak();
        if (!eigen)
            eigen = std::make_unique<QtInstellingenVenster>([] { return nullptr; },
                                                            [this] { return updates.get(); });
        v = eigen.get();
        v->toon(*regelaar);
        ASSERT_TRUE(wachtTot([&] { return v->venster()->isExposed(); }));
        ASSERT_TRUE(v->venster()->rootObject()) << "the frame did not load";
        wacht(150);
    }
    QQuickItem* item(const char* naam) { return v->venster()->rootObject()->findChild<QQuickItem*>(naam); }
};

TEST_F(Venster, VasteMaatVerborgenBijSluitenEnTerugOpZijnPlek) {
    toon();
    QQuickView* w = v->venster();
    EXPECT_EQ(w->size(), QSize(720, 640));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    // Centred the first time.
    QRect vlak = w->screen()->availableGeometry();
    EXPECT_LE((w->geometry().center() - vlak.center()).manhattanLength(), 2);

    w->setPosition(60, 40);
    wacht(100);
    w->close();
    wacht(100);
    EXPECT_FALSE(w->isVisible());
    toon();
    EXPECT_EQ(v->venster(), w) << "there is only ever one window";
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->position(), QPoint(60, 40));
}

TEST_F(Venster, AfdrukkenVanElkePaginaEnDeKitInBeideLooks) {
    opslag.schrijfCloudToestemming(
        CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, klok.nu()));
    zetBureaublad(R"({"houdToets":"fn","wisselSneltoets":{"toetscode":2,"modificaties":3,"label":"D"}})");
    for (bool donker : {false, true}) {
        proef::zetLook(donker);
        const QString look = donker ? "donker" : "licht";
        toon();
        for (std::size_t i = 0; i < paginas().size(); ++i) {
            regelaar->zetGekozenTab(paginas()[i].tab);
            wacht(150);
            QImage beeld = v->venster()->grabWindow();
            EXPECT_EQ(beeld.size() / beeld.devicePixelRatio(), QSize(720, 640));
            EXPECT_TRUE(beeld.save(proef::afdrukPad(QString("venster-%1-%2").arg(i).arg(look))));
            if (i == 0) {
                // The general page is longer than the window: its lower part too.
                QQuickItem* pagina = item("pagina");
                ASSERT_TRUE(pagina);
                pagina->setProperty("contentY",
                                    pagina->property("contentHeight").toDouble() - pagina->height());
                wacht(150);
                EXPECT_TRUE(v->venster()->grabWindow().save(proef::afdrukPad("venster-0-onder-" + look)));
                pagina->setProperty("contentY", 0);
            }
        }
        regelaar->zetGekozenTab(Regelaar::InstellingenTab::algemeen);

        // The kit on one sheet.
        QQuickView galerij(&gezichtEngine(), nullptr);
        galerij.setSource(QUrl("qrc:/zegwerk/instellingen/KitGalerij.qml"));
        ASSERT_TRUE(galerij.rootObject()) << galerij.errors().value(0).toString().toStdString();
        galerij.setResizeMode(QQuickView::SizeViewToRootObject);
        galerij.show();
        ASSERT_TRUE(wachtTot([&] { return galerij.isExposed(); }));
        wacht(150);
        EXPECT_TRUE(galerij.grabWindow().save(proef::afdrukPad("kit-" + look)));
    }
}

namespace {

// A window property as the window manager reads it: its items, 32-bit ones as longs.
std::vector<unsigned long> eigenschap(Display* dpy, unsigned long venster, const char* naam, Atom soort,
                                      std::string* tekst = nullptr) {
    Atom type = 0;
    int formaat = 0;
    unsigned long aantal = 0, rest = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> uit;
    if (XGetWindowProperty(dpy, venster, XInternAtom(dpy, naam, False), 0, 1 << 20, False, soort, &type,
                           &formaat, &aantal, &rest, &data) == Success &&
        data) {
        if (formaat == 32)
            uit.assign(reinterpret_cast<unsigned long*>(data),
                       reinterpret_cast<unsigned long*>(data) + aantal);
        if (formaat == 8 && tekst) tekst->assign(reinterpret_cast<char*>(data), aantal);
        XFree(data);
    }
    return uit;
}

} // namespace

// In the taskbar and in window cycling the window shows the application's own icon and names its
// desktop entry, instead of a generic window.
TEST_F(Venster, EigenIcoonEnNaamVoorDeTaakbalk) {
    zetAppIdentiteit();
    toon();
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_TRUE(dpy);
    const auto icoon = eigenschap(dpy, v->venster()->winId(), "_NET_WM_ICON", XA_CARDINAL);
    std::string klasse;
    eigenschap(dpy, v->venster()->winId(), "WM_CLASS", XA_STRING, &klasse);
    XCloseDisplay(dpy);
    // The class, after the instance (the program's file name): taskbars find "zegwerk.desktop" by it.
    const auto nul = klasse.find('\0');
    ASSERT_NE(nul, std::string::npos);
    EXPECT_EQ(klasse.substr(nul + 1), std::string("zegwerk\0", 8));

    // Width, height and ARGB pixels, one size after the other.
    std::map<int, QImage> maten;
    for (std::size_t i = 0; i + 2 <= icoon.size();) {
        const auto b = icoon[i], h = icoon[i + 1];
        if (b == 0 || h == 0 || i + 2 + b * h > icoon.size()) break;
        QImage beeld(int(b), int(h), QImage::Format_ARGB32);
        for (unsigned long p = 0; p < b * h; ++p)
            beeld.setPixel(int(p % b), int(p / b), QRgb(icoon[i + 2 + p]));
        maten[int(b)] = beeld;
        i += 2 + b * h;
    }
    for (int maat : {16, 32, 48})
        EXPECT_TRUE(maten.count(maat)) << maat;
    ASSERT_TRUE(maten.count(48));
    // The dark tile, the light microphone on it and the word mark's red dot.
    const QImage& b = maten[48];
    const QColor tegel(b.pixel(4, 24)), punt(b.pixel(40, 40));
    EXPECT_LT(tegel.lightness(), 40) << tegel.name().toStdString();
    EXPECT_GT(proef::sterksteContrast(b.copy(12, 6, 24, 32), tegel), 10);
    EXPECT_GT(punt.red(), 180) << punt.name().toStdString();
    EXPECT_LT(punt.green(), 90) << punt.name().toStdString();

    QImage vel(8 + 2 * 300, 8 + 2 * 56, QImage::Format_ARGB32);
    QPainter p(&vel);
    p.fillRect(0, 0, vel.width(), vel.height() / 2, proef::achtergrond(false));
    p.fillRect(0, vel.height() / 2, vel.width(), vel.height() / 2, proef::achtergrond(true));
    for (int rij = 0; rij < 2; ++rij) {
        int x = 4;
        for (const auto& [maat, beeld] : maten) {
            if (maat > 48) continue;
            p.drawImage(x, 4 + rij * (vel.height() / 2), beeld);
            x += maat + 8;
        }
    }
    p.end();
    EXPECT_TRUE(vel.save(proef::afdrukPad("app-icoon")));
}

// The two pop-ups of the kit as a user opens them: an explanation and a picker's menu.
TEST_F(Venster, UitlegEnKeuzemenu) {
    toon();
    std::vector<QQuickItem*> infos, keuzes;
    for (QQuickItem* i : v->venster()->rootObject()->findChildren<QQuickItem*>()) {
        const QString soort = i->metaObject()->className();
        if (soort.startsWith("KitInfo")) infos.push_back(i);
        if (soort.startsWith("KitKeuze")) keuzes.push_back(i);
    }
    ASSERT_FALSE(infos.empty());
    ASSERT_FALSE(keuzes.empty());
    infos.front()->setProperty("open", true);
    wacht(200);
    EXPECT_TRUE(v->venster()->grabWindow().save(proef::afdrukPad("venster-0-uitleg")));
    infos.front()->setProperty("open", false);
    QMetaObject::invokeMethod(keuzes.front(), "openMenu");
    wacht(200);
    EXPECT_TRUE(v->venster()->grabWindow().save(proef::afdrukPad("venster-0-keuzemenu")));
}

TEST_F(Venster, AlgemeenToontWatDeRegelaarZegt) {
    opslag.schrijfCloudToestemming(
        CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, klok.nu()));
    ZegwerkInstellingen s = ZegwerkInstellingen::standaard();
    s.motor = Motor::zegwerk;
    s.serverAanbieder = Aanbieder::openAI;
    s.opschonen = true;
    opslag.schrijfInstellingen(s);
    toon();

    QQuickItem* niveau = item("niveauKeuze");
    ASSERT_TRUE(niveau);
    EXPECT_TRUE(niveau->isEnabled());
    v->algemeen()->zetOpschonen(false);
    EXPECT_FALSE(niveau->isEnabled());
    v->algemeen()->zetOpschonen(true);
    EXPECT_TRUE(niveau->isEnabled());

    QQuickItem* voetnoot = item("voetnoot");
    ASSERT_TRUE(voetnoot);
    EXPECT_EQ(voetnoot->property("text").toString(),
              "Audio en tekst gaan via de Zegwerk-server naar OpenAI in de VS.");

    QQuickItem* stand = item("toestemmingStand");
    ASSERT_TRUE(stand);
    EXPECT_NE(stand->property("text").toString(), "Niet gegeven");
    v->algemeen()->trekToestemmingIn();
    EXPECT_EQ(stand->property("text").toString(), "Niet gegeven");
}

// A line of the page that has half gone under the title is not left showing its lower half: the page
// fades out below the title's edge.
TEST_F(Venster, TekstOnderDeTitelIsNietHalfTeZien) {
    for (bool donker : {false, true}) {
        proef::zetLook(donker);
        const QString look = donker ? "donker" : "licht";
        toon();
        QQuickItem* pagina = item("pagina");
        ASSERT_TRUE(pagina);
        auto* inhoud = pagina->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(inhoud);
        // A row's title, scrolled so that the edge runs through its middle.
        QQuickItem* titel = nullptr;
        for (QQuickItem* i : pagina->findChildren<QQuickItem*>())
            if (QString(i->metaObject()->className()).startsWith("QQuickText") &&
                i->property("text").toString() == "Tekst opschonen")
                titel = i;
        ASSERT_TRUE(titel);
        const qreal y = titel->mapToItem(inhoud, QPointF(0, 0)).y();
        pagina->setProperty("contentY", y + titel->height() / 2);
        wacht(150);
        const QImage beeld = v->venster()->grabWindow();
        EXPECT_TRUE(beeld.save(proef::afdrukPad("venster-0-geschoven-" + look)));
        const qreal dpr = beeld.devicePixelRatio();
        const QPointF rand = pagina->mapToScene(QPointF(0, 0));
        const QRectF vak = titel->mapRectToScene(QRectF(0, 0, titel->width(), titel->height()));
        const QColor basis = kitKleur(KitKleur::basis, donker).qkleur();
        const QColor tekst = kitKleur(KitKleur::tekst, donker).qkleur();
        auto verschil = [](QColor a, QColor b) {
            return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                             std::abs(a.blue() - b.blue())});
        };
        // Just below the hairline, where the title's lower half would show: hardly anything of it.
        int meeste = 0;
        for (int rij = 1; rij <= 2; ++rij)
            for (int x = int(vak.left() * dpr); x < int(vak.right() * dpr); ++x)
                meeste = std::max(meeste, verschil(QColor(beeld.pixel(x, int(rand.y() * dpr) + rij)), basis));
        EXPECT_LT(meeste, 0.3 * verschil(tekst, basis)) << look.toStdString();
        pagina->setProperty("contentY", 0);
    }
}

struct Element {
    QAccessible::Role rol;
    QString naam, beschrijving;
    bool aangevinkt = false;
};

// The visible part of a window's accessibility tree, depth first.
std::vector<Element> zichtbareBoom(QWindow* venster) {
    std::vector<Element> boom;
    std::function<void(QAccessibleInterface*)> loop = [&](QAccessibleInterface* a) {
        if (!a || a->state().invisible) return;
        boom.push_back({a->role(), a->text(QAccessible::Name), a->text(QAccessible::Description),
                        bool(a->state().checked)});
        for (int i = 0; i < a->childCount(); ++i)
            loop(a->child(i));
    };
    loop(QAccessible::queryAccessibleInterface(venster));
    return boom;
}

// What a screen reader meets on the general page, in reading order: the headings and helper lines,
// the stored shortcut and the consent with its date, each info button after its row, and a name for the
// tab list and the scroll bar.
TEST_F(Venster, AlgemeenVoorEenSchermlezer) {
    // As a screen reader being on makes it: Qt's own controls (the scroll bar) join the tree then.
    QAccessible::setActive(true);
    struct Uit {
        ~Uit() { QAccessible::setActive(false); }
    } uit;
    // 15 December 2026, noon UTC.
    opslag.schrijfCloudToestemming(
        CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, Datum{1797336000000.0}));
    zetBureaublad(
        R"({"houdToets":"rechterOption","wisselSneltoets":{"toetscode":2,"modificaties":3,"label":"D"}})");
    toon();

    const std::vector<Element> boom = zichtbareBoom(v->venster());
    ASSERT_FALSE(boom.empty());

    using R = QAccessible;
    const QString uitlegOpschonen =
        "Aan: een klein taalmodel zet leestekens en hoofdletters goed, haalt eh en ehm "
        "weg en verbetert namen uit de woordenlijst. Uit: je krijgt precies wat de "
        "spraakherkenning hoorde.";
    // In this order, with anything else between them; a description of "*" only needs to be there.
    const Element verwacht[] = {
        {R::PageTabList, "Pagina's", ""},
        {R::PageTab, "Algemeen", ""},
        {R::Heading, "Algemeen", ""},
        {R::Heading, "Sneltoetsen", ""},
        {R::StaticText, "Ingedrukt houden", ""},
        {R::Button, "Uitleg bij Ingedrukt houden", "*"},
        {R::ComboBox, "Ingedrukt houden", "Rechter Alt (AltGr)"},
        {R::StaticText, "Sneltoets aan/uit", ""},
        {R::Button, "Uitleg bij Sneltoets aan/uit", "*"},
        {R::StaticText, "Sneltoets aan/uit: Ctrl+Alt+D", ""},
        {R::Button, "Opnemen", ""},
        {R::Button, "Wis", ""},
        {R::Button, "Uitleg bij Tekst opschonen", uitlegOpschonen},
        {R::CheckBox, "Tekst opschonen", "", true},
        {R::StaticText, "Leestekens, hoofdletters en eh's weg.", ""},
        {R::Button, "Uitleg bij Opschonen", "*"},
        {R::ComboBox, "Opschonen", "Strak"},
        {R::StaticText, "Hoe ver je zinnen worden opgeschoond.", ""},
        {R::Button, "Uitleg bij Spraakopdrachten", "*"},
        {R::CheckBox, "Spraakopdrachten", "", true},
        {R::Button, "Uitleg bij Ruisonderdrukking", "*"},
        {R::CheckBox, "Ruisonderdrukking", "", true},
        {R::Heading, "Privacy", ""},
        {R::StaticText, "Toestemming spraakdienst gegeven op 15 dec. 2026", ""},
        {R::Button, "Trek toestemming in", ""},
        {R::StaticText, "Audio en tekst gaan via de Zegwerk-server naar Mistral in de EU.", ""},
        {R::Heading, "Weergave", ""},
        {R::ComboBox, "Opname-indicator", "Automatisch"},
        {R::Heading, "Plakken", ""},
        {R::Button, "Uitleg bij Klembord na plakken herstellen", "*"},
        {R::CheckBox, "Klembord na plakken herstellen", "", true},
        {R::StaticText, "Zet je vorige klembord terug na het plakken.", ""},
        {R::Heading, "Opstarten", ""},
        {R::CheckBox, "Start Zegwerk bij inloggen", "", false},
        {R::Heading, "Updates", ""},
        {R::StaticText, "Versie 1.4 (212)", ""},
        {R::Button, "Zoek nu", ""},
        {R::CheckBox, "Automatisch updaten", "", true},
    };
    auto beschrijf = [](const Element& e) {
        return QString("%1 \"%2\" (%3)%4")
            .arg(int(e.rol), 0, 16)
            .arg(e.naam, e.beschrijving.left(30), e.aangevinkt ? " aan" : "")
            .toStdString();
    };
    std::size_t plek = 0;
    for (const Element& e : verwacht) {
        SCOPED_TRACE(beschrijf(e));
        auto past = [&](const Element& b) {
            return b.rol == e.rol && b.naam == e.naam &&
                   (e.beschrijving == "*" ? !b.beschrijving.isEmpty() : b.beschrijving == e.beschrijving) &&
                   (e.rol != R::CheckBox || b.aangevinkt == e.aangevinkt);
        };
        auto gevonden = std::find_if(boom.begin() + std::ptrdiff_t(plek), boom.end(), past);
        ASSERT_TRUE(gevonden != boom.end()) << "not found after element " << plek;
        plek = std::size_t(gevonden - boom.begin()) + 1;
    }
    // Every info button, and every control, has a name of its own.
    for (const Element& e : boom) {
        EXPECT_NE(e.naam, "Uitleg") << beschrijf(e);
        if (e.rol == R::Button || e.rol == R::CheckBox || e.rol == R::ComboBox || e.rol == R::ScrollBar ||
            e.rol == R::PageTabList) {
            EXPECT_FALSE(e.naam.isEmpty()) << beschrijf(e);
        }
    }
    // The page scrolls: its bar is there, named after the page.
    EXPECT_TRUE(std::any_of(boom.begin(), boom.end(),
                            [](const Element& e) { return e.rol == R::ScrollBar && e.naam == "Algemeen"; }));
}

// On the permissions page every "Sta toe" reads the same on screen; a screen reader, which meets the
// buttons one by one, hears which row each one is for.
TEST_F(Venster, ToestemmingenNoemenHunRijVoorEenSchermlezer) {
    QAccessible::setActive(true);
    struct Uit {
        ~Uit() { QAccessible::setActive(false); }
    } uit;
    toestemmingen.nu = {Toestemmingen::Stand::toegestaan, Toestemmingen::Stand::geweigerd, false};
    toon();
    regelaar->zetGekozenTab(Regelaar::InstellingenTab::toestemmingen);
    ASSERT_TRUE(wachtTot([&] { return item("pagina-toestemmingen") != nullptr; }));
    std::vector<QString> knoppen;
    ASSERT_TRUE(wachtTot([&] {
        knoppen.clear();
        for (const Element& e : zichtbareBoom(v->venster()))
            if (e.rol == QAccessible::Button && e.naam.startsWith("Sta toe")) knoppen.push_back(e.naam);
        return knoppen.size() == 3;
    })) << knoppen.size();
    EXPECT_EQ(knoppen, (std::vector<QString>{"Sta toe: Toetsenborden lezen", "Sta toe: Plakken via X11",
                                             "Sta toe: Meldingen"}));

    // Once the desktop took a notice, the notifications row says so instead of offering its button.
    notificaties.neemAan();
    EXPECT_TRUE(wachtTot([&] {
        knoppen.clear();
        bool vinkje = false;
        for (const Element& e : zichtbareBoom(v->venster())) {
            if (e.rol == QAccessible::Button && e.naam.startsWith("Sta toe")) knoppen.push_back(e.naam);
            vinkje = vinkje || e.naam == "Meldingen komen aan";
        }
        return vinkje && knoppen.size() == 2;
    })) << knoppen.size();
    regelaar->zetGekozenTab(Regelaar::InstellingenTab::algemeen);
}

// The recorder through the keyboard, with the toggle shortcut grabbed on the X server as the
// application does it.
struct Opname : Venster {
    Toetsenbord bord;
    X11Wissel wissel;
    int wissels = 0;

    void SetUp() override {
        Venster::SetUp();
        if (IsSkipped()) return;
        opslag.schrijfCloudToestemming(
            CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, klok.nu()));
        maak();
        monitor->bijAanroep = [this](const std::string& aanroep) {
            if (aanroep == "verwijderWissel") wissel.verwijder();
            if (aanroep == "registreerWissel") {
                const auto& c = regelaar->bureaubladInstellingen().wisselSneltoets;
                if (c)
                    wissel.registreer(*c, [this] {
                        ++wissels;
                        regelaar->wisselDictaat();
                    });
                else
                    wissel.verwijder();
            }
        };
        regelaar->opstarten();
        toon();
    }
    void TearDown() override {
        wissel.verwijder();
        Venster::TearDown();
    }
    void focusOpVenster() {
        v->venster()->requestActivate();
        ASSERT_TRUE(wachtTot([&] { return v->venster()->isActive(); }));
    }
    QString kap() { return item("sneltoetsKap")->property("tekst").toString(); }
};

TEST_F(Opname, CombinatieOpnemenBewarenEnGebruiken) {
    QQuickItem* knop = item("opnemenKnop");
    ASSERT_TRUE(knop);
    focusOpVenster();
    bord.klik(knop->mapToGlobal(QPointF(knop->width() / 2, knop->height() / 2)).toPoint());
    ASSERT_TRUE(wachtTot([&] { return v->opnemer()->neemtOp(); })) << "Opnemen did not start recording";

    // Shift alone is not enough: the hint shows and recording goes on.
    bord.combinatie({XK_Shift_L, XK_d});
    ASSERT_TRUE(wachtTot([&] { return !v->opnemer()->hint().isEmpty(); }));
    EXPECT_EQ(v->opnemer()->hint(), "Gebruik ook Ctrl, Alt of Super.");
    EXPECT_TRUE(v->opnemer()->neemtOp());
    wacht(100);
    EXPECT_TRUE(v->venster()->grabWindow().save(proef::afdrukPad("venster-0-opnemen")));

    bord.combinatie({XK_Control_L, XK_Alt_L, XK_d});
    ASSERT_TRUE(wachtTot([&] { return !v->opnemer()->neemtOp(); }));
    auto m = BerichtCodec::decodeer<BureaubladInstellingen>(bytes("mac.instellingen"));
    ASSERT_TRUE(m && m->wisselSneltoets);
    EXPECT_EQ(m->wisselSneltoets->naarJson(), Json::parse(R"({"toetscode":2,"modificaties":3,"label":"D"})"));
    EXPECT_EQ(kap(), "Ctrl+Alt+D");

    // Pressed in another window, the new combination starts a toggle dictation.
    QWidget ander;
    ander.setGeometry(0, 0, 200, 100);
    ander.show();
    ander.activateWindow();
    wacht(200);
    bord.combinatie({XK_Control_L, XK_Alt_L, XK_d});
    ASSERT_TRUE(wachtTot([&] { return wissels == 1; }));
    EXPECT_EQ(regelaar->toestand(), Regelaar::Toestand::neemtOp);
    EXPECT_EQ(regelaar->bron(), Regelaar::Bron::wisselsneltoets);
    regelaar->annuleerDictaat(false, std::nullopt);
}

TEST_F(Opname, EscStoptEnDeOudeCombinatieWerktNog) {
    regelaar->zetBureaubladInstellingen(
        {HoudToets::fn, Toetscombinatie{2, Toetscombinatie::Modificaties(3), "D"}});
    focusOpVenster();
    v->opnemer()->wissel();
    // While recording the old combination is recorded, not dictated.
    bord.combinatie({XK_Control_L, XK_Alt_L, XK_Escape});
    ASSERT_TRUE(wachtTot([&] { return !v->opnemer()->neemtOp(); }));
    EXPECT_EQ(kap(), "Ctrl+Alt+D");
    EXPECT_EQ(wissels, 0);

    bord.combinatie({XK_Control_L, XK_Alt_L, XK_d});
    ASSERT_TRUE(wachtTot([&] { return wissels == 1; }));
    regelaar->annuleerDictaat(false, std::nullopt);
}

TEST_F(Opname, AnderePaginaOfSluitenStoptHetOpnemen) {
    v->opnemer()->begin();
    v->opnemer()->verwerk(2, 0, "d");
    ASSERT_FALSE(v->opnemer()->hint().isEmpty());
    regelaar->zetGekozenTab(Regelaar::InstellingenTab::stijlen);
    EXPECT_FALSE(v->opnemer()->neemtOp());
    EXPECT_TRUE(v->opnemer()->hint().isEmpty()) << "a page selected again starts idle";
    regelaar->zetGekozenTab(Regelaar::InstellingenTab::algemeen);
    v->opnemer()->begin();
    v->venster()->close();
    EXPECT_FALSE(v->opnemer()->neemtOp());
    EXPECT_EQ(monitor->aanroepen.back(), "registreerWissel");
}

} // namespace

TEST(VensterInpassen, OpElkSchermBlijftDeTitelbalkZichtbaar) {
    const QMargins rand(4, 30, 4, 4);
    struct Geval {
        const char* naam;
        QRect gewenst, beschikbaar, uit;
    };
    const Geval gevallen[] = {
        {"past: blijft waar hij is", {100, 80, 720, 640}, {0, 0, 1280, 800}, {100, 80, 720, 640}},
        {"te ver naar rechtsonder: terug binnen",
         {900, 500, 720, 640},
         {0, 0, 1280, 800},
         {556, 156, 720, 640}},
        {"titelbalk boven het scherm", {100, -20, 720, 640}, {0, 0, 1280, 800}, {100, 30, 720, 640}},
        // 1920x1080 at scale 2, with a 30-point panel at the bottom.
        {"schaal 2: lager en binnen", {120, -50, 720, 640}, {0, 0, 960, 510}, {120, 30, 720, 476}},
        {"smaller en lager dan het ontwerp", {0, 0, 720, 640}, {0, 0, 640, 400}, {4, 30, 632, 366}},
        {"tweede scherm rechts", {1300, 900, 720, 640}, {1280, 0, 1920, 1050}, {1300, 406, 720, 640}},
        {"geen ruimte: onveranderd", {10, 10, 720, 640}, {0, 0, 0, 0}, {10, 10, 720, 640}},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        const QRect uit = pasVensterIn(g.gewenst, g.beschikbaar, rand);
        EXPECT_EQ(uit, g.uit);
        if (!g.beschikbaar.isEmpty()) {
            EXPECT_TRUE(g.beschikbaar.contains(uit.marginsAdded(rand)));
        }
    }
}

namespace {

// Whether a window manager manages the screen of display `naam`: it owns the screen's WM_S0 selection
// once it does.
bool beheerd(const QString& naam) {
    Display* d = XOpenDisplay(naam.toLatin1().constData());
    if (!d) return false;
    const bool ja = XGetSelectionOwner(d, XInternAtom(d, "WM_S0", False)) != None;
    XCloseDisplay(d);
    return ja;
}

} // namespace

// The whole window at QT_SCALE_FACTOR=2 on a 1920x1080 screen with a window manager: this program again,
// on a display of its own, runs the case below and reports.
TEST(VensterInpassen, SchaalTweeOpEenFullHdScherm) {
    if (!proef::metX11()) GTEST_SKIP() << "needs an X display";
    if (qEnvironmentVariableIsSet("ZEGWERK_PROEF_SCHAAL")) GTEST_SKIP() << "this is the inner run";
    // Xvfb takes a free display itself and names it once it listens, so a run beside this one (another
    // test program, another checkout) never gets the same one.
    QProcess xvfb;
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    ASSERT_TRUE(xvfb.waitForStarted());
    ASSERT_TRUE(wachtTot([&] { return xvfb.canReadLine() || xvfb.state() == QProcess::NotRunning; }, 20000));
    const QString scherm = ":" + QString::fromLatin1(xvfb.readLine()).trimmed();
    ASSERT_NE(scherm, ":") << "Xvfb named no display";
    QProcessEnvironment omgeving = QProcessEnvironment::systemEnvironment();
    omgeving.insert("DISPLAY", scherm);
    // A window manager draws the title bar whose place is the point; without one the guess stands in.
    // It manages the screen once it holds the screen's selection.
    QProcess wm;
    wm.setProcessEnvironment(omgeving);
    wm.start("openbox", {"--sm-disable"});
    const bool metWm =
        wm.waitForStarted() &&
        wachtTot([&] { return beheerd(scherm) || wm.state() == QProcess::NotRunning; }, 20000) &&
        beheerd(scherm);
    omgeving.insert("QT_SCALE_FACTOR", "2");
    omgeving.insert("ZEGWERK_PROEF_SCHAAL", "1");
    QProcess kind;
    kind.setProcessEnvironment(omgeving);
    kind.setProcessChannelMode(QProcess::MergedChannels);
    kind.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=Venster.BinnenSchaalTwee"});
    ASSERT_TRUE(kind.waitForFinished(60000));
    const QString uitvoer = QString::fromLocal8Bit(kind.readAll());
    EXPECT_EQ(kind.exitCode(), 0) << (metWm ? "with" : "without")
                                  << " a window manager: " << uitvoer.toStdString();
    EXPECT_TRUE(uitvoer.contains("[       OK ] Venster.BinnenSchaalTwee")) << uitvoer.toStdString();
    if (wm.state() != QProcess::NotRunning) {
        wm.terminate();
        wm.waitForFinished(3000);
    }
    xvfb.terminate();
    xvfb.waitForFinished(3000);
}

TEST_F(Venster, BinnenSchaalTwee) {
    if (!qEnvironmentVariableIsSet("ZEGWERK_PROEF_SCHAAL"))
        GTEST_SKIP() << "run by SchaalTweeOpEenFullHdScherm";
    toon();
    QQuickView* w = v->venster();
    const QRect vlak = w->screen()->availableGeometry();
    EXPECT_EQ(w->screen()->geometry().size(), QSize(960, 540));
    ASSERT_TRUE(wachtTot([&] { return vlak.contains(w->frameGeometry()); }))
        << "frame " << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
        << w->frameGeometry().width() << "x" << w->frameGeometry().height();
    EXPECT_EQ(w->width(), 720);
    EXPECT_LT(w->height(), 640);
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    // The frame follows the window; the page scrolls inside it.
    QQuickItem* pagina = item("pagina");
    ASSERT_TRUE(pagina);
    EXPECT_TRUE(wachtTot([&] { return w->rootObject()->height() == w->height(); }))
        << w->rootObject()->height() << " in " << w->height();
    EXPECT_GT(pagina->property("contentHeight").toDouble(), pagina->height());
    EXPECT_TRUE(w->grabWindow().save(proef::afdrukPad("venster-schaal2")));
}
