/*
 * Tests how Autocorrector fills the three-slot suggestion bar from a NepControle checker and a
 * BekendeWoorden list, and how choosing a suggestion rewrites the typed text. The helpers build
 * plain and literal suggestions and bars. The PrintTo overloads make a failing comparison show
 * each slot's display text. The cases cover when the bar stays empty, corrections for unknown
 * words, completions from the list, known words, list matching, and the exclusion left by choosing
 * a literal word.
 */
#include "NepControle.h"
#include "Telefoon/Autocorrector.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using zegwerk::test::NepControle;

namespace {

Suggestie gewoon(const std::string& t) {
    return {t, false};
}
Suggestie letterlijk(const std::string& t) {
    return {t, true};
}

// The middle comes first because every filled bar has it; the bar itself is built in left, middle,
// right order.
SuggestieBalk balk(std::optional<Suggestie> midden, std::optional<Suggestie> links = std::nullopt,
                   std::optional<Suggestie> rechts = std::nullopt) {
    return {std::move(links), std::move(midden), std::move(rechts)};
}

} // namespace

namespace zegwerk {
void PrintTo(const Suggestie& s, std::ostream* os) {
    *os << s.weergave();
}
void PrintTo(const SuggestieBalk& b, std::ostream* os) {
    for (const auto* s : {&b.links, &b.midden, &b.rechts})
        *os << "[" << (*s ? (*s)->weergave() : "") << "]";
}
} // namespace zegwerk

TEST(Suggestiebalk, LeegInEenWoordOfOpEenSelectie) {
    NepControle c;
    c.corrigeer("fiest", {"fiets"});
    Autocorrector ac(BekendeWoorden{});
    // Each of these texts after the cursor places the cursor inside a word, so the bar stays empty
    // and choosing does nothing.
    for (std::string na : {"abc", "3", "'s", "\xE2\x80\x99t", "-x", "\xC3\xA9"}) {
        EXPECT_EQ(ac.suggesties("fiest", na, false, c), SuggestieBalk::leeg()) << na;
        EXPECT_FALSE(ac.kies(gewoon("fiets"), "fiest", na, false)) << na;
    }
    // The third argument marks a selection; it empties the bar even with nothing after the cursor.
    EXPECT_EQ(ac.suggesties("fiest", std::nullopt, true, c), SuggestieBalk::leeg());
    EXPECT_FALSE(ac.kies(gewoon("fiets"), "fiest", std::nullopt, true));
    // Punctuation or a space after the cursor does not count as inside a word.
    EXPECT_NE(ac.suggesties("fiest", " verder", false, c), SuggestieBalk::leeg());
    EXPECT_NE(ac.suggesties("fiest", ".", false, c), SuggestieBalk::leeg());
    // Nothing typed yet.
    for (std::string voor : {"fiest ", "fiest.", ""})
        EXPECT_EQ(ac.suggesties(voor, std::nullopt, false, c), SuggestieBalk::leeg()) << voor;
    EXPECT_EQ(ac.suggesties(std::nullopt, std::nullopt, false, c), SuggestieBalk::leeg());
}

TEST(Suggestiebalk, GevalACorrectie) {
    NepControle c;
    c.corrigeer("fiest", {"fiets", "feestje", "Fiets", "fi est"}).vulAan("fiest", {"fiesta"});
    Autocorrector ac(BekendeWoorden{});
    // The first correction takes the middle, the typed word goes literal on the left and the
    // second correction goes right. The case variant, the two-word entry and the completion do not
    // appear.
    EXPECT_EQ(ac.suggesties("de fiest", "", false, c),
              balk(gewoon("fiets"), letterlijk("fiest"), gewoon("feestje")));

    // A capitalised word: the checker's answers take the capital.
    NepControle d;
    d.corrigeer("Fiest", {"fiets", "feestje"});
    EXPECT_EQ(ac.suggesties("Fiest", "", false, d),
              balk(gewoon("Fiets"), letterlijk("Fiest"), gewoon("Feestje")));
}

TEST(Suggestiebalk, GevalBOnbekendZonderCorrectie) {
    // Too far for a correction; the word list completes it and keeps its own writing.
    NepControle c;
    c.corrigeer("zegw", {"zegel", "zegen"}).vulAan("zegw", {"zegwijs"});
    Autocorrector ac(BekendeWoorden({"ZegWerk", "zegwerkplaats"}, {}));
    // The list entry keeps its inner capitals and takes the middle ahead of the checker's
    // corrections and its completion.
    EXPECT_EQ(ac.suggesties("Ik zegw", std::nullopt, false, c),
              balk(gewoon("ZegWerk"), letterlijk("zegw"), gewoon("zegwerkplaats")));

    // No completion that differs: the literal word in the middle, then the checker's corrections.
    NepControle d;
    d.corrigeer("qwx", {"qua", "Qua", "wax"});
    Autocorrector leeg(BekendeWoorden{});
    // A repeated correction that differs only in case is skipped, so the right slot gets the third
    // correction.
    EXPECT_EQ(leeg.suggesties("qwx", std::nullopt, false, d),
              balk(letterlijk("qwx"), gewoon("qua"), gewoon("wax")));

    // A checker with nothing to offer leaves the word-list completions.
    NepControle niets;
    Autocorrector lijst(BekendeWoorden({"Kubernetes"}, {}));
    EXPECT_EQ(lijst.suggesties("kube", std::nullopt, false, niets),
              balk(gewoon("Kubernetes"), letterlijk("kube")));
    EXPECT_EQ(leeg.suggesties("kube", std::nullopt, false, niets), balk(letterlijk("kube")));
}

