#include "Regelaar/Vensterklassen.h"

#include "Basis/Tekst.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zegwerk::app {

namespace {

// Window classes in lower case, as X11 programs set them, and the application ids of the same programs
// as Wayland compositors report them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 40> tabel{{
    {"slack", "com.tinyspeck.slackmacgap"},
    {"com.slack.slack", "com.tinyspeck.slackmacgap"},
    {"microsoft teams - preview", "com.microsoft.teams2"},
    {"teams-for-linux", "com.microsoft.teams2"},
    {"code", "com.microsoft.VSCode"},
    {"code-url-handler", "com.microsoft.VSCode"},
    {"com.visualstudio.code", "com.microsoft.VSCode"},
    {"cursor", "com.todesktop.230313mzl4w4u92"},
    {"com.mitchellh.ghostty", "com.mitchellh.ghostty"},
    {"ghostty", "com.mitchellh.ghostty"},
    // The common terminals all take the Terminal row.
    {"gnome-terminal", "com.apple.Terminal"},
    {"gnome-terminal-server", "com.apple.Terminal"},
    {"org.gnome.terminal", "com.apple.Terminal"},
    {"konsole", "com.apple.Terminal"},
    {"org.kde.konsole", "com.apple.Terminal"},
    {"xterm", "com.apple.Terminal"},
    {"uxterm", "com.apple.Terminal"},
    {"kitty", "com.apple.Terminal"},
    {"alacritty", "com.apple.Terminal"},
    {"org.alacritty", "com.apple.Terminal"},
    {"org.wezfurlong.wezterm", "com.apple.Terminal"},
    {"wezterm", "com.apple.Terminal"},
    {"tilix", "com.apple.Terminal"},
    {"com.gexperts.tilix", "com.apple.Terminal"},
    {"xfce4-terminal", "com.apple.Terminal"},
    {"org.xfce.terminal", "com.apple.Terminal"},
    {"foot", "com.apple.Terminal"},
    {"footclient", "com.apple.Terminal"},
    {"org.gnome.console", "com.apple.Terminal"},
    {"kgx", "com.apple.Terminal"},
    {"org.gnome.ptyxis", "com.apple.Terminal"},
    {"org.kde.yakuake", "com.apple.Terminal"},
    // Mail programs take the Mail row.
    {"thunderbird", "com.apple.mail"},
    {"thunderbird-esr", "com.apple.mail"},
    {"org.mozilla.thunderbird", "com.apple.mail"},
    {"evolution", "com.apple.mail"},
    {"org.gnome.evolution", "com.apple.mail"},
    {"geary", "com.apple.mail"},
    {"org.gnome.geary", "com.apple.mail"},
    {"org.kde.kmail2", "com.apple.mail"},
}};

} // namespace

std::optional<std::string_view> standaardIdVoorKlasse(std::string_view klasse) {
    const std::string klein = tekst::kleineLetters(tekst::trimSpaties(klasse));
    auto it = std::find_if(tabel.begin(), tabel.end(), [&](const auto& rij) { return rij.first == klein; });
    if (it == tabel.end()) return std::nullopt;
    return it->second;
}

Stijl stijlVoorVenster(const std::optional<std::string>& klasse, const ZegwerkInstellingen& instellingen) {
    if (!klasse) return StijlBepaling::voorApp(std::nullopt, instellingen);
    const std::string klein = tekst::kleineLetters(*klasse);
    const bool eigenRij =
        std::any_of(instellingen.stijlPerApp.begin(), instellingen.stijlPerApp.end(),
                    [&](const AppStijl& r) { return tekst::kleineLetters(r.bundleId) == klein; });
    if (eigenRij) return StijlBepaling::voorApp(klasse, instellingen);
    if (auto id = standaardIdVoorKlasse(*klasse))
        return StijlBepaling::voorApp(std::string(*id), instellingen);
    return StijlBepaling::voorApp(klasse, instellingen);
}

} // namespace zegwerk::app
