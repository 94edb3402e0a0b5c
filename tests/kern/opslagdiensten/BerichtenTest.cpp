/*
 * Tests the command queue and the message types exchanged as JSON through BerichtCodec: Opdracht,
 * OpdrachtWachtrij, Resultaat and SessieStatus. codeer gives JSON text and decodeer gives nothing
 * for anything it cannot read completely. The cases show which fields may be absent, which wrong
 * values are tolerated, and where one bad field fails a whole record.
 */
#include "Opslag/Berichten.h"
#include "Basis/JsonHulp.h"
#include "Opslag/BerichtCodec.h"

#include <gtest/gtest.h>

using namespace zegwerk;

namespace {

// Each call makes fresh ids, so two commands with the same time still compare unequal; the style
// starts empty.
Opdracht opdracht(double tijdMs, Opdracht::Soort soort = Opdracht::Soort::start) {
    return Opdracht{Uuid::nieuw(), soort, Uuid::nieuw(), Datum{tijdMs}, std::nullopt};
}

// Assumes the text parses; used only on JSON built by the tests themselves.
Json doc(const std::string& tekst) {
    return *json::ontleed(tekst);
}

} // namespace

// After 21 adds the queue holds 20: the oldest is dropped and the newest sits at the back.
TEST(Berichten, WachtrijHoudtDeNieuwste20) {
    OpdrachtWachtrij w;
    for (int i = 0; i < 20; ++i)
        w.voegToe(opdracht(i));
    auto eerste = w.opdrachten.front();
    auto nieuwe = opdracht(99);
    w.voegToe(nieuwe);
    ASSERT_EQ(w.opdrachten.size(), 20u);
    EXPECT_NE(w.opdrachten.front(), eerste);
    EXPECT_EQ(w.opdrachten.back(), nieuwe);

    // A queue read with 25 keeps them until the next add, which drops the 6 oldest.
    OpdrachtWachtrij lang;
    for (int i = 0; i < 25; ++i)
        lang.opdrachten.push_back(opdracht(i));
    // Decoding does not trim, so 25 survive; the next add makes 26 and keeps the newest 20,
    // dropping indices 0 to 5.
    auto terug = BerichtCodec::decodeer<OpdrachtWachtrij>(BerichtCodec::codeer(lang));
    ASSERT_TRUE(terug);
    EXPECT_EQ(terug->opdrachten.size(), 25u);
    terug->voegToe(opdracht(100));
    ASSERT_EQ(terug->opdrachten.size(), 20u);
    EXPECT_EQ(terug->opdrachten.front(), lang.opdrachten[6]);
}

TEST(Berichten, NieuweOpdrachten) {
    OpdrachtWachtrij w;
    auto drie = opdracht(3000), een = opdracht(1000), twee = opdracht(2000), tweeOok = opdracht(2000);
    auto teVroeg = opdracht(999), verwerkt = opdracht(5000);
    // Added out of time order on purpose, to show that nieuw sorts.
    for (const auto& o : {drie, een, teVroeg, twee, verwerkt, tweeOok})
        w.voegToe(o);

    // nieuw skips ids in the handled set and commands before vanaf, and returns a sorted copy
    // while leaving the queue itself untouched.
    auto nieuw = w.nieuw({verwerkt.id}, Datum{1000});
    // Earliest first, equal times in queue order; the one exactly at `vanaf` counts.
    EXPECT_EQ(nieuw, (std::vector<Opdracht>{een, twee, tweeOok, drie}));
    EXPECT_EQ(w.opdrachten.size(), 6u);
}

TEST(Berichten, OpdrachtJson) {
    auto o = opdracht(1234.5, Opdracht::Soort::maakKorter);
    o.stijl = Stijl::los;
    // The time stays a fractional millisecond number, enums are written as their raw names and the
    // id as its text form.
    auto j = doc(*BerichtCodec::codeer(o));
    EXPECT_EQ(j["soort"], "maakKorter");
    EXPECT_EQ(j["stijl"], "los");
    EXPECT_EQ(j["tijd"], 1234.5);
    EXPECT_EQ(j["id"], o.id.tekst());
    EXPECT_EQ(BerichtCodec::decodeer<Opdracht>(json::schrijf(j)), o);

    // Lower-case ids read too; an unknown style reads as none; an unknown kind fails the command and its
    // queue.
    j["id"] = tekst::kleineLetters(o.id.tekst());
    j["stijl"] = "plechtig";
    auto zonderStijl = BerichtCodec::decodeer<Opdracht>(json::schrijf(j));
    ASSERT_TRUE(zonderStijl);
    EXPECT_EQ(zonderStijl->id, o.id);
    EXPECT_EQ(zonderStijl->stijl, std::nullopt);
    // A style of the wrong JSON type is also read as none; the command still decodes.
    j["stijl"] = 3;
    EXPECT_TRUE(BerichtCodec::decodeer<Opdracht>(json::schrijf(j)));

    j["soort"] = "pauze";
    EXPECT_FALSE(BerichtCodec::decodeer<Opdracht>(json::schrijf(j)));
    // One unreadable command makes the whole queue fail, and so does an object without the list.
    Json wachtrij = Json::object();
    wachtrij["opdrachten"] = Json::array({doc(*BerichtCodec::codeer(opdracht(1))), j});
    EXPECT_FALSE(BerichtCodec::decodeer<OpdrachtWachtrij>(json::schrijf(wachtrij)));
    EXPECT_FALSE(BerichtCodec::decodeer<OpdrachtWachtrij>(std::string("{}")));
}

