/*
 * Tests two parts of paste handling. PlakDoel::beslis compares the target recorded when a paste
 * starts with the current target, and either allows the paste or falls back to the clipboard with
 * a reason. KlembordTransacties puts dictated text on an in-memory clipboard and later puts back
 * what the user had there. begin hands out a rising number and records the clipboard's change
 * counter after its own write. rondAf with that number restores the user's content only when the
 * number is still the latest and the counter still matches, and otherwise leaves the clipboard
 * alone.
 */
#include "Verwerking/KlembordTransacties.h"
#include "Verwerking/PlakDoel.h"

#include <gtest/gtest.h>

using namespace zegwerk;

namespace {

// A field as a platform might identify it: which element, in which window.
struct Veld {
    int venster;
    int element;
    // The defaulted equality compares venster and element, so the tests below treat two Doel
    // values as the same field only when both numbers match.
    friend bool operator==(const Veld&, const Veld&) = default;
};
using Doel = PlakDoel<Veld>;

// Maps a decision to text so that a failing EXPECT_EQ prints the branch and the reason. A decision
// that is not plakken is expected to carry a reason, because reden() is dereferenced without a
// check.
std::string alsTekst(const PlakBeslissing& b) {
    if (b.isPlakken()) return "plakken";
    switch (*b.reden()) {
    case PlakReden::onbekendDoel:
        return "naarKlembord(onbekendDoel)";
    case PlakReden::andereApp:
        return "naarKlembord(andereApp)";
    case PlakReden::anderVeld:
        return "naarKlembord(anderVeld)";
    }
    // Reached only if the reason holds a value outside the three enumerators handled above.
    return "?";
}

// Builds clipboard content keyed by item kind. The text always goes under
// GeheugenKlembord::tekstSoort, and an image/png item is added only for a non-empty extra, so
// inhoud("x") has one item and inhoud("x", "y") has two.
KlembordInhoud inhoud(std::string tekst, std::string extra = {}) {
    KlembordInhoud k;
    k.items[GeheugenKlembord::tekstSoort] = std::move(tekst);
    if (!extra.empty()) k.items["image/png"] = std::move(extra);
    return k;
}

} // namespace

