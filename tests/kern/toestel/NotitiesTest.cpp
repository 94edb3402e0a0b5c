#include "Telefoon/Notities.h"

#include "Verwerking/HerkenningsFout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <stdexcept>

using namespace zegwerk;
using namespace zegwerk::NotitieLogica;
using S = NotitieSoort;

namespace {

Datum utc(int j, unsigned m, unsigned d, int u = 0, int min = 0) {
    using namespace std::chrono;
    const sys_days dag = year{j} / month{m} / day{d};
    const auto t = dag + hours{u} + minutes{min};
    return Datum{static_cast<double>(duration_cast<milliseconds>(t.time_since_epoch()).count())};
}

NotitieGegeven notitie(Datum gemaakt, S soort = S::notitie, std::string tekst = "", std::string ruw = "") {
    return NotitieGegeven{Uuid::nieuw(), gemaakt, std::move(tekst), std::move(ruw), soort};
}

const Kalender amsterdam{"Europe/Amsterdam"};
const Kalender newYork{"America/New_York"};

std::vector<std::string> stukken(std::string_view tekst, const std::vector<Bereik>& bereiken) {
    std::vector<std::string> uit;
    for (const auto& b : bereiken)
        uit.emplace_back(tekst.substr(b.begin, b.einde - b.begin));
    return uit;
}

} // namespace

TEST(Notities, SoortRauw) {
    for (S s : alleNotitieSoorten)
        EXPECT_EQ(uitRauw<S>(rauw(s)), s);
    EXPECT_EQ(uitRauw<S>("Dagboek"), std::nullopt);
    EXPECT_EQ(uitRauw<S>(""), std::nullopt);
}

TEST(Notities, OmzettenEnLimietMelding) {
    ZegwerkInstellingen uit;
    uit.opToestel = false;
    ZegwerkInstellingen aan;
    aan.opToestel = true;
    EXPECT_TRUE(moetOmzettenNaarM4a(false, true, uit));
    EXPECT_FALSE(moetOmzettenNaarM4a(false, false, uit));
    EXPECT_FALSE(moetOmzettenNaarM4a(true, true, uit));
    EXPECT_FALSE(moetOmzettenNaarM4a(false, true, aan));

    const ZegwerkLimiet limiet{ZegwerkLimiet::Soort::dag, utc(2026, 5, 5, 6)};
    EXPECT_EQ(limietMelding(HerkenningsFout::limietBereikt(limiet)), limiet.melding());
    EXPECT_EQ(limietMelding(std::make_exception_ptr(HerkenningsFout::limietBereikt(limiet))),
              limiet.melding());
    EXPECT_EQ(limietMelding(HerkenningsFout::serverFout(429)), std::nullopt);
    EXPECT_EQ(limietMelding(std::runtime_error("x")), std::nullopt);
    EXPECT_EQ(limietMelding(std::make_exception_ptr(42)), std::nullopt);
    EXPECT_EQ(limietMelding(std::exception_ptr{}), std::nullopt);
}

TEST(Notities, GroepeerPerDagInDeTijdzone) {
    EXPECT_TRUE(groepeer({}, amsterdam).empty());

    // 09:00 and 17:00 local on one day, one note the day before.
    const auto ochtend = notitie(utc(2026, 5, 5, 7));
    const auto middag = notitie(utc(2026, 5, 5, 15));
    const auto gisteren = notitie(utc(2026, 5, 4, 10));
    const auto dagen = groepeer({ochtend, gisteren, middag}, amsterdam);
    ASSERT_EQ(dagen.size(), 2u);
    EXPECT_EQ(dagen[0].dag, utc(2026, 5, 4, 22));
    EXPECT_EQ(dagen[0].notities, (std::vector{middag, ochtend}));
    EXPECT_EQ(dagen[1].dag, utc(2026, 5, 3, 22));
    EXPECT_EQ(dagen[1].notities, (std::vector{gisteren}));

    // Either side of midnight in Amsterdam; both in the evening of one day in New York.
    const auto voor = notitie(utc(2026, 5, 4, 21, 59));
    const auto na = notitie(utc(2026, 5, 4, 22, 1));
    const auto ams = groepeer({voor, na}, amsterdam);
    ASSERT_EQ(ams.size(), 2u);
    EXPECT_EQ(ams[0].notities, (std::vector{na}));
    EXPECT_EQ(ams[1].notities, (std::vector{voor}));
    const auto ny = groepeer({voor, na}, newYork);
    ASSERT_EQ(ny.size(), 1u);
    EXPECT_EQ(ny[0].dag, utc(2026, 5, 4, 4));
    EXPECT_EQ(ny[0].notities, (std::vector{na, voor}));

    // The day the clocks go forward starts at midnight winter time; the day after at midnight summer time.
    const auto zomer = groepeer({notitie(utc(2026, 3, 29, 10)), notitie(utc(2026, 3, 30, 10))}, amsterdam);
    ASSERT_EQ(zomer.size(), 2u);
    EXPECT_EQ(zomer[0].dag, utc(2026, 3, 29, 22));
    EXPECT_EQ(zomer[1].dag, utc(2026, 3, 28, 23));

    // Equal times keep their input order.
    const auto a = notitie(utc(2026, 5, 5, 8));
    const auto b = notitie(utc(2026, 5, 5, 8));
    EXPECT_EQ(groepeer({a, b}, amsterdam)[0].notities, (std::vector{a, b}));
}

