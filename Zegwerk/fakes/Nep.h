// In-memory stand-ins for the controller's ports, for tests. Single-threaded, except
// VirtueleKlok::opHoofdlus.
#pragma once

#include "Regelaar/Poorten.h"
#include "Regelaar/Regelaar.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zegwerk::app::nep {

// A scheduler on a virtual clock: time moves only through `verstrijk`.
class VirtueleKlok : public Planner {
  public:
    explicit VirtueleKlok(Datum begin = Datum{1.7e12}) : begin_(begin) {}

    std::unique_ptr<Wekker> herhaal(double seconden, std::function<void()> taak) override;
    std::unique_ptr<Wekker> eenmalig(double seconden, std::function<void()> taak) override;
    void opHoofdlus(std::function<void()> taak) override;
    Datum nu() const override { return begin_.plus(tijd_ + wandklokSprong); }
    double doorlopend() const override { return tijd_; }
    // A change of the wall clock (the user or a time server setting it), which durations must not see.
    double wandklokSprong = 0;

    // Moves the clock on, running hand-overs and every timer that falls due, in time order.
    void verstrijk(double seconden);
    // Runs the hand-overs waiting now (and those they post).
    void voerWachtendeUit();
    double tijd() const { return tijd_; }
    std::size_t actieveWekkers() const;

  private:
    struct Item {
        double volgende = 0;
        double interval = 0;
        bool herhalend = false;
        bool actief = true;
        uint64_t volgorde = 0;
        std::function<void()> taak;
    };
    class NepWekker;
    std::unique_ptr<Wekker> plan(double seconden, bool herhalend, std::function<void()> taak);

    Datum begin_;
    double tijd_ = 0;
    uint64_t teller_ = 0;
    std::vector<std::shared_ptr<Item>> items_;
    std::mutex wachtrijSlot_;
    std::deque<std::function<void()>> wachtrij_;
};

class NepLog : public SysteemLog {
  public:
    bool aan = true;
    // Read it once the writers are done (after `Regelaar::wachtOpLogboek`).
    std::vector<std::string> regels;
    bool infoAan() const override { return aan; }
    void info(std::string_view regel) override {
        std::lock_guard vast(slot_);
        regels.emplace_back(regel);
    }

  private:
    std::mutex slot_;
};

class NepToestemmingen : public ToestemmingenBron {
  public:
    Toestemmingen nu;
    mutable int gelezen = 0;
    // What the user answers when asked for the microphone.
    bool microfoonAntwoord = true;
    int microfoonGevraagd = 0;
    Toestemmingen huidig() const override {
        ++gelezen;
        return nu;
    }
    bool vraagMicrofoon() override {
        ++microfoonGevraagd;
        return microfoonAntwoord;
    }
    static Toestemmingen alles() {
        return {Toestemmingen::Stand::toegestaan, Toestemmingen::Stand::toegestaan, true};
    }
};

// Chooses its route like the real monitor, from the permissions alone; records every call.
class NepMonitor : public SneltoetsMonitor {
  public:
    explicit NepMonitor(HoudToets toets) : houdToets(toets) {}
    void pasAan(bool invoermonitoring, bool toegankelijkheid) override;
    void zetHoudtoets(HoudToets toets) override {
        noteer("zetHoudtoets");
        houdToets = toets;
    }
    bool registreerWissel(const std::optional<Toetscombinatie>& combinatie) override;
    void verwijderWissel() override { noteer("verwijderWissel"); }
    void stop() override {
        noteer("stop");
        mechanisme_ = Mechanisme::geen;
    }
    Mechanisme mechanisme() const override { return mechanisme_; }
    std::string bureaubladToets() const override {
        return mechanisme_ == Mechanisme::portaal ? gebondenToets : std::string();
    }
    Bereik bereik() const override { return bereikNu; }

    // The desktop withdraws its global shortcuts, as a portal may at any time.
    void trekSneltoetsenIn();

    HoudToets houdToets;
    bool wisselBezet = false;           // the system refuses every hot key
    bool bureaubladSneltoetsen = false; // a Wayland desktop's global shortcuts, taken before X11
    std::string gebondenToets;          // the key the desktop bound there, as it names it
    Bereik bereikNu = Bereik::overal;   // where the route sees the hold key
    std::vector<std::string> aanroepen;
    std::function<void(const std::string&)> bijAanroep; // sees each call as it happens

  private:
    void noteer(const std::string& aanroep) {
        aanroepen.push_back(aanroep);
        if (bijAanroep) bijAanroep(aanroep);
    }
    bool invoermonitoring_ = false;
    bool toegankelijkheid_ = false;
    Mechanisme mechanisme_ = Mechanisme::geen;
};

