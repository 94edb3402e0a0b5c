// The word-list page: the text stored at every change, the count it states, changes from elsewhere, and
// a term typed away and back during one visit keeping its spoken variants, origin and count.
#include "regelaar/Opzet.h"

#include "Regelaar/WoordenlijstPagina.h"

#include <gmock/gmock.h>

using namespace zegwerk;
using namespace zegwerk::app;
using ::testing::ElementsAre;

class WoordenlijstTest : public RegelaarTest {
  protected:
    std::unique_ptr<WoordenlijstPagina> pagina;

    Regelaar& metLijst(std::vector<std::string> woorden) {
        auto& r = maak();
        auto s = r.instellingen();
        s.zetWoorden(std::move(woorden));
        r.pasInstellingenToe(s);
        return r;
    }
    void open() {
        pagina = std::make_unique<WoordenlijstPagina>(*regelaar);
        pagina->laad();
    }
};

TEST_F(WoordenlijstTest, TerugGetypteTermHoudtVariantenEnHerkomst) {
    auto& r = metLijst({"Zegwerk", "Korbelin"});
    auto s = r.instellingen();
    ASSERT_TRUE(s.onthoud({"korbeleen", "Korbelin"}, klok.nu(), WoordHerkomst::Bron::handmatig));
    s.toepassingen["Korbelin"] = 4;
    r.pasInstellingenToe(s);
    const auto varianten = r.instellingen().vervangingen;
    const auto herkomst = r.instellingen().herkomst;
    open();

    pagina->zetTekst("Zegwerk\nKorbelinx");
    EXPECT_THAT(r.instellingen().woorden(), ElementsAre("Zegwerk", "Korbelinx"));
    EXPECT_TRUE(r.instellingen().vervangingen.empty()); // what is stored follows the list
    pagina->zetTekst("Zegwerk\nKorbelin");
    EXPECT_THAT(r.instellingen().woorden(), ElementsAre("Zegwerk", "Korbelin"));
    EXPECT_TRUE(tekstMapsGelijk(r.instellingen().vervangingen, varianten));
    EXPECT_TRUE(tekstMapsGelijk(r.instellingen().herkomst, herkomst));
    EXPECT_EQ(r.instellingen().toepassingen.at("Korbelin"), 4);
    // Also through an empty text and back, and in other letter case.
    pagina->zetTekst("");
    pagina->zetTekst("Zegwerk\nkorbelin");
    EXPECT_TRUE(tekstMapsGelijk(r.instellingen().vervangingen, varianten));

    // Left out when the page is left: gone for good.
    pagina->zetTekst("Zegwerk");
    pagina.reset();
    open();
    pagina->zetTekst("Zegwerk\nKorbelin");
    EXPECT_TRUE(r.instellingen().vervangingen.empty());
    EXPECT_TRUE(r.instellingen().herkomst.empty());
}

TEST_F(WoordenlijstTest, TekstNaarLijst) {
    auto& r = metLijst({"Zegwerk"});
    open();
    EXPECT_EQ(pagina->tekst(), "Zegwerk");

    // The same term in another case: stored once, as typed first; both lines stay on screen.
    pagina->zetTekst("Zegwerk\nzegwerk\n");
    EXPECT_THAT(r.instellingen().woorden(), ElementsAre("Zegwerk"));
    EXPECT_EQ(pagina->tekst(), "Zegwerk\nzegwerk\n");
    EXPECT_EQ(pagina->uitleg(), "Een term per regel, maximaal 100. Nu: 1.");

    // No limit on this path: the count simply goes past the maximum.
    QString geplakt;
    for (int i = 0; i < 150; ++i)
        geplakt += QString("term%1\n").arg(i);
    pagina->zetTekst(geplakt);
    EXPECT_EQ(r.instellingen().woorden().size(), 150u);
    EXPECT_EQ(pagina->uitleg(), "Een term per regel, maximaal 100. Nu: 150.");

    pagina->zetTekst("  \n\t\n");
    EXPECT_TRUE(r.instellingen().woorden().empty());
}

TEST_F(WoordenlijstTest, WijzigingVanEldersVervangtDeTekst) {
    auto& r = metLijst({"Zegwerk"});
    open();
    int vervangen = 0;
    QObject::connect(pagina.get(), &WoordenlijstPagina::tekstVervangen, [&] { ++vervangen; });

    // The page's own saves leave the text as typed.
    pagina->zetTekst("Zegwerk\n\n  ");
    EXPECT_EQ(vervangen, 0);

    // A term added from the menu shows up in the editor, and the typed blank lines go.
    EXPECT_EQ(r.voegWoordToe("Korbelin"), std::nullopt);
    EXPECT_EQ(vervangen, 1);
    EXPECT_EQ(pagina->tekst(), "Zegwerk\nKorbelin");
    EXPECT_EQ(pagina->uitleg(), "Een term per regel, maximaal 100. Nu: 2.");
}
