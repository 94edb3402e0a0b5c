/*
 * Tests the Unicode text helpers and the Patroon regular-expression wrapper from Basis/Tekst.h.
 * The fixed strings below are multi-byte UTF-8 built so that characters, scalars and bytes all
 * give different counts. The cases cover counting and cutting by user-perceived character,
 * trimming with different whitespace sets, canonical equality, case mapping without a locale, and
 * the properties of single scalars. Patroon cases check ICU syntax with results given as byte
 * offsets into the searched string, optional groups, literal replacement, escaping, and sharing
 * one pattern between threads.
 */
#include "Basis/Tekst.h"

#include <gtest/gtest.h>

#include <thread>

using namespace zegwerk::tekst;

namespace {
// Two scalars but one character, so "caf" plus this counts 4 characters and 5 scalars.
const std::string eDecomposed = "e\xCC\x81"; // e + combining acute
const std::string eComposed = "\xC3\xA9";    // é
// Three emoji joined by two zero-width joiners: five scalars that count as one character.
const std::string familie =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // ZWJ family
// Two regional indicators make one flag, so two flags in a row count as 2 characters and 4
// scalars.
const std::string vlagNL = "\xF0\x9F\x87\xB3\xF0\x9F\x87\xB1";
const std::string gotisch = "\xF0\x90\x8C\xB0"; // U+10330, outside the BMP
} // namespace

TEST(Tekst, TekensTellenGebruikerstekens) {
    struct Geval {
        std::string s;
        std::size_t tekens, scalars;
    } gevallen[] = {
        {"", 0, 0},      {"abc", 3, 3},           {"a\r\nb", 3, 4},      {"caf" + eDecomposed, 4, 5},
        {familie, 1, 5}, {vlagNL + vlagNL, 2, 4}, {gotisch + "x", 2, 2},
    };
    // In "a\r\nb", CR LF counts as one character but two scalars, giving 3 and 4.
    for (const auto& g : gevallen) {
        EXPECT_EQ(aantalTekens(g.s), g.tekens) << g.s;
        EXPECT_EQ(aantalScalars(g.s), g.scalars) << g.s;
    }
    // Cutting by character keeps the combining accent with its e, and asking for more characters
    // than exist returns the whole string.
    EXPECT_EQ(eersteTekens("caf" + eDecomposed + "!", 4), "caf" + eDecomposed);
    EXPECT_EQ(eersteTekens(familie + "x", 1), familie);
    EXPECT_EQ(eersteTekens("ab", 5), "ab");
    EXPECT_EQ(laatsteTekens("ab" + vlagNL, 1), vlagNL);
    EXPECT_EQ(tekens("a" + familie).size(), 2u);
}

TEST(Tekst, TrimSetsVerschillenInRegeleinden) {
    EXPECT_EQ(trimSpaties(" \t\xC2\xA0x y\xE2\x80\x83 "), "x y"); // NBSP, em space
    // trimSpaties leaves line breaks, while trimWitEnRegels also removes CR LF, U+2028 and NEL (C2
    // 85).
    EXPECT_EQ(trimSpaties("\nx\n"), "\nx\n");
    EXPECT_EQ(trimWitEnRegels("\r\n\xE2\x80\xA8 x \xC2\x85"), "x");
    EXPECT_EQ(trimWitEnRegels(" \n "), "");
    EXPECT_EQ(trimWitEnRegels(gotisch), gotisch);
}

TEST(Tekst, CanoniekeGelijkheid) {
    EXPECT_TRUE(gelijk(eDecomposed, eComposed));
    EXPECT_FALSE(gelijk("e", eComposed));
    EXPECT_EQ(nfc(eDecomposed), eComposed);
    EXPECT_EQ(nfd(eComposed), eDecomposed);
    CanoniekeVolgorde v;
    // Canonically equal strings are equivalent in this ordering: neither sorts before the other.
    EXPECT_FALSE(v(eDecomposed, eComposed));
    EXPECT_FALSE(v(eComposed, eDecomposed));
}

TEST(Tekst, HoofdlettersZonderLocale) {
    EXPECT_EQ(kleineLetters("ÉCOLE Istanbul"), "école istanbul"); // no Turkish dotless i
    // ß becomes two letters, so the length changes.
    EXPECT_EQ(hoofdletters("straße"), "STRASSE");
    EXPECT_EQ(kleineLetters("\xF0\x90\x90\x80"), "\xF0\x90\x90\xA8"); // Deseret, outside the BMP
    EXPECT_TRUE(gelijkZonderHoofdletters("Straße", "STRASSE"));
    EXPECT_TRUE(gelijkZonderHoofdletters("CAF" + eDecomposed, "caf" + eComposed));
    // Only the first character is capitalised, and the combining accent stays after it.
    EXPECT_EQ(eersteHoofdletter(eDecomposed + "tude"), "E\xCC\x81tude");
    EXPECT_EQ(eersteHoofdletter(""), "");
}

