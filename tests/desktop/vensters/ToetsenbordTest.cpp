// The settings window with the keyboard only, typed with XTest into the focused window on a real display
// (scripts/met-diensten): Tab through the sidebar and every page, each stop with a visible focus ring, in
// view and named for a screen reader; Space and Enter switch, open and choose, Esc closes. Also: a page
// opens at its top, and the feedback page's failure stays inside the page. Without X11 these skip.
#include "Regelaar/FeedbackPagina.h"
#include "Regelaar/Updates.h"
#include "gezicht/Pilkleuren.h"
#include "instellingen/PaginaOnderdelen.h"
#include "instellingen/Venster.h"
#include "platform/Inlogitem.h"
#include "regelaar/Opzet.h"

#include <QAccessible>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJSValue>
#include <QPalette>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

// After the test framework: Xlib's macros would clash with its names.
#include "Afdruk.h"
#include "Toetsenbord.h"
#include "Wachten.h"

#include <X11/keysym.h>

using namespace zegwerk;
using namespace zegwerk::app;
using Tab = Regelaar::InstellingenTab;

using proef::wacht;
using proef::wachtTot;

namespace {

struct OnthoudendeUpdates : Updates {
    bool aan = true;
    bool automatischZoeken() const override { return aan; }
    void zetAutomatischZoeken(bool a) override { aan = a; }
    bool kanZoeken() const override { return true; }
    void controleerNu() override {}
};

// The feedback report's way out: refused with 500 at once, or held until let go.
class NepFeedback : public HTTPTransport {
  public:
    explicit NepFeedback(std::atomic<bool>& los) : los_(los) {}
    HTTPResultaat verstuur(HTTPVerzoek, std::stop_token stop) override {
        while (!los_ && !stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        HTTPResultaat r;
        r.antwoord.status = 500;
        return r;
    }

  private:
    std::atomic<bool>& los_;
};

// What a screen reader gets of an item.
struct Toegang {
    QAccessible::Role rol = QAccessible::NoRole;
    QString naam, beschrijving;
    bool aangevinkt = false;
};
Toegang toegang(QQuickItem* i) {
    Toegang t;
    if (QAccessibleInterface* a = i ? QAccessible::queryAccessibleInterface(i) : nullptr) {
        t.rol = a->role();
        t.naam = a->text(QAccessible::Name);
        t.beschrijving = a->text(QAccessible::Description);
        t.aangevinkt = a->state().checked;
    }
    return t;
}

// The contrast of a pill's label as drawn: against the colour that fills most of the label's box (the
// pill), the pixel that stands out most.
double getekendContrast(QQuickView* w, QQuickItem* knop) {
    QQuickItem* label = nullptr;
    if (auto* inhoud = knop->property("contentItem").value<QQuickItem*>())
        for (QQuickItem* k : inhoud->childItems())
            if (QString(k->metaObject()->className()).startsWith("QQuickText")) label = k;
    if (!label) return 0;
    const QImage beeld = w->grabWindow();
    const qreal dpr = beeld.devicePixelRatio();
    const QRectF vak = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
    const QRect pixels = QRectF(vak.topLeft() * dpr, vak.size() * dpr).toAlignedRect() & beeld.rect();
    std::map<QRgb, int> telling;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            ++telling[beeld.pixel(x, y)];
    if (telling.empty()) return 0;
    auto rgba = [](QRgb p) { return Rgba::van255(qRed(p), qGreen(p), qBlue(p)); };
    const QRgb vulling = std::max_element(telling.begin(), telling.end(), [](auto& a, auto& b) {
                             return a.second < b.second;
                         })->first;
    double hoogste = 1;
    for (const auto& [p, n] : telling)
        hoogste = std::max(hoogste, contrastVerhouding(rgba(p), rgba(vulling)));
    return hoogste;
}

} // namespace

struct Toetsenbordgebruik : RegelaarTest {
    test::Toetsenbord bord{true};
    QTemporaryDir map;
    std::unique_ptr<AutostartInlogitem> inlog;
    OnthoudendeUpdates onderdeel;
    std::unique_ptr<Updatebediening> updates;
    std::unique_ptr<QtInstellingenVenster> eigen;
    std::atomic<bool> feedbackLos{true};
    nep::NepNotificaties meldingen;

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb" || !bord.open()) GTEST_SKIP() << "needs an X display";
        toestemmingen.nu = nep::NepToestemmingen::alles();
        inlog =
            std::make_unique<AutostartInlogitem>(map.filePath("autostart/zegwerk.desktop"), "/usr/bin/true");
        updates = std::make_unique<Updatebediening>(onderdeel, versieTekst("1.4", "212"));
        zetPaginaOnderdelen(
            {.meldingen = &meldingen, .runtimeMap = {}, .build = "1.4 (212)", .feedbackTransport = [this] {
                 return std::make_shared<NepFeedback>(feedbackLos);
             }});
        opslag.schrijfCloudToestemming(
            CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, klok.nu()));
        zetBureaublad(R"({"houdToets":"fn","wisselSneltoets":{"toetscode":2,"modificaties":3,"label":"D"}})");
        proef::zetLook(false);
        maak();
        auto s = regelaar->instellingen();
        s.opschonen = true;
        regelaar->pasInstellingenToe(s);
        regelaar->opstarten();
        regelaar->log("Dictaat gestart (menu, stijl Neutraal)");
        eigen = std::make_unique<QtInstellingenVenster>([this] { return inlog.get(); },
                                                        [this] { return updates.get(); });
        eigen->toon(*regelaar);
        ASSERT_TRUE(wachtTot([&] { return w()->isExposed(); }));
        w()->requestActivate();
        ASSERT_TRUE(wachtTot([&] { return w()->isActive(); }));
        wacht(100);
    }
    void TearDown() override {
        feedbackLos = true;
        eigen.reset();
        regelaar.reset();
        zetPaginaOnderdelen({});
    }

    QQuickView* w() { return eigen->venster(); }
    QQuickItem* focus() { return w()->activeFocusItem(); }
    QQuickItem* item(const char* naam) { return w()->rootObject()->findChild<QQuickItem*>(naam); }

    // One key. The window handles it a moment later, after every key before it: what it changes is
    // waited for, and the next key is typed only once the last one's change is seen.
    void tik(KeySym toets) { bord.tik(toets); }
    void tab(bool terug = false) {
        QQuickItem* voor = focus();
        if (terug) bord.druk(XK_Shift_L);
        bord.tik(XK_Tab);
        if (terug) bord.los(XK_Shift_L);
        EXPECT_TRUE(wachtTot([&] { return focus() != voor; })) << "Tab moved the focus nowhere";
    }
    // The picker's entries, as the menu lists them.
    static QStringList namenVan(QQuickItem* keuze) {
        QVariant namen = keuze->property("namen");
        if (namen.metaType() == QMetaType::fromType<QJSValue>()) namen = namen.value<QJSValue>().toVariant();
        return namen.toStringList();
    }

    // A ring drawn around the focused item: a visible "focusRand" whose rectangle holds the item's middle.
    bool ringOm(QQuickItem* i) {
        const QPointF midden = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
        // Through the items as drawn: a repeater's rows are not children of anything as objects.
        std::vector<QQuickItem*> open{w()->contentItem()};
        while (!open.empty()) {
            QQuickItem* r = open.back();
            open.pop_back();
            if (!r->isVisible()) continue;
            for (QQuickItem* k : r->childItems())
                open.push_back(k);
            if (r->objectName() == "focusRand" &&
                r->mapRectToScene(QRectF(0, 0, r->width(), r->height())).contains(midden))
                return true;
        }
        return false;
    }
    // The whole item lies inside the scrolling page's visible part (for controls on a page).
    bool inBeeld(QQuickItem* i) {
        QQuickItem* pagina = item("pagina");
        const QRectF zicht = pagina->mapRectToScene(QRectF(0, 0, pagina->width(), pagina->height()));
        const QRectF r = i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
        return zicht.contains(r);
    }
};

