// The application's configuration file, $XDG_CONFIG_HOME/zegwerk/config.json (a JSON object), and the
// settings read from it.
#pragma once

#include "Basis/Json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

// The base address in force: `omgeving` (the value of ZEGWERK_SERVER) when valid, else the "server" key
// of `bestand` when valid, else the built-in address.
std::string kiesServer(const char* omgeving, const Json* bestand);
// The same over the real environment and file.
std::string server();

// "localhost" (and names under it), 127.0.0.0/8 and ::1, as they stand in a URL ("[::1]").
bool isLoopback(std::string_view host);

} // namespace zegwerk::configuratie
