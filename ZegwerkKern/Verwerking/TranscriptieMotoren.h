// The speech engines: OpenAI and Mistral over HTTP (directly with the user's key, or through the relay
// server with its access token and transport), and the test engine that needs neither network nor file.
#pragma once

#include "Verwerking/HTTPTransport.h"
#include "Verwerking/Opname.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zegwerk {

// What both HTTP engines hold: the key (or relay token), the transport and the address they send to.
class HTTPTranscriptie : public TranscriptieMotor {
  public:
    const std::string& sleutel() const { return sleutel_; }
    const std::shared_ptr<HTTPTransport>& transport() const { return transport_; }
    const std::string& eindpunt() const { return eindpunt_; }

  protected:
    HTTPTranscriptie(std::string sleutel, std::shared_ptr<HTTPTransport> transport, std::string eindpunt)
        : sleutel_(std::move(sleutel)), transport_(std::move(transport)), eindpunt_(std::move(eindpunt)) {}

    std::string sleutel_;
    std::shared_ptr<HTTPTransport> transport_;
    std::string eindpunt_;
};

class OpenAITranscriptie : public HTTPTranscriptie {
  public:
    static constexpr std::string_view model = "gpt-transcribe";
    static constexpr double timeout = 30;
    static constexpr AudioFormaat formaat = AudioFormaat::m4a;
    static constexpr std::string_view context =
        "Dictated speech, possibly in more than one language mixed together. Transcribe each part in the "
        "language spoken; do not translate.";
    // The service's own transcription address.
    static const std::string& adres();

    // `eindpunt` is `adres()` for the service itself, or the relay's transcription address.
    OpenAITranscriptie(std::string sleutel, std::shared_ptr<HTTPTransport> transport, std::string eindpunt);

    std::optional<AudioFormaat> audioFormaat() const override { return formaat; }
    std::string transcribeer(const Opname& opname, const std::vector<std::string>& woorden,
                             std::stop_token stop) const override;

    // The request `transcribeer` sends for these file bytes.
    static HTTPVerzoek verzoek(std::string_view audio, AudioFormaat formaat,
                               const std::vector<std::string>& woorden, std::string_view sleutel,
                               std::string_view eindpunt, std::string_view grens);
    // The context sentence, followed by the word list's terms when there are any.
    static std::string prompt(const std::vector<std::string>& woorden);
};

class MistralTranscriptie : public HTTPTranscriptie {
  public:
    static constexpr std::string_view model = "voxtral-mini-2602";
    static constexpr double timeout = 30;
    static constexpr AudioFormaat formaat = AudioFormaat::wav;
    // The form field that carries one term of the word list; repeated per term.
    static constexpr std::string_view contextVeld = "context_bias";
    static const std::string& adres();

    MistralTranscriptie(std::string sleutel, std::shared_ptr<HTTPTransport> transport, std::string eindpunt);

    std::optional<AudioFormaat> audioFormaat() const override { return formaat; }
    std::string transcribeer(const Opname& opname, const std::vector<std::string>& woorden,
                             std::stop_token stop) const override;

    static HTTPVerzoek verzoek(std::string_view audio, AudioFormaat formaat,
                               const std::vector<std::string>& woorden, std::string_view sleutel,
                               std::string_view eindpunt, std::string_view grens);
};

// Answers with a sentence about the recording's length and level; sends nothing and never fails.
class TestTranscriptie : public TranscriptieMotor {
  public:
    std::optional<AudioFormaat> audioFormaat() const override { return std::nullopt; }
    std::string transcribeer(const Opname& opname, const std::vector<std::string>& woorden,
                             std::stop_token stop) const override;
};

namespace ResultaatTekst {
// "Test: 2,5 s audio ontvangen, niveau -23 dB"
std::string test(const AudioMeting& meting);
} // namespace ResultaatTekst

namespace TranscriptieAntwoord {
// The trimmed "text" of a transcription answer; throws `ongeldigAntwoord` for the provider when the body
// is no JSON object with a string "text".
std::string tekstUitAntwoord(std::string_view inhoud, Aanbieder aanbieder);
} // namespace TranscriptieAntwoord

} // namespace zegwerk
