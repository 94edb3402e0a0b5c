/*
 * Converts the settings record and its enums to raw text and JSON and back, and gives their
 * localised display names. Each enum here is read back by `zoekRauw` over its list of all values,
 * so `rauw` and those lists must name the same values. `ZegwerkInstellingen` keeps its three
 * term-keyed tables (replacements, origins, counts) limited to the word list whenever that list
 * changes through its setters. `uitJson` starts from the default record and overwrites a field
 * only when that field reads, so a broken or unknown field keeps its default while the rest still
 * loads.
 */
#include "Opslag/Instellingen.h"

#include "Basis/JsonHulp.h"
#include "Basis/Lokalisatie.h"

#include <set>

namespace zegwerk {

std::string_view rauw(Motor m) {
    switch (m) {
    case Motor::openAI:
        return "openai";
    case Motor::mistral:
        return "mistral";
    case Motor::test:
        return "test";
    case Motor::zegwerk:
        return "zegwerk";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    return {};
}

template <> std::optional<Motor> uitRauw<Motor>(std::string_view r) {
    return zoekRauw(alleMotoren, r);
}

// Localised, user-facing label for each engine; the raw spelling above is what gets stored.
std::string motor::omschrijving(Motor m) {
    switch (m) {
    case Motor::openAI:
        return gelokaliseerd("OpenAI (standaard)");
    case Motor::mistral:
        return gelokaliseerd("Mistral (EU-modus)");
    case Motor::test:
        return gelokaliseerd("Testmodus (geen netwerk)");
    case Motor::zegwerk:
        return gelokaliseerd("Zegwerk-server");
    }
    return {};
}

std::string motor::bureaubladNaam(Motor m) {
    // Only the server engine gets a longer desktop label; every other engine shares its
    // description.
    if (m == Motor::zegwerk) return gelokaliseerd("Zegwerk-server (Mistral, EU)");
    return omschrijving(m);
}

std::string_view rauw(Aanbieder a) {
    // Two-valued test: any value that is not openAI spells "mistral".
    return a == Aanbieder::openAI ? "openai" : "mistral";
}

template <> std::optional<Aanbieder> uitRauw<Aanbieder>(std::string_view r) {
    return zoekRauw(alleAanbieders, r);
}

std::string_view aanbieder::naam(Aanbieder a) {
    return a == Aanbieder::openAI ? "OpenAI" : "Mistral";
}

std::string_view rauw(Weergave w) {
    switch (w) {
    case Weergave::automatisch:
        return "automatisch";
    case Weergave::licht:
        return "licht";
    case Weergave::donker:
        return "donker";
    }
    return {};
}

template <> std::optional<Weergave> uitRauw<Weergave>(std::string_view r) {
    return zoekRauw(alleWeergaven, r);
}

std::string weergave::naam(Weergave w) {
    switch (w) {
    case Weergave::automatisch:
        return gelokaliseerd("Automatisch");
    case Weergave::licht:
        return gelokaliseerd("Licht");
    case Weergave::donker:
        return gelokaliseerd("Donker");
    }
    return {};
}

// Automatic follows the system setting, and the two fixed choices ignore it.
bool weergave::isDonker(Weergave w, bool systeemDonker) {
    switch (w) {
    case Weergave::automatisch:
        return systeemDonker;
    case Weergave::licht:
        return false;
    case Weergave::donker:
        return true;
    }
    // A value outside the enumerators falls back to the system setting, as automatic does.
    return systeemDonker;
}

std::string_view rauw(Opschoonniveau n) {
    // Any value that is not licht spells "strak".
    return n == Opschoonniveau::licht ? "licht" : "strak";
}

template <> std::optional<Opschoonniveau> uitRauw<Opschoonniveau>(std::string_view r) {
    return zoekRauw(alleOpschoonniveaus, r);
}

std::string opschoonniveau::naam(Opschoonniveau n) {
    return n == Opschoonniveau::licht ? gelokaliseerd("Licht") : gelokaliseerd("Strak");
}

std::string_view rauw(WoordHerkomst::Bron b) {
    switch (b) {
    case WoordHerkomst::Bron::handmatig:
        return "handmatig";
    case WoordHerkomst::Bron::notitie:
        return "notitie";
    case WoordHerkomst::Bron::toetsenbord:
        return "toetsenbord";
    }
    return {};
}

template <> std::optional<WoordHerkomst::Bron> uitRauw<WoordHerkomst::Bron>(std::string_view r) {
    // The list of all origins is local to this lookup and must hold the same values that `rauw`
    // spells above.
    static constexpr std::array<WoordHerkomst::Bron, 3> alle{
        WoordHerkomst::Bron::handmatig, WoordHerkomst::Bron::notitie, WoordHerkomst::Bron::toetsenbord};
    return zoekRauw(alle, r);
}

Json WoordHerkomst::naarJson() const {
    Json j = Json::object();
    j["bron"] = std::string(rauw(bron));
    j["datum"] = json::schrijfDatum(datum);
    return j;
}

// Both fields must be present and must read, and the source must be a known spelling; otherwise
// the whole origin is none.
std::optional<WoordHerkomst> WoordHerkomst::uitJson(const Json& j) {
    const Json* b = json::veld(j, "bron");
    const Json* d = json::veld(j, "datum");
    if (!b || !d) return std::nullopt;
    auto bt = json::leesTekst(*b);
    auto dt = json::leesDatum(*d);
    if (!bt || !dt) return std::nullopt;
    auto bron = uitRauw<Bron>(*bt);
    if (!bron) return std::nullopt;
    return WoordHerkomst{*bron, *dt};
}

ZegwerkInstellingen ZegwerkInstellingen::standaard() {
    // Built on the first call only; the by-value return gives each caller its own copy, so nobody
    // can alter the shared default.
    static const ZegwerkInstellingen s{};
    return s;
}

void ZegwerkInstellingen::zetWoorden(std::vector<std::string> woorden) {
    woorden_ = std::move(woorden);
    woordenGewijzigd();
}

// Collects every word lowercased and NFC-normalised, then erases each table entry whose key,
// normalised the same way, is not among them. Example: with words {"Zegwerk"}, a replacement under
// "ZEGWERK" stays, because both become "zegwerk", but one under "Opslag" is removed.
void ZegwerkInstellingen::woordenGewijzigd() {
    std::set<std::string> termen;
    for (const auto& w : woorden_)
        termen.insert(tekst::nfc(tekst::kleineLetters(w)));
    auto houd = [&](auto& tabel) {
        std::erase_if(tabel, [&](const auto& e) {
            return !termen.contains(tekst::nfc(tekst::kleineLetters(e.first)));
        });
    };
    houd(vervangingen);
    houd(herkomst);
    houd(toepassingen);
}

std::optional<Aanbieder> ZegwerkInstellingen::verwerker() const {
    switch (motor) {
    // The test engine has no service, and the server engine defers to `serverAanbieder`.
    case Motor::openAI:
        return Aanbieder::openAI;
    case Motor::mistral:
        return Aanbieder::mistral;
    case Motor::test:
        return std::nullopt;
    case Motor::zegwerk:
        return serverAanbieder;
    }
    return std::nullopt;
}

namespace {

// None when the value is not text or is not a known raw spelling of E.
template <class E> std::optional<E> leesEnum(const Json& j) {
    auto s = json::leesTekst(j);
    if (!s) return std::nullopt;
    return uitRauw<E>(*s);
}

} // namespace

// Writes every field, with enums in their raw spelling, so the result reads back through
// `uitJson`.
Json ZegwerkInstellingen::naarJson() const {
    Json j = Json::object();
    j["motor"] = std::string(rauw(motor));
    j["opschonen"] = opschonen;
    j["woorden"] = woorden_;
    Json v = Json::object();
    for (const auto& [k, lijst] : vervangingen)
        v[k] = lijst;
    j["vervangingen"] = std::move(v);
    Json h = Json::object();
    for (const auto& [k, w] : herkomst)
        h[k] = w.naarJson();
    j["herkomst"] = std::move(h);
    Json t = Json::object();
    for (const auto& [k, n] : toepassingen)
        t[k] = n;
    j["toepassingen"] = std::move(t);
    j["standaardStijl"] = std::string(rauw(standaardStijl));
    Json rijen = Json::array();
    for (const auto& r : stijlPerApp)
        rijen.push_back(r.naarJson());
    j["stijlPerApp"] = std::move(rijen);
    // Left out when none; on reading, a missing key keeps the default, which is none.
    if (syncBijgewerkt) j["syncBijgewerkt"] = json::schrijfDatum(*syncBijgewerkt);
    j["weergave"] = std::string(rauw(weergave));
    j["ruisonderdrukking"] = ruisonderdrukking;
    j["microfoonKlaar"] = microfoonKlaar::rauw(microfoonKlaar);
    j["abcKnop"] = std::string(rauw(abcKnop));
    j["spraakopdrachten"] = spraakopdrachten;
    j["koptelefoonMicrofoon"] = koptelefoonMicrofoon;
    j["opToestel"] = opToestel;
    j["automatischOffline"] = automatischOffline;
    j["stijlVoorbeelden"] = stijlVoorbeelden;
    j["opschoonNiveau"] = std::string(rauw(opschoonNiveau));
    j["langeDictatenBekijken"] = langeDictatenBekijken;
    j["serverAanbieder"] = std::string(rauw(serverAanbieder));
    return j;
}

std::optional<ZegwerkInstellingen> ZegwerkInstellingen::uitJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    ZegwerkInstellingen s = standaard();
    // Assigns the target only when the key exists and the reader gives a value, so a wrong type or
    // an unknown spelling keeps the default.
    auto lees = [&](std::string_view sleutel, auto lezer, auto& doel) {
        if (const Json* v = json::veld(j, sleutel))
            if (auto w = lezer(*v)) doel = std::move(*w);
    };
    lees("motor", leesEnum<Motor>, s.motor);
    lees("opschonen", json::leesBool, s.opschonen);
    // Read straight into the list, without the pruning step, so stored tables load as they are.
    lees("woorden", json::leesTekstLijst, s.woorden_);
    lees(
        "vervangingen",
        [](const Json& v) { return json::leesMap<std::vector<std::string>>(v, json::leesTekstLijst); },
        s.vervangingen);
    lees(
        "herkomst", [](const Json& v) { return json::leesMap<WoordHerkomst>(v, WoordHerkomst::uitJson); },
        s.herkomst);
    lees(
        "toepassingen", [](const Json& v) { return json::leesMap<int64_t>(v, json::leesGeheel); },
        s.toepassingen);
    lees("standaardStijl", leesEnum<Stijl>, s.standaardStijl);
    lees(
        "stijlPerApp", [](const Json& v) { return json::leesLijst<AppStijl>(v, AppStijl::uitJson); },
        s.stijlPerApp);
    // Assigned directly instead of through `lees`: a present key that does not read as a date
    // leaves the field none.
    if (const Json* v = json::veld(j, "syncBijgewerkt")) s.syncBijgewerkt = json::leesDatum(*v);
    lees("weergave", leesEnum<Weergave>, s.weergave);
    lees("ruisonderdrukking", json::leesBool, s.ruisonderdrukking);
    lees(
        "microfoonKlaar",
        [](const Json& v) -> std::optional<MicrofoonKlaar> {
            // A whole number only: 120.5 is no raw value.
            if (!v.is_number()) return std::nullopt;
            auto n = json::leesGeheel(v);
            if (!n) return std::nullopt;
            // A whole number that `microfoonKlaar::uitRauw` gives no value for keeps the default
            // of two minutes.
            return microfoonKlaar::uitRauw(*n);
        },
        s.microfoonKlaar);
    lees("abcKnop", leesEnum<AbcKnop>, s.abcKnop);
    lees("spraakopdrachten", json::leesBool, s.spraakopdrachten);
    lees("koptelefoonMicrofoon", json::leesBool, s.koptelefoonMicrofoon);
    // Cleared before reading although the default is on: a stored record without the key reads as
    // off. For example, {"motor":"openai"} gives false, while a fresh default record gives true.
    s.opToestel = false;
    lees("opToestel", json::leesBool, s.opToestel);
    lees("automatischOffline", json::leesBool, s.automatischOffline);
    lees("stijlVoorbeelden", json::leesTekstLijst, s.stijlVoorbeelden);
    lees("opschoonNiveau", leesEnum<Opschoonniveau>, s.opschoonNiveau);
    lees("langeDictatenBekijken", json::leesBool, s.langeDictatenBekijken);
    lees("serverAanbieder", leesEnum<Aanbieder>, s.serverAanbieder);
    return s;
}

// Word lists and term-keyed tables are compared canonically, every other field with ==. A field
// added to the record must be added here too, or two records that differ only in it compare equal.
bool operator==(const ZegwerkInstellingen& a, const ZegwerkInstellingen& b) {
    return a.motor == b.motor && a.opschonen == b.opschonen && tekst::gelijk(a.woorden_, b.woorden_) &&
           tekstMapsGelijk(a.vervangingen, b.vervangingen) && tekstMapsGelijk(a.herkomst, b.herkomst) &&
           tekstMapsGelijk(a.toepassingen, b.toepassingen) && a.standaardStijl == b.standaardStijl &&
           a.stijlPerApp == b.stijlPerApp && a.syncBijgewerkt == b.syncBijgewerkt &&
           a.weergave == b.weergave && a.ruisonderdrukking == b.ruisonderdrukking &&
           a.microfoonKlaar == b.microfoonKlaar && a.abcKnop == b.abcKnop &&
           a.spraakopdrachten == b.spraakopdrachten && a.koptelefoonMicrofoon == b.koptelefoonMicrofoon &&
           a.opToestel == b.opToestel && a.automatischOffline == b.automatischOffline &&
           tekst::gelijk(a.stijlVoorbeelden, b.stijlVoorbeelden) && a.opschoonNiveau == b.opschoonNiveau &&
           a.langeDictatenBekijken == b.langeDictatenBekijken && a.serverAanbieder == b.serverAanbieder;
}

} // namespace zegwerk
