#include "Basis/JsonHulp.h"
#include "Basis/Lokalisatie.h"
#include "Basis/Sleutelhash.h"
#include "kern/basis/BotsendeSleutels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

using namespace zegwerk;

TEST(Json, GetypeerdeLezersWeigerenVerkeerdeSoort) {
    auto j = *json::ontleed(R"({"b":true,"i":3,"f":1.7,"g":2.0,"s":"x","n":null,"u":18446744073709551615})");
    EXPECT_EQ(json::leesBool(j["b"]), true);
    EXPECT_FALSE(json::leesBool(j["i"]));
    EXPECT_FALSE(json::leesGeheel(j["b"]));
    EXPECT_FALSE(json::leesGeheel(j["f"]));
    EXPECT_EQ(json::leesGeheel(j["g"]), 2);
    EXPECT_FALSE(json::leesGeheel(j["u"]));
    EXPECT_FALSE(json::leesTekst(j["i"]));
    EXPECT_EQ(json::leesGetal(j["i"]), 3.0);
    EXPECT_EQ(json::veld(j, "n"), nullptr);
    EXPECT_EQ(json::veld(j, "ontbreekt"), nullptr);
    EXPECT_FALSE(json::ontleed("{kapot").has_value());
}

TEST(Json, DatumsInMillisecondenMetFractie) {
    EXPECT_EQ(json::schrijf(json::schrijfDatum(Datum{1734190000123.0})), "1734190000123");
    EXPECT_EQ(json::schrijf(json::schrijfDatum(Datum{1734190000123.5})), "1734190000123.5");
    EXPECT_EQ(json::leesDatum(*json::ontleed("1.5"))->ms, 1.5);
    EXPECT_FALSE(json::leesDatum(*json::ontleed("\"2024\"")));
}

TEST(Json, UuidHoofdlettersInlezenInBeideVormen) {
    auto u = json::leesUuid(Json("0f8fad5b-d9cb-469f-a165-70867728950e"));
    ASSERT_TRUE(u);
    EXPECT_EQ(json::schrijf(json::schrijfUuid(*u)), "\"0F8FAD5B-D9CB-469F-A165-70867728950E\"");
    EXPECT_FALSE(json::leesUuid(Json("0f8fad5b-d9cb-469f-a165-70867728950")));
    EXPECT_FALSE(json::leesUuid(Json("0f8fad5b+d9cb-469f-a165-70867728950e")));
    auto n = Uuid::nieuw();
    EXPECT_EQ(n.tekst()[14], '4');
    EXPECT_EQ(Uuid::vanTekst(n.tekst()), n);
}

TEST(Json, GevalMetPayloadEnLijstenAllesOfNiets) {
    auto g = json::schrijfGeval("mislukt", Json("reden"));
    EXPECT_EQ(json::schrijf(g), R"({"mislukt":{"_0":"reden"}})");
    auto terug = json::leesGeval(g);
    ASSERT_TRUE(terug);
    EXPECT_EQ(terug->first, "mislukt");
    EXPECT_EQ(terug->second, "reden");
    EXPECT_FALSE(json::leesTekstLijst(*json::ontleed(R"(["a", 1])")));
    EXPECT_EQ(json::leesTekstLijst(*json::ontleed(R"(["a","b"])"))->size(), 2u);
}

TEST(Lokalisatie, TerugvalOpNederlandsMetWaarden) {
    EXPECT_EQ(vulIn("Nog %lld van %@ (100%%)", {int64_t{3}, std::string_view("tien")}),
              "Nog 3 van tien (100%)");
    EXPECT_EQ(vulIn("Zonder waarde %@", {}), "Zonder waarde %@");
    auto en = Bundel::metTabel(
        "en", {{"De woordenlijst is vol (%lld termen).", "The word list is full (%lld terms)."}});
    EXPECT_EQ(gelokaliseerd(en, "De woordenlijst is vol (%lld termen).", {int64_t{100}}),
              "The word list is full (100 terms).");
    EXPECT_EQ(gelokaliseerd(en, "Geen vertaling %@.", {std::string_view("x")}), "Geen vertaling x.");
}

// Deep nesting is refused when read, so no later copy or write of the value can run out of stack.
TEST(Json, NestingHeeftEenGrens) {
    const auto genest = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    EXPECT_TRUE(json::ontleed(genest(json::maximumDiepte)));
    EXPECT_FALSE(json::ontleed(genest(json::maximumDiepte + 1)));
    EXPECT_FALSE(json::ontleed("{\"a\":" + genest(100000) + "}"));
    // Brackets inside strings are text, also after an escaped quote.
    const std::string inTekst = "[\"\\\"" + std::string(1000, '[') + "\"]";
    EXPECT_TRUE(json::ontleed(inTekst));
}

