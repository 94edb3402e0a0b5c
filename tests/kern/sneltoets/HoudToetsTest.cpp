/*
 * Tests the hold-to-talk key and the desktop shortcut settings. HoudToetsHerkenner is a small
 * state machine: modifier changes, ordinary key-downs and periodic flag polls come in with a time,
 * and it answers with begin, einde, annuleer or nothing. It carries state between calls, namely
 * the press start, an ignored flag and a count of empty polls, and herstel returns it to a freshly
 * built one. The timeline tests replay steps against a virtual clock and compare actions by name,
 * so a failure names the step and its time. Further tests cover HoudToets naming and flag checks,
 * Toetscombinatie validity, display, label and JSON, BureaubladInstellingen JSON fallbacks and the
 * inlogStand mapping.
 */
#include "Basis/JsonHulp.h"
#include "Opslag/Sneltoets.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zegwerk;
using Actie = HoudToetsHerkenner::Actie;

namespace {

// Key codes carried by modifier events; the table test ties fn, right option and right command to
// 63, 61 and 54.
constexpr uint16_t fnCode = 63, rechterOptionCode = 61, linkerOptionCode = 58, rechterCommandCode = 54,
                   linkerCommandCode = 55, shiftCode = 56, capsLockCode = 57;

// Side-specific masks also carry the generic option or command bit, while rows can still pass a
// lone side bit such as ToetsVlaggen::linkerOption.
constexpr uint64_t FN = ToetsVlaggen::fn, SHIFT = ToetsVlaggen::shift, OPT = ToetsVlaggen::option,
                   CMD = ToetsVlaggen::command, ROPT = ToetsVlaggen::rechterOption | ToetsVlaggen::option,
                   LOPT = ToetsVlaggen::linkerOption | ToetsVlaggen::option,
                   RCMD = ToetsVlaggen::rechterCommand | ToetsVlaggen::command,
                   LCMD = ToetsVlaggen::linkerCommand | ToetsVlaggen::command;

// A clock that only moves when the test says so.
struct VirtueleKlok {
    double nu = 0;
    void zet(double t) {
        // Guards each timeline against going back in time, since the recognizer measures hold
        // durations from these values.
        EXPECT_GE(t, nu) << "time goes only forward";
        nu = t;
    }
};

// One timeline step. Only modificatie uses code, modificatie and poll use the flags, and verwacht
// is the action that step must return, nullopt meaning none.
struct Stap {
    enum Soort { modificatie, toetsOmlaag, poll } soort;
    double tijd;
    uint16_t code = 0;
    uint64_t vlaggen = 0;
    std::optional<Actie> verwacht;
};

Stap mod(double t, uint16_t code, uint64_t vlaggen, std::optional<Actie> a = std::nullopt) {
    return {Stap::modificatie, t, code, vlaggen, a};
}
Stap toets(double t, std::optional<Actie> a = std::nullopt) {
    return {Stap::toetsOmlaag, t, 0, 0, a};
}
Stap poll(double t, uint64_t vlaggen, std::optional<Actie> a = std::nullopt) {
    return {Stap::poll, t, 0, vlaggen, a};
}

struct Tijdlijn {
    const char* naam;
    HoudToets toets;
    std::vector<Stap> stappen;
};

// Gives readable names so a mismatch prints words; "?" covers a value outside the three known
// actions.
const char* naam(std::optional<Actie> a) {
    if (!a) return "geen";
    switch (*a) {
    case Actie::begin:
        return "begin";
    case Actie::einde:
        return "einde";
    case Actie::annuleer:
        return "annuleer";
    }
    return "?";
}

} // namespace

TEST(HoudToets, Tabel) {
    struct Rij {
        HoudToets t;
        const char* rauw;
        const char* label;
        std::optional<uint16_t> code;
    } rijen[] = {
        {HoudToets::fn, "fn", "Fn (wereldbol)", 63},
        {HoudToets::rechterOption, "rechterOption", "Rechter Option (⌥)", 61},
        {HoudToets::rechterCommand, "rechterCommand", "Rechter Command (⌘)", 54},
        {HoudToets::uit, "uit", "Uit", std::nullopt},
    };
    for (const auto& r : rijen) {
        EXPECT_EQ(rauw(r.t), r.rauw);
        // The raw name round-trips, while "Fn" and "" are rejected because parsing is
        // case-sensitive.
        EXPECT_EQ(uitRauw<HoudToets>(r.rauw), r.t);
        EXPECT_EQ(houdToets::omschrijving(r.t), r.label);
        // uit maps to no key code.
        EXPECT_EQ(houdToets::toetscode(r.t), r.code);
    }
    EXPECT_FALSE(uitRauw<HoudToets>("Fn"));
    EXPECT_FALSE(uitRauw<HoudToets>(""));
}

