// Where a dictation is to be pasted, and whether it still may be: the target captured when the
// dictation began is compared with the one that has focus now.
#pragma once

#include "Basis/Tekst.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>

namespace zegwerk {

// Why the text goes to the clipboard instead of being pasted.
enum class PlakReden { onbekendDoel, andereApp, anderVeld };

class PlakBeslissing {
  public:
    static PlakBeslissing plakken() { return PlakBeslissing(std::nullopt); }
    static PlakBeslissing naarKlembord(PlakReden r) { return PlakBeslissing(r); }

    bool isPlakken() const { return !reden_; }
    // The reason when the text goes to the clipboard; none for a paste.
    std::optional<PlakReden> reden() const { return reden_; }

    friend bool operator==(const PlakBeslissing&, const PlakBeslissing&) = default;

  private:
    explicit PlakBeslissing(std::optional<PlakReden> r) : reden_(r) {}
    std::optional<PlakReden> reden_;
};

// `Veld` is whatever identifies the focused field on a platform; it only needs equality.
template <std::equality_comparable Veld> struct PlakDoel {
    using Reden = PlakReden;
    using Beslissing = PlakBeslissing;

    int32_t procesId = 0;
    std::optional<std::string> bundleId;
    std::optional<Veld> veld;

    friend bool operator==(const PlakDoel& a, const PlakDoel& b) {
        return a.procesId == b.procesId && zelfdeBundel(a.bundleId, b.bundleId) && a.veld == b.veld;
    }

    static Beslissing beslis(const std::optional<PlakDoel>& start, const std::optional<PlakDoel>& nu) {
        if (!start || !nu) return Beslissing::naarKlembord(Reden::onbekendDoel);
        if (start->procesId != nu->procesId) return Beslissing::naarKlembord(Reden::andereApp);
        if (!zelfdeBundel(start->bundleId, nu->bundleId)) return Beslissing::naarKlembord(Reden::andereApp);
        // Without a field at the start there is nothing more to compare.
        if (!start->veld) return Beslissing::plakken();
        if (!nu->veld || !(*nu->veld == *start->veld)) return Beslissing::naarKlembord(Reden::anderVeld);
        return Beslissing::plakken();
    }

  private:
    static bool zelfdeBundel(const std::optional<std::string>& a, const std::optional<std::string>& b) {
        if (a.has_value() != b.has_value()) return false;
        return !a || tekst::gelijk(*a, *b);
    }
};

} // namespace zegwerk
