/*
 * Checks raw-value conversion and display names of the phone-side enums, how the microphone
 * timeout is stored in settings JSON, which pairs the learn queue refuses, and the preview counter
 * with its JSON form. uitRauw returns nothing for any value that is not exactly one of the listed
 * raw values.
 */
#include "Opslag/TelefoonWaarden.h"
#include "Basis/JsonHulp.h"
#include "Opslag/Instellingen.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zegwerk;

TEST(TelefoonWaarden, RauweWaarden) {
    // Only listed numbers map: 120 is a step, 90 is not, and negatives are refused.
    EXPECT_EQ(microfoonKlaar::uitRauw(120), MicrofoonKlaar::tweeMinuten);
    EXPECT_FALSE(microfoonKlaar::uitRauw(90));
    EXPECT_FALSE(microfoonKlaar::uitRauw(-60));
    // String raw values must match exactly, case included; display names are separate text.
    EXPECT_FALSE(uitRauw<AbcKnop>("Ingebouwd"));
    EXPECT_EQ(uitRauw<AbcKnop>("ios"), AbcKnop::iosToetsenbord);
    EXPECT_EQ(alleMicrofoonKlaar.front(), MicrofoonKlaar::directUit);
    EXPECT_EQ(alleMicrofoonKlaar.back(), MicrofoonKlaar::eenUur);
    EXPECT_EQ(alleAbcKnoppen[0], AbcKnop::iosToetsenbord);
    EXPECT_EQ(microfoonKlaar::naam(MicrofoonKlaar::tienMinuten), "10 minuten");
    EXPECT_EQ(abcKnop::naam(AbcKnop::ingebouwd), "Ingebouwd toetsenbord (standaard)");

    auto s = ZegwerkInstellingen::standaard();
    s.microfoonKlaar = MicrofoonKlaar::directUit;
    auto j = s.naarJson();
    // directUit is written as the number 0 and reads back as itself.
    EXPECT_EQ(json::schrijf(j["microfoonKlaar"]), "0");
    EXPECT_EQ(ZegwerkInstellingen::uitJson(j)->microfoonKlaar, MicrofoonKlaar::directUit);
}

TEST(TelefoonWaarden, LeerWachtrijWeigert) {
    LeerWachtrij w;
    auto paar = [](std::string t, std::string v) {
        return LeerWachtrij::Paar{Uuid::nieuw(), t, v, Datum{1}};
    };
    EXPECT_TRUE(w.voegToe(paar("Zegwerk", "zeg werk")));
    // Term and variant equal to an existing pair when case is ignored are refused as a duplicate.
    EXPECT_FALSE(w.voegToe(paar("ZEGWERK", "Zeg Werk")));
    EXPECT_FALSE(w.voegToe(paar("", "x")));
    EXPECT_FALSE(w.voegToe(paar("x", "")));
    // Term length is limited to 100 characters inclusive; empty term or variant is refused.
    EXPECT_FALSE(w.voegToe(paar(std::string(101, 'a'), "x")));
    EXPECT_TRUE(w.voegToe(paar(std::string(100, 'a'), "x")));
    // Filling up to maximum succeeds for distinct terms; the next add is refused because the queue
    // is full.
    for (int i = 0; w.paren.size() < LeerWachtrij::maximum; ++i)
        EXPECT_TRUE(w.voegToe(paar("t" + std::to_string(i), "v")));
    EXPECT_FALSE(w.voegToe(paar("vol", "v")));

    auto p = w.paren[0];
    // A pair written to JSON text and parsed back equals the original, id and date included.
    auto terug = LeerWachtrij::Paar::uitJson(*json::ontleed(json::schrijf(p.naarJson())));
    ASSERT_TRUE(terug);
    EXPECT_EQ(*terug, p);
}

TEST(TelefoonWaarden, VoorvertoningTelling) {
    VoorvertoningTelling t;
    t.tel(VoorvertoningTelling::Gebeurtenis::getoond);
    t.tel(VoorvertoningTelling::Gebeurtenis::getoond);
    t.tel(VoorvertoningTelling::Gebeurtenis::geannuleerd);
    // Counts are kept per event name, and the keys come out sorted.
    EXPECT_EQ(json::schrijf(t.naarJson()), R"({"aantallen":{"geannuleerd":1,"getoond":2}})");
    EXPECT_EQ(VoorvertoningTelling::uitJson(t.naarJson()), t);
    // State names are matched case-sensitively.
    EXPECT_EQ(uitRauw<Toestand>("neemtOp"), Toestand::neemtOp);
    EXPECT_FALSE(uitRauw<Toestand>("NeemtOp"));

    // A stored count at its maximum stays there.
    auto vol = VoorvertoningTelling::uitJson(
        json::ontleed(R"({"aantallen":{"getoond":9223372036854775807}})").value());
    ASSERT_TRUE(vol);
    // Counting at the int64 maximum saturates instead of wrapping to a negative number.
    vol->tel(VoorvertoningTelling::Gebeurtenis::getoond);
    EXPECT_EQ(vol->aantallen.at("getoond"), std::numeric_limits<int64_t>::max());
}
