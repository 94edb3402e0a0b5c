// The phone app's first-run sequence: its steps, its stored state, and the timing and decision rules its
// screens apply. The app measures the times and passes them in.
#pragma once

#include "Basis/Rauw.h"
#include "Basis/Tijd.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zegwerk {

enum class OnboardingStap : int64_t { welkom = 0, microfoon, toetsenbord, uitleg, eersteDictaat, klaar };
inline constexpr std::array<OnboardingStap, 6> alleOnboardingStappen{
    OnboardingStap::welkom, OnboardingStap::microfoon,     OnboardingStap::toetsenbord,
    OnboardingStap::uitleg, OnboardingStap::eersteDictaat, OnboardingStap::klaar};

namespace onboardingStap {
inline constexpr std::array<OnboardingStap, 5> geteld{OnboardingStap::welkom, OnboardingStap::microfoon,
                                                      OnboardingStap::toetsenbord, OnboardingStap::uitleg,
                                                      OnboardingStap::eersteDictaat};
inline constexpr int64_t totaal = 5;

inline constexpr int64_t rauw(OnboardingStap s) {
    return static_cast<int64_t>(s);
}
std::optional<OnboardingStap> uitRauw(int64_t r);
// Place in the counted sequence, from 1; none for `klaar`.
std::optional<int64_t> nummer(OnboardingStap s);
std::optional<OnboardingStap> volgende(OnboardingStap s);
std::optional<OnboardingStap> vorige(OnboardingStap s);
bool wachtOpToetsenbord(OnboardingStap s);
} // namespace onboardingStap

enum class OnboardingToestand { bezig, overgeslagen, klaar };
inline constexpr std::array<OnboardingToestand, 3> alleOnboardingToestanden{
    OnboardingToestand::bezig, OnboardingToestand::overgeslagen, OnboardingToestand::klaar};
std::string_view rauw(OnboardingToestand t);
template <> std::optional<OnboardingToestand> uitRauw<OnboardingToestand>(std::string_view r);

namespace Onboarding {

inline constexpr double autoVerderNa = 1.5; // seconds
inline constexpr double hulpNa = 10.0;      // seconds

bool bewaarInstellingenBezoek(OnboardingToestand toestand, OnboardingStap stap);
// The step to resume at: 0...5 as stored, 6 finished, anything else from the start.
OnboardingStap bewaardeStap(int64_t opgeslagen);
bool moetTonen(std::optional<OnboardingToestand> opgeslagen, bool bestaandeGebruiker);
bool gaatVanzelfVerder(bool toetsenbordGezien, bool alGezienBijStart, bool voiceOver);
bool toonDictaatHulp(Datum sinds, Datum nu, bool bezig, bool geslaagd);
bool geopendInEigenApp(std::optional<Datum> actiefSinds, Datum nu);
std::optional<OnboardingStap> ontbrekendeStap(bool microfoonAan, bool toetsenbordGezien, bool eersteDictaat);
bool toegangKlaar(bool microfoonToegestaan, bool toestemmingNodig, bool offline, bool spraakToegestaan);
bool toonToestemmingNaSluiten(bool toestemmingNodig, bool vraagBeantwoord);

} // namespace Onboarding

namespace ToetsenbordTest {
// A dictation arrived during the test and the field holds more than white space.
bool geslaagd(std::string_view veldTekst, int64_t resultatenBijStart, int64_t resultatenNu);
} // namespace ToetsenbordTest

} // namespace zegwerk
