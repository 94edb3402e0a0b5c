// The settings window's decisions without a display: the general page's bindings to the controller,
// the consent row and its footnote, the login switch, the update row, the page choice and the
// shortcut recorder.
#include "instellingen/Modellen.h"
#include "Basis/JsonHulp.h"
#include "Opslag/BerichtCodec.h"
#include "Regelaar/Updates.h"
#include "platform/Inlogitem.h"
#include "platform/Toetsvertaling.h"
#include "regelaar/Opzet.h"

#include <QLocale>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace zegwerk;
using namespace zegwerk::app;

namespace {

// Test double for the update component: vlag is what automatischZoeken reports and
// zetAutomatischZoeken stores, kan is what kanZoeken answers, and the two counters record how
// often the setter and controleerNu were reached, so a test can check that the model passes a call
// on or holds it back.
struct NepUpdates : Updates {
    bool vlag = true;
    bool kan = true;
    int gezet = 0;
    int gecontroleerd = 0;
    bool automatischZoeken() const override { return vlag; }
    void zetAutomatischZoeken(bool aan) override {
        ++gezet;
        vlag = aan;
    }
    bool kanZoeken() const override { return kan; }
    void controleerNu() override { ++gecontroleerd; }
};

// Members are destroyed in reverse order, so model goes first, before updates and inlog, whose raw
// pointers it was given, and before the regelaar it refers to.
struct Algemeen : RegelaarTest {
    QTemporaryDir map;
    std::unique_ptr<AutostartInlogitem> inlog;
    NepUpdates onderdeel;
    std::unique_ptr<Updatebediening> updates;
    std::unique_ptr<AlgemeenModel> model;

