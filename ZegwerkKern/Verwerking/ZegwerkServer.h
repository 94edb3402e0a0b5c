// The relay server: its addresses, and the transport every relay request of the processing chain goes
// through (provider header, error statuses, unreachable hosts and broken answers as recognition errors, the
// error hook).
#pragma once

#include "Opslag/Instellingen.h"
#include "Verwerking/HTTPTransport.h"
#include "Verwerking/HerkenningsFout.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace zegwerk {

struct ZegwerkServer {
    // The base address (scheme and host, no trailing slash), read once from the settings: ZEGWERK_SERVER,
    // the configuration file's "server" key, or the built-in address.
    static const std::string& basisAdres();
    static const std::string& transcriptieAdres();
    static const std::string& opschoonAdres();
    static const std::string& gegevensAdres();
    static const std::string& vergaderTranscriptieAdres();
    static const std::string& vergaderVerslagAdres();
    // The URL-loading failures that mean the relay cannot be reached.
    static const std::set<UrlFout::Code>& onbereikbaar();

    // The error code of a relay error body {"fout": "..."}; none when the body is not such JSON.
    static std::optional<std::string> foutCode(std::string_view inhoud);
    // The recognition error for a relay answer with a status outside 200...299, at time `nu`.
    static HerkenningsFout foutVoor(const HTTPResultaat& resultaat, Datum nu);
    // What a failed relay request means: unreachable, too slow once it had the request, or a broken or
    // outsized answer (these two name the server, and the code the provider `aanbieder`); none for every
    // other failure, which the caller judges as any network failure.
    static std::optional<HerkenningsFout> fout(const UrlFout& fout, Aanbieder aanbieder);
};

class ZegwerkServerTransport : public HTTPTransport {
  public:
    // Called once per error mapped from a relay status, in the sending thread, before the error is thrown.
    using FoutHaak = std::function<void(const HerkenningsFout&)>;

    ZegwerkServerTransport(std::shared_ptr<HTTPTransport> onder, Aanbieder aanbieder, FoutHaak bijFout = {});

    HTTPResultaat verstuur(HTTPVerzoek verzoek, std::stop_token stop) override;

    const std::shared_ptr<HTTPTransport>& onder() const { return onder_; }
    Aanbieder aanbieder() const { return aanbieder_; }
    const FoutHaak& bijFout() const { return bijFout_; }

  private:
    std::shared_ptr<HTTPTransport> onder_;
    Aanbieder aanbieder_;
    FoutHaak bijFout_;
};

} // namespace zegwerk
