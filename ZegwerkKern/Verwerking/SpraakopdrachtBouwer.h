// The text builder behind the spoken commands: it receives the words that are not commands and the
// commands that are carried out, in order, and renders the result. Made empty for each transcript.
#pragma once

#include "Verwerking/Spraakopdrachten.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk::Spraakopdrachten {

// Shared with the walk over the transcript.
bool isSluitTeken(char32_t c);               // closing quote or bracket
bool isTussenwerpsel(std::string_view kern); // "nee", "oh", "ja", ...
bool isZinseinde(std::string_view tekst);    // ends in . ? ! once closing quotes and brackets are trimmed
std::string kernVan(std::string_view woord); // trimmed of kernTekens and lower-cased

class Bouwer {
  public:
    struct Stuk {
        enum class Soort { woord, lijstregel, regel, alinea };
        Soort soort = Soort::woord;
        std::string tekst;         // the word or the list item
        bool uitgesproken = false; // a spoken mark was attached to the word
        friend bool operator==(const Stuk&, const Stuk&) = default;
    };

    struct Vorige {
        std::optional<std::string> woord;
        bool inLijst = false;
    };

    Vorige vorigWoord() const;
    void voegToe(std::string_view origineel, bool isRegeleinde);
    void voerUit(const Bewerking& b);
    // Closes an open list and renders the pieces.
    std::string bouwTekst();

    const std::vector<Stuk>& stukken() const { return stukken_; }

  private:
    void voerUitInLijst(const Bewerking& b);
    void rondPuntAf();
    void haalKommaWeg();
    void sluitLijst();
    void schrapLaatsteZin();
    static std::string metHoofdletter(std::string_view t);

    std::vector<Stuk> stukken_;
    bool hoofdletter_ = false;
    std::string voorvoegsel_;
    std::optional<std::vector<std::string>> lijst_;
    std::vector<std::string> huidigPunt_;
};

} // namespace zegwerk::Spraakopdrachten