    AlgemeenModel& maakModel() {
        // The regelaar is made only if none exists, so a test can first write storage
        // (zetBureaublad, opslag) and then build the model on top of it; each call replaces the
        // login item, the update control and the model.
        if (!regelaar) maak();
        // The autostart file lies inside the temporary folder, so switching login on writes
        // nothing outside the test.
        inlog = std::make_unique<AutostartInlogitem>(map.path() + "/autostart/zegwerk.desktop",
                                                     "/usr/bin/zegwerk");
        // Version "1.4" and build "212" come back in UpdateRij as "Versie 1.4 (212)".
        updates = std::make_unique<Updatebediening>(onderdeel, versieTekst("1.4", "212"));
        model = std::make_unique<AlgemeenModel>(*regelaar, inlog.get(), updates.get());
        return *model;
    }
};

TEST_F(Algemeen, OpschonenUitLegtHetNiveauStilEnBewaartHet) {
    AlgemeenModel& m = maakModel();
    m.zetOpschonen(true);
    // The picker index maps to a level: 0 is licht, as the assertion below confirms.
    m.kiesNiveau(0); // licht
    ASSERT_EQ(regelaar->instellingen().opschoonNiveau, Opschoonniveau::licht);

    m.zetOpschonen(false);
    EXPECT_FALSE(m.opschonen());
    EXPECT_EQ(m.niveau(), 0);
    m.kiesNiveau(1); // the closed picker cannot change it
    EXPECT_EQ(regelaar->instellingen().opschoonNiveau, Opschoonniveau::licht);
    // Both the live settings and what storage holds keep the level while clean-up is off.
    EXPECT_EQ(opslag.instellingen().opschoonNiveau, Opschoonniveau::licht);
    EXPECT_FALSE(opslag.instellingen().opschonen);

    m.zetOpschonen(true);
    EXPECT_TRUE(m.opschonen());
    // Turning clean-up on again shows the kept level: niveau() indexes niveauNamen, giving
    // "Licht".
    EXPECT_EQ(m.niveauNamen().at(m.niveau()), "Licht");
}

TEST_F(Algemeen, SchakelaarsGaanDoorDeRegelaarEnVolgenHem) {
    AlgemeenModel& m = maakModel();
    int meldingen = 0;
    QObject::connect(&m, &AlgemeenModel::gewijzigd, [&] { ++meldingen; });

    // Setting the opposite of the current value forces a real change, whatever the default is.
    m.zetRuisonderdrukking(!regelaar->instellingen().ruisonderdrukking);
    EXPECT_EQ(opslag.instellingen().ruisonderdrukking, regelaar->instellingen().ruisonderdrukking);
    m.zetSpraakopdrachten(false);
    EXPECT_FALSE(opslag.instellingen().spraakopdrachten);
    // Index 2 of the appearance picker is the dark appearance.
    m.kiesWeergave(2);
    EXPECT_EQ(regelaar->instellingen().weergave, Weergave::donker);
    m.zetKlembordHerstellen(false);
    EXPECT_FALSE(regelaar->klembordHerstellen());

    // A change made elsewhere (the menu's clean-up switch) reaches the page too.
    meldingen = 0;
    // A changed copy applied through pasInstellingenToe plays the part of the menu; the model must
    // hear of it through gewijzigd.
    ZegwerkInstellingen s = regelaar->instellingen();
    s.opschonen = !s.opschonen;
    regelaar->pasInstellingenToe(s);
    // Only that at least one signal came, since the number per change is not fixed by this test.
    EXPECT_GT(meldingen, 0);
    EXPECT_EQ(m.opschonen(), s.opschonen);
}

TEST_F(Algemeen, DezelfdeHoudtoetsDoetNietsEenAndereHoudtDeSneltoets) {
    // Modifier value 3 is Ctrl plus Alt (1 | 2), label D; the stored hold key is Fn, which the
    // list puts first.
    zetBureaublad(R"({"houdToets":"fn","wisselSneltoets":{"toetscode":2,"modificaties":3,"label":"D"}})");
    AlgemeenModel& m = maakModel();
    ASSERT_EQ(m.houdToets(), 0);
    const auto voor = logboekTeksten().size();
    // Picking the hold key already chosen changes nothing and so writes no log line.
    m.kiesHoudToets(0);
    EXPECT_EQ(logboekTeksten().size(), voor);

    // With Fn offered, entry 1 is right Alt; the toggle shortcut must survive the change of hold
    // key.
    m.kiesHoudToets(1);
    EXPECT_EQ(regelaar->bureaubladInstellingen().houdToets, HoudToets::rechterOption);
    ASSERT_TRUE(regelaar->bureaubladInstellingen().wisselSneltoets);
    EXPECT_EQ(regelaar->bureaubladInstellingen().wisselSneltoets->label, "D");
}

TEST_F(Algemeen, IntrekkenWistDeToestemmingMetEenRegel) {
    // A consent record given now for the Mistral-via-server purpose, written before the model
    // exists so it is read at construction.
    opslag.schrijfCloudToestemming(
        CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, klok.nu()));
    AlgemeenModel& m = maakModel();
    ASSERT_TRUE(m.heeftToestemming());
    EXPECT_FALSE(m.toestemmingDatum().isEmpty());
    const auto voor = logboekTeksten();

    // Withdrawing clears the model, the stored consent and its file, and adds exactly one log
    // line, checked word for word.
    m.trekToestemmingIn();
    EXPECT_FALSE(m.heeftToestemming());
    EXPECT_FALSE(opslag.cloudToestemming());
    EXPECT_FALSE(bytes("toestemming.cloud"));
    auto na = logboekTeksten();
    ASSERT_EQ(na.size(), voor.size() + 1);
    EXPECT_EQ(na.back(), "Toestemming voor de spraakdienst ingetrokken: dicteren kan pas na nieuw akkoord");
}

