/*
 * Tests pasToe, which replaces spoken command words in a transcript with punctuation, line breaks,
 * quotation marks, list bullets and retractions, but only where the neighbouring words show they
 * are meant as commands. Text with no command word comes back byte for byte. Once any command word
 * is seen, the text is rebuilt from tokens, so spacing is normalised even if every command word
 * stays a word. The helpers that drive these choices are tested below: maakTokens, isGetalwoord,
 * begintMetHoofdletter, isActief and zonderKernTekens.
 */
#include "Verwerking/Spraakopdrachten.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using namespace zegwerk::Spraakopdrachten;

namespace {

struct Geval {
    std::string invoer;
    std::string verwacht;
};

void controleer(const std::vector<Geval>& gevallen) {
    for (const auto& g : gevallen)
        EXPECT_EQ(pasToe(g.invoer), g.verwacht) << "invoer: " << g.invoer;
}

} // namespace

// "punt" and "komma" stay words between number words or after a word such as "een", "groot" or
// "de", and become marks at the end of a clause. A mark with nothing before it is dropped, and
// repeated marks collapse into one.
TEST(Spraakopdrachten, LeestekensNaarGelangVanDeOmgeving) {
    controleer({
        {"Ik ben thuis punt", "Ik ben thuis."},
        {"Ik ben thuis PUNT", "Ik ben thuis."},
        {"Ja Punt.", "Ja."},
        {"Dit is een punt van discussie", "Dit is een punt van discussie"},
        {"3 komma 5", "3 komma 5"},
        {"drie komma vijf", "drie komma vijf"},
        // "één" written with combining accents is still a number word.
        {"e\xCC\x81"
         "e\xCC\x81n komma twee",
         "e\xCC\x81"
         "e\xCC\x81n komma twee"},
        {"Wat denk je komma 5 of 6", "Wat denk je, 5 of 6"},
        {"Dat is een groot vraagteken", "Dat is een groot vraagteken"},
        {"Is dat zo vraagteken", "Is dat zo?"},
        {"Wat leuk uitroepteken echt waar", "Wat leuk! Echt waar"},
        {"Zie het volgende dubbele punt de lijst", "Zie het volgende: de lijst"},
        {"Dit is de dubbele punt", "Dit is de dubbele punt"},
        {"Het is 3 punt 5", "Het is 3 punt 5"},
        {"ja punt punt", "ja."},
        {"Klaar, punt", "Klaar."},
        // No word to attach to: the mark is dropped and does not capitalise.
        {"Punt ik ben er", "ik ben er"},
        // At the very first token "nieuwe regel" needs a sign from what follows.
        {"nieuwe regel punt hallo", "nieuwe regel. Hallo"},
    });
}

// "nieuwe regel" breaks the line only after a comma, a full stop or a spoken mark, or at the end
// of the text. A break after a spoken comma keeps that comma, while a transcribed comma before the
// break is dropped.
TEST(Spraakopdrachten, RegelsEnAlineas) {
    controleer({
        {"Hallo nieuwe regel daar", "Hallo nieuwe regel daar"},
        {"Hallo, nieuwe regel Daar gaan we", "Hallo\nDaar gaan we"},
        {"Hallo komma nieuwe regel Daar gaan we", "Hallo,\nDaar gaan we"},
        {"de nieuwe regel geldt", "de nieuwe regel geldt"},
        {"Hallo. Nieuwe regel dag", "Hallo.\nDag"},
        {"Klaar punt nieuwe alinea dat was het", "Klaar.\n\nDat was het"},
        {"Eerst dit nieuwe regel\ndaarna dat", "Eerst dit\n\nDaarna dat"},
        {"Tot zover nieuwe regel", "Tot zover"},
        {"nieuwe alinea", ""},
        {"Regel een\n\nregel twee punt", "Regel een\n\nRegel twee."},
        // A carriage return is white space; only the line feed breaks the line.
        {"Ja komma\r\nnee", "Ja,\nNee"},
        // A phrase never spans a line break.
        {"Ik zie nieuwe\nregel komma", "Ik zie nieuwe\nRegel,"},
    });
}

// "schrap dat" and "laatste zin weg" take back a sentence only when they stand as a sentence of
// their own. Taking back after a line break removes nothing from before the break.
TEST(Spraakopdrachten, AanhalingstekensEnSchrappen) {
    controleer({
        {"Hij zei aanhalingstekens openen ja aanhalingstekens sluiten punt", "Hij zei \"ja\"."},
        {"Hij zei open aanhalingstekens ja, sluit aanhalingstekens", "Hij zei \"ja\""},
        {"Zij riep aanhalingsteken openen kom komma aanhalingsteken sluiten", "Zij riep \"kom,\""},
        {"Hij zei aanhalingstekens openen", "Hij zei"},
        {"Hij zei open aanhalingstekens\nja", "Hij zei\n\"Ja"},
        {"Ik kom morgen schrap dat overmorgen", "Ik kom morgen schrap dat overmorgen"},
        {"Ik kom morgen. Schrap dat. Ik kom overmorgen.", "Ik kom overmorgen."},
        {"Ik kom morgen. Nee, schrap dat.", ""},
        {"Eerste zin. Tweede zin. Laatste zin weg. Derde zin.", "Eerste zin. Derde zin."},
        {"Eerste zin. Tweede zin laatste zin weg", "Eerste zin. Tweede zin laatste zin weg"},
        {"Hallo.\nschrap dat", "Hallo."},
        {"Klaar. Ja wacht schrap dat\nopnieuw", "Opnieuw"},
    });
}

