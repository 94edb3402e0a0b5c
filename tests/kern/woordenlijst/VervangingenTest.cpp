/*
 * Checks Vervangingen::toegepast, which rewrites spoken variants in a text into their listed term.
 * Matching ignores case, works on whole words only and lets a run of blanks, tabs or no-break
 * spaces stand for a single blank, but not a line break. Where variants overlap, the longest one
 * wins. Each replacement adds one to its term in a count map, or to a single total in the int64_t
 * overload. A reference version, metPatroon, builds one case-insensitive regular-expression
 * alternation from the same variants. Fixed and random inputs check that both give the same text
 * and counts.
 */
#include "Opslag/Vervangingen.h"
#include "Basis/Tekst.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace zegwerk;
using Varianten = TekstMap<std::vector<std::string>>;
using Tellingen = TekstMap<int64_t>;

namespace {

const std::string lach = "\xF0\x9F\x98\x80";      // U+1F600, outside the BMP
const std::string gotisch = "\xF0\x90\x8C\xB0";   // U+10330, a letter outside the BMP
const std::string accent = "\xCC\x81";            // combining acute
const std::string harde = "\xC2\xA0";             // no-break space
const std::string lijnScheiding = "\xE2\x80\xA8"; // U+2028

// The variants overlap: "holland" also lies inside "zuid holland", and "z h" is a short form of
// the same term.
const Varianten voorbeeld{
    {"Zuid-Holland", {"zuid holland", "z h"}},
    {"Noordzee", {"noord zee"}},
    {"Nederland", {"holland"}},
};

// Holds the rewritten text together with the counts that one call produced.
struct Uitkomst {
    std::string tekst;
    Tellingen tellingen;
};

// Starts from an empty count map, so the counts only show what this call replaced.
Uitkomst pas(const std::string& tekst, const Varianten& v) {
    Uitkomst u;
    u.tekst = Vervangingen::toegepast(tekst, v, u.tellingen);
    return u;
}

} // namespace

TEST(Vervangingen, ZonderBruikbareVariantenOngewijzigd) {
    // Variants that are empty, contain only whitespace, or equal their term apart from case do not
    // count as variants.
    const Varianten leeg[] = {
        {},
        {{"Foo", {}}},
        {{"Foo", {"", " ", "\n\t", "foo", "FOO", " F o o"}}}, // the last one is no case variant
    };
    // Only the first two tables are checked here, because the third still holds one usable
    // variant.
    for (std::size_t i = 0; i < 2; ++i) {
        // A count already in the map is left alone when nothing is replaced.
        Tellingen t{{"Bestaand", 2}};
        EXPECT_EQ(Vervangingen::toegepast("foo bar", leeg[i], t), "foo bar");
        EXPECT_EQ(t, (Tellingen{{"Bestaand", 2}}));
    }
    Tellingen t;
    // " F o o" reduces to "F o o", which matches "f o o" but is still not a case form of "Foo".
    EXPECT_EQ(Vervangingen::toegepast("foo f o o", leeg[2], t), "foo Foo");
    EXPECT_EQ(t, (Tellingen{{"Foo", 1}}));
}

TEST(Vervangingen, Regels) {
    // The expected texts show that only the matched bytes change; everything around them, line
    // breaks included, stays as it was.
    struct Geval {
        std::string invoer;
        std::string verwacht;
    } gevallen[] = {
        // Blanks and tabs between words, but no line break.
        {"de noord zee", "de Noordzee"},
        {"de noord  zee", "de Noordzee"},
        {"de noord\tzee", "de Noordzee"},
        {"de noord \t" + harde + "zee", "de Noordzee"},
        {"de noord\nzee", "de noord\nzee"},
        {"de noord\r\nzee", "de noord\r\nzee"},
        {"de noord" + lijnScheiding + "zee", "de noord" + lijnScheiding + "zee"},
        // Case is ignored; the term keeps its own form.
        {"NOORD ZEE", "Noordzee"},
        {"Noord Zee.", "Noordzee."},
        // Whole words only; punctuation, hyphens and apostrophes may touch.
        {"noord zeeën", "noord zeeën"},
        {"noord zee3", "noord zee3"},
        {"2noord zee", "2noord zee"},
        {"noord zee" + accent, "noord zee" + accent},
        {"noord zee, toch", "Noordzee, toch"},
        {"noord zee-strand", "Noordzee-strand"},
        {"'noord zee'", "'Noordzee'"},
        {"(noord zee)", "(Noordzee)"},
        {"noordnoord zee", "noordnoord zee"},
        // The longest variant wins where variants overlap.
        {"zuid holland", "Zuid-Holland"},
        {"zuid hollander", "zuid hollander"},
        {"in holland en zuid holland", "in Nederland en Zuid-Holland"},
        {"z h", "Zuid-Holland"},
        {"z hh", "z hh"},
        // Outside the BMP: byte positions stay right around four-byte characters.
        {lach + " noord zee " + lach + lach + "holland" + lach,
         lach + " Noordzee " + lach + lach + "Nederland" + lach},
        {gotisch + "holland", gotisch + "holland"}, // a letter, even outside the BMP
        {"", ""},
    };
    // The input is streamed so that a failing case shows its text.
    for (const auto& g : gevallen)
        EXPECT_EQ(pas(g.invoer, voorbeeld).tekst, g.verwacht) << g.invoer;
}