TEST(Tekst, EersteScalarEigenschappen) {
    EXPECT_FALSE(eersteScalar("").has_value());
    EXPECT_EQ(*eersteScalar(gotisch), U'\U00010330');
    EXPECT_TRUE(isLetter(*eersteScalar(gotisch)));
    EXPECT_TRUE(isHoofdletter(U'É'));
    EXPECT_FALSE(isHoofdletter(U'1'));
    EXPECT_TRUE(isCijfer(U'\u0663')); // Arabic-Indic three
    EXPECT_TRUE(isWit(U'\u2029'));
    EXPECT_TRUE(isLeesteken(U'\u201C'));
    // The result is the flag's second regional indicator, not the whole flag.
    EXPECT_EQ(*laatsteScalar("ab" + vlagNL), U'\U0001F1F1');
}

TEST(Tekst, Utf8Controle) {
    EXPECT_TRUE(isGeldigeUtf8("abc" + familie));
    EXPECT_FALSE(isGeldigeUtf8("\xC3"));
    EXPECT_FALSE(isGeldigeUtf8("\xED\xA0\x80")); // a lone surrogate
    // The invalid byte becomes U+FFFD, encoded as EF BF BD.
    EXPECT_EQ(repareerUtf8("a\xFF"
                           "b"),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(Patroon, IcuSyntaxMetByteOffsets) {
    // The lookbehind needs whitespace before an uppercase letter, so the lowercase é is not
    // matched.
    Patroon p("(?<=\\s)\\p{Lu}\\w+");
    std::string s = gotisch + " Één " + eComposed + " Twee";
    auto alle = p.alle(s);
    ASSERT_EQ(alle.size(), 2u);
    EXPECT_EQ(alle[0].tekst(s), "Één");
    EXPECT_EQ(alle[1].tekst(s), "Twee");

    Patroon h("a\\h+b");
    EXPECT_TRUE(h.bevat("a \t\xC2\xA0 b"));
    // \h matches the tab and NBSP but not a line feed.
    EXPECT_FALSE(h.bevat("a\nb"));

    Patroon i("straat", Patroon::zonderHoofdletters);
    EXPECT_TRUE(i.bevat("STRAAT"));
    EXPECT_TRUE(Patroon("(?i)kom").komtGeheelOvereen("KOM"));
}

TEST(Patroon, VervangenEnGroepen) {
    Patroon p("(\\d+)(x)?");
    std::string s = "a12b3x";
    auto t = p.alle(s);
    ASSERT_EQ(t.size(), 2u);
    // An optional group that took no part gives no value rather than an empty string.
    EXPECT_FALSE(t[0].groep(s, 2).has_value());
    EXPECT_EQ(*t[1].groep(s, 2), "x");
    EXPECT_EQ(
        p.vervang(s, [&](const Patroon::Treffer& m) { return "[" + std::string(*m.groep(s, 1)) + "]"; }),
        "a[12]b[3]");
    // The replacement is inserted as is, so $1 is not read as a group reference.
    EXPECT_EQ(p.vervangLetterlijk(s, "$1\\"), "a$1\\b$1\\");
}

TEST(Patroon, LetterlijkeTekst) {
    for (std::string s : {"a.b", "(x)", "c++", "[\\E]", "^$|?*", "a b#"}) {
        Patroon p(Patroon::letterlijk(s));
        EXPECT_TRUE(p.komtGeheelOvereen(s)) << s;
    }
    EXPECT_FALSE(Patroon(Patroon::letterlijk("a.b")).bevat("axb"));
    EXPECT_THROW(Patroon("(onaf"), std::invalid_argument);
}

TEST(Patroon, GedeeldDoorDraden) {
    static const Patroon p("\\bkomma\\b", Patroon::zonderHoofdletters);
    std::vector<std::thread> draden;
    std::atomic<int> treffers{0};
    for (int d = 0; d < 8; ++d)
        draden.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                treffers += static_cast<int>(p.alle("een KOMMA twee komma").size());
        });
    for (auto& t : draden)
        t.join();
    // Each of 8 threads runs 200 searches, and each search finds KOMMA and komma regardless of
    // case: 3200 in total.
    EXPECT_EQ(treffers.load(), 8 * 200 * 2);
}
