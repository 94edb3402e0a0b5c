/*
 * Checks the word list helpers and the settings record that keeps the list. Woordenlijst turns
 * text into terms and back and removes duplicates by case and canonical form. It caps lists at
 * maximum (100) for prompts and at technischMaximum (1000) for stored lists, and cleans terms for
 * two transcription services. Adding and replacing a term return an empty optional when refused.
 * ZegwerkInstellingen keeps three tables keyed by term: variants, origin and use counts.
 * hernoemWoord, onthoud and telToepassingen must keep those tables in step with the list, and
 * leave the record unchanged when they refuse.
 */
#include "Opslag/Woordenlijst.h"
#include "Opslag/Instellingen.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zegwerk;
using Lijst = std::vector<std::string>;

namespace {

const std::string lijnScheiding = "\xE2\x80\xA8";   // U+2028
const std::string alineaScheiding = "\xE2\x80\xA9"; // U+2029
const std::string volgendeRegel = "\xC2\x85";       // U+0085
const std::string cafeSamengesteld = "caf\xC3\xA9";
const std::string cafeOntleed = "cafe\xCC\x81";

// Gives n distinct terms, "term0" up to "term" followed by n-1, for testing limits.
Lijst genummerd(std::size_t n) {
    Lijst l;
    for (std::size_t i = 0; i < n; ++i)
        l.push_back("term" + std::to_string(i));
    return l;
}

} // namespace

