// The model cleaner: sends a transcript to a chat-completion model of OpenAI or Mistral, directly with the
// user's key or through the relay server with its access token, and reads back the cleaned text with the
// service tier and processing time the service reports.
#pragma once

#include "Opslag/Instellingen.h"
#include "Opslag/Stijlen.h"
#include "Verwerking/HTTPTransport.h"
#include "Verwerking/Opschoner.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk {

class ChatOpschoner : public Opschoner {
  public:
    // A chat target: where the request goes and what it asks for.
    struct Model {
        Aanbieder aanbieder = Aanbieder::openAI; // picks the token-limit key; named in every error
        std::string adres;
        std::string naam;
        std::optional<double> temperatuur;
        std::optional<std::string> verwerking; // the service tier asked for

        static const Model& openAI();
        static const Model& mistral();
        // The same models through the relay server.
        static const Model& zegwerk();
        static const Model& zegwerkMistral();

        static const Model& voor(Aanbieder a);
        static const Model& viaServer(Aanbieder a);

        friend bool operator==(const Model&, const Model&) = default;
    };

    // One chat message.
    struct Bericht {
        std::string role;
        std::string content;
        friend bool operator==(const Bericht&, const Bericht&) = default;
    };

    // The request body; absent optionals are left out of the JSON.
    struct Body {
        std::string model;
        std::vector<Bericht> messages;
        std::string reasoning_effort;
        std::optional<double> temperature;
        std::optional<std::string> service_tier;
        std::optional<int64_t> max_completion_tokens;
        std::optional<int64_t> max_tokens;

        // Keys sorted, no white space, "/" not escaped.
        std::string json() const;
    };

    static constexpr double timeout = 15.0;

    ChatOpschoner(Model model, std::string sleutel, std::shared_ptr<HTTPTransport> transport,
                  std::vector<std::string> voorbeelden, Opschoonniveau niveau);

    const Model& model() const { return model_; }
    const std::vector<std::string>& voorbeelden() const { return voorbeelden_; }
    const std::shared_ptr<HTTPTransport>& transport() const { return transport_; }
    const std::string& sleutel() const { return sleutel_; }

    Opschoonniveau niveau() const override { return niveau_; }
    std::shared_ptr<const Opschoner> opNiveau(Opschoonniveau niveau) const override;

    std::string schoonOp(const std::string& tekst, const std::vector<std::string>& woorden, Stijl stijl,
                         bool spraakopdrachten, std::stop_token stop) const override;
    OpschoonAntwoord schoonOpMetDetails(const std::string& tekst, const std::vector<std::string>& woorden,
                                        Stijl stijl, bool spraakopdrachten,
                                        std::stop_token stop) const override;
    using Opschoner::schoonOp;

    // The request of one clean-up. Without `spraakopdrachten` the commands count as on exactly when the
    // style is not `letterlijk`.
    static HTTPVerzoek verzoek(std::string_view tekst, const std::vector<std::string>& woorden, Stijl stijl,
                               std::optional<bool> spraakopdrachten,
                               const std::vector<std::string>& voorbeelden, Opschoonniveau niveau,
                               const Model& model, std::string_view sleutel);
    // A chat request with these messages: the model's settings, the provider's token-limit field, the
    // key as bearer token and the 15-second time-out. Shared with the shortening.
    static HTTPVerzoek chatVerzoek(Body body, int64_t maxTokens, const Model& model,
                                   std::string_view sleutel);
    // The cleaned text of an answer body; throws `ongeldigAntwoord` for the provider when the answer is
    // malformed, has no content or was cut off at the token limit.
    static std::string antwoordTekst(std::string_view inhoud, Aanbieder aanbieder);

  private:
    Model model_;
    std::vector<std::string> voorbeelden_;
    Opschoonniveau niveau_;
    std::string sleutel_;
    std::shared_ptr<HTTPTransport> transport_;
};

} // namespace zegwerk
