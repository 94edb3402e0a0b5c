// The styles page: adding an application from its .desktop file, removing, going back to the defaults,
// and the window-class table through which Linux programs find the default rows.
#include "regelaar/DictaatOpzet.h"

#include "Regelaar/AppKeuze.h"
#include "Regelaar/Bureaubladbestand.h"
#include "Regelaar/StijlenPagina.h"
#include "Regelaar/Vensterklassen.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

using namespace zegwerk;
using namespace zegwerk::app;
namespace fs = std::filesystem;

namespace {

class Bestanden {
  public:
    Bestanden() : map_(fs::temp_directory_path() / ("zegwerk-stijlen-" + Uuid::nieuw().tekst())) {
        fs::create_directories(map_ / "applications");
    }
    ~Bestanden() {
        std::error_code ec;
        fs::remove_all(map_, ec);
    }
    const fs::path& map() const { return map_; }
    fs::path apps() const { return map_ / "applications"; }
    fs::path schrijf(const std::string& naam, const std::string& inhoud) const {
        const fs::path p = apps() / naam;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << inhoud;
        return p;
    }

  private:
    fs::path map_;
};

std::string invoer(const std::string& regels) {
    return "[Desktop Entry]\nType=Application\n" + regels;
}

} // namespace

TEST(Bureaubladbestand, NaamEnIdentiteit) {
    Bestanden b;
    struct Rij {
        std::string bestand, inhoud;
        std::optional<BureaubladApp> verwacht;
    };
    const Rij rijen[] = {
        {"org.foo.Foo.desktop", invoer("Name=Foo\nExec=foo\n"), BureaubladApp{"Foo", "org.foo.Foo"}},
        // The window class wins over the file's id.
        {"bar.desktop", invoer("Name=Bar\nStartupWMClass=BarWin\n"), BureaubladApp{"Bar", "BarWin"}},
        // Below a subfolder the id joins the parts with "-".
        {"kde/spel.desktop", invoer("Name=Spel\n"), BureaubladApp{"Spel", "kde-spel"}},
        // Only the untranslated name, the first one, with its escapes; spaces around "=" do not count.
        {"naam.desktop", invoer("Name[nl]=Nee\nName = Twee\\sWoorden\\n\nName=Later\n"),
         BureaubladApp{"Twee Woorden", "naam"}},
        // Keys of later groups are not the application's.
        {"groep.desktop", invoer("Name=Hoofd\n[Desktop Action nieuw]\nName=Actie\nStartupWMClass=x\n"),
         BureaubladApp{"Hoofd", "groep"}},
        {"crlf.desktop", "[Desktop Entry]\r\nName=Crlf\r\nType=Application\r\n",
         BureaubladApp{"Crlf", "crlf"}},
        // Not an application entry.
        {"link.desktop", "[Desktop Entry]\nType=Link\nName=Web\nURL=https://example.org\n", std::nullopt},
        {"zonder.desktop", invoer("Exec=iets\n"), std::nullopt},
        {"leeg.desktop", invoer("Name=   \n"), std::nullopt},
        {"andere.desktop", "[Iets]\nName=Nee\n[Desktop Entry]\nName=Ja\n", std::nullopt},
        {"kapot.desktop", invoer("Name=\xff\xfe\n"), std::nullopt},
        {"geen-bureaublad.txt", invoer("Name=Tekst\n"), std::nullopt},
        {"groot.desktop", invoer("Name=Groot\n" + std::string(300 * 1024, '#')), std::nullopt},
        // Characters that turn the direction of text would show a name other than it is: they go. An
        // identity with them is not used; the file's own id stands in.
        {"omkeer.desktop", invoer("Name=\u202Etxt.exe\n"), BureaubladApp{"txt.exe", "omkeer"}},
        {"isolaat.desktop", invoer("Name=\u2067Een\u2069 \u200Ftwee\u061C\u202A\n"),
         BureaubladApp{"Een twee", "isolaat"}},
        {"alleenrichting.desktop", invoer("Name=\u202E\u202C\n"), std::nullopt},
        {"klasse.desktop", invoer("Name=Klasse\nStartupWMClass=a\u202Eb\n"),
         BureaubladApp{"Klasse", "klasse"}},
    };
    for (const Rij& r : rijen)
        EXPECT_EQ(leesBureaubladbestand(b.schrijf(r.bestand, r.inhoud), {b.apps()}), r.verwacht) << r.bestand;

    // Outside the application folders the id is the file's name.
    EXPECT_EQ(leesBureaubladbestand(b.apps() / "org.foo.Foo.desktop", {b.map() / "elders"}),
              (BureaubladApp{"Foo", "org.foo.Foo"}));
    EXPECT_EQ(leesBureaubladbestand(b.apps() / "weg.desktop", {b.apps()}), std::nullopt);
}

