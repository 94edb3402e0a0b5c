// Making a long dictation shorter, or putting a one-line summary above it, with one request to the chat
// model that also cleans dictations.
#pragma once

#include "Basis/Rauw.h"
#include "Opslag/Berichten.h"
#include "Opslag/Instellingen.h"
#include "Opslag/Sleutelkluis.h"
#include "Opslag/Stijlen.h"
#include "Verwerking/ChatOpschoner.h"
#include "Verwerking/HTTPTransport.h"

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace zegwerk {

enum class LangDictaatVariant { korter, kortGezegd };
inline constexpr std::array<LangDictaatVariant, 2> alleLangDictaatVarianten{LangDictaatVariant::korter,
                                                                            LangDictaatVariant::kortGezegd};
std::string_view rauw(LangDictaatVariant v);
template <> std::optional<LangDictaatVariant> uitRauw<LangDictaatVariant>(std::string_view r);

namespace langDictaatVariant {
// The keyboard command that asks for a variant, and back; none for the other commands.
Opdracht::Soort opdrachtSoort(LangDictaatVariant v);
std::optional<LangDictaatVariant> vanOpdracht(Opdracht::Soort s);
} // namespace langDictaatVariant

// The model answered, but not with a text that can be used.
class InkortFout : public std::exception {
  public:
    enum class Geval { nietBruikbaar };
    static InkortFout nietBruikbaar() { return InkortFout(Geval::nietBruikbaar); }
    Geval geval() const { return geval_; }
    const char* what() const noexcept override { return "niet-bruikbaar"; }
    friend bool operator==(const InkortFout& a, const InkortFout& b) { return a.geval_ == b.geval_; }

  private:
    explicit InkortFout(Geval g) : geval_(g) {}
    Geval geval_;
};

namespace Inkortprompt {
const std::string& regels();
const std::string& korter();
const std::string& kortGezegd();
// The tone line of a style; none for `neutraal` and `letterlijk`.
std::optional<std::string> toonRegel(Stijl stijl);
std::string systeemBericht(LangDictaatVariant variant, Stijl stijl);
std::string gebruikersBericht(std::string_view tekst);
} // namespace Inkortprompt

namespace Inkorten {
// Without echoed transcript and message tags, trimmed.
std::string ontdaan(std::string_view tekst);
// At least one word, and fewer than the dictated text.
bool isKorter(std::string_view kandidaat, std::string_view gedicteerd);
} // namespace Inkorten

namespace KortGezegd {
// The summary prefixes the prompt asks for, in the order they are tried.
const std::array<std::string_view, 8>& voorvoegsels();
// "<prefix> <summary>\n\n<original>", or none when the summary is empty or not under half the
// original's words.
std::optional<std::string> samengesteld(std::string_view antwoord, std::string_view origineel,
                                        std::string_view terugval);
} // namespace KortGezegd

struct Inkorter {
    ChatOpschoner::Model model;
    std::string sleutel; // API key or relay token; only ever sent in the Authorization header
    std::shared_ptr<HTTPTransport> transport;

    static constexpr double timeout = 15.0;
    static int64_t maximumTokens(LangDictaatVariant variant);

    // None on the device or for the test engine. A direct engine without its key throws `geenSleutel`,
    // the relay without a token `geenToegang`.
    static std::optional<Inkorter> maak(const ZegwerkInstellingen& instellingen, const Sleutelkluis& kluis,
                                        std::shared_ptr<HTTPTransport> transport);

    static HTTPVerzoek verzoek(std::string_view tekst, LangDictaatVariant variant, Stijl stijl,
                               const ChatOpschoner::Model& model, std::string_view sleutel);

    // One request; throws the transport's HerkenningsFout, `ongeldigAntwoord`, or `InkortFout`.
    std::string maak(LangDictaatVariant variant, std::string_view van, Stijl stijl,
                     std::stop_token stop = {}) const;
};

} // namespace zegwerk
