#include "Telefoon/ResultaatOverdracht.h"

#include "Basis/Bestand.h"
#include "Opslag/BerichtCodec.h"
#include "Opslag/Constanten.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>

namespace zegwerk {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view voorvoegsel = "resultaat-";
// A result is far smaller; anything bigger is not ours.
constexpr std::size_t grootsteBestand = 64 * 1024 * 1024;

bool isVers(Datum tijd, Datum nu) {
    double leeftijd = nu.secondenSinds(tijd);
    return leeftijd >= -5 && leeftijd <= ResultaatOverdracht::maxLeeftijd;
}

std::string naam(std::string_view idTekst, std::string_view extensie) {
    return std::string(voorvoegsel) + std::string(idTekst) + std::string(extensie);
}

[[noreturn]] void gooiErrno(const char* wat) {
    throw std::system_error(errno, std::generic_category(), wat);
}

std::optional<std::string> lees(const fs::path& pad) {
    // A FIFO under a result's name must not hold the read until someone writes; a link is not ours.
    auto gelezen = bestand::leesGewoon(pad, grootsteBestand, {.volgKoppeling = false});
    if (gelezen.staat != bestand::Gelezen::Staat::gelezen) return std::nullopt;
    return std::move(gelezen.bytes);
}

// Whether `pad` still names the file open as `fd`.
bool zelfdeBestand(int fd, const fs::path& pad) {
    struct stat open {
    }, opPad{};
    return ::fstat(fd, &open) == 0 && ::lstat(pad.c_str(), &opPad) == 0 && open.st_dev == opPad.st_dev &&
           open.st_ino == opPad.st_ino;
}

// Both files are written whole or not at all, through bestand::NieuweVersie: its temp file is locked until
// after the rename, so the clean-up below can tell a write in progress from what a crash left.
void schrijfAtomair(const fs::path& map, const std::string& bestandsnaam, const std::string& data) {
    if (auto fout = bestand::vervang(map / bestandsnaam, data))
        throw std::system_error(fout, "overdracht schrijven");
}

// ".resultaat-<id>.json.XXXXXX" or ".resultaat-<id>.meta.XXXXXX": a temp file of `schrijfAtomair`.
bool isTijdelijk(std::string_view naam) {
    if (!naam.starts_with('.')) return false;
    naam.remove_prefix(1);
    if (!naam.starts_with(voorvoegsel)) return false;
    naam.remove_prefix(voorvoegsel.size());
    const auto punt = naam.find('.');
    if (punt == std::string_view::npos || !Uuid::vanTekst(naam.substr(0, punt))) return false;
    naam.remove_prefix(punt);
    if (!naam.starts_with(".json.") && !naam.starts_with(".meta.")) return false;
    naam.remove_prefix(6);
    return naam.size() == 6 && naam.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                      "0123456789") == std::string_view::npos;
}

// Removes a temp file that no writer holds any more: it was left by a crash mid-write and holds
// dictated text. One still being written is locked and stays.
void ruimTijdelijkOp(const fs::path& pad) {
    int fd = ::open(pad.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        zelfdeBestand(fd, pad))
        ::unlink(pad.c_str());
    ::close(fd);
}

void maakMap(const fs::path& map) {
    std::error_code fout;
    fs::create_directories(map.parent_path(), fout);
    if (fout) throw std::system_error(fout, "overdracht map");
    if (::mkdir(map.c_str(), 0700) != 0 && errno != EEXIST) gooiErrno("overdracht map");
    struct stat st {};
    if (::lstat(map.c_str(), &st) != 0) gooiErrno("overdracht map");
    if (!S_ISDIR(st.st_mode)) throw std::system_error(ENOTDIR, std::generic_category(), "overdracht map");
    // A folder from before it was made private.
    if ((st.st_mode & 07777) != 0700 && ::chmod(map.c_str(), 0700) != 0) gooiErrno("overdracht map");
}

// Whether a file was removed.
bool verwijder(const fs::path& pad) noexcept {
    return ::unlink(pad.c_str()) == 0;
}

} // namespace

Json ResultaatOverdracht::Metadata::naarJson() const {
    Json j = Json::object();
    j["zegwerkId"] = json::schrijfUuid(zegwerkId);
    j["tijd"] = json::schrijfDatum(tijd);
    return j;
}

std::optional<ResultaatOverdracht::Metadata> ResultaatOverdracht::Metadata::uitJson(const Json& j) {
    const Json* id = json::veld(j, "zegwerkId");
    const Json* tijd = json::veld(j, "tijd");
    if (!id || !tijd) return std::nullopt;
    auto u = json::leesUuid(*id);
    auto t = json::leesDatum(*tijd);
    if (!u || !t) return std::nullopt;
    return Metadata{*u, *t};
}

ResultaatOverdracht::ResultaatOverdracht(const fs::path& basis) : map_(basis / "overdracht") {}

std::optional<ResultaatOverdracht> ResultaatOverdracht::appGroup() {
    auto container = mappen::appGroupContainer();
    if (!container) return std::nullopt;
    return ResultaatOverdracht(*container);
}

