/*
 * Tests Bouwer, which assembles text from words added with voegToe and editing commands run with
 * voerUit, and returns the result from bouwTekst. The helper bouw turns a script of step names
 * into these calls so each case reads as a short dictation. The expected outputs pin down how
 * marks attach, when capitals appear, how quotes and bulleted lists behave and how a retraction
 * takes back the last sentence or list item. vorigWoord is tested on its own as the state the
 * builder reports about the most recent word.
 */
#include "Verwerking/SpraakopdrachtBouwer.h"

#include <gtest/gtest.h>

#include <map>

using namespace zegwerk::Spraakopdrachten;

namespace {

// A step is a word, "\n" for a line break, or a command in angle brackets.
std::string bouw(const std::vector<std::string>& stappen) {
    using S = Bewerking::Soort;
    // The map is static, so it is built once for all cases. Only leesteken commands carry a
    // payload, the mark itself; the other commands carry an empty one.
    static const std::map<std::string, Bewerking> opdrachten{
        {"<regel>", {S::regel, {}}},          {"<alinea>", {S::alinea, {}}},
        {"<open>", {S::aanhalingOpen, {}}},   {"<sluit>", {S::aanhalingSluit, {}}},
        {"<schrap>", {S::schrapZin, {}}},     {"<lijst>", {S::opsomming, {}}},
        {"<einde>", {S::eindeOpsomming, {}}}, {"<.>", Bewerking::leesteken(".")},
        {"<,>", Bewerking::leesteken(",")},   {"<:>", Bewerking::leesteken(":")},
        {"<?>", Bewerking::leesteken("?")},
    };
    Bouwer b;
    for (const auto& s : stappen) {
        if (auto it = opdrachten.find(s); it != opdrachten.end()) {
            b.voerUit(it->second);
        } else {
            // Only a step that is exactly "\n" goes in as a line break; a step such as "  " is
            // passed as an ordinary word, and the last case expects it to leave nothing.
            b.voegToe(s, s == "\n");
        }
    }
    return b.bouwTekst();
}

struct Geval {
    std::vector<std::string> stappen;
    std::string verwacht;
};

} // namespace

