// The menu-bar symbol, the status and hint texts, the dark look and the menu model.
#include "regelaar/Opzet.h"

#include "Basis/JsonHulp.h"
#include "Regelaar/MenuInhoud.h"

#include <gmock/gmock.h>

using namespace zegwerk;
using namespace zegwerk::app;
using ::testing::ElementsAre;
using Stand = Toestemmingen::Stand;
using DictaatToestand = Regelaar::Toestand;
using Soort = MenuRegel::Soort;

namespace {

// Flattens a menu to its titles, with separators as "---", so a whole menu can be compared in one
// ElementsAre.
std::vector<std::string> titels(const std::vector<MenuRegel>& menu) {
    std::vector<std::string> uit;
    for (const auto& r : menu)
        uit.push_back(r.soort == Soort::scheiding ? "---" : r.titel);
    return uit;
}

// Returns the first row carrying the action, or null. Callers that dereference it expect the row
// to be there.
const MenuRegel* zoek(const std::vector<MenuRegel>& menu, MenuActie actie) {
    for (const auto& r : menu)
        if (r.actie == actie) return &r;
    return nullptr;
}

} // namespace

// The symbol and status follow the dictation state, the permissions and the hold key together. A
// recording or processing state shows its own symbol even when permission is missing. When ready,
// a missing input permission blocks only the Fn hold key, while a missing third permission blocks
// the Option case too.
TEST_F(RegelaarTest, SymboolEnStatusPerToestand) {
    struct Geval {
        DictaatToestand toestand;
        Toestemmingen toestemmingen;
        HoudToets houdtoets;
        const char* symbool;
        const char* status;
    };
    const Toestemmingen alles = nep::NepToestemmingen::alles();
    // Outside the `input` group the keyboards under /dev/input cannot be read.
    const Toestemmingen buitenGroep{Stand::toegestaan, Stand::geweigerd, true};
    const Toestemmingen invoerNietGevraagd{Stand::toegestaan, Stand::onbekend, true};
    const Toestemmingen geenToegankelijkheid{Stand::toegestaan, Stand::toegestaan, false};
    const auto fn = HoudToets::fn;
    const auto option = HoudToets::rechterOption;
    const std::vector<Geval> gevallen{
        {DictaatToestand::klaar, alles, option, "mic", "Klaar"},
        {DictaatToestand::klaar, alles, fn, "mic", "Klaar"},
        // The X11 route serves every hold key but Fn.
        {DictaatToestand::klaar, buitenGroep, option, "mic", "Klaar"},
        {DictaatToestand::klaar, buitenGroep, fn, "mic.slash", "Toestemming nodig"},
        {DictaatToestand::klaar, invoerNietGevraagd, fn, "mic.slash", "Toestemming nodig"},
        {DictaatToestand::klaar, geenToegankelijkheid, option, "mic.slash", "Toestemming nodig"},
        {DictaatToestand::neemtOp, invoerNietGevraagd, fn, "waveform.circle.fill", "Neemt op"},
        {DictaatToestand::verwerken, invoerNietGevraagd, fn, "ellipsis.circle", "Verwerken"},
        {DictaatToestand::verwerken, alles, option, "ellipsis.circle", "Verwerken"},
    };
    // One controller serves every case, so each case sets all three inputs anew before reading.
    auto& r = maak();
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.toestemmingen.samenvatting() + ", houdtoets " + houdtoetsNaam(g.houdtoets));
        BureaubladInstellingen m = r.bureaubladInstellingen();
        m.houdToets = g.houdtoets;
        r.zetBureaubladInstellingenWaarde(m);
        r.zetToestand(g.toestand);
        r.zetToestemmingen(g.toestemmingen);
        EXPECT_EQ(r.menuSymbool(), g.symbool);
        EXPECT_EQ(r.statusTekst(), g.status);
    }
}

