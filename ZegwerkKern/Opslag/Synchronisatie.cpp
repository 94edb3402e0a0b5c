/*
 * Keeps the synchronised part of the settings record in step with one JSON document in a key-value
 * store. That part is the word list, replacements, word origins, default style and per-app styles.
 * SyncInhoud extracts, compares, normalises and (de)serialises it; SyncBeslissing::beslis compares
 * it with the decoded cloud copy and says which record to adopt and which document to write;
 * InstellingenSync::gelijkTrekken reads the copy, calls beslis and writes the result. MapWolk
 * keeps each key as "<key>.json" in a folder and replaces whole files on write. Its Kern holds the
 * handler table and last-seen contents that it shares with the watcher callback, which reports
 * outside changes to handlers, through the bezorger when one is given.
 */
#include "Opslag/Synchronisatie.h"

#include "Basis/Bestand.h"
#include "Basis/JsonHulp.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <pwd.h>
#include <set>
#include <unistd.h>

namespace zegwerk {

namespace {

// Keeps the local entries whose key, lower-cased and NFC-normalised, is in `termen`, copying the
// key unchanged; for example a local entry "Zegwerk" is kept when the terms hold "zegwerk".
template <class V> TekstMap<V> vanTermen(const TekstMap<V>& lokaal, const std::set<std::string>& termen) {
    TekstMap<V> uit;
    for (const auto& [k, v] : lokaal)
        if (termen.contains(tekst::nfc(tekst::kleineLetters(k)))) uit.emplace(k, v);
    return uit;
}

// Reads an optional map key: missing gives (false, empty), null gives (true, empty), a value that does
// not decode fails the document.
template <class V, class F>
bool leesOptioneleMap(const Json& j, std::string_view sleutel, TekstMap<V>& doel, bool& bevat, F&& waarde) {
    auto it = j.find(sleutel);
    bevat = it != j.end();
    // Cleared first, so a missing or null key leaves the target empty rather than holding earlier
    // content.
    doel.clear();
    if (!bevat || it->is_null()) return true;
    auto m = json::leesMap<V>(*it, waarde);
    // A map that fails to decode leaves the target cleared and makes the caller reject the whole
    // document.
    if (!m) return false;
    doel = std::move(*m);
    return true;
}

} // namespace

// The word list and the two maps go through the text-aware comparisons of tekst::gelijk and
// tekstMapsGelijk; the two style fields use plain ==.
bool SyncInhoud::inhoudGelijk(const SyncInhoud& b) const {
    return tekst::gelijk(woorden, b.woorden) && tekstMapsGelijk(vervangingen, b.vervangingen) &&
           tekstMapsGelijk(herkomst, b.herkomst) && standaardStijl == b.standaardStijl &&
           stijlPerApp == b.stijlPerApp;
}

// Adds the stamp and both flags to the content; beslis uses this to see whether normalising
// changed the cloud copy and so whether it must be rewritten.
bool operator==(const SyncInhoud& a, const SyncInhoud& b) {
    return a.inhoudGelijk(b) && a.bijgewerkt == b.bijgewerkt && a.bevatVervangingen == b.bevatVervangingen &&
           a.bevatHerkomst == b.bevatHerkomst;
}

SyncInhoud SyncInhoud::normaliseer(const TekstMap<std::vector<std::string>>& lokaleVervangingen,
                                   const TekstMap<WoordHerkomst>& lokaleHerkomst) const {
    // A copy that carried both maps needs nothing and is returned as it is.
    if (bevatVervangingen && bevatHerkomst) return *this;
    std::set<std::string> termen;
    for (const auto& w : woorden)
        termen.insert(tekst::nfc(tekst::kleineLetters(w)));
    SyncInhoud n = *this;
    if (!bevatVervangingen) n.vervangingen = vanTermen(lokaleVervangingen, termen);
    if (!bevatHerkomst) n.herkomst = vanTermen(lokaleHerkomst, termen);
    // Both flags are set afterwards, so the result compares unequal to a copy that lacked a map;
    // that difference is what makes beslis rewrite the document with both maps.
    n.bevatVervangingen = true;
    n.bevatHerkomst = true;
    return n;
}

// Both maps are always written as objects, empty or not, so a document written here always carries
// both keys and reads back with both flags set.
Json SyncInhoud::naarJson() const {
    Json j = Json::object();
    j["woorden"] = woorden;
    Json v = Json::object();
    for (const auto& [k, lijst] : vervangingen)
        v[k] = lijst;
    j["vervangingen"] = std::move(v);
    Json h = Json::object();
    for (const auto& [k, w] : herkomst)
        h[k] = w.naarJson();
    j["herkomst"] = std::move(h);
    j["standaardStijl"] = std::string(rauw(standaardStijl));
    Json rijen = Json::array();
    for (const auto& r : stijlPerApp)
        rijen.push_back(r.naarJson());
    j["stijlPerApp"] = std::move(rijen);
    j["bijgewerkt"] = json::schrijfDatum(bijgewerkt);
    return j;
}

// Every key other than the two maps is required; a missing key, a wrong type or an undecodable row
// gives none for the whole document.
std::optional<SyncInhoud> SyncInhoud::uitJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    SyncInhoud s;

