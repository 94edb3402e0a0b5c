// The tray item in a real LXQt panel. Its status notifier draws the named icon as the file has it, on
// whatever its panel theme paints: the "dark" theme a black panel, "light" a light grey gradient. The
// icon the application gives must stand out on both, in either look of the desktop. The panel gets an X
// server, a session bus and a home of its own; the theme changes while it runs, as it does when the
// user picks another.
#include "Afdruk.h"
#include "RegelaarOpNep.h"
#include "fakes/Nep.h"
#include "gezicht/Bureaublad.h"
#include "gezicht/Ikonen.h"
#include "platform/StatusNotifier.h"
#include "platform/Systeemvakitem.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

// Last: Xlib's macros would clash with the names of the headers above.
#include "Paneelproef.h"

using namespace zegwerk;
using namespace zegwerk::app;
using namespace paneelproef;

namespace {

// One panel along the top edge, with only the status notifier.
constexpr char paneelInstellingen[] = R"(panels=panel1

[panel1]
plugins=statusnotifier
position=Top
desktop=0
size=32

[statusnotifier]
type=statusnotifier
)";

constexpr char themaMap[] = "/usr/share/lxqt/themes";
// The panel's rows, with some of the screen under them.
constexpr int paneelHoogte = 48;

struct LxqtPaneel : ::testing::Test, RegelaarOpNep {
    BureaubladSignalen vooraf = Bureaublad::gedeeld().signalen();

    // Torn down last to first: the session's X server and bus at the end.
    Paneelsessie sessie{"lxqt-paneel"};
    std::unique_ptr<Kind> paneel;
    std::unique_ptr<PaneelScherm> scherm;
    std::unique_ptr<Systeemvakitem> item;

    void SetUp() override {
        for (const char* programma : {"lxqt-panel", "Xvfb", "dbus-daemon"})
            if (QStandardPaths::findExecutable(programma).isEmpty())
                GTEST_SKIP() << programma << " is not installed";
        for (const char* thema : {"dark", "light"})
            if (!QFile::exists(QString(themaMap) + "/" + thema + "/lxqt-panel.qss"))
                GTEST_SKIP() << "LXQt's panel theme " << thema << " is not installed";
        startRegelaar();
    }
    void TearDown() override {
        item.reset();
        scherm.reset();
        paneel.reset();
        Bureaublad::gedeeld().zetSignalen(vooraf);
    }

    std::string log(const char* naam) const { return sessie.log(naam); }
    // Replaced whole, as LXQt's own settings write it; the panel reads the file again when it changes.
    // Its marker that the file is the user's own is there from the start: without it, the starting panel
    // writes the file once more itself, and may write an early change back to what it had read.
    bool zetThema(const QString& thema) {
        const QString pad = sessie.pad("config/lxqt/lxqt.conf");
        QDir().mkpath(QFileInfo(pad).path());
        QSaveFile f(pad);
        return f.open(QIODevice::WriteOnly) &&
               f.write(("[General]\n__userfile__=true\ntheme=" + thema + "\n").toUtf8()) > 0 && f.commit();
    }
    static void zetLook(bool donker) {
        BureaubladSignalen s;
        s.portaalKleurschema = donker ? 1u : 2u;
        Bureaublad::gedeeld().zetSignalen(s);
    }

    void startPaneel(const QString& thema) {
        ASSERT_NO_FATAL_FAILURE(sessie.start());
        ASSERT_TRUE(schrijf(sessie.pad("config/lxqt/panel.conf"), paneelInstellingen));
        ASSERT_TRUE(zetThema(thema));
        paneel =
            std::make_unique<Kind>("lxqt-panel", QStringList{}, sessie.omgeving, sessie.pad("paneel.log"));
        ASSERT_TRUE(wachtTot([&] { return sessie.heeftNaam(sniWachter); }, 20000))
            << "the panel's status notifier never took the watcher: " << log("paneel.log");
        scherm = std::make_unique<PaneelScherm>(sessie.beeld);
        ASSERT_TRUE(scherm->open());
    }

    QImage paneelBeeld() { return scherm->beeld(QRect(0, 0, scherm->hoek().x() + 1, paneelHoogte)); }
};

// How much of the bare symbol, in `kleur`, stands out on a panel that suits it (the edge's colour): what
// the icon is measured against.
int kaalOpPassendPaneel(const QColor& kleur, int px) {
    QImage vel(4 * px, px, QImage::Format_RGB32);
    vel.fill(randKleur(kleur));
    QPainter p(&vel);
    p.drawImage(0, 0, ikoonBeeld("mic", kleur, px));
    p.end();
    return afstekendInRijen(vel);
}

} // namespace

// LXQt 1.2 draws the icon as it is: in the dark theme a dark symbol alone was black on black. Whatever
// the look gives the symbol, it stands out (3:1) on the dark and the light panel: at least three
// quarters as much of it as of the bare symbol on a panel that suits it.
TEST_F(LxqtPaneel, HetIcoonSteektAfOpEenDonkerEnEenLichtPaneel) {
    zetLook(true);
    ASSERT_NO_FATAL_FAILURE(startPaneel("dark"));
    item = std::make_unique<Systeemvakitem>(
        *regelaar, [](MenuActie) {}, sessie.verbinding());
    ASSERT_TRUE(item->sni()) << "a watcher runs: the item goes over D-Bus";
    QPixmap rood(48, 48);
    rood.fill(Qt::red);

    const int px = 22; // the smaller of the two themes' icon sizes
    for (bool donkereLook : {false, true}) {
        // Red pictures first, then the other look: once the red is gone, the panel shows its icon.
        item->sni()->zetIcoon(QString(), QIcon(rood));
        ASSERT_TRUE(wachtTot([&] { return scherm->rood().has_value(); }, 20000))
            << "the panel never showed the item: " << log("paneel.log");
        zetLook(donkereLook);
        ASSERT_TRUE(wachtTot([&] { return !scherm->rood(); }, 20000))
            << "the panel never took the look's icon: " << log("paneel.log");

        const QColor symbool = kitKleur(KitKleur::tekst, donkereLook).qkleur();
        const int nodig = kaalOpPassendPaneel(symbool, px) * 3 / 4;
        ASSERT_GT(nodig, px);
        for (const char* thema : {"dark", "light"}) {
            SCOPED_TRACE(std::string(donkereLook ? "dark look, " : "light look, ") + thema + " panel");
            ASSERT_TRUE(zetThema(thema));
            const bool donkerPaneel = std::string(thema) == "dark";
            QImage beeld;
            int afstekend = 0;
            // The theme as the panel paints it, and the icon standing out on it.
            const bool gelukt = wachtTot(
                [&] {
                    beeld = paneelBeeld();
                    if ((qGray(beeld.pixel(scherm->hoek().x(), 2)) < 128) != donkerPaneel) return false;
                    afstekend = afstekendInRijen(beeld);
                    return afstekend >= nodig;
                },
                20000);
            beeld.save(proef::afdrukPad(
                QString("lxqt-paneel-%1-look-%2").arg(donkereLook ? "donker" : "licht", thema)));
            EXPECT_TRUE(gelukt) << afstekend << " pixels stand out by 3:1, " << nodig
                                << " needed; the panel: " << log("paneel.log");
        }
    }
}
