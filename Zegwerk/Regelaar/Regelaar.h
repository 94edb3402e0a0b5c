// The one controller of the desktop application: the state the menu, the bar, the indicator and the
// settings pages show, the long-lived objects it owns, and one dictation at a time from start to paste.
// It lives on the main thread. Observed properties announce a change through `gewijzigd`, and only when
// a write changes the value (`laatsteDictaat` announces every write).
#pragma once

// moc reads only the class below; the core's C++20 headers are beyond its parser.
#ifndef Q_MOC_RUN
#include "Opslag/LogboekSchrijver.h"
#include "Regelaar/Achtergrond.h"
#include "Regelaar/Kern.h"
#include "Regelaar/Poorten.h"
#include "Regelaar/Toestemmingen.h"
#include "Regelaar/Toetsnamen.h"
#include "Verwerking/Woordsuggesties.h"
#include "Verwerking/ZegwerkKeten.h"
#endif

#include <QObject>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zegwerk::KetenBouwer {
class VoorgelezenKluis;
}

namespace zegwerk::app {

class Regelaar : public QObject {
    Q_OBJECT

  public:
    enum class Toestand { klaar, neemtOp, verwerken };
    enum class Bron { houdtoets, wisselsneltoets, menu };
    struct Melding {
        std::string tekst;
        bool isFout = false;
        friend bool operator==(const Melding&, const Melding&) = default;
    };
    enum class InstellingenTab { algemeen, stijlen, woordenlijst, toestemmingen, logboek, feedback };
    struct LaatsteDictaat {
        std::string ruw;
        std::string tekst;
        Stijl stijl = Stijl::neutraal;
    };
    enum class Eigenschap {
        toestand,
        instellingen,
        bureaubladInstellingen,
        toestemmingen,
        houdtoetsMechanisme,
        wisselActief,
        klembordHerstellen,
        toonBalk,
        dictaatStijl,
        melding,
        logregels,
        laatsteDictaat,
        woordVoorstellen,
        gekozenTab,
        cloudToestemming,
        meldingen, // the desktop took a notice
    };
    Q_ENUM(Eigenschap)

    // Everything the controller works with. The owned objects move into it; the rest must outlive it.
    struct Onderdelen {
        Planner& planner;
        ToestemmingenBron& toestemmingenBron;
        Opnemers& opnemers;
        Uiterlijk& uiterlijk;
        std::shared_ptr<StandaardOpslag> standaard; // the application's own defaults
        std::function<std::shared_ptr<Sleutelkluis>()> maakKluis;
        std::unique_ptr<OpnameIndicator> indicator;
        std::unique_ptr<BalkBeheer> balk;
        std::unique_ptr<InstellingenVenster> venster;
        std::unique_ptr<SysteemLog> logger;
        std::function<std::unique_ptr<SneltoetsMonitor>(HoudToets)> maakMonitor;
        std::unique_ptr<Sync> sync; // none unless the sync switch is on
        Plakker* plakker = nullptr;
        Dialogen* dialogen = nullptr;
        Notificaties* notificaties = nullptr;
        // Builds one dictation's processing chain; empty takes the one the settings describe, over the
        // network. Runs on a worker thread; throwing fails that dictation (a missing access token, for one).
        std::function<ZegwerkKeten(const ZegwerkInstellingen&, Sleutelkluis&)> maakKeten = {};
        // How long a dictation's chain waits for the secret read ahead at its start; none takes the
        // read-ahead's own bound.
        std::optional<std::chrono::milliseconds> voorleesWacht = {};
    };

    // Reads the stored state and makes the owned objects; starts nothing.
    explicit Regelaar(Onderdelen onderdelen);
    ~Regelaar() override;

    // Once, when launching has finished.
    void opstarten();
    // When the application terminates.
    void afsluiten();

    // Derived texts of the menu-bar item and the menu.
    std::string menuSymbool() const;
    std::string statusTekst() const;
    std::optional<std::string> sneltoetsRegels() const;
    // A permission the desktop needs is missing. On Linux the X11 route serves every hold key but Fn, so
    // input monitoring counts only for Fn, which only the keyboards under /dev/input report.
    bool toestemmingOntbreekt() const;
    bool isDonker() const;
    // Nothing at all was stored when the controller was made: no earlier run of this user left a
    // setting or a log line, so this is the first start.
    bool eersteStart() const { return eersteStart_; }

