// Learning word-list pairs from the user's edits: one recorded insertion of dictated text, and the
// decision, a little later, whether the text around the cursor shows a correction worth proposing.
#pragma once

#include "Basis/Rauw.h"
#include "Basis/Tijd.h"
#include "Basis/Uuid.h"
#include "Opslag/TelefoonWaarden.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk {

namespace Verbeteringen {
// The corrections between an earlier and a later text, in reading order.
std::vector<Verbetering> gevonden(std::string_view voor, std::string_view na,
                                  const std::vector<std::string>& woorden);
} // namespace Verbeteringen

class ToetsenbordLeren {
  public:
    enum class Uitkomst {
        kaart,
        verlopen,
        middenInWoord,
        cursorVooraan,
        geenVerbetering,
        teVeelVerbeteringen,
        teWeinigGelijk,
        onverklaard,
        afgewezen
    };
    struct Beoordeling {
        std::optional<Verbetering> verbetering; // only with `kaart`
        Uitkomst uitkomst;
        friend bool operator==(const Beoordeling&, const Beoordeling&) = default;
    };
    using Context = std::optional<std::string_view>;

    static constexpr double levensduur = 180.0; // seconds
    static constexpr std::size_t maximumTekens = 2048;
    static constexpr std::size_t maximumWoorden = 80;

    // None without a field, for an empty text, or one over the limits.
    static std::optional<ToetsenbordLeren> maak(std::string ingevoegd, std::optional<Uuid> veld, Datum nu);

    const std::string& ingevoegd() const { return ingevoegd_; }
    const Uuid& veld() const { return veld_; }
    Datum tijd() const { return tijd_; }

    bool geldig(std::optional<Uuid> veld, Datum nu) const;
    static std::string sleutel(const Verbetering& verbetering);
    static std::string contextStuk(Context tekst, int64_t aantalWoorden);
    static std::string contextBegin(Context tekst, int64_t aantalWoorden);

    Beoordeling beoordeel(Context contextVoor, Context contextNa, std::optional<Uuid> veld,
                          const std::vector<std::string>& woorden, const std::set<std::string>& afgewezen,
                          Datum nu) const;
    std::optional<Verbetering> voorstel(Context contextVoor, Context contextNa, std::optional<Uuid> veld,
                                        const std::vector<std::string>& woorden,
                                        const std::set<std::string>& afgewezen, Datum nu) const;

    // Whether two texts differ by at most a third of their letters.
    static bool lijktOp(std::string_view a, std::string_view b);

    friend bool operator==(const ToetsenbordLeren&, const ToetsenbordLeren&) = default;

  private:
    ToetsenbordLeren(std::string ingevoegd, Uuid veld, Datum tijd)
        : ingevoegd_(std::move(ingevoegd)), veld_(veld), tijd_(tijd) {}

    std::string ingevoegd_;
    Uuid veld_;
    Datum tijd_;
};

inline constexpr std::array<ToetsenbordLeren::Uitkomst, 9> alleLeerUitkomsten{
    ToetsenbordLeren::Uitkomst::kaart,           ToetsenbordLeren::Uitkomst::verlopen,
    ToetsenbordLeren::Uitkomst::middenInWoord,   ToetsenbordLeren::Uitkomst::cursorVooraan,
    ToetsenbordLeren::Uitkomst::geenVerbetering, ToetsenbordLeren::Uitkomst::teVeelVerbeteringen,
    ToetsenbordLeren::Uitkomst::teWeinigGelijk,  ToetsenbordLeren::Uitkomst::onverklaard,
    ToetsenbordLeren::Uitkomst::afgewezen};
std::string_view rauw(ToetsenbordLeren::Uitkomst u);
template <> std::optional<ToetsenbordLeren::Uitkomst> uitRauw<ToetsenbordLeren::Uitkomst>(std::string_view r);

} // namespace zegwerk
