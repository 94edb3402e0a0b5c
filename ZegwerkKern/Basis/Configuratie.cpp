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

std::string klein(std::string_view s) {
    std::string uit(s);
    for (char& c : uit)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return uit;
}

bool isCijfer(char c) { return c >= '0' && c <= '9'; }

bool isHostnaam(std::string_view h) {
    if (h.empty() || h.size() > 253) return false;
    for (char c : h)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isCijfer(c) || c == '.' || c == '-'))
            return false;
    return h.front() != '.' && h.front() != '-';
}

bool isIpv6Letterlijk(std::string_view h) {
    if (h.size() < 4 || h.front() != '[' || h.back() != ']') return false;
    for (char c : h.substr(1, h.size() - 2))
        if (!(isCijfer(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
            return false;
    return true;
}

} // namespace

std::filesystem::path map() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return std::filesystem::path(x) / "zegwerk";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".config" / "zegwerk";
    return std::filesystem::path(".config") / "zegwerk";
}

std::filesystem::path bestand() { return map() / "config.json"; }

std::optional<Json> lees() {
    std::ifstream in(bestand(), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    auto j = json::ontleed(ss.str());
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

std::string_view standaardServer() { return ZEGWERK_SERVER_STANDAARD; }

bool isLoopback(std::string_view host) {
    const std::string h = klein(host);
    if (h == "localhost" || h == "localhost." ||
        (h.size() > 10 && h.ends_with(".localhost")))
        return true;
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

std::optional<std::string> serverAdres(std::string_view tekst) {
    const auto scheiding = tekst.find("://");
    if (scheiding == std::string_view::npos) return std::nullopt;
    const std::string schema = klein(tekst.substr(0, scheiding));
    if (schema != "https" && schema != "http") return std::nullopt;
    std::string_view rest = tekst.substr(scheiding + 3);
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    // Scheme and authority only: no path, query, fragment or user information.
    if (rest.empty() || rest.find_first_of("/?#@\\ \t\r\n") != std::string_view::npos) return std::nullopt;

    std::string_view host = rest, poort;
    if (rest.front() == '[') {
        const auto dicht = rest.find(']');
        if (dicht == std::string_view::npos) return std::nullopt;
        host = rest.substr(0, dicht + 1);
        const std::string_view na = rest.substr(dicht + 1);
        if (!na.empty()) {
            if (na.front() != ':') return std::nullopt;
            poort = na.substr(1);
            if (poort.empty()) return std::nullopt;
        }
        if (!isIpv6Letterlijk(host)) return std::nullopt;
    } else {
        const auto dubbelepunt = rest.find(':');
        if (dubbelepunt != std::string_view::npos) {
            host = rest.substr(0, dubbelepunt);
            poort = rest.substr(dubbelepunt + 1);
            if (poort.empty()) return std::nullopt;
        }
        if (!isHostnaam(host)) return std::nullopt;
    }
    if (!poort.empty()) {
        if (poort.size() > 5) return std::nullopt;
        int p = 0;
        for (char c : poort) {
            if (!isCijfer(c)) return std::nullopt;
            p = p * 10 + (c - '0');
        }
        if (p < 1 || p > 65535) return std::nullopt;
    }
    if (schema == "http" && !isLoopback(host)) return std::nullopt;
    return schema + "://" + std::string(rest);
}

std::string kiesServer(const char* omgeving, const Json* bestand) {
    if (omgeving && *omgeving)
        if (auto a = serverAdres(omgeving)) return *a;
    if (bestand)
        if (const Json* v = json::veld(*bestand, "server"))
            if (auto t = json::leesTekst(*v))
                if (auto a = serverAdres(*t)) return *a;
    return std::string(standaardServer());
}

std::string server() {
    const auto b = lees();
    return kiesServer(std::getenv("ZEGWERK_SERVER"), b ? &*b : nullptr);
}

} // namespace zegwerk::configuratie
