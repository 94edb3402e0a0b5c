#include "Regelaar/Regelaar.h"

#include "Basis/Configuratie.h"
#include "Regelaar/Teksten.h"
#include "Verwerking/CurlTransport.h"
#include "Verwerking/KetenBouwer.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include <algorithm>

namespace zegwerk::app {

namespace {

constexpr double toestemmingPoll = 2.0;
constexpr double meldingDuur = 4.0;

// A moment as the user reads it in a notice: the time of day, with the day when it is not today.
std::string tijdstip(Datum moment, Datum nu) {
    const QDateTime wanneer = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(moment.ms)).toLocalTime();
    const QDateTime vandaag = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(nu.ms)).toLocalTime();
    const QLocale nederlands(QLocale::Dutch, QLocale::Netherlands);
    return nederlands
        .toString(wanneer,
                  wanneer.date() == vandaag.date() ? QStringLiteral("HH:mm") : QStringLiteral("d MMM HH:mm"))
        .toStdString();
}

} // namespace

Regelaar::Regelaar(Onderdelen o)
    : planner_(o.planner), toestemmingenBron_(o.toestemmingenBron), opnemers_(o.opnemers),
      uiterlijk_(o.uiterlijk), standaard_(std::move(o.standaard)), plakker_(o.plakker), dialogen_(o.dialogen),
      notificaties_(o.notificaties), maakKeten_(std::move(o.maakKeten)), voorleesWacht_(o.voorleesWacht) {
    // Settings that cannot be read are kept aside, at start or by the write that meets them, and never
    // overwritten unread; settings emptied while we run are written again. The user hears of each,
    // whichever thread wrote: otherwise consent, hold key, word list and styles vanish without a word.
    QPointer<Regelaar> zwak(this);
    standaard_->bijOnleesbaar(
        [wachtrij = onleesbaar_, zwak, &planner = planner_](const OnleesbareOpslag& melding) {
            {
                std::lock_guard vast(wachtrij->slot);
                wachtrij->meldingen.push_back(melding);
            }
            planner.opHoofdlus([zwak]() {
                if (zwak) zwak->meldOnleesbareInstellingen();
            });
        });
    standaard_->zetOnleesbaarOpzij();
    // Every run logs its start, so an empty store has never seen one.
    eersteStart_ = standaard_->momentopname().waarden().empty();
    toestemmingen_ = toestemmingenBron_.huidig();

    kluis_ = o.maakKluis();
    // The notifications row shows once the desktop took a notice.
    if (notificaties_)
        notificaties_->opAangekomen = [zwak] {
            if (zwak) emit zwak->gewijzigd(Eigenschap::meldingen);
        };
    opslag_ = std::make_unique<GedeeldeOpslag>(standaard_);
    logboek_ = std::make_unique<LogboekSchrijver>(*opslag_);
    indicator_ = std::move(o.indicator);
    balk_ = std::move(o.balk);
    venster_ = std::move(o.venster);
    logger_ = std::move(o.logger);
    // A write the store could not make goes to the system log: the log book is in that same store. Log
    // lines are written behind the user's back, so the first one lost is also told to the user, once;
    // a settings file that cannot be read is told by the store itself.
    opslag_->bijSchrijffout([this, zwak, &planner = planner_,
                             gemeld = logboekFoutGemeld_](std::string_view wat, Bewaard uitkomst) {
        const bool vol = uitkomst.isVol();
        if (logger_ && logger_->infoAan())
            logger_->info("Bewaren mislukt: " + std::string(wat) +
                          (vol                       ? " (het instellingenbestand is vol)"
                           : uitkomst.isOnleesbaar() ? " (het instellingenbestand is niet te lezen)"
                                                     : ""));
        if (wat == "logregel" && !uitkomst.isOnleesbaar() && !gemeld->exchange(true))
            planner.opHoofdlus([zwak, vol]() {
                if (zwak && zwak->notificaties_)
                    zwak->notificaties_->toon(appTekst("Zegwerk"),
                                              vol ? appTekst("Het logboek wordt niet bewaard: het "
                                                             "instellingenbestand van Zegwerk is vol.")
                                                  : appTekst("Het logboek wordt niet bewaard: Zegwerk kon "
                                                             "niet naar de schijf schrijven."));
            });
    });

    sync_ = std::move(o.sync);

    // The desktop always dictates through the relay server. The override stays in memory: the stored
    // record changes only when the settings are applied later.
    instellingen_ = opslag_->instellingen();
    if (instellingen_.motor != Motor::zegwerk) {
        instellingen_.motor = Motor::zegwerk;
        instellingen_.serverAanbieder = Aanbieder::mistral;
    }

    // The X server never sees Fn and few keyboards report it, so without a stored hold key Linux starts
    // with right Option (right Alt, AltGr). A stored Fn stays: it may come from another machine.
    bureaubladInstellingen_ = opslag_->bureaubladInstellingen(HoudToets::rechterOption);

    monitor_ = o.maakMonitor(bureaubladInstellingen_.houdToets);
    cloudToestemming_ = opslag_->cloudToestemming();
    gedeeldeToestemming_->toestemming = cloudToestemming_;
    klembordHerstellen_ = opslag_->klembordHerstellen();
    toonBalk_ = opslag_->toonBalk();

    // Every dictation's requests share one transport, which keeps no state between requests.
    if (!maakKeten_) {
        auto transport = std::make_shared<CurlTransport>();
        maakKeten_ = [transport](const ZegwerkInstellingen& s, Sleutelkluis& kluis) {
            return KetenBouwer::maak(s, kluis, transport);
        };
    }

    achtergrond_ = std::make_unique<Achtergrond>(planner_);
}