// From the sidebar with the arrows to every page, and Tab through each page back to the sidebar: every
// stop is ringed, in view and named; each switch, picker, info button and category is worked with
// Space, Enter and Esc.
TEST_F(Toetsenbordgebruik, ElkePaginaMetAlleenHetToetsenbord) {
    tab();
    ASSERT_TRUE(focus());
    EXPECT_EQ(toegang(focus()).rol, QAccessible::PageTab) << "the first Tab lands in the sidebar";
    EXPECT_EQ(toegang(focus()).naam, "Algemeen");
    EXPECT_TRUE(ringOm(focus()));

    std::map<std::pair<int, QAccessible::Role>, int> bereikt; // per page and role: how many stops
    std::vector<std::pair<int, QString>> knoppen;             // per page: the named buttons reached
    for (std::size_t p = 0; p < paginas().size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        if (p > 0) {
            tik(XK_Down);
            ASSERT_TRUE(wachtTot([&] { return regelaar->gekozenTab() == paginas()[p].tab; }));
            ASSERT_EQ(toegang(focus()).rol, QAccessible::PageTab)
                << "the arrow keeps the focus in the sidebar";
            wacht(100);
        }
        for (int stop = 0;; ++stop) {
            ASSERT_LT(stop, 60) << "Tab never came back to the sidebar";
            tab();
            QQuickItem* f = focus();
            ASSERT_TRUE(f) << "the focus went nowhere";
            const Toegang t = toegang(f);
            if (t.rol == QAccessible::PageTab) {
                EXPECT_EQ(t.naam, QString::fromStdString(titel(paginas()[p].tab)));
                break;
            }
            SCOPED_TRACE("stop " + std::to_string(stop) + ": " + t.naam.toStdString());
            ++bereikt[{int(p), t.rol}];
            EXPECT_FALSE(t.naam.isEmpty())
                << "a screen reader has no name for " << f->metaObject()->className();
            EXPECT_TRUE(ringOm(f)) << "no visible focus ring";
            EXPECT_TRUE(inBeeld(f)) << "the focused control is scrolled out of view";

            switch (t.rol) {
            case QAccessible::CheckBox: { // a switch, both keys
                tik(XK_space);
                EXPECT_TRUE(wachtTot([&] { return toegang(f).aangevinkt != t.aangevinkt; }));
                tik(XK_Return);
                EXPECT_TRUE(wachtTot([&] { return toegang(f).aangevinkt == t.aangevinkt; }));
                break;
            }
            case QAccessible::ComboBox: { // Esc closes the menu; the arrows and Enter choose another
                tik(XK_space);
                ASSERT_TRUE(wachtTot([&] { return toegang(focus()).rol == QAccessible::MenuItem; }))
                    << "Space did not open the menu";
                tik(XK_Escape);
                ASSERT_TRUE(wachtTot([&] { return focus() == f; })) << "Esc did not come back";
                EXPECT_EQ(toegang(f).beschrijving, t.beschrijving);
                tik(XK_Return);
                ASSERT_TRUE(wachtTot([&] { return toegang(focus()).rol == QAccessible::MenuItem; }));
                EXPECT_TRUE(wachtTot([&] { return toegang(focus()).naam == t.beschrijving; }))
                    << "the menu opens on the current item, not on " << toegang(focus()).naam.toStdString();
                // The next entry, or for the last the one above; the highlight moves before Enter.
                const QStringList namen = namenVan(f);
                const int huidig = f->property("huidig").toInt();
                ASSERT_GE(namen.size(), 2) << "a picker with a single entry";
                ASSERT_EQ(namen.value(huidig), t.beschrijving);
                const bool laatste = huidig + 1 >= namen.size();
                const QString gekozen = namen.value(laatste ? huidig - 1 : huidig + 1);
                tik(laatste ? XK_Up : XK_Down);
                ASSERT_TRUE(wachtTot([&] { return toegang(focus()).naam == gekozen; }))
                    << "the arrow did not move to " << gekozen.toStdString() << " but to "
                    << toegang(focus()).naam.toStdString();
                tik(XK_Return);
                ASSERT_TRUE(wachtTot([&] { return focus() == f; }));
                EXPECT_TRUE(wachtTot([&] { return toegang(f).beschrijving == gekozen; }));
                EXPECT_NE(gekozen, t.beschrijving);
                break;
            }
            case QAccessible::RadioButton:
                tik(XK_space);
                EXPECT_TRUE(wachtTot([&] { return toegang(f).aangevinkt; }));
                break;
            case QAccessible::Button:
                knoppen.emplace_back(int(p), t.naam);
                if (t.naam.startsWith("Uitleg bij ")) {
                    tik(XK_space);
                    EXPECT_TRUE(wachtTot([&] { return f->property("open").toBool(); }));
                    EXPECT_FALSE(toegang(f).beschrijving.isEmpty()) << "the explanation is read out";
                    EXPECT_TRUE(f->contains(QPointF(-2, f->height() + 2))) << "a click just beside it counts";
                    tik(XK_Escape);
                    EXPECT_TRUE(wachtTot([&] { return !f->property("open").toBool(); }));
                    EXPECT_TRUE(wachtTot([&] { return focus() == f; })) << "Esc did not come back";
                } else if (t.naam == "Opnemen") {
                    tik(XK_space);
                    EXPECT_TRUE(wachtTot([&] { return eigen->opnemer()->neemtOp(); }));
                    tik(XK_Escape);
                    EXPECT_TRUE(wachtTot([&] { return !eigen->opnemer()->neemtOp(); }));
                } else if (t.naam == "Trek toestemming in") {
                    // Reached by Tab it does what a click does, nothing more.
                    tik(XK_Return);
                    EXPECT_TRUE(wachtTot([&] { return !regelaar->cloudToestemming(); }));
                    EXPECT_EQ(focus(), f);
                } else if (t.naam == "Wis logboek") {
                    tik(XK_space);
                    EXPECT_TRUE(wachtTot([&] { return regelaar->logregels().empty(); }));
                }
                break;
            case QAccessible::EditableText:
                if (paginas()[p].tab == Tab::feedback) {
                    tik(XK_a);
                    EXPECT_TRUE(wachtTot([&] { return f->property("text").toString() == "a"; }));
                }
                break;
            default:
                break;
            }
        }
    }

    auto aantal = [&](Tab tab, QAccessible::Role rol) {
        for (std::size_t p = 0; p < paginas().size(); ++p)
            if (paginas()[p].tab == tab) return bereikt[{int(p), rol}];
        return 0;
    };
    auto heeft = [&](Tab tab, const char* naam) {
        for (auto& [p, n] : knoppen)
            if (paginas()[std::size_t(p)].tab == tab && n == naam) return true;
        return false;
    };
    // Every control of the general page: six switches, three pickers, the recorder's buttons, the
    // consent, the update check and an info button per explained row.
    EXPECT_EQ(aantal(Tab::algemeen, QAccessible::CheckBox), 6);
    EXPECT_EQ(aantal(Tab::algemeen, QAccessible::ComboBox), 3);
    EXPECT_TRUE(heeft(Tab::algemeen, "Opnemen") && heeft(Tab::algemeen, "Wis") &&
                heeft(Tab::algemeen, "Trek toestemming in") && heeft(Tab::algemeen, "Zoek nu"));
    EXPECT_GE(aantal(Tab::stijlen, QAccessible::ComboBox), 2);
    EXPECT_TRUE(heeft(Tab::stijlen, "App toevoegen...") && heeft(Tab::stijlen, "Standaard terugzetten"));
    EXPECT_EQ(aantal(Tab::woordenlijst, QAccessible::EditableText), 1);
    EXPECT_TRUE(heeft(Tab::toestemmingen, "Sta toe: Meldingen") &&
                heeft(Tab::toestemmingen, "Herstart Zegwerk"));
    EXPECT_TRUE(heeft(Tab::logboek, "Wis logboek"));
    EXPECT_EQ(aantal(Tab::feedback, QAccessible::RadioButton), 4);
    EXPECT_EQ(aantal(Tab::feedback, QAccessible::EditableText), 1);
    EXPECT_TRUE(heeft(Tab::feedback, "Verstuur melding")) << "a chosen category enables the send button";

    // Up and Home go back; Shift+Tab from the page's first control returns to the sidebar.
    tik(XK_Up);
    EXPECT_TRUE(wachtTot([&] { return regelaar->gekozenTab() == Tab::logboek; }));
    tik(XK_Home);
    EXPECT_TRUE(wachtTot([&] { return regelaar->gekozenTab() == Tab::algemeen; }));
    tik(XK_Up);
    EXPECT_EQ(regelaar->gekozenTab(), Tab::algemeen) << "the first page stays the first";
    tab();
    EXPECT_NE(toegang(focus()).rol, QAccessible::PageTab);
    tab(true);
    EXPECT_EQ(toegang(focus()).rol, QAccessible::PageTab);
}

