/*
 * Tests the meeting model: its JSON round trip, how a status is read and which error kind and path
 * a bad document gives, that a non-finite number fails to write, speaker display names and
 * renaming, paragraph merging, timestamp formatting, and the status after opnieuw.
 * volledigeVergadering gives one meeting with a renamed speaker, a report and optional action
 * fields, and several tests reuse it as a base.
 */
#include "Vergadering/Vergadering.h"
#include "Basis/JsonHulp.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zegwerk;

namespace {

// A parse failure is recorded as a test failure and an empty Json is returned, so the test goes on
// and reports the later mismatch too.
Json ontleed(std::string_view s) {
    auto j = json::ontleed(s);
    EXPECT_TRUE(j.has_value()) << s;
    return j.value_or(Json());
}

Segment seg(std::string spreker, double start, double eind, std::string tekst) {
    return {std::move(spreker), start, eind, std::move(tekst)};
}

// Covers the optional parts at once: a rename, a quoted text that must be escaped in JSON, and
// actions with and without owner and due date.
Vergadering volledigeVergadering() {
    Vergadering v;
    v.transcriptieKlaar(
        {seg("spreker_1", 0, 4.5, "Goedemorgen."), seg("onbekend", 4.5, 9.25, "Hallo \"jij\"")}, 9.25);
    v.hernoem("spreker_1", "Voorzitter");
    v.verslagKlaar({"Kort overleg.",
                    {"Door met plan B"},
                    {{"spreker_1", "Notulen delen", "vrijdag"}, {{}, "Bellen", {}}}});
    return v;
}

} // namespace

TEST(VergaderingJson, NieuweVergaderingEnVolledigeRondgang) {
    // A new meeting writes no "verslag" key, and its status is an object with one key naming the
    // case and an empty object as its value.
    EXPECT_EQ(json::schrijf(Vergadering().naarJson()),
              R"({"segmenten":[],"sprekers":{},"duur":0,"status":{"opgenomen":{}}})");

    const Vergadering v = volledigeVergadering();
    const std::string tekst = json::schrijf(v.naarJson());
    EXPECT_EQ(Vergadering::lees(ontleed(tekst)), v);

    Vergadering mislukt = v;
    // The associated step of a failed status is stored under "_0". Failing keeps the segments and
    // report, so the round trip must still match.
    mislukt.mislukt(VergaderingStap::verslag);
    EXPECT_EQ(Vergadering::lees(mislukt.naarJson()), mislukt);
    EXPECT_EQ(json::schrijf(mislukt.status().naarJson()), R"({"mislukt":{"_0":"verslag"}})");
}

// Extra keys inside the case object are ignored. A top-level key that names no known case is
// ignored too, as long as exactly one known case key remains. Case names are matched
// case-sensitively, and a case value that is not an object is rejected.
TEST(VergaderingJson, StatusLezen) {
    using S = VergaderingStatus;
    struct Geval {
        const char* json;
        std::optional<S> verwacht;
    } gevallen[] = {
        {R"({"mislukt":{"_0":"verslag"}})", S::mislukt(VergaderingStap::verslag)},
        {R"({"mislukt":{"_0":"transcriptie","extra":1}})", S::mislukt(VergaderingStap::transcriptie)},
        {R"({"klaar":{},"onbekend":1})", S::klaar()},
        {R"({"transcriptieKlaar":{"x":true}})", S::transcriptieKlaar()},
        {R"({"mislukt":{"_0":"Verslag"}})", std::nullopt},
        {R"({"mislukt":{}})", std::nullopt},
        {R"({"klaar":1})", std::nullopt},
        {R"(["klaar"])", std::nullopt},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.json);
        if (g.verwacht) {
            EXPECT_EQ(S::lees(ontleed(g.json)), *g.verwacht);
        } else {
            EXPECT_THROW(S::lees(ontleed(g.json)), DecodeerFout);
        }
    }
}

// Zero known keys, two known keys, or only an unknown key all give typeMismatch with this message,
// and the error path points at "status".
TEST(VergaderingJson, StatusMetVerkeerdAantalSleutels) {
    for (const char* tekst : {"{}", R"({"klaar":{},"opgenomen":{}})", R"({"anders":{}})"}) {
        SCOPED_TRACE(tekst);
        const Json doc =
            ontleed(std::string(R"({"segmenten":[],"sprekers":{},"duur":1,"status":)") + tekst + "}");
        try {
            Vergadering::lees(doc);
            ADD_FAILURE() << "read without error";
        } catch (const DecodeerFout& f) {
            EXPECT_EQ(f.soort(), DecodeerFout::Soort::typeMismatch);
            EXPECT_EQ(f.beschrijving(), "Invalid number of keys found, expected one.");
            EXPECT_EQ(f.pad(), std::vector<std::string>{"status"});
        }
    }
}

