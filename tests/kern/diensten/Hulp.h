// Test helpers: a transport that sends a request meant for a fixed host to a stand-in on 127.0.0.1
// instead, and remembers every request as the code under test built it.
#pragma once

#include "Verwerking/CurlTransport.h"
#include "Verwerking/HTTPTransport.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zegwerk::test {

class Omleiding : public HTTPTransport {
  public:
    // Requests whose address starts with `van` go to `naar` with the rest of the address kept; any other
    // address fails the test and the request. `tijdslimiet` replaces the request's own when given, so a
    // silent stand-in can be tried without waiting out the real time-out.
    Omleiding(std::string van, std::string naar, std::optional<double> tijdslimiet = std::nullopt)
        : van_(std::move(van)), naar_(std::move(naar)), tijdslimiet_(tijdslimiet) {}

    HTTPResultaat verstuur(HTTPVerzoek verzoek, std::stop_token stop) override {
        {
            std::lock_guard lock(slot_);
            verzoeken_.push_back(verzoek);
        }
        if (!verzoek.adres.starts_with(van_)) {
            ADD_FAILURE() << "request for an unexpected address: " << verzoek.adres;
            throw UrlFout(UrlFout::Code::cannotFindHost);
        }
        HTTPVerzoek kopie = verzoek;
        kopie.adres = naar_ + verzoek.adres.substr(van_.size());
        if (tijdslimiet_) kopie.tijdslimiet = *tijdslimiet_;
        return echt_.verstuur(kopie, std::move(stop));
    }

    std::vector<HTTPVerzoek> verzoeken() const {
        std::lock_guard lock(slot_);
        return verzoeken_;
    }

  private:
    std::string van_, naar_;
    std::optional<double> tijdslimiet_;
    CurlTransport echt_;
    mutable std::mutex slot_;
    std::vector<HTTPVerzoek> verzoeken_;
};

// A transport that never reaches a network: it counts requests and fails or answers as told.
class NepTransport : public HTTPTransport {
  public:
    std::function<HTTPResultaat(const HTTPVerzoek&)> antwoord = [](const HTTPVerzoek&) -> HTTPResultaat {
        throw UrlFout(UrlFout::Code::notConnectedToInternet);
    };
    int aantal = 0;

    HTTPResultaat verstuur(HTTPVerzoek verzoek, std::stop_token) override {
        ++aantal;
        return antwoord(verzoek);
    }
};

} // namespace zegwerk::test
