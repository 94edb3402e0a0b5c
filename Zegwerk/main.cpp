// Zegwerk on the Linux desktop: a tray item with a menu, no main window.
#include "Basis/Configuratie.h"
#include "Basis/JsonHulp.h"
#include "Basis/Tijd.h"
#include "Opslag/Constanten.h"
#include "Opslag/KeychainSleutelkluis.h"
#include "Opslag/StandaardOpslag.h"
#include "Regelaar/AppDelegate.h"
#include "Regelaar/KernSync.h"
#include "Regelaar/KlembordPlakker.h"
#include "platform/AudioOpnemers.h"
#include "platform/Dialogen.h"
#include "platform/EenInstantie.h"
#include "platform/Herstart.h"
#include "platform/Journaal.h"
#include "platform/Meldingen.h"
#include "platform/MenuBalkItem.h"
#include "platform/QtPlanner.h"
#include "platform/Sneltoetsen.h"
#include "platform/SneltoetsenEvdev.h"
#include "platform/SneltoetsenX11.h"
#include "platform/Systeem.h"
#include "platform/Systeemklembord.h"
#include "platform/ToestemmingenLinux.h"
#include "platform/X11Toegang.h"
#include "platform/Voorlopig.h"

#include <QApplication>

#include <cstdio>
#include <optional>

using namespace zegwerk;
using namespace zegwerk::app;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("zegwerk");
    QApplication::setApplicationDisplayName("Zegwerk");
    QApplication::setQuitOnLastWindowClosed(false);

    // A relaunch: tell the old instance this one runs, and take over once it has gone.
    if (herstartAfronden(QCoreApplication::arguments()) == HerstartStap::stoppen) return 0;

    // One instance per user, through a socket in the user's private runtime folder.
    std::optional<EenInstantie> instantie;
    EenInstantie::Uitkomst uitkomst = EenInstantie::Uitkomst::zonderBewaking;
    if (auto map = mappen::runtimeMap()) {
        instantie.emplace(QString::fromStdString(map->string()));
        uitkomst = instantie->probeer();
    }
    switch (uitkomst) {
    case EenInstantie::Uitkomst::eerste: break;
    case EenInstantie::Uitkomst::heropend: return 0;
    case EenInstantie::Uitkomst::geenAntwoord:
        std::fprintf(stderr, "zegwerk: er draait al een Zegwerk die niet antwoordt\n");
        return 1;
    case EenInstantie::Uitkomst::zonderBewaking:
        std::fprintf(stderr, "zegwerk: geen veilige map voor de controle op een tweede Zegwerk; start zonder\n");
        break;
    }

    AfsluitSignalen signalen;
    QtPlanner planner;
    QtUiterlijk uiterlijk;
    LinuxToestemmingen toestemmingen;
    DbusNotificaties meldingen;
    QtDialogen dialogen;
    AudioOpnemers opnemers;
    Systeemklembord klembord;
    X11Toegang toegang;
    KlembordPlakker plakker(planner, klembord, toegang);

    std::shared_ptr<StandaardOpslag> standaard = BestandStandaardOpslag::voorDomein("design.korbelin.zegwerk");
    if (!standaard) {
        std::fprintf(stderr, "zegwerk: geen map voor de instellingen; er wordt niets bewaard\n");
        standaard = std::make_shared<GeheugenStandaardOpslag>();
    }

    auto maakRegelaar = [&] {
        return std::make_unique<MacRegelaar>(MacRegelaar::Onderdelen{
            .planner = planner,
            .toestemmingenBron = toestemmingen,
            .opnemers = opnemers,
            .uiterlijk = uiterlijk,
            .standaard = standaard,
            .maakKluis = [] { return std::make_shared<KeychainSleutelkluis>(false); },
            .indicator = std::make_unique<voorlopig::GeenIndicator>(),
            .balk = std::make_unique<voorlopig::GeenBalk>(),
            .venster = std::make_unique<voorlopig::InstellingenVensterSchets>(),
            .logger = std::make_unique<Journaal>(),
            .maakMonitor =
                [&planner](HoudToets toets) {
                    return std::make_unique<LinuxSneltoetsMonitor>(
                        toets, LinuxSneltoetsMonitor::Onderdelen{
                                   .planner = planner,
                                   .klok = [] { return zegwerk::klok::seconden(); },
                                   .maakTap = [] { return std::make_unique<EvdevLuisteraar>(); },
                                   .maakMonitor = [] { return std::make_unique<X11Luisteraar>(); },
                                   .wissel = std::make_unique<X11Wissel>(),
                               });
                },
            .sync = KernSync::vanDeApp(configuratie::lees().value_or(Json::object()), planner),
            .plakker = &plakker,
            .dialogen = &dialogen,
            .notificaties = &meldingen,
        });
    };
    AppDelegate delegate(
        maakRegelaar, planner, [] { return std::make_unique<voorlopig::GeenUpdates>(); },
        [] { return QSystemTrayIcon::isSystemTrayAvailable(); });

    MenuBalkItem item(delegate.regelaar(), [&delegate](MenuActie actie) {
        if (actie == MenuActie::zoekUpdates && delegate.updates()) delegate.updates()->controleerNu();
        if (actie == MenuActie::stoppen) QCoreApplication::quit();
    });

    if (instantie)
        QObject::connect(&*instantie, &EenInstantie::heropenGevraagd, [&delegate]() { delegate.heropen(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&delegate]() { delegate.wordtAfgesloten(); });

    delegate.opgestart();
    return QApplication::exec();
}