TEST(HoudToets, IngedruktEnAndereModificaties) {
    struct Rij {
        HoudToets t;
        uint64_t vlaggen;
        bool ingedrukt;
        bool andere;
    } rijen[] = {
        {HoudToets::fn, FN, true, false},
        {HoudToets::fn, FN | SHIFT, true, true},
        {HoudToets::fn, 0, false, false},
        {HoudToets::fn, LOPT, false, true},
        // Only the right-hand key's own bit counts as pressed.
        {HoudToets::rechterOption, ROPT, true, false},
        {HoudToets::rechterOption, LOPT, false, true},
        {HoudToets::rechterOption, OPT, false, false},
        {HoudToets::rechterOption, ROPT | CMD, true, true},
        {HoudToets::rechterOption, ROPT | FN, true, false},
        {HoudToets::rechterCommand, RCMD, true, false},
        {HoudToets::rechterCommand, RCMD | ToetsVlaggen::linkerCommand, true, true},
        {HoudToets::rechterCommand, RCMD | OPT, true, true},
        {HoudToets::uit, FN | ROPT | RCMD, false, true},
        {HoudToets::uit, 0, false, false},
    };
    // For rechterOption a set fn bit does not count as another modifier, but command does; for uit
    // nothing is ever pressed and any set flag counts as another modifier.
    for (const auto& r : rijen) {
        SCOPED_TRACE(std::string(rauw(r.t)) + " " + std::to_string(r.vlaggen));
        EXPECT_EQ(houdToets::isIngedrukt(r.t, ToetsVlaggen(r.vlaggen)), r.ingedrukt);
        EXPECT_EQ(houdToets::andereModificaties(r.t, ToetsVlaggen(r.vlaggen)), r.andere);
    }
}