// Removing an application's row from the keyboard leaves the focus in the card, on the add button.
TEST_F(Toetsenbordgebruik, VerwijderenHoudtDeFocusInDeKaart) {
    regelaar->zetGekozenTab(Tab::stijlen);
    wacht(100);
    const std::size_t rijen = regelaar->instellingen().stijlPerApp.size();
    ASSERT_GT(rijen, 0u);
    const QString eerste = QString::fromStdString(regelaar->instellingen().stijlPerApp.front().naam);
    tab();
    for (int i = 0; i < 30 && toegang(focus()).naam != "Verwijder " + eerste; ++i)
        tab();
    ASSERT_EQ(toegang(focus()).naam, "Verwijder " + eerste);
    tik(XK_space);
    ASSERT_TRUE(wachtTot([&] { return regelaar->instellingen().stijlPerApp.size() == rijen - 1; }));
    ASSERT_TRUE(wachtTot([&] { return focus() && toegang(focus()).naam == "App toevoegen..."; }));
    EXPECT_TRUE(ringOm(focus()));
}

// Pictures of the focus ring on the kit's controls, in both looks.
TEST_F(Toetsenbordgebruik, FocusringInBeideLooks) {
    for (bool donker : {false, true}) {
        proef::zetLook(donker);
        const QString naam = donker ? "donker" : "licht";
        regelaar->zetGekozenTab(Tab::algemeen);
        wacht(100);
        w()->rootObject()->forceActiveFocus();
        tab(); // the sidebar
        EXPECT_TRUE(w()->grabWindow().save(proef::afdrukPad("focus-zijbalk-" + naam)));
        // To the first switch, then the picker with its menu open, then a pill.
        auto totRol = [&](QAccessible::Role rol) {
            for (int i = 0; i < 30 && toegang(focus()).rol != rol; ++i)
                tab();
            return toegang(focus()).rol == rol;
        };
        ASSERT_TRUE(totRol(QAccessible::ComboBox));
        QQuickItem* keuze = focus();
        EXPECT_TRUE(w()->grabWindow().save(proef::afdrukPad("focus-keuze-" + naam)));
        tik(XK_space);
        ASSERT_TRUE(wachtTot([&] { return toegang(focus()).rol == QAccessible::MenuItem; }));
        wacht(150); // the menu's opening transition
        EXPECT_TRUE(w()->grabWindow().save(proef::afdrukPad("focus-keuzemenu-" + naam)));
        tik(XK_Escape);
        ASSERT_TRUE(wachtTot([&] { return focus() == keuze; }));
        tab(); // the recorder's info button
        QQuickItem* info = focus();
        tik(XK_space);
        ASSERT_TRUE(wachtTot([&] { return info->property("open").toBool(); }));
        wacht(150); // the explanation's opening transition
        EXPECT_TRUE(w()->grabWindow().save(proef::afdrukPad("focus-uitleg-" + naam)));
        tik(XK_Escape);
        ASSERT_TRUE(wachtTot([&] { return !info->property("open").toBool() && focus() == info; }));
        tab();
        EXPECT_EQ(toegang(focus()).naam, "Opnemen");
        EXPECT_TRUE(w()->grabWindow().save(proef::afdrukPad("focus-pil-" + naam)));
        ASSERT_TRUE(totRol(QAccessible::CheckBox));
        EXPECT_TRUE(w()->grabWindow().save(proef::afdrukPad("focus-schakelaar-" + naam)));
        // The feedback page: a category row and the comment.
        regelaar->zetGekozenTab(Tab::feedback);
        wacht(100);
        w()->rootObject()->forceActiveFocus();
        tab();
        ASSERT_TRUE(totRol(QAccessible::RadioButton));
        EXPECT_TRUE(w()->grabWindow().save(proef::afdrukPad("focus-categorie-" + naam)));
        ASSERT_TRUE(totRol(QAccessible::EditableText));
        EXPECT_TRUE(w()->grabWindow().save(proef::afdrukPad("focus-toelichting-" + naam)));
    }
}