Regelaar::~Regelaar() {
    {
        std::lock_guard vast(gedeeldeToestemming_->slot);
        gedeeldeToestemming_->weg = true;
    }
    // Jobs first: they may still hand results to this object's planner. Then the log book's writer: a
    // write it fails reports to the system log, which is gone before the writer would be.
    achtergrond_.reset();
    logboek_.reset();
    // The store may outlive this controller.
    standaard_->bijOnleesbaar(nullptr);
    if (notificaties_) notificaties_->opAangekomen = nullptr;
}

void Regelaar::opstarten() {
    // A recording left behind is a dictation that a crash cut short. It is deleted unheard, and the user
    // hears once that it is gone.
    const std::vector<Datum> verwijderd = opnemers_.ruimOudeOpnamesOp();
    zetLogregels(opslag_->logboek());
    log("Zegwerk gestart (" + motor::omschrijving(instellingen_.motor) + ", houdtoets " +
        houdtoetsNaam(bureaubladInstellingen_.houdToets) + ")");
    gestart_ = true;
    meldOnleesbareInstellingen();
    if (!verwijderd.empty()) log(std::to_string(verwijderd.size()) + " achtergebleven opname(s) verwijderd");
    log("Toestemmingen bij start: " + toestemmingen_.samenvatting());
    if (!verwijderd.empty() && notificaties_) {
        const std::string wanneer =
            tijdstip(*std::max_element(verwijderd.begin(), verwijderd.end()), planner_.nu());
        notificaties_->toon(
            appTekst("Dictaat niet afgemaakt"),
            verwijderd.size() == 1
                ? appTekst("Je dictaat van %@ kon niet worden afgemaakt en is verwijderd.", {wanneer})
                : appTekst("%lld dictaten konden niet worden afgemaakt en zijn verwijderd; het laatste was "
                           "van %@.",
                           {static_cast<int64_t>(verwijderd.size()), wanneer}));
    }
    // An address the user set but that was refused: say so once, or the only sign is "not reachable".
    for (const auto& g : configuratie::serverkeuze().geweigerd) {
        log("Serveradres uit " + g.bron + " genegeerd (" + g.adres + "): " + g.reden);
        if (notificaties_)
            notificaties_->toon(appTekst("Zegwerk"), appTekst("Het serveradres %@ uit %@ is genegeerd: %@.",
                                                              {g.adres, g.bron, g.reden}));
    }

    QPointer<Regelaar> zwak(this);
    monitor_->opHoudActie = [zwak](HoudActie actie) {
        if (zwak) zwak->verwerkHoudActie(actie);
    };
    monitor_->opRouteWeg = [zwak](const std::string& reden) {
        if (zwak) zwak->houdtoetsRouteWeg(reden);
    };
    monitor_->opWissel = [zwak]() {
        if (zwak) zwak->wisselDictaat();
    };
    monitor_->opLog = [zwak](const std::string& regel) {
        if (zwak) zwak->log(regel);
    };
    monitor_->opMechanismeGewijzigd = [zwak]() {
        if (!zwak) return;
        zwak->volgMechanisme();
        // The key the desktop bound may have changed with the same route: the menu line follows.
        emit zwak->gewijzigd(Eigenschap::houdtoetsMechanisme);
    };

    registreerWisselSneltoets();
    balk_->start(*this);
    verversToestemmingen();
    // The pass reads and writes the sync document, which may be large: it runs off the main thread, and
    // listening for outside changes begins once it is done.
    verwerkSync();

    toestemmingTimer_ = planner_.herhaal(toestemmingPoll, [zwak]() {
        if (zwak) zwak->verversToestemmingen();
    });
}