void ResultaatOverdracht::schrijf(const Resultaat& resultaat) const {
    auto data = BerichtCodec::codeer(resultaat);
    auto meta = BerichtCodec::codeer(Metadata{resultaat.zegwerkId, resultaat.tijd});
    if (!data || !meta) throw OngeldigeWaardeFout{};
    maakMap(map_);
    if (!uitgeslotenVanBackup()) {
        static constexpr char ja[] = "1";
        if (::setxattr(map_.c_str(), backupAttribuut, ja, 1, 0) != 0 && errno != ENOTSUP)
            gooiErrno("overdracht backup");
    }
    const std::string id = resultaat.zegwerkId.tekst();
    schrijfAtomair(map_, naam(id, ".meta"), *meta);
    schrijfAtomair(map_, naam(id, ".json"), *data);
}

std::optional<Resultaat> ResultaatOverdracht::haalOp(const Uuid& zegwerkId, Datum nu) const {
    const fs::path pad = map_ / naam(zegwerkId.tekst(), ".json");
    auto data = lees(pad);
    if (!data) return std::nullopt;
    auto resultaat = BerichtCodec::decodeer<Resultaat>(data);
    if (!resultaat || resultaat->zegwerkId != zegwerkId || !isVers(resultaat->tijd, nu)) {
        wis(zegwerkId);
        return std::nullopt;
    }
    // Only the reader that removes the file takes the result; another reader at the same moment gets none.
    bool genomen = ::unlink(pad.c_str()) == 0;
    verwijder(map_ / naam(zegwerkId.tekst(), ".meta"));
    if (!genomen) return std::nullopt;
    return resultaat;
}

int ResultaatOverdracht::ruimOp(Datum nu) const {
    std::error_code fout;
    fs::directory_iterator it(map_, fout);
    if (fout) return 0;

    std::set<Uuid> gemarkeerd;
    // Spellings of an id other than its upper-case form, so their files go too.
    std::map<Uuid, std::set<std::string>> andereSpelling;
    auto markeer = [&](const Uuid& id, const std::string& spelling) {
        gemarkeerd.insert(id);
        if (spelling != id.tekst()) andereSpelling[id].insert(spelling);
    };

    for (; it != fs::directory_iterator(); it.increment(fout)) {
        if (fout) break;
        const std::string bestandsnaam = it->path().filename().string();
        if (isTijdelijk(bestandsnaam)) {
            ruimTijdelijkOp(it->path());
            continue;
        }
        if (bestandsnaam == "resultaat.json") {
            verwijder(it->path());
            continue;
        }
        if (!bestandsnaam.starts_with(voorvoegsel)) continue;
        std::string_view rest = std::string_view(bestandsnaam).substr(voorvoegsel.size());
        while (rest.starts_with('.'))
            rest.remove_prefix(1);
        if (rest.empty()) continue;
        const std::string spelling(rest.substr(0, rest.find('.')));
        auto id = Uuid::vanTekst(spelling);
        if (!id) continue;

        if (bestandsnaam.ends_with(".meta")) {
            // The meta file in the id's own spelling (only hex digits and hyphens, as it parsed as an id): an
            // id written in lower case is judged like its upper-case form instead of counting as stale on
            // every pass.
            auto meta = BerichtCodec::decodeer<Metadata>(lees(map_ / naam(spelling, ".meta")));
            if (!meta || !isVers(meta->tijd, nu)) markeer(*id, spelling);
        } else if (bestandsnaam.ends_with(".json")) {
            bool heeftMeta = fs::exists(map_ / naam(id->tekst(), ".meta"), fout) ||
                             fs::exists(map_ / naam(spelling, ".meta"), fout);
            if (!heeftMeta) markeer(*id, spelling);
        }
    }

    // Counted are the ids of which a file went; something that only looks like a result (a folder under
    // such a name) stays and is not counted.
    int verwijderd = 0;
    for (const auto& id : gemarkeerd) {
        std::set<std::string> spellingen = andereSpelling[id];
        spellingen.insert(id.tekst());
        bool weg = false;
        for (const auto& spelling : spellingen) {
            weg = verwijder(map_ / naam(spelling, ".json")) || weg;
            weg = verwijder(map_ / naam(spelling, ".meta")) || weg;
        }
        verwijderd += weg ? 1 : 0;
    }
    return verwijderd;
}

void ResultaatOverdracht::wis(const Uuid& zegwerkId) const noexcept {
    const std::string id = zegwerkId.tekst();
    verwijder(map_ / naam(id, ".json"));
    verwijder(map_ / naam(id, ".meta"));
}

bool ResultaatOverdracht::bestaat(const Uuid& zegwerkId) const {
    std::error_code fout;
    const std::string id = zegwerkId.tekst();
    return fs::exists(map_ / naam(id, ".json"), fout) || fs::exists(map_ / naam(id, ".meta"), fout);
}

bool ResultaatOverdracht::uitgeslotenVanBackup() const {
    char waarde[8] = {};
    ssize_t n = ::getxattr(map_.c_str(), backupAttribuut, waarde, sizeof waarde);
    return n == 1 && waarde[0] == '1';
}

} // namespace zegwerk