// A zone name ICU does not know would group by UTC days without a word; the caller can tell first.
TEST(Notities, OnbekendeTijdzoneWordtGemeld) {
    for (const char* bekend : {"UTC", "Europe/Amsterdam", "America/New_York", "GMT+01:00"}) {
        EXPECT_TRUE(Kalender{bekend}.tijdzoneBekend()) << bekend;
        ASSERT_TRUE(Kalender::voor(bekend)) << bekend;
        EXPECT_EQ(Kalender::voor(bekend)->tijdzone, bekend);
    }
    for (const char* onbekend : {"Europe/Amsterdm", "", "Etc/Unknown", "Amsterdam"}) {
        EXPECT_FALSE(Kalender{onbekend}.tijdzoneBekend()) << onbekend;
        EXPECT_FALSE(Kalender::voor(onbekend)) << onbekend;
    }
}

TEST(Notities, Stipjes) {
    const Datum dag = utc(2026, 5, 5, 10);
    const auto maak = [&](int dagboek, int notities, int vergaderingen) {
        std::vector<NotitieGegeven> uit;
        for (int i = 0; i < dagboek; ++i)
            uit.push_back(notitie(utc(2026, 5, 5, 8, i), S::dagboek));
        for (int i = 0; i < notities; ++i)
            uit.push_back(notitie(utc(2026, 5, 5, 9, i), S::notitie));
        for (int i = 0; i < vergaderingen; ++i)
            uit.push_back(notitie(utc(2026, 5, 5, 11, i), S::vergadering));
        // Another day never counts.
        uit.push_back(notitie(utc(2026, 5, 6, 9), S::dagboek));
        return uit;
    };
    struct Geval {
        int dagboek, notities, vergaderingen;
        std::vector<S> verwacht;
    };
    const std::vector<Geval> gevallen{
        {0, 5, 0, {S::notitie, S::notitie, S::notitie}},
        {1, 5, 0, {S::notitie, S::notitie, S::dagboek}},
        {3, 0, 0, {S::dagboek, S::dagboek, S::dagboek}},
        {2, 0, 1, {S::notitie, S::dagboek, S::dagboek}},
        {5, 1, 0, {S::notitie, S::dagboek, S::dagboek}},
        {1, 0, 0, {S::dagboek}},
        {0, 0, 0, {}},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(testing::Message() << g.dagboek << " " << g.notities << " " << g.vergaderingen);
        EXPECT_EQ(stipjes(maak(g.dagboek, g.notities, g.vergaderingen), dag, amsterdam), g.verwacht);
    }
    // 23:30 local is the next day in UTC but the same day in Amsterdam.
    EXPECT_EQ(stipjes({notitie(utc(2026, 5, 5, 21, 30))}, dag, amsterdam), (std::vector{S::notitie}));
    EXPECT_TRUE(stipjes({notitie(utc(2026, 5, 5, 22, 30))}, dag, amsterdam).empty());
}

TEST(Notities, Treffers) {
    struct Geval {
        std::string tekst, term;
        std::vector<std::string> verwacht;
    };
    const std::vector<Geval> gevallen{
        {"cafe, Cafe en CAFÉ", "  café ", {"cafe", "Cafe", "CAFÉ"}},
        {"aaaa", "aa", {"aa", "aa"}},
        {"één keer", "EEN", {"één"}},
        {"caf\u00e9", "e", {"\u00e9"}},
        {"cafe\u0301 dicht", "cafe", {"cafe\u0301"}},
        {"😀 naar het Café", "cafe", {"Café"}},
        {"geen treffer", "xyz", {}},
        {"tekst", "   ", {}},
        {"", "a", {}},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.tekst + " / " + g.term);
        EXPECT_EQ(stukken(g.tekst, treffers(g.tekst, g.term)), g.verwacht);
    }
    // Offsets are UTF-8 bytes: the emoji takes four, the space one.
    EXPECT_EQ(treffers("😀 cafe", "cafe"), (std::vector<Bereik>{{5, 9}}));
    EXPECT_EQ(treffers("aaaa", "aa"), (std::vector<Bereik>{{0, 2}, {2, 4}}));
}