    const Json* w = json::veld(j, "woorden");
    auto woorden = w ? json::leesTekstLijst(*w) : std::nullopt;
    if (!woorden) return std::nullopt;
    s.woorden = std::move(*woorden);

    if (!leesOptioneleMap<std::vector<std::string>>(j, "vervangingen", s.vervangingen, s.bevatVervangingen,
                                                    json::leesTekstLijst))
        return std::nullopt;
    if (!leesOptioneleMap<WoordHerkomst>(j, "herkomst", s.herkomst, s.bevatHerkomst, WoordHerkomst::uitJson))
        return std::nullopt;

    const Json* st = json::veld(j, "standaardStijl");
    auto stijlTekst = st ? json::leesTekst(*st) : std::nullopt;
    // An unknown style name rejects the document rather than falling back to neutraal.
    auto stijl = stijlTekst ? uitRauw<Stijl>(*stijlTekst) : std::nullopt;
    if (!stijl) return std::nullopt;
    s.standaardStijl = *stijl;

    const Json* r = json::veld(j, "stijlPerApp");
    auto rijen = r ? json::leesLijst<AppStijl>(*r, AppStijl::uitJson) : std::nullopt;
    if (!rijen) return std::nullopt;
    s.stijlPerApp = std::move(*rijen);

    const Json* b = json::veld(j, "bijgewerkt");
    auto datum = b ? json::leesDatum(*b) : std::nullopt;
    if (!datum) return std::nullopt;
    s.bijgewerkt = *datum;
    return s;
}

// A record never stamped gets verreVerleden here so the struct always has a stamp; beslis checks
// `syncBijgewerkt` itself before relying on the stamp.
SyncInhoud syncInhoud(const ZegwerkInstellingen& s) {
    return SyncInhoud{s.woorden(),      s.vervangingen, s.herkomst,
                      s.standaardStijl, s.stijlPerApp,  s.syncBijgewerkt.value_or(verreVerleden)};
}

bool isStandaard(const ZegwerkInstellingen& s) {
    // The default record's part is built once, on the first call, and kept; only content is
    // compared, so its stamp plays no part.
    static const SyncInhoud standaard = syncInhoud(ZegwerkInstellingen::standaard());
    return syncInhoud(s).inhoudGelijk(standaard);
}

ZegwerkInstellingen metSyncTijdstip(const ZegwerkInstellingen& s, const ZegwerkInstellingen& vorige,
                                    Datum nu) {
    // A change that leaves the synchronised content equal returns `s` untouched, including a stamp
    // that is still unset.
    if (syncInhoud(s).inhoudGelijk(syncInhoud(vorige))) return s;
    ZegwerkInstellingen uit = s;
    uit.syncBijgewerkt = nu;
    return uit;
}