TEST(HoudToetsHerkenner, Tijdlijnen) {
    // A hold shorter than 0.3 s ends in annuleer and one of at least 0.3 s in einde, including 0.3
    // measured from 0 with floating-point sums. A press that starts alongside another modifier, or
    // is cancelled by one, stays ignored until the key is released. Non-modifier events such as
    // caps lock leave a hold alone, but a letter cancels it.
    const Tijdlijn tijdlijnen[] = {
        {"kort tikken annuleert",
         HoudToets::fn,
         {mod(10.00, fnCode, FN, Actie::begin), mod(10.29, fnCode, 0, Actie::annuleer)}},
        {"precies 0,3 s eindigt",
         HoudToets::fn,
         {mod(10.00, fnCode, FN, Actie::begin), mod(10.30, fnCode, 0, Actie::einde)}},
        {"0,3 s zonder afronding eindigt",
         HoudToets::fn,
         {mod(0, fnCode, FN, Actie::begin), mod(0.3, fnCode, 0, Actie::einde)}},
        {"lang vasthouden eindigt",
         HoudToets::fn,
         {mod(1, fnCode, FN, Actie::begin), mod(1.1, fnCode, FN), mod(8, fnCode, 0, Actie::einde)}},
        {"fn met shift begint niet",
         HoudToets::fn,
         {mod(1, shiftCode, SHIFT), mod(2, fnCode, FN | SHIFT), mod(3, fnCode, SHIFT), mod(4, shiftCode, 0),
          mod(5, fnCode, FN, Actie::begin), mod(6, fnCode, 0, Actie::einde)}},
        {"genegeerd blijft tot loslaten, ook na shift los",
         HoudToets::fn,
         {mod(1, fnCode, FN | SHIFT), mod(2, shiftCode, FN), mod(3, fnCode, FN), mod(4, fnCode, 0),
          mod(5, fnCode, FN, Actie::begin)}},
        {"shift tijdens vasthouden annuleert",
         HoudToets::fn,
         {mod(1, fnCode, FN, Actie::begin), mod(2, shiftCode, FN | SHIFT, Actie::annuleer),
          mod(3, fnCode, SHIFT), mod(4, shiftCode, 0), mod(5, fnCode, FN, Actie::begin)}},
        {"linker option naast rechter annuleert",
         HoudToets::rechterOption,
         {mod(1, rechterOptionCode, ROPT, Actie::begin),
          mod(2, linkerOptionCode, ROPT | ToetsVlaggen::linkerOption, Actie::annuleer),
          mod(3, linkerOptionCode, ROPT), mod(4, rechterOptionCode, 0),
          mod(5, rechterOptionCode, ROPT, Actie::begin)}},
        {"linker command naast rechter annuleert",
         HoudToets::rechterCommand,
         {mod(1, rechterCommandCode, RCMD, Actie::begin),
          mod(2, linkerCommandCode, RCMD | ToetsVlaggen::linkerCommand, Actie::annuleer),
          mod(3, rechterCommandCode, LCMD), mod(4, linkerCommandCode, 0),
          mod(5, rechterCommandCode, RCMD, Actie::begin)}},
        {"linker option alleen begint niets",
         HoudToets::rechterOption,
         {mod(1, linkerOptionCode, LOPT), mod(2, linkerOptionCode, 0), poll(2.25, LOPT)}},
        {"andere toets zonder modificatie laat de hold staan",
         HoudToets::fn,
         {mod(1, fnCode, FN, Actie::begin), mod(2, capsLockCode, FN), mod(3, fnCode, 0, Actie::einde)}},
        {"andere modificatie los terwijl niet vast",
         HoudToets::fn,
         {mod(1, shiftCode, SHIFT), mod(2, shiftCode, 0)}},
        {"letter tijdens vasthouden annuleert",
         HoudToets::fn,
         {toets(0.5), mod(1, fnCode, FN, Actie::begin), toets(1.5, Actie::annuleer), toets(1.6),
          mod(2, fnCode, 0), mod(3, fnCode, FN, Actie::begin)}},
        {"gemist loslaten: tweede lege poll eindigt",
         HoudToets::fn,
         {mod(0, fnCode, FN, Actie::begin), poll(0.25, FN), poll(0.5, 0), poll(0.75, 0, Actie::einde),
          poll(1, 0), mod(1.1, fnCode, 0), mod(2, fnCode, FN, Actie::begin)}},
        {"poll die de vlag weer ziet telt opnieuw",
         HoudToets::fn,
         {mod(0, fnCode, FN, Actie::begin), poll(0.25, 0), poll(0.5, FN), poll(0.75, 0),
          poll(1.0, 0, Actie::einde)}},
        {"gemist kort loslaten annuleert",
         HoudToets::fn,
         {mod(0, fnCode, FN, Actie::begin), poll(0.1, 0), poll(0.2, 0, Actie::annuleer)}},
        {"linker option houdt een rechter-option-hold vast",
         HoudToets::rechterOption,
         {mod(0, rechterOptionCode, ROPT, Actie::begin), poll(0.25, LOPT), poll(0.5, LOPT), poll(0.75, LOPT),
          poll(1.0, 0), poll(1.25, 0, Actie::einde)}},
        {"command van elke kant houdt een rechter-command-hold vast",
         HoudToets::rechterCommand,
         {mod(0, rechterCommandCode, RCMD, Actie::begin), poll(0.25, CMD), poll(0.5, CMD), poll(0.75, 0),
          poll(1.0, 0, Actie::einde)}},
        {"poll zonder hold doet niets", HoudToets::fn, {poll(0.25, 0), poll(0.5, 0), poll(0.75, FN)}},
        {"uit doet nooit iets",
         HoudToets::uit,
         {mod(1, fnCode, FN), mod(2, rechterOptionCode, ROPT), mod(3, 0, FN), toets(4), poll(5, 0),
          poll(6, 0), mod(7, fnCode, 0)}},
    };
    // Each timeline gets a fresh recognizer and clock, so state never leaks between timelines.
    for (const auto& tl : tijdlijnen) {
        SCOPED_TRACE(tl.naam);
        VirtueleKlok klok;
        HoudToetsHerkenner h(tl.toets);
        for (std::size_t i = 0; i < tl.stappen.size(); ++i) {
            const auto& s = tl.stappen[i];
            // The clock moves before the call, so the recognizer sees the step's own time.
            klok.zet(s.tijd);
            std::optional<Actie> a;
            switch (s.soort) {
            case Stap::modificatie:
                a = h.modificatie(s.code, ToetsVlaggen(s.vlaggen), klok.nu);
                break;
            case Stap::toetsOmlaag:
                a = h.toetsOmlaag();
                break;
            case Stap::poll:
                // Polls catch a missed release: two empty polls in a row end the hold, or cancel
                // it if it was short, and a poll that sees the key again resets that count. For a
                // right-side hold the generic bit keeps it alive, so left option holds a
                // right-option hold and command from either side holds a right-command hold.
                a = h.controleer(ToetsVlaggen(s.vlaggen), klok.nu);
                break;
            }
            EXPECT_EQ(naam(a), naam(s.verwacht)) << "stap " << i << " op t=" << s.tijd;
        }
    }
}

