/*
 * Holds a meeting's transcript, speaker names, report and processing status, and converts each of
 * them to and from JSON. Each `lees` checks the JSON shape and throws `DecodeerFout` with the path
 * of the offending field. The `uitJson` forms turn that into an empty optional. Display helpers
 * resolve speaker ids to names, group segments into paragraphs and format time stamps. Their
 * hours-or-minutes choice depends on the meeting's length.
 */
#include "Vergadering/Vergadering.h"

#include "Basis/JsonHulp.h"
#include "Basis/Lokalisatie.h"
#include "Basis/Tekst.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace zegwerk {

using namespace vergaderjson;

// ---- Segment, Actie, Verslag ----

Json Segment::naarJson() const {
    Json j = Json::object();
    j["spreker"] = spreker;
    j["start"] = schrijfGetal(start);
    j["eind"] = schrijfGetal(eind);
    j["tekst"] = tekst;
    return j;
}

Segment Segment::lees(const Json& j, const Pad& pad) {
    object(j, pad);
    Segment s;
    s.spreker = vergaderjson::tekst(verplicht(j, "spreker", pad), met(pad, "spreker"));
    s.start = getal(verplicht(j, "start", pad), met(pad, "start"));
    s.eind = getal(verplicht(j, "eind", pad), met(pad, "eind"));
    s.tekst = vergaderjson::tekst(verplicht(j, "tekst", pad), met(pad, "tekst"));
    return s;
}

Json Actie::naarJson() const {
    Json j = Json::object();
    if (wie) j["wie"] = *wie;
    j["wat"] = wat;
    if (wanneer) j["wanneer"] = *wanneer;
    return j;
}

Actie Actie::lees(const Json& j, const Pad& pad) {
    object(j, pad);
    Actie a;
    if (const Json* w = optioneel(j, "wie")) a.wie = vergaderjson::tekst(*w, met(pad, "wie"));
    a.wat = vergaderjson::tekst(verplicht(j, "wat", pad), met(pad, "wat"));
    if (const Json* w = optioneel(j, "wanneer")) a.wanneer = vergaderjson::tekst(*w, met(pad, "wanneer"));
    return a;
}

namespace {

// Checks that `j` is an array and reads each element with `element`. Each element gets the array's
// path extended by its index, so an error points to the exact entry.
template <class T, class F> std::vector<T> leesElementen(const Json& j, const Pad& pad, F&& element) {
    lijst(j, pad);
    std::vector<T> uit;
    uit.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i)
        uit.push_back(element(j[i], met(pad, i)));
    return uit;
}

} // namespace

Json Verslag::naarJson() const {
    Json j = Json::object();
    j["samenvatting"] = samenvatting;
    j["besluiten"] = besluiten;
    Json a = Json::array();
    for (const Actie& actie : acties)
        a.push_back(actie.naarJson());
    j["acties"] = std::move(a);
    return j;
}

Verslag Verslag::lees(const Json& j, const Pad& pad) {
    object(j, pad);
    Verslag v;
    v.samenvatting = vergaderjson::tekst(verplicht(j, "samenvatting", pad), met(pad, "samenvatting"));
    v.besluiten =
        leesElementen<std::string>(verplicht(j, "besluiten", pad), met(pad, "besluiten"),
                                   [](const Json& e, const Pad& p) { return vergaderjson::tekst(e, p); });
    v.acties = leesElementen<Actie>(verplicht(j, "acties", pad), met(pad, "acties"),
                                    [](const Json& e, const Pad& p) { return Actie::lees(e, p); });
    return v;
}

// Only `DecodeerFout` is turned into `nullopt`; any other exception from `lees` still propagates.
std::optional<Verslag> Verslag::uitJson(const Json& j) {
    try {
        return lees(j);
    } catch (const DecodeerFout&) {
        return std::nullopt;
    }
}

// ---- Step and status ----

std::string_view rauw(VergaderingStap s) {
    return s == VergaderingStap::transcriptie ? "transcriptie" : "verslag";
}

std::optional<VergaderingStap> stapUitRauw(std::string_view r) {
    if (r == "transcriptie") return VergaderingStap::transcriptie;
    if (r == "verslag") return VergaderingStap::verslag;
    return std::nullopt;
}

namespace {

// The order must match `VergaderingStatus::Geval`, since both `naarJson` and `lees` convert
// between a `Geval` and its index in this array.
constexpr std::string_view statusNamen[] = {"mislukt", "opgenomen", "transcriptieKlaar", "klaar"};

} // namespace