TEST(PlakDoel, Beslissing) {
    const Veld a{1, 10}, b{1, 11};
    const std::string mail = "com.apple.mail";
    // Each row gives the target at start, the target now (either may be absent) and the expected
    // decision. Read top to bottom, the rows fix the order of checks. A missing target gives
    // onbekendDoel. Next, process number and bundle must match exactly, case included, absent
    // differing from present, and canonical equivalence counting as equal; otherwise the result is
    // andereApp. Last comes the field. A start without a field accepts any field, while a start
    // field must reappear unchanged, so {7, mail, a} then {7, mail, b} gives anderVeld.
    struct Rij {
        const char* naam;
        std::optional<Doel> start, nu;
        PlakBeslissing verwacht;
    } rijen[] = {
        {"geen start, wel nu", std::nullopt, Doel{7, mail, a},
         PlakBeslissing::naarKlembord(PlakReden::onbekendDoel)},
        {"start, geen nu", Doel{7, mail, a}, std::nullopt,
         PlakBeslissing::naarKlembord(PlakReden::onbekendDoel)},
        {"beide onbekend", std::nullopt, std::nullopt, PlakBeslissing::naarKlembord(PlakReden::onbekendDoel)},
        {"ander proces", Doel{7, mail, a}, Doel{8, mail, a},
         PlakBeslissing::naarKlembord(PlakReden::andereApp)},
        {"zelfde proces, andere bundel", Doel{7, mail, a}, Doel{7, "com.apple.Notes", a},
         PlakBeslissing::naarKlembord(PlakReden::andereApp)},
        {"bundel verdwenen", Doel{7, mail, a}, Doel{7, std::nullopt, a},
         PlakBeslissing::naarKlembord(PlakReden::andereApp)},
        {"bundel verschijnt", Doel{7, std::nullopt, a}, Doel{7, mail, a},
         PlakBeslissing::naarKlembord(PlakReden::andereApp)},
        {"bundel verschilt alleen in hoofdletters", Doel{7, mail, a}, Doel{7, "com.apple.Mail", a},
         PlakBeslissing::naarKlembord(PlakReden::andereApp)},
        {"twee lege bundels, zelfde veld", Doel{7, std::nullopt, a}, Doel{7, std::nullopt, a},
         PlakBeslissing::plakken()},
        {"geen veld bij start, wel nu", Doel{7, mail, std::nullopt}, Doel{7, mail, b},
         PlakBeslissing::plakken()},
        {"geen veld bij start en nu", Doel{7, mail, std::nullopt}, Doel{7, mail, std::nullopt},
         PlakBeslissing::plakken()},
        {"veld bij start, geen nu", Doel{7, mail, a}, Doel{7, mail, std::nullopt},
         PlakBeslissing::naarKlembord(PlakReden::anderVeld)},
        {"ander veld", Doel{7, mail, a}, Doel{7, mail, b},
         PlakBeslissing::naarKlembord(PlakReden::anderVeld)},
        {"zelfde veld", Doel{7, mail, a}, Doel{7, mail, a}, PlakBeslissing::plakken()},
        // Canonically equivalent identifiers are one identifier.
        {"bundel canoniek gelijk", Doel{7, "caf\u00e9.app", a}, Doel{7, "cafe\u0301.app", a},
         PlakBeslissing::plakken()},
    };
    // The decisions are compared as text so a failure names the reason, and r.naam labels the row.
    for (const auto& r : rijen)
        EXPECT_EQ(alsTekst(Doel::beslis(r.start, r.nu)), alsTekst(r.verwacht)) << r.naam;
}

// Doel equality covers the field and the bundle, including absent versus present, and two
// naarKlembord decisions differ when their reasons differ.
TEST(PlakDoel, Gelijkheid) {
    EXPECT_EQ((Doel{1, "x", Veld{1, 2}}), (Doel{1, "x", Veld{1, 2}}));
    EXPECT_NE((Doel{1, "x", Veld{1, 2}}), (Doel{1, "x", Veld{1, 3}}));
    EXPECT_NE((Doel{1, "x", std::nullopt}), (Doel{1, std::nullopt, std::nullopt}));
    EXPECT_NE(PlakBeslissing::naarKlembord(PlakReden::andereApp),
              PlakBeslissing::naarKlembord(PlakReden::anderVeld));
    EXPECT_NE(PlakBeslissing::plakken(), PlakBeslissing::naarKlembord(PlakReden::onbekendDoel));
}

// gtest creates a new fixture for each test, so each test starts with the clipboard holding
// vanGebruiker and no transaction open.
class KlembordTransactiesTest : public ::testing::Test {
  protected:
    GeheugenKlembord klembord;
    KlembordTransacties<GeheugenKlembord> tx;
    // The content has two items, so the restore checks prove that the image item comes back along
    // with the text.
    const KlembordInhoud vanGebruiker = inhoud("van de gebruiker", "plaatje");

    void SetUp() override { klembord.zet(vanGebruiker); }
};

TEST_F(KlembordTransactiesTest, EenPlakZetHetKlembordTerug) {
    EXPECT_FALSE(tx.isBezig());
    // Numbering starts at 1 for a new KlembordTransacties.
    int64_t n = tx.begin("gedicteerd", klembord);
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(tx.isBezig());
    EXPECT_EQ(klembord.tekst(), "gedicteerd");
    // onzeVersie holds the change counter as it stood right after our write, and rondAf compares
    // against it to see whether the user changed the clipboard in between.
    EXPECT_EQ(tx.onzeVersie(), klembord.wijzigingsteller());

    tx.rondAf(n, klembord);
    EXPECT_FALSE(tx.isBezig());
    // Once the transaction is finished, no version of ours is recorded any more.
    EXPECT_FALSE(tx.onzeVersie());
    EXPECT_EQ(klembord.momentopname(), vanGebruiker); // every item, not only the text
}

