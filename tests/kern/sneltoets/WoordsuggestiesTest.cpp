#include "Verwerking/Woordsuggesties.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using Lijst = std::vector<std::string>;

namespace zegwerk {
void PrintTo(const WoordSuggesties::Woord& w, std::ostream* os) {
    *os << '{' << w.woord << ", " << w.zinBegin << '}';
}
} // namespace zegwerk

TEST(WoordSuggesties, Tokens) {
    using W = WoordSuggesties::Woord;
    struct Rij {
        const char* tekst;
        std::vector<W> verwacht;
    } rijen[] = {
        {"", {}},
        {"Dit is. Een test", {{"Dit", true}, {"is", false}, {"Een", true}, {"test", false}}},
        {"Vraag? Ja! Lijst: Eerste", {{"Vraag", true}, {"Ja", true}, {"Lijst", true}, {"Eerste", true}}},
        // A lone mark or quote keeps the sentence start; a trimmed word without end mark ends it.
        {"\" Hallo \"daar\"", {{"Hallo", true}, {"daar", false}}},
        {"(Zegt) Jan", {{"Zegt", true}, {"Jan", false}}},
        {"regel een\nTwee", {{"regel", true}, {"een", false}, {"Twee", true}}},
        {"a\n\nB", {{"a", true}, {"B", true}}},
        // A list bullet is dropped and the next word starts the sentence; a hyphen inside a word stays.
        {"- Appels en Peren\n-Kiwi -- x-y",
         {{"Appels", true}, {"en", false}, {"Peren", false}, {"Kiwi", true}, {"x-y", false}}},
        {"  veel   wit\t\ttabs \u00a0 nbsp ",
         {{"veel", true}, {"wit", false}, {"tabs", false}, {"nbsp", false}}},
        // Guillemets are not trimmed, so the ellipsis inside them stays too.
        {"«Oké…» “Mooi…”", {{"«Oké…»", true}, {"Mooi", false}}},
    };
    for (const auto& r : rijen)
        EXPECT_EQ(WoordSuggesties::tokens(r.tekst), r.verwacht) << r.tekst;
}

TEST(WoordSuggesties, Namen) {
    struct Rij {
        const char* tekst;
        Lijst verwacht;
    } rijen[] = {
        {"Utrecht is mooi", {}},
        {"ik woon in Utrecht", {"Utrecht"}},
        {"Ik woon in Utrecht. Utrecht is mooi", {"Utrecht"}},
        {"- Utrecht\n- Amsterdam", {}},
        {"op Maandag in het Engels over Nederland", {}},
        {"in 2024 met GPT4 op de eBike van het MKB", {"GPT4", "eBike", "MKB"}},
        {"een B2B deal, geen Ab of AI of X1", {"B2B"}},
        {"ook iOS en macOS, niet ½ of 12345", {"iOS", "macOS"}},
        {"zie \"OpenAI\" en (Mistral), ook Zegwerk-", {"OpenAI", "Mistral", "Zegwerk"}},
        {"met Élodie en Ørsted", {"Élodie", "Ørsted"}},
        {"dus Jan, Jan en Jan", {"Jan", "Jan", "Jan"}},
    };
    for (const auto& r : rijen)
        EXPECT_EQ(WoordSuggesties::namen(r.tekst), r.verwacht) << r.tekst;
}

TEST(WoordSuggesties, VeranderdeTermen) {
    EXPECT_EQ(WoordSuggesties::veranderdeTermen("ik gebruik open ai", "Ik gebruik OpenAI"), Lijst{"OpenAI"});
    EXPECT_EQ(WoordSuggesties::veranderdeTermen("een e bike van ai", "Een eBike van AI."), Lijst{"eBike"});
    EXPECT_EQ(WoordSuggesties::veranderdeTermen("ik woon in Utrecht", "Ik woon in Utrecht."), Lijst{});
    // Only the final text's candidates count; a word that was already said as written does not.
    EXPECT_EQ(WoordSuggesties::veranderdeTermen("bel Piet", "Bel Piet en Klaas"), Lijst{"Klaas"});
}

TEST(WoordSuggesties, DerdeDictaatStelTermVoor) {
    WoordSuggesties s;
    const std::string zin = "ik woon in Utrecht";
    EXPECT_EQ(s.verwerk(zin, zin, {}), Lijst{});
    EXPECT_EQ(s.verwerk(zin, zin, {}), Lijst{});
    EXPECT_EQ(s.verwerk(zin, zin, {}), Lijst{"Utrecht"});
    EXPECT_EQ(s.tellingen.at("Utrecht"), 3);
    // Once per dictation, however often it occurs.
    s.verwerk("Utrecht en Utrecht", "Utrecht, en nog eens Utrecht", {});
    EXPECT_EQ(s.tellingen.at("Utrecht"), 4);
}

TEST(WoordSuggesties, VeranderdeTermenGaanVoor) {
    WoordSuggesties s;
    for (int i = 0; i < 3; ++i)
        s.verwerk("met Piet", "met Piet", {});
    EXPECT_EQ(s.verwerk("ik gebruik open ai", "Ik gebruik OpenAI", {}), (Lijst{"OpenAI", "Piet"}));
}

TEST(WoordSuggesties, WoordenlijstEnHoofdletters) {
    WoordSuggesties s;
    for (int i = 0; i < 3; ++i)
        s.verwerk("met Piet en Zegwerk", "met Piet en Zegwerk", {});
    // On the list in another case: never suggested, but still counted.
    EXPECT_EQ(s.verwerk("met Piet en Zegwerk", "met Piet en Zegwerk", {"zegwerk"}), Lijst{"Piet"});
    EXPECT_EQ(s.tellingen.at("Zegwerk"), 4);

    // Two forms that differ in case: one suggestion, the one that comes first.
    WoordSuggesties t;
    EXPECT_EQ(t.verwerk("over iphone en IPhone", "over iPhone en IPhone", {}), Lijst{"iPhone"});

    t.negeer("IPHONE");
    EXPECT_EQ(t.verwerk("over iphone", "over iPhone", {}), Lijst{});
}

TEST(WoordSuggesties, VolgordeEnMaximum) {
    WoordSuggesties s;
    const std::string zin = "met Bert Anna Dirk Carla Eva Frits";
    for (int i = 0; i < 3; ++i)
        s.verwerk(zin, zin, {});
    s.verwerk("met Frits", "met Frits", {});
    // Frits has the highest count; the rest by term in code-point order; five at most.
    EXPECT_EQ(s.verwerk("", "", {}), (Lijst{"Frits", "Anna", "Bert", "Carla", "Dirk"}));
    // Code-point order puts upper case before lower case.
    WoordSuggesties t;
    for (int i = 0; i < 3; ++i)
        t.verwerk("", "met eBike en Zebra", {});
    EXPECT_EQ(t.verwerk("", "", {}), (Lijst{"Zebra", "eBike"}));
}