TEST(Bureaubladbestand, EenPijpHoudtNietsOp) {
    Bestanden b;
    const fs::path pijp = b.apps() / "pijp.desktop";
    ASSERT_EQ(::mkfifo(pijp.c_str(), 0600), 0);
    EXPECT_EQ(leesBureaubladbestand(pijp, {b.apps()}), std::nullopt);
    EXPECT_EQ(leesBureaubladbestand(b.apps(), {b.apps()}), std::nullopt);
}

TEST(Bureaubladbestand, ToepassingsMappenVolgenXdg) {
    const std::string oudHuis = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_DATA_HOME", "/eigen", 1);
    ::setenv("XDG_DATA_DIRS", "/a:relatief:/b/", 1);
    EXPECT_THAT(toepassingsMappen(),
                ::testing::ElementsAre(fs::path("/eigen/applications"), fs::path("/a/applications"),
                                       fs::path("/b//applications")));
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_DATA_DIRS");
    ::setenv("HOME", "/thuis", 1);
    EXPECT_THAT(toepassingsMappen(), ::testing::ElementsAre(fs::path("/thuis/.local/share/applications"),
                                                            fs::path("/usr/local/share/applications"),
                                                            fs::path("/usr/share/applications")));
    ::setenv("HOME", oudHuis.c_str(), 1);
}

class StijlenTest : public RegelaarTest {
  protected:
    Bestanden bestanden;
    std::optional<fs::path> gekozen;
    std::unique_ptr<StijlenPagina> pagina;

    Regelaar& metPagina() {
        auto& r = maak();
        pagina = std::make_unique<StijlenPagina>(
            r,
            [this]() -> std::optional<BureaubladApp> {
                if (!gekozen) return std::nullopt;
                return leesBureaubladbestand(*gekozen, {bestanden.apps()});
            },
            std::vector{bestanden.apps()});
        return r;
    }
    void zetStandaard(Stijl s) {
        auto kopie = regelaar->instellingen();
        kopie.standaardStijl = s;
        regelaar->pasInstellingenToe(kopie);
    }
};

