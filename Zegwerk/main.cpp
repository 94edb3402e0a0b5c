// Zegwerk on the Linux desktop: a tray item with a menu, no main window.
#include "Basis/Configuratie.h"
#include "Basis/Geheugen.h"
#include "Basis/JsonHulp.h"
#include "Basis/Tijd.h"
#include "Opslag/Constanten.h"
#include "Opslag/StandaardOpslag.h"
#include "Regelaar/KernSync.h"
#include "Regelaar/KlembordPlakker.h"
#include "Regelaar/Levensloop.h"
#include "Regelaar/Updates.h"
#include "Verwerking/CurlTransport.h"
#include "Verwerking/Feedback.h"
#include "gezicht/Gezicht.h"
#include "gezicht/Weergave.h"
#include "gezicht/WidgetHuisstijl.h"
#include "instellingen/PaginaOnderdelen.h"
#include "instellingen/Venster.h"
#include "linux/InotifyMapWachter.h"
#include "linux/SecretServiceSleutelkluis.h"
#include "platform/AudioOpnemers.h"
#include "platform/BureaubladBronnen.h"
#include "platform/Dialogen.h"
#include "platform/EenInstantie.h"
#include "platform/Herstart.h"
#include "platform/Inlogitem.h"
#include "platform/Journaal.h"
#include "platform/Meldingen.h"
#include "platform/PortaalBediening.h"
#include "platform/PortaalSneltoetsen.h"
#include "platform/Portaalwacht.h"
#include "platform/QtPlanner.h"
#include "platform/Routekeuze.h"
#include "platform/Sessie.h"
#include "platform/Sessiebus.h"
#include "platform/Sneltoetsen.h"
#include "platform/SneltoetsenEvdev.h"
#include "platform/SneltoetsenX11.h"
#include "platform/Systeem.h"
#include "platform/Systeemvakitem.h"
#include "platform/ToestemmingenLinux.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QUrl>

#include <cstdio>
#include <optional>

using namespace zegwerk;
using namespace zegwerk::app;

#ifdef __SANITIZE_ADDRESS__
#include <dlfcn.h>
// Sanitizer builds only: the software GL driver keeps a few bytes to the end and is unloaded before
// the leak check, which then cannot name it; kept loaded, it can be named and left out.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n";
}
static void houdGlStuurprogrammaGeladen() {
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
}
#else
static void houdGlStuurprogrammaGeladen() {}
#endif

