// The paster on a real X11 display: the system clipboard, XTest keystrokes and the focus of a second
// program (plak_doelveld) with text fields. Skips without an X11 display (scripts/met-diensten has one).
// Texts are compared without printing them.
#include "Basis/Tijd.h"
#include "Regelaar/KlembordPlakker.h"
#include "plakker/Doelveld.h"
#include "platform/QtPlanner.h"
#include "platform/Sneltoetsen.h"
#include "platform/SneltoetsenX11.h"
#include "platform/Systeemklembord.h"
#include "platform/X11Toegang.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include "Toetsenbord.h"

#include <xcb/xcb.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

using namespace zegwerk;
using namespace zegwerk::app;
using namespace zegwerk::app::test;

namespace {

// Trusts nothing, and counts the keystrokes it would have sent.
class ZonderToegang : public PlakToegang {
  public:
    explicit ZonderToegang(PlakToegang& echt) : echt_(echt) {}
    int toetsen = 0;
    bool vertrouwd() override { return false; }
    std::optional<DesktopPlakDoel> huidigPlakDoel() override { return echt_.huidigPlakDoel(); }
    void stuurPlaktoets() override {
        ++toetsen;
        echt_.stuurPlaktoets();
    }

  private:
    PlakToegang& echt_;
};

const std::string dictaat = "Hallo wereld — één keer ✓";

struct X11Plakken : ::testing::Test {
    // The second program's options.
    virtual QStringList argumenten() const { return {}; }

    std::optional<Doelveld> doelveld;
    std::optional<QtPlanner> planner;
    std::optional<Systeemklembord> klembord;
    std::optional<X11Toegang> toegang;
    std::optional<KlembordPlakker> plakker;
    std::optional<DesktopPlakDoel> start;
    std::vector<Plakker::Uitkomst> uitkomsten;

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "geen X11-scherm";
        planner.emplace();
        klembord.emplace();
        toegang.emplace();
        ASSERT_TRUE(toegang->vertrouwd()) << "X11 zonder XTest of XInput";
        doelveld.emplace();
        ASSERT_TRUE(doelveld->start(argumenten()));
        ASSERT_TRUE(wachtOp([&] {
            start = toegang->huidigPlakDoel();
            return start && start->procesId == doelveld->pid();
        })) << "het tweede programma kreeg de focus niet";
        // A program announces itself on the accessibility bus a little after its window shows; a field
        // seen before that would differ from the one seen at the paste. Without that bus the window alone
        // counts.
        wachtOp(
            [&] {
                start = leesDoel(*toegang);
                return start && start->veld && !start->veld->pad.empty();
            },
            toegankelijkheidsbus() ? 20000 : 3000);
        ASSERT_TRUE(start && start->procesId == doelveld->pid());
        plakker.emplace(*planner, *klembord, *toegang);
    }

    void plak(const std::string& tekst, bool herstel) {
        plakker->plak(
            tekst, herstel,
            [this] { return DesktopPlakDoel::beslis(start, toegang->huidigPlakDoel()).isPlakken(); },
            [this](Plakker::Uitkomst u) { uitkomsten.push_back(u); });
    }
    bool klaar(std::size_t aantal) {
        return wachtOp([&] { return uitkomsten.size() >= aantal && !plakker->isBezig(); });
    }
    // The clipboard as the second program reads it once the old text and picture are back. It hears of
    // the restore through the X server, and until then answers with the formats it knew before.
    Doelveld::Klembord hersteldKlembord() {
        Doelveld::Klembord k;
        wachtOp([&] {
            k = doelveld->klembord();
            return k.tekst == "oud klembord ✓" && k.beeld && !k.tijdelijk;
        });
        return k;
    }
};