Json VergaderingStatus::naarJson() const {
    // A failed status is written as a case carrying the failed step's name. Every other case is
    // written as its name mapped to an empty object, for example {"klaar": {}}.
    if (geval_ == Geval::mislukt) return json::schrijfGeval("mislukt", Json(std::string(rauw(*stap_))));
    Json j = Json::object();
    j[std::string(statusNamen[static_cast<int>(geval_)])] = Json::object();
    return j;
}

VergaderingStatus VergaderingStatus::lees(const Json& j, const Pad& pad) {
    object(j, pad);
    // Keys other than the case names are ignored; exactly one case name must be there.
    int aantal = 0;
    int gevonden = -1;
    for (int i = 0; i < 4; ++i)
        if (j.contains(std::string(statusNamen[i]))) {
            ++aantal;
            gevonden = i;
        }
    // Zero names, or two such as both "klaar" and "opgenomen", are refused.
    if (aantal != 1)
        throw DecodeerFout(DecodeerFout::Soort::typeMismatch, pad,
                           "Invalid number of keys found, expected one.");
    const std::string_view naam = statusNamen[gevonden];
    const Pad binnenPad = met(pad, naam);
    // The value under the case name must be an object, even for the cases that carry nothing.
    const Json& binnen = object(j.at(std::string(naam)), binnenPad);
    const auto geval = static_cast<Geval>(gevonden);
    if (geval != Geval::mislukt) return {geval, {}};

    const Pad stapPad = met(binnenPad, "_0");
    // The failed step is stored under "_0" inside the case object.
    const std::string r = vergaderjson::tekst(verplicht(binnen, "_0", binnenPad), stapPad);
    const auto stap = stapUitRauw(r);
    if (!stap)
        throw DecodeerFout(DecodeerFout::Soort::dataCorrupted, stapPad,
                           "Cannot initialize VergaderingStap from invalid String value.");
    return mislukt(*stap);
}

// ---- Meeting ----

void Vergadering::transcriptieKlaar(std::vector<Segment> segmenten, double duur) {
    segmenten_ = std::move(segmenten);
    duur_ = duur;
    status_ = VergaderingStatus::transcriptieKlaar();
}

void Vergadering::verslagKlaar(Verslag verslag) {
    verslag_ = std::move(verslag);
    status_ = VergaderingStatus::klaar();
}

void Vergadering::mislukt(VergaderingStap stap) {
    status_ = VergaderingStatus::mislukt(stap);
}

void Vergadering::opnieuw() {
    if (status_.geval() != VergaderingStatus::Geval::mislukt) return;
    // A failed transcription goes back to `opgenomen` and a failed report to `transcriptieKlaar`.
    // This is the status each of those steps starts from.
    status_ = *status_.stap() == VergaderingStap::transcriptie ? VergaderingStatus::opgenomen()
                                                               : VergaderingStatus::transcriptieKlaar();
}

std::vector<std::string> Vergadering::sprekerIds() const {
    std::vector<std::string> uit;
    for (const Segment& s : segmenten_)
        if (std::find(uit.begin(), uit.end(), s.spreker) == uit.end()) uit.push_back(s.spreker);
    return uit;
}

namespace {

// "spreker_" and a signed 64-bit decimal ("+" allowed), nothing else.
std::optional<int64_t> sprekerNummer(std::string_view id) {
    constexpr std::string_view voorvoegsel = "spreker_";
    if (!id.starts_with(voorvoegsel)) return std::nullopt;
    std::string_view rest = id.substr(voorvoegsel.size());
    bool negatief = false;
    // Examples: "spreker_+7" gives 7 and "spreker_-3" gives -3. "spreker_" and "spreker_+" have no
    // digits and give nothing.
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negatief = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty()) return std::nullopt;
    for (char c : rest)
        if (c < '0' || c > '9') return std::nullopt;
    // Read with the sign so that the most negative value still fits.
    std::string getal = negatief ? "-" + std::string(rest) : std::string(rest);
    int64_t n = 0;
    const auto [eind, fout] = std::from_chars(getal.data(), getal.data() + getal.size(), n);
    // A value beyond the 64-bit range makes `from_chars` report an error, so the id is treated as
    // not numbered.
    if (fout != std::errc{} || eind != getal.data() + getal.size()) return std::nullopt;
    return n;
}

} // namespace

// The order of precedence is a name the user gave, then the localised "unknown" text, then the
// localised numbered label, and last the raw id. A user name therefore overrides even "onbekend"
// and numbered ids.
std::string Vergadering::naam(std::string_view id) const {
    if (auto it = sprekers_.find(std::string(id)); it != sprekers_.end()) return it->second;
    if (id == "onbekend") return VergaderingTekst::onbekend();
    if (auto n = sprekerNummer(id)) return VergaderingTekst::spreker(*n);
    return std::string(id);
}