TEST_F(Algemeen, EenOudeToestemmingToontNogHaarDatum) {
    // A record built by hand with version 1 and a fixed time; 1'700'000'000 seconds falls in 2023,
    // which is all the check needs without depending on the date format.
    CloudToestemming oud{1, Datum::vanSeconden(1'700'000'000), {ToestemmingsDoel::mistralViaServer}};
    opslag.schrijfCloudToestemming(oud);
    AlgemeenModel& m = maakModel();
    EXPECT_TRUE(m.heeftToestemming());
    EXPECT_TRUE(m.toestemmingDatum().contains("2023")) << m.toestemmingDatum().toStdString();
}

TEST_F(Algemeen, GevenVraagtDeRegelaarOmHetGesprek) {
    AlgemeenModel& m = maakModel();
    // The fake dialog answers yes, so the consent conversation the regelaar runs ends with consent
    // given.
    dialogen.akkoord = true;
    m.geefToestemming();
    EXPECT_TRUE(m.heeftToestemming());
}

TEST(Voetnoot, VolgtDeDienstAchterDeServer) {
    struct Geval {
        Aanbieder aanbieder;
        const char* tekst;
    };
    // The footnote names the provider behind the server and its region, one fixed text per
    // provider.
    for (const Geval& g :
         {Geval{Aanbieder::mistral, "Audio en tekst gaan via de Zegwerk-server naar Mistral in de EU."},
          Geval{Aanbieder::openAI, "Audio en tekst gaan via de Zegwerk-server naar OpenAI in de VS."}})
        EXPECT_EQ(voetnootTekst(g.aanbieder), g.tekst);
}

TEST_F(Algemeen, EenBewaardOpenAIRecordNoemtOpenAI) {
    // Settings stored before the model is made: engine zegwerk with OpenAI as server provider, so
    // the footnote read at construction must name OpenAI.
    ZegwerkInstellingen s = ZegwerkInstellingen::standaard();
    s.motor = Motor::zegwerk;
    s.serverAanbieder = Aanbieder::openAI;
    opslag.schrijfInstellingen(s);
    AlgemeenModel& m = maakModel();
    EXPECT_EQ(m.voetnoot().toStdString(), "Audio en tekst gaan via de Zegwerk-server naar OpenAI in de VS.");
}

TEST_F(Algemeen, InlogSchakelaarToontWatHetSysteemZegt) {
    AlgemeenModel& m = maakModel();
    EXPECT_FALSE(m.inlogAan());
    m.zetInloggen(true);
    EXPECT_TRUE(m.inlogAan());
    // Switching on writes the desktop file; the switch reports what is on disk, not what was
    // asked.
    EXPECT_TRUE(QFile::exists(map.path() + "/autostart/zegwerk.desktop"));
    m.zetInloggen(false);
    EXPECT_FALSE(m.inlogAan());

    // A folder that cannot be made: the failure text under the title, the switch as the system has it.
    QFile blokkade(map.path() + "/bestand");
    ASSERT_TRUE(blokkade.open(QIODevice::WriteOnly));
    blokkade.close();
    AutostartInlogitem kapot(map.path() + "/bestand/autostart/zegwerk.desktop", "/usr/bin/zegwerk");
    // A second model shares the regelaar and update control but uses the login item that cannot be
    // written.
    AlgemeenModel m2(*regelaar, &kapot, updates.get());
    m2.zetInloggen(true);
    EXPECT_FALSE(m2.inlogAan());
    EXPECT_FALSE(m2.inlogMelding().isEmpty());
}

TEST_F(Algemeen, UpdateRij) {
    AlgemeenModel& m = maakModel();
    EXPECT_EQ(m.versie(), "Versie 1.4 (212)");
    EXPECT_TRUE(m.automatischZoeken());
    m.zetAutomatischZoeken(false);
    // The model passes the switch straight to the update component.
    EXPECT_FALSE(onderdeel.vlag);
    EXPECT_FALSE(m.automatischZoeken());
    m.zoekNu();
    EXPECT_EQ(onderdeel.gecontroleerd, 1);

    // The button's state is read when the page opens, not kept in step by itself.
    onderdeel.kan = false;
    // Still true: the model kept the value it read earlier.
    EXPECT_TRUE(m.kanZoeken());
    m.geopend();
    EXPECT_FALSE(m.kanZoeken());
    // With kanZoeken false, zoekNu does not reach controleerNu, so the count stays at 1.
    m.zoekNu();
    EXPECT_EQ(onderdeel.gecontroleerd, 1);

    // Without login item or update control the model still works: the version shows question marks
    // and searching is off.
    AlgemeenModel zonder(*regelaar, nullptr, nullptr);
    EXPECT_EQ(zonder.versie(), "Versie ? (?)");
    EXPECT_FALSE(zonder.kanZoeken());
}

TEST_F(RegelaarTest, PaginaKeuze) {
    maak();
    VensterModel v(*regelaar);
    // Six pages, first "Algemeen", last "Hulp en feedback".
    ASSERT_EQ(v.titels().size(), 6);
    EXPECT_EQ(v.titels().front(), "Algemeen");
    EXPECT_EQ(v.titels().back(), "Hulp en feedback");
    int meldingen = 0;
    QObject::connect(&v, &VensterModel::gekozenGewijzigd, [&] { ++meldingen; });
    // Index 3 is the permissions page; the choice is kept in the regelaar, and the signal fires
    // once for the change.
    v.kies(3);
    EXPECT_EQ(regelaar->gekozenTab(), Regelaar::InstellingenTab::toestemmingen);
    EXPECT_EQ(v.titel(), "Toestemmingen");
    v.kies(3); // the page already chosen: nothing changes
    EXPECT_EQ(meldingen, 1);
    // An index past the last page is ignored and the choice stays at 3.
    v.kies(99);
    EXPECT_EQ(v.gekozen(), 3);
    v.kies(5);
    EXPECT_FALSE(v.paginaScrollt()); // the feedback page has no scrolling container
    v.kies(0);
    EXPECT_TRUE(v.paginaBestand().endsWith("Algemeen.qml"));
}

TEST_F(RegelaarTest, PijltjesInDeZijbalkStoppenAanDeRanden) {
    maak();
    VensterModel v(*regelaar);
    // Arrow steps are clamped to 0..5: -1 from 0 stays at 0, +10 from 1 stops at 5, -2 from 5
    // gives 3.
    v.stap(-1);
    EXPECT_EQ(v.gekozen(), 0);
    v.stap(1);
    EXPECT_EQ(v.gekozen(), 1);
    v.stap(10);
    EXPECT_EQ(v.gekozen(), 5);
    v.stap(1);
    EXPECT_EQ(v.gekozen(), 5);
    v.stap(-2);
    EXPECT_EQ(v.gekozen(), 3);
}

// Arguments are current scroll, view height 100, content height 500, item top, item bottom and
// margin 10; the result is the new scroll position.
TEST(ScrollVoorZicht, AlleenZoVerAlsNodig) {
    // A view 100 high over content 500 high, margin 10.
    struct Geval {
        const char* wat;
        double scrollY, boven, onder, verwacht;
    };
    // Traced: below needs 180 + 10 - 100 = 90; above needs 150 - 10 = 140; near the top 5 - 10 =
    // -5 is clamped to 0; near the end 495 + 10 - 100 = 405 is clamped to 500 - 100 = 400; a
    // bottom at 95 plus margin 10 passes the view's 100, giving 5.
    const Geval gevallen[] = {
        {"already in view", 50, 80, 120, 50},
        {"below: its bottom and the margin at the foot", 0, 150, 180, 90},
        {"above: its top and the margin at the head", 200, 150, 180, 140},
        {"taller than the view: its top", 0, 150, 300, 140},
        {"near the top: not past the start", 40, 5, 30, 0},
        {"near the end: not past the end", 0, 470, 495, 400},
        {"just inside the margin counts as out", 0, 20, 95, 5},
    };
    for (const Geval& g : gevallen)
        EXPECT_EQ(scrollVoorZicht(g.scrollY, 100, 500, g.boven, g.onder, 10), g.verwacht) << g.wat;
    // With content 60 in a view of 100 the largest scroll is 0, so the result is 0 whatever the
    // item.
    EXPECT_EQ(scrollVoorZicht(0, 100, 60, 10, 90, 10), 0) << "content shorter than the view never scrolls";
}

TEST(Schuifrand, KomtOpMetWatErOnderGaat) {
    // The edge's opacity rises linearly from 0 at scroll 0 to 1 at schuifrandHoogte and is clamped
    // at both ends: -5 gives 0, 400 gives 1.
    const std::pair<double, double> gevallen[] = {
        {-5, 0}, // pulled past the top
        {0, 0},  {schuifrandHoogte / 2, 0.5}, {schuifrandHoogte, 1}, {400, 1},
    };
    for (auto [scrollY, dekking] : gevallen)
        EXPECT_DOUBLE_EQ(schuifrandDekking(scrollY), dekking) << scrollY;
}

// ---- shortcut recorder

struct Opnemer : RegelaarTest {
    std::unique_ptr<SneltoetsOpnemerModel> o;
    void SetUp() override {
        // Stored shortcut: code 2 with modifiers 3 (Ctrl and Alt), label D, so the recorder starts
        // by showing "Ctrl+Alt+D".
        zetBureaublad(R"({"houdToets":"fn","wisselSneltoets":{"toetscode":2,"modificaties":3,"label":"D"}})");
        maak();
        o = std::make_unique<SneltoetsOpnemerModel>(*regelaar);
        // Calls made while building are cleared, so each test sees only the monitor calls it
        // causes.
        monitor->aanroepen.clear();
    }
    // Bit values of the stored modifiers: 3 is ctrl | opt and 9 is ctrl | cmd, as the saved JSON
    // below shows.
    static constexpr int64_t ctrl = 1, opt = 2, shift = 4, cmd = 8;
};

TEST_F(Opnemer, BeginHaaltDeSneltoetsWegStopZetHemTerug) {
    // Starting a recording unregisters the current shortcut, so pressing it while recording does
    // not trigger it; stopping registers it again.
    o->begin();
    EXPECT_TRUE(o->neemtOp());
    EXPECT_EQ(monitor->aanroepen, std::vector<std::string>{"verwijderWissel"});
    o->verwerk(SneltoetsOpnemerModel::escape, cmd, std::nullopt); // with modifiers Esc stops too
    EXPECT_FALSE(o->neemtOp());
    EXPECT_EQ(monitor->aanroepen, (std::vector<std::string>{"verwijderWissel", "registreerWissel"}));
    EXPECT_EQ(o->toets(), "Ctrl+Alt+D");
    // Stopping when nothing records registers nothing.
    o->stop();
    EXPECT_EQ(monitor->aanroepen.size(), 2u);
}

TEST_F(Opnemer, GeldigeCombinatieWordtBewaard) {
    o->begin();
    // Code 8 with Ctrl and Super, typed "c": recording ends, the label is stored upper case, and
    // the modifiers are saved as 1 | 8 = 9.
    o->verwerk(8, ctrl | cmd, "c");
    EXPECT_FALSE(o->neemtOp());
    EXPECT_EQ(o->toets(), "Ctrl+Super+C");
    EXPECT_TRUE(o->heeftCombinatie());
    // The saved desktop settings file is decoded again to check what reached disk.
    auto m = BerichtCodec::decodeer<BureaubladInstellingen>(bytes("mac.instellingen"));
    ASSERT_TRUE(m && m->wisselSneltoets);
    EXPECT_EQ(m->wisselSneltoets->naarJson(), Json::parse(R"({"toetscode":8,"modificaties":9,"label":"C"})"));
}

TEST_F(Opnemer, LabelsEnOngeldigeCombinaties) {
    struct Geval {
        uint32_t code;
        int64_t modificaties;
        std::optional<std::string> tekens;
        const char* toets; // empty: not valid, the hint shows and recording goes on
    };
    // A key with no modifier or with Shift alone is refused; a typed space and carriage return get
    // the names Spatie and Enter; keys that type nothing are named by their code, 122 as F1 and 96
    // as F5.
    const Geval gevallen[] = {
        {2, 0, "d", ""},
        {2, shift, "d", ""},
        {49, ctrl, " ", "Ctrl+Spatie"},
        {36, ctrl, "\r", "Ctrl+Enter"},
        {122, opt, std::nullopt, "Alt+F1"},
        {96, ctrl | shift, std::nullopt, "Ctrl+Shift+F5"},
        {2, ctrl | opt, "d", "Ctrl+Alt+D"},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.code);
        o->begin();
        o->verwerk(g.code, g.modificaties, g.tekens);
        // An empty expected name marks a refused combination.
        if (*g.toets == 0) {
            EXPECT_TRUE(o->neemtOp());
            EXPECT_EQ(o->hint(), "Gebruik ook Ctrl, Alt of Super.");
        } else {
            EXPECT_FALSE(o->neemtOp());
            EXPECT_EQ(o->toets(), g.toets);
        }
        // Stop between cases, so each starts from a fresh recording.
        o->stop();
    }
}

// The hint stays while the user tries again, and goes with the recording, however that ends.
TEST_F(Opnemer, HintGaatMetHetOpnemen) {
    // The four ways a recording ends; each run first makes two refused presses so the hint is
    // showing.
    const std::pair<const char*, std::function<void()>> einden[] = {
        {"geldige combinatie", [&] { o->verwerk(2, ctrl, "d"); }},
        {"Esc", [&] { o->verwerk(SneltoetsOpnemerModel::escape, 0, std::nullopt); }},
        {"Annuleer", [&] { o->wissel(); }},
        {"andere pagina", [&] { o->verlaten(); }},
    };
    for (const auto& [naam, einde] : einden) {
        SCOPED_TRACE(naam);
        o->begin();
        o->verwerk(2, 0, "d");
        o->verwerk(2, shift, "d");
        EXPECT_TRUE(o->neemtOp());
        EXPECT_EQ(o->hint(), "Gebruik ook Ctrl, Alt of Super.");
        einde();
        EXPECT_FALSE(o->neemtOp());
        EXPECT_TRUE(o->hint().isEmpty());
    }
}

TEST_F(Opnemer, DezelfdeCombinatieOpnieuwLogtNiets) {
    const auto voor = logboekTeksten().size();
    o->begin();
    // Recording the stored combination again writes no log line, but the shortcut is still
    // registered again after begin removed it.
    o->verwerk(2, ctrl | opt, "d");
    EXPECT_EQ(logboekTeksten().size(), voor);
    EXPECT_EQ(monitor->aanroepen.back(), "registreerWissel");
}

TEST_F(Opnemer, WisHaaltDeCombinatieWeg) {
    // Clearing needs no recording; it removes the shortcut, shows "Geen" and registers the empty
    // state with the monitor.
    o->wis();
    EXPECT_FALSE(o->heeftCombinatie());
    EXPECT_EQ(o->toets(), "Geen");
    EXPECT_FALSE(regelaar->bureaubladInstellingen().wisselSneltoets);
    EXPECT_EQ(monitor->aanroepen.back(), "registreerWissel");
}

TEST(Toetsvertaling, X11NaarDeKern) {
    // Xorg numbers keys 8 above evdev: 40 is D, 65 the space bar, 9 Escape.
    EXPECT_EQ(macCodeVanX11(40), 2u);
    EXPECT_EQ(macCodeVanX11(65), 49u);
    EXPECT_EQ(macCodeVanX11(9), 53u);
    EXPECT_EQ(macCodeVanX11(10), 18u); // the 1
    // Code 3 is below the offset of 8 and so has no key.
    EXPECT_FALSE(macCodeVanX11(3));
    // Shift, Control, Alt, Super; Caps Lock (2) and NumLock (16) do not count.
    EXPECT_EQ(combinatieModificatiesVanX11(0x4 | 0x8), 3);
    EXPECT_EQ(combinatieModificatiesVanX11(0x1 | 0x40 | 0x2 | 0x10), 12);
    // Latin-1 keysyms are their own code point, 0xe9 being é; keysyms from 0x1000000 carry a
    // Unicode code point, here U+20AC; Return types nothing.
    EXPECT_EQ(tekensVanKeysym('d'), "d");
    EXPECT_EQ(tekensVanKeysym(0xe9), "é");
    EXPECT_EQ(tekensVanKeysym(0x10020ac), "€");
    EXPECT_FALSE(tekensVanKeysym(0xff0d)); // Return
}

TEST_F(Opnemer, EenToetsZonderNaamKrijgtEenHint) {
    o->begin();
    // A key at a known place that types nothing and has no name of its own.
    o->verwerk(10, ctrl, std::nullopt);
    EXPECT_TRUE(o->neemtOp());
    EXPECT_EQ(o->hint(), "Deze toets kan Zegwerk niet gebruiken. Kies een andere.");
    EXPECT_EQ(o->toets(), "Ctrl+Alt+D"); // the stored one stays
    // A valid combination afterwards ends the recording and replaces the stored one.
    o->verwerk(2, ctrl | shift, "d");
    EXPECT_FALSE(o->neemtOp());
    EXPECT_EQ(o->toets(), "Ctrl+Shift+D");
}

TEST_F(Algemeen, FnAlleenWaarDeRouteHemZiet) {
    struct Geval {
        const char* opgeslagen;
        bool invoer, x11;
        std::vector<QString> namen;
        const char* gekozen;
        bool hint;
    };
    const std::vector<QString> zonderFn{"Rechter Alt (AltGr)", "Rechter Super", "Uit"};
    const std::vector<QString> metFn{"Fn", "Rechter Alt (AltGr)", "Rechter Super", "Uit"};
    // Fn is listed when evdev input is allowed, or when Fn is already stored; in this table the
    // hint shows only for a stored Fn with X11 on and evdev refused.
    const Geval gevallen[] = {
        {"rechterOption", true, true, metFn, "Rechter Alt (AltGr)", false},
        {"rechterOption", false, true, zonderFn, "Rechter Alt (AltGr)", false},
        {"rechterCommand", false, false, zonderFn, "Rechter Super", false},
        {"fn", true, false, metFn, "Fn", false},
        // A stored Fn stays visible where it cannot be seen, with the hint.
        {"fn", false, true, metFn, "Fn", true},
        {"fn", false, false, metFn, "Fn", false},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(std::string(g.opgeslagen) + (g.invoer ? " evdev" : g.x11 ? " x11" : " geen"));
        // Model goes before the regelaar it refers to; both are rebuilt so the new desktop
        // settings are read at construction.
        model.reset();
        regelaar.reset();
        zetBureaublad(std::string(R"({"houdToets":")") + g.opgeslagen + R"("})");
        toestemmingen.nu.invoermonitoring =
            g.invoer ? Toestemmingen::Stand::toegestaan : Toestemmingen::Stand::geweigerd;
        toestemmingen.nu.toegankelijkheid = g.x11;
        AlgemeenModel& m = maakModel();
        // Makes the regelaar read the fake permissions just set.
        regelaar->verversToestemmingen();
        const QStringList namen = m.houdToetsNamen();
        EXPECT_EQ(std::vector<QString>(namen.begin(), namen.end()), g.namen);
        ASSERT_GE(m.houdToets(), 0);
        EXPECT_EQ(namen.at(m.houdToets()), g.gekozen);
        EXPECT_EQ(m.houdToetsHint().isEmpty(), !g.hint) << m.houdToetsHint().toStdString();
    }
    // Choosing goes by what is offered: the second entry without Fn is right Super.
    model.reset();
    regelaar.reset();
    zetBureaublad(R"({"houdToets":"rechterOption"})");
    toestemmingen.nu.invoermonitoring = Toestemmingen::Stand::geweigerd;
    toestemmingen.nu.toegankelijkheid = true;
    AlgemeenModel& m = maakModel();
    regelaar->verversToestemmingen();
    // Without Fn, index 1 of the list is right Super, stored as rechterCommand.
    m.kiesHoudToets(1);
    EXPECT_EQ(regelaar->bureaubladInstellingen().houdToets, HoudToets::rechterCommand);
}

TEST_F(Algemeen, DeDatumStaatInHetNederlandsWatDeLocaleOokIs) {
    const QLocale oud;
    // An English locale as default, to show the date does not follow it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    opslag.schrijfCloudToestemming(
        CloudToestemming{1, Datum::vanSeconden(1'797'336'000), {ToestemmingsDoel::mistralViaServer}});
    AlgemeenModel& m = maakModel();
    // EXPECT rather than ASSERT, so the default locale below is restored even when this fails, and
    // later tests keep theirs.
    EXPECT_EQ(m.toestemmingDatum(), "15 dec. 2026");
    QLocale::setDefault(oud);
}

} // namespace
