/*
 * Maps a window's class, as X11 programs or Wayland compositors report it, to a shared program id
 * from a fixed table. It also lists the program names known for an id and picks the writing style
 * for a window. `stijlVoorVenster` tries the class itself, then its table id, then falls back to
 * the raw class. All lookups are linear scans over the table.
 */
#include "Regelaar/Vensterklassen.h"

#include "Basis/Tekst.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zegwerk::app {

namespace {

// Window classes in lower case, as X11 programs set them, and the application ids Wayland compositors
// report for the same programs, with the name the program goes by.
struct Klasse {
    // Compared after trimming and lowercasing the input, so it is stored in lower case.
    std::string_view klasse;
    // Shared by several classes; matched without regard to case.
    std::string_view id;
    // Shown to the user; `programmasVoorId` lists each one only once.
    std::string_view naam;
};
// The count must equal the number of rows. For a class listed twice, the first row wins.
constexpr std::array<Klasse, 46> tabel{{
    {"slack", "com.tinyspeck.slackmacgap", "Slack"},
    {"com.slack.slack", "com.tinyspeck.slackmacgap", "Slack"},
    {"microsoft teams - preview", "com.microsoft.teams2", "Microsoft Teams"},
    {"teams-for-linux", "com.microsoft.teams2", "Teams for Linux"},
    {"telegramdesktop", "org.telegram.desktop", "Telegram Desktop"},
    {"org.telegram.desktop", "org.telegram.desktop", "Telegram Desktop"},
    {"code", "com.microsoft.VSCode", "Visual Studio Code"},
    {"code-url-handler", "com.microsoft.VSCode", "Visual Studio Code"},
    {"com.visualstudio.code", "com.microsoft.VSCode", "Visual Studio Code"},
    {"cursor", "com.todesktop.230313mzl4w4u92", "Cursor"},
    {"dev.zed.zed", "dev.zed.Zed", "Zed"},
    {"zed", "dev.zed.Zed", "Zed"},
    {"com.mitchellh.ghostty", "com.mitchellh.ghostty", "Ghostty"},
    {"ghostty", "com.mitchellh.ghostty", "Ghostty"},
    {"dev.warp.warp", "dev.warp.Warp-Stable", "Warp"},
    {"warp", "dev.warp.Warp-Stable", "Warp"},
    // The common terminals all take the Terminal row.
    {"gnome-terminal", "com.apple.Terminal", "GNOME Terminal"},
    {"gnome-terminal-server", "com.apple.Terminal", "GNOME Terminal"},
    {"org.gnome.terminal", "com.apple.Terminal", "GNOME Terminal"},
    {"org.gnome.console", "com.apple.Terminal", "Console"},
    {"kgx", "com.apple.Terminal", "Console"},
    {"org.gnome.ptyxis", "com.apple.Terminal", "Ptyxis"},
    {"konsole", "com.apple.Terminal", "Konsole"},
    {"org.kde.konsole", "com.apple.Terminal", "Konsole"},
    {"xterm", "com.apple.Terminal", "xterm"},
    {"uxterm", "com.apple.Terminal", "xterm"},
    {"kitty", "com.apple.Terminal", "kitty"},
    {"alacritty", "com.apple.Terminal", "Alacritty"},
    {"org.alacritty", "com.apple.Terminal", "Alacritty"},
    {"org.wezfurlong.wezterm", "com.apple.Terminal", "WezTerm"},
    {"wezterm", "com.apple.Terminal", "WezTerm"},
    {"tilix", "com.apple.Terminal", "Tilix"},
    {"com.gexperts.tilix", "com.apple.Terminal", "Tilix"},
    {"xfce4-terminal", "com.apple.Terminal", "Xfce Terminal"},
    {"org.xfce.terminal", "com.apple.Terminal", "Xfce Terminal"},
    {"foot", "com.apple.Terminal", "foot"},
    {"footclient", "com.apple.Terminal", "foot"},
    {"org.kde.yakuake", "com.apple.Terminal", "Yakuake"},
    // Mail programs take the Mail row.
    {"thunderbird", "com.apple.mail", "Thunderbird"},
    {"thunderbird-esr", "com.apple.mail", "Thunderbird"},
    {"org.mozilla.thunderbird", "com.apple.mail", "Thunderbird"},
    {"evolution", "com.apple.mail", "Evolution"},
    {"org.gnome.evolution", "com.apple.mail", "Evolution"},
    {"geary", "com.apple.mail", "Geary"},
    {"org.gnome.geary", "com.apple.mail", "Geary"},
    {"org.kde.kmail2", "com.apple.mail", "KMail"},
}};

} // namespace

// Trims and lowercases before an exact match, so " Foo " looks up "foo". An unknown class gives
// none.
std::optional<std::string_view> standaardIdVoorKlasse(std::string_view klasse) {
    const std::string klein = tekst::kleineLetters(tekst::trimSpaties(klasse));
    auto it =
        std::find_if(tabel.begin(), tabel.end(), [&](const Klasse& rij) { return rij.klasse == klein; });
    if (it == tabel.end()) return std::nullopt;
    return it->id;
}

// Keeps table order and drops repeated names, so a program listed under two classes is named once.
std::vector<std::string> programmasVoorId(std::string_view id) {
    std::vector<std::string> uit;
    for (const Klasse& rij : tabel) {
        if (!tekst::gelijkZonderHoofdletters(rij.id, id)) continue;
        if (std::find(uit.begin(), uit.end(), rij.naam) == uit.end()) uit.emplace_back(rij.naam);
    }
    return uit;
}

// The order is: no class gives the default style; a style row for the class itself wins; then the
// table's id; then the raw class. Unlike `standaardIdVoorKlasse`, the row test here lowercases
// without trimming.
Stijl stijlVoorVenster(const std::optional<std::string>& klasse, const ZegwerkInstellingen& instellingen) {
    if (!klasse) return StijlBepaling::voorApp(std::nullopt, instellingen);
    const std::string klein = tekst::kleineLetters(*klasse);
    const bool eigenRij =
        std::any_of(instellingen.stijlPerApp.begin(), instellingen.stijlPerApp.end(),
                    [&](const AppStijl& r) { return tekst::kleineLetters(r.bundleId) == klein; });
    if (eigenRij) return StijlBepaling::voorApp(klasse, instellingen);
    if (auto id = standaardIdVoorKlasse(*klasse))
        return StijlBepaling::voorApp(std::string(*id), instellingen);
    // An unknown class is passed on as it came, not lowercased.
    return StijlBepaling::voorApp(klasse, instellingen);
}

} // namespace zegwerk::app
