/*
 * Checks the onboarding rules as pure functions, with no screen involved: the fixed order and
 * numbering of the steps, how a stored step number and a stored state are read back, and the
 * yes/no decisions that depend on permissions, timing and the keyboard test. Each test feeds
 * literal inputs and compares them with expected outputs, so these tables fix the exact
 * boundaries. No state is shared between tests.
 */
#include "Telefoon/Onboarding.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using Stap = OnboardingStap;
namespace stap = zegwerk::onboardingStap;

TEST(Onboarding, Stappen) {
    struct Rij {
        Stap stap;
        std::optional<int64_t> nummer;
        std::optional<Stap> vorige, volgende;
        bool wacht;
    };
    // Row i describes the step whose raw value is i. Welkom has no previous step, and klaar has
    // neither a next step nor a number. Only toetsenbord, uitleg and eersteDictaat wait on the
    // keyboard.
    const std::vector<Rij> tabel{
        {Stap::welkom, 1, std::nullopt, Stap::microfoon, false},
        {Stap::microfoon, 2, Stap::welkom, Stap::toetsenbord, false},
        {Stap::toetsenbord, 3, Stap::microfoon, Stap::uitleg, true},
        {Stap::uitleg, 4, Stap::toetsenbord, Stap::eersteDictaat, true},
        {Stap::eersteDictaat, 5, Stap::uitleg, Stap::klaar, true},
        {Stap::klaar, std::nullopt, Stap::eersteDictaat, std::nullopt, false},
    };
    for (std::size_t i = 0; i < tabel.size(); ++i) {
        const Rij& r = tabel[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(alleOnboardingStappen[i], r.stap);
        EXPECT_EQ(stap::rauw(r.stap), static_cast<int64_t>(i));
        EXPECT_EQ(stap::uitRauw(static_cast<int64_t>(i)), r.stap);
        EXPECT_EQ(stap::nummer(r.stap), r.nummer);
        EXPECT_EQ(stap::vorige(r.stap), r.vorige);
        EXPECT_EQ(stap::volgende(r.stap), r.volgende);
        EXPECT_EQ(stap::wachtOpToetsenbord(r.stap), r.wacht);
        // Every other step orders below klaar, so comparing against klaar tells whether onboarding
        // has finished.
        if (r.stap != Stap::klaar) {
            EXPECT_LT(r.stap, Stap::klaar);
        }
    }
    // Raw values outside 0 to 5 give no step.
    EXPECT_EQ(stap::uitRauw(6), std::nullopt);
    EXPECT_EQ(stap::uitRauw(-1), std::nullopt);
    // Only the five numbered steps are counted; klaar is not one of them.
    EXPECT_EQ(stap::totaal, 5);
    EXPECT_EQ(stap::geteld.size(), 5u);
    EXPECT_EQ(stap::geteld.back(), Stap::eersteDictaat);
}

TEST(Onboarding, BewaardeStapEnToestand) {
    // Stored 0 to 4 give their own step, while 5 and 6 both give klaar. The values 7, -1 and
    // INT64_MIN fall back to welkom.
    const std::vector<std::pair<int64_t, Stap>> tabel{
        {0, Stap::welkom}, {4, Stap::eersteDictaat}, {5, Stap::klaar},         {6, Stap::klaar},
        {7, Stap::welkom}, {-1, Stap::welkom},       {INT64_MIN, Stap::welkom}};
    for (const auto& [n, s] : tabel)
        EXPECT_EQ(Onboarding::bewaardeStap(n), s) << n;

    for (auto t : alleOnboardingToestanden)
        EXPECT_EQ(uitRauw<OnboardingToestand>(rauw(t)), t);
    EXPECT_EQ(uitRauw<OnboardingToestand>("Klaar"), std::nullopt);

    using T = OnboardingToestand;
    // With nothing stored, onboarding shows only when the second argument is false. A stored bezig
    // always shows, and overgeslagen or klaar never shows.
    EXPECT_TRUE(Onboarding::moetTonen(std::nullopt, false));
    EXPECT_FALSE(Onboarding::moetTonen(std::nullopt, true));
    EXPECT_TRUE(Onboarding::moetTonen(T::bezig, true));
    for (bool bestaand : {false, true}) {
        EXPECT_FALSE(Onboarding::moetTonen(T::overgeslagen, bestaand));
        EXPECT_FALSE(Onboarding::moetTonen(T::klaar, bestaand));
    }
    // Of these cases, the settings visit is remembered only while onboarding is bezig at the
    // toetsenbord step.
    EXPECT_TRUE(Onboarding::bewaarInstellingenBezoek(T::bezig, Stap::toetsenbord));
    EXPECT_FALSE(Onboarding::bewaarInstellingenBezoek(T::bezig, Stap::uitleg));
    EXPECT_FALSE(Onboarding::bewaarInstellingenBezoek(T::klaar, Stap::toetsenbord));
}

TEST(Onboarding, Tijden) {
    const Datum t0 = Datum::vanSeconden(1'800'000'000);
    EXPECT_EQ(Onboarding::autoVerderNa, 1.5);
    // The dictation hint appears from 10 seconds after t0, with the boundary included (9.9 no,
    // 10.0 yes). Either flag being set suppresses it, even at 60 seconds.
    EXPECT_FALSE(Onboarding::toonDictaatHulp(t0, t0.plus(9.9), false, false));
    EXPECT_TRUE(Onboarding::toonDictaatHulp(t0, t0.plus(10.0), false, false));
    EXPECT_FALSE(Onboarding::toonDictaatHulp(t0, t0.plus(60), true, false));
    EXPECT_FALSE(Onboarding::toonDictaatHulp(t0, t0.plus(60), false, true));

    // Strictly more than one second is needed, so 1.0 gives false and 1.001 gives true. Without a
    // start time the answer is false.
    EXPECT_FALSE(Onboarding::geopendInEigenApp(t0, t0.plus(1.0)));
    EXPECT_TRUE(Onboarding::geopendInEigenApp(t0, t0.plus(1.001)));
    EXPECT_FALSE(Onboarding::geopendInEigenApp(std::nullopt, t0.plus(5)));
}

TEST(Onboarding, Beslissingen) {
    // Auto-advance happens only when the first flag is set and both others are clear.
    EXPECT_TRUE(Onboarding::gaatVanzelfVerder(true, false, false));
    EXPECT_FALSE(Onboarding::gaatVanzelfVerder(true, true, false));
    EXPECT_FALSE(Onboarding::gaatVanzelfVerder(true, false, true));
    EXPECT_FALSE(Onboarding::gaatVanzelfVerder(false, false, false));

    // Returns the first missing step in order microfoon, toetsenbord, uitleg, judged from the
    // three flags, or nothing when all three are set.
    EXPECT_EQ(Onboarding::ontbrekendeStap(false, false, false), Stap::microfoon);
    EXPECT_EQ(Onboarding::ontbrekendeStap(true, false, true), Stap::toetsenbord);
    EXPECT_EQ(Onboarding::ontbrekendeStap(true, true, false), Stap::uitleg);
    EXPECT_EQ(Onboarding::ontbrekendeStap(true, true, true), std::nullopt);

    // microfoon, toestemming nodig, offline, spraak
    EXPECT_FALSE(Onboarding::toegangKlaar(true, false, true, false));
    // Ready requires the microphone with no permission still needed. When offline is set, spraak
    // must be set as well.
    EXPECT_TRUE(Onboarding::toegangKlaar(true, false, false, false));
    EXPECT_TRUE(Onboarding::toegangKlaar(true, false, true, true));
    EXPECT_FALSE(Onboarding::toegangKlaar(false, false, false, true));
    EXPECT_FALSE(Onboarding::toegangKlaar(true, true, false, true));

    EXPECT_TRUE(Onboarding::toonToestemmingNaSluiten(true, false));
    EXPECT_FALSE(Onboarding::toonToestemmingNaSluiten(true, true));
    EXPECT_FALSE(Onboarding::toonToestemmingNaSluiten(false, false));
}

TEST(Onboarding, ToetsenbordTest) {
    // Blank text never passes. " Hallo\n" passes with counts 2 and 3, whereas equal counts or a
    // first count above the second fail.
    EXPECT_FALSE(ToetsenbordTest::geslaagd("Hallo", 2, 2));
    EXPECT_FALSE(ToetsenbordTest::geslaagd("Hallo", 3, 2));
    EXPECT_FALSE(ToetsenbordTest::geslaagd("  \n", 2, 3));
    EXPECT_TRUE(ToetsenbordTest::geslaagd(" Hallo\n", 2, 3));
}
