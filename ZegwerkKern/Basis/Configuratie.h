// The application's configuration file, $XDG_CONFIG_HOME/zegwerk/config.json (a JSON object), and the
// settings read from it.
#pragma once

#include "Basis/Json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zegwerk::configuratie {

std::filesystem::path map();
std::filesystem::path bestand();

// The file's object; an absent or unreadable file, or one that is no JSON object, reads as none.
std::optional<Json> lees();

// The relay server's base address as built in.
std::string_view standaardServer();

// A relay base address as a user writes it: "https://host" or "https://host:port", a trailing slash
// allowed; "http://" only for a loopback host, so the access token never crosses a network in the clear.
// Gives the address without trailing slash, scheme in lower case; none for anything else.
std::optional<std::string> serverAdres(std::string_view tekst);

// Why a text is no relay base address, in Dutch words for the user; none when it is one.
std::optional<std::string> waaromGeweigerd(std::string_view tekst);

// A relay address that was set but refused.
struct GeweigerdAdres {
    std::string bron;  // "ZEGWERK_SERVER" or the configuration file's path
    std::string adres; // as set, without user information, control characters replaced
    std::string reden; // waaromGeweigerd
};

struct Serverkeuze {
    std::string adres;                     // the address in force
    std::vector<GeweigerdAdres> geweigerd; // what was set but refused on the way, in order
};

// The choice of kiesServer, with every refused address and why.
Serverkeuze kiesServerMetReden(const char* omgeving, const Json* bestand);
// The same over the real environment and file, for the warning at start-up.
Serverkeuze serverkeuze();

// The base address in force: `omgeving` (the value of ZEGWERK_SERVER) when valid, else the "server" key
// of `bestand` when valid, else the built-in address.
std::string kiesServer(const char* omgeving, const Json* bestand);
// The same over the real environment and file.
std::string server();

// "localhost" (and names under it), 127.0.0.0/8 and ::1, as they stand in a URL ("[::1]").
bool isLoopback(std::string_view host);

} // namespace zegwerk::configuratie
