// The paster's order, waits and restores on a virtual clock, with a clipboard and a target in memory.
// The target reads the clipboard some time after the keystroke, as an X11 program does.
#include "Regelaar/KlembordPlakker.h"
#include "fakes/Nep.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace zegwerk;
using namespace zegwerk::app;

namespace {

constexpr const char* tekstSoort = "text/plain";
constexpr const char* tijdelijk = "org.nspasteboard.TransientType";

KlembordInhoud tekstEnBeeld() {
    return {{{tekstSoort, "oud"}, {"image/png", std::string("\x89PNG\0\1", 6)}}};
}

class NepKlembord : public PlakKlembord {
  public:
    KlembordInhoud inhoud;
    int64_t teller = 0;
    int64_t gelezen = 0;

    int64_t wijzigingsteller() const override { return teller; }
    KlembordInhoud momentopname() override { return inhoud; }
    int64_t schrijf(const std::string& tekst) override {
        inhoud.items = {{tekstSoort, tekst}, {tijdelijk, ""}};
        return ++teller;
    }
    int64_t zetTekst(const std::string& tekst) override {
        inhoud.items = {{tekstSoort, tekst}};
        return ++teller;
    }
    void herstel(const KlembordInhoud& opname) override {
        inhoud = opname;
        ++teller;
    }
    int64_t leesbeurten() const override { return gelezen; }

    // The primary selection.
    std::optional<std::string> selectie;
    int64_t selectieTeller = 0;
    bool heeftSelectie() const override { return true; }
    void neemSelectieOp(std::function<void(std::optional<KlembordInhoud>)> klaar) override {
        KlembordInhoud k;
        if (selectie) k.items[tekstSoort] = *selectie;
        klaar(k);
    }
    int64_t zetSelectie(const std::string& tekst) override {
        selectie = tekst;
        return ++selectieTeller;
    }
    int64_t selectieteller() const override { return selectieTeller; }
    void herstelSelectie(const KlembordInhoud& opname) override {
        auto it = opname.items.find(tekstSoort);
        selectie = it == opname.items.end() ? std::nullopt : std::optional(it->second);
        ++selectieTeller;
    }

    // Another program takes the clipboard.
    void kopieer(KlembordInhoud nieuw) {
        inhoud = std::move(nieuw);
        ++teller;
    }
    std::optional<std::string> tekst() const {
        auto it = inhoud.items.find(tekstSoort);
        return it == inhoud.items.end() ? std::nullopt : std::optional(it->second);
    }
};

// The focused program: on each keystroke it fetches the clipboard `leesNa` seconds later (never when
// that is empty).
class NepDoel : public PlakToegang {
  public:
    NepDoel(nep::VirtueleKlok& klok, NepKlembord& klembord) : klok_(klok), klembord_(klembord) {}

    bool isVertrouwd = true;
    bool uitSelectie = false; // pastes the primary selection, as xterm does
    std::optional<double> leesNa = 0.05;
    std::vector<double> toetsen;        // times of the keystrokes
    std::vector<std::string> ontvangen; // what each paste put into the field

    bool vertrouwd() override { return isVertrouwd; }
    bool plaktUitSelectie() override { return uitSelectie; }
    std::optional<DesktopPlakDoel> huidigPlakDoel() override { return std::nullopt; }
    void stuurPlaktoets() override {
        toetsen.push_back(klok_.tijd());
        if (!leesNa) return;
        lezers_.push_back(klok_.eenmalig(*leesNa, [this] {
            ++klembord_.gelezen;
            ontvangen.push_back(uitSelectie ? klembord_.selectie.value_or("")
                                            : klembord_.tekst().value_or(""));
        }));
    }

  private:
    nep::VirtueleKlok& klok_;
    NepKlembord& klembord_;
    std::vector<std::unique_ptr<Wekker>> lezers_;
};

struct Opzet {
    nep::VirtueleKlok klok;
    NepKlembord klembord;
    NepDoel doel{klok, klembord};
    std::optional<KlembordPlakker> plakker;
    std::vector<std::pair<double, Plakker::Uitkomst>> uitkomsten;

    Opzet() { plakker.emplace(klok, klembord, doel); }