// What the test scripts for one recorder and what it saw; shared, since the controller owns the recorder.
struct NepOpnemerStaat {
    // Script.
    bool bluetooth = false;
    int startFouten = 0; // this many next starts fail
    bool ruisKan = true; // noise suppression engages when asked for
    bool beginFaalt = false;
    bool onvolledigeInstallatie = false; // begin() finds a helper program missing
    bool schrijfFout = false;            // rondAf reports a write error
    double duur = 1.0;                   // seconds recorded so far
    std::size_t bestandGrootte = 1000;   // bytes written into the file by begin()
    bool loopt = false;
    std::optional<FormaatBesluit> herstart = FormaatBesluit::ongewijzigd; // none: the restart fails
    std::filesystem::path map;                                            // where begin() makes the file

    // Seen.
    std::vector<std::string> aanroepen;
    std::vector<bool> starts; // the noise-suppression argument of each start
    bool gevraagd = false;
    bool overgeslagenBluetooth = false;
    bool ruisActief = false;
    bool bestaat = true; // false once the controller dropped the recorder
    std::optional<std::filesystem::path> bestand;
    std::optional<AudioFormaat> formaat;
    std::function<void()> opWijziging;
    std::function<void()> opSchrijfFout;
};

class NepOpnemer : public Opnemer {
  public:
    explicit NepOpnemer(std::shared_ptr<NepOpnemerStaat> s) : s_(std::move(s)) {}
    ~NepOpnemer() override {
        s_->bestaat = false;
        s_->opWijziging = nullptr;
        s_->opSchrijfFout = nullptr;
    }
    void zetGevraagdeRuisonderdrukking(bool gevraagd, bool overgeslagen) override {
        s_->gevraagd = gevraagd;
        s_->overgeslagenBluetooth = overgeslagen;
    }
    bool invoerIsBluetooth() override { return s_->bluetooth; }
    void start(bool ruisonderdrukking) override;
    void stopEngine() override {
        s_->aanroepen.push_back("stopEngine");
        s_->loopt = false;
    }
    bool ruisonderdrukkingActief() const override { return s_->ruisActief; }
    void begin(std::optional<AudioFormaat> formaat) override;
    Afronding rondAf() override;
    void annuleer() override;
    bool engineLoopt() override { return s_->loopt; }
    double opgenomenDuur() override { return s_->duur; }
    FormaatBesluit herstartNaWijziging() override;
    double niveau() override { return -30; }
    void zetOpConfiguratieWijziging(std::function<void()> blok) override {
        s_->opWijziging = std::move(blok);
    }
    void zetOpSchrijfFout(std::function<void()> blok) override { s_->opSchrijfFout = std::move(blok); }

  private:
    std::shared_ptr<NepOpnemerStaat> s_;
};

class NepOpnemers : public Opnemers {
  public:
    std::vector<Datum> achtergebleven; // recordings an earlier run left, by when each was last written
    // Scripts each new recorder before the controller gets it.
    std::function<void(NepOpnemerStaat&)> instellen;
    std::vector<std::shared_ptr<NepOpnemerStaat>> staten;

    std::vector<Datum> ruimOudeOpnamesOp() override { return std::exchange(achtergebleven, {}); }
    std::unique_ptr<Opnemer> maak() override {
        auto s = std::make_shared<NepOpnemerStaat>();
        if (instellen) instellen(*s);
        staten.push_back(s);
        return std::make_unique<NepOpnemer>(s);
    }
    NepOpnemerStaat& laatste() { return *staten.back(); }
};

// A speech engine that answers what the test says, on the chain's thread.
class NepMotor : public TranscriptieMotor {
  public:
    std::function<std::string(const Opname&, std::stop_token)> antwoord;
    std::optional<AudioFormaat> audioFormaat() const override { return AudioFormaat::m4a; }
    std::string transcribeer(const Opname& opname, const std::vector<std::string>&,
                             std::stop_token stop) const override {
        return antwoord(opname, std::move(stop));
    }
};

class NepIndicator : public OpnameIndicator {
  public:
    int getoond = 0;
    int verborgen = 0;
    void toonOfVerberg(const Regelaar&) override { ++getoond; }
    void verbergPaneel() override { ++verborgen; }
};

class NepBalk : public BalkBeheer {
  public:
    std::vector<std::string> aanroepen;
    std::function<void(const std::string&)> bijAanroep;
    void start(Regelaar&) override { noteer("start"); }
    void stop() override { noteer("stop"); }

  private:
    void noteer(const std::string& aanroep) {
        aanroepen.push_back(aanroep);
        if (bijAanroep) bijAanroep(aanroep);
    }
    bool invoermonitoring_ = false;
    bool toegankelijkheid_ = false;
};

class NepVenster : public InstellingenVenster {
  public:
    std::vector<Regelaar::InstellingenTab> getoond;
    void toon(Regelaar& regelaar) override { getoond.push_back(regelaar.gekozenTab()); }
};

class NepUiterlijk : public Uiterlijk {
  public:
    bool donker = false;
    bool systeemIsDonker() const override { return donker; }
};

