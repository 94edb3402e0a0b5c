/*
 * Tests the queue of corrections learned from the keyboard before they reach the word list. It
 * covers which pairs LeerWachtrij::voegToe accepts, the 20-pair cap, JSON storage, and how verwerk
 * folds pairs into ZegwerkInstellingen and empties the queue. The last test runs the full path
 * through GedeeldeOpslag: bevestig stores a pair and leerWachtrij reads it back. The pairs are
 * then processed into the settings, the settings are written, and the pairs are removed by id.
 */
#include "Basis/JsonHulp.h"
#include "Opslag/GedeeldeOpslag.h"
#include "Opslag/Instellingen.h"
#include "Opslag/TelefoonWaarden.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using Paar = LeerWachtrij::Paar;

namespace {

// The Verbetering is built as {wrong form, right form}; Paar::van makes the right form the term
// and the wrong form the variant.
Paar paar(const std::string& term, const std::string& variant, double ms = 1000) {
    return Paar::van(Verbetering{variant, term}, Datum{ms});
}

std::string herhaal(const std::string& s, std::size_t n) {
    std::string uit;
    for (std::size_t i = 0; i < n; ++i)
        uit += s;
    return uit;
}

} // namespace

TEST(LeerWachtrij, Weigeringen) {
    LeerWachtrij w;
    EXPECT_TRUE(w.voegToe(paar("Velsen", "velzen")));
    struct Geval {
        std::string naam;
        Paar p;
        bool aanvaard;
    };
    const std::string e = "e\xCC\x81"; // one character of two scalars
    // A duplicate is judged ignoring case and date. Empty terms and variants are refused, but a
    // lone space is not. Term and variant may have at most 100 characters, with a decomposed é
    // counting as one.
    const std::vector<Geval> gevallen{
        {"dubbel zonder hoofdletters", paar("VELSEN", "Velzen", 9000), false},
        {"andere variant", paar("Velsen", "velzens"), true},
        {"lege variant", paar("Velsen", ""), false},
        {"lege term", paar("", "x"), false},
        {"spatie is niet leeg", paar("Spatie", " "), true},
        {"100 tekens", paar(herhaal(e, 100), "honderd"), true},
        {"101 tekens", paar(herhaal(e, 101), "meer"), false},
        {"101 tekens variant", paar("term", herhaal("v", 101)), false},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(w.voegToe(g.p), g.aanvaard) << g.naam;
}

TEST(LeerWachtrij, VolEnWeerLeeg) {
    LeerWachtrij w;
    // The queue holds at most 20 pairs; the 21st is refused until verwerk empties it.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(w.voegToe(paar("Term" + std::to_string(i), "variant")));
    EXPECT_FALSE(w.voegToe(paar("Nieuw", "nieuw nu")));
    auto instellingen = ZegwerkInstellingen::standaard();
    w.verwerk(instellingen);
    EXPECT_TRUE(w.paren.empty());
    EXPECT_TRUE(w.voegToe(paar("Nieuw", "nieuw nu")));
}

TEST(LeerWachtrij, PaarUitVerbetering) {
    auto p = Paar::van(Verbetering{"kuber netes", "Kubernetes"}, Datum{42});
    EXPECT_EQ(p.term, "Kubernetes");
    EXPECT_EQ(p.variant, "kuber netes");
    EXPECT_EQ(p.datum, Datum{42});
    // Each call makes a new id, even for identical input.
    EXPECT_NE(p.id, Paar::van(Verbetering{"kuber netes", "Kubernetes"}, Datum{42}).id);
}

TEST(LeerWachtrij, Json) {
    auto p = paar("Velsen", "velzen", 1234.5);
    auto j = p.naarJson();
    EXPECT_EQ(j["datum"], 1234.5);
    EXPECT_EQ(j["id"], p.id.tekst());
    EXPECT_EQ(Paar::uitJson(j), p);
    // All four fields are required; dropping any one makes uitJson fail.
    for (const char* sleutel : {"id", "term", "variant", "datum"}) {
        auto zonder = j;
        zonder.erase(sleutel);
        EXPECT_FALSE(Paar::uitJson(zonder)) << sleutel;
    }
    LeerWachtrij w;
    w.voegToe(p);
    w.voegToe(paar("Haarlem", "harlem", 2000));
    EXPECT_EQ(LeerWachtrij::uitJson(w.naarJson()), w);
    EXPECT_EQ(w.naarJson()["paren"].size(), 2u);
    EXPECT_FALSE(LeerWachtrij::uitJson(Json::object()));
}

TEST(LeerWachtrij, VerwerkInDeInstellingen) {
    auto leeg = ZegwerkInstellingen::standaard();
    auto instellingen = leeg;
    LeerWachtrij niets;
    niets.verwerk(instellingen);
    EXPECT_EQ(instellingen.woorden(), leeg.woorden());

    LeerWachtrij w;
    w.voegToe(paar("Velsen", "velzen", 5000));
    // This is the same term in other capitals, so the existing entry Velsen gets the second
    // variant and its origin takes the later date.
    w.voegToe(paar("velsen", "felsen", 6000));
    w.verwerk(instellingen);
    EXPECT_TRUE(w.paren.empty());
    // The first pair adds the term; the second finds it as listed.
    ASSERT_EQ(instellingen.woorden(), std::vector<std::string>{"Velsen"});
    EXPECT_EQ(instellingen.vervangingen.at("Velsen"), (std::vector<std::string>{"velzen", "felsen"}));
    EXPECT_EQ(instellingen.herkomst.at("Velsen"),
              (WoordHerkomst{WoordHerkomst::Bron::toetsenbord, Datum{6000}}));

    // Two pairs the word list refuses still leave an empty queue and the record as it was.
    auto voor = instellingen;
    LeerWachtrij geweigerd;
    // VELSEN differs from Velsen only in case, and the second term holds a line break.
    geweigerd.voegToe(paar("Velsen", "VELSEN"));
    geweigerd.voegToe(paar("Regel\nbreuk", "regelbreuk"));
    geweigerd.verwerk(instellingen);
    EXPECT_TRUE(geweigerd.paren.empty());
    EXPECT_EQ(instellingen.woorden(), voor.woorden());
    EXPECT_EQ(instellingen.vervangingen, voor.vervangingen);
}

TEST(LeerWachtrij, VanDeGedeeldeOpslagNaarDeWoordenlijst) {
    GedeeldeOpslag opslag{std::make_shared<GeheugenStandaardOpslag>()};
    ASSERT_TRUE(opslag.bevestig(Verbetering{"velzen", "Velsen"}, Datum{1000}));
    auto w = opslag.leerWachtrij();
    ASSERT_EQ(w.paren.size(), 1u);
    // Each pair is stored under its own key ending in its id.
    EXPECT_TRUE(opslag.defaults()->momentopname().bevat("toetsenbord.leerpaar." + w.paren[0].id.tekst()));

    auto instellingen = opslag.instellingen();
    // The ids are taken before verwerk, which empties w.paren.
    auto ids = std::vector<Uuid>{w.paren[0].id};
    w.verwerk(instellingen);
    opslag.schrijfInstellingen(instellingen);
    opslag.wisLeerParen(ids);
    EXPECT_TRUE(opslag.leerWachtrij().paren.empty());
    EXPECT_EQ(opslag.instellingen().herkomst.at("Velsen").bron, WoordHerkomst::Bron::toetsenbord);
}
