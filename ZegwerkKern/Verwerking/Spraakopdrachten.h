// Editing commands spoken inside a dictation: punctuation words, new lines and paragraphs, quotation
// marks, bulleted lists and taking back the last sentence. A phrase only acts where its surroundings
// mark it as a command; elsewhere it stays as ordinary words ("een punt van discussie").
#pragma once

#include "Opslag/Stijlen.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk {

// Punctuation and quotation characters trimmed from a word to form its comparison form.
inline constexpr std::array<char32_t, 18> kernTekens{
    U'.',      U',',      U';',      U':',      U'!', U'?', U'"', U'\'', U'\u201C',
    U'\u201D', U'\u201E', U'\u2018', U'\u2019', U'(', U')', U'[', U']',  U'\u2026'};
bool isKernTeken(char32_t c);
// The word without `kernTekens` at either end.
std::string_view zonderKernTekens(std::string_view woord);

namespace Spraakopdrachten {

struct Token {
    std::string origineel; // "\n" for the line-break token
    std::string kern;      // trimmed of kernTekens and lower-cased; empty for the line-break token
    bool isRegeleinde = false;
    friend bool operator==(const Token&, const Token&) = default;
};

// What a phrase does; `leesteken` carries its punctuation mark.
struct Bewerking {
    enum class Soort {
        regel,
        alinea,
        aanhalingOpen,
        aanhalingSluit,
        schrapZin,
        opsomming,
        eindeOpsomming,
        leesteken
    };
    Soort soort = Soort::regel;
    std::string teken;

    static Bewerking leesteken(std::string teken) { return {Soort::leesteken, std::move(teken)}; }
    friend bool operator==(const Bewerking&, const Bewerking&) = default;
};

struct Frase {
    std::vector<std::string_view> woorden;
    Bewerking bewerking;
};
// The phrases, tried from the top at each position.
const std::vector<Frase>& frasen();

struct Omgeving {
    bool naLeesteken =
        true; // the last token ended in . , ; : ! ? or the last step was a command or a line break
    bool zinsbegin = true; // the next word begins a sentence
    bool eersteToken = false;
    bool inLijst = false;
};

struct Opdracht {
    Bewerking bewerking;
    std::size_t lengte = 0; // tokens covered by the phrase
};

// The chain carries out spoken commands only when this holds.
bool isActief(bool instelling, Stijl stijl);

// The transcript with its spoken commands carried out. Never fails; a transcript without any command word
// comes back byte for byte.
std::string pasToe(std::string_view transcript);

std::vector<Token> maakTokens(std::string_view transcript);
std::optional<Opdracht> zoekOpdracht(const std::vector<Token>& tokens, std::size_t i,
                                     const std::optional<std::string>& vorigWoord, const Omgeving& omgeving);
// `laatste` is the original text of the phrase's last token, `volgend` the token after the phrase.
bool isOpdracht(const Bewerking& b, std::string_view laatste, const Token* volgend,
                const std::optional<std::string>& vorigWoord, const Omgeving& omgeving);
bool isGetalwoord(const std::optional<std::string_view>& s);
bool begintMetHoofdletter(std::string_view s);

} // namespace Spraakopdrachten
} // namespace zegwerk