// A null owner is read as absent, and writing leaves out absent optional keys entirely.
TEST(VergaderingJson, OntbrekendeEnOptioneleVelden) {
    const Actie a = Actie::lees(ontleed(R"({"wat":"Bellen","wie":null})"));
    EXPECT_EQ(a, (Actie{std::nullopt, "Bellen", std::nullopt}));
    EXPECT_EQ(json::schrijf(a.naarJson()), R"({"wat":"Bellen"})");

    struct Geval {
        const char* json;
        DecodeerFout::Soort soort;
    } gevallen[] = {
        {R"({"segmenten":[],"duur":0,"status":{"klaar":{}}})", DecodeerFout::Soort::keyNotFound},
        {R"({"segmenten":[],"sprekers":{},"duur":0})", DecodeerFout::Soort::keyNotFound},
        {R"({"segmenten":[],"sprekers":{},"duur":"0","status":{"klaar":{}}})",
         DecodeerFout::Soort::typeMismatch},
        {R"({"segmenten":[{"spreker":"a","start":0,"eind":1}],"sprekers":{},"duur":0,"status":{"klaar":{}}})",
         DecodeerFout::Soort::keyNotFound},
        {R"({"segmenten":[],"sprekers":{"a":3},"duur":0,"status":{"klaar":{}}})",
         DecodeerFout::Soort::typeMismatch},
        {R"({"segmenten":[],"sprekers":{},"verslag":{"samenvatting":"","besluiten":[]},"duur":0,"status":{"klaar":{}}})",
         DecodeerFout::Soort::keyNotFound},
    };
    // Cases in order: "sprekers" missing, "status" missing, "duur" as a string, segment without
    // "tekst", a speaker name that is not a string, and a report without its actions. Each must
    // throw DecodeerFout of the listed kind.
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.json);
        try {
            Vergadering::lees(ontleed(g.json));
            ADD_FAILURE() << "read without error";
        } catch (const DecodeerFout& f) {
            EXPECT_EQ(f.soort(), g.soort);
        }
    }
    // A null report is the same as none; unknown keys are ignored.
    const auto v = Vergadering::uitJson(ontleed(
        R"({"segmenten":[],"sprekers":{},"verslag":null,"duur":2.5,"status":{"opgenomen":{}},"x":1})"));
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->verslag());
    EXPECT_EQ(v->duur(), 2.5);
}

// A NaN duration can be stored but not written; naarJson throws CodeerFout.
TEST(VergaderingJson, NietEindigGetalSchrijftNiet) {
    Vergadering v;
    v.transcriptieKlaar({}, std::nan(""));
    EXPECT_THROW(v.naarJson(), CodeerFout);
}