namespace SyncBeslissing {

namespace {

// The cloud copy's content replaces the local part; everything else of the local record stays.
ZegwerkInstellingen neemOver(const ZegwerkInstellingen& lokaal, const SyncInhoud& n) {
    ZegwerkInstellingen uit = lokaal;
    uit.zetWoorden(n.woorden); // prunes the tables keyed by term, `toepassingen` included
    // The maps are assigned after zetWoorden, so they end up exactly as the cloud copy has them,
    // whatever zetWoorden did to them.
    uit.vervangingen = n.vervangingen;
    uit.herkomst = n.herkomst;
    uit.standaardStijl = n.standaardStijl;
    uit.stijlPerApp = n.stijlPerApp;
    uit.syncBijgewerkt = n.bijgewerkt;
    return uit;
}

} // namespace

// Decides in this order: no cloud copy writes the local part; equal content writes only a
// normalised copy; an unstamped local record yields to the cloud unless it has its own changes;
// otherwise the strictly newer stamp wins.
Uitkomst beslis(const ZegwerkInstellingen& lokaal, const std::optional<SyncInhoud>& wolk, Datum nu) {
    constexpr Datum epoch{0};
    SyncInhoud l = syncInhoud(lokaal);

    if (!wolk) {
        // An unstamped default record goes out stamped `epoch`, so another machine with changes of
        // its own keeps them over this copy; an unstamped changed record goes out stamped `nu`.
        // The local record itself is not returned, so its stamp stays unset.
        if (!lokaal.syncBijgewerkt) l.bijgewerkt = isStandaard(lokaal) ? epoch : nu;
        return {std::nullopt, l};
    }

    SyncInhoud n = wolk->normaliseer(lokaal.vervangingen, lokaal.herkomst);
    std::optional<SyncInhoud> herschrijf;
    // Only the returns that keep the cloud's content pass this on; the others write the local
    // part, which already replaces the copy.
    if (!(n == *wolk)) herschrijf = n;

    // Equal content: nothing to adopt, and the document is written only when normalising changed
    // it.
    if (n.inhoudGelijk(l)) return {std::nullopt, herschrijf};

    if (!lokaal.syncBijgewerkt) {
        // A cloud stamp of `epoch` came from an unstamped default record and does not override
        // local edits; any later stamp does. For example, an unstamped, non-default local record
        // against a cloud copy stamped 0 is stamped `nu` and written out.
        if (isStandaard(lokaal) || n.bijgewerkt > epoch) return {neemOver(lokaal, n), herschrijf};
        ZegwerkInstellingen gestempeld = lokaal;
        gestempeld.syncBijgewerkt = nu;
        l.bijgewerkt = nu;
        return {gestempeld, l};
    }

    // Only a strictly later cloud stamp wins: with the local stamp at 100, a copy stamped 150 is
    // adopted, while one stamped 100 or earlier with other content is overwritten by the local
    // part.
    if (n.bijgewerkt > *lokaal.syncBijgewerkt) return {neemOver(lokaal, n), herschrijf};
    return {std::nullopt, l};
}

} // namespace SyncBeslissing

// ---- In memory

std::optional<std::string> GeheugenWolk::leesData(std::string_view sleutel) {
    std::lock_guard l(slot_);
    // The map's transparent comparator lets the string_view key be looked up without building a
    // string.
    auto it = waarden_.find(sleutel);
    if (it == waarden_.end()) return std::nullopt;
    return it->second;
}

void GeheugenWolk::schrijfData(std::string data, std::string_view sleutel) {
    std::lock_guard l(slot_);
    waarden_.insert_or_assign(std::string(sleutel), std::move(data));
}

bool GeheugenWolk::synchroniseer() {
    std::lock_guard l(slot_);
    // Only counts the calls, readable through aantalSynchronisaties; there is nothing to exchange,
    // so it always answers true.
    ++synchronisaties_;
    return true;
}

int GeheugenWolk::aantalSynchronisaties() const {
    std::lock_guard l(slot_);
    return synchronisaties_;
}

// ---- In a sync folder