// Large objects are looked up through an index; they must behave as small ones do: keys in the order
// written, a repeated key keeping its first place with the last value, removal and copies consistent.
// Also when every key shares one std::hash value.
TEST(Json, GroteObjectenHoudenVolgordeEnDubbeleSleutels) {
    const auto botsend = botsend::sleutels(1000);
    const std::vector<std::pair<const char*, std::function<std::string(int)>>> soorten = {
        {"gewone sleutels", [](int i) { return "k" + std::to_string(i); }},
        {"botsende sleutels", [&](int i) { return botsend.at(static_cast<std::size_t>(i)); }},
    };
    for (const auto& [soort, k] : soorten) {
        for (const int n : {3, 16, 17, 40, 1000}) {
            SCOPED_TRACE(std::string(soort) + " " + std::to_string(n));
            std::string tekst = "{";
            for (int i = n - 1; i >= 0; --i)
                tekst += "\"" + k(i) + "\":" + std::to_string(i) + ",";
            tekst += "\"" + k(1) + "\":\"laatste\",\"" + k(0) + "\":null}";
            auto j = json::ontleed(tekst);
            ASSERT_TRUE(j);
            ASSERT_EQ(j->size(), static_cast<std::size_t>(n));
            EXPECT_EQ(j->begin().key(), k(n - 1));
            EXPECT_EQ((*j)[k(1)], "laatste");
            EXPECT_TRUE((*j)[k(0)].is_null());
            EXPECT_EQ(std::prev(j->end()).key(), k(0));
            EXPECT_EQ(json::schrijf(*json::ontleed(json::schrijf(*j))), json::schrijf(*j));

            // Removing a key keeps the order of the rest and every other key findable.
            j->erase(k(2));
            EXPECT_EQ(j->size(), static_cast<std::size_t>(n - 1));
            EXPECT_FALSE(j->contains(k(2)));
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(j->contains(k(i)), i != 2) << i;
            (*j)["nieuw"] = 1;
            EXPECT_EQ(std::prev(j->end()).key(), "nieuw");

            Json kopie = *j;
            Json verplaatst = std::move(*j);
            EXPECT_EQ(kopie, verplaatst);
            EXPECT_EQ(kopie.find(k(0)).key(), k(0));
            EXPECT_TRUE(verplaatst.contains(std::string_view("nieuw")));
            kopie.erase("nieuw");
            EXPECT_NE(kopie, verplaatst);
            EXPECT_TRUE(verplaatst.contains("nieuw"));
            // A moved-from object is empty and usable again.
            *j = Json::object();
            (*j)["a"] = 1;
            EXPECT_EQ(json::schrijf(*j), R"({"a":1})");
        }
    }
}

// Keys built to share one std::hash value put every key of a document in one bucket of a table hashed
// with it, and parsing took quadratic time again. They must cost about what ordinary keys of the same
// length cost. The figures are the fastest of a few runs, so a busy machine does not decide.
// Keys that all share one std::hash value must land apart in the object's index, or every lookup scans
// them all and parsing turns quadratic.
TEST(Json, BotsendeSleutelsKomenInDeIndexUitElkaar) {
    const auto botsend = botsend::sleutels(8192);
    std::set<std::size_t> standaard, index;
    for (const auto& s : botsend) {
        standaard.insert(std::hash<std::string_view>{}(s));
        index.insert(Json::object_t::hash(s));
    }
    ASSERT_EQ(standaard.size(), 1u) << "the keys no longer collide in this standard library";
    EXPECT_GE(index.size(), botsend.size() - 2);

    std::string tekst = botsend::document(botsend);
    auto j = json::ontleed(tekst);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->size(), botsend.size());
}

// The keyed hash is SipHash-2-4: the reference vectors, key 00 01 ... 0f over the messages 00 01 ...
TEST(Sleutelhash, ReferentiewaardenVanSipHash) {
    const std::array<uint64_t, 2> sleutel = {0x0706050403020100, 0x0f0e0d0c0b0a0908};
    std::string bericht;
    for (char c = 0; c < 15; ++c)
        bericht += c;
    EXPECT_EQ(sleutelhash::sipHash(sleutel, ""), 0x726fdb47dd0e0e31u);
    EXPECT_EQ(sleutelhash::sipHash(sleutel, bericht.substr(0, 8)), 0x93f5f5799a932462u);
    EXPECT_EQ(sleutelhash::sipHash(sleutel, bericht), 0xa129ca6149be45e5u);
}