TEST_F(X11Plakken, PlaktInHetVeldEnZetTekstEnBeeldTerug) {
    ASSERT_EQ(doelveld->vraag("kopieer-tekst-en-beeld"), "ok");
    ASSERT_TRUE(wachtOp([&] { return doelveld->klembord().beeld; }));
    ASSERT_EQ(doelveld->vraag("let-op-plakken"), "ok");

    plak(dictaat, true);
    ASSERT_TRUE(klaar(1));
    EXPECT_EQ(uitkomsten[0], Plakker::Uitkomst::verstuurd);
    // While the paste waits, clipboard managers are told to pass the text by. Read by the target as it
    // pastes: asked afterwards, a busy machine may answer only after the old contents are back.
    const auto tijdens = doelveld->klembordBijPlakken();
    EXPECT_TRUE(tijdens.tekst == dictaat) << "tijdens het wachten staat niet het dictaat op het klembord";
    EXPECT_TRUE(tijdens.tijdelijk);
    EXPECT_TRUE(tijdens.hint);

    EXPECT_TRUE(doelveld->veld(1) == dictaat) << "het veld kreeg de tekst niet";
    const auto na = hersteldKlembord();
    EXPECT_TRUE(na.tekst == "oud klembord ✓") << "de oude tekst kwam niet terug";
    EXPECT_TRUE(na.beeld) << "het oude beeld kwam niet terug";
    EXPECT_FALSE(na.tijdelijk);
}

TEST_F(X11Plakken, ZonderHerstelBlijftHetDictaatZonderMarkering) {
    ASSERT_EQ(doelveld->vraag("kopieer-tekst-en-beeld"), "ok");
    plak(dictaat, false);
    ASSERT_TRUE(klaar(1));
    EXPECT_GE(klembord->leesbeurten(), 1) << "het ophalen van de tekst werd niet gezien";
    EXPECT_TRUE(doelveld->veld(1) == dictaat) << "het veld kreeg de tekst niet";
    const auto na = doelveld->klembord();
    EXPECT_TRUE(na.tekst == dictaat) << "het dictaat bleef niet op het klembord";
    EXPECT_FALSE(na.beeld);
    EXPECT_FALSE(na.tijdelijk);
    EXPECT_FALSE(na.hint);
}

TEST_F(X11Plakken, EenTraagProgrammaKrijgtTochHetDictaat) {
    // The old contents are this process's own, so saving them does not wait for the busy program.
    klembord->zetTekst("oud klembord ✓");
    // It reads the clipboard only after the usual wait is over; the old contents must not be back yet.
    // (Its field cannot be asked for while it stands still, so this paste skips the check.)
    ASSERT_EQ(doelveld->vraag("slaap 1300"), "ok");
    plakker->plak(
        dictaat, true, [] { return true; }, [this](Plakker::Uitkomst u) { uitkomsten.push_back(u); });
    ASSERT_TRUE(klaar(1));
    EXPECT_EQ(uitkomsten[0], Plakker::Uitkomst::verstuurd);
    EXPECT_TRUE(doelveld->veld(1) == dictaat) << "het veld kreeg niet het dictaat";
    EXPECT_TRUE(doelveld->klembord().tekst == "oud klembord ✓") << "de oude tekst kwam niet terug";
}

TEST_F(X11Plakken, EenKopieTijdensHetWachtenBlijftStaan) {
    ASSERT_EQ(doelveld->vraag("kopieer-tekst-en-beeld"), "ok");
    plak(dictaat, true);
    ASSERT_TRUE(wachtOp([&] { return !uitkomsten.empty(); }));
    wacht(300);
    ASSERT_EQ(doelveld->vraag("kopieer " + b64("kopie van de gebruiker")), "ok");
    ASSERT_TRUE(klaar(1));
    wacht(200);
    EXPECT_TRUE(doelveld->veld(1) == dictaat) << "het veld kreeg de tekst niet";
    EXPECT_TRUE(doelveld->klembord().tekst == "kopie van de gebruiker") << "de kopie van de gebruiker is weg";
}

TEST_F(X11Plakken, TweePlakkenKortNaElkaarKomenOpVolgorde) {
    ASSERT_EQ(doelveld->vraag("kopieer-tekst-en-beeld"), "ok");
    plak("eerste zin. ", true);
    wacht(100);
    plak("tweede zin.", true);
    ASSERT_TRUE(klaar(2));
    EXPECT_EQ(uitkomsten, (std::vector{Plakker::Uitkomst::verstuurd, Plakker::Uitkomst::verstuurd}));
    EXPECT_TRUE(doelveld->veld(1) == "eerste zin. tweede zin.") << "niet beide teksten, of niet op volgorde";
    const auto na = hersteldKlembord();
    EXPECT_TRUE(na.tekst == "oud klembord ✓") << "de oude tekst kwam niet terug";
    EXPECT_TRUE(na.beeld);
}

