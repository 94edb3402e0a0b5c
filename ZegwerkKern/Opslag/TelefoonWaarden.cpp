/*
 * Converts values of the phone-side settings to and from their raw forms, gives localised names,
 * and reads and writes two stored records. The microphone-ready option converts from a number of
 * seconds, while the ABC button, the session state and preview events convert from strings through
 * zoekRauw over their all-values arrays, so parsing depends on rauw and those arrays agreeing.
 * LeerWachtrij holds term/variant pairs to learn, with bounds and case-insensitive duplicate
 * checks. VoorvertoningTelling keeps a count per preview event name, saturating at the int64
 * limit.
 */
#include "Opslag/TelefoonWaarden.h"

#include "Basis/JsonHulp.h"
#include "Basis/Lokalisatie.h"
#include "Basis/Tekst.h"

#include <limits>

namespace zegwerk {

std::optional<MicrofoonKlaar> microfoonKlaar::uitRauw(int64_t seconden) {
    // The raw value is a number of seconds; a count that matches no option gives none rather than
    // the nearest one.
    for (auto m : alleMicrofoonKlaar)
        if (rauw(m) == seconden) return m;
    return std::nullopt;
}

std::string microfoonKlaar::naam(MicrofoonKlaar m) {
    switch (m) {
    case MicrofoonKlaar::directUit:
        return gelokaliseerd("Direct uit");
    case MicrofoonKlaar::eenMinuut:
        return gelokaliseerd("1 minuut");
    case MicrofoonKlaar::tweeMinuten:
        return gelokaliseerd("2 minuten");
    case MicrofoonKlaar::vijfMinuten:
        return gelokaliseerd("5 minuten");
    case MicrofoonKlaar::tienMinuten:
        return gelokaliseerd("10 minuten");
    case MicrofoonKlaar::halfUur:
        return gelokaliseerd("Half uur");
    case MicrofoonKlaar::eenUur:
        return gelokaliseerd("1 uur");
    }
    // Reached only for a value outside the enumerators, which gets an empty name.
    return {};
}

std::string_view rauw(AbcKnop k) {
    // Every value other than iosToetsenbord maps to "ingebouwd".
    return k == AbcKnop::iosToetsenbord ? "ios" : "ingebouwd";
}

template <> std::optional<AbcKnop> uitRauw<AbcKnop>(std::string_view r) {
    return zoekRauw(alleAbcKnoppen, r);
}

std::string abcKnop::naam(AbcKnop k) {
    return k == AbcKnop::iosToetsenbord ? gelokaliseerd("iOS-toetsenbord")
                                        : gelokaliseerd("Ingebouwd toetsenbord (standaard)");
}

std::string_view rauw(Toestand t) {
    switch (t) {
    case Toestand::geenSessie:
        return "geenSessie";
    case Toestand::klaar:
        return "klaar";
    case Toestand::neemtOp:
        return "neemtOp";
    case Toestand::verwerken:
        return "verwerken";
    }
    return {};
}

template <> std::optional<Toestand> uitRauw<Toestand>(std::string_view r) {
    return zoekRauw(alleToestanden, r);
}

Json LeerWachtrij::Paar::naarJson() const {
    Json j = Json::object();
    j["id"] = json::schrijfUuid(id);
    j["term"] = term;
    j["variant"] = variant;
    j["datum"] = json::schrijfDatum(datum);
    return j;
}

std::optional<LeerWachtrij::Paar> LeerWachtrij::Paar::uitJson(const Json& j) {
    const Json* id = json::veld(j, "id");
    const Json* term = json::veld(j, "term");
    const Json* variant = json::veld(j, "variant");
    const Json* datum = json::veld(j, "datum");
    // All four keys are required and each must decode; any failure gives none rather than a
    // partial pair.
    if (!id || !term || !variant || !datum) return std::nullopt;
    auto u = json::leesUuid(*id);
    auto t = json::leesTekst(*term);
    auto v = json::leesTekst(*variant);
    auto d = json::leesDatum(*datum);
    if (!u || !t || !v || !d) return std::nullopt;
    return Paar{*u, *t, *v, *d};
}

bool LeerWachtrij::voegToe(const Paar& p) {
    // Each rejection returns false and leaves the queue unchanged: full queue, empty term or
    // variant, more than 100 characters in either, or a duplicate.
    if (paren.size() >= maximum) return false;
    if (p.term.empty() || p.variant.empty()) return false;
    if (tekst::aantalTekens(p.term) > 100 || tekst::aantalTekens(p.variant) > 100) return false;
    auto term = tekst::kleineLetters(p.term);
    auto variant = tekst::kleineLetters(p.variant);
    // Duplicates are found ignoring case on both parts: ("Zegwerk", "zeg werk") is refused while
    // ("zegwerk", "Zeg werk") is queued. The pair is stored with its case as given.
    for (const auto& q : paren)
        if (tekst::gelijk(tekst::kleineLetters(q.term), term) &&
            tekst::gelijk(tekst::kleineLetters(q.variant), variant))
            return false;
    paren.push_back(p);
    return true;
}

namespace {
// Lists every event for uitRauw; an event missing here cannot be parsed back from its raw name.
constexpr std::array<VoorvertoningTelling::Gebeurtenis, 7> alleGebeurtenissen{
    VoorvertoningTelling::Gebeurtenis::getoond,
    VoorvertoningTelling::Gebeurtenis::origineelIngevoegd,
    VoorvertoningTelling::Gebeurtenis::korterGevraagd,
    VoorvertoningTelling::Gebeurtenis::kortGezegdGevraagd,
    VoorvertoningTelling::Gebeurtenis::korterIngevoegd,
    VoorvertoningTelling::Gebeurtenis::kortGezegdIngevoegd,
    VoorvertoningTelling::Gebeurtenis::geannuleerd};
}

std::string_view rauw(VoorvertoningTelling::Gebeurtenis g) {
    using G = VoorvertoningTelling::Gebeurtenis;
    switch (g) {
    case G::getoond:
        return "getoond";
    case G::origineelIngevoegd:
        return "origineelIngevoegd";
    case G::korterGevraagd:
        return "korterGevraagd";
    case G::kortGezegdGevraagd:
        return "kortGezegdGevraagd";
    case G::korterIngevoegd:
        return "korterIngevoegd";
    case G::kortGezegdIngevoegd:
        return "kortGezegdIngevoegd";
    case G::geannuleerd:
        return "geannuleerd";
    }
    return {};
}

template <>
std::optional<VoorvertoningTelling::Gebeurtenis>
uitRauw<VoorvertoningTelling::Gebeurtenis>(std::string_view r) {
    return zoekRauw(alleGebeurtenissen, r);
}

void VoorvertoningTelling::tel(Gebeurtenis g) {
    // A stored count at its limit stays there rather than wrapping.
    int64_t& n = aantallen[std::string(rauw(g))];
    if (n < std::numeric_limits<int64_t>::max()) ++n;
}

Json VoorvertoningTelling::naarJson() const {
    Json a = Json::object();
    for (const auto& [k, v] : aantallen)
        a[k] = v;
    Json j = Json::object();
    j["aantallen"] = std::move(a);
    return j;
}

std::optional<VoorvertoningTelling> VoorvertoningTelling::uitJson(const Json& j) {
    const Json* a = json::veld(j, "aantallen");
    if (!a || !a->is_object()) return std::nullopt;
    VoorvertoningTelling t;
    // Keys are not checked against the event names, so any key in the document is kept; a count
    // that is not an integer rejects the whole record.
    for (const auto& [k, v] : a->items()) {
        auto n = json::leesGeheel(v);
        if (!n) return std::nullopt;
        t.aantallen[k] = *n;
    }
    return t;
}

} // namespace zegwerk
