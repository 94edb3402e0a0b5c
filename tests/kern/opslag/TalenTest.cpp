/*
 * Feeds a table of preferred-language lists through the three Zegwerktalen mappings: supported
 * language codes, spell-check locales and the device locale. An empty or wholly unsupported list
 * yields no codes, Dutch plus English spelling and nl-NL; regional variants collapse into one code
 * each in first-seen order.
 */
#include "Opslag/Talen.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using V = std::vector<std::string>;

TEST(Zegwerktalen, VoorkeurenNaarCodesEnLocales) {
    struct Geval {
        V voorkeur, codes, spelling;
        std::string toestel;
    } gevallen[] = {
        {{}, {}, {"nl_NL", "en_US"}, "nl-NL"},
        {{"EN-us"}, {"en"}, {"en_US"}, "en-US"},
        {{"nl-BE", "nl-NL"}, {"nl"}, {"nl_NL", "en_US"}, "nl-NL"},
        {{"ja-JP", "zh-Hans"}, {}, {"nl_NL", "en_US"}, "nl-NL"},
        {{"pt-BR"}, {"pt"}, {"pt_PT", "en_US"}, "pt-PT"},
        {{"en-GB", "nl-BE", "en-US"}, {"en", "nl"}, {"en_US", "nl_NL"}, "nl-NL"},
        {{"de-DE", "fr-FR"}, {"de", "fr"}, {"de_DE", "fr_FR", "en_US"}, "de-DE"},
        {{"fr-FR", "en-US"}, {"fr", "en"}, {"fr_FR", "en_US"}, "fr-FR"},
    };
    // Each case checks all three mappings from the same input, so the expected values in one row
    // must stay consistent with each other.
    for (const auto& g : gevallen) {
        EXPECT_EQ(Zegwerktalen::ondersteundeVoorkeur(g.voorkeur), g.codes);
        EXPECT_EQ(Zegwerktalen::spellingTalen(g.voorkeur), g.spelling);
        EXPECT_EQ(Zegwerktalen::toestelLocale(g.voorkeur), g.toestel);
    }
}