void Regelaar::meldOnleesbareInstellingen() {
    // Before the start the log book is not read yet: opstarten() tells what waits.
    if (!gestart_) return;
    std::vector<OnleesbareOpslag> meldingen;
    {
        std::lock_guard vast(onleesbaar_->slot);
        meldingen.swap(onleesbaar_->meldingen);
    }
    for (const auto& m : meldingen) {
        const std::string naam = m.bestand.filename().string();
        const std::string map = m.bestand.parent_path().string();
        // A file left as it is: nothing is kept until it is solved; at start the defaults hold meanwhile.
        const std::string gevolg =
            m.eerderGelezen
                ? appTekst("Je wijzigingen en het logboek worden niet bewaard tot dat is opgelost.")
                : appTekst("Zegwerk start met de standaardinstellingen en bewaart niets tot dat is "
                           "opgelost; start Zegwerk daarna opnieuw.");
        std::string titel = appTekst("Instellingen niet gelezen");
        std::string tekst;
        switch (m.soort) {
        case OnleesbareOpslag::Soort::opzijGezet: {
            const std::filesystem::path bewaard = m.bewaard.value_or(m.bestand);
            const std::string bewaardNaam = bewaard.filename().string();
            if (m.eerderGelezen) {
                log("Instellingen niet meer te lezen: het bestand is bewaard als " + bewaardNaam +
                    "; de laatst gelezen instellingen zijn opnieuw geschreven");
                titel = appTekst("Instellingen hersteld");
                tekst =
                    appTekst("Je instellingenbestand was onleesbaar geworden en is bewaard als %@ in %@. "
                             "Zegwerk heeft je instellingen opnieuw opgeslagen zoals het ze het laatst las.",
                             {bewaardNaam, bewaard.parent_path().string()});
            } else {
                log("Instellingen niet te lezen: het bestand is bewaard als " + bewaardNaam +
                    "; Zegwerk start met de standaardinstellingen");
                tekst = appTekst("Zegwerk kon je instellingen niet lezen en start met de "
                                 "standaardinstellingen. Het oude bestand is bewaard als %@ in %@.",
                                 {bewaardNaam, bewaard.parent_path().string()});
            }
            break;
        }
        case OnleesbareOpslag::Soort::nietTeLezen: {
            const bool rechten =
                m.fout == std::errc::permission_denied || m.fout == std::errc::operation_not_permitted;
            log("Instellingenbestand " + m.bestand.string() + " niet te lezen (" + m.fout.message() +
                "); er wordt niets bewaard");
            tekst =
                (rechten ? appTekst("Zegwerk mag je instellingenbestand %@ in %@ niet lezen.", {naam, map})
                         : appTekst("Zegwerk kan je instellingenbestand %@ in %@ niet lezen.", {naam, map})) +
                " " + gevolg;
            break;
        }
        case OnleesbareOpslag::Soort::geleegd:
            log("Instellingenbestand " + m.bestand.string() +
                " was leeg gemaakt; de laatst gelezen instellingen zijn opnieuw geschreven");
            titel = appTekst("Instellingen hersteld");
            tekst =
                appTekst("Je instellingenbestand %@ in %@ was leeg gemaakt terwijl Zegwerk draaide. Zegwerk "
                         "heeft je instellingen opnieuw opgeslagen zoals het ze het laatst las.",
                         {naam, map});
            break;
        case OnleesbareOpslag::Soort::nietOpzij:
            log("Instellingenbestand " + m.bestand.string() + " niet te lezen en niet opzij te zetten (" +
                m.fout.message() + "); er wordt niets bewaard");
            tekst = appTekst("Zegwerk kan je instellingenbestand %@ in %@ niet lezen en kon het ook niet "
                             "opzijzetten.",
                             {naam, map}) +
                    " " + gevolg;
            break;
        }
        if (notificaties_) notificaties_->toon(titel, tekst);
    }
}

