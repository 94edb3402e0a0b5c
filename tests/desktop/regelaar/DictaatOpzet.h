// A controller ready to dictate: every permission granted, consent for the relay through Mistral, a
// focused field, and recorders that write their files into a private temporary folder.
#pragma once

#include "regelaar/Opzet.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace zegwerk::app {

// A focused field of a text application.
inline DesktopPlakDoel veld(uint32_t venster, int32_t pid = 42) {
    return DesktopPlakDoel{pid, std::string("org.example.tekst"), FocusVeld{venster, ":1.5", "/veld"}};
}

class DictaatTest : public RegelaarTest {
  protected:
    std::filesystem::path map;

    void SetUp() override {
        map = std::filesystem::temp_directory_path() / ("zegwerk-regelaartest-" + Uuid::nieuw().tekst());
        std::filesystem::create_directories(map);
        opnemers.instellen = [this](nep::NepOpnemerStaat& s) { s.map = map; };
        toestemmingen.nu = nep::NepToestemmingen::alles();
        opslag.schrijfCloudToestemming(
            CloudToestemming::akkoord(ToestemmingsDoel::mistralViaServer, std::nullopt, klok.nu()));
        plakker.doel = veld(1);
        spraak->antwoord = [](const Opname&, std::stop_token) { return std::string("hallo wereld"); };
    }

    void TearDown() override {
        regelaar.reset();
        std::error_code ec;
        std::filesystem::remove_all(map, ec);
    }

    Regelaar& klaarVoorDictaat() {
        auto& r = maak();
        r.opstarten();
        return r;
    }

    // Lets the main thread run until `klaar` holds (the chain runs on a thread of its own), for twenty
    // seconds at least: enough for a busy machine.
    template <class F> bool wacht(F klaar) {
        for (int i = 0; i < 20000; ++i) {
            klok.voerWachtendeUit();
            if (klaar()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool wachtTotKlaar() {
        return wacht([this] { return regelaar->toestand() == Regelaar::Toestand::klaar; });
    }

    bool bevatRegel(const std::string& begin) const {
        for (const auto& t : logboekTeksten())
            if (t.rfind(begin, 0) == 0) return true;
        return false;
    }
    std::size_t bestandenInMap() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(map), std::filesystem::directory_iterator()));
    }
};

} // namespace zegwerk::app
