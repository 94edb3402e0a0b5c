#include "Opslag/StandaardOpslag.h"

#include "Basis/Base64.h"
#include "Basis/Bestand.h"
#include "Basis/JsonHulp.h"
#include "Basis/Tijd.h"
#include "Opslag/Constanten.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zegwerk {

namespace fs = std::filesystem;

// ---- StandaardInhoud ----

std::optional<StandaardWaarde> StandaardInhoud::waarde(std::string_view sleutel) const {
    auto it = waarden_.find(sleutel);
    if (it == waarden_.end()) return std::nullopt;
    return it->second;
}

std::optional<Gegevens> StandaardInhoud::gegevens(std::string_view sleutel) const {
    auto w = waarde(sleutel);
    if (!w) return std::nullopt;
    if (auto* g = std::get_if<Gegevens>(&*w)) return *g;
    return std::nullopt;
}

bool StandaardInhoud::bevat(std::string_view sleutel) const {
    return waarden_.find(sleutel) != waarden_.end();
}

std::vector<std::string> StandaardInhoud::sleutels() const {
    std::vector<std::string> uit;
    uit.reserve(waarden_.size());
    for (const auto& [k, v] : waarden_)
        uit.push_back(k);
    return uit;
}

void StandaardInhoud::zet(const std::string& sleutel, StandaardWaarde waarde) {
    waarden_.insert_or_assign(sleutel, std::move(waarde));
    gewijzigd_.insert(sleutel);
}

void StandaardInhoud::verwijder(const std::string& sleutel) {
    if (auto it = waarden_.find(sleutel); it != waarden_.end()) waarden_.erase(it);
    gewijzigd_.insert(sleutel);
}

// ---- StandaardOpslag ----

Bewaard StandaardOpslag::zet(const std::string& sleutel, StandaardWaarde waarde) {
    return wijzig([&](StandaardInhoud& inhoud) { inhoud.zet(sleutel, waarde); });
}

Bewaard StandaardOpslag::verwijder(const std::string& sleutel) {
    return wijzig([&](StandaardInhoud& inhoud) { inhoud.verwijder(sleutel); });
}

void StandaardOpslag::bijOnleesbaar(OnleesbaarMelder melder) {
    std::lock_guard vast(melderSlot_);
    melder_ = std::move(melder);
}

void StandaardOpslag::meldOnleesbaar(const OnleesbareOpslag& melding) const {
    OnleesbaarMelder melder;
    {
        std::lock_guard vast(melderSlot_);
        melder = melder_;
    }
    if (melder) melder(melding);
}

// ---- GeheugenStandaardOpslag ----

StandaardInhoud GeheugenStandaardOpslag::momentopname() const {
    std::lock_guard lock(slot_);
    return StandaardInhoud(waarden_);
}

Bewaard GeheugenStandaardOpslag::wijzig(const std::function<void(StandaardInhoud&)>& wijziging) {
    std::lock_guard lock(slot_);
    StandaardInhoud inhoud(waarden_);
    wijziging(inhoud);
    waarden_ = inhoud.waarden();
    return true;
}

// ---- BestandStandaardOpslag ----

namespace {

Json naarBestandsWaarde(const StandaardWaarde& w) {
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Gegevens>) {
                Json j = Json::object();
                j["data"] = base64::codeer(v.bytes);
                return j;
            } else {
                return Json(v);
            }
        },
        w);
}

std::optional<StandaardWaarde> uitBestandsWaarde(const Json& j) {
    if (j.is_boolean()) return StandaardWaarde{j.get<bool>()};
    if (j.is_number_integer()) {
        if (auto n = json::leesGeheel(j)) return StandaardWaarde{*n};
        return StandaardWaarde{j.get<double>()};
    }
    if (j.is_number_float()) return StandaardWaarde{j.get<double>()};
    if (j.is_string()) return StandaardWaarde{j.get<std::string>()};
    if (j.is_object() && j.size() == 1) {
        if (const Json* d = json::veld(j, "data"); d && d->is_string())
            if (auto bytes = base64::decodeer(d->get_ref<const std::string&>()))
                return StandaardWaarde{Gegevens{std::move(*bytes)}};
    }
    return std::nullopt;
}

