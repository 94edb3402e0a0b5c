/*
 * Tests keyboard state. Hoofdletters is a shift state machine driven by timed shift taps, by typed
 * letters and by an automatic capital rule. Accenten supplies variants for a letter,
 * ToetsenbordModus tracks the view and layer across abc taps and field changes, and the enums
 * convert to and from raw strings. The helper tikken starts a Hoofdletters in a given state, taps
 * at each offset and records the state after every tap, so a case is a sequence of states.
 */
#include "Telefoon/Toetsenbordstand.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using Stand = Hoofdletters::Stand;

namespace {

// The shift state after each tap at the given seconds.
std::vector<Stand> tikken(Stand begin, const std::vector<double>& momenten) {
    Hoofdletters h(begin);
    std::vector<Stand> uit;
    for (double s : momenten) {
        // Each offset is added to a base of 1000 seconds, so a backward step such as 5 then 4
        // stays a positive time.
        h.tikShift(Datum::vanSeconden(1000.0 + s));
        uit.push_back(h.stand());
    }
    return uit;
}

} // namespace

TEST(Hoofdletters, Shifttikken) {
    struct Geval {
        std::string naam;
        Stand begin;
        std::vector<double> momenten;
        std::vector<Stand> standen;
    };
    // From uit, the first tap gives eenmalig and a second tap up to 0.35 s later gives vast, while
    // 0.36 s returns to uit. Further fast taps switch between uit and vast rather than counting
    // on. A single tap takes eenmalig to uit and vast to uit. A clock that runs backwards still
    // counts as a double tap.
    const std::vector<Geval> gevallen{
        {"dubbeltik binnen de grens", Stand::uit, {0, 0.34}, {Stand::eenmalig, Stand::vast}},
        {"precies op de grens", Stand::uit, {0, 0.35}, {Stand::eenmalig, Stand::vast}},
        {"net te laat", Stand::uit, {0, 0.36}, {Stand::eenmalig, Stand::uit}},
        {"drie snelle tikken", Stand::uit, {0, 0.1, 0.2}, {Stand::eenmalig, Stand::vast, Stand::uit}},
        {"vier snelle tikken",
         Stand::uit,
         {0, 0.1, 0.2, 0.3},
         {Stand::eenmalig, Stand::vast, Stand::uit, Stand::vast}},
        {"vanuit eenmalig via uit", Stand::eenmalig, {0, 0.2}, {Stand::uit, Stand::vast}},
        {"vast, ook snel", Stand::vast, {0}, {Stand::uit}},
        {"klok terug telt als dubbel", Stand::uit, {5, 4}, {Stand::eenmalig, Stand::vast}},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(tikken(g.begin, g.momenten), g.standen) << g.naam;
}

TEST(Hoofdletters, LetterEnToepassen) {
    Hoofdletters h(Stand::eenmalig);
    EXPECT_TRUE(h.isHoofdletter());
    // pasToe capitalises the text; the next input shows that the result can be longer than the
    // input.
    EXPECT_EQ(h.pasToe("\xC3\xA9"), "\xC3\x89");
    EXPECT_EQ(h.pasToe("\xC3\x9F"), "SS");
    // naLetter ends a one-shot capital but leaves a locked one in place.
    h.naLetter();
    EXPECT_EQ(h.stand(), Stand::uit);
    EXPECT_EQ(h.pasToe("a"), "a");

    Hoofdletters vast(Stand::vast);
    vast.naLetter();
    EXPECT_EQ(vast.stand(), Stand::vast);
    // A locked capital applies to every letter of the text.
    EXPECT_EQ(vast.pasToe("ij"), "IJ");
}

TEST(Hoofdletters, AutomatischNodig) {
    using S = HoofdletterSoort;
    struct Geval {
        std::optional<std::string> context;
        S soort;
        bool nodig;
    };
    // The context is the text before the cursor, or none when it is unknown. Under geen a capital
    // is never needed and under alles it always is. Under woorden one is needed with no context or
    // after whitespace, including the two-byte separator, but not straight after a letter or full
    // stop. Under zinnen one is needed at the start, after sentence punctuation followed by
    // whitespace, after a line break, or after whitespace alone. It is not needed after a comma,
    // after a plain word or after the three-byte mark.
    const std::vector<Geval> gevallen{
        {"", S::geen, false},
        {"Klaar. ", S::geen, false},
        {"abc", S::alles, true},
        {std::nullopt, S::woorden, true},
        {"twee ", S::woorden, true},
        {"twee\n", S::woorden, true},
        {"twee\xC2\xA0", S::woorden, true},
        {"twee", S::woorden, false},
        {"twee.", S::woorden, false},
        {"", S::zinnen, true},
        {std::nullopt, S::zinnen, true},
        {"Klaar. ", S::zinnen, true},
        {"Echt?  \t", S::zinnen, true},
        {"Wat!\xE2\x80\xA8", S::zinnen, true},
        {"regel\n", S::zinnen, true},
        {"regel\n  ", S::zinnen, true},
        {"regel\r\n", S::zinnen, true},
        {"   ", S::zinnen, true},
        {"Klaar.", S::zinnen, false},
        {"een, ", S::zinnen, false},
        {"een ", S::zinnen, false},
        {"\xE2\x80\xA6 ", S::zinnen, false},
    };
    for (const auto& g : gevallen) {
        // The function takes a string_view; the view points into g.context, which outlives the
        // call.
        std::optional<std::string_view> c;
        if (g.context) c = *g.context;
        EXPECT_EQ(Hoofdletters::automatischNodig(c, g.soort), g.nodig)
            << (g.context ? *g.context : "(geen)") << " " << static_cast<int>(g.soort);
    }
}

TEST(Hoofdletters, AutomatischToepassen) {
    Hoofdletters vast(Stand::vast);
    // A locked state ignores the automatic rule whatever the context is.
    vast.pasAutomatischToe("abc", HoofdletterSoort::zinnen);
    EXPECT_EQ(vast.stand(), Stand::vast);

    Hoofdletters h(Stand::eenmalig);
    // The automatic rule can also clear a one-shot capital, here after a letter under woorden, and
    // can set it again after a sentence end.
    h.pasAutomatischToe("abc", HoofdletterSoort::woorden);
    EXPECT_EQ(h.stand(), Stand::uit);
    h.pasAutomatischToe("Klaar. ", HoofdletterSoort::zinnen);
    EXPECT_EQ(h.stand(), Stand::eenmalig);

    // The automatic capital does not start a double tap.
    Hoofdletters t;
    t.tikShift(Datum::vanSeconden(10));
    // The first tap set eenmalig, and the automatic step in between leaves the tap timing alone.
    // The tap 0.2 s later therefore pairs with the first and locks.
    t.pasAutomatischToe("", HoofdletterSoort::zinnen);
    t.tikShift(Datum::vanSeconden(10.2));
    EXPECT_EQ(t.stand(), Stand::vast);
}

TEST(Accenten, Varianten) {
    using L = std::vector<std::string>;
    // Only a single plain letter with an entry has variants, and upper case has its own list. Two
    // letters, a letter that already has a variant, a digit and the empty string give none.
    const std::vector<std::pair<std::string, L>> gevallen{
        {"e", {"\xC3\xA9", "\xC3\xA8", "\xC3\xAB", "\xC3\xAA"}},
        {"E", {"\xC3\x89", "\xC3\x88", "\xC3\x8B", "\xC3\x8A"}},
        {"i", {"\xC3\xAF", "\xC3\xAD"}},
        {"o", {"\xC3\xB3", "\xC3\xB6", "\xC3\xB4"}},
        {"U", {"\xC3\x9C", "\xC3\x9A"}},
        {"a", {"\xC3\xA0", "\xC3\xA1", "\xC3\xA4"}},
        {"C", {"\xC3\x87"}},
        {"n", {"\xC3\xB1"}},
        {"b", {}},
        {"ee", {}},
        {"\xC3\xA9", {}},
        {"1", {}},
        {"", {}},
    };
    for (const auto& [letter, varianten] : gevallen)
        EXPECT_EQ(Accenten::varianten(letter), varianten) << letter;
}

TEST(ToetsenbordModus, AbcToets) {
    // No setting acts like the built-in one and returns to the typing layer.
    EXPECT_EQ(abcActie::bepaal(std::nullopt), AbcActie::typlaag);
    EXPECT_EQ(abcActie::bepaal(AbcKnop::ingebouwd), AbcActie::typlaag);
    EXPECT_EQ(abcActie::bepaal(AbcKnop::iosToetsenbord), AbcActie::volgendToetsenbord);

    // With no setting or the built-in one, abc on the numbers layer switches to the typing view on
    // the letters layer.
    for (std::optional<AbcKnop> instelling : {std::optional<AbcKnop>{}, std::optional{AbcKnop::ingebouwd}}) {
        ToetsenbordModus m;
        m.wisselLaag();
        EXPECT_EQ(m.tikABC(instelling), AbcActie::typlaag);
        EXPECT_EQ(m.weergave(), ToetsenbordWeergave::typen);
        EXPECT_EQ(m.laag(), TypLaagSoort::letters);
    }
    ToetsenbordModus m;
    // Handing over to the next keyboard puts the view back to dicteren and leaves the numbers
    // layer as it was.
    m.tikABC(AbcKnop::ingebouwd);
    m.wisselLaag();
    EXPECT_EQ(m.tikABC(AbcKnop::iosToetsenbord), AbcActie::volgendToetsenbord);
    EXPECT_EQ(m.weergave(), ToetsenbordWeergave::dicteren);
    EXPECT_EQ(m.laag(), TypLaagSoort::cijfers);
}

TEST(ToetsenbordModus, CijferveldEnTerug) {
    ToetsenbordModus m;
    // A new mode starts in the dictation view on the letters layer, as the return from the number
    // field below also shows.
    EXPECT_EQ(m, ToetsenbordModus{});
    // A number field forces the typing view with the numbers layer.
    m.nieuwVeld(true);
    EXPECT_EQ(m.weergave(), ToetsenbordWeergave::typen);
    EXPECT_EQ(m.laag(), TypLaagSoort::cijfers);
    m.nieuwVeld(false);
    EXPECT_EQ(m.weergave(), ToetsenbordWeergave::dicteren);
    EXPECT_EQ(m.laag(), TypLaagSoort::letters);

    // The chosen typing view comes back after a number field; between text fields nothing changes.
    m.tikABC(AbcKnop::ingebouwd);
    m.wisselLaag();
    // Between text fields the chosen typing view and numbers layer stay as they are.
    m.nieuwVeld(false);
    EXPECT_EQ(m.weergave(), ToetsenbordWeergave::typen);
    EXPECT_EQ(m.laag(), TypLaagSoort::cijfers);
    m.nieuwVeld(true);
    m.nieuwVeld(false);
    EXPECT_EQ(m.weergave(), ToetsenbordWeergave::typen);
    // After a number field the typing view comes back but the layer returns to letters, not to
    // numbers.
    EXPECT_EQ(m.laag(), TypLaagSoort::letters);

    m.naarDicteren();
    EXPECT_EQ(m.weergave(), ToetsenbordWeergave::dicteren);
    m.nieuwVeld(true);
    // Switching to dictation during a number field is kept for the next text field.
    m.naarDicteren();
    m.nieuwVeld(false);
    EXPECT_EQ(m.weergave(), ToetsenbordWeergave::dicteren);
}

TEST(ToetsenbordModus, RauweWaarden) {
    // uitRauw accepts only the exact lowercase raw string and gives nullopt for any other
    // capitalisation; rauw goes the other way.
    EXPECT_EQ(uitRauw<TypLaagSoort>("cijfers"), TypLaagSoort::cijfers);
    EXPECT_EQ(uitRauw<TypLaagSoort>("Cijfers"), std::nullopt);
    EXPECT_EQ(uitRauw<ToetsenbordWeergave>("typen"), ToetsenbordWeergave::typen);
    EXPECT_EQ(uitRauw<ToetsenbordWeergave>("Dicteren"), std::nullopt);
    EXPECT_EQ(rauw(ToetsenbordWeergave::dicteren), "dicteren");
    EXPECT_EQ(rauw(TypLaagSoort::letters), "letters");
}