// "opsomming" starts a list only when it is not preceded by an article and not followed by a line
// break. Inside a list, a comma, a spoken mark or a line command starts a new item, and "einde
// opsomming" returns to normal text with a capital.
TEST(Spraakopdrachten, Opsommingen) {
    controleer({
        {"Ik koop opsomming melk, brood, kaas en eieren einde opsomming Dat was het.",
         "Ik koop\n- melk\n- brood\n- kaas\n- eieren\nDat was het."},
        {"opsomming is een woord", "opsomming is een woord"},
        {"Ik maak een opsomming", "Ik maak een opsomming"},
        {"de opsomming klopt", "de opsomming klopt"},
        {"Ik maak opsomming\nmelk", "Ik maak opsomming\nMelk"},
        {"Lijst opsomming einde opsomming klaar", "Lijst\nKlaar"},
        {"Boodschappen opsomming melk, brood", "Boodschappen\n- melk\n- brood"},
        {"Boodschappen opsomming melk nieuwe regel brood einde opsomming", "Boodschappen\n- melk\n- brood"},
        {"Boodschappen opsomming appels en peren einde opsomming", "Boodschappen\n- appels en peren"},
        {"opsomming melk! brood? kaas. eieren einde opsomming", "- melk! brood? kaas\n- eieren"},
        {"Lijst opsomming melk, brood, schrap dat. kaas einde opsomming", "Lijst\n- melk\n- kaas"},
        {"Lijst opsomming melk, brood schrap dat. kaas einde opsomming",
         "Lijst\n- melk\n- brood schrap dat\n- kaas"},
        {"Lijst opsomming melk punt brood komma kaas nieuwe alinea klaar",
         "Lijst\n- melk\n- brood\n- kaas\n\nKlaar"},
        {"Lijst opsomming de nieuwe regel, ja einde opsomming", "Lijst\n- de nieuwe regel\n- ja"},
    });
}

TEST(Spraakopdrachten, ZonderOpdrachtOnveranderd) {
    // Byte for byte: spacing, line ends, odd characters and unnormalised text stay.
    for (std::string s : {std::string(""), std::string("   "), std::string("  Geen  opdracht hier \r\n\n"),
                          std::string("caf"
                                      "e\xCC\x81  \t!"),
                          std::string("punten en komma's"), std::string("\xE2\x80\x9C\xE2\x80\x9D")})
        EXPECT_EQ(pasToe(s), s);
    // One command word that stays words still makes the text rebuilt.
    EXPECT_EQ(pasToe("een   punt  "), "een punt");
}

TEST(Spraakopdrachten, Tokens) {
    auto t = maakTokens("Punt. a\n\n\xE2\x80\x9C"
                        "\xC3\x89\xC3\x89N\xE2\x80\x9D ...\xC2\xA0x");
    // Each token holds the original text, a lower-cased key without surrounding marks, and whether
    // it is a line break. A mark-only token such as "..." gets an empty key, and each line feed is
    // its own token.
    std::vector<Token> verwacht{
        {"Punt.", "punt", false},
        {"a", "a", false},
        {"\n", "", true},
        {"\n", "", true},
        {"\xE2\x80\x9C\xC3\x89\xC3\x89N\xE2\x80\x9D", "\xC3\xA9\xC3\xA9n", false},
        {"...", "", false},
        {"x", "x", false},
    };
    EXPECT_EQ(t, verwacht);
    EXPECT_TRUE(maakTokens("").empty());
    // Whitespace with no line feed yields no tokens, while a single "\n" yields one.
    EXPECT_TRUE(maakTokens(" \t\r ").empty());
    EXPECT_EQ(maakTokens("\n").size(), 1u);
}

TEST(Spraakopdrachten, GetalwoordenEnHoofdletters) {
    for (auto s : {"3", "12", "vijf", "\xC3\xA9\xC3\xA9n", "\xC2\xBD", "\xD9\xA3", "nul"})
        EXPECT_TRUE(isGetalwoord(std::string_view(s))) << s;
    // Decimals, ordinals, the empty string, the plain "een" and inflected forms are not number
    // words; an absent word is not one either.
    for (auto s : {"3,5", "12e", "", "een", "drieën"})
        EXPECT_FALSE(isGetalwoord(std::string_view(s))) << s;
    EXPECT_FALSE(isGetalwoord(std::nullopt));

    EXPECT_TRUE(begintMetHoofdletter("Daar"));
    EXPECT_TRUE(begintMetHoofdletter("\xC3\x89\xC3\xA9n"));
    EXPECT_FALSE(begintMetHoofdletter("daar"));
    // A leading quote mark means the text does not start with a capital.
    EXPECT_FALSE(begintMetHoofdletter("\"Daar"));
    EXPECT_FALSE(begintMetHoofdletter(""));
}

TEST(Spraakopdrachten, ActiefBehalveLetterlijk) {
    // Commands are active only when the first flag is set and the style is not letterlijk.
    EXPECT_TRUE(isActief(true, Stijl::neutraal));
    EXPECT_TRUE(isActief(true, Stijl::zakelijk));
    EXPECT_FALSE(isActief(true, Stijl::letterlijk));
    EXPECT_FALSE(isActief(false, Stijl::los));
}

TEST(Spraakopdrachten, KernTekens) {
    EXPECT_EQ(zonderKernTekens("(\xE2\x80\x9E"
                               "zo'n\xE2\x80\xA6)"),
              "zo'n");
    EXPECT_EQ(zonderKernTekens("...?!"), "");
    // Only outer punctuation and quote marks are stripped, and a hyphen at either edge is kept.
    EXPECT_EQ(zonderKernTekens("-x-"), "-x-");
}
