// An application chosen as a `.desktop` file. The file is outside input: only its name and identity are
// read from it, as text; nothing in it is run, opened or followed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zegwerk::app {

struct BureaubladApp {
    std::string naam; // Name= of the [Desktop Entry] group
    std::string id;   // StartupWMClass=, else the desktop-file id
    friend bool operator==(const BureaubladApp&, const BureaubladApp&) = default;
};

// The XDG application folders, the user's own first: $XDG_DATA_HOME/applications, then
// <dir>/applications for each of $XDG_DATA_DIRS (with the usual defaults for unset variables).
std::vector<std::filesystem::path> toepassingsMappen();

// None for anything but a small regular UTF-8 file named *.desktop whose [Desktop Entry] describes an
// application with a name. The name loses the characters that turn the direction of text (U+202E and its
// kin), so what is shown is what is there; an identity with them is not used. The desktop-file id is the path
// below the first of `mappen` that holds the file, with "/" as "-" and without ".desktop"; outside them, the
// file name without ".desktop".
std::optional<BureaubladApp> leesBureaubladbestand(const std::filesystem::path& bestand,
                                                   const std::vector<std::filesystem::path>& mappen);

struct GeinstalleerdeApp {
    BureaubladApp app; // with the Dutch name when the file has one
    std::string icoon; // a theme icon name or an absolute path to a picture; empty for none
    std::filesystem::path bestand;
};

// The applications a menu would show: every entry in the folders (the first folder that holds a
// desktop-file id decides it), without entries that are hidden or not to be displayed, each identity
// once. Read with the same reader as above: nothing is run. The walk is bounded, by the desktop files read
// and by the entries seen of any kind, so a stuffed folder cannot hold its caller; what lies beyond is
// not listed. Names lose the characters that turn the direction of text.
std::vector<GeinstalleerdeApp> geinstalleerdeApps(const std::vector<std::filesystem::path>& mappen);

} // namespace zegwerk::app
