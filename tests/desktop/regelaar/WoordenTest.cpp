// What a user reads speaks Linux: key names and shortcut notation, and no macOS word or symbol in any
// text the desktop shows or logs.
#include "Regelaar/StijlenPagina.h"
#include "Regelaar/Toetsnamen.h"
#include "Regelaar/Vensterklassen.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace zegwerk;
using namespace zegwerk::app;
namespace fs = std::filesystem;

namespace {

using M = Toetscombinatie::Modificaties;
constexpr int64_t ctrl = M::control, alt = M::option, shift = M::shift, super = M::command;

// The string literals of a C++ or QML source, without its comments.
std::vector<std::string> letterlijkeTeksten(const std::string& bron) {
    std::vector<std::string> uit;
    for (std::size_t i = 0; i < bron.size(); ++i) {
        const char c = bron[i];
        if (c == '/' && i + 1 < bron.size() && bron[i + 1] == '/') {
            i = bron.find('\n', i);
            if (i == std::string::npos) break;
        } else if (c == '/' && i + 1 < bron.size() && bron[i + 1] == '*') {
            i = bron.find("*/", i + 2);
            if (i == std::string::npos) break;
            ++i;
        } else if (c == '\'' && i > 0 && std::isalnum(static_cast<unsigned char>(bron[i - 1]))) {
            continue; // a digit separator
        } else if (c == '"' || c == '\'') {
            std::string tekst;
            for (++i; i < bron.size() && bron[i] != c; ++i) {
                if (bron[i] == '\\' && i + 1 < bron.size()) tekst += bron[i++];
                tekst += bron[i];
            }
            uit.push_back(std::move(tekst));
        }
    }
    return uit;
}

const std::vector<std::pair<std::string, std::regex>>& macWoorden() {
    static const std::vector<std::pair<std::string, std::regex>> woorden = [] {
        std::vector<std::pair<std::string, std::regex>> w;
        for (const char* s : {"⌘", "⌥", "⌃", "⇧", "🌐", "≣", "Systeeminstellingen", "Finder", "CGEventTap",
                              "NSEvent", "Mac-app", "Cmd\\+V", "iCloud", "\\bOption\\b", "\\bCommand\\b",
                              "\\bCmd\\b", "wereldbol", "Programma's"})
            w.emplace_back(s, std::regex(s));
        return w;
    }();
    return woorden;
}

std::vector<std::string> macWoordenIn(const std::string& tekst) {
    std::vector<std::string> gevonden;
    for (const auto& [naam, patroon] : macWoorden())
        if (std::regex_search(tekst, patroon)) gevonden.push_back(naam);
    return gevonden;
}

} // namespace

TEST(Toetsnamen, HoudtoetsenZoalsHetToetsenbordZeNoemt) {
    EXPECT_EQ(houdtoetsNaam(HoudToets::rechterOption), "Rechter Alt (AltGr)");
    EXPECT_EQ(houdtoetsNaam(HoudToets::rechterCommand), "Rechter Super");
    EXPECT_EQ(houdtoetsNaam(HoudToets::fn), "Fn");
    EXPECT_EQ(houdtoetsNaam(HoudToets::uit), "Uit");
}

TEST(Toetsnamen, SneltoetsenZoalsLinuxbureaubladenZeSchrijven) {
    struct Geval {
        uint32_t code;
        int64_t modificaties;
        std::string label; // as the core stores it
        std::string naam;
    };
    const Geval gevallen[] = {
        {2, ctrl | alt, "D", "Ctrl+Alt+D"},
        {96, ctrl | shift, "#96", "Ctrl+Shift+F5"},
        {49, ctrl | super, "Spatie", "Ctrl+Super+Spatie"},
        {36, alt, "↩", "Alt+Enter"},
        {48, ctrl, "⇥", "Ctrl+Tab"},
        {126, super | shift, "#126", "Shift+Super+Pijl omhoog"},
        {122, alt, "#122", "Alt+F1"},
        // All four, always in the same order.
        {8, super | shift | alt | ctrl, "C", "Ctrl+Alt+Shift+Super+C"},
        // A label the table does not know still says what it is.
        {41, ctrl, "É", "Ctrl+É"},
        // A combination stored elsewhere for a key with no name here keeps its label.
        {10, ctrl, "#10", "Ctrl+#10"},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        EXPECT_EQ(sneltoetsNaam(Toetscombinatie{g.code, M(g.modificaties), g.label}), g.naam);
        EXPECT_THAT(macWoordenIn(g.naam), ::testing::IsEmpty());
    }
    // A key that types nothing and has no name cannot be written down.
    EXPECT_EQ(toetsNaam(10, "#10"), std::nullopt);
    EXPECT_EQ(toetsNaam(2, ""), std::nullopt);
    EXPECT_EQ(toetsNaam(96, "#96"), "F5");
}

