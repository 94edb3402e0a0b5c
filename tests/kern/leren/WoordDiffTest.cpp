/*
 * Checks WoordDiff::vergelijk, which lines up the words of a raw text against a cleaned text and
 * returns parts marked equal, removed or added, and heeftWijzigingen, which tells whether any part
 * is not equal. A table of cases pins down how whitespace, case, attached punctuation and ties are
 * handled. A size test finds where alignment stops and the diff instead removes every old word and
 * adds every new one.
 */
#include "Telefoon/WoordDiff.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using WoordDiff::Deel;
using WoordDiff::Soort;
using Delen = std::vector<Deel>;

namespace zegwerk::WoordDiff {
// Lets gtest print a part in failure messages as =word, -word or +word. It lives in the part's own
// namespace so argument-dependent lookup finds it.
void PrintTo(const Deel& d, std::ostream* os) {
    *os << (d.soort == Soort::gelijk ? "=" : d.soort == Soort::verwijderd ? "-" : "+") << d.tekst;
}
} // namespace zegwerk::WoordDiff

namespace {
Deel g(const std::string& t) {
    return {t, Soort::gelijk};
}
Deel v(const std::string& t) {
    return {t, Soort::verwijderd};
}
Deel t(const std::string& w) {
    return {w, Soort::toegevoegd};
}

// Builds n words, each followed by a space, where the word at index anders starts with x instead
// of w: woorden(3, 1) gives "w0 x1 w2 ".
std::string woorden(std::size_t n, std::size_t anders = SIZE_MAX) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += (i == anders ? "x" : "w") + std::to_string(i) + " ";
    return s;
}
} // namespace

TEST(WoordDiff, Gevallen) {
    struct Geval {
        std::string naam, ruw, schoon;
        Delen delen;
    };
    // Equal parts carry the cleaned spelling. A word that differs only in case or attached
    // punctuation counts as equal, while a word of punctuation alone matches only an identical
    // one. On a tie the removal comes before the addition.
    const std::vector<Geval> gevallen{
        {"leeg", "", "", {}},
        {"alleen wit", " \n\t", "\xC2\xA0 ", {}},
        {"alleen later", "", "twee woorden", {t("twee"), t("woorden")}},
        {"alleen eerder", "twee woorden", "  ", {v("twee"), v("woorden")}},
        {"vervangen woord",
         "Ik zie de kat",
         "ik zie de hond",
         {g("ik"), g("zie"), g("de"), v("kat"), t("hond")}},
        {"hoofdletter en leestekens", "hallo wereld", "Hallo, wereld!", {g("Hallo,"), g("wereld!")}},
        {"regeleinden laten geen spoor", "een\n\ntwee", "een twee", {g("een"), g("twee")}},
        {"wit van allerlei soort",
         "een\xC2\xA0twee\xE2\x80\xA8"
         "drie\tvier",
         "een twee drie vier",
         {g("een"), g("twee"), g("drie"), g("vier")}},
        {"gelijkspel haalt eerst weg", "a b", "b a", {v("a"), g("b"), t("a")}},
        {"leestekenwoord alleen met zichzelf",
         "a \xE2\x80\x94 b",
         "a - b",
         {g("a"), v("\xE2\x80\x94"), t("-"), g("b")}},
        {"zelfde leestekenwoord", "wacht ... ja", "Wacht ... ja", {g("Wacht"), g("..."), g("ja")}},
        {"samengesteld en ontleed",
         "caf\xC3\xA9 open",
         "CAFE\xCC\x81! open",
         {g("CAFE\xCC\x81!"), g("open")}},
        {"toegevoegd achteraan",
         "ik bel",
         "ik bel morgen terug",
         {g("ik"), g("bel"), t("morgen"), t("terug")}},
    };
    for (const auto& c : gevallen) {
        auto delen = WoordDiff::vergelijk(c.ruw, c.schoon);
        EXPECT_EQ(delen, c.delen) << c.naam;
    }
}

TEST(WoordDiff, HeeftWijzigingen) {
    EXPECT_FALSE(WoordDiff::heeftWijzigingen({}));
    EXPECT_FALSE(WoordDiff::heeftWijzigingen(WoordDiff::vergelijk("hallo wereld", "Hallo, wereld!")));
    EXPECT_TRUE(WoordDiff::heeftWijzigingen(WoordDiff::vergelijk("hallo wereld", "hallo")));
}

TEST(WoordDiff, GrensVanDeUitlijning) {
    // 2,000 × 2,000 words is still aligned: one word differs.
    auto delen = WoordDiff::vergelijk(woorden(2000), woorden(2000, 1000));
    // 1,999 equal words plus one removal and one addition give 2,001 parts.
    EXPECT_EQ(delen.size(), 2001u);
    EXPECT_EQ(delen[1000], v("w1000"));
    EXPECT_EQ(delen[1001], t("x1000"));

    // One word more and nothing is aligned.
    delen = WoordDiff::vergelijk(woorden(2001), woorden(2000, 1000));
    // With no alignment, all 2,001 raw words come out removed and then all 2,000 cleaned words
    // added, giving 4,001 parts that end on the last cleaned word.
    ASSERT_EQ(delen.size(), 4001u);
    for (std::size_t i = 0; i < delen.size(); ++i)
        ASSERT_EQ(delen[i].soort, i < 2001 ? Soort::verwijderd : Soort::toegevoegd) << i;
    EXPECT_EQ(delen.front().tekst, "w0");
    EXPECT_EQ(delen.back().tekst, "w1999");
}