// Its passes run on the controller's background thread: read what they left after the pass is done.
class NepSync : public Sync {
  public:
    std::optional<ZegwerkInstellingen> antwoord;
    // When set, answers in place of `antwoord`, from the local record the pass was given.
    std::function<std::optional<ZegwerkInstellingen>(const ZegwerkInstellingen&)> antwoordVoor;
    // When set, each pass waits for it (at most 10 s) before it answers.
    std::shared_future<void> poort;
    int passen = 0;
    std::thread::id draad; // the thread of the last pass
    std::function<void()> handler;
    std::function<void(const std::string&)> bijAanroep;
    std::optional<ZegwerkInstellingen> gelijkTrekken(const ZegwerkInstellingen& lokaal) override {
        ++passen;
        draad = std::this_thread::get_id();
        if (bijAanroep) bijAanroep("gelijkTrekken");
        if (poort.valid()) poort.wait_for(std::chrono::seconds(10));
        return antwoordVoor ? antwoordVoor(lokaal) : antwoord;
    }
    void luister(std::function<void()> h) override {
        handler = std::move(h);
        if (bijAanroep) bijAanroep("luister");
    }
};

class NepDialogen : public Dialogen {
  public:
    bool akkoord = false;
    std::optional<std::string> getypt;
    int gevraagd = 0;
    int naarVoren = 0;                  // requests that found their dialog open
    std::function<void()> tijdensVraag; // runs while the dialog is open, as events of a modal loop do
    bool vraag(const std::string& titel, const std::string&, const std::string&,
               const std::string&) override {
        if (!open_.insert(titel).second) {
            ++naarVoren;
            return false;
        }
        ++gevraagd;
        if (tijdensVraag) tijdensVraag();
        open_.erase(titel);
        return akkoord;
    }
    std::optional<std::string> vraagTekst(const std::string& titel, const std::string&, const std::string&,
                                          const std::string&, const std::string&) override {
        if (!open_.insert(titel).second) {
            ++naarVoren;
            return std::nullopt;
        }
        ++gevraagd;
        if (tijdensVraag) tijdensVraag();
        open_.erase(titel);
        return getypt;
    }

  private:
    std::set<std::string> open_;
};

class NepNotificaties : public Notificaties {
  public:
    std::vector<std::pair<std::string, std::string>> getoond;
    bool doorBureaubladGenomen = false;
    void toon(const std::string& titel, const std::string& tekst) override {
        getoond.emplace_back(titel, tekst);
    }
    bool aangekomen() const override { return doorBureaubladGenomen; }
    // The desktop's answer to a notice: taken.
    void neemAan() {
        if (doorBureaubladGenomen) return;
        doorBureaubladGenomen = true;
        if (opAangekomen) opAangekomen();
    }
};

class NepInlogitem : public Inlogitem {
  public:
    InlogStand huidig = InlogStand::uit;
    std::optional<std::string> hint;
    std::optional<std::string> fout; // returned by a switch, which then changes nothing
    InlogStand stand() const override { return huidig; }
    std::optional<std::string> melding() const override { return hint; }
    std::optional<std::string> zetStartBijInloggen(bool gewenst) override {
        if (fout) return fout;
        huidig = gewenst ? InlogStand::aan : InlogStand::uit;
        return std::nullopt;
    }
};

class NepPlakker : public Plakker {
  public:
    Uitkomst uitkomst = Uitkomst::verstuurd;
    std::vector<std::string> geplakt;
    std::optional<DesktopPlakDoel> doel;
    std::vector<std::string> opKlembord;
    std::optional<DesktopPlakDoel> huidigPlakDoel() override { return doel; }
    void zetOpKlembord(const std::string& tekst) override { opKlembord.push_back(tekst); }
    std::vector<bool> herstel;     // the restore flag of each paste
    std::function<void()> bijPlak; // runs when a paste begins, before the target check
    int routesGezocht = 0;
    void probeerRoutesOpnieuw() override { ++routesGezocht; }
    void plak(std::string tekst, bool herstelKlembord, std::function<bool()> doelKlopt,
              std::function<void(Uitkomst)> klaar) override {
        herstel.push_back(herstelKlembord);
        if (bijPlak) bijPlak();
        if (!doelKlopt()) {
            opKlembord.push_back(std::move(tekst));
            return klaar(Uitkomst::doelGewijzigd);
        }
        (uitkomst == Uitkomst::opKlembord ? opKlembord : geplakt).push_back(std::move(tekst));
        klaar(uitkomst);
    }
};

// A controller's parts over the given ports, with fresh fakes for what the controller owns (indicator,
// bar, window, system log, monitor) and no sync, paster, dialogs or notifications.
Regelaar::Onderdelen nepOnderdelen(Planner& planner, ToestemmingenBron& toestemmingen, Opnemers& opnemers,
                                   Uiterlijk& uiterlijk, std::shared_ptr<StandaardOpslag> standaard);

} // namespace zegwerk::app::nep
