/*
 * Tests ToetsenbordLeren, which records a dictated text inserted into a field and later compares
 * it with what the field holds around the cursor, to propose one learned correction. maak records
 * the text, field id and time. beoordeel and voorstel later check the same field within a time
 * limit and return a correction or the reason none is offered. Verbeteringen::gevonden and lijktOp
 * are tested on their own, as are contextStuk and contextBegin, which cut a text to a bounded end
 * or start.
 */
#include "Telefoon/ToetsenbordLeren.h"
#include "Basis/Tekst.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using U = ToetsenbordLeren::Uitkomst;

namespace {

// A fixed moment at which every recording here is made.
const Datum begin{1'700'000'000'000.0};
// A fixed field id shared by the recordings and most of the checks.
const Uuid veld = Uuid::vanTekst("6F1C2B7E-0A4D-4C55-9E61-3B2D8A7F9C10").value();

// value() throws if maak refuses the text, so only accepted recordings pass through here.
ToetsenbordLeren opgenomen(const std::string& tekst) {
    return ToetsenbordLeren::maak(tekst, veld, begin).value();
}

// v and n view voor and na, which live until the call returns. The judging happens at
// begin.plus(5), inside the validity window.
ToetsenbordLeren::Beoordeling beoordeel(const std::string& ingevoegd, std::optional<std::string> voor,
                                        std::optional<std::string> na,
                                        const std::vector<std::string>& woorden = {},
                                        const std::set<std::string>& afgewezen = {}) {
    std::optional<std::string_view> v, n;
    if (voor) v = *voor;
    if (na) n = *na;
    return opgenomen(ingevoegd).beoordeel(v, n, veld, woorden, afgewezen, begin.plus(5));
}

std::string herhaal(const std::string& s, std::size_t n) {
    std::string uit;
    for (std::size_t i = 0; i < n; ++i)
        uit += s;
    return uit;
}

} // namespace

namespace zegwerk {
void PrintTo(const ToetsenbordLeren::Beoordeling& b, std::ostream* os) {
    *os << rauw(b.uitkomst);
    // Test fixtures only: no dictated text reaches this output.
    if (b.verbetering) *os << " " << b.verbetering->fout << " -> " << b.verbetering->goed;
}
} // namespace zegwerk

TEST(ToetsenbordLeren, Opnemen) {
    EXPECT_FALSE(ToetsenbordLeren::maak("hallo", std::nullopt, begin));
    EXPECT_FALSE(ToetsenbordLeren::maak("", veld, begin));
    // Counted in characters: a decomposed é is one.
    const std::string e = "e\xCC\x81";
    // The limit is 2048 characters: 2048 decomposed é pass and 2049 do not. The word limit is 80.
    EXPECT_TRUE(ToetsenbordLeren::maak(herhaal(e, 2048), veld, begin));
    EXPECT_FALSE(ToetsenbordLeren::maak(herhaal(e, 2049), veld, begin));
    EXPECT_TRUE(ToetsenbordLeren::maak(herhaal("w ", 80), veld, begin));
    EXPECT_FALSE(ToetsenbordLeren::maak(herhaal("w ", 81), veld, begin));
    // Whitespace-only text is accepted and kept untrimmed.
    auto wit = ToetsenbordLeren::maak("  \n", veld, begin);
    ASSERT_TRUE(wit);
    EXPECT_EQ(wit->ingevoegd(), "  \n");
}

