/*
 * Tests the preview shown before a long dictation is inserted. It covers when
 * LangDictaat::bekijkEerst says to show it, how a Voorvertoning moves between the original and a
 * requested shorter variant, the usage counters in VoorvertoningTelling, and the user-facing
 * texts. A Voorvertoning holds at most one pending request, known by the command id given to
 * vraag. ontvang accepts only a result with that id, caches the variant and shows it; errors and
 * blank answers set melding and leave the shown text alone. isTeLangGewacht and breekAf end a
 * request that has waited too long.
 */
#include "Telefoon/Voorvertoning.h"
#include "Basis/JsonHulp.h"
#include "Opslag/TelefoonWaarden.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using V = LangDictaatVariant;

namespace {

// Returns n space-separated copies of "woord".
std::string woorden(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += i ? " woord" : "woord";
    return s;
}

// Settings that allow a preview: a network engine, not on the device, with long-dictation preview
// on. The cases below change one field each.
ZegwerkInstellingen viaDienst() {
    ZegwerkInstellingen s;
    s.opToestel = false;
    s.motor = Motor::mistral;
    s.langeDictatenBekijken = true;
    return s;
}

// Builds a result with the given id, text and optional error, an empty date and both flags false.
Resultaat resultaat(Uuid id, std::string tekst, std::optional<std::string> fout = std::nullopt) {
    return Resultaat{id, std::move(tekst), Datum{}, std::move(fout), false, false};
}

// The fixed moment from which request times are measured.
const Datum t0 = Datum::vanSeconden(1'800'000'000);

} // namespace

TEST(LangDictaat, BekijkEerst) {
    ZegwerkInstellingen uit = viaDienst();
    uit.langeDictatenBekijken = false;
    ZegwerkInstellingen opToestel = viaDienst();
    opToestel.opToestel = true;
    ZegwerkInstellingen test = viaDienst();
    test.motor = Motor::test;
    ZegwerkInstellingen relay = viaDienst();
    relay.motor = Motor::zegwerk;

    struct Geval {
        const char* naam;
        std::string tekst;
        std::optional<std::string> fout;
        Stijl stijl;
        bool offline;
        ZegwerkInstellingen instellingen;
        int64_t drempel;
        bool verwacht;
    };
    // A preview is offered when the word count reaches the threshold (150 yes, 149 no), there is
    // no error and the style is not letterlijk. The device must also be online, preview on, and
    // the engine a network one, the relay included. At threshold 0 a blank text still gets none.
    const std::vector<Geval> gevallen{
        {"precies de drempel", woorden(150), {}, Stijl::neutraal, false, viaDienst(), 150, true},
        {"een woord te weinig", woorden(149), {}, Stijl::neutraal, false, viaDienst(), 150, false},
        {"via de relay", woorden(150), {}, Stijl::zakelijk, false, relay, 150, true},
        {"met een fout", woorden(200), "Mislukt", Stijl::neutraal, false, viaDienst(), 150, false},
        {"letterlijk", woorden(200), {}, Stijl::letterlijk, false, viaDienst(), 150, false},
        {"offline", woorden(200), {}, Stijl::los, true, viaDienst(), 150, false},
        {"bekijken uit", woorden(200), {}, Stijl::neutraal, false, uit, 150, false},
        {"op het toestel", woorden(200), {}, Stijl::neutraal, false, opToestel, 150, false},
        {"testmotor", woorden(200), {}, Stijl::neutraal, false, test, 150, false},
        {"leeg bij drempel 0", " \n\t ", {}, Stijl::neutraal, false, viaDienst(), 0, false},
        {"kort bij drempel 0", "ja", {}, Stijl::neutraal, false, viaDienst(), 0, true},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        EXPECT_EQ(LangDictaat::bekijkEerst(g.tekst, g.fout, g.stijl, g.offline, g.instellingen, g.drempel),
                  g.verwacht);
    }
    EXPECT_EQ(LangDictaat::drempel, 150);
    // The lone dash is no word, so "een - twee" has 2 words, below 3.
    EXPECT_TRUE(LangDictaat::isLang("een twee", 2));
    EXPECT_FALSE(LangDictaat::isLang("een - twee", 3));
}

TEST(Voorvertoning, VragenEnOntvangen) {
    const Uuid dictaat = Uuid::nieuw();
    Voorvertoning v(dictaat, "Het lange origineel");
    EXPECT_EQ(v.tekst(), "Het lange origineel");
    EXPECT_EQ(v.woorden(), 3);

    const Uuid eerste = Uuid::nieuw();
    // vraag clears an old message and records the pending command id, variant and time.
    v.meld("oud bericht");
    EXPECT_TRUE(v.vraag(V::korter, eerste, t0));
    EXPECT_EQ(v.melding, std::nullopt);
    EXPECT_EQ(v.wacht, (Voorvertoning::Wacht{eerste, V::korter, t0}));

    // Only one request at a time: the second is refused and the first stays.
    const Voorvertoning wachtend = v;
    EXPECT_FALSE(v.vraag(V::kortGezegd, Uuid::nieuw(), t0.plus(1)));
    EXPECT_EQ(v, wachtend);

    // An answer for another command, here the dictation's own id, changes nothing.
    EXPECT_FALSE(v.ontvang(resultaat(dictaat, "Kort.")));
    EXPECT_EQ(v, wachtend);

    // The text is shown exactly as received, spaces included, while the count still finds one
    // word.
    EXPECT_TRUE(v.ontvang(resultaat(eerste, " Korter. ")));
    EXPECT_EQ(v.wacht, std::nullopt);
    EXPECT_EQ(v.getoond, V::korter);
    EXPECT_EQ(v.tekst(), " Korter. ");
    EXPECT_EQ(v.woorden(), 1);

    // Going back shows the original but keeps the cached variant.
    v.terugNaarOrigineel();
    EXPECT_EQ(v.tekst(), "Het lange origineel");
    EXPECT_EQ(v.varianten.size(), 1u);

    // A variant already received is shown again without a request, and the message goes.
    v.meld("iets");
    // vraag returns false here because no request is needed, not because one is pending.
    EXPECT_FALSE(v.vraag(V::korter, Uuid::nieuw(), t0.plus(5)));
    EXPECT_EQ(v.getoond, V::korter);
    EXPECT_EQ(v.melding, std::nullopt);
    EXPECT_EQ(v.wacht, std::nullopt);
}

TEST(Voorvertoning, FoutenLatenHetGetoondeStaan) {
    Voorvertoning v(Uuid::nieuw(), "Origineel van vier woorden");
    const Uuid eerste = Uuid::nieuw();
    ASSERT_TRUE(v.vraag(V::korter, eerste, t0));
    ASSERT_TRUE(v.ontvang(resultaat(eerste, "Kort.")));

    // An error text while the shorter one is shown.
    const Uuid tweede = Uuid::nieuw();
    ASSERT_TRUE(v.vraag(V::kortGezegd, tweede, t0));
    // An error result sets melding to its text and caches nothing, so the shorter variant stays
    // shown.
    EXPECT_TRUE(v.ontvang(resultaat(tweede, "", "Geen netwerk.")));
    EXPECT_EQ(v.melding, "Geen netwerk.");
    EXPECT_EQ(v.getoond, V::korter);
    EXPECT_EQ(v.tekst(), "Kort.");
    EXPECT_FALSE(v.varianten.contains(V::kortGezegd));

    // A blank answer.
    const Uuid derde = Uuid::nieuw();
    ASSERT_TRUE(v.vraag(V::kortGezegd, derde, t0));
    // A whitespace-only answer counts as unusable.
    EXPECT_TRUE(v.ontvang(resultaat(derde, " \n")));
    EXPECT_EQ(v.melding, LangDictaatTekst::nietBruikbaar());
    EXPECT_EQ(v.getoond, V::korter);

    // Waited too long: broken off, and the late answer is ignored.
    const Uuid vierde = Uuid::nieuw();
    ASSERT_TRUE(v.vraag(V::kortGezegd, vierde, t0));
    // The wait limit is exclusive: 25.0 after the request is still fine, 25.001 is too long.
    EXPECT_FALSE(v.isTeLangGewacht(t0.plus(25.0)));
    EXPECT_TRUE(v.isTeLangGewacht(t0.plus(25.001)));
    // breekAf drops the pending request, so the timer stops and the late result's id no longer
    // matches.
    v.breekAf(LangDictaatTekst::teLangGewacht());
    EXPECT_FALSE(v.isTeLangGewacht(t0.plus(100)));
    EXPECT_EQ(v.melding, LangDictaatTekst::teLangGewacht());
    EXPECT_FALSE(v.ontvang(resultaat(vierde, "Kort gezegd: laat")));
    EXPECT_EQ(v.tekst(), "Kort.");
}

TEST(VoorvertoningTelling, TellenJsonEnLogregel) {
    using Gb = VoorvertoningTelling::Gebeurtenis;
    // Every event count starts at zero.
    VoorvertoningTelling t;
    EXPECT_EQ(t.aantal(Gb::getoond), 0);
    t.tel(Gb::getoond);
    t.tel(Gb::getoond);
    t.tel(Gb::korterGevraagd);
    t.tel(Gb::geannuleerd);
    EXPECT_EQ(t.aantal(Gb::getoond), 2);
    EXPECT_EQ(t.aantal(Gb::kortGezegdIngevoegd), 0);

    // Counts sit under "aantallen", keyed by event name. The JSON survives a dump-and-parse round
    // trip, and an object without counts gives nullopt.
    const Json j = t.naarJson();
    EXPECT_EQ(j["aantallen"]["getoond"], 2);
    EXPECT_EQ(VoorvertoningTelling::uitJson(json::ontleed(j.dump()).value()), t);
    EXPECT_EQ(VoorvertoningTelling::uitJson(Json::object()), std::nullopt);

    // The log line gives requested and inserted counts per variant, next to the shown and
    // cancelled counts.
    EXPECT_EQ(t.logregel(),
              "getoond 2, origineel ingevoegd 0, korter 1 gevraagd / 0 ingevoegd, kort gezegd 0 "
              "gevraagd / 0 ingevoegd, geannuleerd 1");
}

TEST(LangDictaatTekst, Teksten) {
    EXPECT_EQ(LangDictaatTekst::woorden(212), "212 woorden");
    EXPECT_EQ(LangDictaatTekst::mislukt("Geen netwerk."), "Geen netwerk. Je origineel staat er nog.");
    EXPECT_EQ(LangDictaatTekst::bezig(V::korter), "Korter maken\u2026");
    EXPECT_EQ(LangDictaatTekst::bezig(V::kortGezegd), "Samenvatten\u2026");
    EXPECT_EQ(LangDictaatTekst::openOpnieuw(V::kortGezegd), "Open Zegwerk opnieuw voor Kort gezegd.");
    // The summary prefix shown to the user is the first entry of KortGezegd's prefix list.
    EXPECT_EQ(LangDictaatTekst::kortGezegdVoorvoegsel(), KortGezegd::voorvoegsels()[0]);
}
