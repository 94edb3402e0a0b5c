// Shared pieces of the engine and cleaner tests: a scripted transport, a redirecting transport that sends
// the services' and the relay's real addresses to a stand-in server, recordings and their fixtures.
#pragma once

#include "kern/netwerk/StandInServer.h"

#include "Verwerking/CurlTransport.h"
#include "Verwerking/HTTPTransport.h"
#include "Verwerking/HerkenningsFout.h"
#include "Verwerking/Opname.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zegwerk::test {

// Answers from a script without any network; keeps every request.
class NepTransport : public HTTPTransport {
  public:
    using Antwoord = std::function<HTTPResultaat(const HTTPVerzoek&)>;

    void zet(Antwoord a) { antwoord_ = std::move(a); }
    void zet(int64_t status, std::string inhoud,
             std::vector<std::pair<std::string, std::string>> koppen = {}) {
        antwoord_ = [=](const HTTPVerzoek&) {
            HTTPResultaat r;
            r.inhoud = inhoud;
            r.antwoord.status = status;
            for (const auto& [n, w] : koppen)
                r.antwoord.kopregels.voegToe(n, w);
            return r;
        };
    }
    void faal(UrlFout::Code code) {
        antwoord_ = [code](const HTTPVerzoek&) -> HTTPResultaat { throw UrlFout(code); };
    }

    HTTPResultaat verstuur(HTTPVerzoek v, std::stop_token) override {
        {
            std::lock_guard lock(slot_);
            verzoeken_.push_back(v);
        }
        if (!antwoord_) throw UrlFout(UrlFout::Code::cannotConnectToHost);
        return antwoord_(v);
    }

    std::vector<HTTPVerzoek> verzoeken() const {
        std::lock_guard lock(slot_);
        return verzoeken_;
    }

  private:
    Antwoord antwoord_;
    mutable std::mutex slot_;
    std::vector<HTTPVerzoek> verzoeken_;
};

// Sends requests for the given real base addresses to stand-in base addresses, path and everything else
// unchanged, over the real transport. A request to any other address fails the test. The time-out is
// capped so that no test waits long; a path a test expects to time out can be capped much shorter, so
// that test stays short while every other request keeps room for a slow, loaded machine. The request as
// built is kept, uncapped.
class OmleidTransport : public HTTPTransport {
  public:
    OmleidTransport(std::vector<std::pair<std::string, std::string>> omleidingen,
                    double maximaleTijdslimiet = 10)
        : omleidingen_(std::move(omleidingen)), maximum_(maximaleTijdslimiet) {}

    HTTPResultaat verstuur(HTTPVerzoek v, std::stop_token stop) override {
        {
            std::lock_guard lock(slot_);
            verzoeken_.push_back(v);
        }
        HTTPVerzoek kopie = v;
        std::optional<std::string> pad;
        for (const auto& [echt, standIn] : omleidingen_) {
            if (kopie.adres.rfind(echt + "/", 0) == 0) {
                pad = kopie.adres.substr(echt.size());
                kopie.adres = standIn + *pad;
                break;
            }
        }
        if (!pad) {
            ADD_FAILURE() << "verzoek naar een onverwacht adres";
            throw UrlFout(UrlFout::Code::cannotFindHost);
        }
        kopie.tijdslimiet = std::min(kopie.tijdslimiet, maximum_);
        {
            std::lock_guard lock(slot_);
            if (auto it = korter_.find(pad->substr(0, pad->find('?'))); it != korter_.end())
                kopie.tijdslimiet = std::min(kopie.tijdslimiet, it->second);
        }
        return onder_.verstuur(kopie, std::move(stop));
    }

    // Requests to this path (without the base address) from now on wait at most this long.
    void begrens(const std::string& pad, double seconden) {
        std::lock_guard lock(slot_);
        korter_[pad] = seconden;
    }

    std::vector<HTTPVerzoek> verzoeken() const {
        std::lock_guard lock(slot_);
        return verzoeken_;
    }

  private:
    std::vector<std::pair<std::string, std::string>> omleidingen_;
    double maximum_;
    CurlTransport onder_;
    mutable std::mutex slot_;
    std::vector<HTTPVerzoek> verzoeken_;
    std::map<std::string, double> korter_;
};

inline std::filesystem::path testdata(const std::string& naam) {
    return std::filesystem::path(ZEGWERK_TESTDATA) / naam;
}

inline std::string leesBestand(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A meter of `seconden` at 16 kHz with every sample at `waarde`.
inline AudioMeting meting(double seconden, float waarde = 0.1f) {
    AudioMeting m(16000);
    m.voegToe(std::vector<float>(static_cast<std::size_t>(seconden * 16000 + 0.5), waarde));
    return m;
}

inline Opname opname(std::optional<std::filesystem::path> bestand, std::optional<AudioFormaat> formaat,
                     double seconden = 1.0) {
    Opname o;
    o.bestand = std::move(bestand);
    o.formaat = formaat;
    o.meting = meting(seconden);
    return o;
}

// The error a call throws, or none.
template <class F> std::optional<HerkenningsFout> foutVan(F&& f) {
    try {
        f();
    } catch (const HerkenningsFout& fout) {
        return fout;
    }
    return std::nullopt;
}

} // namespace zegwerk::test