TEST(ToetsenbordLeren, Geldig) {
    auto l = opgenomen("hallo");
    struct Geval {
        std::optional<Uuid> veld;
        double na;
        bool geldig;
    };
    // A recording is valid only for its own field and for offsets from 0 up to, but not including,
    // 180; a missing or other field is never valid.
    const std::vector<Geval> gevallen{
        {veld, 0, true},   {veld, 179.9, true},      {veld, 180, false},
        {veld, -1, false}, {std::nullopt, 1, false}, {Uuid::nieuw(), 1, false},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(l.geldig(g.veld, begin.plus(g.na)), g.geldig) << g.na;
    // Outside that window beoordeel reports verlopen.
    EXPECT_EQ(l.beoordeel("Velsen ", std::nullopt, veld, {}, {}, begin.plus(180)).uitkomst, U::verlopen);
    EXPECT_EQ(l.beoordeel("Velsen ", std::nullopt, Uuid::nieuw(), {}, {}, begin).uitkomst, U::verlopen);
}

TEST(ToetsenbordLeren, SleutelEnRauweWaarden) {
    // Both sides are lower-cased and joined with a line break, so keys match in any
    // capitalisation.
    EXPECT_EQ(ToetsenbordLeren::sleutel({"Velzen", "Velsen"}), "velzen\nvelsen");
    for (auto u : alleLeerUitkomsten)
        EXPECT_EQ(uitRauw<U>(rauw(u)), u);
    EXPECT_EQ(rauw(U::teWeinigGelijk), "teWeinigGelijk");
    EXPECT_FALSE(uitRauw<U>("Kaart"));
}

TEST(ToetsenbordLeren, ContextStukken) {
    const std::string tekst = "een twee drie vier vijf zes zeven acht";
    // No text gives an empty piece.
    EXPECT_EQ(ToetsenbordLeren::contextStuk(std::nullopt, 3), "");
    EXPECT_EQ(ToetsenbordLeren::contextStuk(tekst, 1), "drie vier vijf zes zeven acht");
    EXPECT_EQ(ToetsenbordLeren::contextStuk(tekst, -4), "vier vijf zes zeven acht");
    EXPECT_EQ(ToetsenbordLeren::contextBegin("  een\ntwee  drie ", 0), "een twee drie");
    EXPECT_EQ(ToetsenbordLeren::contextBegin(tekst, 1), "een twee drie vier vijf zes");
    // At most 85 words.
    const std::string lang = herhaal("w ", 200);
    // contextStuk keeps the end of the text: 200 words come back as the last 85.
    EXPECT_EQ(ToetsenbordLeren::contextStuk(lang, 500), tekst::trimWitEnRegels(herhaal("w ", 85)));
    // The 2,048-character cut comes first and may split a word.
    const std::string geknipt = "abc" + herhaal("x", 2046);
    // The 2049-character text loses only its first character, while contextBegin keeps the start
    // and loses the last one.
    EXPECT_EQ(ToetsenbordLeren::contextStuk(geknipt, 0), "bc" + herhaal("x", 2046));
    EXPECT_EQ(ToetsenbordLeren::contextBegin(herhaal("y", 2046) + "abc", 0), herhaal("y", 2046) + "ab");
}

TEST(ToetsenbordLeren, Beoordelingen) {
    const std::string zin = "ik bel morgen met velzen over de offerte";
    const Verbetering velsen{"velzen", "Velsen"};
    struct Geval {
        std::string naam, ingevoegd;
        std::optional<std::string> voor, na;
        std::vector<std::string> woorden;
        ToetsenbordLeren::Beoordeling uit;
    };
    // kaart needs the changed words to form one correction with the text around them as inserted;
    // changes elsewhere give onverklaard. A cursor against a word (no space typed, or a digit
    // right after) gives middenInWoord, as does no text before with nothing after, and an empty
    // text before gives cursorVooraan. Lower-case replacements count only when on the word list,
    // capitals and commas alone are no correction, and three corrections are too many.
    const std::vector<Geval> gevallen{
        {"naam verbeterd midden in de zin",
         zin,
         "ik bel morgen met Velsen",
         " over de offerte",
         {},
         {velsen, U::kaart}},
        {"ook de rest veranderd",
         zin,
         "ik bel morgen met Velsen",
         " over het contract",
         {},
         {std::nullopt, U::onverklaard}},
        {"een woord, spatie getypt",
         "Velzen",
         "Velsen ",
         std::nullopt,
         {},
         {Verbetering{"Velzen", "Velsen"}, U::kaart}},
        {"cursor tegen de letter", "Velzen", "Velsen", std::nullopt, {}, {std::nullopt, U::middenInWoord}},
        {"cursor voor een cijfer", "Velzen", "Velsen ", "2", {}, {std::nullopt, U::middenInWoord}},
        {"gevolgd door een ander woord",
         "Velzen",
         "Velsen Haarlem ",
         std::nullopt,
         {},
         {std::nullopt, U::teWeinigGelijk}},
        {"te ver weg", "Velzen", "Amersfoort ", std::nullopt, {}, {std::nullopt, U::teWeinigGelijk}},
        {"term van de woordenlijst",
         "we gebruiken kuber netes",
         "we gebruiken kubernetes ",
         std::nullopt,
         {"Kubernetes"},
         {Verbetering{"kuber netes", "kubernetes"}, U::kaart}},
        {"zonder die term",
         "we gebruiken kuber netes",
         "we gebruiken kubernetes ",
         std::nullopt,
         {},
         {std::nullopt, U::geenVerbetering}},
        {"alleen hoofdletter en komma",
         "ik bel jan morgen",
         "ik bel Jan, morgen ",
         std::nullopt,
         {},
         {std::nullopt, U::geenVerbetering}},
        {"drie verbeteringen",
         "bel velzen en harlem of amersfort nu",
         "bel Velsen en Haarlem of Amersfoort nu ",
         std::nullopt,
         {},
         {std::nullopt, U::teVeelVerbeteringen}},
        {"niets na en geen tekst ervoor", "Velzen", std::nullopt, "", {}, {std::nullopt, U::middenInWoord}},
        {"lege tekst ervoor", "Velzen", "", " verder", {}, {std::nullopt, U::cursorVooraan}},
    };
    for (const auto& c : gevallen)
        EXPECT_EQ(beoordeel(c.ingevoegd, c.voor, c.na, c.woorden), c.uit) << c.naam;

    // A pair dismissed before is not proposed again, in any capitalisation.
    EXPECT_EQ(beoordeel(zin, "ik bel morgen met Velsen", " over de offerte", {}, {"velzen\nvelsen"}),
              (ToetsenbordLeren::Beoordeling{std::nullopt, U::afgewezen}));
    // voorstel gives the same correction that beoordeel reports for the first case.
    EXPECT_EQ(
        opgenomen(zin).voorstel("ik bel morgen met Velsen", " over de offerte", veld, {}, {}, begin.plus(1)),
        velsen);
}

TEST(ToetsenbordLeren, GevondenVerbeteringen) {
    using V = std::vector<Verbetering>;
    // A sentence end inside the removed words keeps them from forming one correction.
    EXPECT_EQ(Verbeteringen::gevonden("de kat. De hond", "de Kater hond", {}), V{});
    // Without the full stop the two removed words join into one correction.
    EXPECT_EQ(Verbeteringen::gevonden("de kat De hond", "de Kater hond", {}), (V{{"kat De", "Kater"}}));
    // Punctuation is trimmed from both ends of each word; a last word may end a sentence.
    EXPECT_EQ(Verbeteringen::gevonden("bel \"velzen\".", "bel Velsen.", {}), (V{{"velzen", "Velsen"}}));
    // Too many words in one group.
    EXPECT_EQ(Verbeteringen::gevonden("a b c d x e", "a Bcdx e", {}), V{});
    // Two groups, each a correction.
    EXPECT_EQ(Verbeteringen::gevonden("naar velzen en harlem", "naar Velsen en Haarlem", {}),
              (V{{"velzen", "Velsen"}, {"harlem", "Haarlem"}}));
    // A lower-case word that is no term and no name.
    EXPECT_EQ(Verbeteringen::gevonden("ik loop", "ik ren", {}), V{});
    // A term on the word list, matched ignoring case, makes the lower-case replacement acceptable.
    EXPECT_EQ(Verbeteringen::gevonden("ik loop", "ik ren", {"REN"}), (V{{"loop", "ren"}}));
}

TEST(ToetsenbordLeren, LijktOp) {
    struct Geval {
        std::string a, b;
        bool lijkt;
    };
    // Case and spaces do not count (velzen/Velsen, kuber netes/kubernetes). Two changed letters
    // out of six still match but three do not, and an empty side or "123" against itself never
    // matches.
    const std::vector<Geval> gevallen{
        {"velzen", "Velsen", true}, {"Velzen", "Amersfoort", false},     {"ab", "ac", true},
        {"abc", "xyz", false},      {"kuber netes", "kubernetes", true}, {"123", "123", false},
        {"", "a", false},           {"abcdef", "abxyef", true},          {"abcdef", "axyzef", false},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(ToetsenbordLeren::lijktOp(g.a, g.b), g.lijkt) << g.a << "/" << g.b;
}