TEST_F(StijlenTest, ToevoegenAchteraanMetDeHuidigeStandaardstijl) {
    auto& r = metPagina();
    zetStandaard(Stijl::los);
    struct Rij {
        std::string bestand, inhoud;
        std::string bundleId, naam; // empty: nothing added
    };
    const Rij rijen[] = {
        {"foo.desktop", invoer("Name=Foo.app\n"), "foo", "Foo"},
        {"midden.desktop", invoer("Name=Mijn.appWinkel.app\nStartupWMClass=Winkel\n"), "Winkel",
         "MijnWinkel"},
        // Already listed, compared without case: nothing changes.
        {"post.desktop", invoer("Name=Post\nStartupWMClass=COM.APPLE.MAIL\n"), "", ""},
        {"winkel.desktop", invoer("Name=Winkel 2\nStartupWMClass=winkel\n"), "", ""},
        {"link.desktop", "[Desktop Entry]\nType=Link\nName=Web\n", "", ""},
    };
    for (const Rij& rij : rijen) {
        const auto voor = r.instellingen();
        const auto opgeslagen = bytes("instellingen");
        gekozen = bestanden.schrijf(rij.bestand, rij.inhoud);
        pagina->voegAppToe();
        if (rij.bundleId.empty()) {
            EXPECT_TRUE(r.instellingen() == voor) << rij.bestand;
            EXPECT_EQ(bytes("instellingen"), opgeslagen) << rij.bestand;
            continue;
        }
        ASSERT_EQ(r.instellingen().stijlPerApp.size(), voor.stijlPerApp.size() + 1) << rij.bestand;
        EXPECT_EQ(r.instellingen().stijlPerApp.back(), (AppStijl{rij.bundleId, rij.naam, Stijl::los}))
            << rij.bestand;
    }
    // A cancelled dialog changes nothing.
    const auto voor = r.instellingen();
    gekozen.reset();
    pagina->voegAppToe();
    EXPECT_TRUE(r.instellingen() == voor);
    // Changing the standard style afterwards leaves the added rows as they were.
    zetStandaard(Stijl::zakelijk);
    EXPECT_EQ(r.instellingen().stijlPerApp.back().stijl, Stijl::los);
}

TEST_F(StijlenTest, ToevoegenVoertNooitExecUit) {
    auto& r = metPagina();
    const fs::path spoor = bestanden.map() / "gemaakt";
    gekozen = bestanden.schrijf("kwaad.desktop",
                                invoer("Name=Kwaad\nTryExec=touch " + spoor.string() + "\nExec=touch " +
                                       spoor.string() + "\nIcon=" + spoor.string() + "\n"));
    pagina->voegAppToe();
    EXPECT_EQ(r.instellingen().stijlPerApp.back(), (AppStijl{"kwaad", "Kwaad", Stijl::neutraal}));
    EXPECT_FALSE(fs::exists(spoor));
}

TEST_F(StijlenTest, VerwijderenWijzigenEnTerugzetten) {
    auto& r = metPagina();
    auto s = r.instellingen();
    s.stijlPerApp = {AppStijl{"a.b", "Een", Stijl::los}, AppStijl{"A.B", "Hoofd", Stijl::los},
                     AppStijl{"c", "Ander", Stijl::neutraal}, AppStijl{"a.b", "Twee", Stijl::los}};
    s.standaardStijl = Stijl::letterlijk;
    r.pasInstellingenToe(s);

    // A style goes to the first exact match only; an unknown identifier changes nothing.
    pagina->zetStijl(0, "a.b");
    EXPECT_EQ(r.instellingen().stijlPerApp[0].stijl, Stijl::zakelijk);
    EXPECT_EQ(r.instellingen().stijlPerApp[3].stijl, Stijl::los);
    const auto voor = r.instellingen();
    pagina->zetStijl(0, "onbekend");
    EXPECT_TRUE(r.instellingen() == voor);

    // Removing takes every exact match, and only those.
    pagina->verwijder("a.b");
    EXPECT_THAT(r.instellingen().stijlPerApp,
                ::testing::ElementsAre(AppStijl{"A.B", "Hoofd", Stijl::los},
                                       AppStijl{"c", "Ander", Stijl::neutraal}));
    EXPECT_EQ(pagina->rijen().size(), 2);

    pagina->zetStandaardTerug();
    EXPECT_EQ(r.instellingen().stijlPerApp, AppStijl::standaard());
    EXPECT_EQ(r.instellingen().standaardStijl, Stijl::letterlijk);

    pagina->zetStandaardStijl(2);
    EXPECT_EQ(r.instellingen().standaardStijl, Stijl::los);
    EXPECT_EQ(pagina->standaardStijl(), 2);
    EXPECT_EQ(r.instellingen().stijlPerApp, AppStijl::standaard());
}

