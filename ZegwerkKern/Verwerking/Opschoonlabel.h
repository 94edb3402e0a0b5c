// A few words on what a clean-up changed, computed from the raw and the cleaned text alone: hesitation
// sounds removed, a spoken self-correction with "nee", or simply that the text was tidied.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk {

class Opschoonlabel {
  public:
    enum class Soort { ehWeggehaald, zelfcorrectie, opgeschoond };

    static Opschoonlabel ehWeggehaald(int aantal) {
        return Opschoonlabel(Soort::ehWeggehaald, aantal, {}, {});
    }
    static Opschoonlabel zelfcorrectie(std::string oud, std::string nieuw) {
        return Opschoonlabel(Soort::zelfcorrectie, 0, std::move(oud), std::move(nieuw));
    }
    static Opschoonlabel opgeschoond() { return Opschoonlabel(Soort::opgeschoond, 0, {}, {}); }

    Soort soort() const { return soort_; }
    int aantal() const { return aantal_; }              // ehWeggehaald
    const std::string& oud() const { return oud_; }     // zelfcorrectie: what the speaker corrected
    const std::string& nieuw() const { return nieuw_; } // zelfcorrectie: what replaced it

    static std::vector<Opschoonlabel> bepaal(std::string_view ruw, std::string_view schoon);

    // Case and payload; the strings by canonical equivalence.
    friend bool operator==(const Opschoonlabel& a, const Opschoonlabel& b);

  private:
    Opschoonlabel(Soort s, int aantal, std::string oud, std::string nieuw)
        : soort_(s), aantal_(aantal), oud_(std::move(oud)), nieuw_(std::move(nieuw)) {}

    Soort soort_;
    int aantal_;
    std::string oud_;
    std::string nieuw_;
};

} // namespace zegwerk

template <> struct std::hash<zegwerk::Opschoonlabel> {
    std::size_t operator()(const zegwerk::Opschoonlabel& l) const noexcept;
};
