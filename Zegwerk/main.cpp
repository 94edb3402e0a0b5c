// Zegwerk on the Linux desktop: a tray item with a menu, no main window.
#include "AppDelegate.h"
#include "fakes/Nep.h"
#include "Basis/Tijd.h"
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
#include "platform/ToestemmingenLinux.h"
#include "platform/Voorlopig.h"

#include <QApplication>

#include <cstdio>

using namespace zegwerk::app;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("zegwerk");
    QApplication::setApplicationDisplayName("Zegwerk");
    QApplication::setQuitOnLastWindowClosed(false);

    // A relaunch: tell the old instance this one runs, and take over once it has gone.
    if (herstartAfronden(QCoreApplication::arguments()) == HerstartStap::stoppen) return 0;

    EenInstantie instantie(EenInstantie::standaardMap());
    switch (instantie.probeer()) {
    case EenInstantie::Uitkomst::eerste: break;
    case EenInstantie::Uitkomst::heropend: return 0;
    case EenInstantie::Uitkomst::geenAntwoord:
        std::fprintf(stderr, "zegwerk: er draait al een Zegwerk die niet antwoordt\n");
        return 1;
    case EenInstantie::Uitkomst::zonderBewaking:
        std::fprintf(stderr, "zegwerk: %s is niet veilig te gebruiken; start zonder controle op een tweede Zegwerk\n",
                     qPrintable(EenInstantie::standaardMap()));
        break;
    }

    AfsluitSignalen signalen;
    QtPlanner planner;
    QtUiterlijk uiterlijk;
    LinuxToestemmingen toestemmingen;
    DbusNotificaties meldingen;
    voorlopig::GeenOpnemers opnemers;
    // The shared defaults store and the application's own defaults keep nothing between runs until the
    // store on disk is in.
    nep::GeheugenVoorkeuren voorkeuren;

    AppDelegate delegate(
        MacRegelaar::Onderdelen{
            .planner = planner,
            .toestemmingenBron = toestemmingen,
            .opnemers = opnemers,
            .uiterlijk = uiterlijk,
            .voorkeuren = voorkeuren,
            .maakKluis = {},
            .maakOpslag = [] { return std::make_unique<nep::GeheugenOpslag>(); },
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
            .sync = nullptr,
            .notificaties = &meldingen,
        },
        planner, [] { return std::make_unique<voorlopig::GeenUpdates>(); });

    MenuBalkItem item(delegate.regelaar(), [&delegate](MenuActie actie) {
        if (actie == MenuActie::zoekUpdates && delegate.updates()) delegate.updates()->controleerNu();
        if (actie == MenuActie::stoppen) QCoreApplication::quit();
    });

    QObject::connect(&instantie, &EenInstantie::heropenGevraagd, [&delegate]() { delegate.heropen(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&delegate]() { delegate.wordtAfgesloten(); });

    delegate.opgestart();
    return QApplication::exec();
}
