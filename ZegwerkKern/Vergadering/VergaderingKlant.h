// The relay client of meetings: one request per recording chunk for its transcript with speakers, and
// one for the report made from the merged transcript. Every failure becomes a VergaderingFout; a
// cancellation by the caller's stop token stays a cancellation.
#pragma once

#include "Basis/Tijd.h"
#include "Vergadering/BewaardAntwoord.h"
#include "Vergadering/Vergadering.h"
#include "Verwerking/HTTPTransport.h"
#include "Verwerking/HerkenningsFout.h"

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk {

class VergaderingFout : public std::exception {
  public:
    enum class Geval { dienst, ongeldigAntwoord };

    static VergaderingFout dienst(HerkenningsFout fout) { return VergaderingFout(std::move(fout)); }
    static VergaderingFout ongeldigAntwoord() { return VergaderingFout(std::nullopt); }

    Geval geval() const { return fout_ ? Geval::dienst : Geval::ongeldigAntwoord; }
    // The recognition error of `dienst`.
    const std::optional<HerkenningsFout>& herkenningsFout() const { return fout_; }

    // A code, never a message, address or secret.
    const char* what() const noexcept override {
        return fout_ ? fout_->what() : "vergadering-ongeldig-antwoord";
    }

    friend bool operator==(const VergaderingFout& a, const VergaderingFout& b) { return a.fout_ == b.fout_; }

  private:
    explicit VergaderingFout(std::optional<HerkenningsFout> f) : fout_(std::move(f)) {}
    std::optional<HerkenningsFout> fout_;
};

class VergaderingKlant {
  public:
    static constexpr double transcriptieTimeout = 900.0;
    static constexpr double verslagTimeout = 300.0;
    static constexpr std::string_view audioBestandsnaam = "vergadering.m4a";

    struct Transcriptie {
        std::vector<Segment> segmenten;
        double duur = 0;
        friend bool operator==(const Transcriptie&, const Transcriptie&) = default;
    };

    VergaderingKlant(std::string token, std::vector<std::string> woorden,
                     std::shared_ptr<HTTPTransport> transport);

    const std::string& token() const { return token_; }
    const std::vector<std::string>& woorden() const { return woorden_; }
    const std::shared_ptr<HTTPTransport>& transport() const { return transport_; }

    // The chunk request with a fresh boundary "Zegwerk-<UUID>".
    HTTPVerzoek transcriptieVerzoek(std::string_view m4a) const;
    // The word list goes along as context terms: commas removed, blanks joined by "_", no case
    // duplicates, at most 100.
    static HTTPVerzoek transcriptieVerzoek(std::string_view m4a, const std::vector<std::string>& woorden,
                                           std::string_view token, std::string_view grens);
    HTTPVerzoek verslagVerzoek(const std::vector<Segment>& segmenten) const;
    // {"segmenten": [...]}; sent without a body when the segments cannot be written.
    static HTTPVerzoek verslagVerzoek(const std::vector<Segment>& segmenten, std::string_view token);

    // Block until the answer is in. Throw VergaderingFout, or UrlFout `cancelled` when `stop` ended the
    // request; a transport's `cancelled` without a stop request is a network failure like any other.
    Transcriptie transcribeer(std::string_view m4a, std::stop_token stop = {}) const;
    Verslag maakVerslag(const std::vector<Segment>& segmenten, std::stop_token stop = {}) const;

    // The body of a 2xx answer; any other status as the meeting error for it (at time `nu`, for a limit).
    static std::string controleer(std::string data, const HTTPAntwoord& antwoord, Datum nu = Datum::nu());
    // The same for a saved answer; `ongeldigAntwoord` when no answer can be made of it for `url`.
    static std::string controleer(const BewaardAntwoord& bewaard, std::string_view url);
    static Transcriptie transcriptie(std::string_view body);
    static Verslag verslag(std::string_view body);
    // What a transport's failure means for a meeting.
    static VergaderingFout netwerkFout(const std::exception& fout);

  private:
    HTTPResultaat verstuur(HTTPVerzoek verzoek, std::stop_token stop) const;

    std::string token_;
    std::vector<std::string> woorden_;
    std::shared_ptr<HTTPTransport> transport_;
};

} // namespace zegwerk