    void plak(
        const std::string& tekst, bool herstel, std::function<bool()> doelKlopt = [] { return true; }) {
        plakker->plak(tekst, herstel, std::move(doelKlopt),
                      [this](Plakker::Uitkomst u) { uitkomsten.emplace_back(klok.tijd(), u); });
    }
};

struct Plakken : ::testing::Test, Opzet {};

TEST_F(Plakken, SelectieTerminalKrijgtDeSelectieDieMetHetKlembordTerugkomt) {
    struct Geval {
        const char* naam;
        bool herstel;
        bool gebruikerSelecteert; // the user selects something else during the wait
        std::optional<std::string> selectieNa;
    };
    const Geval gevallen[] = {
        {"herstellen", true, false, "geselecteerd"},
        {"laten staan", false, false, "gedicteerd"},
        {"de gebruiker selecteert intussen", true, true, "nieuw"},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        Opzet t;
        t.doel.uitSelectie = true;
        t.klembord.kopieer(tekstEnBeeld());
        t.klembord.selectie = "geselecteerd";
        t.plak("gedicteerd", g.herstel);
        t.klok.verstrijk(0.1);
        ASSERT_EQ(t.doel.ontvangen, std::vector<std::string>{"gedicteerd"});
        if (g.gebruikerSelecteert) {
            t.klembord.selectie = "nieuw";
            ++t.klembord.selectieTeller;
        }
        t.klok.verstrijk(1);
        ASSERT_EQ(t.uitkomsten.size(), 1u);
        EXPECT_EQ(t.uitkomsten[0].second, Plakker::Uitkomst::verstuurd);
        EXPECT_EQ(t.klembord.selectie, g.selectieNa);
        EXPECT_EQ(t.klembord.tekst(), g.herstel ? std::optional<std::string>("oud") : "gedicteerd");
    }
}

TEST_F(Plakken, HerstelZetAllesTerugEnZonderHerstelBlijftDeTekst) {
    struct Geval {
        const char* naam;
        KlembordInhoud voor;
        bool herstel;
    };
    const Geval gevallen[] = {
        {"tekst en beeld, herstellen", tekstEnBeeld(), true},
        {"leeg, herstellen", {}, true},
        {"tekst en beeld, laten staan", tekstEnBeeld(), false},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        Opzet t;
        t.klembord.kopieer(g.voor);
        t.plak("gedicteerd", g.herstel);
        t.klok.voerWachtendeUit();
        ASSERT_EQ(t.doel.toetsen.size(), 1u);
        EXPECT_TRUE(t.uitkomsten.empty());
        // The outcome comes once the target fetched the text, before the wait is over.
        t.klok.verstrijk(0.05);
        ASSERT_EQ(t.uitkomsten.size(), 1u);
        EXPECT_EQ(t.uitkomsten[0].second, Plakker::Uitkomst::verstuurd);
        EXPECT_NEAR(t.uitkomsten[0].first, 0.05, 1e-9);
        // Only text that is to be replaced again carries the marker.
        EXPECT_EQ(t.klembord.inhoud.items.contains(tijdelijk), g.herstel);

        t.klok.verstrijk(0.54);
        EXPECT_EQ(t.klembord.tekst(), "gedicteerd");
        t.klok.verstrijk(0.02);
        EXPECT_EQ(t.doel.ontvangen, std::vector<std::string>{"gedicteerd"});
        if (g.herstel)
            EXPECT_EQ(t.klembord.inhoud, g.voor);
        else
            EXPECT_EQ(t.klembord.inhoud, (KlembordInhoud{{{tekstSoort, "gedicteerd"}}}));
        EXPECT_FALSE(t.plakker->isBezig());
        EXPECT_FALSE(t.plakker->transacties().isBezig());
    }
}

TEST_F(Plakken, TweePlakkenKortNaElkaarKomenOpVolgorde) {
    klembord.kopieer(tekstEnBeeld());
    plak("een", true);
    klok.verstrijk(0.1);
    plak("twee", true);
    klok.verstrijk(0.4);
    // The second keystroke waits for the first paste's wait and restore.
    EXPECT_EQ(doel.toetsen.size(), 1u);
    klok.verstrijk(1.0);
    ASSERT_EQ(doel.toetsen.size(), 2u);
    EXPECT_NEAR(doel.toetsen[1], 0.6, 1e-9);
    EXPECT_EQ(doel.ontvangen, (std::vector<std::string>{"een", "twee"}));
    EXPECT_EQ(klembord.inhoud, tekstEnBeeld());
    ASSERT_EQ(uitkomsten.size(), 2u);
    EXPECT_NEAR(uitkomsten[1].first, 0.65, 1e-9);
}

TEST_F(Plakken, EenKopieVanDeGebruikerTijdensHetWachtenBlijftStaan) {
    klembord.kopieer(tekstEnBeeld());
    plak("gedicteerd", true);
    klok.verstrijk(0.3);
    klembord.kopieer({{{tekstSoort, "kopie"}}});
    klok.verstrijk(1.0);
    EXPECT_EQ(klembord.tekst(), "kopie");
    EXPECT_EQ(doel.ontvangen, std::vector<std::string>{"gedicteerd"});
    // The next paste saves the user's copy, not the contents from before the first one.
    plak("later", true);
    klok.verstrijk(1.0);
    EXPECT_EQ(klembord.tekst(), "kopie");
}

TEST_F(Plakken, ZonderToegankelijkheidAlleenHetKlembordEnMeteen) {
    klembord.kopieer(tekstEnBeeld());
    plak("een", true);
    klok.voerWachtendeUit();
    ASSERT_EQ(doel.toetsen.size(), 1u);
    doel.isVertrouwd = false;
    // Not behind the paste that is still waiting.
    plak("twee", true);
    ASSERT_FALSE(uitkomsten.empty());
    EXPECT_EQ(uitkomsten.back(), std::pair(0.0, Plakker::Uitkomst::opKlembord));
    EXPECT_EQ(klembord.inhoud, (KlembordInhoud{{{tekstSoort, "twee"}}}));
    klok.verstrijk(3.0);
    EXPECT_EQ(doel.toetsen.size(), 1u);
    // The waiting paste finds the clipboard changed and leaves the text there.
    EXPECT_EQ(klembord.tekst(), "twee");
}

TEST_F(Plakken, GewijzigdDoelKrijgtGeenToetsEnHoudtDeRijNietOp) {
    klembord.kopieer(tekstEnBeeld());
    bool klopt = true;
    int gevraagd = 0;
    auto check = [&] {
        ++gevraagd;
        return klopt;
    };
    plak("een", true, check);
    klok.voerWachtendeUit();
    plak("twee", true, check);
    plak("drie", true, check);
    // The focus moves during the first paste's wait: the check is asked at each paste's turn.
    klok.verstrijk(0.3);
    EXPECT_EQ(gevraagd, 1);
    klopt = false;
    klok.verstrijk(0.31);
    EXPECT_EQ(gevraagd, 3);
    ASSERT_EQ(uitkomsten.size(), 3u);
    EXPECT_EQ(uitkomsten[1].second, Plakker::Uitkomst::doelGewijzigd);
    EXPECT_EQ(uitkomsten[2].second, Plakker::Uitkomst::doelGewijzigd);
    EXPECT_EQ(doel.toetsen.size(), 1u);
    EXPECT_EQ(klembord.inhoud, (KlembordInhoud{{{tekstSoort, "drie"}}}));
    EXPECT_FALSE(plakker->isBezig());
}

TEST_F(Plakken, HerstelWachtTotHetDoelDeTekstHeeftGelezen) {
    klembord.kopieer(tekstEnBeeld());
    doel.leesNa = 1.2; // a busy program
    plak("gedicteerd", true);
    klok.verstrijk(1.15);
    EXPECT_EQ(klembord.tekst(), "gedicteerd");
    klok.verstrijk(0.15);
    EXPECT_EQ(doel.ontvangen, std::vector<std::string>{"gedicteerd"});
    EXPECT_EQ(klembord.inhoud, tekstEnBeeld());
}

TEST_F(Plakken, EenDoelDatNooitLeestHoudtHetKlembordHoogstensTweeSecondenVast) {
    klembord.kopieer(tekstEnBeeld());
    doel.leesNa.reset();
    plak("een", false);
    plak("twee", true);
    klok.verstrijk(1.99);
    EXPECT_EQ(doel.toetsen.size(), 1u);
    EXPECT_EQ(klembord.tekst(), "een");
    klok.verstrijk(0.02);
    ASSERT_EQ(doel.toetsen.size(), 2u);
    klok.verstrijk(2.0);
    // Neither was fetched: each says so, and the last text stays for the user to paste by hand instead
    // of the old contents coming back over it.
    ASSERT_EQ(uitkomsten.size(), 2u);
    EXPECT_NEAR(uitkomsten[0].first, 2.0, 1e-9);
    EXPECT_EQ(uitkomsten[0].second, Plakker::Uitkomst::nietOpgehaald);
    EXPECT_NEAR(uitkomsten[1].first, 4.0, 1e-9);
    EXPECT_EQ(uitkomsten[1].second, Plakker::Uitkomst::nietOpgehaald);
    EXPECT_EQ(klembord.tekst(), "twee");
    EXPECT_FALSE(plakker->isBezig());
}

TEST_F(Plakken, NaEenNietOpgehaaldDictaatKomtBijHetVolgendeHetOudeKlembordTerug) {
    klembord.kopieer(tekstEnBeeld());
    doel.leesNa.reset();
    plak("een", true);
    klok.verstrijk(2.5);
    EXPECT_EQ(klembord.tekst(), "een");
    // The next target does fetch: what the user had before the first dictation comes back, not the
    // first dictation's text.
    doel.leesNa = 0.05;
    plak("twee", true);
    klok.verstrijk(1.0);
    EXPECT_EQ(doel.ontvangen, std::vector<std::string>{"twee"});
    EXPECT_EQ(klembord.inhoud, tekstEnBeeld());
}

// Takes the snapshot later, as the system clipboard does off the main thread; `antwoord` none is an
// owner that never answered.
class TraagKlembord : public NepKlembord {
  public:
    explicit TraagKlembord(nep::VirtueleKlok& klok) : klok_(klok) {}
    double duur = 0.3;
    bool antwoordt = true;
    void neemMomentopname(std::function<void(std::optional<KlembordInhoud>)> klaar) override {
        auto opname = antwoordt ? std::optional(inhoud) : std::nullopt;
        wekkers_.push_back(klok_.eenmalig(duur, [klaar, opname] { klaar(opname); }));
    }

