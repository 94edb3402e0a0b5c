// In-memory stand-ins for every port of the controller, for tests and for the pieces of the application
// whose real form has not landed yet. Single-threaded, except VirtueleKlok::opHoofdlus.
#pragma once

#include "Basis/JsonHulp.h"
#include "Regelaar/MacRegelaar.h"
#include "Regelaar/Poorten.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zegwerk::app::nep {

// A scheduler on a virtual clock: time moves only through `verstrijk`.
class VirtueleKlok : public Planner {
public:
    explicit VirtueleKlok(Datum begin = Datum{1.7e12}) : begin_(begin) {}

    std::unique_ptr<Wekker> herhaal(double seconden, std::function<void()> taak) override;
    std::unique_ptr<Wekker> eenmalig(double seconden, std::function<void()> taak) override;
    void opHoofdlus(std::function<void()> taak) override;
    Datum nu() const override { return begin_.plus(tijd_); }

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
    std::vector<std::string> regels;
    bool infoAan() const override { return aan; }
    void info(std::string_view regel) override { regels.emplace_back(regel); }
};

class NepToestemmingen : public ToestemmingenBron {
public:
    Toestemmingen nu;
    mutable int gelezen = 0;
    Toestemmingen huidig() const override {
        ++gelezen;
        return nu;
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

    HoudToets houdToets;
    bool wisselBezet = false; // the system refuses every hot key
    std::vector<std::string> aanroepen;
    std::function<void(const std::string&)> bijAanroep; // sees each call as it happens

private:
    void noteer(const std::string& aanroep) {
        aanroepen.push_back(aanroep);
        if (bijAanroep) bijAanroep(aanroep);
    }
    Mechanisme mechanisme_ = Mechanisme::geen;
};

class NepOpnemers : public Opnemers {
public:
    int achtergebleven = 0;
    int ruimOudeOpnamesOp() override {
        int n = achtergebleven;
        achtergebleven = 0;
        return n;
    }
};

class NepIndicator : public OpnameIndicator {
public:
    int getoond = 0;
    int verborgen = 0;
    void toonOfVerberg(const MacRegelaar&) override { ++getoond; }
    void verbergPaneel() override { ++verborgen; }
};

class NepBalk : public BalkBeheer {
public:
    std::vector<std::string> aanroepen;
    std::function<void(const std::string&)> bijAanroep;
    void start(MacRegelaar&) override { noteer("start"); }
    void stop() override { noteer("stop"); }

private:
    void noteer(const std::string& aanroep) {
        aanroepen.push_back(aanroep);
        if (bijAanroep) bijAanroep(aanroep);
    }
};

class NepVenster : public InstellingenVenster {
public:
    std::vector<MacRegelaar::InstellingenTab> getoond;
    void toon(MacRegelaar& regelaar) override { getoond.push_back(regelaar.gekozenTab()); }
};

class NepUiterlijk : public Uiterlijk {
public:
    bool donker = false;
    bool systeemIsDonker() const override { return donker; }
};

class GeheugenVoorkeuren : public Voorkeuren {
public:
    std::map<std::string, Json, std::less<>> waarden;
    std::optional<Json> lees(std::string_view sleutel) const override;
    void schrijf(std::string_view sleutel, const Json& waarde) override { waarden[std::string(sleutel)] = waarde; }
    void verwijder(std::string_view sleutel) override;
};

// Keeps the settings record as the JSON text a defaults file would hold, so a test can see whether it
// was written.
class GeheugenOpslag : public Opslag {
public:
    std::optional<std::string> instellingenTekst;
    std::optional<CloudToestemming> toestemming;
    std::vector<LogRegel> regels;
    int instellingenGeschreven = 0;

    ZegwerkInstellingen instellingen() const override;
    void schrijf(const ZegwerkInstellingen& instellingen) override;
    std::optional<CloudToestemming> cloudToestemming() const override { return toestemming; }
    void schrijf(const std::optional<CloudToestemming>& t) override { toestemming = t; }
    void log(const LogRegel& regel) override;
    std::vector<LogRegel> logboek() const override { return regels; }
    void wisLogboek() override { regels.clear(); }
};

class NepSync : public Sync {
public:
    std::optional<ZegwerkInstellingen> antwoord;
    int passen = 0;
    std::function<void()> handler;
    std::function<void(const std::string&)> bijAanroep;
    std::optional<ZegwerkInstellingen> gelijkTrekken(const ZegwerkInstellingen&) override {
        ++passen;
        if (bijAanroep) bijAanroep("gelijkTrekken");
        return antwoord;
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
    bool vraag(const std::string&, const std::string&, const std::string&, const std::string&) override {
        ++gevraagd;
        return akkoord;
    }
    std::optional<std::string> vraagTekst(const std::string&, const std::string&, const std::string&,
                                          const std::string&, const std::string&) override {
        ++gevraagd;
        return getypt;
    }
};

class NepNotificaties : public Notificaties {
public:
    std::vector<std::pair<std::string, std::string>> getoond;
    void toon(const std::string& titel, const std::string& tekst) override { getoond.emplace_back(titel, tekst); }
};

class NepPlakker : public Plakker {
public:
    Uitkomst uitkomst = Uitkomst::verstuurd;
    std::vector<std::string> geplakt;
    std::optional<DesktopPlakDoel> doel;
    std::optional<DesktopPlakDoel> huidigPlakDoel() override { return doel; }
    void plak(std::string tekst, bool, std::function<bool()> doelKlopt, std::function<void(Uitkomst)> klaar) override {
        if (!doelKlopt()) return klaar(Uitkomst::doelGewijzigd);
        geplakt.push_back(std::move(tekst));
        klaar(uitkomst);
    }
};

} // namespace zegwerk::app::nep