TEST(Vervangingen, TellingAlleenVoorDeVervangingDieGemaaktIs) {
    // "holland" inside the two longer matches is not counted again, and the three blanks in the
    // last "zuid   holland" still match the single blank of the variant.
    auto u = pas("zuid holland, holland en nog eens zuid   holland", voorbeeld);
    EXPECT_EQ(u.tekst, "Zuid-Holland, Nederland en nog eens Zuid-Holland");
    EXPECT_EQ(u.tellingen, (Tellingen{{"Zuid-Holland", 2}, {"Nederland", 1}}));

    // Counts are added to what the map already holds: Noordzee goes 2 + 3 = 5, and Ander stays
    // untouched.
    Tellingen t{{"Noordzee", 2}, {"Ander", 1}};
    EXPECT_EQ(Vervangingen::toegepast("noord zee noord zee NOORD ZEE", voorbeeld, t),
              "Noordzee Noordzee Noordzee");
    EXPECT_EQ(t, (Tellingen{{"Noordzee", 5}, {"Ander", 1}}));

    // The total overload adds every replacement, whatever its term: 10 + 3 = 13.
    int64_t aantal = 10;
    EXPECT_EQ(Vervangingen::toegepast("z h en holland en zuid holland", voorbeeld, aantal),
              "Zuid-Holland en Nederland en Zuid-Holland");
    EXPECT_EQ(aantal, 13);
}

TEST(Vervangingen, PatroontekensLetterlijk) {
    // Each variant is full of characters that have a meaning in regular expressions, and all of
    // them must match only themselves.
    const Varianten v{
        {"Twee", {"1+1"}},          {"AB", {"a.b"}},        {"Cpp", {"c++"}},    {"Haakjes", {"(x)"}},
        {"Dollar", {"$5 ^[a-z]*"}}, {"Slash", {"a\\Eb|c"}}, {"Hekje", {"#1 ?"}},
    };
    struct Geval {
        std::string invoer, verwacht;
    } gevallen[] = {
        {"1+1", "Twee"},
        {"11", "11"},
        {"111", "111"},
        {"a.b", "AB"},
        {"axb", "axb"},
        {"ab", "ab"},
        {"c++ en c", "Cpp en c"},
        {"cc", "cc"},
        {"zie (x) hier", "zie Haakjes hier"},
        {"zie x hier", "zie x hier"},
        {"$5 ^[A-Z]*", "Dollar"},
        {"$5 b", "$5 b"},
        {"a\\Eb|c", "Slash"},
        {"#1 ?", "Hekje"},
        {"#1 ", "#1 "},
    };
    // Each failing input is streamed with its result.
    for (const auto& g : gevallen)
        EXPECT_EQ(pas(g.invoer, v).tekst, g.verwacht) << g.invoer;
}

TEST(Vervangingen, VolgordeBijGelijkeVarianten) {
    // The same variant under two terms: the term first in order is inserted, whatever the map order.
    const Varianten v{{"Beta", {"data base"}}, {"Alfa", {"Data  Base"}}, {"Gamma", {"data\tbase"}}};
    auto u = pas("data base", v);
    EXPECT_EQ(u.tekst, "Alfa");
    EXPECT_EQ(u.tellingen, (Tellingen{{"Alfa", 1}}));

    // Equal length: the variant first in order wins ("Data Base" before "data base").
    const Varianten w{{"Klein", {"data base"}}, {"Groot", {"Data Base"}}};
    // Comparing bytes puts capitals first, so "Data Base" comes before "data base" and decides the
    // term.
    EXPECT_EQ(pas("DATA BASE", w).tekst, "Groot");

    // Order decides, not the length of the match: x and x with a zero-width joiner are both one
    // character, and x comes first.
    const std::string zwj = "\xE2\x80\x8D";
    // A zero-width joiner is neither a letter, a mark nor a digit, so "x" ends a word before it
    // and matches by itself.
    const Varianten z{{"Een", {"x"}}, {"Twee", {"x" + zwj}}};
    EXPECT_EQ(pas("x" + zwj + "!", z).tekst, "Een" + zwj + "!");
}

