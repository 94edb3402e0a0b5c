/*
 * Chooses how a recording is turned into text: the configured speech service or the phone's own
 * recogniser. It also names the reason when the phone does the work. `route` decides from the
 * settings and the connection before anything runs. When the service route throws, `offlineReden`
 * looks at the failure to decide whether falling back is allowed and which reason to report.
 * `verwerk` builds the phone chain first, tries the service when routed there, and on an eligible
 * failure runs the phone chain with that reason. Reasons also have storable raw names and readable
 * descriptions.
 */
#include "Telefoon/ZegwerkVerwerking.h"

#include "Basis/Lokalisatie.h"
#include "Telefoon/EngineKeuze.h"
#include "Verwerking/HerkenningsFout.h"

namespace zegwerk {

// Stable raw names for storage; a value outside the four listed gives an empty view.
std::string_view rauw(OfflineReden r) {
    switch (r) {
    case OfflineReden::gekozen:
        return "gekozen";
    case OfflineReden::geenInternet:
        return "geenInternet";
    case OfflineReden::netwerkFout:
        return "netwerkFout";
    case OfflineReden::fairUse:
        return "fairUse";
    }
    return {};
}

template <> std::optional<OfflineReden> uitRauw<OfflineReden>(std::string_view r) {
    return zoekRauw(alleOfflineRedenen, r);
}

// Only the fair-use description goes through localisation.
std::string offlineReden::omschrijving(OfflineReden r) {
    switch (r) {
    case OfflineReden::gekozen:
        return "op je iPhone gekozen";
    case OfflineReden::geenInternet:
        return "geen internet bij stop";
    case OfflineReden::netwerkFout:
        return "dienst niet bereikbaar";
    case OfflineReden::fairUse:
        return gelokaliseerd("Fair use bereikt, op je iPhone herkend");
    }
    return {};
}

// The explicit on-device choice wins over everything. The test engine or a connection goes to the
// service. Without a connection, automatic offline sends the work to the phone as "no internet".
Verwerkingsroute OfflineRoutering::route(const ZegwerkInstellingen& s, bool online) {
    if (s.opToestel) return Verwerkingsroute::opToestel(OfflineReden::gekozen);
    if (s.motor == Motor::test || online) return Verwerkingsroute::dienst();
    if (s.automatischOffline) return Verwerkingsroute::opToestel(OfflineReden::geenInternet);
    // Tried anyway; the chain reports the failure.
    return Verwerkingsroute::dienst();
}

// The failure is rethrown to inspect its type; anything other than a recognition error never falls
// back. The fair-use check comes first and ignores the automatic-offline setting: the zegwerk
// engine hitting a day or month limit gives `fairUse`. Network-type failures fall back only with
// automatic offline on and a service engine configured.
std::optional<OfflineReden> OfflineRoutering::offlineReden(const std::exception_ptr& fout,
                                                           const ZegwerkInstellingen& s) {
    if (!fout) return std::nullopt;
    std::optional<HerkenningsFout> herkenning;
    try {
        std::rethrow_exception(fout);
    } catch (const HerkenningsFout& f) {
        herkenning = f;
    } catch (...) {
        return std::nullopt;
    }
    using G = HerkenningsFout::Geval;
    if (s.motor == Motor::zegwerk && herkenning->geval() == G::limietBereikt && herkenning->limiet()) {
        auto soort = herkenning->limiet()->soort;
        if (soort == ZegwerkLimiet::Soort::dag || soort == ZegwerkLimiet::Soort::maand)
            return OfflineReden::fairUse;
    }
    if (!s.automatischOffline || !dienst(s)) return std::nullopt;
    switch (herkenning->geval()) {
    case G::timeout:
    case G::geenNetwerk:
    case G::serverNietBereikbaar:
        return OfflineReden::netwerkFout;
    default:
        return std::nullopt;
    }
}

bool OfflineRoutering::valTerug(const std::exception_ptr& fout, const ZegwerkInstellingen& s) {
    return offlineReden(fout, s).has_value();
}

ZegwerkKeten zegwerkKeten::opToestel(std::shared_ptr<const TranscriptieMotor> herkenner,
                                     const ZegwerkInstellingen& s,
                                     std::shared_ptr<const Opschoner> opschoner) {
    ZegwerkKeten keten;
    keten.transcriptie = std::move(herkenner);
    // The cleaner is dropped whenever clean-up is off, even when one is passed in.
    keten.opschoner = s.opschonen ? std::move(opschoner) : nullptr;
    keten.woorden = s.woorden();
    keten.vervangingen = s.vervangingen;
    keten.spraakopdrachten = s.spraakopdrachten;
    keten.kortDictaatGrens = 8;
    return keten;
}

VerwerkUitkomst
ZegwerkVerwerking::verwerk(const Opname& opname, Stijl stijl, const ZegwerkInstellingen& instellingen,
                           bool online, const DienstKeten& dienst,
                           std::shared_ptr<const TranscriptieMotor> opToestel,
                           std::shared_ptr<const Opschoner> opToestelOpschoner, bool alleenZonderInternet,
                           const ZegwerkKeten::VoorVersturen& voorVersturen, std::stop_token stop) {
    // The phone chain is built before routing, so the direct phone route and the fallback use the
    // same chain.
    const ZegwerkKeten toestel =
        zegwerkKeten::opToestel(std::move(opToestel), instellingen, std::move(opToestelOpschoner));
    const auto route = OfflineRoutering::route(instellingen, online);
    if (route.soort == Verwerkingsroute::Soort::opToestel)
        return VerwerkUitkomst{toestel.verwerk(opname, stijl, stop), route.reden};

    std::exception_ptr fout;
    try {
        // The hook runs before the service chain is built, so it also runs when building the chain
        // throws.
        if (voorVersturen) voorVersturen();
        ZegwerkKeten keten = dienst();
        return VerwerkUitkomst{keten.verwerk(opname, stijl, voorVersturen, stop), std::nullopt};
    } catch (const Geannuleerd&) {
        throw;
    } catch (...) {
        fout = std::current_exception();
    }
    // A stop request or the setting to process only without internet rethrows the original failure
    // without trying the phone.
    if (stop.stop_requested() || alleenZonderInternet) std::rethrow_exception(fout);
    auto reden = OfflineRoutering::offlineReden(fout, instellingen);
    if (!reden) std::rethrow_exception(fout);
    // An error from the phone chain here is not caught and reaches the caller as it is.
    return VerwerkUitkomst{toestel.verwerk(opname, stijl, stop), reden};
}

} // namespace zegwerk
