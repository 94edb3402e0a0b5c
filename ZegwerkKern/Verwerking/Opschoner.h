// The interface every cleaner offers, the detailed answer of a clean-up, and the checks that decide
// whether a cleaned text may be used.
#pragma once

#include "Opslag/Instellingen.h"
#include "Opslag/Stijlen.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk {

struct OpschoonAntwoord {
    std::string tekst;
    std::optional<std::string> verwerking; // the service tier the service reported
    std::optional<double> dienstTijd;      // seconds the service says it spent

    friend bool operator==(const OpschoonAntwoord&, const OpschoonAntwoord&) = default;
};

// A cleaner. It keeps no mutable state; a failing one throws HerkenningsFout (or whatever its own
// layers throw). The blocking calls may end early when `stop` is requested.
class Opschoner {
  public:
    virtual ~Opschoner() = default;

    virtual Opschoonniveau niveau() const { return Opschoonniveau::licht; }
    // The same cleaner at another level; none for a cleaner without levels.
    virtual std::shared_ptr<const Opschoner> opNiveau(Opschoonniveau) const { return nullptr; }

    virtual std::string schoonOp(const std::string& tekst, const std::vector<std::string>& woorden,
                                 Stijl stijl, bool spraakopdrachten, std::stop_token stop) const = 0;

    // Cleaners that get no details from their service answer with the plain text.
    virtual OpschoonAntwoord schoonOpMetDetails(const std::string& tekst,
                                                const std::vector<std::string>& woorden, Stijl stijl,
                                                bool spraakopdrachten, std::stop_token stop) const {
        return {schoonOp(tekst, woorden, stijl, spraakopdrachten, stop), std::nullopt, std::nullopt};
    }

    // Spoken commands count as on exactly when the style is not `letterlijk`.
    std::string schoonOp(const std::string& tekst, const std::vector<std::string>& woorden, Stijl stijl,
                         std::stop_token stop) const {
        return schoonOp(tekst, woorden, stijl, stijl != Stijl::letterlijk, stop);
    }
};

namespace Opschoning {

// Whether a cleaned text may be used: not empty, and at most 1.3 times the raw text's characters plus 30.
bool isVeilig(std::string_view ruw, std::string_view schoon);
// Whether the cleaned text has fewer number-like words than the raw text.
bool verliestGetallen(std::string_view ruw, std::string_view schoon);
// The token limit of a clean-up request: twice the acceptance bound of the text.
int64_t maximumTokens(std::string_view tekst);
// Removes the transcript tags and trims the ends.
std::string ontdaan(std::string_view tekst);

// The parts of the number count, for the checks above and their tests.
std::size_t getallenTelling(std::string_view tekst);
bool isGetal(std::size_t i, const std::vector<std::string_view>& tokens);

} // namespace Opschoning

} // namespace zegwerk