TEST(HoudToetsHerkenner, ToestandEnHerstel) {
    HoudToetsHerkenner h(HoudToets::rechterCommand);
    EXPECT_FALSE(h.houdtVast());
    EXPECT_EQ(h.modificatie(rechterCommandCode, ToetsVlaggen(RCMD), 4.5), Actie::begin);
    EXPECT_TRUE(h.houdtVast());
    // The begin time is stored for the later duration check.
    EXPECT_EQ(h.ingedruktSinds, 4.5);
    // A single empty poll only raises losGezien to 1 and returns nothing; a second one would
    // decide.
    EXPECT_EQ(h.controleer(ToetsVlaggen(0), 4.75), std::nullopt);
    EXPECT_EQ(h.losGezien, 1);

    h.herstel();
    // herstel resets every field, so the recognizer compares equal to a new one with the same key.
    EXPECT_EQ(h, HoudToetsHerkenner(HoudToets::rechterCommand));

    // After a cancel by another key the press stays ignored; herstel clears that too.
    h.modificatie(rechterCommandCode, ToetsVlaggen(RCMD), 5);
    // A letter during the hold cancels it and marks the press as ignored.
    EXPECT_EQ(h.toetsOmlaag(), Actie::annuleer);
    EXPECT_TRUE(h.genegeerd);
    // While ignored, even a fresh press report of the key does not begin; only herstel or a
    // release clears it.
    EXPECT_EQ(h.modificatie(rechterCommandCode, ToetsVlaggen(RCMD), 6), std::nullopt);
    h.herstel();
    EXPECT_FALSE(h.genegeerd);
    EXPECT_EQ(h.modificatie(rechterCommandCode, ToetsVlaggen(RCMD), 7), Actie::begin);
}

TEST(Toetscombinatie, GeldigWeergaveEnCarbon) {
    using M = Toetscombinatie::Modificaties;
    struct Rij {
        int64_t mods;
        const char* label;
        bool geldig;
        const char* weergave;
        uint32_t carbon;
    } rijen[] = {
        {M::shift, "A", false, "⇧A", 0x200},
        {M::command, "", false, "⌘", 0x100},
        {M::command, "A", true, "⌘A", 0x100},
        {M::control, "K", true, "⌃K", 0x1000},
        {M::option | M::command, "D", true, "⌥⌘D", 0x900},
        {M::command | M::shift | M::control, "A", true, "⌃⇧⌘A", 0x1300},
        {M::control | M::option | M::shift | M::command, "Spatie", true, "⌃⌥⇧⌘Spatie", 0x1B00},
        {0, "F5", false, "F5", 0},
    };
    for (const auto& r : rijen) {
        // The toetscode is irrelevant here; only modifiers and label drive validity, display and
        // the modifier mask.
        Toetscombinatie t{0, M(r.mods), r.label};
        SCOPED_TRACE(r.weergave);
        // Shift alone, no modifiers or an empty label make a combination invalid; command or
        // control with a label is valid.
        EXPECT_EQ(t.isGeldig(), r.geldig);
        // Symbols come out in a fixed order, control, option, shift, command, whatever order the
        // mask was built in.
        EXPECT_EQ(t.weergave(), r.weergave);
        // Combined masks are the OR of single ones, for example 0x100 | 0x200 | 0x1000 = 0x1300.
        EXPECT_EQ(t.carbonModificaties(), r.carbon);
    }
}

TEST(Toetscombinatie, Label) {
    struct Rij {
        std::optional<std::string> tekens;
        uint32_t code;
        const char* label;
    } rijen[] = {
        {"\r", 36, "↩"},           {"\t", 48, "⇥"},  {" ", 49, "Spatie"},         {"x", 49, "Spatie"},
        {std::nullopt, 53, "Esc"}, {" ", 50, "#50"}, {std::nullopt, 122, "#122"}, {"a", 0, "A"},
        {" ß\n", 1, "SS"},         {"é", 14, "É"},   {"\n\t ", 7, "#7"},
    };
    // Codes 36, 48, 49 and 53 get fixed names whatever the characters are ("x" with 49 gives
    // Spatie). Otherwise the characters are trimmed of whitespace and uppercased (" ß\n" → SS, é →
    // É). When nothing remains or no characters exist, the result is "#" plus the code.
    for (const auto& r : rijen)
        EXPECT_EQ(toetscombinatie::label(r.tekens, r.code), r.label) << r.code;
}