void Regelaar::afsluiten() {
    // A dictation being processed is left to finish; only a recording is cancelled.
    if (toestand_ == Toestand::neemtOp) annuleerDictaat(false, std::nullopt);
    balk_->stop();
    monitor_->stop();
    monitor_->verwijderWissel();
    if (toestemmingTimer_) toestemmingTimer_->stop();
    logboek_->wacht();
}

bool Regelaar::toestemmingOntbreekt() const {
    const bool invoermonitoringNodig = bureaubladInstellingen_.houdToets == HoudToets::fn;
    return toestemmingen_.microfoon != Toestemmingen::Stand::toegestaan || !toestemmingen_.toegankelijkheid ||
           (invoermonitoringNodig && toestemmingen_.invoermonitoring != Toestemmingen::Stand::toegestaan);
}

std::string Regelaar::menuSymbool() const {
    switch (toestand_) {
    case Toestand::klaar:
        return toestemmingOntbreekt() ? "mic.slash" : "mic";
    case Toestand::neemtOp:
        return "waveform.circle.fill";
    case Toestand::verwerken:
        return "ellipsis.circle";
    }
    return "mic";
}

std::string Regelaar::statusTekst() const {
    switch (toestand_) {
    case Toestand::klaar:
        return toestemmingOntbreekt() ? appTekst("Toestemming nodig") : appTekst("Klaar");
    case Toestand::neemtOp:
        return appTekst("Neemt op");
    case Toestand::verwerken:
        return appTekst("Verwerken");
    }
    return {};
}

