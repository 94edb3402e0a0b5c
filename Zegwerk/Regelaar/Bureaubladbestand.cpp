#include "Regelaar/Bureaubladbestand.h"

#include "Basis/Tekst.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace zegwerk::app {

namespace fs = std::filesystem;

namespace {

// Real entries are a few kilobytes; anything far larger is not one.
constexpr std::size_t grootsteBestand = 256 * 1024;
constexpr std::size_t langsteNaam = 200;
constexpr std::size_t langsteId = 255;

std::optional<std::string> leesKlein(const fs::path& bestand) {
    // Non-blocking, so a FIFO or device dressed up as a .desktop file cannot hold the UI thread.
    const int fd = ::open(bestand.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> uit;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) <= grootsteBestand) {
        std::string inhoud;
        char buffer[8192];
        bool goed = true;
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0 || inhoud.size() + static_cast<std::size_t>(n) > grootsteBestand) {
                goed = false;
                break;
            }
            inhoud.append(buffer, static_cast<std::size_t>(n));
        }
        if (goed) uit = std::move(inhoud);
    }
    ::close(fd);
    return uit;
}

// The escapes of a desktop-entry string value; control characters become spaces.
std::string ontsnap(std::string_view waarde) {
    std::string uit;
    for (std::size_t i = 0; i < waarde.size(); ++i) {
        char c = waarde[i];
        if (c == '\\' && i + 1 < waarde.size()) {
            const char v = waarde[++i];
            switch (v) {
            case 's':
                c = ' ';
                break;
            case 'n':
            case 't':
            case 'r':
                c = ' ';
                break;
            case '\\':
                c = '\\';
                break;
            default:
                uit += '\\';
                c = v;
                break;
            }
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
        uit += c;
    }
    return tekst::trimWitEnRegels(uit);
}

// The characters that turn the direction of the text around them: in a name they make what is shown
// read otherwise than what is there (U+202E shows "exe.txt" for "txt.exe").
bool isRichtingsteken(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

std::string zonderRichtingstekens(std::string_view tekst) {
    std::vector<char32_t> uit = tekst::scalars(tekst);
    std::erase_if(uit, isRichtingsteken);
    return tekst::trimWitEnRegels(tekst::utf8(uit));
}

bool isNette(std::string_view id) {
    if (id.empty() || id.size() > langsteId) return false;
    for (unsigned char c : id)
        if (c < 0x20 || c == 0x7f) return false;
    // An identity is matched as it stands, so one with such characters is refused rather than changed.
    const std::vector<char32_t> tekens = tekst::scalars(id);
    return std::none_of(tekens.begin(), tekens.end(), isRichtingsteken);
}

// A name as it may be shown.
std::string getoondeNaam(std::string_view naam) {
    return tekst::eersteTekens(zonderRichtingstekens(naam), langsteNaam);
}

std::optional<std::string> bureaubladId(const fs::path& bestand, const std::vector<fs::path>& mappen) {
    const fs::path pad = bestand.lexically_normal();
    for (const auto& map : mappen) {
        const fs::path rel = pad.lexically_relative(map.lexically_normal());
        if (rel.empty() || *rel.begin() == "..") continue;
        std::string id = rel.generic_string();
        for (char& c : id)
            if (c == '/') c = '-';
        return id.substr(0, id.size() - std::string_view(".desktop").size());
    }
    const std::string naam = pad.filename().string();
    return naam.substr(0, naam.size() - std::string_view(".desktop").size());
}

fs::path omgevingsMap(const char* naam, const fs::path& standaard) {
    const char* w = std::getenv(naam);
    if (w && *w == '/') return fs::path(w);
    return standaard;
}

} // namespace

std::vector<fs::path> toepassingsMappen() {
    std::vector<fs::path> uit;
    const char* thuis = std::getenv("HOME");
    const fs::path eigen =
        omgevingsMap("XDG_DATA_HOME", thuis && *thuis == '/' ? fs::path(thuis) / ".local/share" : fs::path());
    if (!eigen.empty()) uit.push_back(eigen / "applications");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string lijst = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    for (const auto& deel : tekst::splits(lijst, ":"))
        if (!deel.empty() && deel.front() == '/') uit.push_back(fs::path(deel) / "applications");
    return uit;
}

namespace {

struct Velden {
    std::optional<std::string> naam, naamNl, klasse, soort, icoon, nietTonen, verborgen;
};

// The [Desktop Entry] group's keys that matter here, each from its first line; none for a file that is
// no desktop entry at all.
std::optional<Velden> leesVelden(const fs::path& bestand) {
    if (bestand.extension() != ".desktop" || bestand.stem().empty()) return std::nullopt;
    auto inhoud = leesKlein(bestand);
    if (!inhoud || !tekst::isGeldigeUtf8(*inhoud)) return std::nullopt;

    Velden v;
    bool inGroep = false;
    for (std::string_view regel : tekst::splits(*inhoud, "\n")) {
        if (!regel.empty() && regel.back() == '\r') regel.remove_suffix(1);
        const std::string schoon = tekst::trimSpaties(regel);
        if (schoon.empty() || schoon.front() == '#') continue;
        if (schoon.front() == '[') {
            if (inGroep) break; // only the first group counts, and it must be [Desktop Entry]
            if (schoon != "[Desktop Entry]") return std::nullopt;
            inGroep = true;
            continue;
        }
        if (!inGroep) return std::nullopt;
        const auto is = schoon.find('=');
        if (is == std::string::npos) continue;
        const std::string sleutel = tekst::trimSpaties(std::string_view(schoon).substr(0, is));
        const std::string waarde = tekst::trimSpaties(std::string_view(schoon).substr(is + 1));
        auto eerste = [&](std::optional<std::string>& veld, std::string w) {
            if (!veld) veld = std::move(w);
        };
        if (sleutel == "Name")
            eerste(v.naam, ontsnap(waarde));
        else if (sleutel == "Name[nl]" || sleutel == "Name[nl_NL]")
            eerste(v.naamNl, ontsnap(waarde));
        else if (sleutel == "StartupWMClass")
            eerste(v.klasse, ontsnap(waarde));
        else if (sleutel == "Type")
            eerste(v.soort, waarde);
        else if (sleutel == "Icon")
            eerste(v.icoon, ontsnap(waarde));
        else if (sleutel == "NoDisplay")
            eerste(v.nietTonen, waarde);
        else if (sleutel == "Hidden")
            eerste(v.verborgen, waarde);
    }
    if (!inGroep) return std::nullopt;
    return v;
}

std::optional<BureaubladApp> app(const Velden& v, const fs::path& bestand,
                                 const std::vector<fs::path>& mappen) {
    if ((v.soort && *v.soort != "Application") || !v.naam) return std::nullopt;
    BureaubladApp app;
    app.naam = getoondeNaam(*v.naam);
    if (app.naam.empty()) return std::nullopt;
    if (v.klasse && isNette(*v.klasse))
        app.id = *v.klasse;
    else if (auto id = bureaubladId(bestand, mappen); id && isNette(*id))
        app.id = *id;
    else
        return std::nullopt;
    return app;
}

// An icon is a theme name, or an absolute path to a picture; anything else is left out.
std::string veiligIcoon(const std::optional<std::string>& icoon) {
    if (!icoon || icoon->empty() || icoon->size() > langsteId) return {};
    if (icoon->front() == '/') {
        const fs::path pad(*icoon);
        const std::string ext = tekst::kleineLetters(pad.extension().string());
        if (ext != ".png" && ext != ".svg" && ext != ".xpm") return {};
        std::error_code ec;
        return fs::is_regular_file(pad, ec) && fs::file_size(pad, ec) <= 4 * 1024 * 1024 ? *icoon : "";
    }
    for (unsigned char c : *icoon)
        if (c < 0x20 || c == '/' || c == '\\') return {};
    if (*icoon == "." || *icoon == "..") return {};
    return *icoon;
}

// Enough for any real system; a folder stuffed with entries cannot keep the picker busy for long. The walk
// runs on the UI thread, so every entry counts, whatever it is, not only the desktop files read.
constexpr std::size_t meesteBestanden = 4000;
constexpr std::size_t meesteIngangen = 10000;

} // namespace

std::optional<BureaubladApp> leesBureaubladbestand(const fs::path& bestand,
                                                   const std::vector<fs::path>& mappen) {
    auto v = leesVelden(bestand);
    return v ? app(*v, bestand, mappen) : std::nullopt;
}

std::vector<GeinstalleerdeApp> geinstalleerdeApps(const std::vector<fs::path>& mappen) {
    std::vector<GeinstalleerdeApp> uit;
    std::vector<std::string> gezienBestand, gezienId;
    std::size_t gelezen = 0, gezien = 0;
    for (const auto& map : mappen) {
        std::error_code ec;
        if (!fs::is_directory(map, ec)) continue;
        // Folder links are not followed: a loop or a link to elsewhere is no application folder.
        fs::recursive_directory_iterator it(map, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (++gezien > meesteIngangen) return uit;
            if (it.depth() > 3) it.disable_recursion_pending();
            const fs::path& pad = it->path();
            if (pad.extension() != ".desktop" || it->is_directory(ec)) continue;
            if (++gelezen > meesteBestanden) return uit;
            // The first folder that holds a desktop-file id decides it, also when it hides the entry.
            const std::string bestandId = bureaubladId(pad, {map}).value_or("");
            if (std::find(gezienBestand.begin(), gezienBestand.end(), bestandId) != gezienBestand.end())
                continue;
            gezienBestand.push_back(bestandId);
            auto v = leesVelden(pad);
            if (!v || v->nietTonen == "true" || v->verborgen == "true") continue;
            auto a = app(*v, pad, mappen);
            if (!a) continue;
            if (std::find(gezienId.begin(), gezienId.end(), tekst::kleineLetters(a->id)) != gezienId.end())
                continue;
            gezienId.push_back(tekst::kleineLetters(a->id));
            if (v->naamNl)
                if (std::string nl = getoondeNaam(*v->naamNl); !nl.empty()) a->naam = std::move(nl);
            uit.push_back(GeinstalleerdeApp{std::move(*a), veiligIcoon(v->icoon), pad});
        }
    }
    return uit;
}

} // namespace zegwerk::app
