/*
 * Checks Opschoning, the rules that judge a model's cleaned text against the raw dictation, and
 * the default behaviour of the Opschoner interface. isVeilig bounds the cleaned length by the raw
 * length, counted in grapheme clusters. getallenTelling counts number-like tokens, and
 * verliestGetallen compares those counts between raw and cleaned text. ontdaan strips transcriptie
 * tags and surrounding whitespace. Kaal implements only the required operation so the interface
 * defaults can be observed, and the last test bounds the time spent counting long runs of number
 * words.
 */
#include "Verwerking/Opschoner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace zegwerk;

namespace {

// Builds n copies of 'x', each one grapheme, for the length bounds.
std::string x(std::size_t n) {
    return std::string(n, 'x');
}

// Repeats one user-perceived character n times.
std::string herhaal(std::string_view teken, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += teken;
    return s;
}

} // namespace

// The cases fit a bound of 30 plus 1.3 times the raw length, truncated: raw 10 gives 30 + 13 = 43,
// so 43 is accepted and 44 refused. An empty cleaned text is refused even when the raw text is
// empty.
TEST(Opschoning, AcceptatieGrens) {
    struct Geval {
        std::string ruw, schoon;
        bool veilig;
    };
    const Geval gevallen[] = {
        {"iets", "", false},
        {"", x(30), true},
        {"", x(31), false},
        {x(7), x(39), true}, // 7 × 1.3 = 9.1, truncated to 9
        {x(7), x(40), false},
        {x(10), x(43), true},
        {x(10), x(44), false},
        {"lang dictaat", " ", true}, // only emptiness is tested
        // Characters are grapheme clusters: a decomposed é and a flag count once each.
        {herhaal("e\u0301", 10), herhaal("\U0001F1F3\U0001F1F1", 43), true},
        {herhaal("e\u0301", 10), herhaal("e\u0301", 44), false},
    };
    for (std::size_t i = 0; i < std::size(gevallen); ++i)
        EXPECT_EQ(Opschoning::isVeilig(gevallen[i].ruw, gevallen[i].schoon), gevallen[i].veilig)
            << "geval " << i;
}

// The values fit 60 plus 2.6 tokens per raw character, truncated: 100 gives 60 + 260 = 320, and 7
// gives 60 + 18.2, so 78.
TEST(Opschoning, MaximumTokens) {
    EXPECT_EQ(Opschoning::maximumTokens(""), 60);
    EXPECT_EQ(Opschoning::maximumTokens(x(100)), 320);
    EXPECT_EQ(Opschoning::maximumTokens(x(7)), 78);
}