std::optional<std::string> Regelaar::sneltoetsRegels() const {
    // A recording the hold key did not start goes on without it: the line says what ends it instead.
    if (toestand_ == Toestand::neemtOp && bron_ && *bron_ != Bron::houdtoets) {
        const auto& wissel = bureaubladInstellingen_.wisselSneltoets;
        if (wissel && toonBalk_)
            return appTekst("Stop de opname met %@, een klik op het balkje of Stop en verwerk",
                            {sneltoetsNaam(*wissel)});
        if (wissel) return appTekst("Stop de opname met %@ of met Stop en verwerk", {sneltoetsNaam(*wissel)});
        if (toonBalk_) return appTekst("Stop de opname met een klik op het balkje of met Stop en verwerk");
        return appTekst("Stop de opname met Stop en verwerk");
    }
    std::vector<std::string> regels;
    if (bureaubladInstellingen_.houdToets != HoudToets::uit) {
        // What a press will really do: the key the desktop bound rather than the one asked for, and where
        // the route sees it.
        const std::string eigen = houdtoetsNaam(bureaubladInstellingen_.houdToets);
        if (houdtoetsMechanisme_ == SneltoetsMonitor::Mechanisme::geen)
            regels.push_back(appTekst("Houdtoets wacht op toegang tot het toetsenbord"));
        else if (!houdtoetsZichtbaar())
            regels.push_back(appTekst("Fn is via X11 niet te zien: kies een andere houdtoets"));
        else
            switch (monitor_->bereik()) {
            case SneltoetsMonitor::Bereik::alleenX11Vensters:
                regels.push_back(appTekst("Houd %@ ingedrukt (alleen in X11-vensters)", {eigen}));
                break;
            case SneltoetsMonitor::Bereik::wachtOpBureaublad:
                regels.push_back(appTekst("Houdtoets wacht op het bureaublad"));
                break;
            case SneltoetsMonitor::Bereik::geenToets:
                // Some desktops list nothing to pick (Plasma 5.27); the keyboards need no desktop.
                regels.push_back(appTekst(
                    "Houdtoets: kies een toets bij je bureaublad of zet je gebruiker in de groep input"));
                break;
            case SneltoetsMonitor::Bereik::overal: {
                const std::string toets = monitor_->bureaubladToets();
                regels.push_back(appTekst("Houd %@ ingedrukt", {toets.empty() ? eigen : toets}));
                break;
            }
            }
    }
    if (bureaubladInstellingen_.wisselSneltoets)
        regels.push_back(appTekst("%@ aan/uit", {sneltoetsNaam(*bureaubladInstellingen_.wisselSneltoets)}));
    if (regels.empty()) return std::nullopt;
    std::string uit = regels.front();
    for (std::size_t i = 1; i < regels.size(); ++i)
        uit += ", " + regels[i];
    return uit;
}

bool Regelaar::isDonker() const {
    return weergave::isDonker(instellingen_.weergave, uiterlijk_.systeemIsDonker());
}

void Regelaar::meldGeenSysteemvak() {
    log("Geen systeemvak op dit bureaublad: het menu is niet te zien, de instellingen gaan open");
    if (notificaties_)
        notificaties_->toon(
            appTekst("Zegwerk staat niet in de balk"),
            appTekst("Dit bureaublad toont geen pictogrammen in het systeemvak. Installeer een "
                     "AppIndicator- of StatusNotifier-uitbreiding (in GNOME: AppIndicator and "
                     "KStatusNotifierItem Support). De houdtoets en de sneltoets werken gewoon."));
}

void Regelaar::toonMelding(const std::string& tekst, bool isFout) {
    zetMelding(Melding{tekst, isFout});
    indicator_->toonOfVerberg(*this);
    if (meldingTaak_) meldingTaak_->stop();
    QPointer<Regelaar> zwak(this);
    meldingTaak_ = planner_.eenmalig(meldingDuur, [zwak]() {
        if (!zwak) return;
        zwak->zetMelding(std::nullopt);
        // While recording or processing the panel stays up for the dictation.
        if (zwak->toestand_ == Toestand::klaar) zwak->indicator_->verbergPaneel();
    });
}

void Regelaar::log(const std::string& regel) {
    if (logger_->infoAan()) logger_->info(regel);
    LogRegel nieuw{Uuid::nieuw(), planner_.nu(), LogRegel::Bron::app, regel};
    logboek_->schrijf(nieuw);
    // Only this controller writes the log book, so the copy follows the store without reading it back.
    logregels_.push_back(std::move(nieuw));
    if (logregels_.size() > LogRegel::maximum)
        logregels_.erase(logregels_.begin(), logregels_.begin() + static_cast<std::ptrdiff_t>(
                                                                      logregels_.size() - LogRegel::maximum));
    emit gewijzigd(Eigenschap::logregels);
}

void Regelaar::wachtOpLogboek() {
    logboek_->wacht();
}

bool Regelaar::registreerWisselSneltoets() {
    const auto& combinatie = bureaubladInstellingen_.wisselSneltoets;
    bool gelukt = monitor_->registreerWissel(combinatie);
    if (!gelukt && combinatie) log("Sneltoets " + sneltoetsNaam(*combinatie) + " is al in gebruik");
    wijzig(wisselActief_, gelukt && combinatie && combinatie->isGeldig(), Eigenschap::wisselActief);
    return gelukt;
}