TEST_F(X11Plakken, EenIngehoudenModificatieStaatHetPlakkenNietInDeWeg) {
    // Control+Shift+V is no paste in a text field; the held Shift has to come up first.
    Display* d = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    ASSERT_NE(d, nullptr);
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    XTestFakeKeyEvent(d, shift, True, CurrentTime);
    XFlush(d);
    plak(dictaat, false);
    const bool gedaan = klaar(1);
    XTestFakeKeyEvent(d, shift, False, CurrentTime);
    XFlush(d);
    ASSERT_TRUE(gedaan);
    EXPECT_TRUE(doelveld->veld(1) == dictaat) << "het veld kreeg de tekst niet";
}

TEST_F(X11Plakken, ZonderToegankelijkheidAlleenHetKlembordEnGeenToets) {
    ZonderToegang zonder(*toegang);
    KlembordPlakker beperkt(*planner, *klembord, zonder);
    std::optional<Plakker::Uitkomst> uitkomst;
    beperkt.plak(
        dictaat, true, [] { return true; }, [&](Plakker::Uitkomst u) { uitkomst = u; });
    EXPECT_EQ(uitkomst, Plakker::Uitkomst::opKlembord);
    EXPECT_FALSE(beperkt.isBezig());
    wacht(800);
    EXPECT_EQ(zonder.toetsen, 0);
    EXPECT_TRUE(doelveld->veld(1).empty()) << "er kwam toch tekst in het veld";
    const auto na = doelveld->klembord();
    EXPECT_TRUE(na.tekst == dictaat) << "het dictaat staat niet op het klembord";
    EXPECT_FALSE(na.tijdelijk);
}

TEST_F(X11Plakken, DoelIsHetGefocusteProgrammaEnZijnVeld) {
    ASSERT_TRUE(start->bundleId.has_value());
    EXPECT_EQ(*start->bundleId, "plakdoel");
    ASSERT_TRUE(start->veld.has_value());
    EXPECT_EQ(start->veld->venster, doelveld->venster);

    ASSERT_EQ(doelveld->vraag("focus 2"), "ok");
    if (start->veld->pad.empty()) GTEST_SKIP() << "geen toegankelijkheidsbus: alleen het venster telt";
    std::optional<DesktopPlakDoel> nu;
    ASSERT_TRUE(wachtOp([&] {
        nu = leesDoel(*toegang);
        return nu && nu->veld && nu->veld->pad != start->veld->pad;
    })) << "het andere veld werd niet gezien";
    EXPECT_EQ(nu->veld->bus, start->veld->bus);
    EXPECT_EQ(DesktopPlakDoel::beslis(start, nu).reden(), PlakReden::anderVeld);
    // Without its field read, the window alone is compared: one slow answer is no switch of field.
    EXPECT_TRUE(DesktopPlakDoel::beslis(start, toegang->huidigPlakDoel()).isPlakken());

    // A paste whose field lost the focus goes to the clipboard only.
    const bool klopt = DesktopPlakDoel::beslis(start, leesDoel(*toegang)).isPlakken();
    plakker->plak(
        dictaat, true, [klopt] { return klopt; }, [this](Plakker::Uitkomst u) { uitkomsten.push_back(u); });
    ASSERT_TRUE(klaar(1));
    EXPECT_EQ(uitkomsten[0], Plakker::Uitkomst::doelGewijzigd);
    wacht(300);
    EXPECT_TRUE(doelveld->veld(1).empty() && doelveld->veld(2).empty()) << "er kwam toch tekst in een veld";
}

// A terminal takes the paste only as Control+Shift+V; Control+V would reach its shell as a stray key.
struct X11TerminalPlakken : X11Plakken {
    QStringList argumenten() const override {
        return {"--klasse", "gnome-terminal", "--plakken", "terminal"};
    }
};

TEST_F(X11TerminalPlakken, KrijgtHetDictaatMetZijnEigenToetsen) {
    ASSERT_EQ(doelveld->vraag("kopieer-tekst-en-beeld"), "ok");
    plak(dictaat, true);
    ASSERT_TRUE(klaar(1));
    EXPECT_EQ(uitkomsten[0], Plakker::Uitkomst::verstuurd);
    EXPECT_TRUE(doelveld->veld(1) == dictaat) << "de terminal kreeg de tekst niet";
    const auto na = hersteldKlembord();
    EXPECT_TRUE(na.tekst == "oud klembord ✓") << "de oude tekst kwam niet terug";
    EXPECT_TRUE(na.beeld);
}