TEST(Berichten, ResultaatJson) {
    auto id = Uuid::nieuw();
    // A null error reads as absent, and missing switches read as false.
    auto kaal = BerichtCodec::decodeer<Resultaat>(R"({"zegwerkId":")" + id.tekst() +
                                                  R"(","tekst":"x","tijd":10,"fout":null})");
    ASSERT_TRUE(kaal);
    EXPECT_EQ(*kaal, (Resultaat{id, "x", Datum{10}, std::nullopt, false, false}));
    // Both switches are written even when false; an absent error is left out.
    EXPECT_EQ(*BerichtCodec::codeer(*kaal),
              R"({"zegwerkId":")" + id.tekst() +
                  R"(","tekst":"x","tijd":10,"offline":false,"bekijken":false})");

    Resultaat vol{id, "tekst", Datum{10.25}, std::string("mis"), true, true};
    EXPECT_EQ(BerichtCodec::decodeer<Resultaat>(BerichtCodec::codeer(vol)), vol);

    // Wrong JSON types for either switch or the error fail the whole result.
    for (const std::string fout : {R"("offline":"ja")", R"("bekijken":1)", R"("fout":5)"})
        EXPECT_FALSE(BerichtCodec::decodeer<Resultaat>(R"({"zegwerkId":")" + id.tekst() +
                                                       R"(","tekst":"x","tijd":10,)" + fout + "}"))
            << fout;
    // The text field is required.
    EXPECT_FALSE(BerichtCodec::decodeer<Resultaat>(R"({"zegwerkId":")" + id.tekst() + R"(","tijd":10})"));
}

TEST(Berichten, SessieStatusJson) {
    const auto& geen = SessieStatus::geen();
    EXPECT_EQ(geen.toestand, Toestand::geenSessie);
    // The empty status carries a fixed date value, written as a whole number of milliseconds.
    EXPECT_EQ(geen.bijgewerkt, Datum{-62135596800000.0});
    EXPECT_EQ(*BerichtCodec::codeer(geen), R"({"toestand":"geenSessie","bijgewerkt":-62135596800000})");
    EXPECT_EQ(BerichtCodec::decodeer<SessieStatus>(BerichtCodec::codeer(geen)), geen);

    // All three dates and the id survive a round trip.
    SessieStatus s{Toestand::neemtOp, Uuid::nieuw(), Datum{1}, Datum{2}, Datum{3}};
    EXPECT_EQ(BerichtCodec::decodeer<SessieStatus>(BerichtCodec::codeer(s)), s);
    // An unknown state, a missing update time, or an id that is not a valid uuid each fail the
    // status.
    EXPECT_FALSE(BerichtCodec::decodeer<SessieStatus>(std::string(R"({"toestand":"pauze","bijgewerkt":2})")));
    EXPECT_FALSE(BerichtCodec::decodeer<SessieStatus>(std::string(R"({"toestand":"klaar"})")));
    EXPECT_FALSE(BerichtCodec::decodeer<SessieStatus>(
        std::string(R"({"toestand":"klaar","bijgewerkt":2,"zegwerkId":"x"})")));
}

// Absent data, empty text, broken JSON, a top-level array and raw bytes all give nothing instead
// of throwing.
TEST(Berichten, CodecGeeftNietsBijFouteData) {
    for (const std::optional<std::string>& data :
         {std::optional<std::string>{}, std::optional<std::string>{""}, std::optional<std::string>{"{niet"},
          std::optional<std::string>{"[]"}, std::optional<std::string>{"\xff\xfe"}})
        EXPECT_FALSE(BerichtCodec::decodeer<SessieStatus>(data));
}