  private:
    nep::VirtueleKlok& klok_;
    std::vector<std::unique_ptr<Wekker>> wekkers_;
};

TEST(TraagKlembordPlakken, DeMomentopnameKomtLaterOfNietEnHetDictaatGaatDoor) {
    struct Geval {
        const char* naam;
        bool antwoordt;
        KlembordInhoud daarna; // what the clipboard holds when it is all over
        bool tijdelijk;        // the dictated text was marked for a restore
    };
    const Geval gevallen[] = {
        {"eigenaar antwoordt", true, tekstEnBeeld(), true},
        // Nothing to put back: the dictated text stays, without the marker.
        {"eigenaar zwijgt", false, KlembordInhoud{{{tekstSoort, "gedicteerd"}}}, false},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        nep::VirtueleKlok klok;
        TraagKlembord klembord(klok);
        klembord.antwoordt = g.antwoordt;
        NepDoel doel(klok, klembord);
        KlembordPlakker plakker(klok, klembord, doel);
        klembord.kopieer(tekstEnBeeld());
        std::vector<Plakker::Uitkomst> uitkomsten;
        plakker.plak(
            "gedicteerd", true, [] { return true; }, [&](Plakker::Uitkomst u) { uitkomsten.push_back(u); });
        klok.verstrijk(0.29);
        EXPECT_TRUE(doel.toetsen.empty()); // the keystroke waits for the snapshot, the main thread does not
        klok.verstrijk(0.02);
        ASSERT_EQ(doel.toetsen.size(), 1u);
        EXPECT_EQ(klembord.inhoud.items.contains(tijdelijk), g.tijdelijk);
        klok.verstrijk(1.0);
        EXPECT_EQ(uitkomsten, std::vector{Plakker::Uitkomst::verstuurd});
        EXPECT_EQ(doel.ontvangen, std::vector<std::string>{"gedicteerd"});
        EXPECT_EQ(klembord.inhoud, g.daarna);
        EXPECT_FALSE(plakker.isBezig());
    }
}

TEST_F(Plakken, TekstAlleenVoorHetKlembordWachtOpDeLopendePlak) {
    klembord.kopieer(tekstEnBeeld());
    doel.leesNa = 1.2; // a busy program, still to fetch the first text
    plak("een", true);
    klok.verstrijk(0.1);
    plakker->zetOpKlembord("twee"); // the next dictation's target changed
    EXPECT_EQ(klembord.tekst(), "een");
    klok.verstrijk(2.0);
    EXPECT_EQ(doel.ontvangen, std::vector<std::string>{"een"});
    // It replaces the first text once that was fetched, and nothing is restored over it.
    EXPECT_EQ(klembord.inhoud, (KlembordInhoud{{{tekstSoort, "twee"}}}));
    EXPECT_FALSE(plakker->isBezig());
    // With no paste running it goes onto the clipboard at once.
    plakker->zetOpKlembord("drie");
    EXPECT_EQ(klembord.tekst(), "drie");
}

TEST_F(Plakken, WegGooienTijdensHetWachtenLaatNietsAchter) {
    plak("een", true);
    plak("twee", true);
    plakker.reset();
    klok.verstrijk(3.0);
    EXPECT_TRUE(doel.toetsen.empty());
    EXPECT_TRUE(uitkomsten.empty());

    plakker.emplace(klok, klembord, doel);
    plak("drie", true);
    klok.verstrijk(0.05);
    plakker.reset();
    klok.verstrijk(3.0);
    EXPECT_EQ(doel.toetsen.size(), 1u);
    EXPECT_EQ(uitkomsten.size(), 1u);
}

} // namespace