    // Messages and the log.
    void toonMelding(const std::string& tekst, bool isFout);
    // The desktop shows no tray icons: logged, and the user is told once what to install.
    void meldGeenSysteemvak();
    void log(const std::string& regel);
    // Returns once every line logged so far is in the store (the log book is written behind).
    void wachtOpLogboek();
    // Empties the log book; lines still queued are dropped with it.
    void wisLogboek();
    // Registers the toggle shortcut of the settings; false when the system refused it.
    bool registreerWisselSneltoets();

    // Dictation: start, stop and cancel, and the monitor's two actions.
    void startDictaat(Bron bron);
    void stopDictaat();
    void annuleerDictaat(bool kortOfCombinatie, const std::optional<std::string>& reden);
    void verwerkHoudActie(HoudActie actie);
    // The hold key's route went away while the key was held (the monitor's `annuleer` follows).
    void houdtoetsRouteWeg(const std::string& reden);
    void wisselDictaat();
    // Asks for the microphone off the main thread; the answer is read and logged back on it.
    void vraagMicrofoon();
    // The 600-second limit.
    void maximumBereikt();
    // A change of the audio configuration, reported by the recorder it happened to.
    void audioGewijzigd(Opnemer& opnemer);
    // The recorder could not write its file any further.
    void schrijvenMislukt(Opnemer& opnemer);

    // Processing and delivery of a finished recording. `start` is when the recording was stopped.
    void verwerkDictaat(Opname opname, ZegwerkInstellingen instellingen, Stijl stijl,
                        std::optional<DesktopPlakDoel> doel, double start);
    // The last check before audio or text leaves the machine; throws HerkenningsFout geenToestemming.
    void controleerToestemming(std::optional<ToestemmingsDoel> doel) const;
    // Whether a paste now would land in the target captured at the start.
    bool doelKloptNog(const std::optional<DesktopPlakDoel>& start);
    static void verwijderAudio(const Opname& opname);
    static std::string foutTekst(const HerkenningsFout& fout);

    // Settings changes and the controller's dialogs.
    void pasInstellingenToe(const ZegwerkInstellingen& nieuw);
    void zetBureaubladInstellingen(const BureaubladInstellingen& nieuw);
    void zetToonBalk(bool aan);
    void zetKlembordHerstellen(bool aan);
    bool vraagCloudToestemming();
    // Withdraws the consent at once; says so when it could not be kept on disk.
    void trekCloudToestemmingIn();
    void vraagWoordToe();
    std::optional<std::string> voegWoordToe(const std::string& term);
    void verversToestemmingen();
    // Runs a sync pass off the main thread and adopts the record it returns there.
    void verwerkSync();

    // Observed properties: plain getters and setters; a setter neither stores nor logs.
    Toestand toestand() const { return toestand_; }
    const ZegwerkInstellingen& instellingen() const { return instellingen_; }
    const BureaubladInstellingen& bureaubladInstellingen() const { return bureaubladInstellingen_; }
    const Toestemmingen& toestemmingen() const { return toestemmingen_; }
    SneltoetsMonitor::Mechanisme houdtoetsMechanisme() const { return houdtoetsMechanisme_; }
    // Whether the desktop took one of this run's notices.
    bool meldingenKomenAan() const { return notificaties_ && notificaties_->aangekomen(); }
    // A toggle shortcut is set and the system took it at its last registration.
    bool wisselActief() const { return wisselActief_; }
    bool klembordHerstellen() const { return klembordHerstellen_; }
    bool toonBalk() const { return toonBalk_; }
    Stijl dictaatStijl() const { return dictaatStijl_; }
    const std::optional<Melding>& melding() const { return melding_; }
    const std::vector<LogRegel>& logregels() const { return logregels_; }
    const std::optional<LaatsteDictaat>& laatsteDictaat() const { return laatsteDictaat_; }
    const std::vector<std::string>& woordVoorstellen() const { return woordVoorstellen_; }
    InstellingenTab gekozenTab() const { return gekozenTab_; }
    const std::optional<CloudToestemming>& cloudToestemming() const { return cloudToestemming_; }

