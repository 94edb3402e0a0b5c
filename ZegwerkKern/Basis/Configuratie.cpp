/*
 * Finds the configuration folder and file, reads the file as a JSON object, and checks relay base
 * addresses. leesAdres is the one parser. serverAdres and waaromGeweigerd hand out its address or
 * its reason. kiesServerMetReden tries the environment value first, then the file's "server" key,
 * then the built-in address. Each refusal on the way is kept with a shortened, cleaned copy of
 * what was set. serverkeuze and server run the same choice over the real environment and file.
 */
#include "Basis/Configuratie.h"

#include "Basis/JsonHulp.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef ZEGWERK_SERVER_STANDAARD
#define ZEGWERK_SERVER_STANDAARD "https://zegwerk.korbelin.design"
#endif

namespace zegwerk::configuratie {

namespace {

// Lowers ASCII letters only; every other byte, UTF-8 included, passes unchanged.
std::string klein(std::string_view s) {
    std::string uit(s);
    for (char& c : uit)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return uit;
}

bool isCijfer(char c) {
    return c >= '0' && c <= '9';
}

// Allows letters, digits, dots and hyphens up to 253 characters; only the first character is
// checked for a leading dot or hyphen.
bool isHostnaam(std::string_view h) {
    if (h.empty() || h.size() > 253) return false;
    for (char c : h)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isCijfer(c) || c == '.' || c == '-'))
            return false;
    return h.front() != '.' && h.front() != '-';
}