TEST(Vervangingen, IngevoegdeTermWordtNietOpnieuwVervangen) {
    // The term written for "ab" is itself a variant of "ef", which shows that inserted text is not
    // searched again.
    const Varianten v{{"cd", {"ab"}}, {"ef", {"cd"}}};
    auto u = pas("ab cd", v);
    // Only the "cd" that was already in the text becomes "ef".
    EXPECT_EQ(u.tekst, "cd ef");
    EXPECT_EQ(u.tellingen, (Tellingen{{"cd", 1}, {"ef", 1}}));
}

TEST(Vervangingen, AchterElkaarZonderOverlap) {
    // The two variants share the "b", so a match uses up its words and the next search starts
    // after it.
    const Varianten v{{"X", {"a b"}}, {"Y", {"b c"}}};
    // "a b" takes the "b", so "b c" finds nothing left to match.
    EXPECT_EQ(pas("a b c", v).tekst, "X c");
    // A comma between the two matches lets both stand as whole words.
    EXPECT_EQ(pas("a b,b c", v).tekst, "X,Y");
    // "a b" is followed by a letter and "ba b" is no variant, so nothing matches.
    EXPECT_EQ(pas("a ba b", v).tekst, "a ba b");
}

// Case is ignored for letters outside ASCII too, in two-byte and Greek scripts alike.
TEST(Vervangingen, HoofdlettersBuitenAscii) {
    const Varianten v{{"Ecole",
                       {"\xC3\xA9"
                        "cole"}},
                      {"Omega", {"\xCF\x89mega"}}};
    EXPECT_EQ(pas("\xC3\x89"
                  "COLE",
                  v)
                  .tekst,
              "Ecole");
    EXPECT_EQ(pas("\xCE\xA9MEGA", v).tekst, "Omega");
}

// The replacement written as the one case-insensitive alternation pattern it stands for, run by the
// regular-expression engine: the fast search must give the same text and counts.
namespace {

// Splits a variant at every whitespace character and joins the words with one blank, so
// "data\tbase" becomes "data base" and " F o o" becomes "F o o"; blank input gives an empty
// string.
std::string normaalVoorbeeld(const std::string& v) {
    std::vector<std::string> woorden;
    std::string w;
    for (char32_t c : tekst::scalars(v)) {
        if (tekst::isWit(c)) {
            if (!w.empty()) woorden.push_back(w);
            w.clear();
        } else {
            w += tekst::utf8(c);
        }
    }
    if (!w.empty()) woorden.push_back(w);
    return tekst::voegSamen(woorden, " ");
}

// Reference replacement that works one step at a time, so the fast search can be checked against
// it.
std::string metPatroon(const std::string& invoer, const Varianten& varianten, Tellingen& perTerm) {
    struct Paar {
        std::string term, variant;
    };
    std::vector<Paar> paren;
    for (const auto& [term, lijst] : varianten)
        for (const auto& v : lijst) {
            auto n = normaalVoorbeeld(v);
            // Drops the same variants the real code ignores: empty ones and ones equal to their
            // term apart from case.
            if (!n.empty() && !tekst::gelijkZonderHoofdletters(n, term)) paren.push_back({term, n});
        }
    // With no usable variant the input comes back unchanged and perTerm is not touched.
    if (paren.empty()) return invoer;
    // Sets the order of the alternatives: more characters first, then by NFC form of the variant,
    // then by NFC form of the term, which settles duplicate variants the way
    // VolgordeBijGelijkeVarianten expects.
    std::sort(paren.begin(), paren.end(), [](const Paar& a, const Paar& b) {
        auto la = tekst::aantalTekens(a.variant), lb = tekst::aantalTekens(b.variant);
        if (la != lb) return la > lb;
        if (tekst::nfc(a.variant) != tekst::nfc(b.variant))
            return tekst::nfc(a.variant) < tekst::nfc(b.variant);
        return tekst::nfc(a.term) < tekst::nfc(b.term);
    });
    std::string alternatieven;
    for (const auto& p : paren) {
        if (!alternatieven.empty()) alternatieven += '|';
        std::string woorden;
        // Escapes each word and joins the words with \h+, so any run of horizontal whitespace
        // matches while line breaks do not.
        for (const auto& w : tekst::splits(p.variant, " ")) {
            if (!woorden.empty()) woorden += "\\h+";
            woorden += tekst::Patroon::letterlijk(w);
        }
        // One capture group per alternative, in the same order as paren, lets the group that
        // matched point back to its term.
        alternatieven += "(" + woorden + ")";
    }
    // The lookarounds forbid a letter, mark or digit next to a match, so punctuation, hyphens,
    // apostrophes and joiners may touch it.
    tekst::Patroon patroon("(?<![\\p{L}\\p{M}\\p{N}])(?:" + alternatieven + ")(?![\\p{L}\\p{M}\\p{N}])",
                           tekst::Patroon::zonderHoofdletters);
    auto treffers = patroon.alle(invoer);
    std::string kopie = invoer;
    // Replacing from the last match backwards keeps the byte offsets of earlier matches valid
    // while lengths change.
    for (auto t = treffers.rbegin(); t != treffers.rend(); ++t) {
        std::size_t g = 0;
        // The first group that took part in the match is the alternative that won, and its index
        // picks the term from paren.
        while (!t->groepen[g])
            ++g;
        kopie.replace(t->begin, t->einde - t->begin, paren[g].term);
        perTerm[paren[g].term] += 1;
    }
    return kopie;
}

} // namespace