TEST(Notities, SnelleWegGeeftDezelfdeTreffersAlsDeCollatie) {
    // Latin text takes a short cut; a character outside it (the emoji at the end) sends the same text
    // through the collator. Both must find the same hits.
    const std::vector<std::string> tekens{
        "a",      "A", "e",      "\u00e9", "\u00c9", "\u00eb", "i",      "j", "I", "s",  "o",  "\u00f6",
        "\u01ff", "n", "\u00f1", "\u00e7", "\u00fc", "\u0178", "\u0133", " ", ".", "\n", "\t", "-"};
    std::mt19937 toeval(1214);
    const auto maak = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += tekens[toeval() % tekens.size()];
        return s;
    };
    for (int ronde = 0; ronde < 3000; ++ronde) {
        const std::string tekst = maak(toeval() % 30);
        const std::string term = maak(1 + toeval() % 3);
        const auto snel = treffers(tekst, term);
        const auto viaCollatie = treffers(tekst + " \U0001F600", term);
        ASSERT_EQ(snel, viaCollatie) << "ronde " << ronde;
    }
    // Letters that are no accented Latin letter keep the collator's rules.
    EXPECT_EQ(stukken("Stra\u00dfe", treffers("Stra\u00dfe", "strasse")),
              (std::vector<std::string>{"Stra\u00dfe"}));
}

TEST(Notities, ZoekFragment) {
    const std::string lang =
        "Dit is een lange notitie waarin ergens het woord koffie staat en nog veel meer tekst.";
    EXPECT_EQ(zoekFragment(lang, "koffie", 10), "…het woord koffie staat en …");
    EXPECT_EQ(zoekFragment(lang, "een", 10), "Dit is een lange not…");
    EXPECT_EQ(zoekFragment(lang, "thee", 10), lang);
    EXPECT_EQ(zoekFragment(lang, "tekst", 10), "…veel meer tekst.");
    // Ten characters before the hit reach the start; eleven do not.
    EXPECT_EQ(zoekFragment("abcdefghi koffie", "koffie", 10), "abcdefghi koffie");
    EXPECT_EQ(zoekFragment("abcdefghij koffie", "koffie", 10), "…bcdefghij koffie");
    EXPECT_EQ(zoekFragment(lang, "koffie", -3), "…koffie…");
    EXPECT_EQ(zoekFragment("koffie", "KOFFIE", 0), "koffie");
    // Context counts whole characters, an emoji or a decomposed accent among them.
    EXPECT_EQ(zoekFragment("a😀e\u0301 koffie", "koffie", 3), "…😀e\u0301 koffie");
}

TEST(Notities, Zoek) {
    const auto oud = notitie(utc(2026, 5, 1), S::notitie, "Boodschappen", "boodschappen doen");
    const auto nieuw = notitie(utc(2026, 5, 3), S::dagboek, "Vandaag naar het café", "vandaag naar het cafe");
    const auto alleenRuw = notitie(utc(2026, 5, 2), S::notitie, "Afspraak", "afspraak bij het Café");
    const std::vector alle{oud, nieuw, alleenRuw};

    EXPECT_EQ(zoek(alle, "CAFE"), (std::vector{nieuw, alleenRuw}));
    EXPECT_EQ(zoek(alle, " \n"), (std::vector{nieuw, alleenRuw, oud}));
    EXPECT_EQ(zoek(alle, ""), (std::vector{nieuw, alleenRuw, oud}));
    EXPECT_TRUE(zoek(alle, "thee").empty());
    EXPECT_TRUE(zoek({}, "cafe").empty());
}

TEST(Notities, Maanddagen) {
    // March 2026 starts on a Sunday and has the change to summer time on the 29th.
    const auto maart = maanddagen(utc(2026, 3, 15, 12), amsterdam);
    ASSERT_EQ(maart.size(), 42u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(maart[i], std::nullopt);
    EXPECT_EQ(maart[6], utc(2026, 2, 28, 23));
    EXPECT_EQ(maart[6 + 28], utc(2026, 3, 28, 23)); // the 29th: midnight winter time
    EXPECT_EQ(maart[6 + 29], utc(2026, 3, 29, 22)); // the 30th: midnight summer time
    EXPECT_EQ(maart[36], utc(2026, 3, 30, 22));
    for (std::size_t i = 37; i < 42; ++i)
        EXPECT_EQ(maart[i], std::nullopt);

    // February 2027 starts on a Monday: four full weeks.
    const auto februari = maanddagen(utc(2027, 2, 10), amsterdam);
    ASSERT_EQ(februari.size(), 28u);
    EXPECT_EQ(februari.front(), utc(2027, 1, 31, 23));
    for (const auto& c : februari)
        EXPECT_TRUE(c.has_value());

    // The month follows the calendar's zone: 1 March 02:00 UTC is still February in New York.
    const auto ny = maanddagen(utc(2026, 3, 1, 2), newYork);
    ASSERT_FALSE(ny.empty());
    EXPECT_EQ(ny.size() % 7, 0u);
    std::size_t dagen = 0;
    for (const auto& c : ny)
        dagen += c.has_value();
    EXPECT_EQ(dagen, 28u);
}