TEST(Suggestiebalk, GevalCBekendWoord) {
    NepControle c;
    c.goedGespeld("fiets").vulAan("fiets", {"fietsen", "fietser", "Fietsen", "fiets tas"});
    Autocorrector ac(BekendeWoorden({"Fietsersbond"}, {}));
    // A known word sits plain in the middle; the list completion goes left and the checker's first
    // completion goes right.
    EXPECT_EQ(ac.suggesties("op de fiets", "", false, c),
              balk(gewoon("fiets"), gewoon("Fietsersbond"), gewoon("fietsen")));

    // Known through the word list only, the checker silent.
    NepControle niets;
    Autocorrector lijst(BekendeWoorden({"Zegwerk", "Zegwerkapp"}, {}));
    // The lowercase typed word counts as known through the capitalised list entry, yet the middle
    // keeps the typed spelling.
    EXPECT_EQ(lijst.suggesties("zegwerk", std::nullopt, false, niets),
              balk(gewoon("zegwerk"), gewoon("Zegwerkapp")));
}

TEST(Suggestiebalk, AanvullingenUitDeWoordenlijst) {
    BekendeWoorden b({"Velsen", "velsenaar", "Vel", "VELSEN-NOORD", "caf\xC3\xA9tje"}, {});
    // Completions match a case-insensitive prefix and keep list order; an entry no longer than the
    // prefix is left out.
    EXPECT_EQ(b.aanvullingen("vel"), (std::vector<std::string>{"Velsen", "velsenaar", "VELSEN-NOORD"}));
    // The same length is the word itself, not a completion.
    EXPECT_EQ(b.aanvullingen("VELSEN"), (std::vector<std::string>{"velsenaar", "VELSEN-NOORD"}));
    // Canonical equivalence, character by character: an accent is another character.
    EXPECT_EQ(b.aanvullingen("cafe\xCC\x81"), (std::vector<std::string>{"caf\xC3\xA9tje"}));
    // Dropping the final character from the previous prefix leaves one that matches no entry.
    EXPECT_TRUE(b.aanvullingen("cafe").empty());
}

TEST(Suggestiebalk, KiezenVervangtHetWoord) {
    NepControle c;
    c.corrigeer("fiest", {"fiets", "feestje"});
    Autocorrector ac(BekendeWoorden{});
    // A space after a misspelled word autocorrects it and remembers that correction, which the
    // assertion checks.
    ac.tikTeken(" ", "fiest", std::nullopt, c);
    ASSERT_TRUE(ac.laatste());

    // Choosing right after an autocorrection returns a replacement that ends in a space, and it
    // clears the remembered correction.
    EXPECT_EQ(ac.kies(gewoon("feestje"), "fiets ", "", false), ToetsActie::vervang(0, "feestje "));
    EXPECT_FALSE(ac.laatste());

    // The literal word stays as typed and is never corrected afterwards.
    EXPECT_EQ(ac.kies(letterlijk("Fiest"), "een Fiest", std::nullopt, false),
              ToetsActie::vervang(5, "Fiest "));
    // The exclusion is stored in lower case although the chosen word was capitalised.
    EXPECT_TRUE(ac.uitgezonderd().contains("fiest"));
    // Because of that exclusion a space no longer autocorrects the word, and the bar shows it
    // literal in the middle.
    EXPECT_EQ(ac.tikTeken(" ", "fiest", std::nullopt, c), ToetsActie::voegIn(" "));
    EXPECT_EQ(ac.suggesties("fiest", std::nullopt, false, c).midden, letterlijk("fiest"));
}

TEST(Suggestiebalk, WeergaveEnAlle) {
    // A literal suggestion is shown between two fixed byte sequences, while a plain one is shown
    // as it is.
    EXPECT_EQ(letterlijk("fiest").weergave(), "\xE2\x80\x9C"
                                              "fiest\xE2\x80\x9D");
    EXPECT_EQ(gewoon("fiets").weergave(), "fiets");
    EXPECT_EQ(balk(gewoon("a")).alle(), (std::vector<Suggestie>{gewoon("a")}));
    EXPECT_TRUE(SuggestieBalk::leeg().alle().empty());
    // alle() lists the filled slots from left to right and skips the empty ones.
    EXPECT_EQ(balk(gewoon("m"), gewoon("l"), gewoon("r")).alle(),
              (std::vector<Suggestie>{gewoon("l"), gewoon("m"), gewoon("r")}));
}
