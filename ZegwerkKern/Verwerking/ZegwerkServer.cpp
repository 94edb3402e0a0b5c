/*
 * Builds the relay's addresses from the configured base address and maps relay failures to
 * `HerkenningsFout`. `fout` translates transport errors and `foutVoor` translates HTTP statuses.
 * `ZegwerkServerTransport` wraps another transport: it adds the provider header, converts errors
 * through those two functions, marks 2xx results as coming from the server and tells an optional
 * hook about every other status before throwing.
 */
#include "Verwerking/ZegwerkServer.h"

#include "Basis/Configuratie.h"
#include "Basis/JsonHulp.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zegwerk {

namespace {

// Adds a slash only when the base lacks one, so a base ending in "/api" or "/api/" both give
// ".../api/v1/gegevens". An empty base gives "/v1/gegevens".
std::string adresMet(std::string_view pad) {
    const std::string& basis = ZegwerkServer::basisAdres();
    std::string uit = basis;
    if (uit.empty() || uit.back() != '/') uit += '/';
    uit += pad;
    return uit;
}

} // namespace

const std::string& ZegwerkServer::basisAdres() {
    // Checked once, on first use; an address that fails `serverAdres` stops the process at that
    // moment.
    static const std::string adres = [] {
        std::string a = configuratie::server();
        // The built-in address is a constant of the build; one that does not read is a build fault.
        if (!configuratie::serverAdres(a)) {
            std::fputs("zegwerk: het ingebouwde serveradres is ongeldig\n", stderr);
            std::abort();
        }
        return a;
    }();
    return adres;
}

const std::string& ZegwerkServer::transcriptieAdres() {
    // Each address is built once on first call, which also triggers the base-address check.
    static const std::string a = adresMet("v1/audio/transcriptions");
    return a;
}
const std::string& ZegwerkServer::opschoonAdres() {
    static const std::string a = adresMet("v1/chat/completions");
    return a;
}
const std::string& ZegwerkServer::gegevensAdres() {
    static const std::string a = adresMet("v1/gegevens");
    return a;
}
const std::string& ZegwerkServer::vergaderTranscriptieAdres() {
    static const std::string a = adresMet("v1/vergadering/transcriptie");
    return a;
}
const std::string& ZegwerkServer::vergaderVerslagAdres() {
    static const std::string a = adresMet("v1/vergadering/verslag");
    return a;
}

const std::set<UrlFout::Code>& ZegwerkServer::onbereikbaar() {
    // `timedOut` is listed here, but `fout` handles a timeout that reached the relay before
    // consulting this set.
    static const std::set<UrlFout::Code> codes{
        UrlFout::Code::cannotFindHost, UrlFout::Code::cannotConnectToHost, UrlFout::Code::dnsLookupFailed,
        UrlFout::Code::timedOut, UrlFout::Code::secureConnectionFailed};
    return codes;
}

// Gives nullopt for a body that is not JSON, not an object or has no "fout" key; otherwise
// whatever `leesTekst` makes of the value.
std::optional<std::string> ZegwerkServer::foutCode(std::string_view inhoud) {
    auto j = json::ontleed(inhoud);
    if (!j || !j->is_object()) return std::nullopt;
    const Json* v = json::veld(*j, "fout");
    if (!v) return std::nullopt;
    return json::leesTekst(*v);
}

HerkenningsFout ZegwerkServer::foutVoor(const HTTPResultaat& r, Datum nu) {
    const int64_t status = r.antwoord.status;
    switch (status) {
    case 400:
        // Only the code "audio" marks a 400 as bad audio, and only "aanbieder-niet-beschikbaar"
        // marks a 503 as the provider being down; other bodies give a plain server error.
        if (foutCode(r.inhoud) == "audio") return HerkenningsFout(HerkenningsFout::Geval::audioOngeldig);
        return HerkenningsFout::serverFout(400);
    case 401:
    case 403:
        return HerkenningsFout::toegangGeweigerd(status);
    case 413:
        return HerkenningsFout(HerkenningsFout::Geval::dictaatTeLang);
    case 429:
        return HerkenningsFout::limietBereikt(ZegwerkLimiet::vanAntwoord(r.inhoud, r.antwoord, nu));
    case 503:
        if (foutCode(r.inhoud) == "aanbieder-niet-beschikbaar")
            return HerkenningsFout(HerkenningsFout::Geval::aanbiederNietBeschikbaar);
        return HerkenningsFout::serverFout(503);
    default:
        return HerkenningsFout::serverFout(status);
    }
}

// The order matters: a reached timeout must be tested before the set lookup, which would otherwise
// call it unreachable. Nullopt leaves the original error to the caller.
std::optional<HerkenningsFout> ZegwerkServer::fout(const UrlFout& f, Aanbieder aanbieder) {
    // The relay had the request and kept its answer waiting: it was reached, it was slow.
    if (f.code() == UrlFout::Code::timedOut && f.bereikt())
        return HerkenningsFout::timeoutVanServer(aanbieder);
    if (onbereikbaar().contains(f.code()))
        return HerkenningsFout(HerkenningsFout::Geval::serverNietBereikbaar);
    // The relay answered, but not usably: its name belongs in the message, not the provider's.
    if (f.code() == UrlFout::Code::badServerResponse)
        return HerkenningsFout::ongeldigAntwoordVanServer(aanbieder, true);
    if (f.code() == UrlFout::Code::cannotParseResponse)
        return HerkenningsFout::ongeldigAntwoordVanServer(aanbieder);
    return std::nullopt;
}

ZegwerkServerTransport::ZegwerkServerTransport(std::shared_ptr<HTTPTransport> onder, Aanbieder aanbieder,
                                               FoutHaak bijFout)
    : onder_(std::move(onder)), aanbieder_(aanbieder), bijFout_(std::move(bijFout)) {}

HTTPResultaat ZegwerkServerTransport::verstuur(HTTPVerzoek verzoek, std::stop_token stop) {
    // Every request through this transport carries the provider header, set on the caller's copy
    // of the request.
    verzoek.kopregels.zet("X-Zegwerk-Aanbieder", rauw(aanbieder_));

    HTTPResultaat r;
    try {
        r = onder_->verstuur(std::move(verzoek), std::move(stop));
    } catch (const UrlFout& f) {
        if (auto fout = ZegwerkServer::fout(f, aanbieder_)) throw *fout;
        // An unmapped URL error is rethrown unchanged; other exception types pass through without
        // being caught.
        throw;
    }
    // Only 2xx counts as success; 3xx and every other status go to `foutVoor`.
    if (r.antwoord.status >= 200 && r.antwoord.status <= 299) {
        r.vanServer = true;
        return r;
    }

    // The current time is taken here so that a Retry-After wait is counted from the moment the
    // answer arrived.
    const HerkenningsFout fout = ZegwerkServer::foutVoor(r, Datum::nu());
    if (bijFout_) {
        // The hook only hears of the error; a failure inside it must not replace the relay's answer.
        try {
            bijFout_(fout);
        } catch (...) {
        }
    }
    throw fout;
}

} // namespace zegwerk