// The brackets stay part of the host. At least two characters must sit between them, as in "[::]".
// Dots are allowed for an embedded IPv4 tail.
bool isIpv6Letterlijk(std::string_view h) {
    if (h.size() < 4 || h.front() != '[' || h.back() != ']') return false;
    for (char c : h.substr(1, h.size() - 2))
        if (!(isCijfer(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
            return false;
    return true;
}

} // namespace

std::filesystem::path map() {
    // XDG_CONFIG_HOME counts only when it is absolute. When it is relative or empty, HOME is used;
    // without HOME the folder is a relative ".config/zegwerk" under the working directory.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        return std::filesystem::path(x) / "zegwerk";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".config" / "zegwerk";
    return std::filesystem::path(".config") / "zegwerk";
}

std::filesystem::path bestand() {
    return map() / "config.json";
}

std::optional<Json> lees() {
    // A file that cannot be opened reads as none, the same as one that holds no JSON object.
    std::ifstream in(bestand(), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    // ontleed never throws and refuses nesting beyond its bound, so such a file also reads as
    // none.
    auto j = json::ontleed(ss.str());
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

std::string_view standaardServer() {
    return ZEGWERK_SERVER_STANDAARD;
}

bool isLoopback(std::string_view host) {
    const std::string h = klein(host);
    // The length test keeps ".localhost" on its own (10 characters) out; "a.localhost" passes.
    if (h == "localhost" || h == "localhost." || (h.size() > 10 && h.ends_with(".localhost"))) return true;
    if (h == "[::1]" || h == "[0:0:0:0:0:0:0:1]") return true;
    // 127.a.b.c in dotted decimal
    if (!h.starts_with("127.")) return false;
    int delen = 0;
    std::size_t i = 0;
    while (i <= h.size()) {
        std::size_t eind = h.find('.', i);
        if (eind == std::string::npos) eind = h.size();
        const std::string_view deel(h.data() + i, eind - i);
        if (deel.empty() || deel.size() > 3) return false;
        int w = 0;
        for (char c : deel) {
            if (!isCijfer(c)) return false;
            w = w * 10 + (c - '0');
        }
        if (w > 255) return false;
        ++delen;
        i = eind + 1;
    }
    return delen == 4;
}

namespace {

// The address, or the reason it is refused, in words for the user.
struct Lezing {
    std::optional<std::string> adres;
    std::string reden;
};

Lezing weiger(const char* reden) {
    return {std::nullopt, reden};
}

Lezing leesAdres(std::string_view tekst) {
    const auto scheiding = tekst.find("://");
    if (scheiding == std::string_view::npos) return weiger("er staat geen https:// aan het begin");
    const std::string schema = klein(tekst.substr(0, scheiding));
    if (schema != "https" && schema != "http")
        return weiger("alleen https:// wordt ondersteund (http:// alleen naar deze computer)");
    std::string_view rest = tekst.substr(scheiding + 3);
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (rest.empty()) return weiger("er staat geen servernaam in");
    // Scheme and authority only: no path, query, fragment or user information.
    if (rest.find_first_of("/?#@\\ \t\r\n") != std::string_view::npos)
        return weiger("alleen https://server of https://server:poort, zonder pad, gebruikersnaam of spaties");

    const auto ongeldigeNaam = "de servernaam is ongeldig";
    const auto ongeldigePoort = "de poort moet een getal van 1 tot 65535 zijn";
    std::string_view host = rest, poort;
    if (rest.front() == '[') {
        const auto dicht = rest.find(']');
        if (dicht == std::string_view::npos) return weiger(ongeldigeNaam);
        host = rest.substr(0, dicht + 1);
        const std::string_view na = rest.substr(dicht + 1);
        if (!na.empty()) {
            if (na.front() != ':') return weiger(ongeldigeNaam);
            poort = na.substr(1);
            if (poort.empty()) return weiger(ongeldigePoort);
        }
        if (!isIpv6Letterlijk(host)) return weiger(ongeldigeNaam);
    } else {
        // The first colon splits off the port. An unbracketed "::1" therefore leaves an empty
        // host, which isHostnaam refuses.
        const auto dubbelepunt = rest.find(':');
        if (dubbelepunt != std::string_view::npos) {
            host = rest.substr(0, dubbelepunt);
            poort = rest.substr(dubbelepunt + 1);
            if (poort.empty()) return weiger(ongeldigePoort);
        }
        if (!isHostnaam(host)) return weiger(ongeldigeNaam);
    }
    if (!poort.empty()) {
        // Five digits at most keeps `p` within int. "65536" passes the length test but fails the
        // range; "0" fails too. A leading zero as in "0443" reads as 443 but stays as written in
        // the result.
        if (poort.size() > 5) return weiger(ongeldigePoort);
        int p = 0;
        for (char c : poort) {
            if (!isCijfer(c)) return weiger(ongeldigePoort);
            p = p * 10 + (c - '0');
        }
        if (p < 1 || p > 65535) return weiger(ongeldigePoort);
    }
    // For IPv6 the host still has its brackets, which is the form isLoopback accepts.
    if (schema == "http" && !isLoopback(host))
        return weiger(
            "http:// mag alleen naar deze computer; anders gaat het toegangstoken onversleuteld over "
            "het netwerk");
    return {schema + "://" + std::string(rest), {}};
}

// The refused text as it may be shown: user information (which may hold a password) left out, control
// characters replaced, and no longer than a line.
std::string toonbaar(std::string_view tekst) {
    // The text is cut at 200 bytes before the user information is looked for, so only that cut
    // text is searched.
    std::string uit(tekst.substr(0, 200));
    if (tekst.size() > 200) uit += "...";
    const auto begin = uit.find("://");
    if (begin != std::string::npos) {
        const auto eindAutoriteit = uit.find_first_of("/?#", begin + 3);
        const auto at =
            uit.rfind('@', eindAutoriteit == std::string::npos ? std::string::npos : eindAutoriteit);
        if (at != std::string::npos && at > begin) uit.replace(begin + 3, at - begin - 3, "...");
    }
    for (char& c : uit)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return uit;
}

} // namespace

std::optional<std::string> serverAdres(std::string_view tekst) {
    return leesAdres(tekst).adres;
}

std::optional<std::string> waaromGeweigerd(std::string_view tekst) {
    auto l = leesAdres(tekst);
    if (l.adres) return std::nullopt;
    return l.reden;
}

Serverkeuze kiesServerMetReden(const char* omgeving, const Json* bestand) {
    Serverkeuze uit;
    // An empty ZEGWERK_SERVER counts as unset and leaves no refusal.
    if (omgeving && *omgeving) {
        auto l = leesAdres(omgeving);
        if (l.adres) {
            uit.adres = std::move(*l.adres);
            return uit;
        }
        uit.geweigerd.push_back({"ZEGWERK_SERVER", toonbaar(omgeving), std::move(l.reden)});
    }
    // veld gives nullptr for an absent or null "server", so neither leaves a refusal.
    if (bestand)
        if (const Json* v = json::veld(*bestand, "server")) {
            const std::string bron = configuratie::bestand().string();
            if (auto t = json::leesTekst(*v)) {
                auto l = leesAdres(*t);
                if (l.adres) {
                    uit.adres = std::move(*l.adres);
                    return uit;
                }
                uit.geweigerd.push_back({bron, toonbaar(*t), std::move(l.reden)});
            } else {
                // A value that is not text is shown in its JSON form; for example 443 shows as
                // "443".
                uit.geweigerd.push_back(
                    {bron, toonbaar(json::schrijf(*v)), "de waarde van \"server\" is geen tekst"});
            }
        }
    // The built-in address applies even after refusals; the caller learns of them through
    // `geweigerd`.
    uit.adres = std::string(standaardServer());
    return uit;
}

std::string kiesServer(const char* omgeving, const Json* bestand) {
    return kiesServerMetReden(omgeving, bestand).adres;
}

Serverkeuze serverkeuze() {
    const auto b = lees();
    // The pointer refers into the local `b`, which lives until the call returns.
    return kiesServerMetReden(std::getenv("ZEGWERK_SERVER"), b ? &*b : nullptr);
}

std::string server() {
    return serverkeuze().adres;
}

} // namespace zegwerk::configuratie