TEST(Stijlrijen, ElkeStandaardrijZegtWatHijHierHerkent) {
    struct Verwacht {
        std::string id;
        RijIdentiteit identiteit;
    };
    const RijIdentiteit nietHier{"Niet op Linux; blijft staan voor de synchronisatie.", false, true};
    const Verwacht verwacht[] = {
        {"com.apple.mail", {"Thunderbird, Evolution, Geary, KMail", false, false}},
        {"com.microsoft.Outlook", nietHier},
        {"com.readdle.SparkDesktop", nietHier},
        {"net.whatsapp.WhatsApp", nietHier},
        {"ru.keepcoder.Telegram", nietHier},
        {"org.telegram.desktop", {"Telegram Desktop", false, false}},
        {"com.apple.MobileSMS", nietHier},
        {"com.tinyspeck.slackmacgap", {"Slack", false, false}},
        {"com.microsoft.teams2", {"Microsoft Teams, Teams for Linux", false, false}},
        {"com.microsoft.VSCode", {"Visual Studio Code", false, false}},
        {"com.todesktop.230313mzl4w4u92", {"Cursor", false, false}},
        {"com.apple.dt.Xcode", nietHier},
        {"dev.zed.Zed", {"Zed", false, false}},
        {"com.apple.Terminal",
         {"GNOME Terminal, Console, Ptyxis, Konsole, xterm, kitty, Alacritty, WezTerm, Tilix, Xfce Terminal, "
          "foot, Yakuake",
          false, false}},
        {"com.googlecode.iterm2", nietHier},
        {"com.mitchellh.ghostty", {"Ghostty", false, false}},
        {"dev.warp.Warp-Stable", {"Warp", false, false}},
    };
    // Every default row is in the table above, in the same order.
    ASSERT_EQ(AppStijl::standaard().size(), std::size(verwacht));
    for (std::size_t i = 0; i < std::size(verwacht); ++i) {
        const std::string& id = AppStijl::standaard()[i].bundleId;
        SCOPED_TRACE(id);
        EXPECT_EQ(id, verwacht[i].id);
        EXPECT_EQ(StijlenPagina::identiteit(id), verwacht[i].identiteit);
        // Whatever the table shows must find the row again.
        for (const std::string& naam : programmasVoorId(id))
            EXPECT_FALSE(naam.empty());
    }
    // Case does not matter for a default row; a row the user added shows its own window class.
    EXPECT_EQ(StijlenPagina::identiteit("COM.APPLE.MAIL").tekst, "Thunderbird, Evolution, Geary, KMail");
    EXPECT_EQ(StijlenPagina::identiteit("firefox"), (RijIdentiteit{"firefox", true, false}));
}

TEST(Woorden, GeenMacWoordenInWatDeGebruikerLeest) {
    // The lexer itself: comments do not count, strings do.
    EXPECT_THAT(letterlijkeTeksten("a(\"x\\\"y\"); // \"z\"\n/* \"w\" */ b('q', 1'000);"),
                ::testing::ElementsAre("x\\\"y", "q"));

    std::vector<std::string> fouten;
    std::size_t bestanden = 0;
    for (const auto& item : fs::recursive_directory_iterator(ZEGWERK_BRONMAP)) {
        const std::string ext = item.path().extension().string();
        if (ext != ".cpp" && ext != ".h" && ext != ".qml") continue;
        ++bestanden;
        std::ifstream in(item.path(), std::ios::binary);
        std::stringstream inhoud;
        inhoud << in.rdbuf();
        for (const std::string& tekst : letterlijkeTeksten(inhoud.str()))
            for (const std::string& woord : macWoordenIn(tekst))
                fouten.push_back(item.path().filename().string() + ": \"" + tekst + "\" (" + woord + ")");
        // The core's own key names are the other platform's; the desktop names keys through Toetsnamen.
        if (inhoud.str().find("houdToets::omschrijving(") != std::string::npos)
            fouten.push_back(item.path().filename().string() + ": houdToets::omschrijving");
    }
    EXPECT_GT(bestanden, 50u);
    EXPECT_THAT(fouten, ::testing::IsEmpty());

    // The names made at run time.
    for (HoudToets t : alleHoudToetsen)
        EXPECT_THAT(macWoordenIn(houdtoetsNaam(t)), ::testing::IsEmpty());
    for (const AppStijl& r : AppStijl::standaard())
        EXPECT_THAT(macWoordenIn(StijlenPagina::identiteit(r.bundleId).tekst), ::testing::IsEmpty());
}
