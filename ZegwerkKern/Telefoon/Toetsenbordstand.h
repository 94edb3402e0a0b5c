// The typing view's small state: the shift key with its double tap, automatic capitals, accent
// variants, the letter and digit layers, and which view shows. Values only; the time comes in.
#pragma once

#include "Basis/Rauw.h"
#include "Basis/Tijd.h"
#include "Opslag/TelefoonWaarden.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk {

enum class HoofdletterSoort { geen, woorden, zinnen, alles };

class Hoofdletters {
  public:
    enum class Stand { uit, eenmalig, vast };
    // Seconds; the bound itself still counts as a double tap.
    static constexpr double dubbeltikInterval = 0.35;

    explicit Hoofdletters(Stand stand = Stand::uit) : stand_(stand) {}

    Stand stand() const { return stand_; }
    bool isHoofdletter() const { return stand_ != Stand::uit; }

    void tikShift(Datum op);
    void naLetter();
    void pasAutomatischToe(std::optional<std::string_view> context, HoofdletterSoort soort);
    static bool automatischNodig(std::optional<std::string_view> context, HoofdletterSoort soort);
    std::string pasToe(std::string_view toets) const;

    friend bool operator==(const Hoofdletters&, const Hoofdletters&) = default;

  private:
    Stand stand_;
    std::optional<Datum> vorigeTik_;
};

namespace Accenten {
// The accented variants of a base letter, upper case for an upper-case letter; empty for any other text.
std::vector<std::string> varianten(std::string_view letter);
} // namespace Accenten

enum class TypLaagSoort { letters, cijfers };
inline constexpr std::array<TypLaagSoort, 2> alleTypLagen{TypLaagSoort::letters, TypLaagSoort::cijfers};
std::string_view rauw(TypLaagSoort l);
template <> std::optional<TypLaagSoort> uitRauw<TypLaagSoort>(std::string_view r);

enum class ToetsenbordWeergave { dicteren, typen };
inline constexpr std::array<ToetsenbordWeergave, 2> alleToetsenbordWeergaven{ToetsenbordWeergave::dicteren,
                                                                             ToetsenbordWeergave::typen};
std::string_view rauw(ToetsenbordWeergave w);
template <> std::optional<ToetsenbordWeergave> uitRauw<ToetsenbordWeergave>(std::string_view r);

enum class AbcActie { volgendToetsenbord, typlaag };
namespace abcActie {
AbcActie bepaal(std::optional<AbcKnop> instelling);
} // namespace abcActie

class ToetsenbordModus {
  public:
    ToetsenbordWeergave weergave() const { return weergave_; }
    TypLaagSoort laag() const { return laag_; }

    AbcActie tikABC(std::optional<AbcKnop> instelling);
    void wisselLaag();
    void naarDicteren();
    void nieuwVeld(bool cijferVeld);

    friend bool operator==(const ToetsenbordModus&, const ToetsenbordModus&) = default;

  private:
    ToetsenbordWeergave weergave_ = ToetsenbordWeergave::dicteren;
    TypLaagSoort laag_ = TypLaagSoort::letters;
    ToetsenbordWeergave gekozen_ = ToetsenbordWeergave::dicteren; // restored after a number field
    bool inCijferVeld_ = false;
};

} // namespace zegwerk