void Regelaar::verversToestemmingen() {
    Toestemmingen nu = toestemmingenBron_.huidig();
    if (nu != toestemmingen_) {
        zetToestemmingen(nu);
        log("Toestemmingen: " + nu.samenvatting());
    }
    monitor_->pasAan(nu.invoermonitoring == Toestemmingen::Stand::toegestaan, nu.toegankelijkheid);
    volgMechanisme();
}

void Regelaar::volgMechanisme() {
    const auto vorige = houdtoetsMechanisme_;
    zetHoudtoetsMechanisme(monitor_->mechanisme());
    if (houdtoetsMechanisme_ != vorige) meldOnzichtbareHoudtoets();
}

bool Regelaar::houdtoetsZichtbaar() const {
    // Only the keyboards under /dev/input can report Fn.
    return bureaubladInstellingen_.houdToets != HoudToets::fn ||
           houdtoetsMechanisme_ != SneltoetsMonitor::Mechanisme::x11;
}

void Regelaar::meldOnzichtbareHoudtoets() {
    if (!houdtoetsZichtbaar())
        log("Houdtoets Fn is via X11 niet te zien; kies een andere houdtoets of zet je gebruiker in de groep "
            "input");
}

void Regelaar::verwerkSync() {
    startSyncPas(true);
}

void Regelaar::startSyncPas(bool overnemen) {
    if (!sync_) return;
    if (syncBezig_) {
        syncNogEens_ = true;
        syncNogEensOvernemen_ = syncNogEensOvernemen_ || overnemen;
        return;
    }
    syncBezig_ = true;
    QPointer<Regelaar> zwak(this);
    achtergrond_->start<std::optional<ZegwerkInstellingen>>(
        [sync = sync_, lokaal = instellingen_](std::stop_token) { return sync->gelijkTrekken(lokaal); },
        [zwak, lokaal = instellingen_, overnemen](Uitkomst<std::optional<ZegwerkInstellingen>> uitkomst) {
            if (zwak) zwak->syncPasKlaar(std::move(uitkomst), lokaal, overnemen);
        });
}

void Regelaar::syncPasKlaar(Uitkomst<std::optional<ZegwerkInstellingen>> uitkomst,
                            const ZegwerkInstellingen& lokaal, bool overnemen) {
    syncBezig_ = false;
    std::optional<ZegwerkInstellingen> overnemenRecord;
    try {
        overnemenRecord = uitkomst.neem();
    } catch (const std::exception&) {
        // A pass that failed leaves the local settings as they are; the next change tries again.
    }
    if (overnemen && overnemenRecord) {
        if (instellingen_ == lokaal) {
            // Adopted whole: no equality test and no new time stamp.
            zetInstellingen(*overnemenRecord);
            opslag_->schrijfInstellingen(*overnemenRecord);
            log("Woordenlijst en stijlen bijgewerkt via de synchronisatiemap (" +
                std::to_string(overnemenRecord->woorden().size()) + " termen)");
        } else {
            // The settings changed while the pass ran: its record would undo that. Decide again.
            syncNogEens_ = true;
            syncNogEensOvernemen_ = true;
        }
    }
    if (!syncLuistert_) {
        syncLuistert_ = true;
        QPointer<Regelaar> zwak(this);
        sync_->luister([zwak]() {
            if (zwak) zwak->verwerkSync();
        });
    }
    if (syncNogEens_) {
        const bool nogEensOvernemen = syncNogEensOvernemen_;
        syncNogEens_ = false;
        syncNogEensOvernemen_ = false;
        startSyncPas(nogEensOvernemen);
    }
}

void Regelaar::zetToonBalk(bool aan) {
    if (aan == toonBalk_) return;
    zetToonBalkWaarde(aan);
    if (auto b = opslag_->schrijfToonBalk(aan); !b) meldNietBewaard(b);
    log(std::string("Balkje: ") + (aan ? "aan" : "uit"));
}

