/*
 * Builds the relay requests for meetings, sends them through the shared transport and turns the
 * answers into transcripts and reports. `transcribeer` and `maakVerslag` share one path: build the
 * request, send it in `verstuur`, pass the body through `controleer`, then parse it. Transport
 * failures are mapped by `netwerkFout` and non-2xx statuses by `controleer`. The static forms take
 * the token and word list explicitly, so a request or a saved answer can be handled without a
 * client.
 */
#include "Vergadering/VergaderingKlant.h"

#include "Basis/JsonHulp.h"
#include "Basis/Uuid.h"
#include "Opslag/Woordenlijst.h"
#include "Verwerking/Multipart.h"
#include "Verwerking/TranscriptieMotoren.h"
#include "Verwerking/ZegwerkKeten.h"
#include "Verwerking/ZegwerkServer.h"

namespace zegwerk {

namespace {

// The relay hears meeting chunks through its Mistral route; its errors name that provider.
constexpr Aanbieder relayAanbieder = Aanbieder::mistral;

// Every relay request is a POST with the caller's token as a bearer credential.
HTTPVerzoek relayVerzoek(const std::string& adres, std::string_view token, double tijdslimiet) {
    HTTPVerzoek v;
    v.methode = "POST";
    v.adres = adres;
    v.tijdslimiet = tijdslimiet;
    v.kopregels.zet("Authorization", "Bearer " + std::string(token));
    return v;
}

} // namespace

VergaderingKlant::VergaderingKlant(std::string token, std::vector<std::string> woorden,
                                   std::shared_ptr<HTTPTransport> transport)
    : token_(std::move(token)), woorden_(std::move(woorden)), transport_(std::move(transport)) {}

HTTPVerzoek VergaderingKlant::transcriptieVerzoek(std::string_view m4a) const {
    return transcriptieVerzoek(m4a, woorden_, token_, "Zegwerk-" + Uuid::nieuw().tekst());
}

HTTPVerzoek VergaderingKlant::transcriptieVerzoek(std::string_view m4a,
                                                  const std::vector<std::string>& woorden,
                                                  std::string_view token, std::string_view grens) {
    MultipartFormulier f{std::string(grens)};
    // The context-term fields are added before the audio part, one field per term.
    for (const std::string& term : Woordenlijst::mistralContextBias(woorden))
        f.veld(MistralTranscriptie::contextVeld, term);
    f.bestand("file", audioBestandsnaam, "audio/mp4", m4a);
    HTTPVerzoek v = relayVerzoek(ZegwerkServer::vergaderTranscriptieAdres(), token, transcriptieTimeout);
    // The form's content type carries the boundary, so the body must come from the same form `f`.
    v.kopregels.zet("Content-Type", f.contentType());
    v.inhoud = f.afgesloten();
    return v;
}

HTTPVerzoek VergaderingKlant::verslagVerzoek(const std::vector<Segment>& segmenten) const {
    return verslagVerzoek(segmenten, token_);
}

HTTPVerzoek VergaderingKlant::verslagVerzoek(const std::vector<Segment>& segmenten, std::string_view token) {
    HTTPVerzoek v = relayVerzoek(ZegwerkServer::vergaderVerslagAdres(), token, verslagTimeout);
    v.kopregels.zet("Content-Type", "application/json");
    try {
        Json lijst = Json::array();
        for (const Segment& s : segmenten)
            lijst.push_back(s.naarJson());
        Json j = Json::object();
        j["segmenten"] = std::move(lijst);
        v.inhoud = json::schrijf(j);
    } catch (const CodeerFout&) {
        v.inhoud.clear();
    }
    return v;
}

// The catch order matters. `UrlFout` and `VergaderingFout` are also `std::exception`s, so they
// must be caught before the general handler to keep their meaning. An already-mapped
// `VergaderingFout` passes through unchanged.
HTTPResultaat VergaderingKlant::verstuur(HTTPVerzoek verzoek, std::stop_token stop) const {
    try {
        return transport_->verstuur(std::move(verzoek), stop);
    } catch (const UrlFout& f) {
        // The user's own cancellation is no network failure; a transfer cancelled by anything else is.
        if (f.code() == UrlFout::Code::cancelled && stop.stop_requested()) throw;
        throw netwerkFout(f);
    } catch (const Geannuleerd&) {
        if (stop.stop_requested()) throw;
        // A `Geannuleerd` without a stop request is reported as a cancelled URL transfer, so it
        // maps the same way as a transport's own cancellation.
        throw netwerkFout(UrlFout(UrlFout::Code::cancelled));
    } catch (const VergaderingFout&) {
        throw;
    } catch (const std::exception& e) {
        throw netwerkFout(e);
    } catch (...) {
        // A thrown value that is not a `std::exception` says nothing usable, so it counts as an
        // invalid answer from the relay.
        throw VergaderingFout::dienst(HerkenningsFout::ongeldigAntwoord(relayAanbieder));
    }
}

VergaderingKlant::Transcriptie VergaderingKlant::transcribeer(std::string_view m4a,
                                                              std::stop_token stop) const {
    HTTPResultaat r = verstuur(transcriptieVerzoek(m4a), std::move(stop));
    return transcriptie(controleer(std::move(r.inhoud), r.antwoord));
}

Verslag VergaderingKlant::maakVerslag(const std::vector<Segment>& segmenten, std::stop_token stop) const {
    HTTPResultaat r = verstuur(verslagVerzoek(segmenten), std::move(stop));
    return verslag(controleer(std::move(r.inhoud), r.antwoord));
}

std::string VergaderingKlant::controleer(std::string data, const HTTPAntwoord& antwoord, Datum nu) {
    const int64_t status = antwoord.status;
    if (status >= 200 && status <= 299) return data;
    // The error code in the body is only consulted for 400 and 503. A 400 without code "audio", or
    // a 503 without "aanbieder-niet-beschikbaar", falls through to a plain server error with that
    // status, as does for example a 404.
    const std::optional<std::string> code = ZegwerkServer::foutCode(data);
    using G = HerkenningsFout::Geval;
    switch (status) {
    case 400:
        if (code == "audio") throw VergaderingFout::dienst(HerkenningsFout(G::audioOngeldig));
        break;
    case 413:
        throw VergaderingFout::dienst(HerkenningsFout(G::dictaatTeLang));
    case 429:
        throw VergaderingFout::dienst(
            HerkenningsFout::limietBereikt(ZegwerkLimiet::vanAntwoord(data, antwoord, nu)));
    case 503:
        if (code == "aanbieder-niet-beschikbaar")
            throw VergaderingFout::dienst(HerkenningsFout(G::aanbiederNietBeschikbaar));
        break;
    default:
        break;
    }
    throw VergaderingFout::dienst(HerkenningsFout::serverFout(status));
}

std::string VergaderingKlant::controleer(const BewaardAntwoord& bewaard, std::string_view url) {
    const std::optional<HTTPAntwoord> antwoord = bewaard.httpAntwoord(url);
    // Without an answer for `url`, the saved answer cannot be checked.
    if (!antwoord) throw VergaderingFout::ongeldigAntwoord();
    return controleer(bewaard.body, *antwoord);
}

VergaderingKlant::Transcriptie VergaderingKlant::transcriptie(std::string_view body) {
    const std::optional<Json> j = json::ontleed(body);
    if (!j) throw VergaderingFout::ongeldigAntwoord();
    try {
        Transcriptie t;
        // Both "duur" and "segmenten" are required. Any shape error, like a body that is not JSON,
        // becomes `ongeldigAntwoord`.
        t.duur = vergaderjson::getal(vergaderjson::verplicht(*j, "duur", {}), {"duur"});
        const Json& lijst = vergaderjson::lijst(vergaderjson::verplicht(*j, "segmenten", {}), {"segmenten"});
        t.segmenten.reserve(lijst.size());
        for (std::size_t i = 0; i < lijst.size(); ++i)
            t.segmenten.push_back(Segment::lees(lijst[i], vergaderjson::met({"segmenten"}, i)));
        return t;
    } catch (const DecodeerFout&) {
        throw VergaderingFout::ongeldigAntwoord();
    }
}

Verslag VergaderingKlant::verslag(std::string_view body) {
    const std::optional<Json> j = json::ontleed(body);
    if (!j) throw VergaderingFout::ongeldigAntwoord();
    try {
        return Verslag::lees(*j);
    } catch (const DecodeerFout&) {
        throw VergaderingFout::ongeldigAntwoord();
    }
}

VergaderingFout VergaderingKlant::netwerkFout(const std::exception& fout) {
    // Only a `UrlFout` gets these specific mappings. Timeout is tested first, then the
    // unreachable-server codes. Every other failure goes to `HerkenningsFout::van` with the
    // relay's provider.
    if (auto* u = dynamic_cast<const UrlFout*>(&fout)) {
        if (u->code() == UrlFout::Code::timedOut)
            return VergaderingFout::dienst(HerkenningsFout::timeout(relayAanbieder));
        if (ZegwerkServer::onbereikbaar().contains(u->code()))
            return VergaderingFout::dienst(HerkenningsFout(HerkenningsFout::Geval::serverNietBereikbaar));
        // Only the relay answers here, so a broken answer is the relay's.
        if (u->code() == UrlFout::Code::badServerResponse)
            return VergaderingFout::dienst(HerkenningsFout::ongeldigAntwoordVanServer(relayAanbieder, true));
        if (u->code() == UrlFout::Code::cannotParseResponse)
            return VergaderingFout::dienst(HerkenningsFout::ongeldigAntwoordVanServer(relayAanbieder));
    }
    return VergaderingFout::dienst(HerkenningsFout::van(fout, relayAanbieder));
}

} // namespace zegwerk
