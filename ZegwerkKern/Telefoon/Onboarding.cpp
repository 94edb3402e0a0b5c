/*
 * Turns the first-run rules into plain functions over stored values and times the app passes in.
 * Step arithmetic relies on `OnboardingStap` having consecutive raw values 0 to 5, so moving
 * between steps is just adding or subtracting one and checking the range again. The stored state
 * round-trips through strings via `alleOnboardingToestanden`.
 */
#include "Telefoon/Onboarding.h"

#include "Basis/Tekst.h"

namespace zegwerk {

namespace onboardingStap {

std::optional<OnboardingStap> uitRauw(int64_t r) {
    // Only 0 through rauw(klaar), which is 5, map to a step.
    if (r < 0 || r > rauw(OnboardingStap::klaar)) return std::nullopt;
    return static_cast<OnboardingStap>(r);
}

std::optional<int64_t> nummer(OnboardingStap s) {
    if (s == OnboardingStap::klaar) return std::nullopt;
    // For example, uitleg (raw 3) is step 4 of `totaal` 5.
    return rauw(s) + 1;
}

std::optional<OnboardingStap> volgende(OnboardingStap s) {
    // For klaar, raw 6 fails the range check in `uitRauw`, so there is no next step.
    return uitRauw(rauw(s) + 1);
}

std::optional<OnboardingStap> vorige(OnboardingStap s) {
    // For welkom, raw -1 fails the range check in `uitRauw`, so there is no previous step.
    return uitRauw(rauw(s) - 1);
}

bool wachtOpToetsenbord(OnboardingStap s) {
    return s == OnboardingStap::toetsenbord || s == OnboardingStap::uitleg ||
           s == OnboardingStap::eersteDictaat;
}

} // namespace onboardingStap

std::string_view rauw(OnboardingToestand t) {
    switch (t) {
    case OnboardingToestand::bezig:
        return "bezig";
    case OnboardingToestand::overgeslagen:
        return "overgeslagen";
    case OnboardingToestand::klaar:
        return "klaar";
    }
    // Reached only for a value outside the enum; it yields an empty view.
    return {};
}

template <> std::optional<OnboardingToestand> uitRauw<OnboardingToestand>(std::string_view r) {
    return zoekRauw(alleOnboardingToestanden, r);
}

namespace Onboarding {

bool bewaarInstellingenBezoek(OnboardingToestand toestand, OnboardingStap stap) {
    return toestand == OnboardingToestand::bezig && stap == OnboardingStap::toetsenbord;
}

OnboardingStap bewaardeStap(int64_t opgeslagen) {
    // Stored 6 and stored 5 both resume at klaar; values such as -1 or 7 restart at welkom.
    if (opgeslagen == 6) return OnboardingStap::klaar;
    return onboardingStap::uitRauw(opgeslagen).value_or(OnboardingStap::welkom);
}

bool moetTonen(std::optional<OnboardingToestand> opgeslagen, bool bestaandeGebruiker) {
    // With nothing stored, only new users see onboarding.
    if (!opgeslagen) return !bestaandeGebruiker;
    return *opgeslagen == OnboardingToestand::bezig;
}

bool gaatVanzelfVerder(bool toetsenbordGezien, bool alGezienBijStart, bool voiceOver) {
    return toetsenbordGezien && !alGezienBijStart && !voiceOver;
}

bool toonDictaatHulp(Datum sinds, Datum nu, bool bezig, bool geslaagd) {
    if (bezig || geslaagd) return false;
    return nu.secondenSinds(sinds) >= hulpNa;
}

bool geopendInEigenApp(std::optional<Datum> actiefSinds, Datum nu) {
    return actiefSinds && nu.secondenSinds(*actiefSinds) > 1.0;
}

std::optional<OnboardingStap> ontbrekendeStap(bool microfoonAan, bool toetsenbordGezien, bool eersteDictaat) {
    // Checks run in order and the first gap wins: with the microphone off and the keyboard unseen,
    // the result is microfoon.
    if (!microfoonAan) return OnboardingStap::microfoon;
    if (!toetsenbordGezien) return OnboardingStap::toetsenbord;
    if (!eersteDictaat) return OnboardingStap::uitleg;
    return std::nullopt;
}

bool toegangKlaar(bool microfoonToegestaan, bool toestemmingNodig, bool offline, bool spraakToegestaan) {
    // When offline, speech permission is also required.
    return microfoonToegestaan && !toestemmingNodig && (!offline || spraakToegestaan);
}

bool toonToestemmingNaSluiten(bool toestemmingNodig, bool vraagBeantwoord) {
    return toestemmingNodig && !vraagBeantwoord;
}

} // namespace Onboarding

namespace ToetsenbordTest {

bool geslaagd(std::string_view veldTekst, int64_t resultatenBijStart, int64_t resultatenNu) {
    return resultatenNu > resultatenBijStart && !tekst::trimWitEnRegels(veldTekst).empty();
}

} // namespace ToetsenbordTest

} // namespace zegwerk