// Only lowercase "spreker_" followed by an optional sign and digits becomes "Spreker N". Leading
// zeros and '+' are dropped, "-2" keeps its sign, and the 64-bit minimum still converts. A number
// too large for 64 bits, an empty number or other characters keep the raw id, and "onbekend"
// becomes "Onbekend".
TEST(VergaderingNamen, Weergavenaam) {
    Vergadering v;
    struct Geval {
        const char* id;
        const char* naam;
    } gevallen[] = {
        {"spreker_12", "Spreker 12"},
        {"spreker_007", "Spreker 7"},
        {"spreker_+4", "Spreker 4"},
        {"spreker_-2", "Spreker -2"},
        {"spreker_", "spreker_"},
        {"spreker_x", "spreker_x"},
        {"spreker_1a", "spreker_1a"},
        {"Spreker_3", "Spreker_3"},
        {"spreker_+", "spreker_+"},
        {"spreker_+-1", "spreker_+-1"},
        {"spreker_99999999999999999999", "spreker_99999999999999999999"},
        {"spreker_-9223372036854775808", "Spreker -9223372036854775808"},
        {"onbekend", "Onbekend"},
        {"Jan", "Jan"},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(v.naam(g.id), g.naam) << g.id;
}

// Names are trimmed. A name that trims to empty removes the stored entry, so the rule-based name
// returns and sprekers() is empty again.
TEST(VergaderingNamen, HernoemenEnTerugvallen) {
    Vergadering v;
    v.hernoem("spreker_2", "  Voorzitter ");
    EXPECT_EQ(v.naam("spreker_2"), "Voorzitter");
    v.hernoem("spreker_2", " \n");
    EXPECT_EQ(v.naam("spreker_2"), "Spreker 2");
    EXPECT_TRUE(v.sprekers().empty());
    // A stored name wins over the rules, also for "onbekend".
    v.hernoem("onbekend", "Gast");
    EXPECT_EQ(v.naam("onbekend"), "Gast");
}

// Speaker ids follow the order of first appearance and include a speaker whose first text is
// blank. eersteUitspraak skips blank texts and trims the first real one, and it returns nullopt
// for an unknown id.
TEST(VergaderingNamen, SprekersEnEersteUitspraak) {
    Vergadering v;
    v.transcriptieKlaar({seg("spreker_2", 0, 1, "   "), seg("spreker_1", 1, 2, "Ja"),
                         seg("spreker_2", 2, 3, " Nee\n"), seg("onbekend", 3, 4, "Hm")},
                        4);
    EXPECT_EQ(v.sprekerIds(), (std::vector<std::string>{"spreker_2", "spreker_1", "onbekend"}));
    EXPECT_EQ(v.eersteUitspraak("spreker_2"), "Nee");
    EXPECT_EQ(v.eersteUitspraak("spreker_9"), std::nullopt);
}

// Blank segments are dropped before merging, so A, blank B, A joins into one paragraph with a
// single space. The paragraph starts at its first segment, 1.5 s, and B at 4 s splits the later A
// into its own paragraph.
TEST(VergaderingWeergave, Alineas) {
    Vergadering v;
    v.transcriptieKlaar({seg("A", 1.5, 2, "Goedemorgen."), seg("B", 2, 3, "  "),
                         seg("A", 3, 4, " Zullen we beginnen? "), seg("B", 4, 5, "Ja."),
                         seg("A", 9, 10, "Goed.")},
                        10);
    EXPECT_EQ(v.alineas(),
              (std::vector<Vergadering::Alinea>{
                  {"A", 1.5, "Goedemorgen. Zullen we beginnen?"}, {"B", 4, "Ja."}, {"A", 9, "Goed."}}));
}

// Without hours, minutes are not capped (4000 s gives "66:40"). Seconds are truncated (59.9 gives
// "00:59"), and negative or NaN input gives zero. With hours, the hour field has no padding and
// may exceed 99.
TEST(VergaderingWeergave, Tijdstempels) {
    struct Geval {
        double seconden;
        bool metUren;
        const char* tekst;
    } gevallen[] = {
        {125, false, "02:05"},          {4000, false, "66:40"},  {3725, true, "1:02:05"},
        {-3, false, "00:00"},           {59.9, false, "00:59"},  {0, true, "0:00:00"},
        {std::nan(""), false, "00:00"}, {-0.5, true, "0:00:00"}, {360000, true, "100:00:00"},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(tijdstempel(g.seconden, g.metUren), g.tekst) << g.seconden << " " << g.metUren;

    Vergadering v;
    // tijd adds hours once the duration or the end of the last listed segment reaches 3600. Here
    // 3599.5 does not.
    v.transcriptieKlaar({seg("A", 0, 10, "x")}, 3599.5);
    EXPECT_EQ(v.tijd(125), "02:05");
    v.transcriptieKlaar({seg("A", 0, 3600, "x"), seg("A", 0, 10, "y")}, 100);
    EXPECT_EQ(v.tijd(125), "02:05") << "the last segment in the list counts, not the latest end";
    v.transcriptieKlaar({seg("A", 0, 10, "y"), seg("A", 0, 3600, "x")}, 100);
    EXPECT_EQ(v.tijd(125), "0:02:05");
    v.transcriptieKlaar({}, 3600);
    EXPECT_EQ(v.tijd(125), "0:02:05");
}

// opnieuw sends a failed step back to the state before it; any other status stays as it is.
// Segments and report survive every case.
TEST(VergaderingStatusverloop, Tabel) {
    using S = VergaderingStatus;
    const Vergadering vol = volledigeVergadering();
    struct Geval {
        S voor;
        S na;
    } gevallen[] = {
        {S::mislukt(VergaderingStap::transcriptie), S::opgenomen()},
        {S::mislukt(VergaderingStap::verslag), S::transcriptieKlaar()},
        {S::opgenomen(), S::opgenomen()},
        {S::transcriptieKlaar(), S::transcriptieKlaar()},
        {S::klaar(), S::klaar()},
    };
    for (const auto& g : gevallen) {
        Vergadering v = vol;
        if (g.voor.geval() == S::Geval::mislukt)
            v.mislukt(*g.voor.stap());
        else if (g.voor == S::opgenomen())
            v = Vergadering::lees([&] {
                Json j = vol.naarJson();
                j["status"] = S::opgenomen().naarJson();
                return j;
            }());
        else if (g.voor == S::transcriptieKlaar())
            v.transcriptieKlaar(vol.segmenten(), vol.duur());
        ASSERT_EQ(v.status(), g.voor);
        v.opnieuw();
        EXPECT_EQ(v.status(), g.na);
        EXPECT_EQ(v.segmenten(), vol.segmenten());
        EXPECT_EQ(v.verslag(), vol.verslag()) << "a failed or retried step keeps the report";
    }
}
