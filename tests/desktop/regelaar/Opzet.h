// A controller over in-memory ports on a virtual clock, with the core's shared defaults store over an
// in-memory defaults store.
#pragma once

#include "fakes/Nep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zegwerk::app {

class RegelaarTest : public ::testing::Test {
  protected:
    nep::VirtueleKlok klok;
    nep::NepToestemmingen toestemmingen;
    nep::NepOpnemers opnemers;
    nep::NepUiterlijk uiterlijk;
    nep::NepPlakker plakker;
    nep::NepDialogen dialogen;
    nep::NepNotificaties notificaties;
    // The chain every dictation gets: a scripted engine and no cleaner unless a test sets one.
    std::shared_ptr<nep::NepMotor> spraak = std::make_shared<nep::NepMotor>();
    std::shared_ptr<const Opschoner> opschoner;
    std::function<ZegwerkKeten(const ZegwerkInstellingen&, Sleutelkluis&)> maakKeten =
        [this](const ZegwerkInstellingen& s, Sleutelkluis&) {
            ZegwerkKeten k;
            k.transcriptie = spraak;
            k.opschoner = opschoner;
            k.woorden = s.woorden();
            k.spraakopdrachten = s.spraakopdrachten;
            return k;
        };
    // The key store the controller gets when set, and how long its chain waits for the read-ahead.
    std::shared_ptr<Sleutelkluis> kluis;
    std::optional<std::chrono::milliseconds> voorleesWacht;
    std::shared_ptr<GeheugenStandaardOpslag> standaard = std::make_shared<GeheugenStandaardOpslag>();
    GedeeldeOpslag opslag{standaard};                // the same store the controller uses
    std::shared_ptr<StandaardOpslag> eigenStandaard; // given to the controller instead when set

    // Owned by the controller once it is made; kept here for looking.
    nep::NepMonitor* monitor = nullptr;
    nep::NepIndicator* indicator = nullptr;
    nep::NepBalk* balk = nullptr;
    nep::NepVenster* venster = nullptr;
    nep::NepLog* systeemLog = nullptr;
    nep::NepSync* sync = nullptr;

    bool metSync = false;
    std::unique_ptr<Sync> eigenSync;      // used instead of the fake when set
    std::unique_ptr<SysteemLog> eigenLog; // likewise

    std::unique_ptr<Regelaar> regelaar;

    Regelaar& maak() {
        auto o = nep::nepOnderdelen(klok, toestemmingen, opnemers, uiterlijk,
                                    eigenStandaard ? eigenStandaard : standaard);
        indicator = static_cast<nep::NepIndicator*>(o.indicator.get());
        balk = static_cast<nep::NepBalk*>(o.balk.get());
        venster = static_cast<nep::NepVenster*>(o.venster.get());
        systeemLog = static_cast<nep::NepLog*>(o.logger.get());
        if (eigenLog) {
            o.logger = std::move(eigenLog);
            systeemLog = nullptr;
        }
        o.maakMonitor = [this](HoudToets t) {
            auto m = std::make_unique<nep::NepMonitor>(t);
            monitor = m.get();
            return m;
        };
        o.sync = std::move(eigenSync);
        if (metSync) {
            auto n = std::make_unique<nep::NepSync>();
            sync = n.get();
            o.sync = std::move(n);
        }
        o.plakker = &plakker;
        o.dialogen = &dialogen;
        o.notificaties = &notificaties;
        o.maakKeten = maakKeten;
        if (kluis) o.maakKluis = [k = kluis] { return k; };
        o.voorleesWacht = voorleesWacht;
        regelaar = std::make_unique<Regelaar>(std::move(o));
        return *regelaar;
    }

    // Lets the main thread run until no sync pass runs or waits (a pass runs on a thread of its own).
    void wachtOpSync() {
        for (int i = 0; i < 10000 && regelaar && regelaar->syncBezig(); ++i) {
            klok.voerWachtendeUit();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        klok.voerWachtendeUit();
        ASSERT_FALSE(regelaar && regelaar->syncBezig()) << "de sync-pas wordt niet klaar";
    }

    // The controller made by `maak`, handed over to an owner of its own.
    std::unique_ptr<Regelaar> neem() {
        maak();
        return std::move(regelaar);
    }

    // The bytes stored under a key, as a defaults file holds them.
    std::optional<std::string> bytes(std::string_view sleutel) const {
        auto g = standaard->momentopname().gegevens(sleutel);
        return g ? std::optional(g->bytes) : std::nullopt;
    }
    void zetBureaublad(const std::string& json) { standaard->zet("mac.instellingen", Gegevens{json}); }

    // The stored log book, once the controller's lines are written (they are written behind).
    std::vector<LogRegel> logboek() const {
        if (regelaar) regelaar->wachtOpLogboek();
        return opslag.logboek();
    }
    std::vector<std::string> logboekTeksten() const {
        std::vector<std::string> uit;
        for (const auto& r : logboek())
            uit.push_back(r.tekst);
        return uit;
    }
};

} // namespace zegwerk::app
