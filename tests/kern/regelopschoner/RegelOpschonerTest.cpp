/*
 * Table-driven tests for RegelOpschoner, a rule-based cleaner that drops filler words, collapses
 * repeated words, capitalises sentence starts and adds a closing period, each depending on the
 * chosen style. controleer feeds every row through one shared instance with the flag set to true
 * and an empty last argument, and compares the result with the expected text. The last test checks
 * the level answers, the detailed result form and that invalid UTF-8 does not throw.
 */
#include "Telefoon/RegelOpschoner.h"

#include <gtest/gtest.h>

using namespace zegwerk;

namespace {

// woorden is passed as the word list; the "zegwerk" row shows that a listed word keeps its
// lowercase at a sentence start.
struct Geval {
    const char* invoer;
    Stijl stijl;
    const char* verwacht;
    std::vector<std::string> woorden = {};
};

void controleer(const std::vector<Geval>& gevallen) {
    RegelOpschoner o;
    for (const auto& g : gevallen) {
        // The inputs are test phrases, not dictations; tracing them keeps failures readable.
        SCOPED_TRACE(g.invoer);
        EXPECT_EQ(o.schoonOp(g.invoer, g.woorden, g.stijl, true, {}), g.verwacht);
    }
}

} // namespace

TEST(RegelOpschoner, EmptyAndFillerOnly) {
    // Whitespace-only input comes back unchanged, while input made only of filler words becomes
    // empty, even in the letterlijk style.
    controleer({
        {"", Stijl::neutraal, ""},
        {" \t\n ", Stijl::neutraal, " \t\n "},
        {"Ehm.", Stijl::neutraal, ""},
        {"eh, uh…", Stijl::neutraal, ""},
        {"Hmm hmm", Stijl::neutraal, ""},
        {"Hmm hmm", Stijl::letterlijk, ""},
        {"ÄHM\neuh", Stijl::zakelijk, ""},
        // Decomposed "ä" is the same filler.
        {"a\u0308h", Stijl::neutraal, ""},
        {"ehm ja", Stijl::neutraal, "Ja."},
        {"dat is ehm goed", Stijl::neutraal, "Dat is goed."},
        {"...", Stijl::neutraal, "..."},
        {"€ %", Stijl::neutraal, "€ %"},
    });
}

TEST(RegelOpschoner, RepeatedWords) {
    // A repeat collapses only when the identical word follows after spaces or tabs on the same
    // line, and the first spelling is kept ("de De" gives "de"). A hyphen, an apostrophe word, a
    // newline or a differing combining accent stops it.
    controleer({
        {"dat is is goed", Stijl::neutraal, "Dat is goed."},
        {"Dat is is goed", Stijl::letterlijk, "Dat is goed"},
        {"De de weg", Stijl::letterlijk, "De weg"},
        {"de De weg", Stijl::letterlijk, "de weg"},
        {"ja ja ja", Stijl::letterlijk, "ja"},
        {"om 10 10 uur", Stijl::letterlijk, "om 10 uur"},
        {"de de-weg", Stijl::letterlijk, "de de-weg"},
        {"het 's 's avonds", Stijl::letterlijk, "het 's 's avonds"},
        {"zo\nzo", Stijl::letterlijk, "zo\nzo"},
        {"zo \t zo", Stijl::letterlijk, "zo"},
        {"dede de", Stijl::letterlijk, "dede de"},
        // Accents written as combining marks belong to the word.
        {"cafe\u0301 cafe\u0301 open", Stijl::letterlijk, "cafe\u0301 open"},
        {"cafe cafe\u0301", Stijl::letterlijk, "cafe cafe\u0301"},
    });
}

TEST(RegelOpschoner, SentenceStartsAndClosingPeriod) {
    // Capitals follow ".", "!" and "?" (ß becomes "SS"); neutraal adds a period unless the text
    // already ends in punctuation, a bracket or a quote, and letterlijk changes nothing.
    controleer({
        {"Klaar. daarna gaan we", Stijl::neutraal, "Klaar. Daarna gaan we."},
        {"klaar! iPhone kopen", Stijl::neutraal, "Klaar! iPhone kopen."},
        {"klaar. zegwerk doet het", Stijl::neutraal, "Klaar. zegwerk doet het.", {"zegwerk"}},
        {"klaar?\nétude begint", Stijl::neutraal, "Klaar?\nÉtude begint."},
        {"klaar? e\u0301tude", Stijl::neutraal, "Klaar? E\u0301tude."},
        {"klaar. ßtraße", Stijl::neutraal, "Klaar. SStraße."},
        {"om 10", Stijl::neutraal, "Om 10."},
        {"echt?", Stijl::neutraal, "Echt?"},
        {"echt!", Stijl::los, "Echt!"},
        {"nou…", Stijl::neutraal, "Nou…"},
        {"(zie bijlage)", Stijl::neutraal, "(Zie bijlage)"},
        {"hij zei „ja”", Stijl::neutraal, "Hij zei „ja”"},
        {"klaar. daarna", Stijl::letterlijk, "klaar. daarna"},
    });
}

TEST(RegelOpschoner, InterfaceAnswers) {
    RegelOpschoner o;
    // opNiveau returns false even for the level the cleaner already reports.
    EXPECT_EQ(o.niveau(), Opschoonniveau::licht);
    EXPECT_FALSE(o.opNiveau(Opschoonniveau::strak));
    EXPECT_FALSE(o.opNiveau(Opschoonniveau::licht));
    // The detailed form returns the cleaned text with both optional fields left empty.
    EXPECT_EQ(o.schoonOpMetDetails("dat is is goed", {}, Stijl::neutraal, false, {}),
              (OpschoonAntwoord{"Dat is goed.", std::nullopt, std::nullopt}));
    // Invalid bytes do not make it throw.
    EXPECT_NO_THROW(o.schoonOp(std::string("ja \xff\xfe ja"), {}, Stijl::neutraal, false, {}));
}