TEST(Vensterklassen, LinuxProgrammasVindenDeStandaardrijen) {
    auto s = ZegwerkInstellingen::standaard();
    s.standaardStijl = Stijl::los;
    struct Rij {
        std::optional<std::string> klasse;
        Stijl stijl;
    };
    const Rij rijen[] = {
        {"Gnome-terminal", Stijl::letterlijk},
        {"konsole", Stijl::letterlijk},
        {"XTerm", Stijl::letterlijk},
        {"kitty", Stijl::letterlijk},
        {"Alacritty", Stijl::letterlijk},
        {"org.wezfurlong.wezterm", Stijl::letterlijk},
        {"Tilix", Stijl::letterlijk},
        {"Xfce4-terminal", Stijl::letterlijk},
        {"com.mitchellh.ghostty", Stijl::letterlijk},
        {"Code", Stijl::letterlijk},
        {"Cursor", Stijl::letterlijk},
        {"thunderbird", Stijl::zakelijk},
        {"Evolution", Stijl::zakelijk},
        {"Geary", Stijl::zakelijk},
        {"Slack", Stijl::neutraal},
        {"Microsoft Teams - Preview", Stijl::neutraal},
        // Everything else, and no window at all, takes the standard style.
        {"firefox", Stijl::los},
        {std::nullopt, Stijl::los},
    };
    for (const Rij& r : rijen)
        EXPECT_EQ(stijlVoorVenster(r.klasse, s), r.stijl) << r.klasse.value_or("geen");

    // A row for the class itself wins; without the Terminal row terminals get the standard style.
    s.stijlPerApp.push_back(AppStijl{"kitty", "kitty", Stijl::zakelijk});
    std::erase_if(s.stijlPerApp, [](const AppStijl& r) { return r.bundleId == "com.apple.Terminal"; });
    EXPECT_EQ(stijlVoorVenster("Kitty", s), Stijl::zakelijk);
    EXPECT_EQ(stijlVoorVenster("XTerm", s), Stijl::los);
}

TEST_F(DictaatTest, EenTerminalvensterDicteertLetterlijk) {
    auto& r = maak();
    plakker.doel->bundleId = "Gnome-terminal";
    r.opstarten();
    r.startDictaat(Regelaar::Bron::menu);
    EXPECT_EQ(r.dictaatStijl(), Stijl::letterlijk);
}

