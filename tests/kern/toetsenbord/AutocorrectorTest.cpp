/*
 * Tests the keyboard autocorrector by driving it like a real text field. Veld sends each typed
 * character, or a backspace, through the corrector with the current text as context and applies
 * the returned edit, while NepControle stands in for the spell checker with fixed answers. The
 * tests cover correction at a separator, double space to a period, shortcuts on space, and
 * backspace undo with its conditions. They also pin down word extraction, the rules for accepting
 * a candidate, the order of spelling languages, and an edit distance that counts whole characters.
 */
#include "Telefoon/Autocorrector.h"
#include "Basis/Tekst.h"
#include "NepControle.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using zegwerk::test::NepControle;

namespace {

// One byte in a script that typ turns into a backspace key.
const std::string wis = "\x7F"; // backspace in a typed script

// A text field driven like the keyboard: every key goes through the corrector and its edit is applied.
struct Veld {
    // Borrowed, not owned, so several Veld objects can share one corrector and its undo state.
    Autocorrector& ac;
    NepControle& controle;
    // A fresh id per Veld makes each one a different field for the undo checks.
    std::optional<Uuid> id = Uuid::nieuw();
    std::string tekst;
    std::vector<ToetsActie> acties;

    // Records the action, then applies it: voegIn appends, wis drops one character, and vervang
    // drops aantalWissen characters before appending.
    void pasToe(const ToetsActie& a) {
        acties.push_back(a);
        switch (a.soort) {
        case ToetsActie::Soort::voegIn:
            tekst += a.tekst;
            break;
        case ToetsActie::Soort::wis:
            verwijder(1);
            break;
        case ToetsActie::Soort::vervang:
            verwijder(static_cast<std::size_t>(a.aantalWissen));
            tekst += a.tekst;
            break;
        }
    }
    void verwijder(std::size_t n) {
        // Counts whole characters, so an emoji with a skin tone or a letter with a combining
        // accent goes as one. Removing more than there is leaves the text empty.
        auto t = tekst::tekens(tekst);
        t.resize(t.size() >= n ? t.size() - n : 0);
        tekst = tekst::voegSamen(t, "");
    }
    // Types each character of the script; "\x7F" is a backspace.
    Veld& typ(const std::string& script) {
        // Each key sees the text as it stands after all earlier edits, as it would in a real
        // field.
        for (const auto& t : tekst::tekens(script))
            pasToe(t == wis ? ac.tikWis(tekst, id) : ac.tikTeken(t, tekst, id, controle));
        return *this;
    }
};

NepControle standaardControle() {
    NepControle c;
    // Only "fiest" and "Fiest" get candidates. The three correct words make the checker accept
    // them.
    c.corrigeer("fiest", {"fiets", "feestje"});
    c.corrigeer("Fiest", {"fiets", "feestje"});
    c.goedGespeld("de").goedGespeld("ik").goedGespeld("fiets");
    return c;
}

BekendeWoorden metSnelkoppeling() {
    // The item "Zegwerk" to "Zegwerk" only differs in case, so it is no shortcut.
    return BekendeWoorden({"Zegwerk"}, {{"mvg", "met vriendelijke groet"}, {"Zegwerk", "Zegwerk"}});
}

} // namespace

TEST(Autocorrectie, CorrectieBijScheidingsteken) {
    auto controle = standaardControle();
    Autocorrector ac(metSnelkoppeling());
    Veld v{ac, controle};
    v.typ("de fiest ");
    EXPECT_EQ(v.tekst, "de fiets ");
    // 5 replaces only "fiest": the separator is not in the text yet and comes back as part of the
    // new text. laatste keeps typed word, correction and separator for a later undo.
    EXPECT_EQ(v.acties.back(), ToetsActie::vervang(5, "fiets "));
    ASSERT_TRUE(ac.laatste());
    EXPECT_EQ(*ac.laatste(), (Autocorrector::Correctie{"fiest", "fiets", " "}));

    // Any separator corrects, and the capital of the typed word carries over.
    Veld w{ac, controle};
    // Comma works like space, and "Fiest" becomes "Fiets".
    w.typ("Fiest,");
    EXPECT_EQ(w.tekst, "Fiets,");
}

