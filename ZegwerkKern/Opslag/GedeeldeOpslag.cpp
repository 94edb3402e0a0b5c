/*
 * Gives both processes typed access to one shared key-value store: settings, session status, the
 * command queue, the log book, learning pairs, counters and one-time migrations each live under a
 * fixed key. Reads decode a snapshot taken from the store and fall back to a default when a key is
 * missing or unreadable. Changes that depend on the current content run inside the store's wijzig
 * call, so reading and writing happen as one step. Records travel as JSON through BerichtCodec,
 * and methods returning Bewaard pass a failed save to the hook set with bijSchrijffout.
 */
#include "Opslag/GedeeldeOpslag.h"

#include "Opslag/BerichtCodec.h"
#include "Opslag/Constanten.h"

#include <algorithm>

namespace zegwerk {

namespace {

namespace sleutel {
const std::string status = "sessie.status";
const std::string hartslag = "sessie.hartslag";
const std::string resultaat = "sessie.resultaat";
const std::string opdrachten = "sessie.opdrachten";
// A prefix, not a whole key: each learning pair is stored under it followed by the pair's id in
// upper-case text.
const std::string leerpaar = "toetsenbord.leerpaar.";
const std::string gezien = "toetsenbord.gezien";
const std::string stijl = "toetsenbord.stijl";
const std::string aantalDictaten = "toetsenbord.aantalDictaten";
const std::string voorvertoning = "toetsenbord.voorvertoningTelling";
const std::string ruisUit = "migratie.ruisonderdrukkingUit";
const std::string instellingen = "instellingen";
const std::string abcIngebouwd = "migratie.abcIngebouwd";
const std::string eigenSleutels = "migratie.eigenSleutelsNaarZegwerk";
const std::string toestemming = "toestemming.cloud";
const std::string diagnose = "diagnose.laatsteDictaat";
const std::string logboek = "logboek";
const std::string bureaublad = "mac.instellingen";
const std::string klembordHerstellen = "mac.klembordHerstellen";
const std::string toonBalk = "mac.toonBalk";
const std::string automatischZoeken = "updates.automatischZoeken";
const std::string laatsteUpdateControle = "updates.laatsteControle";
} // namespace sleutel

// The log book is stored as a bare JSON array.
struct Logboek {
    std::vector<LogRegel> regels;
    Json naarJson() const {
        Json lijst = Json::array();
        for (const auto& r : regels)
            lijst.push_back(r.naarJson());
        return lijst;
    }
    // If leesLijst rejects the array the whole log is unreadable; logboek then returns an empty
    // list and the next log call writes a fresh one.
    static std::optional<Logboek> uitJson(const Json& j) {
        auto r = json::leesLijst<LogRegel>(j, LogRegel::uitJson);
        if (!r) return std::nullopt;
        return Logboek{std::move(*r)};
    }
};

// A missing key and stored data that does not decode as a T both give none; callers pick the
// fallback.
template <class T> std::optional<T> leesJson(const StandaardInhoud& inhoud, std::string_view sleutel) {
    auto g = inhoud.gegevens(sleutel);
    if (!g) return std::nullopt;
    return BerichtCodec::decodeer<T>(g->bytes);
}

// When the value cannot be written the key is removed rather than keeping the old value, so later
// reads fall back to their default.
template <class T> void schrijfJson(StandaardInhoud& inhoud, const std::string& sleutel, const T& waarde) {
    if (auto data = BerichtCodec::codeer(waarde))
        inhoud.zet(sleutel, Gegevens{std::move(*data)});
    else
        inhoud.verwijder(sleutel);
}

// Accepts integer and floating values; any other kind gives none.
std::optional<double> leesGetal(const StandaardInhoud& inhoud, std::string_view sleutel) {
    auto w = inhoud.waarde(sleutel);
    if (!w) return std::nullopt;
    if (auto* n = std::get_if<int64_t>(&*w)) return static_cast<double>(*n);
    if (auto* d = std::get_if<double>(&*w)) return *d;
    return std::nullopt;
}

std::optional<Datum> leesMoment(const StandaardInhoud& inhoud, std::string_view sleutel) {
    auto s = leesGetal(inhoud, sleutel);
    // Zero, negative or NaN seconds count as absent; 1700000000 seconds becomes a Datum of
    // 1700000000000 ms.
    if (!s || !(*s > 0)) return std::nullopt;
    return Datum::vanSeconden(*s);
}

int64_t leesGeheel(const StandaardInhoud& inhoud, std::string_view sleutel) {
    auto w = inhoud.waarde(sleutel);
    if (!w) return 0;
    if (auto* n = std::get_if<int64_t>(&*w)) return *n;
    // Floating values are truncated toward zero, 3.9 giving 3, and only when finite and below 9e18
    // in size, which keeps the cast inside the int64 range; anything else counts as 0.
    if (auto* d = std::get_if<double>(&*w); d && std::isfinite(*d) && std::fabs(*d) < 9.0e18)
        return static_cast<int64_t>(*d);
    return 0;
}

// A switch of the desktop: true unless a Boolean false is stored.
bool leesSchakelaar(const StandaardInhoud& inhoud, std::string_view sleutel) {
    // A missing key or a value of another kind reads as on.
    auto w = inhoud.waarde(sleutel);
    const bool* b = w ? std::get_if<bool>(&*w) : nullptr;
    return b ? *b : true;
}

// Whether stored desktop settings name a hold key of their own.
bool heeftHoudtoets(const std::optional<Gegevens>& g) {
    // No data, bad JSON, no object, no houdToets key or a name HoudToets does not know all count
    // as no hold key.
    if (!g) return false;
    const std::optional<Json> j = json::ontleed(g->bytes);
    if (!j || !j->is_object()) return false;
    const Json* h = json::veld(*j, "houdToets");
    if (!h) return false;
    auto t = json::leesTekst(*h);
    return t && uitRauw<HoudToets>(*t).has_value();
}

// True or a nonzero integer count as set; anything else, a floating value included, counts as not
// set.
bool leesVlag(const StandaardInhoud& inhoud, std::string_view sleutel) {
    auto w = inhoud.waarde(sleutel);
    if (!w) return false;
    if (auto* b = std::get_if<bool>(&*w)) return *b;
    if (auto* n = std::get_if<int64_t>(&*w)) return *n != 0;
    return false;
}

ZegwerkInstellingen leesInstellingen(const StandaardInhoud& inhoud) {
    // Missing or unreadable settings give ZegwerkInstellingen::standaard().
    return leesJson<ZegwerkInstellingen>(inhoud, sleutel::instellingen)
        .value_or(ZegwerkInstellingen::standaard());
}

LeerWachtrij leesLeerWachtrij(const StandaardInhoud& inhoud) {
    std::vector<LeerWachtrij::Paar> paren;
    // Walks every key; pairs that fail to decode are skipped, not removed.
    for (const auto& k : inhoud.sleutels()) {
        if (!k.starts_with(sleutel::leerpaar)) continue;
        if (auto p = leesJson<LeerWachtrij::Paar>(inhoud, k)) paren.push_back(std::move(*p));
    }
    // Oldest first by datum, stable so equal dates keep the order of sleutels(); voegToe then
    // rebuilds the queue under its own rules, leaving out any pair it refuses.
    std::stable_sort(paren.begin(), paren.end(),
                     [](const auto& a, const auto& b) { return a.datum < b.datum; });
    LeerWachtrij w;
    for (const auto& p : paren)
        w.voegToe(p);
    return w;
}

} // namespace

// ---- LogRegel ----

std::string_view rauw(LogRegel::Bron b) {
    // Any source other than app is written as toetsenbord.
    return b == LogRegel::Bron::app ? "app" : "toetsenbord";
}

template <> std::optional<LogRegel::Bron> uitRauw<LogRegel::Bron>(std::string_view r) {
    return zoekRauw(alleLogBronnen, r);
}

Json LogRegel::naarJson() const {
    Json j = Json::object();
    j["id"] = json::schrijfUuid(id);
    j["tijd"] = json::schrijfDatum(tijd);
    j["bron"] = std::string(rauw(bron));
    j["tekst"] = tekst;
    return j;
}

std::optional<LogRegel> LogRegel::uitJson(const Json& j) {
    const Json* id = json::veld(j, "id");
    const Json* tijd = json::veld(j, "tijd");
    const Json* bron = json::veld(j, "bron");
    const Json* tekst = json::veld(j, "tekst");
    // All four fields are required, and bron must be a known name.
    if (!id || !tijd || !bron || !tekst) return std::nullopt;
    auto u = json::leesUuid(*id);
    auto t = json::leesDatum(*tijd);
    auto b = json::leesTekst(*bron);
    auto s = json::leesTekst(*tekst);
    if (!u || !t || !b || !s) return std::nullopt;
    auto br = uitRauw<Bron>(*b);
    if (!br) return std::nullopt;
    return LogRegel{*u, *t, *br, std::move(*s)};
}

// ---- GedeeldeOpslag ----

GedeeldeOpslag::GedeeldeOpslag(std::shared_ptr<StandaardOpslag> defaults) : defaults_(std::move(defaults)) {}

std::optional<GedeeldeOpslag> GedeeldeOpslag::appGroup() {
    auto opslag = BestandStandaardOpslag::voorDomein(ZegwerkConstanten::appGroup);
    // None when the store for the app group's domain cannot be made.
    if (!opslag) return std::nullopt;
    return GedeeldeOpslag(std::move(opslag));
}

void GedeeldeOpslag::bijSchrijffout(Schrijffout haak) {
    *schrijffout_ = std::move(haak);
}

Bewaard GedeeldeOpslag::gemeld(Bewaard uitkomst, std::string_view wat) const {
    // Calls the hook only on a failed save and only when one is set, with wat naming what was
    // saved; the outcome is returned unchanged either way.
    if (!uitkomst && *schrijffout_) (*schrijffout_)(wat, uitkomst);
    return uitkomst;
}

ZegwerkInstellingen GedeeldeOpslag::instellingen() const {
    return leesInstellingen(defaults_->momentopname());
}

Bewaard GedeeldeOpslag::schrijfInstellingen(const ZegwerkInstellingen& instellingen) {
    const Bewaard gelukt =
        defaults_->wijzig([&](StandaardInhoud& i) { schrijfJson(i, sleutel::instellingen, instellingen); });
    return gemeld(gelukt, "instellingen");
}

std::optional<CloudToestemming> GedeeldeOpslag::cloudToestemming() const {
    return leesJson<CloudToestemming>(defaults_->momentopname(), sleutel::toestemming);
}

Bewaard GedeeldeOpslag::schrijfCloudToestemming(const std::optional<CloudToestemming>& toestemming) {
    // An absent consent removes the key instead of writing anything.
    const Bewaard gelukt = defaults_->wijzig([&](StandaardInhoud& i) {
        if (toestemming)
            schrijfJson(i, sleutel::toestemming, *toestemming);
        else
            i.verwijder(sleutel::toestemming);
    });
    return gemeld(gelukt, "toestemming");
}

std::optional<DictaatDiagnose> GedeeldeOpslag::laatsteDiagnose() const {
    return leesJson<DictaatDiagnose>(defaults_->momentopname(), sleutel::diagnose);
}

Bewaard GedeeldeOpslag::schrijfDiagnose(const DictaatDiagnose& diagnose) {
    const Bewaard gelukt =
        defaults_->wijzig([&](StandaardInhoud& i) { schrijfJson(i, sleutel::diagnose, diagnose); });
    return gemeld(gelukt, "diagnose");
}

SessieStatus GedeeldeOpslag::status() const {
    // A missing or unreadable status gives SessieStatus::geen(), whose bijgewerkt lies far in the
    // past.
    return leesJson<SessieStatus>(defaults_->momentopname(), sleutel::status).value_or(SessieStatus::geen());
}

void GedeeldeOpslag::schrijfStatus(const SessieStatus& status) {
    defaults_->wijzig([&](StandaardInhoud& i) { schrijfJson(i, sleutel::status, status); });
}

OpdrachtWachtrij GedeeldeOpslag::wachtrij() const {
    return leesJson<OpdrachtWachtrij>(defaults_->momentopname(), sleutel::opdrachten)
        .value_or(OpdrachtWachtrij{});
}

void GedeeldeOpslag::voegToe(const Opdracht& opdracht) {
    // Read, add and write inside one wijzig so a command added by the other process is not lost;
    // an unreadable stored queue is replaced by one holding only this command.
    defaults_->wijzig([&](StandaardInhoud& i) {
        auto w = leesJson<OpdrachtWachtrij>(i, sleutel::opdrachten).value_or(OpdrachtWachtrij{});
        w.voegToe(opdracht);
        schrijfJson(i, sleutel::opdrachten, w);
    });
}

VoorvertoningTelling GedeeldeOpslag::voorvertoningTelling() const {
    return leesJson<VoorvertoningTelling>(defaults_->momentopname(), sleutel::voorvertoning)
        .value_or(VoorvertoningTelling{});
}

void GedeeldeOpslag::tel(VoorvertoningTelling::Gebeurtenis gebeurtenis) {
    // The same read-count-write step, starting from a default-built count when none is readable.
    defaults_->wijzig([&](StandaardInhoud& i) {
        auto t = leesJson<VoorvertoningTelling>(i, sleutel::voorvertoning).value_or(VoorvertoningTelling{});
        t.tel(gebeurtenis);
        schrijfJson(i, sleutel::voorvertoning, t);
    });
}

std::vector<LogRegel> GedeeldeOpslag::logboek() const {
    auto b = leesJson<Logboek>(defaults_->momentopname(), sleutel::logboek);
    // Moves the lines out of the decoded temporary; a missing or unreadable log gives an empty
    // list.
    return b ? std::move(b->regels) : std::vector<LogRegel>{};
}

Bewaard GedeeldeOpslag::log(const LogRegel& regel) {
    return log(std::vector<LogRegel>{regel});
}

Bewaard GedeeldeOpslag::log(const std::vector<LogRegel>& regels) {
    // An empty batch counts as saved without touching the store.
    if (regels.empty()) return true;
    const Bewaard gelukt = defaults_->wijzig([&](StandaardInhoud& i) {
        auto b = leesJson<Logboek>(i, sleutel::logboek).value_or(Logboek{});
        b.regels.insert(b.regels.end(), regels.begin(), regels.end());
        // Trims the oldest lines: with a limit of M, M-1 stored and 3 added, M+2 are present and
        // the first 2 are erased.
        if (b.regels.size() > LogRegel::maximum)
            b.regels.erase(b.regels.begin(), b.regels.begin() + static_cast<std::ptrdiff_t>(
                                                                    b.regels.size() - LogRegel::maximum));
        schrijfJson(i, sleutel::logboek, b);
    });
    return gemeld(gelukt, "logregel");
}

void GedeeldeOpslag::wisLogboek() {
    defaults_->verwijder(sleutel::logboek);
}

BureaubladInstellingen GedeeldeOpslag::bureaubladInstellingen(HoudToets zonderHoudtoets) const {
    const auto g = defaults_->momentopname().gegevens(sleutel::bureaublad);
    // Decodes the stored settings or takes the standard ones.
    BureaubladInstellingen uit =
        BerichtCodec::decodeer<BureaubladInstellingen>(g ? std::optional(g->bytes) : std::nullopt)
            .value_or(BureaubladInstellingen::standaard());
    // The hold key comes from zonderHoudtoets whenever the stored data names no valid one, even if
    // the rest decoded.
    if (!heeftHoudtoets(g)) uit.houdToets = zonderHoudtoets;
    return uit;
}

Bewaard GedeeldeOpslag::schrijfBureaubladInstellingen(const BureaubladInstellingen& instellingen) {
    const Bewaard gelukt =
        defaults_->wijzig([&](StandaardInhoud& i) { schrijfJson(i, sleutel::bureaublad, instellingen); });
    return gemeld(gelukt, "bureaublad");
}

bool GedeeldeOpslag::klembordHerstellen() const {
    return leesSchakelaar(defaults_->momentopname(), sleutel::klembordHerstellen);
}

Bewaard GedeeldeOpslag::schrijfKlembordHerstellen(bool aan) {
    // Stores a plain Boolean, which leesSchakelaar reads back; only a stored false turns it off.
    return gemeld(defaults_->zet(sleutel::klembordHerstellen, aan), "klembordHerstellen");
}

bool GedeeldeOpslag::toonBalk() const {
    return leesSchakelaar(defaults_->momentopname(), sleutel::toonBalk);
}

Bewaard GedeeldeOpslag::schrijfToonBalk(bool aan) {
    return gemeld(defaults_->zet(sleutel::toonBalk, aan), "toonBalk");
}

bool GedeeldeOpslag::automatischZoeken() const {
    return leesSchakelaar(defaults_->momentopname(), sleutel::automatischZoeken);
}

Bewaard GedeeldeOpslag::schrijfAutomatischZoeken(bool aan) {
    return gemeld(defaults_->zet(sleutel::automatischZoeken, aan), "automatischZoeken");
}

std::optional<Datum> GedeeldeOpslag::laatsteUpdateControle() const {
    return leesMoment(defaults_->momentopname(), sleutel::laatsteUpdateControle);
}

void GedeeldeOpslag::schrijfLaatsteUpdateControle(Datum moment) {
    // Stored as floating seconds and read back by leesMoment, so a moment at or before 1970 reads
    // as absent.
    defaults_->zet(sleutel::laatsteUpdateControle, StandaardWaarde{moment.seconden()});
}

std::optional<Datum> GedeeldeOpslag::hartslag() const {
    return leesMoment(defaults_->momentopname(), sleutel::hartslag);
}

void GedeeldeOpslag::schrijfHartslag(Datum moment) {
    defaults_->zet(sleutel::hartslag, StandaardWaarde{moment.seconden()});
}

void GedeeldeOpslag::wisHartslag() {
    defaults_->verwijder(sleutel::hartslag);
}

std::optional<Datum> GedeeldeOpslag::toetsenbordGezien() const {
    return leesMoment(defaults_->momentopname(), sleutel::gezien);
}

void GedeeldeOpslag::meldToetsenbordGezien(Datum moment) {
    defaults_->zet(sleutel::gezien, StandaardWaarde{moment.seconden()});
}

int64_t GedeeldeOpslag::aantalDictaten() const {
    return leesGeheel(defaults_->momentopname(), sleutel::aantalDictaten);
}

void GedeeldeOpslag::telDictaat() {
    defaults_->wijzig([&](StandaardInhoud& i) {
        int64_t n = leesGeheel(i, sleutel::aantalDictaten);
        // Counts up to 6 and then stops: 5 becomes 6, while 6 stays 6.
        if (n <= 5) i.zet(sleutel::aantalDictaten, StandaardWaarde{n + 1});
    });
}

std::optional<Stijl> GedeeldeOpslag::toetsenbordStijl() const {
    // Accepts three stored forms: a plain string, data holding a JSON string, or data whose bytes
    // are the raw name itself.
    auto w = defaults_->waarde(sleutel::stijl);
    if (!w) return std::nullopt;
    if (auto* s = std::get_if<std::string>(&*w)) return uitRauw<Stijl>(*s);
    if (auto* g = std::get_if<Gegevens>(&*w)) {
        if (auto j = json::ontleed(g->bytes)) {
            if (auto s = json::leesTekst(*j)) return uitRauw<Stijl>(*s);
        }
        return uitRauw<Stijl>(g->bytes);
    }
    return std::nullopt;
}

void GedeeldeOpslag::schrijfToetsenbordStijl(std::optional<Stijl> stijl) {
    // Written as a plain string, the first form toetsenbordStijl accepts.
    if (stijl)
        defaults_->zet(sleutel::stijl, StandaardWaarde{std::string(rauw(*stijl))});
    else
        defaults_->verwijder(sleutel::stijl);
}

bool GedeeldeOpslag::wisOudResultaat() {
    bool gewist = false;
    bool bewaard = defaults_->wijzig([&](StandaardInhoud& i) {
        // Checked inside the step, so the result is true only when this call removed a result and
        // the change was saved.
        gewist = i.bevat(sleutel::resultaat);
        if (gewist) i.verwijder(sleutel::resultaat);
    });
    return gewist && bewaard;
}

LeerWachtrij GedeeldeOpslag::leerWachtrij() const {
    return leesLeerWachtrij(defaults_->momentopname());
}

bool GedeeldeOpslag::bevestig(const Verbetering& verbetering, Datum nu) {
    auto paar = LeerWachtrij::Paar::van(verbetering, nu);
    bool aanvaard = false;
    // Reading the queue and storing the pair in one step keeps two writers from passing the limit.
    bool bewaard = defaults_->wijzig([&](StandaardInhoud& i) {
        auto w = leesLeerWachtrij(i);
        aanvaard = w.voegToe(paar);
        // Each pair gets its own key, prefix plus id text, which leesLeerWachtrij finds again by
        // prefix.
        if (aanvaard) schrijfJson(i, sleutel::leerpaar + paar.id.tekst(), paar);
    });
    // True only when the queue accepted the pair and the store saved it.
    return aanvaard && bewaard;
}

void GedeeldeOpslag::wisLeerParen(const std::vector<Uuid>& ids) {
    // An empty list leaves the store untouched.
    if (ids.empty()) return;
    defaults_->wijzig([&](StandaardInhoud& i) {
        for (const auto& id : ids) {
            std::string k = sleutel::leerpaar + id.tekst();
            // Ids without a stored pair are skipped.
            if (i.bevat(k)) i.verwijder(k);
        }
    });
}

bool GedeeldeOpslag::migreerRuisonderdrukkingUit() {
    bool veranderd = false;
    bool bewaard = defaults_->wijzig([&](StandaardInhoud& i) {
        if (leesVlag(i, sleutel::ruisUit)) return;
        // The flag is set before the settings are looked at, so the migration runs once per store
        // even when the setting was already off; the result is true only when the setting changed
        // and was saved.
        i.zet(sleutel::ruisUit, StandaardWaarde{true});
        auto s = leesInstellingen(i);
        if (s.ruisonderdrukking) {
            s.ruisonderdrukking = false;
            schrijfJson(i, sleutel::instellingen, s);
            veranderd = true;
        }
    });
    return veranderd && bewaard;
}

bool GedeeldeOpslag::migreerAbcIngebouwd() {
    bool veranderd = false;
    bool bewaard = defaults_->wijzig([&](StandaardInhoud& i) {
        if (leesVlag(i, sleutel::abcIngebouwd)) return;
        // Same once-only pattern: the flag goes in first, and the result is true only when abcKnop
        // actually changed.
        i.zet(sleutel::abcIngebouwd, StandaardWaarde{true});
        auto s = leesInstellingen(i);
        if (s.abcKnop != AbcKnop::ingebouwd) {
            s.abcKnop = AbcKnop::ingebouwd;
            schrijfJson(i, sleutel::instellingen, s);
            veranderd = true;
        }
    });
    return veranderd && bewaard;
}

bool GedeeldeOpslag::migreerEigenSleutelsNaarZegwerk(const std::function<void()>& wisSleutels) {
    // A quick check on a snapshot lets a finished migration skip the key removal.
    if (leesVlag(defaults_->momentopname(), sleutel::eigenSleutels)) return false;
    // Outside the store's lock: removing keys may take a while. Two processes may both run it; removing
    // keys twice does no harm, and only one of them sets the flag and moves the settings.
    wisSleutels();
    bool gedaan = false;
    bool bewaard = defaults_->wijzig([&](StandaardInhoud& i) {
        // Checked again inside the step, since the other process may have finished in the
        // meantime.
        if (leesVlag(i, sleutel::eigenSleutels)) return;
        auto s = leesInstellingen(i);
        // Only the two engines listed are switched to Motor::zegwerk, off the device and with
        // automatic offline; any other engine keeps its settings, yet the flag below is set either
        // way.
        if (s.motor == Motor::openAI || s.motor == Motor::mistral) {
            s.motor = Motor::zegwerk;
            s.opToestel = false;
            s.serverAanbieder = Aanbieder::mistral;
            s.automatischOffline = true;
            schrijfJson(i, sleutel::instellingen, s);
        }
        i.zet(sleutel::eigenSleutels, StandaardWaarde{true});
        gedaan = true;
    });
    return gedaan && bewaard;
}

} // namespace zegwerk