TEST(Vervangingen, GelijkAanEenAlternatiePatroon) {
    const std::string zwj = "\xE2\x80\x8D";
    // Fixed cases for the joiner priority and for overlaps next to a four-byte character, a tab
    // and a combining accent.
    const std::pair<std::string, Varianten> vast[] = {
        {"x" + zwj + "!", {{"Een", {"x"}}, {"Twee", {"x" + zwj}}}},
        {"zuid holland, holland " + lach + " z\th z h" + accent, voorbeeld},
    };
    for (const auto& [invoer, v] : vast) {
        Tellingen a, b;
        EXPECT_EQ(Vervangingen::toegepast(invoer, v, a), metPatroon(invoer, v, b));
        EXPECT_EQ(a, b);
    }

    // Short pieces so that variants overlap, repeat and touch each other and odd characters often.
    const std::vector<std::string> stukken{"a",        "b",        "ab",          "ba",       "A",
                                           "B",        "1+1",      "a.b",         "x",        "\xC3\xA9",
                                           "\xC3\x89", "\xCF\x83", "\xCE\xA3",    "\xCF\x82", gotisch,
                                           "3",        "(",        ")",           "+",        "'",
                                           "-",        "_",        "\xE2\x80\x8D" /* zero-width joiner */};
    // Separators for the input, including a line break, a no-break space, an empty one and a
    // combining accent, so matches often sit on or across a word edge.
    const std::vector<std::string> tussen{" ", " ", " ", "  ", "\t",   harde, "\n",
                                          ",", "",  "-", lach, accent, "'"};
    // A fixed seed makes every round reproducible, so a failing round number identifies its input.
    std::mt19937 r(20261214);
    auto kies = [&](const std::vector<std::string>& uit) { return uit[r() % uit.size()]; };
    // Variants are joined with a blank or, one time in three, with nothing; the input uses the
    // separators above.
    auto reeks = [&](std::size_t n, bool metTussen) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) {
            if (i) s += metTussen ? kies(tussen) : (r() % 3 ? " " : "");
            s += kies(stukken);
        }
        return s;
    };
    const std::vector<std::string> termen{"T1", "T2", "Ab", "x", "Lang-Woord"};
    int64_t vervangen = 0;
    for (int ronde = 0; ronde < 600; ++ronde) {
        Varianten v;
        // One to six variants, spread over terms that may repeat, so one term can collect several
        // variants.
        const std::size_t aantal = 1 + r() % 6;
        for (std::size_t i = 0; i < aantal; ++i)
            v[kies(termen)].push_back(reeks(1 + r() % 4, false));
        const std::string invoer = reeks(5 + r() % 30, true);
        Tellingen verwachtTellingen, tellingen;
        const std::string verwacht = metPatroon(invoer, v, verwachtTellingen);
        const std::string uit = Vervangingen::toegepast(invoer, v, tellingen);
        // ASSERT stops at the first difference, so one bad round does not flood the output.
        ASSERT_EQ(uit, verwacht) << "ronde " << ronde;
        ASSERT_EQ(tellingen, verwachtTellingen) << "ronde " << ronde;
        for (const auto& [term, n] : tellingen)
            vervangen += n;
    }
    // Makes sure the random rounds really replace text and do not pass just because nothing
    // matched.
    EXPECT_GT(vervangen, 200); // the rounds do replace things
}
