/*
 * Tests the text helpers used before and after on-device cleanup. Delen cuts text into pieces that
 * hold at most a limit of words, preferring the last sentence or line end inside that window;
 * trailing white space stays with the piece before it. Schoon antwoord strips a wrapping
 * transcription tag, surrounding white space and outer quote marks from a reply.
 */
#include "Telefoon/ToestelOpschonen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace zegwerk;
using Stukken = std::vector<std::string>;

TEST(ToestelOpschonen, DelenBijGrenzen) {
    struct Geval {
        const char* naam;
        std::string tekst;
        int limiet;
        Stukken verwacht;
    };
    // With limit 3, "Een. Twee drie vier." is cut after "Een. " because the sentence end lies
    // inside the three-word window. A limit of zero or below acts like one word per piece. Empty
    // text gives no pieces, while white space alone gives one piece.
    const std::vector<Geval> gevallen{
        {"leeg", "", 3, {}},
        {"alleen wit", "   ", 3, {"   "}},
        {"alleen wit, limiet 0", " \n ", 0, {" \n "}},
        {"zinseinde in het venster",
         "Een. Twee drie vier. Vijf zes",
         3,
         {"Een. ", "Twee drie vier. ", "Vijf zes"}},
        {"geen grenzen", "a b c d e f g", 3, {"a b c ", "d e f ", "g"}},
        {"regeleinde", "een twee\ndrie vier", 3, {"een twee\n", "drie vier"}},
        {"CRLF na venster", "een twee drie\r\nvier", 3, {"een twee drie\r\n", "vier"}},
        {"U+2028", "een\u2028twee drie vier", 3, {"een\u2028", "twee drie vier"}},
        {"laatste grens wint", "Ja? Nee! Goed. vier vijf", 4, {"Ja? Nee! Goed. ", "vier vijf"}},
        {"limiet 0", "a b  c", 0, {"a ", "b  ", "c"}},
        {"negatieve limiet", "a b", -5, {"a ", "b"}},
        {"wit vooraan hoort bij het eerste stuk", "  a b c", 2, {"  a b ", "c"}},
        {"past precies", "a b c", 3, {"a b c"}},
        {"punt voor aanhalingsteken is geen einde",
         "Hij zei \"ja.\" en ging weg",
         4,
         {"Hij zei \"ja.\" en ", "ging weg"}},
        {"wit achteraan", "a b c d  ", 2, {"a b ", "c d  "}},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        EXPECT_EQ(ToestelOpschonen::delen(g.tekst, g.limiet), g.verwacht);
    }
}

TEST(ToestelOpschonen, StukkenVormenSamenDeTekst) {
    // Random text of words, sentence ends, quotes and several kinds of white space.
    const std::vector<std::string> bouwstenen{"woord", "zin.", "vraag?", "ja!", "\"ok.\"", "é",     "😀", " ",
                                              "  ",    "\n",   "\r\n",   "\t",  "\u2028",  "\u00a0"};
    std::mt19937 toeval(20261214);
    // Property check over random texts: pieces are never empty and, joined together, always give
    // back the input byte for byte.
    for (int ronde = 0; ronde < 500; ++ronde) {
        std::string tekst;
        const int lengte = static_cast<int>(toeval() % 40);
        for (int i = 0; i < lengte; ++i)
            tekst += bouwstenen[toeval() % bouwstenen.size()];
        // toeval() % 6 - 1 spans limits -1 to 4, so zero and negative limits are covered.
        const int limiet = static_cast<int>(toeval() % 6) - 1;
        const Stukken stukken = ToestelOpschonen::delen(tekst, limiet);
        std::string samen;
        for (const auto& s : stukken) {
            EXPECT_FALSE(s.empty());
            samen += s;
        }
        ASSERT_EQ(samen, tekst) << "ronde " << ronde << ", limiet " << limiet;
    }
}

TEST(ToestelOpschonen, SchoonAntwoord) {
    // Only the lower-case tag pair is removed, and an inner tag such as <b> stays. Quote marks are
    // stripped at each end whether or not they are paired.
    const std::vector<std::pair<std::string, std::string>> gevallen{
        {"<transcriptie>Dit is de tekst.</transcriptie>", "Dit is de tekst."},
        {"  \u201cGoed zo.\u201d  ", "Goed zo."},
        {"\n\"'\u00ab Hallo \u00bb'\"\n", "Hallo"},
        // Pairs are not respected: a quoted last word loses only its closing mark.
        {"Hij zei \"ja\"", "Hij zei \"ja"},
        {"<Transcriptie>", "<Transcriptie>"},
        {"Zeg \u2018nee\u2019 tegen <b>", "Zeg \u2018nee\u2019 tegen <b>"},
        {"<transcriptie>\n\u2018Dat\u2019\n</transcriptie>", "Dat"},
        {"\"\"", ""},
        {"", ""},
    };
    for (const auto& [in, uit] : gevallen) {
        SCOPED_TRACE(in);
        EXPECT_EQ(ToestelOpschonen::schoonAntwoord(in), uit);
    }
}