// Digit groups split at ':' and ',' count separately, while "1.000.000" counts once. "een" before
// "man", or on its own, is not counted, but the accented forms are. Compound number words count as
// one token, and "nul" and "zesje" count nothing. Non-Latin digits and '½' count too.
TEST(Opschoning, GetallenTelling) {
    struct Geval {
        std::string tekst;
        std::size_t getallen;
    };
    const Geval gevallen[] = {
        {"Om 10:30 uur", 2},
        {"een uur later", 3},
        {"een man", 0},
        {"een", 0},
        {"Een euro", 2},
        {"Tweeëntwintig", 1},
        {"Tweee\u0308ntwintig", 1}, // decomposed ë
        {"eenentwintig", 1},
        {"vijfhonderd", 1},
        {"honderdvijftig", 1},
        {"anderhalf", 1},
        {"Kwart", 1},
        {"nul", 0},
        {"één man", 1},
        {"Eén", 1},
        {"3,5 procent", 2},
        {"1.000.000", 1},
        {"½ liter", 1},
        {"٣ dagen", 2}, // Arabic-Indic digit three
        {"zeventienhonderd tweeëndertig", 2},
        {"zesje", 0},
        {"", 0},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(Opschoning::getallenTelling(g.tekst), g.getallen) << g.tekst;
}

TEST(Opschoning, VerliestGetallen) {
    // A loss is reported only when the cleaned text has fewer number-like tokens, so a rise is
    // never a loss. Rewording "10:30" as "half elf" keeps the count.
    EXPECT_TRUE(Opschoning::verliestGetallen("drie dagen", "Een paar dagen."));
    EXPECT_FALSE(Opschoning::verliestGetallen("drie dagen", "Drie dagen."));
    EXPECT_FALSE(Opschoning::verliestGetallen("een paar dagen", "Drie dagen."));
    EXPECT_FALSE(Opschoning::verliestGetallen("om 10:30 uur", "om half elf"));
    EXPECT_TRUE(Opschoning::verliestGetallen("om 10:30 uur", "vanochtend"));
}

TEST(Opschoning, Ontdaan) {
    // Only the lowercase tags are stripped. They are removed wherever they occur with nothing put
    // in their place (a…b…c becomes "abc"), and the result is trimmed, so whitespace alone becomes
    // empty.
    EXPECT_EQ(Opschoning::ontdaan("<transcriptie>\n Hallo \n</transcriptie>"), "Hallo");
    EXPECT_EQ(Opschoning::ontdaan("<Transcriptie>Hallo"), "<Transcriptie>Hallo");
    EXPECT_EQ(Opschoning::ontdaan("a<transcriptie>b</transcriptie>c"), "abc");
    EXPECT_EQ(Opschoning::ontdaan(" \t\n"), "");
}

namespace {

// A cleaner that only implements the required operation, to see the defaults at work.
class Kaal : public Opschoner {
  public:
    // Mutable because schoonOp is const yet must record the flag it was given.
    mutable bool laatsteSpraakopdrachten = false;
    std::string schoonOp(const std::string& tekst, const std::vector<std::string>&, Stijl,
                         bool spraakopdrachten, std::stop_token) const override {
        laatsteSpraakopdrachten = spraakopdrachten;
        // Lets the test see that an exception from schoonOp passes through schoonOpMetDetails
        // unchanged.
        if (tekst == "fout") throw std::runtime_error("kapot");
        return "[" + tekst + "]";
    }
    using Opschoner::schoonOp;
};

} // namespace

TEST(Opschoner, StandaardenVanDeInterface) {
    Kaal k;
    // The defaults are level licht and no cleaner for another level. schoonOpMetDetails returns
    // schoonOp's text with no details.
    EXPECT_EQ(k.niveau(), Opschoonniveau::licht);
    EXPECT_EQ(k.opNiveau(Opschoonniveau::strak), nullptr);
    EXPECT_EQ(k.schoonOpMetDetails("a", {}, Stijl::neutraal, true, {}), (OpschoonAntwoord{"[a]", {}, {}}));
    EXPECT_THROW(k.schoonOpMetDetails("fout", {}, Stijl::neutraal, true, {}), std::runtime_error);

    // The four-argument overload passes spraakopdrachten false for letterlijk and true for los.
    EXPECT_EQ(k.schoonOp("a", {}, Stijl::letterlijk, {}), "[a]");
    EXPECT_FALSE(k.laatsteSpraakopdrachten);
    k.schoonOp("a", {}, Stijl::los, {});
    EXPECT_TRUE(k.laatsteSpraakopdrachten);

    // Details with a time and details without one differ, so equality includes every field.
    EXPECT_NE((OpschoonAntwoord{"a", "fast", 1.0}), (OpschoonAntwoord{"a", "fast", std::nullopt}));
}

// A long run of number words that ends in a non-number must not make the check backtrack through every
// way of splitting the run: a model's answer like this used to hold up a dictation for seconds.
TEST(Opschoning, GetalwoordenZonderTerugzoeken) {
    for (std::string_view woord : {"zeventien", "achttien", "negentien"}) {
        // Twenty-four repeats followed by a non-number must count zero, and the same run without
        // the tail must count one, both within the time limit.
        const std::string lang = herhaal(woord, 24) + "x";
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(Opschoning::getallenTelling(lang), 0u) << woord;
        EXPECT_EQ(Opschoning::getallenTelling(herhaal(woord, 24)), 1u) << woord;
        const auto duur = std::chrono::steady_clock::now() - begin;
        EXPECT_LT(duur, std::chrono::milliseconds(250)) << woord;
    }
    // Splits that only a second try finds still count: "zeven|tien|en|..." against "zeventien|...".
    for (const char* t : {"zeventienenzeven", "achttienduizendachthonderd", "tweeentwintigmiljoen"})
        EXPECT_EQ(Opschoning::getallenTelling(t), 1u) << t;
    // A trailing non-number, a leading or trailing "en", and a doubled "en" each keep a run from
    // counting.
    for (const char* t : {"zeventienx", "enzeven", "zevenen", "zevenenen", "tienenenveertig"})
        EXPECT_EQ(Opschoning::getallenTelling(t), 0u) << t;
}