int main(int argc, char** argv) {
    houdGlStuurprogrammaGeladen();
    zegwerk::geheugen::stelToewijzerIn();
    // In a Wayland session the application's own windows (bar, indicator, settings) stay X11 windows
    // through XWayland where it runs, the panels unmanaged (gezicht/Gezicht): they keep their place,
    // stay on top and never take the focus.
    // Keys, paste, clipboard and target go through the Wayland side all the same. Without XWayland the
    // panels are layer surfaces where the compositor offers them (gezicht/Laagpaneel).
    const SessieOmgeving sessieOmgeving = SessieOmgeving::uitOmgeving();
    const Sessiesoort sessie = bepaalSessie(sessieOmgeving);
    if (sessie == Sessiesoort::wayland && !sessieOmgeving.x11Display.empty() &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Asked while this process starts, before it has a thread of its own to copy into the child.
    RendererVraag renderer;
    renderer.start(argc, argv);
    QApplication app(argc, argv);
    kiesSceneGraph(renderer);
    zetAppIdentiteit();
    QApplication::setQuitOnLastWindowClosed(false);
    zetQtTaal();

    // A relaunch: tell the old instance this one runs, and take over once it has gone.
    const HerstartStap herstart = herstartAfronden(QCoreApplication::arguments());
    if (herstart == HerstartStap::stoppen) return 0;

    // One instance per user, through a socket in the user's private runtime folder.
    std::optional<EenInstantie> instantie;
    EenInstantie::Uitkomst uitkomst = EenInstantie::Uitkomst::zonderBewaking;
    if (auto map = mappen::runtimeMap()) {
        instantie.emplace(QString::fromStdString(map->string()));
        uitkomst = instantie->probeer();
    }
    switch (uitkomst) {
    case EenInstantie::Uitkomst::eerste:
        break;
    case EenInstantie::Uitkomst::heropend:
        return 0;
    case EenInstantie::Uitkomst::geenAntwoord:
        std::fprintf(stderr, "zegwerk: er draait al een Zegwerk die niet antwoordt\n");
        return 1;
    case EenInstantie::Uitkomst::zonderBewaking:
        std::fprintf(stderr,
                     "zegwerk: geen veilige map voor de controle op een tweede Zegwerk; start zonder\n");
        break;
    }

    registreerMerkLettertype();
    // The session bus for the whole run: a connection the bus drops is made anew, and whatever lives on
    // the bus comes back on the new one (wired below).
    Sessiebus sessiebus;
    // The desktop's look, motion and compositing, followed from here on.
    BureaubladBronnen bureaublad(sessiebus.verbinding());
    // The tray menu and Qt's dialogs in that look too.
    WidgetHuisstijl widgetHuisstijl;
    AfsluitSignalen signalen;
    QtPlanner planner;
    QtUiterlijk uiterlijk;
    LinuxToestemmingen toestemmingen;
    DbusNotificaties meldingen(sessiebus);
    QtDialogen dialogen;
    AudioOpnemers opnemers;
    // Each route as the session offers it; X11 keeps XTest, its clipboard and its active window. The
    // desktop's global shortcuts are asked for only when a route needs them; a desktop without them
    // answers with an error, not a wait. The portal's remote desktop is asked for when a route needs it:
    // at start within a short bound, and again when the portal comes up later.
    std::unique_ptr<PortaalSneltoetsen> sneltoetsen;
    std::unique_ptr<Portaalwacht> portaalwacht;
    if (sessie == Sessiesoort::wayland) {
        sneltoetsen = std::make_unique<PortaalSneltoetsen>(sessiebus.verbinding());
        if (sessiebus.verbinding().isConnected()) {
            PortaalBediening::Onderdelen o;
            o.bus = sessiebus.verbinding();
            if (auto bestand = PortaalBediening::standaardTokenBestand()) o.tokenBestand = *bestand;
            portaalwacht = std::make_unique<Portaalwacht>(std::move(o));
        }
    }
    Plakroutes routes(sessie,
                      standaardKandidaten(sessie, sessieOmgeving, sneltoetsen.get(), portaalwacht.get()),
                      portaalwacht.get());
    const Routekandidaten& kandidaten = routes.kandidaten();
    if (sessie == Sessiesoort::wayland)
        toestemmingen.zetPlakkenMogelijk([&routes] { return routes.toegang().vertrouwd(); });
    KlembordPlakker plakker(planner, routes.klembord(), routes.toegang());
    plakker.opRoutesZoeken = [&routes] { routes.probeerOpnieuw(); };
    // What the settings pages need of the desktop: notifications, a folder for the relaunch, the build.
    {
        const auto runtime = mappen::runtimeMap();
        zetPaginaOnderdelen(
            {.meldingen = &meldingen,
             .runtimeMap = runtime ? QString::fromStdString((*runtime / "herstart").string()) : QString(),
             .build = FeedbackMelding::huidigeBuild(ZEGWERK_VERSIE,
                                                    std::string_view(ZEGWERK_BUILD).empty()
                                                        ? std::nullopt
                                                        : std::optional<std::string_view>(ZEGWERK_BUILD)),
             .wayland = sessie == Sessiesoort::wayland,
             .plakRij = [&routes] {
                 return std::pair(routes.keuze().plakTitel(),
                                  routes.keuze().plakUitleg(routes.portaalGeheugen()));
             }});
    }

    std::shared_ptr<StandaardOpslag> standaard =
        BestandStandaardOpslag::voorDomein("design.korbelin.zegwerk");
    if (!standaard) {
        std::fprintf(stderr, "zegwerk: geen map voor de instellingen; er wordt niets bewaard\n");
        standaard = std::make_shared<GeheugenStandaardOpslag>();
    }

    AutostartInlogitem inlogitem;
    std::unique_ptr<Updatebediening> updates;
    auto maakRegelaar = [&] {
        return std::make_unique<Regelaar>(Regelaar::Onderdelen{
            .planner = planner,
            .toestemmingenBron = toestemmingen,
            .opnemers = opnemers,
            .uiterlijk = uiterlijk,
            .standaard = standaard,
            .maakKluis = [] { return std::make_shared<SecretServiceSleutelkluis>(); },
            .indicator = std::make_unique<Opnameindicator>(std::make_unique<QtIndicatorOmgeving>(planner)),
            .balk = std::make_unique<Balkbeheerder>(planner, std::make_unique<QtBalkOmgeving>(planner)),
            .venster = std::make_unique<QtInstellingenVenster>([&inlogitem] { return &inlogitem; },
                                                               [&updates] { return updates.get(); }),
            .logger = std::make_unique<Journaal>(),
            .maakMonitor =
                [&planner, &kandidaten, sessie, portaal = sneltoetsen.get()](HoudToets toets) {
                    return std::make_unique<LinuxSneltoetsMonitor>(
                        toets, LinuxSneltoetsMonitor::Onderdelen{
                                   .planner = planner,
                                   .klok = [] { return zegwerk::klok::seconden(); },
                                   .maakEvdev = [] { return std::make_unique<EvdevLuisteraar>(); },
                                   .maakMonitor = kandidaten.maakMonitor,
                                   .wissel = kandidaten.maakWissel(),
                                   .maakPortaal = kandidaten.maakPortaal,
                                   .x11AlleenXWayland = sessie == Sessiesoort::wayland,
                                   .portaalKans = portaal ? std::function<unsigned()>(
                                                                [portaal] { return portaal->kans(); })
                                                          : nullptr,
                               });
                },
            .sync = KernSync::vanDeApp(configuratie::lees().value_or(Json::object()), planner,
                                       std::make_unique<InotifyMapWachter>()),
            .plakker = &plakker,
            .dialogen = &dialogen,
            .notificaties = &meldingen,
        });
    };
    auto maakUpdates = [&]() -> std::unique_ptr<Updates> {
        std::optional<std::string> feed;
        if (auto bestand = configuratie::lees())
            if (const Json* f = json::veld(*bestand, "updates")) feed = json::leesTekst(*f).value_or("");
        return std::make_unique<FeedUpdater>(FeedUpdater::Onderdelen{
            .planner = planner,
            .opslag = GedeeldeOpslag(standaard),
            .transport = std::make_shared<CurlTransport>(),
            .feedAdres = updateFeedAdres(feed, configuratie::server()),
            .dialogen = dialogen,
            .meld = [&dialogen](const std::string& titel,
                                const std::string& tekst) { dialogen.meld(titel, tekst); },
            .notificaties = &meldingen,
            .openPagina =
                [](const std::string& adres) {
                    QDesktopServices::openUrl(QUrl(QString::fromStdString(adres)));
                },
            .versie = ZEGWERK_VERSIE,
            .build = std::string_view(ZEGWERK_BUILD).empty() ? std::nullopt
                                                             : std::optional<std::string>(ZEGWERK_BUILD),
        });
    };
    // Asked once launching is done, when the tray item exists. An item over D-Bus has its host; Qt's
    // own question would make a tray icon of its own for it, which waits on the watcher.
    Systeemvakitem* vak = nullptr;
    Levensloop delegate(maakRegelaar, planner, maakUpdates,
                        [&vak] { return (vak && vak->sni()) || QSystemTrayIcon::isSystemTrayAvailable(); });

    Systeemvakitem item(
        delegate.regelaar(),
        [&updates](MenuActie actie) {
            if (actie == MenuActie::zoekUpdates && updates) updates->zoekNaarUpdates();
            if (actie == MenuActie::stoppen) QCoreApplication::quit();
        },
        sessiebus.verbinding());
    vak = &item;

    // Everything that lives on the session bus, made again on a new connection after a loss; the
    // notifications take the connection of the moment themselves.
    QObject::connect(&sessiebus, &Sessiebus::verbonden, &item, [&] {
        const QDBusConnection bus = sessiebus.verbinding();
        bureaublad.zetBus(bus);
        item.zetBus(bus);
        if (sneltoetsen) sneltoetsen->zetBus(bus);
        if (portaalwacht) portaalwacht->zetBus(bus);
    });
    sessiebus.opLog = [&delegate](const std::string& regel) { delegate.regelaar().log(regel); };
    meldingen.opLog = [&delegate](const std::string& regel) { delegate.regelaar().log(regel); };

    if (instantie)
        QObject::connect(&*instantie, &EenInstantie::heropenGevraagd, [&delegate]() { delegate.heropen(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&delegate]() { delegate.wordtAfgesloten(); });

    if (sneltoetsen)
        sneltoetsen->opLog = [&delegate](const std::string& regel) { delegate.regelaar().log(regel); };
    if (portaalwacht)
        portaalwacht->opLog = [&delegate](const std::string& regel) { delegate.regelaar().log(regel); };
    // A route that came later: logged like the one at start, and the permissions follow at once.
    routes.opGewijzigd = [&delegate, &routes] {
        delegate.regelaar().log(routes.keuze().logregel());
        delegate.regelaar().verversToestemmingen();
    };
    delegate.opgestart(herstart == HerstartStap::doorgaan);
    delegate.regelaar().log(routes.keuze().logregel());
    updates = std::make_unique<Updatebediening>(
        *delegate.updates(), versieTekst(ZEGWERK_VERSIE, std::string_view(ZEGWERK_BUILD).empty()
                                                             ? std::nullopt
                                                             : std::optional<std::string>(ZEGWERK_BUILD)));
    return QApplication::exec();
}