// Some traces from the table. A repeated spoken mark is kept once ("ja." rather than "ja.."). A
// spoken mark replaces a transcribed one ("Echt!?" with <:> becomes "Echt:"). A lone "?" word
// stays a separate word. A mark with no word before it is dropped. In lists, a word's trailing
// comma or full stop closes the item, and each <schrap> removes one item or fragment.
TEST(Bouwer, Stappen) {
    const std::vector<Geval> gevallen{
        // Marks attach to the word before; a spoken comma survives a new line, a transcribed one does not.
        {{"Hallo", "<,>", "<regel>", "Daar", "gaan"}, "Hallo,\nDaar gaan"},
        {{"Hallo,", "<regel>", "Daar"}, "Hallo\nDaar"},
        {{"Hallo;", "<alinea>", "daar"}, "Hallo\n\nDaar"},
        {{"ja", "<.>", "<.>"}, "ja."},
        {{"Echt!?", "<:>", "zo"}, "Echt: zo"},
        {{"wat", "?", "<.>"}, "wat ?."},
        {{"<.>", "ik"}, "ik"},
        {{"\n", "<.>", "ik"}, "Ik"},
        {{"Klaar", "<.>", "\xC3\x9Ftraat"}, "Klaar. SStraat"},
        {{"Klaar", "<?>", "(ja)"}, "Klaar? (Ja)"},
        {{"a", "\n", "\n", "b"}, "a\n\nB"},
        // Quotation marks.
        {{"Hij", "zei", "<open>"}, "Hij zei"},
        {{"Hij", "zei", "<open>", "\n", "ja"}, "Hij zei\n\"Ja"},
        {{"<open>", "<open>", "ja", "<sluit>"}, "\"ja\""},
        {{"Hij", "zei", "<open>", "kom", "<,>", "<sluit>"}, "Hij zei \"kom,\""},
        {{"Hij", "zei", "<open>", "kom;", "<sluit>"}, "Hij zei \"kom\""},
        {{"<sluit>", "ja"}, "ja"},
        // Lists.
        {{"Lijst", "<lijst>", "<einde>", "klaar"}, "Lijst\nKlaar"},
        {{"Boodschappen", "<lijst>", "melk", "<regel>", "brood", "<einde>"}, "Boodschappen\n- melk\n- brood"},
        {{"Boodschappen", "<lijst>", "melk,", "brood"}, "Boodschappen\n- melk\n- brood"},
        {{"Boodschappen,", "<lijst>", "melk", "\n", "kaas", "en", "eieren", "<einde>", "ok"},
         "Boodschappen\n- melk\n- kaas\n- eieren\nOk"},
        {{"<lijst>", "melk!", "en", "brood?", "<einde>"}, "- melk! en brood?"},
        {{"<lijst>", "melk", "<open>", "kaas", "<lijst>", "ham", "<einde>"}, "- melk\n- kaas\n- ham"},
        {{"<lijst>", "melk,", "kaas,", "<schrap>", "<schrap>", "<schrap>", "ham", "<einde>"}, "- ham"},
        {{"<lijst>", "melk,", "ka", "<schrap>", "ham", "<alinea>", "dag"}, "- melk\n- ham\n\nDag"},
        {{"<lijst>", ",", ";", "<einde>", "x"}, "X"},
        // Taking back.
        {{"Klaar.", "Nee,", "<schrap>"}, ""},
        {{"Een.", "Twee.", "Oh", "nee", "<schrap>", "drie"}, "Een. Drie"},
        {{"Een.", "Twee", "drie", "<schrap>", "vier"}, "Een. Vier"},
        {{"Hij", "zei", "\"Ja.\"", "Nee", "<schrap>"}, ""},
        {{"Hallo", "\n", "<schrap>", "daar"}, "Hallo\nDaar"},
        {{"Hallo", "<lijst>", "a,", "<einde>", "ja", "<schrap>", "b"}, "Hallo\n- a\nB"},
        {{"Hij", "zei", "<open>", "<schrap>", "ja"}, "Ja"},
        {{"Een", "twee", "<schrap>", "drie"}, "Drie"},
        {{"\n", "  ", "\n"}, ""},
    };
    // The step names are joined in brackets so the failure message shows the whole script, with
    // empty or whitespace steps still visible.
    for (const auto& g : gevallen) {
        std::string stappen;
        for (const auto& s : g.stappen)
            stappen += "[" + s + "]";
        EXPECT_EQ(bouw(g.stappen), g.verwacht) << stappen;
    }
}

TEST(Bouwer, VorigWoord) {
    Bouwer b;
    EXPECT_FALSE(b.vorigWoord().woord);
    b.voegToe("\xE2\x80\x9C"
              "De\xE2\x80\x9D,",
              false);
    // The reported word is lower-cased and stripped of surrounding quote marks and the trailing
    // comma.
    EXPECT_EQ(b.vorigWoord().woord, "de");
    EXPECT_FALSE(b.vorigWoord().inLijst);
    b.voegToe("\n", true);
    // A line break clears the previous word.
    EXPECT_FALSE(b.vorigWoord().woord);

    // Starting a list sets inLijst while no word is known yet.
    b.voerUit({Bewerking::Soort::opsomming, {}});
    EXPECT_TRUE(b.vorigWoord().inLijst);
    EXPECT_FALSE(b.vorigWoord().woord);
    b.voegToe("Twee", false);
    EXPECT_EQ(b.vorigWoord().woord, "twee");
    // A word ending in a full stop inside a list closes the item, which clears the word but leaves
    // the list active.
    b.voegToe("drie.", false); // ends the item
    EXPECT_FALSE(b.vorigWoord().woord);
    EXPECT_TRUE(b.vorigWoord().inLijst);
}