// A page that was scrolled does not hand its place to the next one.
TEST_F(Toetsenbordgebruik, EenPaginaBegintBovenaan) {
    QQuickItem* pagina = item("pagina");
    ASSERT_TRUE(pagina);
    pagina->setProperty("contentY", pagina->property("contentHeight").toDouble() - pagina->height());
    ASSERT_GT(pagina->property("contentY").toDouble(), 100);
    for (Tab tab : {Tab::stijlen, Tab::feedback, Tab::algemeen}) {
        regelaar->zetGekozenTab(tab);
        wacht(50);
        EXPECT_EQ(pagina->property("contentY").toDouble(), 0) << titel(tab);
        pagina->setProperty("contentY", pagina->property("contentHeight").toDouble() - pagina->height());
    }
}

// While sending the button shows its spinner, its label readable as before it could be pressed; a
// refused report's message stays inside the page.
TEST_F(Toetsenbordgebruik, FeedbackBezigEnFoutBinnenDePagina) {
    for (bool donker : {false, true}) {
        proef::zetLook(donker);
        const QString naam = donker ? "donker" : "licht";
        regelaar->zetGekozenTab(Tab::algemeen);
        regelaar->zetGekozenTab(Tab::feedback);
        wacht(100);
        auto* m = w()->rootObject()->findChild<FeedbackPagina*>();
        ASSERT_TRUE(m);
        QQuickItem* knop = item("verstuur");
        ASSERT_TRUE(knop);
        // Disabled until a category is chosen, and busy while sending: both stay readable.
        ASSERT_FALSE(knop->isEnabled());
        EXPECT_GE(getekendContrast(w(), knop), 3.0) << "disabled, " << naam.toStdString();
        m->kiesCategorie(0);
        feedbackLos = false;
        m->verstuur();
        ASSERT_EQ(m->toestand(), FeedbackPagina::Toestand::bezig);
        wacht(150);
        QQuickItem* draaier = item("draaier");
        ASSERT_TRUE(draaier);
        EXPECT_TRUE(draaier->isVisible());
        EXPECT_GT(draaier->width(), 0);
        EXPECT_GE(getekendContrast(w(), knop), 4.5) << "busy, " << naam.toStdString();
        EXPECT_TRUE(w()->grabWindow().save(proef::afdrukPad("feedback-bezig-" + naam)));

        feedbackLos = true;
        ASSERT_TRUE(wachtTot([&] {
            klok.voerWachtendeUit();
            return m->toestand() == FeedbackPagina::Toestand::fout;
        }));
        EXPECT_EQ(m->foutTekst(), "Versturen lukte niet (fout 500). Probeer het opnieuw.");
        wacht(100);
        QQuickItem* fout = item("foutTekst");
        QQuickItem* pagina = item("pagina-feedback");
        ASSERT_TRUE(fout && pagina);
        EXPECT_TRUE(fout->isVisible());
        const QRectF r = fout->mapRectToItem(pagina, QRectF(0, 0, fout->width(), fout->height()));
        EXPECT_LE(r.right(), pagina->width()) << "the message runs past the page";
        EXPECT_LE(fout->property("contentWidth").toDouble(), fout->width() + 0.5) << "the message is cut";
        EXPECT_TRUE(w()->grabWindow().save(proef::afdrukPad("feedback-fout-" + naam)));
    }
}