    void zetToestand(Toestand w);
    void zetInstellingen(const ZegwerkInstellingen& w);
    void zetBureaubladInstellingenWaarde(const BureaubladInstellingen& w);
    void zetToestemmingen(const Toestemmingen& w);
    void zetHoudtoetsMechanisme(SneltoetsMonitor::Mechanisme w);
    // Takes the monitor's route as it is now.
    void volgMechanisme();
    // Whether the current route can see the hold key at all.
    bool houdtoetsZichtbaar() const;
    void meldOnzichtbareHoudtoets();
    // Tells the user that a changed setting could not be kept, and why.
    void meldNietBewaard(Bewaard uitkomst);
    // Tells the user, by notification and log line, what the store found of a settings file it could
    // not read, at start and while running alike; from the main thread, once started.
    void meldOnleesbareInstellingen();
    void zetKlembordHerstellenWaarde(bool w);
    void zetToonBalkWaarde(bool w);
    void zetDictaatStijl(Stijl w);
    void zetMelding(const std::optional<Melding>& w);
    void zetLogregels(const std::vector<LogRegel>& w);
    void zetLaatsteDictaat(const std::optional<LaatsteDictaat>& w);
    void zetWoordVoorstellen(const std::vector<std::string>& w);
    void zetGekozenTab(InstellingenTab w);
    void zetCloudToestemming(const std::optional<CloudToestemming>& w);
    // Whether a sync pass is running or waiting to run.
    bool syncBezig() const { return syncBezig_ || syncNogEens_; }

    // Owned objects.
    InstellingenVenster& venster() { return *venster_; }
    OpnameIndicator& indicator() { return *indicator_; }
    SneltoetsMonitor& monitor() { return *monitor_; }
    const SneltoetsMonitor& monitor() const { return *monitor_; }
    GedeeldeOpslag& opslag() { return *opslag_; }
    Achtergrond& achtergrond() { return *achtergrond_; }
    const std::shared_ptr<Sleutelkluis>& kluis() const { return kluis_; }
    // The recorder of the dictation being recorded; the level sources of the views read it.
    Opnemer* opnemer() const { return opnemer_.get(); }
    // What started the dictation being recorded.
    std::optional<Bron> bron() const { return bron_; }

  signals:
    void gewijzigd(zegwerk::app::Regelaar::Eigenschap eigenschap);

  private:
    template <class T> void wijzig(T& veld, const T& waarde, Eigenschap eigenschap);
    void verwerkUitkomst(Uitkomst<KetenResultaat> uitkomst, const Opname& opname,
                         const ZegwerkInstellingen& instellingen, Stijl stijl,
                         const std::optional<DesktopPlakDoel>& doel, double start);
    void succes(KetenResultaat resultaat, const Opname& opname, Stijl stijl,
                const std::optional<DesktopPlakDoel>& doel, double start);
    void mislukt(const HerkenningsFout& fout, const Opname& opname, double start);
    void lever(std::string tekst, const std::optional<DesktopPlakDoel>& doel,
               const std::optional<DesktopPlakDoel>& nu);
    double verwerkingstijd(double start) const;
    void laatOpnemerGaan();
    void stopMaximum();
    void geefGeheugenTerug();
    // The consent dialog's answer; none when it was open already, which then comes to the front.
    std::optional<bool> vraagToestemmingEenmaal();

    // The consent as the chain's thread reads it for the check just before sending, so that check does
    // not wait for the main thread. Follows `cloudToestemming_`; `weg` once the controller is gone.
    struct GedeeldeToestemming {
        std::mutex slot;
        std::optional<CloudToestemming> toestemming;
        bool weg = false;
    };
    static void controleerGedeeld(GedeeldeToestemming& gedeeld, std::optional<ToestemmingsDoel> doel,
                                  const std::stop_token& stop);