TEST_F(RegelaarTest, Sneltoetsregels) {
    struct Geval {
        const char* bureaubladInstellingen;
        SneltoetsMonitor::Mechanisme route;
        std::optional<std::string> verwacht;
    };
    using M = SneltoetsMonitor::Mechanisme;
    const std::string wissel = R"(,"wisselSneltoets":{"toetscode":49,"modificaties":9,"label":"Spatie"})";
    const std::vector<Geval> gevallen{
        {R"({"houdToets":"uit"})", M::evdev, std::nullopt},
        {R"({"houdToets":"fn"})", M::geen, "Houdtoets wacht op toegang tot het toetsenbord"},
        {R"({"houdToets":"rechterCommand"})", M::x11, "Houd Rechter Super ingedrukt"},
        {R"({"houdToets":"rechterOption"})", M::x11, "Houd Rechter Alt (AltGr) ingedrukt"},
        {"", M::evdev, "Houd Fn ingedrukt, Ctrl+Super+Spatie aan/uit"},
        // Only the keyboards under /dev/input report Fn: the hint does not claim it works.
        {R"({"houdToets":"fn"})", M::x11, "Fn is via X11 niet te zien: kies een andere houdtoets"},
        {"uit", M::geen, "Ctrl+Super+Spatie aan/uit"},
    };
    for (const auto& g : gevallen) {
        std::string tekst = g.bureaubladInstellingen;
        if (tekst.empty()) tekst = R"({"houdToets":"fn")" + wissel + "}";
        if (tekst == "uit") tekst = R"({"houdToets":"uit")" + wissel + "}";
        // The settings text is set before maak, so each new controller reads it when it is built.
        zetBureaublad(tekst);
        auto& r = maak();
        r.zetHoudtoetsMechanisme(g.route);
        EXPECT_EQ(r.sneltoetsRegels(), g.verwacht) << tekst;
    }
}

// Automatic follows uiterlijk.donker, read by a controller built after it is set, while licht and
// donker ignore the system look.
TEST_F(RegelaarTest, DonkerNaarWeergaveEnSysteem) {
    for (bool systeem : {false, true}) {
        uiterlijk.donker = systeem;
        auto& r = maak();
        ZegwerkInstellingen s = r.instellingen();
        s.weergave = Weergave::automatisch;
        r.zetInstellingen(s);
        EXPECT_EQ(r.isDonker(), systeem);
        s.weergave = Weergave::licht;
        r.zetInstellingen(s);
        EXPECT_FALSE(r.isDonker());
        s.weergave = Weergave::donker;
        r.zetInstellingen(s);
        EXPECT_TRUE(r.isDonker());
    }
}

// With every permission on the evdev route, the second row is the hint for the default hold key,
// Right Alt, and both opschonen and toonBalk start ticked.
TEST_F(RegelaarTest, MenuInRustMetAlleToestemmingen) {
    toestemmingen.nu = nep::NepToestemmingen::alles();
    auto& r = maak();
    r.zetHoudtoetsMechanisme(SneltoetsMonitor::Mechanisme::evdev);
    auto menu = menuInhoud(r);
    EXPECT_THAT(titels(menu),
                ElementsAre("Klaar", "Houd Rechter Alt (AltGr) ingedrukt", "---", "Start dicteren", "---",
                            "Tekst opschonen", "Toon balkje", "---", "Feedback...", "Instellingen...",
                            "Zoek naar updates...", "Stop Zegwerk"));
    EXPECT_EQ(menu[0].soort, Soort::tekst);
    EXPECT_EQ(menu[1].soort, Soort::tekst);
    EXPECT_EQ(zoek(menu, MenuActie::opschonen)->soort, Soort::schakelaar);
    EXPECT_TRUE(zoek(menu, MenuActie::opschonen)->aangevinkt);
    EXPECT_TRUE(zoek(menu, MenuActie::toonBalk)->aangevinkt);
    EXPECT_EQ(zoek(menu, MenuActie::instellingen)->sneltoets, MenuRegel::Sneltoets::instellingen);
    EXPECT_EQ(zoek(menu, MenuActie::stoppen)->sneltoets, MenuRegel::Sneltoets::stoppen);
}

// The fixture's default permissions leave the controller needing permission, which adds the row
// that opens the permissions page.
TEST_F(RegelaarTest, MenuPerDictaatToestand) {
    auto& r = maak();
    auto menu = menuInhoud(r);
    EXPECT_EQ(titels(menu)[0], "Toestemming nodig");
    EXPECT_TRUE(zoek(menu, MenuActie::toestemmingenRegelen));

    r.zetToestand(DictaatToestand::neemtOp);
    menu = menuInhoud(r);
    EXPECT_EQ(titels(menu)[0], "Neemt op");
    EXPECT_FALSE(zoek(menu, MenuActie::startDictaat));
    EXPECT_TRUE(zoek(menu, MenuActie::stopDictaat));
    EXPECT_TRUE(zoek(menu, MenuActie::annuleerOpname));
    // While recording, stop and cancel replace start. While processing, none of the three appear,
    // and "Verwerken..." shows exactly once.
    EXPECT_TRUE(zoek(menu, MenuActie::stopDictaat)->titel.starts_with("Stop en "));

    r.zetToestand(DictaatToestand::verwerken);
    menu = menuInhoud(r);
    EXPECT_FALSE(zoek(menu, MenuActie::startDictaat));
    EXPECT_FALSE(zoek(menu, MenuActie::stopDictaat));
    EXPECT_FALSE(zoek(menu, MenuActie::annuleerOpname));
    auto t = titels(menu);
    EXPECT_EQ(std::count(t.begin(), t.end(), "Verwerken..."), 1);
}

