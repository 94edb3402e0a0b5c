/*
 * Maps each consent destination to its stored name and its service, and derives the destination
 * from an engine or from the settings. Every `controleer` and `nodig` overload turns its input
 * into an optional destination and ends in the destination form of `nodig`. `akkoord` builds a
 * current-version record, carrying over only the destinations of a valid earlier one. The dialog
 * texts pick a paragraph and a recipient phrase from the engine and the relay service. `naarJson`
 * and `uitJson` store the record with its destinations as their names.
 */
#include "Opslag/Toestemming.h"

#include "Basis/JsonHulp.h"
#include "Basis/Lokalisatie.h"
#include "Verwerking/HerkenningsFout.h"

namespace zegwerk {

std::string_view rauw(ToestemmingsDoel d) {
    switch (d) {
    case ToestemmingsDoel::openAIRechtstreeks:
        return "openAIRechtstreeks";
    case ToestemmingsDoel::mistralRechtstreeks:
        return "mistralRechtstreeks";
    case ToestemmingsDoel::openAIViaServer:
        return "openAIViaServer";
    case ToestemmingsDoel::mistralViaServer:
        return "mistralViaServer";
    }
    // Reached only for a value outside the four enumerators, which then has an empty name.
    return {};
}

template <> std::optional<ToestemmingsDoel> uitRauw<ToestemmingsDoel>(std::string_view r) {
    return zoekRauw(alleToestemmingsDoelen, r);
}

// The direct and the through-server destination of a service both map to that service; the
// fallback after the switch is only for out-of-range values.
Aanbieder aanbiederVan(ToestemmingsDoel d) {
    switch (d) {
    case ToestemmingsDoel::openAIRechtstreeks:
    case ToestemmingsDoel::openAIViaServer:
        return Aanbieder::openAI;
    case ToestemmingsDoel::mistralRechtstreeks:
    case ToestemmingsDoel::mistralViaServer:
        return Aanbieder::mistral;
    }
    return Aanbieder::openAI;
}

// Any service other than openAI takes the Mistral branch; for example (mistral, true) gives
// mistralViaServer.
ToestemmingsDoel doelVoor(Aanbieder aanbieder, bool viaServer) {
    if (aanbieder == Aanbieder::openAI)
        return viaServer ? ToestemmingsDoel::openAIViaServer : ToestemmingsDoel::openAIRechtstreeks;
    return viaServer ? ToestemmingsDoel::mistralViaServer : ToestemmingsDoel::mistralRechtstreeks;
}

std::optional<ToestemmingsDoel> toestemmingsDoel(Motor motor) {
    switch (motor) {
    case Motor::openAI:
        return ToestemmingsDoel::openAIRechtstreeks;
    case Motor::mistral:
        return ToestemmingsDoel::mistralRechtstreeks;
    case Motor::test:
        return std::nullopt;
    // The server engine always maps to openAIViaServer here; gekozenDoel refines this by the
    // relay's service.
    case Motor::zegwerk:
        return ToestemmingsDoel::openAIViaServer;
    }
    return std::nullopt;
}

std::optional<ToestemmingsDoel> gekozenDoel(const ZegwerkInstellingen& instellingen) {
    // For example, the server engine with serverAanbieder mistral gives mistralViaServer and any
    // other relay service gives openAIViaServer; other engines defer to the engine mapping, so the
    // test engine still gives none.
    if (instellingen.motor == Motor::zegwerk)
        return instellingen.serverAanbieder == Aanbieder::mistral ? ToestemmingsDoel::mistralViaServer
                                                                  : ToestemmingsDoel::openAIViaServer;
    return toestemmingsDoel(instellingen.motor);
}

std::optional<ToestemmingsDoel> toestemmingsDoel(const ZegwerkInstellingen& instellingen) {
    // Checked first, so even a cloud engine needs no consent while dictating on the device.
    if (instellingen.opToestel) return std::nullopt;
    return gekozenDoel(instellingen);
}

CloudToestemming CloudToestemming::akkoord(ToestemmingsDoel doel,
                                           const std::optional<CloudToestemming>& bestaand, Datum datum) {
    std::set<ToestemmingsDoel> doelen;
    // An absent or older-version record contributes nothing: a version-1 record holding
    // openAIRechtstreeks plus doel mistralRechtstreeks yields only {mistralRechtstreeks} at
    // huidigeVersie, dated `datum`.
    if (bestaand && bestaand->isGeldig()) doelen = bestaand->doelen;
    doelen.insert(doel);
    return CloudToestemming{huidigeVersie, datum, std::move(doelen)};
}

void CloudToestemming::controleer(const std::optional<CloudToestemming>& toestemming,
                                  std::optional<ToestemmingsDoel> doel) {
    // The other two overloads reduce to this one, so they throw exactly when `nodig` is true for
    // the same input.
    if (nodig(toestemming, doel)) throw HerkenningsFout(HerkenningsFout::Geval::geenToestemming);
}

void CloudToestemming::controleer(const std::optional<CloudToestemming>& toestemming, Motor motor) {
    controleer(toestemming, toestemmingsDoel(motor));
}

void CloudToestemming::controleer(const std::optional<CloudToestemming>& toestemming,
                                  const ZegwerkInstellingen& instellingen) {
    controleer(toestemming, toestemmingsDoel(instellingen));
}

bool CloudToestemming::nodig(const std::optional<CloudToestemming>& toestemming,
                             std::optional<ToestemmingsDoel> doel) {
    // No destination needs no consent; otherwise an absent record, or one that is outdated or
    // lacks the destination, still needs it.
    if (!doel) return false;
    return !toestemming || !toestemming->dekt(*doel);
}

bool CloudToestemming::nodig(const std::optional<CloudToestemming>& toestemming, Motor motor) {
    return nodig(toestemming, toestemmingsDoel(motor));
}

bool CloudToestemming::nodig(const std::optional<CloudToestemming>& toestemming,
                             const ZegwerkInstellingen& instellingen) {
    return nodig(toestemming, toestemmingsDoel(instellingen));
}

namespace {

// The recipient phrase is passed as the argument for the %@ placeholder.
std::string openAIZin(std::string_view ontvanger) {
    return gelokaliseerd(
        "Zegwerk stuurt de audio en de tekst van elk dictaat naar %@ om er tekst van te maken en die "
        "op te schonen. Volgens hun voorwaarden gebruiken zij gegevens die via hun API binnenkomen "
        "niet om hun modellen te trainen. Zegwerk verwijdert de audio direct na verwerking en bewaart "
        "je dictaten niet.",
        {ontvanger});
}

std::string mistralZin(std::string_view ontvanger) {
    return gelokaliseerd(
        "Zegwerk stuurt de audio en de tekst van elk dictaat naar %@ om er tekst van te maken en die "
        "op te schonen. Mistral verwerkt dat in datacenters in de EU en EFTA. Gegevens over het "
        "account en het gebruik kunnen elders bij Mistral worden verwerkt. Hoe lang Mistral gegevens "
        "bewaart en of ze worden gebruikt om modellen te verbeteren, bepaalt Mistral volgens eigen "
        "voorwaarden. Zegwerk verwijdert de audio direct na verwerking en bewaart je dictaten niet.",
        {ontvanger});
}

} // namespace

std::string CloudToestemming::uitleg(Aanbieder aanbieder) {
    // Any service other than openAI gets the Mistral paragraph.
    if (aanbieder == Aanbieder::openAI) return openAIZin(gelokaliseerd("OpenAI in de VS"));
    return mistralZin(gelokaliseerd("Mistral, via het EU-eindpunt van Mistral"));
}

std::string CloudToestemming::uitleg(const ZegwerkInstellingen& instellingen) {
    switch (instellingen.motor) {
    case Motor::openAI:
    // The test engine shows the OpenAI text, although it needs no consent.
    case Motor::test:
        return uitleg(Aanbieder::openAI);
    case Motor::mistral:
        return uitleg(Aanbieder::mistral);
    case Motor::zegwerk:
        break;
    }
    // Only the server engine gets here; serverAanbieder picks the paragraph, naming the relay as
    // the recipient.
    if (instellingen.serverAanbieder == Aanbieder::mistral)
        return mistralZin(
            gelokaliseerd("de Zegwerk-server van KORBELIN, die het zonder iets te bewaren doorstuurt "
                          "naar Mistral, via het EU-eindpunt van Mistral"));
    return openAIZin(gelokaliseerd(
        "de Zegwerk-server van KORBELIN, die het zonder iets te bewaren doorstuurt naar OpenAI in de VS"));
}

std::string CloudToestemming::ontvanger(const ZegwerkInstellingen& instellingen) {
    switch (instellingen.motor) {
    case Motor::mistral:
        return gelokaliseerd("Naar wie: Mistral (EU)");
    case Motor::zegwerk:
        return instellingen.serverAanbieder == Aanbieder::mistral
                   ? gelokaliseerd("Naar wie: Mistral (EU), via de server van Zegwerk")
                   : gelokaliseerd("Naar wie: OpenAI (VS), via de server van Zegwerk");
    case Motor::openAI:
    case Motor::test:
        break;
    }
    // Reached by the openAI and test engines.
    return gelokaliseerd("Naar wie: OpenAI in de VS");
}

Json CloudToestemming::naarJson() const {
    Json j = Json::object();
    j["versie"] = versie;
    j["datum"] = json::schrijfDatum(datum);
    Json lijst = Json::array();
    // Destinations are written as their stored names in set order.
    for (auto d : doelen)
        lijst.push_back(std::string(rauw(d)));
    j["doelen"] = std::move(lijst);
    return j;
}

std::optional<CloudToestemming> CloudToestemming::uitJson(const Json& j) {
    const Json* v = json::veld(j, "versie");
    const Json* d = json::veld(j, "datum");
    const Json* lijst = json::veld(j, "doelen");
    // A missing field, or one the readers cannot read, gives no record.
    if (!v || !d || !lijst) return std::nullopt;
    auto versie = json::leesGeheel(*v);
    auto datum = json::leesDatum(*d);
    auto doelen =
        json::leesLijst<ToestemmingsDoel>(*lijst, [](const Json& e) -> std::optional<ToestemmingsDoel> {
            auto s = json::leesTekst(e);
            if (!s) return std::nullopt;
            return uitRauw<ToestemmingsDoel>(*s);
        });
    if (!versie || !datum || !doelen) return std::nullopt;
    // Duplicate names collapse in the set; the version is kept as read, so an older record loads
    // but isGeldig rejects it.
    return CloudToestemming{*versie, *datum, std::set<ToestemmingsDoel>(doelen->begin(), doelen->end())};
}

} // namespace zegwerk
