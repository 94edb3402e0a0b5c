/*
 * Tests adapting dictated text to the text around the cursor. pas adds a leading space when the
 * text before ends in a word and a trailing space when the text after starts with a letter or
 * digit. When hoofdletters is set, it also capitalises at a sentence start and lowercases the
 * first word elsewhere, unless behoudtHoofdletter says that word keeps its capital. isZinsbegin
 * and eersteWoord supply the inputs to that decision.
 */
#include "Verwerking/SlimmeInvoeging.h"

#include <gtest/gtest.h>

using namespace zegwerk;

TEST(SlimmeInvoeging, Pas) {
    using Opt = std::optional<std::string>;
    // Rows: an absent voor counts as a sentence start, and "Klaar." with no space gets both a
    // space and a capital. Empty text stays empty. "I", "iPhone" and a word on the list (matched
    // regardless of case) keep their capitals. Text already starting with a space or a comma gets
    // no extra space.
    struct Geval {
        std::string tekst;
        Opt voor, na;
        std::vector<std::string> woorden;
        bool hoofdletters;
        std::string verwacht;
    } gevallen[] = {
        {"hallo", "Goedemorgen", {}, {}, false, " hallo"},
        {"hallo", "Goedemorgen ", {}, {}, false, "hallo"},
        {"hallo", "(", {}, {}, false, "hallo"},
        {"hallo", "\xC2\xAB", {}, {}, false, "hallo"},
        {", zei ik", "Ja", {}, {}, false, ", zei ik"},
        {" hallo", "Ja", {}, {}, false, " hallo"},
        {"", "Ja", "daar", {}, true, ""},
        {"wereld", {}, {}, {}, true, "Wereld"},
        {"wereld", {}, {}, {}, false, "wereld"},
        {"Morgen", "Ik kom ", {}, {}, true, "morgen"},
        {"Morgen", "Ik kom. ", {}, {}, true, "Morgen"},
        {"hallo", "Klaar.", {}, {}, true, " Hallo"},
        {"iPhone is stuk", "Mijn ", {}, {}, true, "iPhone is stuk"},
        {"Amsterdam is mooi", "Ik vind ", {}, {"amsterdam"}, true, "Amsterdam is mooi"},
        {"Amsterdam is mooi", "Ik vind ", {}, {}, true, "amsterdam is mooi"},
        {"I know", "and ", {}, {}, true, "I know"},
        {"123 euro", {}, {}, {}, true, "123 euro"},
        {"\xC3\x9F", "", {}, {}, true, "SS"},
        {"\"Hallo\"", "zei hij ", {}, {}, true, "\"hallo\""},
        {"dag", {}, "wereld", {}, false, "dag "},
        {"dag", {}, "3", {}, false, "dag "},
        {"dag", {}, " wereld", {}, false, "dag"},
        {"dag", {}, ".", {}, false, "dag"},
        {"dag ", {}, "wereld", {}, false, "dag "},
        {"dag", {}, "", {}, false, "dag"},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(SlimmeInvoeging::pas(g.tekst, g.voor, g.na, g.woorden, g.hoofdletters), g.verwacht)
            << g.tekst << " na " << g.voor.value_or("<geen>");
}

TEST(SlimmeInvoeging, Zinsbegin) {
    // A sentence start is empty or whitespace-only text, or an end mark followed by white space or
    // a line break, optionally followed by an opening bracket or quote.
    for (std::string s :
         {"", "   ", "Klaar!\n", "Klaar.\r\n", "Klaar? (", "Ja.\t\xE2\x80\x9C ", "x\xE2\x80\xA8"})
        EXPECT_TRUE(SlimmeInvoeging::isZinsbegin(s)) << s;
    // After a colon and an opening quote, after lowercase text, or after a trailing ellipsis, the
    // next word is not a sentence start.
    for (std::string s : {"Hij zei: \xE2\x80\x9C", "klaar", "Klaar.\xC2\xA0", "Klaar\xE2\x80\xA6"})
        EXPECT_FALSE(SlimmeInvoeging::isZinsbegin(s)) << s;
}

TEST(SlimmeInvoeging, EersteWoordEnHoofdletters) {
    // Punctuation around the first word is stripped, but an inner apostrophe or hyphen stays; a
    // leading apostrophe is dropped, so "'t" yields "t".
    EXPECT_EQ(SlimmeInvoeging::eersteWoord("  ...zo'n-ding, ja"), "zo'n-ding");
    EXPECT_EQ(SlimmeInvoeging::eersteWoord("'t Is 3e keer"), "t");
    EXPECT_EQ(SlimmeInvoeging::eersteWoord("!!! ?"), "");
    EXPECT_EQ(SlimmeInvoeging::eersteWoord("caf"
                                           "e\xCC\x81!"),
              "caf"
              "e\xCC\x81");

    // An empty word keeps its capital, a listed word keeps it regardless of case, and "I", mixed
    // case and all-capital words of more than one letter keep it. A single capital "A" does not,
    // and a list entry must match the whole word.
    EXPECT_TRUE(SlimmeInvoeging::behoudtHoofdletter("", {}));
    EXPECT_TRUE(SlimmeInvoeging::behoudtHoofdletter("AMSTERDAM", {"amsterdam"}));
    EXPECT_TRUE(SlimmeInvoeging::behoudtHoofdletter("I", {}));
    EXPECT_TRUE(SlimmeInvoeging::behoudtHoofdletter("iPhone", {}));
    EXPECT_TRUE(SlimmeInvoeging::behoudtHoofdletter("NASA", {}));
    EXPECT_FALSE(SlimmeInvoeging::behoudtHoofdletter("A", {}));
    EXPECT_FALSE(SlimmeInvoeging::behoudtHoofdletter("Hallo", {"Hal"}));
}