    Planner& planner_;
    ToestemmingenBron& toestemmingenBron_;
    Opnemers& opnemers_;
    Uiterlijk& uiterlijk_;
    std::shared_ptr<StandaardOpslag> standaard_;
    Plakker* plakker_;
    Dialogen* dialogen_;
    Notificaties* notificaties_;
    std::function<ZegwerkKeten(const ZegwerkInstellingen&, Sleutelkluis&)> maakKeten_;
    std::optional<std::chrono::milliseconds> voorleesWacht_;
    bool eersteStart_ = false;
    // What the store found of an unreadable or emptied settings file, from whichever thread wrote, waiting
    // for the main thread; told from opstarten() on.
    struct OnleesbaarWachtrij {
        std::mutex slot;
        std::vector<OnleesbareOpslag> meldingen;
    };
    std::shared_ptr<OnleesbaarWachtrij> onleesbaar_ = std::make_shared<OnleesbaarWachtrij>();
    bool gestart_ = false;

    // Observed.
    Toestand toestand_ = Toestand::klaar;
    ZegwerkInstellingen instellingen_;
    BureaubladInstellingen bureaubladInstellingen_;
    Toestemmingen toestemmingen_;
    SneltoetsMonitor::Mechanisme houdtoetsMechanisme_ = SneltoetsMonitor::Mechanisme::geen;
    bool wisselActief_ = false;
    bool klembordHerstellen_ = true;
    bool toonBalk_ = true;
    Stijl dictaatStijl_ = Stijl::neutraal;
    std::optional<Melding> melding_;
    std::vector<LogRegel> logregels_;
    std::optional<LaatsteDictaat> laatsteDictaat_;
    std::vector<std::string> woordVoorstellen_;
    InstellingenTab gekozenTab_ = InstellingenTab::algemeen;
    std::optional<CloudToestemming> cloudToestemming_;
    std::shared_ptr<GedeeldeToestemming> gedeeldeToestemming_ = std::make_shared<GedeeldeToestemming>();

    // Owned.
    std::shared_ptr<Sleutelkluis> kluis_;
    std::unique_ptr<GedeeldeOpslag> opslag_;
    std::unique_ptr<LogboekSchrijver> logboek_;
    std::unique_ptr<SneltoetsMonitor> monitor_;
    std::unique_ptr<OpnameIndicator> indicator_;
    std::unique_ptr<BalkBeheer> balk_;
    std::unique_ptr<InstellingenVenster> venster_;
    std::unique_ptr<SysteemLog> logger_;

    // Per dictation.
    std::unique_ptr<Opnemer> opnemer_;
    std::optional<Bron> bron_;
    std::optional<DesktopPlakDoel> plakDoel_;
    // The key store with the chain's secret read ahead while recording.
    std::shared_ptr<KetenBouwer::VoorgelezenKluis> voorgelezenKluis_;
    bool vraagtToestemming_ = false; // the consent dialog is open
    uint64_t dictaatNummer_ = 0;     // counts started recordings, for the late read of the start's field
    ZegwerkInstellingen dictaatInstellingen_ = ZegwerkInstellingen::standaard();
    WoordSuggesties suggesties_;
    void startSyncPas(bool overnemen);
    void syncPasKlaar(Uitkomst<std::optional<ZegwerkInstellingen>> uitkomst,
                      const ZegwerkInstellingen& lokaal, bool overnemen);
    // Set by the log book's writer thread once a lost line has been reported.
    std::shared_ptr<std::atomic<bool>> logboekFoutGemeld_ = std::make_shared<std::atomic<bool>>(false);
    // Shared with the pass running on a thread of its own; passes run one at a time.
    std::shared_ptr<Sync> sync_;
    bool syncBezig_ = false;
    bool syncNogEens_ = false; // another pass was asked for while one ran
    bool syncNogEensOvernemen_ = false;
    bool syncLuistert_ = false;
    std::unique_ptr<Wekker> maximumTimer_;
    std::unique_ptr<Wekker> toestemmingTimer_;
    std::unique_ptr<Wekker> meldingTaak_;

    // Last, so it goes first: jobs are told to stop before the objects they report to go.
    std::unique_ptr<Achtergrond> achtergrond_;
};

// Page titles of the settings window.
std::string titel(Regelaar::InstellingenTab tab);

// Sets the chosen page and brings the settings window up on it.
void openInstellingen(Regelaar& regelaar, Regelaar::InstellingenTab tab);

} // namespace zegwerk::app