// Every kind of line end splits, including vertical tab, form feed, a lone carriage return and the
// Unicode line and paragraph separators; lines are trimmed and empty ones dropped.
TEST(Woordenlijst, UitTekstSplitstOpElkRegeleinde) {
    struct Geval {
        std::string tekst;
        Lijst verwacht;
    } gevallen[] = {
        {"Foo\n\n foo \r\nBar" + lijnScheiding + "baz", {"Foo", "Bar", "baz"}},
        {"a\vb\fc\rd" + volgendeRegel + "e" + alineaScheiding + "f", {"a", "b", "c", "d", "e", "f"}},
        {"\t Twee woorden \xC2\xA0\n", {"Twee woorden"}}, // tab, blank and no-break space trimmed
        {"", {}},
        {"\n\r\n \t\n", {}},
        // Case and canonical duplicates.
        {"\xC3\x89"
         "cole\n\xC3\xA9"
         "cole\n"
         "E\xCC\x81"
         "COLE",
         {"\xC3\x89"
          "cole"}},
        {"X\nx\nY", {"X", "Y"}},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(Woordenlijst::uitTekst(g.tekst), g.verwacht) << g.tekst;
}

TEST(Woordenlijst, UitTekstKentGeenGrens) {
    // Parsing text does not cap the list at maximum: all 1200 lines come back.
    Lijst l = genummerd(1200);
    EXPECT_EQ(Woordenlijst::uitTekst(Woordenlijst::alsTekst(l)).size(), 1200u);
}

TEST(Woordenlijst, AlsTekstEnTerug) {
    EXPECT_EQ(Woordenlijst::alsTekst({}), "");
    EXPECT_EQ(Woordenlijst::alsTekst({"a", "b c"}), "a\nb c");
    Lijst l{"Zegwerk", "Zuid-Holland", cafeSamengesteld, "\xF0\x9F\x98\x80 emoji"};
    // Joining with newlines and parsing again gives the same list, blanks inside terms included.
    EXPECT_EQ(Woordenlijst::uitTekst(Woordenlijst::alsTekst(l)), l);
}

TEST(Woordenlijst, ZonderDubbelen) {
    // The empty term is dropped, and of two entries differing only in case the first is kept.
    EXPECT_EQ(Woordenlijst::zonderDubbelen({"Foo", "", "FOO", "bar"}), (Lijst{"Foo", "bar"}));
    // No trimming here: a blank is a term of its own.
    EXPECT_EQ(Woordenlijst::zonderDubbelen({" ", "a", " a"}), (Lijst{" ", "a", " a"}));
    EXPECT_EQ(Woordenlijst::zonderDubbelen({cafeSamengesteld, cafeOntleed}), (Lijst{cafeSamengesteld}));
    auto honderd = Woordenlijst::zonderDubbelen(genummerd(150));
    // Only the first maximum (100) terms are kept, so the last is term99.
    ASSERT_EQ(honderd.size(), Woordenlijst::maximum);
    EXPECT_EQ(honderd.back(), "term99");
    // Duplicates do not use up places.
    Lijst metDubbelen{"a", "A", "a"};
    auto rest = genummerd(100);
    metDubbelen.insert(metDubbelen.end(), rest.begin(), rest.end());
    auto uit = Woordenlijst::zonderDubbelen(metDubbelen);
    EXPECT_EQ(uit.size(), 100u);
    EXPECT_EQ(uit.back(), "term98");
}

TEST(Woordenlijst, TrefwoordenVoorPrompts) {
    struct Geval {
        Lijst termen;
        Lijst verwacht;
    } gevallen[] = {
        {{"<b>Foo</b>"}, {"bFoo/b"}},
        {{" <> "}, {}},
        {{"a\r\nb", " \tc "}, {"ab", "c"}},
        {{"Foo", "<foo>", "foo "}, {"Foo"}},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(Woordenlijst::openAITrefwoorden(g.termen), g.verwacht);
    // Prompt keywords are capped at 100 as well.
    EXPECT_EQ(Woordenlijst::openAITrefwoorden(genummerd(130)).size(), 100u);
}

TEST(Woordenlijst, ContextBiasAlsTokens) {
    struct Geval {
        Lijst termen;
        Lijst verwacht;
    } gevallen[] = {
        {{"New York, NY"}, {"New_York_NY"}},
        {{" a \t b\nc" + lijnScheiding + "d "}, {"a_b_c_d"}},
        {{",", " , "}, {}},
        {{"Zuid Holland", "zuid,holland", "zuid  holland"}, {"Zuid_Holland", "zuidholland"}},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(Woordenlijst::mistralContextBias(g.termen), g.verwacht);
}

TEST(Woordenlijst, ToevoegenBewaakt) {
    struct Geval {
        std::string nieuw;
        Lijst lijst;
        std::optional<Lijst> verwacht;
    } gevallen[] = {
        {"  Database  ", {"database"}, std::nullopt},
        {"a\nb", {}, std::nullopt},
        {"a" + lijnScheiding + "b", {}, std::nullopt},
        {"a\rb", {}, std::nullopt},
        {"   ", {}, std::nullopt},
        {"\n\t", {}, std::nullopt},
        {cafeOntleed, {cafeSamengesteld}, std::nullopt},
        {"\n Nieuw \r\n", {"oud"}, Lijst{"oud", "Nieuw"}},
        {"twee woorden", {}, Lijst{"twee woorden"}},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(Woordenlijst::metToegevoegd(g.nieuw, g.lijst), g.verwacht) << g.nieuw;

    // 999 + 1 reaches technischMaximum (1000) exactly and is allowed; the next term is refused.
    auto bijna = genummerd(999);
    auto vol = Woordenlijst::metToegevoegd("laatste", bijna);
    ASSERT_TRUE(vol);
    EXPECT_EQ(vol->size(), Woordenlijst::technischMaximum);
    EXPECT_EQ(vol->back(), "laatste");
    EXPECT_FALSE(Woordenlijst::metToegevoegd("teveel", *vol));
}

TEST(Woordenlijst, VervangenBewaakt) {
    struct Geval {
        std::string oud, nieuw;
        Lijst lijst;
        std::optional<Lijst> verwacht;
    } gevallen[] = {
        {"foo", "Foo", {"foo", "bar"}, Lijst{"Foo", "bar"}},
        {"foo", "BAR", {"foo", "bar"}, std::nullopt},
        {"baz", "qux", {"foo", "bar"}, std::nullopt},
        {"Foo", "x", {"foo"}, std::nullopt}, // the old term is found exactly
        {cafeOntleed, "Caf\xC3\xA9", {cafeSamengesteld}, Lijst{"Caf\xC3\xA9"}},
        {"foo", " \n ", {"foo"}, std::nullopt},
        {"foo", "a\nb", {"foo"}, std::nullopt},
        {"bar", "  baz\t", {"foo", "bar", "qux"}, Lijst{"foo", "baz", "qux"}},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(Woordenlijst::metVervangen(g.oud, g.nieuw, g.lijst), g.verwacht)
            << g.oud << " -> " << g.nieuw;

    // A full list may still be renamed.
    auto vol = genummerd(1000);
    // Replacing does not grow the list, so a list at 1000 can still rename a term.
    auto uit = Woordenlijst::metVervangen("term5", "vijf", vol);
    ASSERT_TRUE(uit);
    EXPECT_EQ(uit->size(), 1000u);
    EXPECT_EQ((*uit)[5], "vijf");
}

namespace {

// Starts from the default settings with only the word list replaced.
ZegwerkInstellingen metWoorden(Lijst woorden) {
    auto s = ZegwerkInstellingen::standaard();
    s.zetWoorden(std::move(woorden));
    return s;
}

// A fixed origin to compare after tables are moved between keys.
const WoordHerkomst handmatig{WoordHerkomst::Bron::handmatig, Datum{1000}};

} // namespace

// Renaming moves the entry of each table from the old key to the new one.
TEST(Woordenlijst, HernoemenNeemtTabellenMee) {
    auto s = metWoorden({"foo", "bar"});
    s.vervangingen["foo"] = {"foe"};
    s.herkomst["foo"] = handmatig;
    s.toepassingen["foo"] = 4;
    ASSERT_TRUE(s.hernoemWoord("foo", "Foo"));
    EXPECT_EQ(s.woorden(), (Lijst{"Foo", "bar"}));
    ASSERT_EQ(s.vervangingen.size(), 1u);
    EXPECT_EQ(s.vervangingen.begin()->first, "Foo");
    EXPECT_EQ(s.vervangingen.begin()->second, Lijst{"foe"});
    ASSERT_EQ(s.herkomst.size(), 1u);
    EXPECT_EQ(s.herkomst.begin()->first, "Foo");
    EXPECT_EQ(s.herkomst.begin()->second, handmatig);
    ASSERT_EQ(s.toepassingen.size(), 1u);
    EXPECT_EQ(s.toepassingen.begin()->first, "Foo");
    EXPECT_EQ(s.toepassingen.begin()->second, 4);
}

// Entries already under the new name are erased when the old name brings none.
TEST(Woordenlijst, HernoemenZonderTellingWistOudeTellingVanNieuweNaam) {
    // "Foo" is left over from an earlier change of case; the renamed term brings no count of its own.
    auto s = metWoorden({"foo", "bar"});
    s.toepassingen["Foo"] = 7;
    s.herkomst["Foo"] = handmatig;
    s.vervangingen["foo"] = {"foe"};
    ASSERT_TRUE(s.hernoemWoord("foo", "Foo"));
    EXPECT_TRUE(s.toepassingen.empty());
    EXPECT_TRUE(s.herkomst.empty());
    EXPECT_EQ(s.vervangingen.at("Foo"), Lijst{"foe"});
}

// Each refusal must leave the whole record equal to the copy, tables included.
TEST(Woordenlijst, GeweigerdHernoemenLaatRecordOngemoeid) {
    auto s = metWoorden({"foo", "bar"});
    s.vervangingen["foo"] = {"foe"};
    s.toepassingen["bar"] = 2;
    const auto voor = s;
    for (auto [oud, nieuw] : {std::pair{"foo", "BAR"}, {"baz", "qux"}, {"foo", "  "}, {"foo", "a\nb"}}) {
        EXPECT_FALSE(s.hernoemWoord(oud, nieuw)) << oud << " -> " << nieuw;
        EXPECT_EQ(s, voor);
    }
}

TEST(Woordenlijst, OnthoudLeertVariant) {
    auto s = metWoorden({"Zegwerk"});
    // A new goed term is added to the list, fout becomes its variant, and the origin records the
    // source and date.
    ASSERT_TRUE(s.onthoud({"data base", "Database"}, Datum{1000}, WoordHerkomst::Bron::toetsenbord));
    EXPECT_EQ(s.woorden(), (Lijst{"Zegwerk", "Database"}));
    EXPECT_EQ(s.vervangingen.at("Database"), Lijst{"data base"});
    EXPECT_EQ(s.herkomst.at("Database"), (WoordHerkomst{WoordHerkomst::Bron::toetsenbord, Datum{1000}}));

    // Again, later and in other case: no second variant, a new origin.
    ASSERT_TRUE(s.onthoud({" Data Base\n", "database"}, Datum{2000}, WoordHerkomst::Bron::notitie));
    EXPECT_EQ(s.woorden(), (Lijst{"Zegwerk", "Database"}));
    EXPECT_EQ(s.vervangingen.at("Database"), Lijst{"data base"});
    EXPECT_EQ(s.herkomst.at("Database"), (WoordHerkomst{WoordHerkomst::Bron::notitie, Datum{2000}}));

    // A second variant of a listed term, stored under the term's own form.
    ASSERT_TRUE(s.onthoud({"zeg werk", "ZEGWERK"}, Datum{3000}, WoordHerkomst::Bron::toetsenbord));
    EXPECT_EQ(s.woorden().size(), 2u);
    EXPECT_EQ(s.vervangingen.at("Zegwerk"), Lijst{"zeg werk"});
}

TEST(Woordenlijst, OnthoudWeigertZonderIetsTeVeranderen) {
    struct Geval {
        Verbetering verbetering;
        Lijst woorden;
    } gevallen[] = {
        {{"database", "DataBase"}, {}},              // differs only in case
        {{" \n ", "Database"}, {}},                  // nothing was misheard
        {{"foo", "  "}, {}},                         // no term
        {{"fo", " Foo"}, {"foo"}},                   // untrimmed goed finds no term, adding it is a duplicate
        {{"nieuw woord", "Nieuw"}, genummerd(1000)}, // a new term on a full list
        {{"x", "a\nb"}, {}},                         // a term with a line break
    };
    for (const auto& g : gevallen) {
        auto s = metWoorden(g.woorden);
        // A filled table makes the equality check cover the tables as well as the list.
        s.vervangingen["foo"] = {"oe"};
        const auto voor = s;
        EXPECT_FALSE(s.onthoud(g.verbetering, Datum{5}, WoordHerkomst::Bron::handmatig))
            << g.verbetering.fout << " / " << g.verbetering.goed;
        EXPECT_EQ(s, voor);
    }

    // A listed term still learns on a full list.
    auto vol = metWoorden(genummerd(1000));
    // Learning a variant for a term already on a full list adds no term, so it is allowed.
    EXPECT_TRUE(vol.onthoud({"term een", "term1"}, Datum{5}, WoordHerkomst::Bron::handmatig));
    EXPECT_EQ(vol.vervangingen.at("term1"), Lijst{"term een"});
}

TEST(Woordenlijst, TelToepassingenAlleenVoorExacteTermen) {
    auto s = metWoorden({"foo", "baz", cafeSamengesteld});
    s.toepassingen["baz"] = 1;
    // Only keys equal to a listed term, or canonically equal to one, add to the counts: "Bar",
    // "qux" and "foo " are ignored, and baz goes 1 + 5 = 6.
    s.telToepassingen({{"foo", 2}, {"Bar", 0}, {"baz", 5}, {"qux", 3}, {cafeOntleed, 1}, {"foo ", 9}});
    EXPECT_EQ(s.toepassingen.at("foo"), 2);
    EXPECT_EQ(s.toepassingen.at("baz"), 6);
    EXPECT_EQ(s.toepassingen.at(cafeSamengesteld), 1);
    EXPECT_EQ(s.toepassingen.size(), 3u);

    const auto voor = s;
    // A case-only match, a zero count and a negative count all leave the record unchanged.
    s.telToepassingen({{"FOO", 3}, {"foo", 0}, {"baz", -4}});
    EXPECT_EQ(s, voor);
}

// The old term is usually passed as a view into the list itself, which the rename replaces.
TEST(Woordenlijst, HernoemMetTermUitDeLijstZelf) {
    // The rename must finish its table lookups without reading the old term again after the list
    // entry is overwritten.
    auto s = metWoorden({"foo", "bar"});
    s.vervangingen["foo"] = {"foe"};
    s.toepassingen["foo"] = 3;
    s.toepassingen["bar"] = 1; // so the lookups after the change compare against the old term
    ASSERT_TRUE(s.hernoemWoord(s.woorden()[0], "Fooo"));
    EXPECT_EQ(s.woorden(), (Lijst{"Fooo", "bar"}));
    EXPECT_EQ(s.vervangingen.at("Fooo"), Lijst{"foe"});
    EXPECT_EQ(s.toepassingen.at("Fooo"), 3);
    EXPECT_EQ(s.toepassingen.at("bar"), 1);
    EXPECT_FALSE(s.vervangingen.contains("foo"));
}

// A stored count at its maximum stays there instead of wrapping to a negative number.
TEST(Woordenlijst, TelToepassingenLooptNietOver) {
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    auto s = metWoorden({"foo", "bar"});
    // Both additions would pass the largest int64_t, so each count stops at the maximum.
    s.toepassingen["foo"] = max;
    s.toepassingen["bar"] = max - 1;
    s.telToepassingen({{"foo", 1}, {"bar", max}});
    EXPECT_EQ(s.toepassingen.at("foo"), max);
    EXPECT_EQ(s.toepassingen.at("bar"), max);
}