TEST(Autocorrectie, GewoneToetsWistDeLaatsteCorrectie) {
    auto controle = standaardControle();
    Autocorrector ac(metSnelkoppeling());
    Veld v{ac, controle};
    v.typ("fiest ");
    ASSERT_TRUE(ac.laatste());
    for (std::string toets : {"a", "7", "\""}) {
        // A copy per key, so each key starts from the same remembered correction.
        Autocorrector kopie = ac;
        EXPECT_EQ(kopie.tikTeken(toets, v.tekst, v.id, controle), ToetsActie::voegIn(toets));
        EXPECT_FALSE(kopie.laatste());
    }
    // More than one character is never a separator.
    EXPECT_EQ(ac.tikTeken(". ", "fiest", v.id, controle), ToetsActie::voegIn(". "));
}

TEST(Autocorrectie, DubbeleSpatieWordtPunt) {
    struct Geval {
        std::string voor;
        ToetsActie actie;
    };
    // A space right after a word character and one space becomes ". ", which replaces that one
    // space. Digits and accented letters count; a hyphen, an apostrophe, a period, a double space
    // or no word do not.
    const std::vector<Geval> gevallen{
        {"hallo ", ToetsActie::vervang(1, ". ")},
        {"om 12 ", ToetsActie::vervang(1, ". ")},
        {"caf\xC3\xA9 ", ToetsActie::vervang(1, ". ")},
        {"zuid- ", ToetsActie::voegIn(" ")},
        {"rock'n' ", ToetsActie::voegIn(" ")},
        {"klaar. ", ToetsActie::voegIn(" ")},
        {"a  ", ToetsActie::voegIn(" ")},
        {" ", ToetsActie::voegIn(" ")},
        {"", ToetsActie::voegIn(" ")},
    };
    NepControle controle;
    // Even a word the checker would correct stays as typed on this path.
    controle.corrigeer("fiest", {"fiets"});
    for (const auto& g : gevallen) {
        // A fresh corrector for each case, so nothing remembered carries over.
        Autocorrector ac(BekendeWoorden{});
        EXPECT_EQ(ac.tikTeken(" ", g.voor, std::nullopt, controle), g.actie) << g.voor;
        EXPECT_FALSE(ac.laatste());
    }
    Autocorrector ac(BekendeWoorden{});
    // The period path does not correct "fiest". Without any context a space is simply inserted.
    EXPECT_EQ(ac.tikTeken(" ", "fiest ", std::nullopt, controle), ToetsActie::vervang(1, ". "));
    EXPECT_EQ(ac.tikTeken(" ", std::nullopt, std::nullopt, controle), ToetsActie::voegIn(" "));
}

TEST(Autocorrectie, SnelkoppelingAlleenOpSpatie) {
    NepControle controle;
    Autocorrector ac(metSnelkoppeling());
    Veld v{ac, controle};
    v.typ("Groet: mvg ");
    EXPECT_EQ(v.tekst, "Groet: met vriendelijke groet ");
    // 3 removes "mvg", and the expansion comes back with the space.
    EXPECT_EQ(v.acties.back(), ToetsActie::vervang(3, "met vriendelijke groet "));

    // Another separator goes through the correction rules, which know nothing here.
    Veld w{ac, controle};
    w.typ("mvg,");
    // The comma takes the correction path, and the checker knows no "mvg".
    EXPECT_EQ(w.tekst, "mvg,");

    // Typed in capitals it still expands, without carrying the case.
    Veld x{ac, controle};
    x.typ("MVG ");
    // The expansion is inserted as stored, lower case.
    EXPECT_EQ(x.tekst, "met vriendelijke groet ");

    // An item whose input only differs in case is no shortcut.
    BekendeWoorden b({}, {{"zegwerk", "Zegwerk"}, {"mvg", "eerste"}, {"MVG", "tweede"}});
    // Lookup ignores case, and of "mvg" and "MVG" the first item wins. bevat matches known words
    // and item texts in any case.
    EXPECT_FALSE(b.snelkoppeling("zegwerk"));
    EXPECT_EQ(b.snelkoppeling("Mvg"), "eerste");
    EXPECT_TRUE(b.bevat("ZEGWERK"));
    EXPECT_TRUE(b.bevat("Tweede"));
}

