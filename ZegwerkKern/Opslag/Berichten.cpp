/*
 * Writes and reads the records passed between the app and its keyboard as JSON objects, through
 * the json helpers for UUIDs, dates and text. Required fields that are missing or of the wrong
 * kind fail the whole record, optional ones go through leesOptioneel, and enum fields travel as
 * their raw names. OpdrachtWachtrij keeps a bounded list of commands and picks out those not yet
 * handled.
 */
#include "Opslag/Berichten.h"

#include "Basis/JsonHulp.h"

#include <algorithm>

namespace zegwerk {

std::string_view rauw(Opdracht::Soort s) {
    switch (s) {
    case Opdracht::Soort::start:
        return "start";
    case Opdracht::Soort::stop:
        return "stop";
    case Opdracht::Soort::sessieStoppen:
        return "sessieStoppen";
    case Opdracht::Soort::maakKorter:
        return "maakKorter";
    case Opdracht::Soort::kortGezegd:
        return "kortGezegd";
    }
    return {};
}

// Unknown text gives none, which makes Opdracht::uitJson drop the command.
template <> std::optional<Opdracht::Soort> uitRauw<Opdracht::Soort>(std::string_view r) {
    return zoekRauw(alleOpdrachtSoorten, r);
}

namespace {

// Optional fields: missing or null is absent (the outer optional holds an empty inner one); a value of
// the wrong kind fails the record (the outer optional is empty).
template <class T, class F>
std::optional<std::optional<T>> leesOptioneel(const Json& obj, std::string_view sleutel, F&& lezer) {
    std::optional<std::optional<T>> uit;
    // An engaged outer optional with an empty inner one lets the early return below mean absent,
    // not failure.
    uit.emplace(); // absent until a value is read
    const Json* v = json::veld(obj, sleutel);
    if (!v) return uit;
    auto w = lezer(*v);
    // A value the reader rejects fails the whole record.
    if (!w) return std::nullopt;
    uit->emplace(std::move(*w));
    return uit;
}

// Non-text or a name Toestand does not know gives none.
std::optional<Toestand> leesToestand(const Json& j) {
    auto s = json::leesTekst(j);
    if (!s) return std::nullopt;
    return uitRauw<Toestand>(*s);
}

} // namespace

// The style key is written only when a style is set; the other four keys are always present.
Json Opdracht::naarJson() const {
    Json j = Json::object();
    j["id"] = json::schrijfUuid(id);
    j["soort"] = std::string(rauw(soort));
    j["zegwerkId"] = json::schrijfUuid(zegwerkId);
    j["tijd"] = json::schrijfDatum(tijd);
    if (stijl) j["stijl"] = std::string(rauw(*stijl));
    return j;
}

std::optional<Opdracht> Opdracht::uitJson(const Json& j) {
    const Json* id = json::veld(j, "id");
    const Json* soort = json::veld(j, "soort");
    const Json* zegwerkId = json::veld(j, "zegwerkId");
    const Json* tijd = json::veld(j, "tijd");
    // All four keys are required; a missing one drops the command.
    if (!id || !soort || !zegwerkId || !tijd) return std::nullopt;
    Opdracht o;
    auto u = json::leesUuid(*id);
    auto st = json::leesTekst(*soort);
    auto z = json::leesUuid(*zegwerkId);
    auto t = json::leesDatum(*tijd);
    // A field of the wrong kind, or an unknown soort below, drops the command as well.
    if (!u || !st || !z || !t) return std::nullopt;
    auto s = uitRauw<Soort>(*st);
    if (!s) return std::nullopt;
    o.id = *u;
    o.soort = *s;
    o.zegwerkId = *z;
    o.tijd = *t;
    // A style the keyboard does not know is no reason to drop the command.
    if (const Json* sj = json::veld(j, "stijl"))
        if (auto tekst = json::leesTekst(*sj)) o.stijl = uitRauw<Stijl>(*tekst);
    return o;
}

Json Resultaat::naarJson() const {
    Json j = Json::object();
    j["zegwerkId"] = json::schrijfUuid(zegwerkId);
    j["tekst"] = tekst;
    j["tijd"] = json::schrijfDatum(tijd);
    // fout is left out when absent; offline and bekijken are always written.
    if (fout) j["fout"] = *fout;
    j["offline"] = offline;
    j["bekijken"] = bekijken;
    return j;
}

std::optional<Resultaat> Resultaat::uitJson(const Json& j) {
    const Json* zegwerkId = json::veld(j, "zegwerkId");
    const Json* tekst = json::veld(j, "tekst");
    const Json* tijd = json::veld(j, "tijd");
    if (!zegwerkId || !tekst || !tijd) return std::nullopt;
    auto z = json::leesUuid(*zegwerkId);
    auto s = json::leesTekst(*tekst);
    auto t = json::leesDatum(*tijd);
    auto fout = leesOptioneel<std::string>(j, "fout", json::leesTekst);
    auto offline = leesOptioneel<bool>(j, "offline", json::leesBool);
    auto bekijken = leesOptioneel<bool>(j, "bekijken", json::leesBool);
    // Only zegwerkId, tekst and tijd are required, yet a present optional field of the wrong kind
    // still fails the record; missing offline or bekijken reads as false.
    if (!z || !s || !t || !fout || !offline || !bekijken) return std::nullopt;
    return Resultaat{
        *z, std::move(*s), *t, std::move(*fout), offline->value_or(false), bekijken->value_or(false)};
}

// Built once on first call and shared by reference; GedeeldeOpslag::status copies it as its
// fallback.
const SessieStatus& SessieStatus::geen() {
    // The platform's distant past: 0001-01-01 00:00 UTC.
    static const SessieStatus g{Toestand::geenSessie, std::nullopt, std::nullopt,
                                Datum::vanSeconden(-62135596800.0), std::nullopt};
    return g;
}

Json SessieStatus::naarJson() const {
    Json j = Json::object();
    j["toestand"] = std::string(rauw(toestand));
    if (zegwerkId) j["zegwerkId"] = json::schrijfUuid(*zegwerkId);
    if (sessieStart) j["sessieStart"] = json::schrijfDatum(*sessieStart);
    j["bijgewerkt"] = json::schrijfDatum(bijgewerkt);
    if (sluitOm) j["sluitOm"] = json::schrijfDatum(*sluitOm);
    return j;
}

std::optional<SessieStatus> SessieStatus::uitJson(const Json& j) {
    const Json* toestand = json::veld(j, "toestand");
    const Json* bijgewerkt = json::veld(j, "bijgewerkt");
    // Only toestand and bijgewerkt are required; zegwerkId, sessieStart and sluitOm may be left
    // out.
    if (!toestand || !bijgewerkt) return std::nullopt;
    auto t = leesToestand(*toestand);
    auto b = json::leesDatum(*bijgewerkt);
    auto z = leesOptioneel<Uuid>(j, "zegwerkId", json::leesUuid);
    auto start = leesOptioneel<Datum>(j, "sessieStart", json::leesDatum);
    auto sluit = leesOptioneel<Datum>(j, "sluitOm", json::leesDatum);
    if (!t || !b || !z || !start || !sluit) return std::nullopt;
    return SessieStatus{*t, *z, *start, *b, *sluit};
}

void OpdrachtWachtrij::voegToe(const Opdracht& opdracht) {
    opdrachten.push_back(opdracht);
    // Trims from the front, so the oldest go first: with 21 after the push, one is erased and the
    // newest 20 remain.
    if (opdrachten.size() > maximum)
        opdrachten.erase(opdrachten.begin(),
                         opdrachten.begin() + static_cast<std::ptrdiff_t>(opdrachten.size() - maximum));
}

// Filters by handled ids and start time, then sorts by tijd; the stable sort keeps queue order for
// equal times.
std::vector<Opdracht> OpdrachtWachtrij::nieuw(const std::set<Uuid>& verwerkt, Datum vanaf) const {
    std::vector<Opdracht> uit;
    for (const auto& o : opdrachten)
        if (!verwerkt.contains(o.id) && o.tijd >= vanaf) uit.push_back(o);
    std::stable_sort(uit.begin(), uit.end(),
                     [](const Opdracht& a, const Opdracht& b) { return a.tijd < b.tijd; });
    return uit;
}

Json OpdrachtWachtrij::naarJson() const {
    Json lijst = Json::array();
    for (const auto& o : opdrachten)
        lijst.push_back(o.naarJson());
    Json j = Json::object();
    j["opdrachten"] = std::move(lijst);
    return j;
}

std::optional<OpdrachtWachtrij> OpdrachtWachtrij::uitJson(const Json& j) {
    const Json* lijst = json::veld(j, "opdrachten");
    if (!lijst) return std::nullopt;
    auto o = json::leesLijst<Opdracht>(*lijst, Opdracht::uitJson);
    // If the list does not read as commands the whole queue is dropped, and GedeeldeOpslag then
    // starts from an empty one.
    if (!o) return std::nullopt;
    return OpdrachtWachtrij{std::move(*o)};
}

} // namespace zegwerk
