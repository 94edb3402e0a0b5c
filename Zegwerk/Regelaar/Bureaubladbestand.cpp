#include "Regelaar/Bureaubladbestand.h"

#include "Basis/Tekst.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool isNette(std::string_view id) {
    if (id.empty() || id.size() > langsteId) return false;
    for (unsigned char c : id)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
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

std::optional<BureaubladApp> leesBureaubladbestand(const fs::path& bestand,
                                                   const std::vector<fs::path>& mappen) {
    if (bestand.extension() != ".desktop" || bestand.stem().empty()) return std::nullopt;
    auto inhoud = leesKlein(bestand);
    if (!inhoud || !tekst::isGeldigeUtf8(*inhoud)) return std::nullopt;

    std::optional<std::string> naam, klasse, soort;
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
        // The first value of a key counts.
        if (sleutel == "Name" && !naam)
            naam = ontsnap(waarde);
        else if (sleutel == "StartupWMClass" && !klasse)
            klasse = ontsnap(waarde);
        else if (sleutel == "Type" && !soort)
            soort = waarde;
    }
    if (!inGroep || (soort && *soort != "Application") || !naam || naam->empty()) return std::nullopt;

    BureaubladApp app;
    app.naam = tekst::eersteTekens(*naam, langsteNaam);
    if (klasse && isNette(*klasse))
        app.id = *klasse;
    else if (auto id = bureaubladId(bestand, mappen); id && isNette(*id))
        app.id = *id;
    else
        return std::nullopt;
    return app;
}

} // namespace zegwerk::app