// xterm and urxvt paste only the primary selection, with Shift+Insert: the text goes there too, and the
// user's selection comes back with the clipboard.
struct X11SelectieTerminal : X11Plakken {
    QStringList argumenten() const override { return {"--klasse", "XTerm", "--plakken", "selectie"}; }
};

TEST_F(X11SelectieTerminal, KrijgtHetDictaatUitDeSelectieEnBeideKomenTerug) {
    ASSERT_EQ(doelveld->vraag("kopieer-tekst-en-beeld"), "ok");
    ASSERT_EQ(doelveld->vraag("selecteer " + b64("geselecteerd ✓")), "ok");
    ASSERT_TRUE(
        wachtOp([&] { return doelveld->selectie() == std::optional<std::string>("geselecteerd ✓"); }));
    plak(dictaat, true);
    ASSERT_TRUE(klaar(1));
    EXPECT_EQ(uitkomsten[0], Plakker::Uitkomst::verstuurd);
    EXPECT_TRUE(doelveld->veld(1) == dictaat) << "de terminal kreeg de tekst niet";
    EXPECT_TRUE(doelveld->klembord().tekst == "oud klembord ✓") << "de oude tekst kwam niet terug";
    EXPECT_TRUE(doelveld->selectie() == std::optional<std::string>("geselecteerd ✓"))
        << "de oude selectie kwam niet terug";
}

TEST_F(X11SelectieTerminal, ZonderHerstelBlijftHetDictaatOokInDeSelectie) {
    ASSERT_EQ(doelveld->vraag("selecteer " + b64("geselecteerd ✓")), "ok");
    plak(dictaat, false);
    ASSERT_TRUE(klaar(1));
    EXPECT_EQ(uitkomsten[0], Plakker::Uitkomst::verstuurd);
    EXPECT_TRUE(doelveld->veld(1) == dictaat) << "de terminal kreeg de tekst niet";
    EXPECT_TRUE(doelveld->selectie() == std::optional<std::string>(dictaat));
}

// A program that takes no paste key at all never fetches the text.
struct X11DoofDoel : X11Plakken {
    QStringList argumenten() const override { return {"--plakken", "nooit"}; }
};

TEST_F(X11DoofDoel, HetDictaatBlijftOpHetKlembordEnDeUitkomstZegtHet) {
    ASSERT_EQ(doelveld->vraag("kopieer-tekst-en-beeld"), "ok");
    plak(dictaat, true);
    ASSERT_TRUE(klaar(1));
    EXPECT_EQ(uitkomsten[0], Plakker::Uitkomst::nietOpgehaald);
    EXPECT_TRUE(doelveld->veld(1).empty()) << "er kwam toch tekst in het veld";
    EXPECT_TRUE(doelveld->klembord().tekst == dictaat) << "het dictaat bleef niet op het klembord";
}

TEST_F(X11Plakken, EenPlakTerwijlDeHoudtoetsIngedruktIsBeeindigtDeOpnameNiet) {
    Toetsenbord bord;
    if (!bord.open()) GTEST_SKIP() << "geen toetsenbordapparaat naast XTest";
    std::vector<HoudActie> acties;
    LinuxSneltoetsMonitor monitor(
        HoudToets::rechterOption,
        LinuxSneltoetsMonitor::Onderdelen{.planner = *planner,
                                          .klok = [] { return klok::seconden(); },
                                          .maakEvdev = nullptr,
                                          .maakMonitor = [] { return std::make_unique<X11Luisteraar>(); },
                                          .wissel = nullptr});
    monitor.opHoudActie = [&](HoudActie a) { acties.push_back(a); };
    monitor.pasAan(false, true);
    ASSERT_EQ(monitor.mechanisme(), SneltoetsMonitor::Mechanisme::x11);

    // The next dictation is being held while the previous one is pasted.
    bord.druk(XK_Alt_R);
    wacht(400);
    plak("eerste zin. ", true);
    ASSERT_TRUE(klaar(1));
    wacht(600); // several safety polls
    EXPECT_EQ(acties, std::vector<HoudActie>{HoudActie::begin});
    EXPECT_TRUE(doelveld->veld(1) == "eerste zin. ") << "het veld kreeg de tekst niet";

    bord.los(XK_Alt_R);
    ASSERT_TRUE(wachtOp([&] { return acties.size() >= 2; }));
    EXPECT_EQ(acties, (std::vector<HoudActie>{HoudActie::begin, HoudActie::einde}));

    // The key pressed again for the user came up with the user's release: the next chord is clean.
    plak("tweede zin.", true);
    ASSERT_TRUE(klaar(2));
    EXPECT_TRUE(doelveld->veld(1) == "eerste zin. tweede zin.") << "de tweede plak kwam niet goed aan";
}