TEST(Autocorrectie, WisMaaktCorrectieOngedaanEnSluitHetWoordUit) {
    auto controle = standaardControle();
    Autocorrector ac(metSnelkoppeling());
    Veld v{ac, controle};
    v.typ("de fiest ");
    v.typ(wis);
    EXPECT_EQ(v.tekst, "de fiest ");
    // 6 removes "fiets " and puts back the typed word with its separator. The word is excluded and
    // the undo is used up.
    EXPECT_EQ(v.acties.back(), ToetsActie::vervang(6, "fiest "));
    EXPECT_TRUE(ac.uitgezonderd().contains("fiest"));
    EXPECT_FALSE(ac.laatste());

    // A second backspace is an ordinary one.
    v.typ(wis);
    // With laatste cleared, the second backspace deletes one character.
    EXPECT_EQ(v.acties.back(), ToetsActie::wis());
    EXPECT_EQ(v.tekst, "de fiest");

    // The word is left alone from now on, in any capitalisation.
    v.typ(" Fiest fiest.");
    // The exclusion ignores case, so neither "Fiest" nor "fiest." is touched.
    EXPECT_EQ(v.tekst, "de fiest Fiest fiest.");
}

TEST(Autocorrectie, OngedaneSnelkoppelingWerktWeer) {
    NepControle controle;
    Autocorrector ac(metSnelkoppeling());
    Veld v{ac, controle};
    v.typ("mvg ");
    v.typ(wis);
    EXPECT_EQ(v.tekst, "mvg ");
    v.typ("mvg ");
    // Undoing a shortcut does not exclude it, so the second "mvg " expands again.
    EXPECT_EQ(v.tekst, "mvg met vriendelijke groet ");
}

TEST(Autocorrectie, UndoAlleenZolangDeCorrectieStaat) {
    auto controle = standaardControle();
    Autocorrector basis(metSnelkoppeling());
    Veld v{basis, controle};
    v.typ("ik fiest ");
    ASSERT_TRUE(basis.laatste());

    { // Another field.
        // A copy per block, so each undo condition is tested from the same state.
        Autocorrector ac = basis;
        // A different field id drops the remembered correction.
        ac.controleerUndo(v.tekst, Uuid::nieuw(), false);
        EXPECT_FALSE(ac.laatste());
        EXPECT_EQ(ac.tikWis(v.tekst, v.id), ToetsActie::wis());
    }
    { // A selection.
        Autocorrector ac = basis;
        // An active selection drops it as well.
        ac.controleerUndo(v.tekst, v.id, true);
        EXPECT_FALSE(ac.laatste());
        EXPECT_EQ(ac.tikWis(v.tekst, v.id), ToetsActie::wis());
    }
    { // No field now while the correction had one.
        Autocorrector ac = basis;
        // No field now, so backspace is plain even though the correction is kept.
        EXPECT_EQ(ac.tikWis(v.tekst, std::nullopt), ToetsActie::wis());
    }
    { // The text moved on under the cursor.
        Autocorrector ac = basis;
        // When the text no longer ends as the correction left it, backspace is plain, the
        // correction is forgotten and nothing is excluded.
        EXPECT_EQ(ac.tikWis("ik fiets nu", v.id), ToetsActie::wis());
        EXPECT_FALSE(ac.laatste());
        EXPECT_TRUE(ac.uitgezonderd().empty());
    }
    { // The host reports only the end of the text: still in place.
        Autocorrector ac = basis;
        // It is enough that the reported text ends with the corrected word and separator.
        ac.controleerUndo("fiets ", v.id, false);
        ASSERT_TRUE(ac.laatste());
        EXPECT_EQ(ac.tikWis("fiets ", v.id), ToetsActie::vervang(6, "fiest "));
    }
    { // Same field, same text, no selection: kept.
        Autocorrector ac = basis;
        ac.controleerUndo(v.tekst, v.id, false);
        EXPECT_TRUE(ac.laatste());
        ac.vergeetUndo();
        EXPECT_FALSE(ac.laatste());
        EXPECT_EQ(ac.tikWis(v.tekst, v.id), ToetsActie::wis());
    }
}

TEST(Autocorrectie, HuidigWoord) {
    const std::vector<std::pair<std::string, std::string>> gevallen{
        {"", ""},
        {"hallo wer", "wer"},
        {"hallo ", ""},
        {"einde.", ""},
        {"het 'huis", "huis"},
        {"'-'x", "x"},
        {"zuid-", "zuid-"},
        {"rock'n'roll", "rock'n'roll"},
        {"l\xE2\x80\x99"
         "ami",
         "l\xE2\x80\x99"
         "ami"},
        {"nr 42b", "42b"},
        {"o cafe\xCC\x81", "cafe\xCC\x81"},
        {"x \xF0\x9F\x91\x8D", ""},
        {"---", ""},
    };
    for (const auto& [tekst, woord] : gevallen)
        EXPECT_EQ(Autocorrector::huidigWoord(tekst), woord) << tekst;
}