// Far above any real store (a full word list and log book are a few hundred KB).
constexpr std::size_t maximumBestand = std::size_t{8} << 20;

bestand::Gelezen leesBestand(const fs::path& pad) {
    return bestand::leesGewoon(pad, maximumBestand);
}

// The document of a file, or none when it is no JSON object. Each value may nest as deep as any document
// the core reads; the file's own object is one level more.
std::optional<Json> ontleedDocument(const std::string& bytes) {
    auto j = json::ontleed(bytes, json::maximumDiepte + 1);
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

// Whether a value under a key reads back as itself. JSON text holds no broken UTF-8 (it would be
// written with U+FFFD in its place) and no number that is not finite (it would be written as null).
bool leestTerug(std::string_view sleutel, const StandaardWaarde& w) {
    if (!tekst::isGeldigeUtf8(sleutel)) return false;
    if (const auto* s = std::get_if<std::string>(&w)) return tekst::isGeldigeUtf8(*s);
    if (const auto* d = std::get_if<double>(&w)) return std::isfinite(*d);
    return true;
}

StandaardInhoud::Waarden waardenVan(const Json& doc) {
    StandaardInhoud::Waarden w;
    for (const auto& [k, v] : doc.items())
        w.insert_or_assign(k, uitBestandsWaarde(v));
    return w;
}

std::string kapotNaam(const fs::path& pad, int poging) {
    std::string basis = pad.string() + ".kapot-" + std::to_string(static_cast<int64_t>(Datum::nu().ms));
    return poging == 0 ? basis : basis + "-" + std::to_string(poging);
}

std::function<std::string(int)> kapotNamen(const fs::path& pad) {
    return [pad](int poging) { return kapotNaam(pad, poging); };
}

// Whether a file, as read, holds nothing: empty, or white space alone.
bool leeg(const bestand::Gelezen& g) {
    return g.staat == bestand::Gelezen::Staat::gelezen &&
           g.bytes.find_first_not_of(" \t\n\r") == std::string::npos;
}

// Whether a file, as read, is one the store cannot read: not a regular file of at most the cap, or bytes
// that are no JSON object. A file that holds nothing is like no file.
bool onleesbaar(const bestand::Gelezen& g, const std::optional<Json>& doc) {
    using S = bestand::Gelezen::Staat;
    return g.staat == S::ongeschikt || (g.staat == S::gelezen && !doc && !leeg(g));
}

// The document of what a store last read or wrote, when it holds any value.
std::optional<Json> metWaarden(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    auto doc = ontleedDocument(*bytes);
    if (!doc || doc->empty()) return std::nullopt;
    return doc;
}

// Moves what is at the path aside whole, without reading it; answers where it went. Left in place when it
// cannot be moved.
std::optional<fs::path> zetKapotOpzij(const fs::path& pad) {
    for (int poging = 0; poging < 100; ++poging) {
        const std::string naam = kapotNaam(pad, poging);
        struct stat st {};
        if (::lstat(naam.c_str(), &st) == 0 || errno != ENOENT) continue;
        if (::rename(pad.c_str(), naam.c_str()) != 0) return std::nullopt;
        return fs::path(naam);
    }
    return std::nullopt;
}

// Removes what sits at the lock's place and is no regular file (a symbolic link, a FIFO, a folder), so
// a fresh lock file can take it. A folder that is not empty is moved aside instead.
bool ruimGeenSlotbestandOp(const fs::path& pad) {
    struct stat st {};
    if (::lstat(pad.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISREG(st.st_mode)) return true;
    if (!S_ISDIR(st.st_mode)) return ::unlink(pad.c_str()) == 0 || errno == ENOENT;
    if (::rmdir(pad.c_str()) == 0) return true;
    (void)zetKapotOpzij(pad);
    return ::lstat(pad.c_str(), &st) != 0 && errno == ENOENT;
}

// Holds an exclusive flock on the lock file for its lifetime. flock excludes per open file, so two
// threads of one process exclude each other just as two processes do. A lock that is no regular file
// would fail every write for good, so it is replaced by one that is.
class Bestandsslot {
  public:
    explicit Bestandsslot(const fs::path& pad) {
        for (int poging = 0; poging < 4; ++poging) {
            if (!ruimGeenSlotbestandOp(pad)) {
                fout_ = errno;
                return;
            }
            fd_ =
                ::open(pad.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
            if (fd_ < 0) {
                fout_ = errno;
                if (errno == ELOOP || errno == EISDIR || errno == ENXIO || errno == EEXIST) continue;
                return;
            }
            while (::flock(fd_, LOCK_EX) != 0) {
                if (errno != EINTR) {
                    fout_ = errno;
                    laatLos();
                    return;
                }
            }
            // Replaced while we waited: the lock we hold guards nothing.
            struct stat open {
            }, nu{};
            if (::fstat(fd_, &open) == 0 && S_ISREG(open.st_mode) && ::lstat(pad.c_str(), &nu) == 0 &&
                nu.st_ino == open.st_ino && nu.st_dev == open.st_dev)
                return;
            fout_ = EAGAIN;
            laatLos();
        }
    }
    ~Bestandsslot() { laatLos(); }
    Bestandsslot(const Bestandsslot&) = delete;
    Bestandsslot& operator=(const Bestandsslot&) = delete;
    bool vast() const { return fd_ >= 0; }
    // Why it could not be taken.
    int fout() const { return fout_; }

  private:
    void laatLos() {
        if (fd_ >= 0) ::close(fd_); // closing releases the lock
        fd_ = -1;
    }
    int fd_ = -1;
    int fout_ = 0;
};

bool geldigeDomeinnaam(std::string_view d) {
    if (d.empty() || d.size() > 200 || d.front() == '.') return false;
    for (char c : d) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

} // namespace

BestandStandaardOpslag::BestandStandaardOpslag(fs::path bestand) : bestand_(std::move(bestand)) {}

std::shared_ptr<BestandStandaardOpslag> BestandStandaardOpslag::voorDomein(std::string_view domein) {
    if (!geldigeDomeinnaam(domein)) return nullptr;
    auto map = mappen::configMap();
    if (!map) return nullptr;
    return std::make_shared<BestandStandaardOpslag>(*map / (std::string(domein) + ".json"));
}

StandaardInhoud BestandStandaardOpslag::momentopname() const {
    uint64_t bij = 0;
    {
        std::lock_guard vast(geheugenSlot_);
        bij = generatie_;
    }
    // No lock needed: the file is only ever replaced whole by a rename.
    auto inhoud = leesBestand(bestand_);
    // Emptied beneath us: what we knew holds, as the next change will write it, rather than defaults
    // the program would act on.
    if (leeg(inhoud)) {
        if (auto doc = metWaarden(laatstGelezen())) return StandaardInhoud(waardenVan(*doc));
        return {};
    }
    if (inhoud.staat != bestand::Gelezen::Staat::gelezen) return {};
    auto doc = ontleedDocument(inhoud.bytes);
    if (!doc) return {};
    onthoud(std::move(inhoud.bytes), bij);
    return StandaardInhoud(waardenVan(*doc));
}

void BestandStandaardOpslag::onthoud(std::string bytes, std::optional<uint64_t> gelezenBij) const {
    std::lock_guard vast(geheugenSlot_);
    // A read that began before a newer write or read was remembered is older than that one.
    if (gelezenBij && *gelezenBij != generatie_) return;
    laatstGelezen_ = std::move(bytes);
    ++generatie_;
    gemeldeStoring_.reset();
}

std::optional<std::string> BestandStandaardOpslag::laatstGelezen() const {
    std::lock_guard vast(geheugenSlot_);
    return laatstGelezen_;
}

std::optional<OnleesbareOpslag> BestandStandaardOpslag::storing(OnleesbareOpslag::Soort soort,
                                                                int fout) const {
    std::lock_guard vast(geheugenSlot_);
    // Told once: every write meets it again until it is solved, and telling it is a write too.
    if (gemeldeStoring_ == soort) return std::nullopt;
    gemeldeStoring_ = soort;
    return OnleesbareOpslag{.soort = soort,
                            .bestand = bestand_,
                            .bewaard = std::nullopt,
                            .fout = std::error_code(fout, std::generic_category()),
                            .eerderGelezen = laatstGelezen_.has_value()};
}

Bewaard BestandStandaardOpslag::wijzig(const std::function<void(StandaardInhoud&)>& wijziging) {
    fs::path map = bestand_.parent_path();
    if (!map.empty()) {
        std::error_code fout;
        fs::create_directories(map.parent_path(), fout);
        if (::mkdir(map.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    std::optional<OnleesbareOpslag> melding;
    const Bewaard uitkomst = wijzigVast(wijziging, melding);
    if (melding) meldOnleesbaar(*melding);
    return uitkomst;
}

Bewaard BestandStandaardOpslag::wijzigVast(const std::function<void(StandaardInhoud&)>& wijziging,
                                           std::optional<OnleesbareOpslag>& melding) {
    using S = bestand::Gelezen::Staat;
    Bestandsslot slot(fs::path(bestand_.string() + ".lock"));
    if (!slot.vast()) return false;

    std::optional<Json> doc;
    fs::path doel;
    std::optional<fs::path> opzij;
    bool leegGevonden = false;
    for (int poging = 0;; ++poging) {
        auto oud = leesBestand(bestand_);
        // A file we cannot read now is not ours to overwrite.
        if (oud.staat == S::leesfout) {
            melding = storing(OnleesbareOpslag::Soort::nietTeLezen, oud.fout);
            return Bewaard::onleesbaar();
        }
        leegGevonden = leeg(oud);
        doc.reset();
        if (oud.staat == S::gelezen) doc = ontleedDocument(oud.bytes);
        // Before it moves: a link's target is what gets replaced, and is kept beside it.
        doel = bestand::schrijfDoel(bestand_);
        if (!onleesbaar(oud, doc)) {
            if (doc) onthoud(std::move(oud.bytes));
            break;
        }
        const bestand::Opzij o = bestand::zetOpzij(doel, oud, kapotNamen(doel));
        if (o.pad) {
            opzij = o.pad;
            break;
        }
        if (o.ander && poging < 3) continue;
        if (o.ander) return false;
        melding = storing(OnleesbareOpslag::Soort::nietOpzij, o.fout);
        return Bewaard::onleesbaar();
    }

    // A file moved aside goes back when the change writes nothing in its place; when something else took
    // that place meanwhile it stays where it went, and is told.
    bool geplaatst = false;
    struct Terugzetten {
        const std::optional<fs::path>& opzij;
        const fs::path& doel;
        const fs::path& bestand;
        const bool& geplaatst;
        std::optional<OnleesbareOpslag>& melding;
        ~Terugzetten() {
            if (!opzij || geplaatst || bestand::zetTerug(*opzij, doel)) return;
            melding = OnleesbareOpslag{.soort = OnleesbareOpslag::Soort::opzijGezet,
                                       .bestand = bestand,
                                       .bewaard = opzij,
                                       .fout = {},
                                       .eerderGelezen = false};
        }
    } terugzetten{opzij, doel, bestand_, geplaatst, melding};

    // What this store last read or wrote takes the place of the file moved aside or emptied: settings
    // broken while the program runs keep every value it knew. An empty file has nothing to keep aside.
    bool eerderGelezen = false;
    bool geleegd = false;
    if (opzij) {
        const std::optional<std::string> basis = laatstGelezen();
        if (basis) doc = ontleedDocument(*basis);
        eerderGelezen = doc.has_value();
    } else if (leegGevonden) {
        doc = metWaarden(laatstGelezen());
        geleegd = doc.has_value();
    }
    if (!doc) doc = Json::object();

    StandaardInhoud inhoud(waardenVan(*doc));
    wijziging(inhoud);
    if (inhoud.gewijzigd().empty()) return true;

    // Only the changed keys are touched, so values of a kind we cannot read survive a write. A value
    // that would not read back as itself fails the change: storing something else is worse.
    for (const auto& sleutel : inhoud.gewijzigd()) {
        auto w = inhoud.waarde(sleutel);
        if (w && !leestTerug(sleutel, *w)) return false;
        if (w)
            (*doc)[sleutel] = naarBestandsWaarde(*w);
        else if (!inhoud.bevat(sleutel))
            doc->erase(sleutel);
    }
    // A file past the cap would read as unreadable and be moved aside by the next write: refuse the
    // change and keep the file as it is.
    std::string data = json::schrijf(*doc) + "\n";
    if (data.size() > maximumBestand) return Bewaard::vol();
    if (bestand::vervang(doel, data)) return false;
    geplaatst = true;
    onthoud(std::move(data));
    if (opzij)
        melding = OnleesbareOpslag{.soort = OnleesbareOpslag::Soort::opzijGezet,
                                   .bestand = bestand_,
                                   .bewaard = opzij,
                                   .fout = {},
                                   .eerderGelezen = eerderGelezen};
    bool eersteLeging = false;
    if (geleegd) {
        std::lock_guard vast(geheugenSlot_);
        eersteLeging = !std::exchange(geleegdGemeld_, true);
    }
    if (eersteLeging)
        melding = OnleesbareOpslag{.soort = OnleesbareOpslag::Soort::geleegd,
                                   .bestand = bestand_,
                                   .bewaard = std::nullopt,
                                   .fout = {},
                                   .eerderGelezen = true};
    return true;
}

void BestandStandaardOpslag::zetOnleesbaarOpzij() {
    using S = bestand::Gelezen::Staat;
    using Soort = OnleesbareOpslag::Soort;
    std::optional<OnleesbareOpslag> melding;
    // Asked without the lock first: a store that reads, as at nearly every start, costs one read.
    auto gelezen = leesBestand(bestand_);
    if (gelezen.staat == S::leesfout) {
        melding = storing(Soort::nietTeLezen, gelezen.fout);
    } else if (gelezen.staat == S::ongeschikt ||
               (gelezen.staat == S::gelezen && onleesbaar(gelezen, ontleedDocument(gelezen.bytes)))) {
        Bestandsslot slot(fs::path(bestand_.string() + ".lock"));
        if (!slot.vast()) melding = storing(Soort::nietOpzij, slot.fout());
        // Another writer may have replaced it meanwhile: what is moved is what was read under the lock.
        for (int poging = 0; slot.vast() && poging < 4; ++poging) {
            gelezen = leesBestand(bestand_);
            if (gelezen.staat == S::leesfout) {
                melding = storing(Soort::nietTeLezen, gelezen.fout);
                break;
            }
            const auto doc = gelezen.staat == S::gelezen ? ontleedDocument(gelezen.bytes) : std::nullopt;
            if (!onleesbaar(gelezen, doc)) break;
            const fs::path doel = bestand::schrijfDoel(bestand_);
            const bestand::Opzij o = bestand::zetOpzij(doel, gelezen, kapotNamen(doel));
            if (o.ander) continue;
            if (!o.pad) {
                melding = storing(Soort::nietOpzij, o.fout);
                break;
            }
            // A link keeps leading to the store: an empty one takes its target's place.
            if (doel != bestand_) (void)bestand::vervang(doel, "{}\n");
            melding = OnleesbareOpslag{.soort = Soort::opzijGezet,
                                       .bestand = bestand_,
                                       .bewaard = o.pad,
                                       .fout = {},
                                       .eerderGelezen = false};
            break;
        }
    }
    if (melding) meldOnleesbaar(*melding);
}

} // namespace zegwerk