void Regelaar::zetKlembordHerstellen(bool aan) {
    if (aan == klembordHerstellen_) return;
    zetKlembordHerstellenWaarde(aan);
    if (auto b = opslag_->schrijfKlembordHerstellen(aan); !b) meldNietBewaard(b);
    log(std::string("Klembord na plakken herstellen: ") + (aan ? "aan" : "uit"));
}

// Observed properties.

template <class T> void Regelaar::wijzig(T& veld, const T& waarde, Eigenschap eigenschap) {
    if (veld == waarde) return;
    veld = waarde;
    emit gewijzigd(eigenschap);
}

void Regelaar::zetToestand(Toestand w) {
    wijzig(toestand_, w, Eigenschap::toestand);
}
void Regelaar::zetInstellingen(const ZegwerkInstellingen& w) {
    wijzig(instellingen_, w, Eigenschap::instellingen);
}
void Regelaar::zetBureaubladInstellingenWaarde(const BureaubladInstellingen& w) {
    wijzig(bureaubladInstellingen_, w, Eigenschap::bureaubladInstellingen);
}
void Regelaar::zetToestemmingen(const Toestemmingen& w) {
    wijzig(toestemmingen_, w, Eigenschap::toestemmingen);
}
void Regelaar::zetHoudtoetsMechanisme(SneltoetsMonitor::Mechanisme w) {
    wijzig(houdtoetsMechanisme_, w, Eigenschap::houdtoetsMechanisme);
}
void Regelaar::zetKlembordHerstellenWaarde(bool w) {
    wijzig(klembordHerstellen_, w, Eigenschap::klembordHerstellen);
}
void Regelaar::zetToonBalkWaarde(bool w) {
    wijzig(toonBalk_, w, Eigenschap::toonBalk);
}
void Regelaar::zetDictaatStijl(Stijl w) {
    wijzig(dictaatStijl_, w, Eigenschap::dictaatStijl);
}
void Regelaar::zetMelding(const std::optional<Melding>& w) {
    wijzig(melding_, w, Eigenschap::melding);
}
void Regelaar::wisLogboek() {
    logboek_->wis();
    zetLogregels({});
}

void Regelaar::zetLogregels(const std::vector<LogRegel>& w) {
    wijzig(logregels_, w, Eigenschap::logregels);
}
void Regelaar::zetLaatsteDictaat(const std::optional<LaatsteDictaat>& w) {
    // No equality on the triple: every write counts.
    laatsteDictaat_ = w;
    emit gewijzigd(Eigenschap::laatsteDictaat);
}
void Regelaar::zetWoordVoorstellen(const std::vector<std::string>& w) {
    wijzig(woordVoorstellen_, w, Eigenschap::woordVoorstellen);
}
void Regelaar::zetGekozenTab(InstellingenTab w) {
    wijzig(gekozenTab_, w, Eigenschap::gekozenTab);
}
void Regelaar::zetCloudToestemming(const std::optional<CloudToestemming>& w) {
    {
        std::lock_guard vast(gedeeldeToestemming_->slot);
        gedeeldeToestemming_->toestemming = w;
    }
    wijzig(cloudToestemming_, w, Eigenschap::cloudToestemming);
}

std::string titel(Regelaar::InstellingenTab tab) {
    switch (tab) {
    case Regelaar::InstellingenTab::algemeen:
        return appTekst("Algemeen");
    case Regelaar::InstellingenTab::stijlen:
        return appTekst("Stijlen");
    case Regelaar::InstellingenTab::woordenlijst:
        return appTekst("Woordenlijst");
    case Regelaar::InstellingenTab::toestemmingen:
        return appTekst("Toestemmingen");
    case Regelaar::InstellingenTab::logboek:
        return appTekst("Logboek");
    case Regelaar::InstellingenTab::feedback:
        return appTekst("Hulp en feedback");
    }
    return {};
}

void openInstellingen(Regelaar& regelaar, Regelaar::InstellingenTab tab) {
    regelaar.zetGekozenTab(tab);
    regelaar.venster().toon(regelaar);
}

} // namespace zegwerk::app
