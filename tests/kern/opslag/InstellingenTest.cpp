/*
 * Tests the settings record ZegwerkInstellingen: its defaults, its JSON encoding and fixed key
 * order, lenient per-field decoding, round trips through text, canonical equality, pruning of word
 * tables and a few small lookup helpers. The helper lees parses text and decodes it, and bestand
 * loads a document from the test data directory. Most tests build a record, encode or decode it
 * through these helpers and compare records or single fields.
 */
#include "Opslag/Instellingen.h"
#include "Basis/JsonHulp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace zegwerk;

namespace {

// Uses EXPECT rather than ASSERT, so a failed parse or decode is recorded and the defaults are
// returned instead of ending the test.
ZegwerkInstellingen lees(const std::string& tekst) {
    auto j = json::ontleed(tekst);
    EXPECT_TRUE(j) << tekst;
    auto s = ZegwerkInstellingen::uitJson(*j);
    EXPECT_TRUE(s) << tekst;
    return s ? *s : ZegwerkInstellingen::standaard();
}

// Trailing newlines are stripped so the golden text can be compared directly with what
// json::schrijf produces.
std::string bestand(const std::string& naam) {
    std::ifstream in(std::string(ZEGWERK_TESTDATA) + "/" + naam);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

} // namespace

TEST(Instellingen, StandaardWaarden) {
    auto s = ZegwerkInstellingen::standaard();
    EXPECT_EQ(s.motor, Motor::openAI);
    // The default per-app style list holds 17 entries.
    EXPECT_EQ(s.stijlPerApp.size(), 17u);
    EXPECT_EQ(s.microfoonKlaar, MicrofoonKlaar::tweeMinuten);
    EXPECT_EQ(s.abcKnop, AbcKnop::ingebouwd);
    EXPECT_EQ(s.opschoonNiveau, Opschoonniveau::strak);
    EXPECT_EQ(s.serverAanbieder, Aanbieder::mistral);
    EXPECT_FALSE(s.syncBijgewerkt);

    auto j = s.naarJson();
    // The expected key list is not alphabetical, so it pins the order in which naarJson writes
    // keys; syncBijgewerkt is absent while unset.
    std::vector<std::string> sleutels;
    for (const auto& [k, v] : j.items())
        sleutels.push_back(k);
    EXPECT_EQ(sleutels, (std::vector<std::string>{"motor",
                                                  "opschonen",
                                                  "woorden",
                                                  "vervangingen",
                                                  "herkomst",
                                                  "toepassingen",
                                                  "standaardStijl",
                                                  "stijlPerApp",
                                                  "weergave",
                                                  "ruisonderdrukking",
                                                  "microfoonKlaar",
                                                  "abcKnop",
                                                  "spraakopdrachten",
                                                  "koptelefoonMicrofoon",
                                                  "opToestel",
                                                  "automatischOffline",
                                                  "stijlVoorbeelden",
                                                  "opschoonNiveau",
                                                  "langeDictatenBekijken",
                                                  "serverAanbieder"}));
    // The two-minute choice is encoded as the number 120, not as a name.
    EXPECT_EQ(j["microfoonKlaar"], 120);
}

TEST(Instellingen, TolerantLezenPerVeld) {
    auto standaard = ZegwerkInstellingen::standaard();
    // Each case decodes one document and checks one field; a bad value falls back to that field's
    // default without failing the whole record. Names are case-sensitive, microfoonKlaar takes
    // only known numbers, and a list or map with one bad entry is dropped whole. Fields outside
    // the bad one still decode, and an unknown key is ignored.
    struct Geval {
        const char* json;
        std::function<bool(const ZegwerkInstellingen&)> klopt;
    } gevallen[] = {
        {R"({})",
         [&](auto& s) {
             // An empty object equals the defaults except opToestel, which reads as false when it
             // is absent.
             auto verwacht = standaard;
             verwacht.opToestel = false;
             return s == verwacht;
         }},
        {R"({"motor":"azure"})", [](auto& s) { return s.motor == Motor::openAI; }},
        {R"({"motor":"Mistral"})", [](auto& s) { return s.motor == Motor::openAI; }},
        {R"({"serverAanbieder":1})", [](auto& s) { return s.serverAanbieder == Aanbieder::mistral; }},
        {R"({"microfoonKlaar":45})", [](auto& s) { return s.microfoonKlaar == MicrofoonKlaar::tweeMinuten; }},
        {R"({"microfoonKlaar":"60"})",
         [](auto& s) { return s.microfoonKlaar == MicrofoonKlaar::tweeMinuten; }},
        {R"({"microfoonKlaar":0})", [](auto& s) { return s.microfoonKlaar == MicrofoonKlaar::directUit; }},
        {R"({"syncBijgewerkt":null})", [](auto& s) { return !s.syncBijgewerkt; }},
        {R"({"syncBijgewerkt":"gisteren"})", [](auto& s) { return !s.syncBijgewerkt; }},
        {R"({"syncBijgewerkt":1700000000000.25})",
         [](auto& s) { return s.syncBijgewerkt->ms == 1700000000000.25; }},
        {R"({"opschonen":null})", [](auto& s) { return s.opschonen; }},
        {R"({"opschonen":0})", [](auto& s) { return s.opschonen; }},
        {R"({"ruisonderdrukking":"false"})", [](auto& s) { return s.ruisonderdrukking; }},
        {R"({"opToestel":null})", [](auto& s) { return !s.opToestel; }},
        {R"({"opToestel":true})", [](auto& s) { return s.opToestel; }},
        {R"({"woorden":["a",2]})", [](auto& s) { return s.woorden().empty(); }},
        {R"({"woorden":["a"],"opschoonNiveau":"Strak"})",
         [](auto& s) { return s.woorden().size() == 1 && s.opschoonNiveau == Opschoonniveau::strak; }},
        {R"({"opschoonNiveau":"licht"})", [](auto& s) { return s.opschoonNiveau == Opschoonniveau::licht; }},
        {R"({"toepassingen":{"a":1.5}})", [](auto& s) { return s.toepassingen.empty(); }},
        {R"({"toepassingen":{"a":true}})", [](auto& s) { return s.toepassingen.empty(); }},
        {R"({"herkomst":{"a":{"bron":"handmatig","datum":1},"b":{"bron":"telepathie","datum":2}},"motor":"test"})",
         [](auto& s) { return s.herkomst.empty() && s.motor == Motor::test; }},
        {R"({"herkomst":{"a":{"bron":"notitie"}}})", [](auto& s) { return s.herkomst.empty(); }},
        {R"({"stijlPerApp":[{"bundleId":"x","naam":"X","stijl":"los"},{"bundleId":"y","naam":"Y"}]})",
         [](auto& s) { return s.stijlPerApp.size() == 17; }},
        {R"({"stijlPerApp":[]})", [](auto& s) { return s.stijlPerApp.empty(); }},
        {R"({"abcKnop":"Ingebouwd"})", [](auto& s) { return s.abcKnop == AbcKnop::ingebouwd; }},
        {R"({"abcKnop":"ios"})", [](auto& s) { return s.abcKnop == AbcKnop::iosToetsenbord; }},
        {R"({"onbekend":1,"woorden":["x"]})",
         [](auto& s) { return s.woorden() == std::vector<std::string>{"x"}; }},
        {R"({"woorden":["Foo"],"vervangingen":{"bar":["baa"]}})",
         [](auto& s) { return s.vervangingen.contains("bar"); }}, // decoding does not prune
    };
    // Streaming the JSON shows which document failed.
    for (const auto& g : gevallen)
        EXPECT_TRUE(g.klopt(lees(g.json))) << g.json;
}

TEST(Instellingen, GeenObjectLeestNiet) {
    // Any top-level value other than an object is rejected outright, not read as defaults.
    for (const char* t : {"[]", "[{}]", "null", "\"instellingen\"", "3"})
        EXPECT_FALSE(ZegwerkInstellingen::uitJson(*json::ontleed(t))) << t;
}

// The golden document must survive decode and re-encode byte for byte, key order and number
// formatting included.
TEST(Instellingen, GoudenDocumentByteVoorByte) {
    auto goud = bestand("instellingen.json");
    auto s = lees(goud);
    EXPECT_EQ(s.motor, Motor::zegwerk);
    EXPECT_EQ(s.woorden().size(), 2u);
    // The fractional millisecond part of the sync time survives decoding.
    EXPECT_EQ(s.syncBijgewerkt->ms, 1734190000123.5);
    EXPECT_EQ(json::schrijf(s.naarJson()), goud);
}

TEST(Instellingen, RondreisGeeftGelijkRecord) {
    auto s = ZegwerkInstellingen::standaard();
    EXPECT_EQ(lees(json::schrijf(s.naarJson())), s);
    s.opToestel = false;
    EXPECT_EQ(lees(json::schrijf(s.naarJson())), s);
    s.syncBijgewerkt = Datum{12.75};
    // A non-ASCII word and its entries in every table test that the encoding of such text survives
    // a round trip.
    s.zetWoorden({"caf\xC3\xA9"});
    s.vervangingen["caf\xC3\xA9"] = {"kafee"};
    s.herkomst["caf\xC3\xA9"] = WoordHerkomst{WoordHerkomst::Bron::toetsenbord, Datum{5}};
    EXPECT_EQ(lees(json::schrijf(s.naarJson())), s);
}

TEST(Instellingen, GelijkheidCanoniek) {
    auto a = ZegwerkInstellingen::standaard();
    auto b = a;
    a.zetWoorden({"caf\xC3\xA9"});
    // The two byte spellings differ yet the records compare equal, so equality compares words in a
    // canonical form.
    b.zetWoorden({"cafe\xCC\x81"});
    EXPECT_EQ(a, b);
    // A sync time of 0 still counts as set, so it differs from no sync time.
    b.syncBijgewerkt = Datum{0};
    EXPECT_NE(a, b);
}

TEST(Instellingen, WoordenSnoeienDeTabellen) {
    auto s = ZegwerkInstellingen::standaard();
    s.vervangingen = {{"foo", {"foe"}}, {"Bar", {"baa"}}};
    s.herkomst = {{"FOO", {WoordHerkomst::Bron::handmatig, Datum{1}}},
                  {"bar", {WoordHerkomst::Bron::notitie, Datum{2}}}};
    s.toepassingen = {{"foo", 3}, {"bar", 4}};
    // zetWoorden drops table entries whose key matches no word, ignoring case: "Foo" keeps "foo"
    // and "FOO" and drops both bar keys, whose spellings differ in case.
    s.zetWoorden({"Foo"});
    ASSERT_EQ(s.vervangingen.size(), 1u);
    EXPECT_EQ(s.vervangingen.begin()->first, "foo"); // key keeps its own form
    EXPECT_EQ(s.herkomst.size(), 1u);
    EXPECT_TRUE(s.herkomst.contains("FOO"));
    EXPECT_EQ(s.toepassingen.size(), 1u);

    s.vervangingen["weg"] = {"x"};
    // wijzigWoorden edits the words through the callback and then prunes again, so "weg", which
    // matches no word, is removed.
    s.wijzigWoorden([](auto& w) { w.push_back("nieuw"); });
    EXPECT_FALSE(s.vervangingen.contains("weg"));
    EXPECT_TRUE(s.vervangingen.contains("foo"));
}

TEST(Instellingen, VerwerkerEnWeergave) {
    auto s = ZegwerkInstellingen::standaard();
    s.motor = Motor::test;
    // The test motor has no processor; the zegwerk motor defers to serverAanbieder, and the
    // mistral motor uses Mistral.
    EXPECT_FALSE(s.verwerker());
    s.motor = Motor::zegwerk;
    s.serverAanbieder = Aanbieder::openAI;
    EXPECT_EQ(s.verwerker(), Aanbieder::openAI);
    s.motor = Motor::mistral;
    EXPECT_EQ(s.verwerker(), Aanbieder::mistral);

    // The second argument is the system setting, which only the automatic choice follows.
    EXPECT_TRUE(weergave::isDonker(Weergave::donker, false));
    EXPECT_FALSE(weergave::isDonker(Weergave::licht, true));
    EXPECT_TRUE(weergave::isDonker(Weergave::automatisch, true));
    EXPECT_FALSE(weergave::isDonker(Weergave::automatisch, false));
}

TEST(Instellingen, RauweWaardenExact) {
    // Raw names match exactly, so a capital letter makes the lookup fail; the first entry of
    // alleOpschoonniveaus is licht.
    EXPECT_FALSE(uitRauw<Opschoonniveau>("Strak"));
    EXPECT_EQ(alleOpschoonniveaus[0], Opschoonniveau::licht);
    EXPECT_EQ(uitRauw<Motor>("zegwerk"), Motor::zegwerk);
    EXPECT_FALSE(uitRauw<Motor>("OpenAI"));
    EXPECT_EQ(motor::omschrijving(Motor::mistral), "Mistral (EU-modus)");
    EXPECT_EQ(aanbieder::naam(Aanbieder::openAI), "OpenAI");
}