namespace {

constexpr std::string_view achtervoegsel = ".json";

// A key becomes a file name, so only plain names are allowed: no separators, no leading dot.
bool isGeldigeSleutel(std::string_view s) {
    // With only letters, digits, dot, underscore and hyphen allowed and no leading dot, a key
    // cannot name another folder or a hidden file: "zegwerk.sync.v1" passes, "../x" and ".x" fail.
    if (s.empty() || s.size() > 200 || s.front() == '.') return false;
    for (char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The key of a document's file name, or none for any other file (temporary files start with a dot).
std::optional<std::string> sleutelVan(std::string_view naam) {
    // "zegwerk.sync.v1.json" gives "zegwerk.sync.v1"; a name that is just ".json" is rejected by
    // the size check, and one starting with a dot fails the key rule.
    if (naam.size() <= achtervoegsel.size() || !naam.ends_with(achtervoegsel)) return std::nullopt;
    std::string_view s = naam.substr(0, naam.size() - achtervoegsel.size());
    if (!isGeldigeSleutel(s)) return std::nullopt;
    return std::string(s);
}

// Only a regular file of sane size: a FIFO or a link to a device in the folder must not hold up the
// reader or exhaust memory.
std::optional<std::string> leesBestand(const std::filesystem::path& pad) {
    auto g = bestand::leesGewoon(pad, InstellingenSync::maximumDocument);
    // Every state other than `gelezen` gives none, so callers cannot tell a missing document from
    // an oversized or unreadable one.
    if (g.staat != bestand::Gelezen::Staat::gelezen) return std::nullopt;
    return std::move(g.bytes);
}

std::filesystem::path thuismap() {
    // HOME counts only when it is an absolute path; with no password entry either the result is
    // empty, and standaardMap then gives the relative path ".local/share/zegwerk/wolk".
    if (const char* h = std::getenv("HOME"); h && *h == '/') return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

} // namespace

// Held by the store and, weakly, by each Waarneming and by each callback queued on the bezorger,
// so those can outlive the store and find it gone. `slot` guards `handlers`, `volgendeId` and
// `laatstGezien`.
struct MapWolk::Kern : std::enable_shared_from_this<MapWolk::Kern> {
    std::filesystem::path map;
    Bezorger bezorger;

    std::mutex slot;
    std::map<uint64_t, std::function<void()>> handlers;
    uint64_t volgendeId = 1;
    // Per key the content last written by us or last reported, so our own writes and touches that
    // change nothing are not reported as outside changes.
    std::map<std::string, std::optional<std::string>> laatstGezien;
    // Atomic because synchroniseer reads it without taking `slot`.
    std::atomic<bool> laatsteSchrijfGelukt{true};

    std::unique_ptr<MapWachter> wachter;
    std::once_flag gestart;

    void begin();
    void verwerk(const MapWachter::Wijzigingen& wijzigingen);
    void meld();
};

void MapWolk::Kern::begin() {
    // Without a watcher, handlers stay registered but never run; a watcher that fails to start is
    // dropped, so no outside change is seen afterwards.
    if (!wachter) return;
    std::error_code fout;
    // Creates the folder again in case it was removed since construction; any error is ignored
    // here.
    std::filesystem::create_directories(map, fout);
    // The watcher lives no longer than this object (the store stops it first), so it may hold `this`.
    if (!wachter->begin(map, [this](const MapWachter::Wijzigingen& w) { verwerk(w); })) wachter.reset();
}

void MapWolk::Kern::verwerk(const MapWachter::Wijzigingen& wijzigingen) {
    std::set<std::string> sleutels;
    for (const auto& naam : wijzigingen.namen)
        if (auto s = sleutelVan(naam)) sleutels.insert(*s);

    // An incomplete batch notifies even when no document name was recognised.
    bool veranderd = wijzigingen.onvolledig;
    for (const auto& s : sleutels) {
        // Read outside the lock so a slow read does not hold up writers. A missing or unreadable
        // file reads as none, so deleting a document counts as a change too.
        auto inhoud = leesBestand(map / (s + std::string(achtervoegsel)));
        std::lock_guard l(slot);
        auto it = laatstGezien.find(s);
        if (it != laatstGezien.end() && it->second == inhoud) continue;
        laatstGezien.insert_or_assign(s, std::move(inhoud));
        veranderd = true;
    }
    // One notification per batch, however many documents changed.
    if (veranderd) meld();
}

void MapWolk::Kern::meld() {
    // The ids are copied under the lock and the handlers run outside it, so a handler may call
    // luister or release its Waarneming without locking `slot` twice.
    std::vector<uint64_t> ids;
    {
        std::lock_guard l(slot);
        for (const auto& [id, h] : handlers)
            ids.push_back(id);
    }
    for (uint64_t id : ids) {
        // The bezorger may run this after the handler was released or the store has gone: look both up
        // only then.
        auto roep = [zwak = weak_from_this(), id] {
            auto kern = zwak.lock();
            if (!kern) return;
            std::function<void()> h;
            {
                std::lock_guard l(kern->slot);
                auto it = kern->handlers.find(id);
                if (it == kern->handlers.end()) return;
                h = it->second;
            }
            // Called after the lock is released, on a copy of the handler, so the handler may
            // unregister itself.
            h();
        };
        // Without a bezorger the callback runs at once on the calling thread, the watcher's.
        if (bezorger)
            bezorger(std::move(roep));
        else
            roep();
    }
}

MapWolk::MapWolk(std::filesystem::path map, Bezorger bezorger, std::unique_ptr<MapWachter> wachter)
    : kern_(std::make_shared<Kern>()) {
    kern_->map = std::move(map);
    kern_->bezorger = std::move(bezorger);
    kern_->wachter = std::move(wachter);
    std::error_code fout;
    // Permissions are set only on a folder created here, leaving an existing folder's as they are;
    // owner_all replaces them with read, write and search for the owner only.
    if (std::filesystem::create_directories(kern_->map, fout))
        std::filesystem::permissions(kern_->map, std::filesystem::perms::owner_all, fout);
}

MapWolk::~MapWolk() {
    // Stopped before the rest goes: the watcher reports into the store's state.
    kern_->wachter.reset();
}

std::filesystem::path MapWolk::standaardMap() {
    std::filesystem::path basis;
    // XDG_DATA_HOME counts only when it is an absolute path, as the XDG base-directory rules
    // require.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/')
        basis = x;
    else
        basis = thuismap() / ".local" / "share";
    return basis / "zegwerk" / "wolk";
}

const std::filesystem::path& MapWolk::map() const {
    return kern_->map;
}

std::optional<std::string> MapWolk::leesData(std::string_view sleutel) {
    // An invalid key reads as none, like a missing document.
    if (!isGeldigeSleutel(sleutel)) return std::nullopt;
    return leesBestand(kern_->map / (std::string(sleutel) + std::string(achtervoegsel)));
}

void MapWolk::schrijfData(std::string data, std::string_view sleutelTekst) {
    // Each failure only clears the flag, which synchroniseer reports next.
    auto mislukt = [&] { kern_->laatsteSchrijfGelukt = false; };
    if (!isGeldigeSleutel(sleutelTekst)) return mislukt();
    std::string sleutel(sleutelTekst);
    std::error_code fout;
    std::filesystem::create_directories(kern_->map, fout);

    // Replaced whole, so a reader (or the sync tool) never sees half a document; the temporary file's
    // name starts with a dot, so it is no document. A document kept elsewhere through a symbolic link is
    // replaced at its target, so the link stays.
    bestand::NieuweVersie nieuw(bestand::schrijfDoel(kern_->map / (sleutel + std::string(achtervoegsel))),
                                data);
    if (nieuw.fout()) return mislukt();

    // Noted before the rename, so the watcher does not take our own write for an outside change.
    std::optional<std::optional<std::string>> vorig;
    {
        std::lock_guard l(kern_->slot);
        if (auto it = kern_->laatstGezien.find(sleutel); it != kern_->laatstGezien.end()) vorig = it->second;
        kern_->laatstGezien.insert_or_assign(sleutel, data);
    }
    // A true result from plaats is handled as a failed replacement. The earlier entry is restored,
    // or the key is erased, so the next outside change is compared with what is really in the
    // folder.
    if (nieuw.plaats()) {
        std::lock_guard l(kern_->slot);
        if (vorig)
            kern_->laatstGezien.insert_or_assign(sleutel, *vorig);
        else
            kern_->laatstGezien.erase(sleutel);
        return mislukt();
    }
    kern_->laatsteSchrijfGelukt = true;
}

bool MapWolk::synchroniseer() {
    // Reports only the outcome of the last write, true before any write; nothing is contacted.
    return kern_->laatsteSchrijfGelukt;
}

MapWolk::Waarneming MapWolk::luister(std::function<void()> handler) {
    uint64_t id;
    {
        std::lock_guard l(kern_->slot);
        id = kern_->volgendeId++;
        // Registered before the watcher starts, so the first batch can already reach this handler.
        kern_->handlers.emplace(id, std::move(handler));
    }
    // Runs begin once per Kern; the lambda runs inside this call, so capturing `this` is enough.
    std::call_once(kern_->gestart, [this] { kern_->begin(); });
    return Waarneming(kern_, id);
}

MapWolk::Waarneming::Waarneming(Waarneming&& a) noexcept : kern_(std::move(a.kern_)), id_(a.id_) {
    // The source's reference is dropped so its destructor does not unregister the handler now
    // owned here.
    a.kern_.reset();
}

MapWolk::Waarneming& MapWolk::Waarneming::operator=(Waarneming&& a) noexcept {
    if (this != &a) {
        // This object's own registration is released before it takes over the other one.
        laatLos();
        kern_ = std::move(a.kern_);
        id_ = a.id_;
        a.kern_.reset();
    }
    return *this;
}

MapWolk::Waarneming::~Waarneming() {
    laatLos();
}

void MapWolk::Waarneming::laatLos() {
    // A store that is gone has nothing to unregister; after the reset a second release does
    // nothing.
    if (auto k = kern_.lock()) {
        std::lock_guard l(k->slot);
        k->handlers.erase(id_);
    }
    kern_.reset();
}

// ---- The sync

InstellingenSync::InstellingenSync(std::shared_ptr<WolkOpslag> wolk, std::function<Datum()> klok)
    : wolk_(std::move(wolk)), klok_(std::move(klok)) {}

std::unique_ptr<InstellingenSync> InstellingenSync::vanDeApp(const Json& configuratie, Bezorger bezorger,
                                                             std::unique_ptr<MapWachter> wachter) {
    const Json* aan = json::veld(configuratie, "ZegwerkICloudSync");
    // Only a value that leesBool reads as true enables the sync; a missing key, false or any other
    // value gives none.
    if (!aan || json::leesBool(*aan) != true) return nullptr;
    return std::make_unique<InstellingenSync>(
        std::make_shared<MapWolk>(MapWolk::standaardMap(), std::move(bezorger), std::move(wachter)));
}

std::optional<SyncInhoud> InstellingenSync::wolkInhoud() const {
    auto data = wolk_->leesData(sleutel);
    // The size limit is checked again for stores that do not limit their reads. Any failure
    // (absent, too large, bad JSON, undecodable) gives none, which beslis treats as no cloud copy,
    // so the local part is then written over it.
    if (!data || data->size() > maximumDocument) return std::nullopt;
    auto j = json::ontleed(*data);
    if (!j) return std::nullopt;
    return SyncInhoud::uitJson(*j);
}

std::optional<ZegwerkInstellingen> InstellingenSync::gelijkTrekken(const ZegwerkInstellingen& lokaal) {
    // The clock is read once per pass.
    auto uitkomst = SyncBeslissing::beslis(lokaal, wolkInhoud(), klok_());
    if (uitkomst.wolk) {
        std::optional<std::string> data;
        try {
            data = json::schrijf(uitkomst.wolk->naarJson());
        } catch (const std::exception&) {
            // Nothing is written and nothing synchronised; the decision still stands locally.
        }
        if (data) {
            wolk_->schrijfData(std::move(*data), sleutel);
            // The store's answer is not used; the local decision is returned either way.
            wolk_->synchroniseer();
        }
    }
    return std::move(uitkomst.lokaal);
}

void InstellingenSync::luister(std::function<void()> handler) {
    auto* map = dynamic_cast<MapWolk*>(wolk_.get());
    // Only the folder store can report outside changes; for other stores the handler is dropped.
    if (!map) return;
    // Resetting first unregisters the earlier handler before the new one is registered.
    waarnemer_.reset(); // the earlier registration goes first
    waarnemer_ = map->luister(std::move(handler));
    // For the folder store this only reads the last-write flag; the answer is discarded.
    wolk_->synchroniseer();
}

} // namespace zegwerk