// Measures the longest stretch the main thread went without running its event loop.
class Hartslag {
  public:
    Hartslag() {
        klok_.start();
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { langste_ = std::max(langste_, klok_.restart()); });
        timer_.start(5);
    }
    qint64 langsteMs() const { return langste_; }

  private:
    QTimer timer_;
    QElapsedTimer klok_;
    qint64 langste_ = 0;
};

// Takes the clipboard and never answers a request for it, as a hung program does.
class StommeEigenaar {
  public:
    StommeEigenaar() : c_(xcb_connect(nullptr, nullptr)) {
        const xcb_setup_t* opzet = xcb_get_setup(c_);
        xcb_screen_t* scherm = xcb_setup_roots_iterator(opzet).data;
        venster_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, venster_, scherm->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char naam[] = "CLIPBOARD";
        auto* a = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof naam - 1, naam), nullptr);
        xcb_set_selection_owner(c_, venster_, a->atom, XCB_CURRENT_TIME);
        std::free(a);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); // a round trip
    }
    ~StommeEigenaar() { xcb_disconnect(c_); }

  private:
    xcb_connection_t* c_;
    uint32_t venster_ = 0;
};

TEST_F(X11Plakken, EenKlembordEigenaarDieNietAntwoordtHoudtDeHoofdthreadNietVast) {
    StommeEigenaar eigenaar;
    ASSERT_TRUE(wachtOp([&] { return !QGuiApplication::clipboard()->ownsClipboard(); }));
    Hartslag hartslag;
    plak(dictaat, true);
    ASSERT_TRUE(klaar(1));
    EXPECT_LT(hartslag.langsteMs(), 100);
    EXPECT_EQ(uitkomsten[0], Plakker::Uitkomst::verstuurd);
    EXPECT_TRUE(doelveld->veld(1) == dictaat) << "het veld kreeg de tekst niet";
    // What never arrived cannot come back; the dictated text stays.
    EXPECT_TRUE(doelveld->klembord().tekst == dictaat) << "het dictaat bleef niet op het klembord";
}

TEST_F(X11Plakken, EenDoelDatNietAntwoordtHoudtDeHoofdthreadNietVastEnTeltAlsHetzelfdeVeld) {
    if (start->veld->pad.empty()) GTEST_SKIP() << "geen toegankelijkheidsbus";
    // The program stands still: its accessibility answers time out.
    ASSERT_EQ(doelveld->vraag("slaap 1500"), "ok");
    Hartslag hartslag;
    std::optional<DesktopPlakDoel> nu;
    bool gelezen = false;
    plakker->leesPlakDoel([&](std::optional<DesktopPlakDoel> d) {
        nu = std::move(d);
        gelezen = true;
    });
    ASSERT_TRUE(wachtOp([&] { return gelezen; }, 5000));
    ASSERT_TRUE(nu && nu->veld);
    EXPECT_TRUE(nu->veld->pad.empty()) << "het veld werd toch gelezen";
    // Read at the start, not now: the window decides, and the dictation is pasted.
    ASSERT_TRUE(DesktopPlakDoel::beslis(start, nu).isPlakken());
    plak(dictaat, false);
    ASSERT_TRUE(klaar(1));
    EXPECT_LT(hartslag.langsteMs(), 100);
    EXPECT_TRUE(doelveld->veld(1) == dictaat) << "het veld kreeg de tekst niet";
}

} // namespace
