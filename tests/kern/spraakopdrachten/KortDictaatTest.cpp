/*
 * Tests how a dictation is judged short and how a short one is tidied. woorden counts tokens that
 * contain at least one letter or digit, and isKort compares that count with a limit. netjes
 * removes filler words, collapses runs of spaces, drops stray commas and, depending on the style,
 * capitalises the first letter or, for letterlijk, drops a single final full stop instead.
 */
#include "Verwerking/KortDictaat.h"

#include <gtest/gtest.h>

using namespace zegwerk;

TEST(KortDictaat, WoordenTellen) {
    struct Geval {
        std::string tekst;
        std::size_t woorden;
    } gevallen[] = {
        {"", 0},
        {"   ", 0},
        {"Hallo , wereld", 2},
        {"om 10:30 uur", 3},
        {"-- !", 0},
        {"e-mail", 1},
        {"a\xC2\xA0"
         "b\tc\nd\r\ne",
         5},
        {"\xC2\xBD \xE2\x80\xA6", 1},
        {" caf"
         "e\xCC\x81 ",
         1},
    };
    // The rows show that bare punctuation does not count, while "10:30" and "e-mail" each count as
    // one word.
    for (const auto& g : gevallen)
        EXPECT_EQ(KortDictaat::woorden(g.tekst), g.woorden) << g.tekst;
    // LangDictaat counts the same way on plain input.
    EXPECT_EQ(LangDictaat::woorden("een twee"), 2u);

    EXPECT_EQ(KortDictaat::grens, 8);
    // isKort requires fewer words than the limit: seven words is short against 8 and eight is not,
    // so empty text is short for a limit of 1 but not for 0.
    EXPECT_TRUE(KortDictaat::isKort("een twee drie vier vijf zes zeven", KortDictaat::grens));
    EXPECT_FALSE(KortDictaat::isKort("een twee drie vier vijf zes zeven acht", KortDictaat::grens));
    EXPECT_TRUE(KortDictaat::isKort("", 1));
    EXPECT_FALSE(KortDictaat::isKort("", 0));
}

TEST(KortDictaat, Netjes) {
    struct Geval {
        std::string invoer;
        Stijl stijl;
        std::string verwacht;
    } gevallen[] = {
        {"eh ik kom morgen", Stijl::neutraal, "Ik kom morgen"},
        {"Ik kom, eh, morgen", Stijl::neutraal, "Ik kom, morgen"},
        {"Ehm. Ja", Stijl::zakelijk, "Ja"},
        {"Hmm, ja", Stijl::los, "Ja"},
        {"HMM ja", Stijl::neutraal, "Ja"},
        {"\xC3\x84H ja uhm\xE2\x80\xA6", Stijl::neutraal, "Ja"},
        {"hmmm", Stijl::neutraal, "Hmmm"},
        {"theehuis", Stijl::neutraal, "Theehuis"},
        {"eh2 of 3eh", Stijl::neutraal, "Eh2 of 3eh"},
        // Filler words only: the input comes back as spoken.
        {"eh", Stijl::neutraal, "eh"},
        {" eh, uhm ", Stijl::neutraal, " eh, uhm "},
        {", , ja", Stijl::neutraal, "Ja"},
        {"ja ,", Stijl::neutraal, "Ja "},
        {"ja,,", Stijl::neutraal, "Ja"},
        {"ik  kom \t morgen", Stijl::neutraal, "Ik kom morgen"},
        {"  eerste regel  \n   tweede\t\n\nderde ", Stijl::neutraal, "Eerste regel\ntweede\n\nderde"},
        {"3 appels kopen", Stijl::neutraal, "3 appels kopen"},
        {"\xC2\xBD brood", Stijl::neutraal, "\xC2\xBD brood"},
        {"(hallo) daar", Stijl::neutraal, "(Hallo) daar"},
        {"iPhone doet het niet", Stijl::neutraal, "iPhone doet het niet"},
        {"\xC3\x9F", Stijl::neutraal, "SS"},
        {"\xC3\xA9\xC3\xA9n keer.", Stijl::zakelijk, "\xC3\x89\xC3\xA9n keer."},
        {"dit is een test.", Stijl::neutraal, "Dit is een test."},
        // letterlijk: no capital, only a single final full stop goes.
        {"dit is een test.", Stijl::letterlijk, "dit is een test"},
        {"eh dit is een test.", Stijl::letterlijk, "dit is een test"},
        {"wacht...", Stijl::letterlijk, "wacht..."},
        {"wacht..", Stijl::letterlijk, "wacht.."},
        {"wacht\xE2\x80\xA6", Stijl::letterlijk, "wacht\xE2\x80\xA6"},
        {"wacht!", Stijl::letterlijk, "wacht!"},
    };
    // rauw turns the style into a name so a failing case shows which style it used.
    for (const auto& g : gevallen)
        EXPECT_EQ(KortDictaat::netjes(g.invoer, g.stijl), g.verwacht) << g.invoer << " / " << rauw(g.stijl);
}