TEST(Toetscombinatie, Json) {
    Toetscombinatie t{2,
                      Toetscombinatie::Modificaties(Toetscombinatie::Modificaties::option |
                                                    Toetscombinatie::Modificaties::command),
                      "D"};
    // Exactly three keys in this order; the modifier set is written as its integer, 10 for option
    // | command here.
    EXPECT_EQ(json::schrijf(t.naarJson()), R"({"toetscode":2,"modificaties":10,"label":"D"})");
    EXPECT_EQ(Toetscombinatie::uitJson(t.naarJson()), t);

    for (const char* fout :
         {R"({"toetscode":2,"modificaties":10})", R"({"toetscode":2,"label":"D"})",
          R"({"modificaties":10,"label":"D"})", R"({"toetscode":"2","modificaties":10,"label":"D"})",
          R"({"toetscode":-1,"modificaties":10,"label":"D"})",
          R"({"toetscode":4294967296,"modificaties":10,"label":"D"})",
          R"({"toetscode":2,"modificaties":10,"label":null})", R"([2,10,"D"])"}) {
        // Parsing fails on a missing key, a number given as a string, a negative value, 4294967296
        // (one past the uint32 maximum), a null label or a non-object.
        EXPECT_FALSE(Toetscombinatie::uitJson(*json::ontleed(fout))) << fout;
    }
}

TEST(BureaubladInstellingen, Json) {
    // The default writes only the hold key; an absent shortcut leaves out the wisselSneltoets key.
    EXPECT_EQ(json::schrijf(BureaubladInstellingen::standaard().naarJson()), R"({"houdToets":"fn"})");

    BureaubladInstellingen m{HoudToets::rechterCommand,
                             Toetscombinatie{49, Toetscombinatie::Modificaties(1), "Spatie"}};
    EXPECT_EQ(
        json::schrijf(m.naarJson()),
        R"({"houdToets":"rechterCommand","wisselSneltoets":{"toetscode":49,"modificaties":1,"label":"Spatie"}})");
    EXPECT_EQ(BureaubladInstellingen::uitJson(m.naarJson()), m);

    const Toetscombinatie d{2, Toetscombinatie::Modificaties(8), "D"};
    struct Rij {
        const char* json;
        std::optional<BureaubladInstellingen> verwacht;
    } rijen[] = {
        {R"({})", BureaubladInstellingen{}},
        {R"({"houdToets":"links","wisselSneltoets":{"toetscode":2,"modificaties":8,"label":"D"}})",
         BureaubladInstellingen{HoudToets::fn, d}},
        {R"({"houdToets":7,"wisselSneltoets":{"toetscode":2,"modificaties":8,"label":"D"}})",
         BureaubladInstellingen{HoudToets::fn, d}},
        {R"({"houdToets":"uit","wisselSneltoets":{"toetscode":2}})",
         BureaubladInstellingen{HoudToets::uit, std::nullopt}},
        {R"({"houdToets":"rechterOption","wisselSneltoets":null})",
         BureaubladInstellingen{HoudToets::rechterOption, {}}},
        {R"("fn")", std::nullopt},
        {R"([])", std::nullopt},
    };
    // Lenient parsing: {} gives defaults, and an unknown or non-string houdToets becomes fn while
    // a valid shortcut is kept. An incomplete or null shortcut becomes no shortcut, and only a
    // non-object top level fails as a whole.
    for (const auto& r : rijen)
        EXPECT_EQ(BureaubladInstellingen::uitJson(*json::ontleed(r.json)), r.verwacht) << r.json;
}

TEST(InlogStand, SchakelaarEnActie) {
    using A = inlogStand::Actie;
    struct Rij {
        InlogStand s;
        bool aan;
        A gewenstAan, gewenstUit;
    } rijen[] = {
        {InlogStand::uit, false, A::registreer, A::niets},
        {InlogStand::aan, true, A::niets, A::afmelden},
        {InlogStand::wachtOpGoedkeuring, true, A::niets, A::afmelden},
    };
    // The switch shows on for aan and while waiting for approval. registreer is asked only when
    // off and wanted on, afmelden only when on or pending and wanted off, and niets otherwise.
    for (const auto& r : rijen) {
        EXPECT_EQ(inlogStand::schakelaarAan(r.s), r.aan);
        EXPECT_EQ(inlogStand::actie(r.s, true), r.gewenstAan);
        EXPECT_EQ(inlogStand::actie(r.s, false), r.gewenstUit);
    }
}
