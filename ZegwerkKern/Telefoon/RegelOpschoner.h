// A cleaner by fixed rules, without a language model: the short-dictation tidy, filler-only transcripts
// dropped, a word said twice collapsed, and (except for the literal style) capitals at sentence starts
// and a closing period. Never fails.
#pragma once

#include "Verwerking/Opschoner.h"

#include <string>
#include <string_view>
#include <vector>

namespace zegwerk {

class RegelOpschoner : public Opschoner {
  public:
    Opschoonniveau niveau() const override { return Opschoonniveau::licht; }
    std::shared_ptr<const Opschoner> opNiveau(Opschoonniveau) const override { return nullptr; }

    std::string schoonOp(const std::string& tekst, const std::vector<std::string>& woorden, Stijl stijl,
                         bool spraakopdrachten, std::stop_token stop) const override;
    OpschoonAntwoord schoonOpMetDetails(const std::string& tekst, const std::vector<std::string>& woorden,
                                        Stijl stijl, bool spraakopdrachten,
                                        std::stop_token stop) const override;

    static std::string opschonen(std::string_view tekst, const std::vector<std::string>& woorden,
                                 Stijl stijl);
};

} // namespace zegwerk