TEST_F(RegelaarTest, LaatsteDictaatMetVoorstellen) {
    auto& r = maak();
    r.zetWoordVoorstellen({"Korbelin", "Zegwerk"});
    // Suggestions show only under a last dictation.
    EXPECT_FALSE(zoek(menuInhoud(r), MenuActie::woordToevoegen));
    EXPECT_FALSE(zoek(menuInhoud(r), MenuActie::voorstelToevoegen));

    // The newline in the last text shows as a space in the menu title, and the style name appears
    // in brackets.
    r.zetLaatsteDictaat(Regelaar::LaatsteDictaat{"ruw", "Hallo\nwereld", Stijl::zakelijk});
    auto t = titels(menuInhoud(r));
    auto start = std::find(t.begin(), t.end(), "Start dicteren");
    ASSERT_NE(start, t.end());
    // The five rows after "Start dicteren" are a separator, the last dictation, the free-word
    // entry, and then one row per suggestion in their given order.
    EXPECT_THAT(std::vector<std::string>(start + 1, start + 6),
                ElementsAre("---", "Laatste dictaat (Zakelijk): Hallo wereld", "+ woord...", "+ Korbelin",
                            "+ Zegwerk"));
    EXPECT_EQ(zoek(menuInhoud(r), MenuActie::voorstelToevoegen)->woord, "Korbelin");
}

// Up to 50 characters stay whole, and 51 become the first 50 plus an ellipsis. Each "\n" becomes a
// space, so "\r\n" keeps its "\r" followed by a space.
TEST(MenuIngekort, VijftigTekensEnEenBeletselteken) {
    const std::string vijftig(50, 'a');
    EXPECT_EQ(ingekort(vijftig), vijftig);
    EXPECT_EQ(ingekort(vijftig + "b"), vijftig + "…");
    EXPECT_EQ(ingekort("een\ntwee\r\ndrie"), "een twee\r drie");
    // Characters as the user sees them: a flag and a decomposed é count as one each.
    std::string vlaggen;
    for (int i = 0; i < 51; ++i)
        vlaggen += "🇳🇱";
    // Fifty-one flags are cut after 50 whole flags, never inside one, because each flag counts as
    // a single character.
    EXPECT_EQ(ingekort(vlaggen), vlaggen.substr(0, 50 * std::string("🇳🇱").size()) + "…");
    std::string e = "e\u0301";
    std::string vijftigE;
    for (int i = 0; i < 50; ++i)
        vijftigE += e;
    EXPECT_EQ(ingekort(vijftigE), vijftigE);
}

// Each action returns true, selects its tab and shows the window on that tab. Repeating
// toestemmingenRegelen makes a fourth show, even though the tab is unchanged.
TEST_F(RegelaarTest, MenuactiesOpenenDeJuistePagina) {
    auto& r = maak();
    using Tab = Regelaar::InstellingenTab;
    struct Geval {
        MenuActie actie;
        Tab tab;
    };
    for (const auto& g :
         {Geval{MenuActie::feedback, Tab::feedback}, Geval{MenuActie::instellingen, Tab::algemeen},
          Geval{MenuActie::toestemmingenRegelen, Tab::toestemmingen}}) {
        MenuRegel regel;
        regel.actie = g.actie;
        EXPECT_TRUE(voerUit(r, regel));
        EXPECT_EQ(r.gekozenTab(), g.tab);
        ASSERT_FALSE(venster->getoond.empty());
        EXPECT_EQ(venster->getoond.back(), g.tab);
    }
    // The window comes up again even on the page it already shows.
    MenuRegel nogmaals;
    nogmaals.actie = MenuActie::toestemmingenRegelen;
    voerUit(r, nogmaals);
    EXPECT_EQ(venster->getoond.size(), 4u);
}

TEST_F(RegelaarTest, MenuSchakelaarToonBalkEnDeActiesVanDeApp) {
    auto& r = maak();
    // The menu is built once, before the toggle, and its rows are reused for the later actions.
    auto menu = menuInhoud(r);
    EXPECT_TRUE(voerUit(r, *zoek(menu, MenuActie::toonBalk)));
    EXPECT_FALSE(r.toonBalk());
    EXPECT_FALSE(zoek(menuInhoud(r), MenuActie::toonBalk)->aangevinkt);
    EXPECT_EQ(logboekTeksten().back(), "Balkje: uit");

    // voerUit returns false for the update check and for quitting.
    EXPECT_FALSE(voerUit(r, *zoek(menu, MenuActie::zoekUpdates)));
    EXPECT_FALSE(voerUit(r, *zoek(menu, MenuActie::stoppen)));
}