TEST(Autocorrectie, CorrectieRegels) {
    struct Geval {
        std::string naam;
        std::string woord;
        std::vector<std::string> kandidaten;
        std::optional<std::string> uit;
    };
    // In these cases a word gets a correction only when exactly one candidate lies within the
    // limit, after case duplicates and case variants of the word itself are dropped. The limit is
    // 1 for four characters and 2 for five, and a swap costs one. Words with a digit, an
    // apostrophe, a hyphen, an inner capital or a single character are refused, and so are known,
    // lexicon or excluded words. A leading capital carries over to the correction.
    const std::vector<Geval> gevallen{
        {"gelijke afstand", "fiest", {"fiets", "feest"}, std::nullopt},
        {"eerste kandidaat het dichtst", "fiest", {"fiets", "fijnste"}, "fiets"},
        {"enige binnen de grens, laat genoemd", "fiest", {"verfijning", "festival", "fiets"}, "fiets"},
        {"dichterbij achter de keuze", "kaaas", {"kasa", "kaas"}, std::nullopt},
        {"eerste buiten de grens, twee binnen", "fiest", {"fantastisch", "fiets", "feest"}, std::nullopt},
        {"vier tekens: afstand 1", "huus", {"huis"}, "huis"},
        {"vier tekens: afstand 2 te ver", "hsiu", {"huis"}, std::nullopt},
        {"vijf tekens: afstand 2", "tafle", {"tafel"}, "tafel"},
        {"vijf tekens: twee wissels", "atfle", {"tafel"}, "tafel"},
        {"alleen hoofdletters anders", "fiest", {"FIEST", "fiets"}, "fiets"},
        {"kandidaat met spatie", "fiest", {"fi est"}, std::nullopt},
        {"dubbel zonder hoofdletters telt een keer", "fiest", {"fiets", "Fiets"}, "fiets"},
        {"een teken", "x", {"a"}, std::nullopt},
        {"cijfer", "fi3st", {"fiets"}, std::nullopt},
        {"apostrof", "fie'st", {"fiets"}, std::nullopt},
        {"streepje", "fie-st", {"fiets"}, std::nullopt},
        {"hoofdletter binnenin", "fiEst", {"fiets"}, std::nullopt},
        {"hoofdletter vooraan gaat mee", "Fiest", {"fiets"}, "Fiets"},
        {"naam houdt zijn hoofdletter", "amsterdm", {"Amsterdam"}, "Amsterdam"},
        {"bekend woord", "zegwerk", {"zeewerk"}, std::nullopt},
        {"tekst van een lexiconitem", "Kwekje", {"kwekje"}, std::nullopt},
        {"uitgezonderd", "fiets", {"feest"}, std::nullopt},
    };
    // "Zegwerk" is known and "kwekje" is the text of an item, so "zegwerk" and "Kwekje" are
    // refused without regard to case.
    BekendeWoorden bekend({"Zegwerk"}, {{"kw", "kwekje"}});
    const std::set<std::string> uitgezonderd{"fiets"};
    for (const auto& g : gevallen) {
        NepControle c;
        c.corrigeer(g.woord, g.kandidaten);
        EXPECT_EQ(Autocorrector::correctie(g.woord, bekend, c, uitgezonderd, Autocorrector::talen()), g.uit)
            << g.naam;
    }
}

TEST(Autocorrectie, ControleNaarTalen) {
    BekendeWoorden bekend;
    // Spelled correctly in the second language: no correction, and the checker is asked no further.
    NepControle c;
    c.goedGespeld("bike", "en_US").corrigeer("bike", {"bijl"});
    // The word counts as correct in the second language, so no candidates are requested: two
    // questions in all.
    EXPECT_FALSE(Autocorrector::correctie("bike", bekend, c, {}, Autocorrector::talen()));
    EXPECT_EQ(c.vragen, 2);

    // Candidates of both languages count, in language order.
    NepControle d;
    d.corrigeer("hause", {"haase"}).corrigeer("hause", {"house"}, "en_US");
    // "haase" and "house" are both one edit away, so with both languages there is a tie. With
    // en_US alone only "house" remains.
    EXPECT_FALSE(Autocorrector::correctie("hause", bekend, d, {}, Autocorrector::talen()));
    EXPECT_EQ(Autocorrector::correctie("hause", bekend, d, {}, {"en_US"}), "house");

    // Words that fail the checks of their own never reach the checker.
    NepControle e;
    EXPECT_FALSE(Autocorrector::correctie("iPhone", bekend, e, {}, Autocorrector::talen()));
    EXPECT_FALSE(Autocorrector::correctie("a", bekend, e, {}, Autocorrector::talen()));
    // The own checks come first, so the checker is never asked.
    EXPECT_EQ(e.vragen, 0);

    Autocorrector standaard(bekend);
    // The default is Dutch, then English; a given list replaces it.
    EXPECT_EQ(standaard.spellingTalen(), (std::vector<std::string>{"nl_NL", "en_US"}));
    Autocorrector eigen(bekend, {"de_DE"});
    EXPECT_EQ(eigen.spellingTalen(), (std::vector<std::string>{"de_DE"}));
}

