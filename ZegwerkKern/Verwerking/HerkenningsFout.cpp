/*
 * Builds recognition errors and turns them into user text. Each error computes its fixed code
 * once, at construction, from the case, provider, status and limit. The flags vanServer_ and
 * afgebroken_, set afterwards, change only the localised message and never the code. van converts
 * any exception from the network path into an error of this type. verstuur wraps a transport call
 * so that a failed transfer and a non-2xx status both end as a thrown HerkenningsFout.
 */
#include "Verwerking/HerkenningsFout.h"

#include "Basis/Lokalisatie.h"

#include <cassert>
#include <cstdlib>
#include <utility>

namespace zegwerk {

namespace {

// These cases have a code that names a provider. Together with the heeftStatus cases and
// limietBereikt, they may not use the constructor without payload.
bool heeftAanbieder(HerkenningsFout::Geval g) {
    using G = HerkenningsFout::Geval;
    return g == G::geenSleutel || g == G::timeout || g == G::api || g == G::ongeldigAntwoord;
}

// These cases have a code that ends in an HTTP status.
bool heeftStatus(HerkenningsFout::Geval g) {
    using G = HerkenningsFout::Geval;
    return g == G::api || g == G::serverFout || g == G::toegangGeweigerd;
}

std::string maakCode(HerkenningsFout::Geval g, std::optional<Aanbieder> a, std::optional<int64_t> status,
                     const std::optional<ZegwerkLimiet>& limiet) {
    using G = HerkenningsFout::Geval;
    // A missing provider or status becomes an empty part of the code rather than a failure.
    const std::string aanb = a ? std::string(rauw(*a)) : std::string();
    const std::string st = status ? std::to_string(*status) : std::string();
    // These codes reach feedback reports through DictaatDiagnose. There, a code longer than 64
    // bytes, or with characters other than letters, digits and ".:_-", is left out, so new codes
    // should stay within that.
    switch (g) {
    case G::geenSleutel:
        return "geen-sleutel-" + aanb;
    case G::timeout:
        return "timeout-" + aanb;
    case G::api:
        // For example, status 503 gives "api-", then the provider's token, then "-503".
        return "api-" + aanb + "-" + st;
    case G::ongeldigAntwoord:
        return "ongeldig-antwoord-" + aanb;
    case G::limietBereikt:
        // Without a limit, the kind dienst is named.
        return "limiet-" + std::string(rauw(limiet ? limiet->soort : ZegwerkLimiet::Soort::dienst));
    case G::serverFout:
        return "server-" + st;
    case G::toegangGeweigerd:
        return "toegang-geweigerd-" + st;
    case G::geenNetwerk:
        return "geen-netwerk";
    case G::geenAudio:
        return "geen-audio";
    case G::nietsVerstaan:
        return "niets-verstaan";
    case G::opnameMislukt:
        return "opname-mislukt";
    case G::opnameOnderbroken:
        return "opname-onderbroken";
    case G::microfoonBezet:
        return "microfoon-bezet";
    case G::geenToestemming:
        return "geen-toestemming";
    case G::opToestelNietBeschikbaar:
        return "op-toestel-niet-beschikbaar";
    case G::geenSpraakToestemming:
        return "geen-spraaktoestemming";
    case G::opschonenOpToestelMislukt:
        return "opschonen-op-toestel-mislukt";
    case G::serverNietBereikbaar:
        return "server-onbereikbaar";
    case G::dictaatTeLang:
        return "dictaat-te-lang";
    case G::audioOngeldig:
        return "audio-ongeldig";
    case G::aanbiederNietBeschikbaar:
        return "aanbieder-niet-beschikbaar";
    case G::geenToegang:
        return "geen-toegang";
    case G::sleutelbosOnbereikbaar:
        return "sleutelbos-onbereikbaar";
    case G::sleutelbosVergrendeld:
        return "sleutelbos-vergrendeld";
    case G::toegangOnbruikbaar:
        return "toegang-onbruikbaar";
    }
    // Reached only for a value outside the enum.
    return "onbekend";
}

} // namespace

// code_ is computed from the members set before it, so it must stay declared after them.
HerkenningsFout::HerkenningsFout(Geval geval, std::optional<Aanbieder> a, std::optional<int64_t> status,
                                 std::optional<ZegwerkLimiet> limiet)
    : geval_(geval), aanbieder_(a), status_(status), limiet_(std::move(limiet)),
      code_(maakCode(geval_, aanbieder_, status_, limiet_)) {}

HerkenningsFout::HerkenningsFout(Geval geval)
    : HerkenningsFout(geval, std::nullopt, std::nullopt, std::nullopt) {
    // abort runs in every build, not only when assertions are on, so a case that needs a provider,
    // status or limit can never be built without one.
    if (heeftAanbieder(geval) || heeftStatus(geval) || geval == Geval::limietBereikt) {
        assert(!"HerkenningsFout: this case needs its payload");
        std::abort();
    }
}

HerkenningsFout HerkenningsFout::geenSleutel(Aanbieder a) {
    return {Geval::geenSleutel, a, std::nullopt, std::nullopt};
}
HerkenningsFout HerkenningsFout::timeout(Aanbieder a) {
    return {Geval::timeout, a, std::nullopt, std::nullopt};
}
HerkenningsFout HerkenningsFout::timeoutVanServer(Aanbieder a) {
    // Only the message changes; code_ was computed in timeout(a) and stays "timeout-" plus the
    // provider.
    HerkenningsFout f = timeout(a);
    f.vanServer_ = true;
    return f;
}
HerkenningsFout HerkenningsFout::api(Aanbieder a, int64_t status) {
    return {Geval::api, a, status, std::nullopt};
}
HerkenningsFout HerkenningsFout::ongeldigAntwoord(Aanbieder a, bool afgebroken) {
    // afgebroken marks a body that broke off. Like vanServer_, it is set after construction and
    // leaves the code unchanged.
    HerkenningsFout f{Geval::ongeldigAntwoord, a, std::nullopt, std::nullopt};
    f.afgebroken_ = afgebroken;
    return f;
}
HerkenningsFout HerkenningsFout::ongeldigAntwoordVanServer(Aanbieder a, bool afgebroken) {
    HerkenningsFout f = ongeldigAntwoord(a, afgebroken);
    f.vanServer_ = true;
    return f;
}
HerkenningsFout HerkenningsFout::limietBereikt(ZegwerkLimiet limiet) {
    return {Geval::limietBereikt, std::nullopt, std::nullopt, std::move(limiet)};
}
HerkenningsFout HerkenningsFout::serverFout(int64_t status) {
    return {Geval::serverFout, std::nullopt, status, std::nullopt};
}
HerkenningsFout HerkenningsFout::toegangGeweigerd(int64_t status) {
    return {Geval::toegangGeweigerd, std::nullopt, status, std::nullopt};
}
HerkenningsFout HerkenningsFout::sleutelbosOnbereikbaar(std::optional<Aanbieder> a) {
    return {Geval::sleutelbosOnbereikbaar, a, std::nullopt, std::nullopt};
}
HerkenningsFout HerkenningsFout::sleutelbosVergrendeld(std::optional<Aanbieder> a) {
    return {Geval::sleutelbosVergrendeld, a, std::nullopt, std::nullopt};
}

std::string HerkenningsFout::melding() const {
    // Without a provider the name is empty, and a missing status reads as 0.
    const std::string_view naam = aanbieder_ ? aanbieder::naam(*aanbieder_) : std::string_view();
    const int64_t st = status_.value_or(0);
    switch (geval_) {
    case Geval::geenSleutel:
        return gelokaliseerd("Geen %@-sleutel. Vul hem in bij Instellingen in de Zegwerk-app.", {naam});
    case Geval::timeout:
        if (vanServer_) return gelokaliseerd("De Zegwerk-server antwoordde te traag. Probeer het opnieuw.");
        return gelokaliseerd("%@ reageert niet. Probeer het opnieuw.", {naam});
    case Geval::api:
        // 401 and 403 read as a refused key and 429 as a used-up limit or credit; any other status
        // is shown with its code.
        if (st == 401 || st == 403) return gelokaliseerd("%@ weigert de sleutel (fout %lld).", {naam, st});
        if (st == 429) return gelokaliseerd("%@: limiet of tegoed op (fout 429).", {naam});
        return gelokaliseerd("%@ gaf een fout (code %lld).", {naam, st});
    case Geval::ongeldigAntwoord:
        // The flags are tested in this order: both set, then server only, then broken only. Each
        // combination gets its own text.
        if (vanServer_ && afgebroken_)
            return gelokaliseerd("Het antwoord van de Zegwerk-server brak af. Probeer het opnieuw.");
        if (vanServer_)
            return gelokaliseerd("Onverwacht antwoord van de Zegwerk-server. Probeer het opnieuw.");
        if (afgebroken_) return gelokaliseerd("Het antwoord van %@ brak af. Probeer het opnieuw.", {naam});
        return gelokaliseerd("Onverwacht antwoord van %@.", {naam});
    case Geval::limietBereikt:
        // With no limit stored, a default ZegwerkLimiet supplies the text.
        return limiet_ ? limiet_->melding() : ZegwerkLimiet{}.melding();
    case Geval::serverFout:
        return gelokaliseerd("De Zegwerk-server gaf een fout (code %lld).", {st});
    case Geval::toegangGeweigerd:
        return gelokaliseerd("De Zegwerk-server weigert je token (fout %lld). Controleer je sleutelbos.",
                             {st});
    case Geval::geenNetwerk:
        return gelokaliseerd("Geen internet. Probeer het opnieuw.");
    case Geval::geenAudio:
        return gelokaliseerd("Geen audio opgenomen. Probeer het opnieuw.");
    case Geval::nietsVerstaan:
        return gelokaliseerd("Niets verstaan. Probeer het opnieuw.");
    case Geval::opnameMislukt:
        return gelokaliseerd("Opnemen ging mis, er is niets ingevoegd. Probeer het opnieuw.");
    case Geval::opnameOnderbroken:
        return gelokaliseerd(
            "Opname onderbroken: de microfoon veranderde. Er is niets ingevoegd. Probeer het opnieuw.");
    case Geval::microfoonBezet:
        return gelokaliseerd("Geen geluid van de microfoon. Gebruikt een andere app hem? Sluit die en tik "
                             "opnieuw op Zegwerk.");
    case Geval::geenToestemming:
        return gelokaliseerd(
            "Geef eerst toestemming in de Zegwerk-app om audio naar de spraakdienst te sturen.");
    case Geval::opToestelNietBeschikbaar:
        return gelokaliseerd(
            "Offline herkennen lukt nog niet: Nederlands staat niet op je iPhone. Open Zegwerk een "
            "keer met internet.");
    case Geval::geenSpraakToestemming:
        return gelokaliseerd("Offline herkennen: zet Spraakherkenning aan voor Zegwerk in Instellingen.");
    case Geval::opschonenOpToestelMislukt:
        return gelokaliseerd("Opschonen op je iPhone lukte niet. Je tekst staat erin zonder opschonen.");
    case Geval::serverNietBereikbaar:
        return gelokaliseerd("De Zegwerk-server is niet bereikbaar. Probeer het opnieuw.");
    case Geval::dictaatTeLang:
        return gelokaliseerd(
            "Dit dictaat is te lang voor de Zegwerk-server (maximaal 10 minuten). Er is niets ingevoegd.");
    case Geval::audioOngeldig:
        return gelokaliseerd(
            "De Zegwerk-server kon deze opname niet lezen. Er is niets ingevoegd. Probeer het opnieuw.");
    case Geval::aanbiederNietBeschikbaar:
        return gelokaliseerd(
            "Deze spraakdienst is nu niet beschikbaar. Probeer het later opnieuw. Je kunt blijven typen.");
    case Geval::geenToegang:
        return gelokaliseerd("Geen toegangstoken in je sleutelbos. Zet het erin en probeer het opnieuw.");
    case Geval::sleutelbosOnbereikbaar:
        // The same for a key and the token, so the advice fits the indicator: the code tells them apart.
        return gelokaliseerd("Je sleutelbos is nu niet bereikbaar. Probeer het zo opnieuw.");
    case Geval::sleutelbosVergrendeld:
        return gelokaliseerd("Sleutelbos op slot: niets verstuurd. Ontgrendel hem en dicteer opnieuw.");
    case Geval::toegangOnbruikbaar:
        return gelokaliseerd("Het toegangstoken in je sleutelbos is onbruikbaar. Zet het er opnieuw in.");
    }
    // Reached only for a value outside the enum; the code then serves as the message.
    return code_;
}

HerkenningsFout HerkenningsFout::alsVanServer() const {
    // Only timeout and ongeldigAntwoord with a provider have a server variant. Every other error
    // comes back unchanged, and the code is kept either way.
    if ((geval_ != Geval::ongeldigAntwoord && geval_ != Geval::timeout) || !aanbieder_) return *this;
    HerkenningsFout f = *this;
    f.vanServer_ = true;
    return f;
}

bool HerkenningsFout::isNetwerkFout() const {
    // A timeout counts as a network failure whether it came from the provider or the relay.
    return geval_ == Geval::timeout || geval_ == Geval::geenNetwerk || geval_ == Geval::serverNietBereikbaar;
}

HerkenningsFout HerkenningsFout::van(const std::exception& fout, Aanbieder aanbieder) {
    // An error already of this type passes through unchanged, so converting twice loses nothing.
    if (auto* h = dynamic_cast<const HerkenningsFout*>(&fout)) return *h;
    if (auto* u = dynamic_cast<const UrlFout*>(&fout)) {
        // Mapping: timedOut becomes a timeout of the given provider, badServerResponse a
        // broken-off answer, and cannotParseResponse and badURL an unexpected answer. Every other
        // code, cancelled included, becomes geenNetwerk. None of the results carries vanServer_;
        // alsVanServer adds it.
        switch (u->code()) {
        case UrlFout::Code::timedOut:
            return timeout(aanbieder);
        case UrlFout::Code::badServerResponse:
            return ongeldigAntwoord(aanbieder, true);
        case UrlFout::Code::cannotParseResponse:
        case UrlFout::Code::badURL:
            return ongeldigAntwoord(aanbieder);
        default:
            return HerkenningsFout(Geval::geenNetwerk);
        }
    }
    // Any other exception counts as an unexpected answer from the provider.
    return ongeldigAntwoord(aanbieder);
}

HerkenningsFout HerkenningsFout::van(std::exception_ptr fout, Aanbieder aanbieder) {
    // A null pointer, like an exception not derived from std::exception, becomes an unexpected
    // answer.
    if (!fout) return ongeldigAntwoord(aanbieder);
    try {
        std::rethrow_exception(fout);
    } catch (const std::exception& e) {
        return van(e, aanbieder);
    } catch (...) {
        return ongeldigAntwoord(aanbieder);
    }
}

void HerkenningsFout::controleer(int64_t status, Aanbieder aanbieder) {
    // Any status outside 200–299 throws. For example, 401 gives api(aanbieder, 401), whose message
    // says the key was refused.
    if (status < 200 || status > 299) throw api(aanbieder, status);
}

HTTPResultaat HerkenningsFout::verstuur(HTTPVerzoek verzoek, HTTPTransport& transport, Aanbieder aanbieder,
                                        std::stop_token stop) {
    HTTPResultaat resultaat;
    try {
        // The request and the stop token are moved, so a large body is not copied on its way to
        // the transport.
        resultaat = transport.verstuur(std::move(verzoek), std::move(stop));
    } catch (...) {
        // current_exception is valid inside the catch. Everything the transport throws,
        // cancellation included, leaves as a HerkenningsFout.
        throw van(std::current_exception(), aanbieder);
    }
    // The status is checked only after the transfer succeeded. On a non-2xx answer the body is not
    // returned, only the thrown error.
    controleer(resultaat.antwoord.status, aanbieder);
    return resultaat;
}

} // namespace zegwerk
