// Terms to propose for the user's word list: names and technical terms that keep coming back in the
// dictations of a run, and terms that the clean-up wrote differently from the raw transcript.
#pragma once

#include "Basis/Tekst.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zegwerk {

class WoordSuggesties {
  public:
    // A counted term is suggested from its third dictation on; at most five suggestions.
    static constexpr int64_t drempel = 3;
    static constexpr std::size_t maximum = 5;

    struct Woord {
        std::string woord;     // trimmed
        bool zinBegin = false; // starts a sentence or a line
        friend bool operator==(const Woord&, const Woord&) = default;
    };

    // Per candidate term as written, the number of dictations whose final text held it.
    std::map<std::string, int64_t, tekst::CanoniekeVolgorde> tellingen;
    // Dismissed terms, lower-cased.
    std::set<std::string, tekst::CanoniekeVolgorde> genegeerd;

    // Counts one dictation and returns the current suggestions, in order of preference.
    std::vector<std::string> verwerk(const std::string& ruw, const std::string& schoon,
                                     const std::vector<std::string>& woorden);
    void negeer(const std::string& term);

    // The candidate terms of a text, in text order, repeats kept.
    static std::vector<std::string> namen(const std::string& tekst);
    // The candidate terms of the final text that do not occur in the raw transcript.
    static std::vector<std::string> veranderdeTermen(const std::string& ruw, const std::string& schoon);

    static const std::set<std::string, tekst::CanoniekeVolgorde>& stopwoorden();
    static std::vector<Woord> tokens(const std::string& tekst);
};

} // namespace zegwerk