TEST(Autocorrectie, Afstand) {
    const std::string duim = "\xF0\x9F\x91\x8D";
    const std::string duimDonker = duim + "\xF0\x9F\x8F\xBD"; // with a skin tone: one character
    const std::string gezin = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // woman ZWJ girl
    struct Geval {
        std::string a, b;
        int64_t d;
    };
    // An edit distance over characters, where an adjacent swap costs one ("ab" to "ba" is 1) but
    // "abc" to "ca" is 3. Case counts, and composed and decomposed forms are equal. A skin-tone
    // emoji or a ZWJ family is one character. Each case is checked both ways round.
    const std::vector<Geval> gevallen{
        {"", "", 0},
        {"", "abc", 3},
        {"abc", "", 3},
        {"ab", "ba", 1},
        {"abc", "ca", 3},
        {"fiest", "fiets", 1},
        {"a", "A", 1},
        {"kitten", "sitting", 3},
        {"caf\xC3\xA9", "cafe\xCC\x81", 0},
        {duimDonker + "a", "a" + duimDonker, 1},
        {duimDonker, duim, 1},
        {gezin, "", 1},
        {gezin + duim, duim + gezin, 1},
    };
    for (const auto& g : gevallen) {
        EXPECT_EQ(Autocorrector::afstand(g.a, g.b), g.d) << g.a << " / " << g.b;
        EXPECT_EQ(Autocorrector::afstand(g.b, g.a), g.d) << g.b << " / " << g.a;
    }
}

TEST(Autocorrectie, CorrectieNaEmojiInDeContext) {
    auto controle = standaardControle();
    Autocorrector ac(BekendeWoorden{});
    Veld v{ac, controle};
    // Context ends with a skin-tone emoji and a space, two scalars for one character.
    v.tekst = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ";
    v.typ("fiest ");
    EXPECT_EQ(v.tekst, "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD fiets ");
    v.typ(wis);
    EXPECT_EQ(v.tekst, "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD fiest ");
}

TEST(Autocorrectie, UndoNaLangeTekstMetSamengesteldeTekens) {
    // More than 64 characters of several scalars each before the word: the remembered tail is cut by
    // characters, and a host that reports only part of it still allows the undo.
    auto controle = standaardControle();
    Autocorrector ac(BekendeWoorden{});
    Veld v{ac, controle};
    // 70 times three characters, each made of several scalars: more than 64 characters before the
    // word.
    for (int i = 0; i < 70; ++i)
        v.tekst += "e\xCC\x81\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ";
    v.typ("fiest\n");
    // A newline is a separator too; 5 replaces "fiest".
    EXPECT_EQ(v.acties.back(), ToetsActie::vervang(5, "fiets\n"));
    const std::string deel = tekst::laatsteTekens(v.tekst, 20);
    // The host reports only the last 20 characters, yet the undo replaces the 6 characters
    // "fiets\n".
    EXPECT_EQ(ac.tikWis(deel, v.id), ToetsActie::vervang(6, "fiest\n"));

    // Composed and decomposed forms count as the same text under the cursor.
    Autocorrector b(BekendeWoorden{});
    NepControle c;
    c.corrigeer("cafee", {"caf\xC3\xA9"});
    // The correction inserts a composed é.
    ASSERT_EQ(b.tikTeken(" ", "een cafee", v.id, c), ToetsActie::vervang(5, "caf\xC3\xA9 "));
    // The context has a decomposed é, yet it still matches, and 5 counts the characters of "café
    // ".
    EXPECT_EQ(b.tikWis("een cafe\xCC\x81 ", v.id), ToetsActie::vervang(5, "cafee "));
}