// Skips segments whose text is blank after trimming, so it returns the first thing the speaker
// actually said.
std::optional<std::string> Vergadering::eersteUitspraak(std::string_view id) const {
    for (const Segment& s : segmenten_) {
        if (s.spreker != id) continue;
        std::string t = tekst::trimWitEnRegels(s.tekst);
        if (!t.empty()) return t;
    }
    return std::nullopt;
}

void Vergadering::hernoem(std::string_view id, std::string_view naam) {
    std::string schoon = tekst::trimWitEnRegels(naam);
    if (schoon.empty())
        sprekers_.erase(std::string(id));
    else
        sprekers_.insert_or_assign(std::string(id), std::move(schoon));
}

std::vector<Vergadering::Alinea> Vergadering::alineas() const {
    std::vector<Alinea> uit;
    for (const Segment& s : segmenten_) {
        std::string t = tekst::trimWitEnRegels(s.tekst);
        if (t.empty()) continue;
        // Blank segments were skipped above, so a blank segment of another speaker does not split
        // one speaker's paragraph. The paragraph's start is that of its first non-blank segment.
        if (!uit.empty() && uit.back().spreker == s.spreker) {
            uit.back().tekst += ' ';
            uit.back().tekst += t;
        } else {
            uit.push_back({s.spreker, s.start, std::move(t)});
        }
    }
    return uit;
}

std::string tijdstempel(double seconden, bool metUren) {
    // Not finite or below zero shows as 0; beyond the 64-bit range stops at its end.
    int64_t totaal = 0;
    if (std::isfinite(seconden) && seconden > 0)
        totaal = seconden >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(std::trunc(seconden));
    char buf[64];
    if (metUren)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(totaal / 3600),
                      static_cast<long long>(totaal / 60 % 60), static_cast<long long>(totaal % 60));
    else
        std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>(totaal / 60),
                      static_cast<long long>(totaal % 60));
    return buf;
}

std::string Vergadering::tijd(double seconden) const {
    double lengte = duur_;
    // The last segment can end after the recorded length. With a length of 3500 s and a last
    // segment ending at 3610 s, the hours form is used.
    if (!segmenten_.empty()) lengte = std::max(duur_, segmenten_.back().eind);
    return tijdstempel(seconden, lengte >= 3600.0);
}

Json Vergadering::naarJson() const {
    Json j = Json::object();
    Json seg = Json::array();
    for (const Segment& s : segmenten_)
        seg.push_back(s.naarJson());
    j["segmenten"] = std::move(seg);
    Json spr = Json::object();
    for (const auto& [id, naam] : sprekers_)
        spr[id] = naam;
    j["sprekers"] = std::move(spr);
    if (verslag_) j["verslag"] = verslag_->naarJson();
    j["duur"] = schrijfGetal(duur_);
    j["status"] = status_.naarJson();
    return j;
}

// "segmenten", "sprekers", "duur" and "status" are required and "verslag" is optional. Each
// speaker name must be a string.
Vergadering Vergadering::lees(const Json& j, const Pad& pad) {
    object(j, pad);
    Vergadering v;
    v.segmenten_ = leesElementen<Segment>(verplicht(j, "segmenten", pad), met(pad, "segmenten"),
                                          [](const Json& e, const Pad& p) { return Segment::lees(e, p); });
    const Pad sprPad = met(pad, "sprekers");
    const Json& spr = object(verplicht(j, "sprekers", pad), sprPad);
    for (const auto& [id, naam] : spr.items())
        v.sprekers_[id] = vergaderjson::tekst(naam, met(sprPad, id));
    if (const Json* vs = optioneel(j, "verslag")) v.verslag_ = Verslag::lees(*vs, met(pad, "verslag"));
    v.duur_ = getal(verplicht(j, "duur", pad), met(pad, "duur"));
    v.status_ = VergaderingStatus::lees(verplicht(j, "status", pad), met(pad, "status"));
    return v;
}

std::optional<Vergadering> Vergadering::uitJson(const Json& j) {
    try {
        return lees(j);
    } catch (const DecodeerFout&) {
        return std::nullopt;
    }
}

// ---- Texts ----

namespace VergaderingTekst {
std::string onbekend() {
    return gelokaliseerd("Onbekend");
}
std::string spreker(int64_t nummer) {
    return gelokaliseerd("Spreker %lld", {nummer});
}
std::string samenvatting() {
    return gelokaliseerd("Samenvatting");
}
std::string besluiten() {
    return gelokaliseerd("Besluiten");
}
std::string actiepunten() {
    return gelokaliseerd("Actiepunten");
}
std::string transcript() {
    return gelokaliseerd("Transcript");
}
std::string nogNiemand() {
    return gelokaliseerd("Nog niemand");
}
} // namespace VergaderingTekst

} // namespace zegwerk