TEST_F(KlembordTransactiesTest, OverlappendePlakkenHerstellenHetOrigineel) {
    int64_t een = tx.begin("eerste", klembord);
    int64_t twee = tx.begin("tweede", klembord);
    // Overlapping begins get consecutive numbers.
    EXPECT_EQ(twee, een + 1);
    // The second begin must not save the first dictated text as "the user's" clipboard.
    EXPECT_EQ(tx.origineel(), vanGebruiker);
    EXPECT_EQ(klembord.tekst(), "tweede");

    // een is no longer the latest number, so this call changes neither the clipboard nor the busy
    // state.
    tx.rondAf(een, klembord); // a later paste has begun: nothing at all
    EXPECT_EQ(klembord.tekst(), "tweede");
    EXPECT_TRUE(tx.isBezig());

    tx.rondAf(twee, klembord);
    EXPECT_EQ(klembord.momentopname(), vanGebruiker);
    EXPECT_FALSE(tx.isBezig());
}

TEST_F(KlembordTransactiesTest, KopieVanDeGebruikerBlijftStaan) {
    int64_t n = tx.begin("gedicteerd", klembord);
    const KlembordInhoud nieuw = inhoud("net gekopieerd");
    // The user's copy moves the change counter past onzeVersie, so the following rondAf must leave
    // the clipboard as it is.
    klembord.zet(nieuw);

    // The transaction still ends even though nothing is restored.
    tx.rondAf(n, klembord);
    EXPECT_EQ(klembord.momentopname(), nieuw);
    EXPECT_FALSE(tx.isBezig());

    // The next paste saves the user's new clipboard, not the old one.
    int64_t m = tx.begin("nog een", klembord);
    EXPECT_EQ(tx.origineel(), nieuw);
    tx.rondAf(m, klembord);
    EXPECT_EQ(klembord.momentopname(), nieuw);
}

TEST_F(KlembordTransactiesTest, KopieTussenTweePlakkenWordtBewaard) {
    int64_t een = tx.begin("eerste", klembord);
    const KlembordInhoud nieuw = inhoud("tussendoor");
    klembord.zet(nieuw); // our text is gone, so the second begin saves afresh
    int64_t twee = tx.begin("tweede", klembord);
    // Because the clipboard no longer showed our version, the second begin saved nieuw instead of
    // keeping vanGebruiker.
    EXPECT_EQ(tx.origineel(), nieuw);
    tx.rondAf(een, klembord);
    tx.rondAf(twee, klembord);
    EXPECT_EQ(klembord.momentopname(), nieuw);
}

TEST_F(KlembordTransactiesTest, TweemaalAfrondenDoetDeTweedeKeerNiets) {
    int64_t n = tx.begin("gedicteerd", klembord);
    tx.rondAf(n, klembord);
    int64_t teller = klembord.wijzigingsteller();
    klembord.zet(inhoud("later"));
    // Repeating a finished number is ignored. The counter rises by exactly one, from the user's
    // zet alone, so this rondAf wrote nothing.
    tx.rondAf(n, klembord);
    EXPECT_EQ(klembord.tekst(), "later");
    EXPECT_EQ(klembord.wijzigingsteller(), teller + 1);
    EXPECT_FALSE(tx.isBezig());
    // laatste keeps the last number handed out, even after that transaction has finished.
    EXPECT_EQ(tx.laatste(), 1);
}

TEST_F(KlembordTransactiesTest, NummersLopenDoor) {
    // Numbers keep rising across finished transactions, and every round restores the user's
    // content.
    for (int64_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(tx.begin("x", klembord), i);
        tx.rondAf(i, klembord);
    }
    EXPECT_EQ(klembord.momentopname(), vanGebruiker);
}