TEST(AppKeuze, DeGeinstalleerdeAppsMetNaamEnIcoon) {
    Bestanden eigen, systeem;
    const fs::path merk = eigen.map() / "uitgevoerd";
    const fs::path plaatje = systeem.map() / "plaatje.png";
    std::ofstream(plaatje) << "png";
    systeem.schrijf(
        "org.gnome.Nautilus.desktop",
        invoer(
            "Name=Files\nName[nl]=Bestanden\nIcon=org.gnome.Nautilus\nStartupWMClass=org.gnome.Nautilus\n"));
    systeem.schrijf("firefox-esr.desktop", invoer("Name=Firefox ESR\nIcon=" + plaatje.string() + "\n"));
    systeem.schrijf("zeta.desktop", invoer("Name=Zeta\n"));
    systeem.schrijf("Émile.desktop", invoer("Name=Émile\nIcon=emile\n"));
    systeem.schrijf("verborgen.desktop", invoer("Name=Niet tonen\nNoDisplay=true\n"));
    systeem.schrijf("weg.desktop", invoer("Name=Weg\n"));
    systeem.schrijf("kde/spel.desktop", invoer("Name=Spel\nIcon=../../../etc/passwd\n"));
    // The user's own file decides: this one hides the system's "weg" and renames "zeta".
    eigen.schrijf("weg.desktop", invoer("Name=Weg\nHidden=true\n"));
    eigen.schrijf("zeta.desktop", invoer("Name=Zeta Eigen\n"));
    // Hostile: a command that must never run, an icon outside the pictures, control characters.
    eigen.schrijf("boos.desktop",
                  invoer("Name=Boos\\n\x01"
                         "app\nExec=touch " +
                         merk.string() + "\nTryExec=touch " + merk.string() + "\nIcon=/etc/passwd\n"));
    ASSERT_EQ(::mkfifo((eigen.apps() / "pijp.desktop").c_str(), 0600), 0);
    fs::create_directory_symlink(eigen.apps(), eigen.apps() / "lus");

    AppKeuzeLijst lijst(geinstalleerdeApps({eigen.apps(), systeem.apps()}));
    std::vector<std::string> namen, ids, iconen;
    for (const auto& a : lijst.apps()) {
        namen.push_back(a.app.naam);
        ids.push_back(a.app.id);
        iconen.push_back(a.icoon);
    }
    // Dutch order, accents and case aside; the Dutch name where there is one.
    EXPECT_THAT(namen, ::testing::ElementsAre("Bestanden", "Boos  app", "Émile", "Firefox ESR", "Spel",
                                              "Zeta Eigen"));
    EXPECT_THAT(ids, ::testing::ElementsAre("org.gnome.Nautilus", "boos", "Émile", "firefox-esr", "kde-spel",
                                            "zeta"));
    EXPECT_THAT(iconen, ::testing::ElementsAre("org.gnome.Nautilus", "", "emile", plaatje.string(), "", ""));
    EXPECT_FALSE(fs::exists(merk));

    auto gevonden = [&](const QString& zoek) {
        std::vector<std::string> uit;
        for (std::size_t i : lijst.zoek(zoek))
            uit.push_back(lijst.apps()[i].app.naam);
        return uit;
    };
    EXPECT_EQ(gevonden("").size(), 6u);
    EXPECT_THAT(gevonden("emi"), ::testing::ElementsAre("Émile"));
    EXPECT_THAT(gevonden("  FIRE  esr "), ::testing::ElementsAre("Firefox ESR"));
    // The identity counts too: "nautilus" finds Bestanden.
    EXPECT_THAT(gevonden("nautilus"), ::testing::ElementsAre("Bestanden"));
    EXPECT_THAT(gevonden("niets hiervan"), ::testing::IsEmpty());
}

// A folder stuffed with files of any kind cannot keep the picker (on the UI thread) walking: the walk
// stops after a bounded number of entries, and what lies beyond is not listed. The Dutch name loses the
// characters that turn the direction of text, as the plain name does.
TEST(AppKeuze, DeTochtDoorDeMappenIsBegrensd) {
    Bestanden eigen, vol, systeem;
    eigen.schrijf("eigen.desktop", invoer("Name=Eigen\nName[nl]=\u202EnegiE\n"));
    for (int i = 0; i < 10000; ++i) {
        const int fd = ::open((vol.apps() / ("ruis-" + std::to_string(i))).c_str(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    systeem.schrijf("verderop.desktop", invoer("Name=Verderop\n"));

    std::vector<std::string> namen;
    for (const auto& a : geinstalleerdeApps({eigen.apps(), vol.apps(), systeem.apps()}))
        namen.push_back(a.app.naam);
    EXPECT_THAT(namen, ::testing::Contains("negiE"));
    EXPECT_THAT(namen, ::testing::Not(::testing::Contains("Verderop")));
    // Without the stuffing the second folder is reached.
    EXPECT_EQ(geinstalleerdeApps({systeem.apps()}).size(), 1u);
}

TEST_F(StijlenTest, EenGekozenAppKomtErMetZijnNederlandseNaamBij) {
    auto& r = maak();
    std::optional<BureaubladApp> keuze = BureaubladApp{"Bestanden", "org.gnome.Nautilus"};
    pagina = std::make_unique<StijlenPagina>(
        r, [&] { return keuze; }, std::vector{bestanden.apps()});
    pagina->voegAppToe();
    EXPECT_EQ(r.instellingen().stijlPerApp.back(),
              (AppStijl{"org.gnome.Nautilus", "Bestanden", Stijl::neutraal}));
    // Cancelled: nothing changes.
    const auto voor = r.instellingen().stijlPerApp;
    keuze.reset();
    pagina->voegAppToe();
    EXPECT_EQ(r.instellingen().stijlPerApp, voor);
}
