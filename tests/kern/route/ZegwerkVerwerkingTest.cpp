/*
 * Tests how a dictation is routed between a service chain and the phone's own recogniser. It
 * covers the route picked before sending, which service failures fall back to the phone and with
 * what reason, and whole verwerk calls with scripted engines that count their calls. A Proef
 * bundles settings, network state and the errors to inject, runs verwerk once, and records either
 * the outcome or the thrown exception. gevalVan and isGeannuleerd then classify that exception.
 * The phone chain and the reason texts are checked at the end.
 */
#include "Telefoon/ZegwerkVerwerking.h"

#include "Verwerking/HerkenningsFout.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace zegwerk;
using G = HerkenningsFout::Geval;

namespace {

// Counts each call and runs the optional side effect, then rethrows the set error or returns its
// fixed text. The side effect runs before the error, so a stop request lands while the engine is
// still busy.
class ScriptMotor : public TranscriptieMotor {
  public:
    explicit ScriptMotor(std::string tekst) : tekst_(std::move(tekst)) {}
    std::exception_ptr fout;
    std::function<void()> tijdens;
    // Mutable because transcribeer is const yet must count its calls.
    mutable int aanroepen = 0;

    std::optional<AudioFormaat> audioFormaat() const override { return AudioFormaat::wav; }
    std::string transcribeer(const Opname&, const std::vector<std::string>&, std::stop_token) const override {
        ++aanroepen;
        if (tijdens) tijdens();
        if (fout) std::rethrow_exception(fout);
        return tekst_;
    }

  private:
    std::string tekst_;
};

// Ignores its input and returns a fixed text; the tests below compare only its identity.
class VasteOpschoner : public Opschoner {
  public:
    std::string schoonOp(const std::string&, const std::vector<std::string>&, Stijl, bool,
                         std::stop_token) const override {
        return "schoon";
    }
};

// Cleaning and voice commands are off so outcomes can be compared with the engines' raw texts,
// leaving routing as the only thing under test.
ZegwerkInstellingen instellingen(Motor m, bool opToestel, bool automatischOffline) {
    auto s = ZegwerkInstellingen::standaard();
    s.motor = m;
    s.opToestel = opToestel;
    s.automatischOffline = automatischOffline;
    s.opschonen = false;
    s.spraakopdrachten = false;
    return s;
}

// A limit error of the given kind with its second field empty.
std::exception_ptr limietFout(ZegwerkLimiet::Soort soort) {
    return std::make_exception_ptr(HerkenningsFout::limietBereikt(ZegwerkLimiet{soort, std::nullopt}));
}
std::exception_ptr fout(G g) {
    return std::make_exception_ptr(HerkenningsFout(g));
}

// One processing with scripted parts, recording what was called.
struct Proef {
    explicit Proef(ZegwerkInstellingen instellingen) : s(std::move(instellingen)) {}

    ZegwerkInstellingen s;
    // Passed to verwerk as the network state. Offline with automatic fallback on, the dictation
    // goes straight to the phone.
    bool online = true;
    // Passed through to verwerk. With it set, a time-out that would otherwise fall back is thrown
    // as it is.
    bool alleenZonderInternet = false;
    std::exception_ptr dienstFout;  // thrown by the chain factory
    std::exception_ptr motorFout;   // thrown by the service's engine
    std::exception_ptr toestelFout; // thrown by the phone's recogniser
    // Makes the service engine request a stop on the run's token while it transcribes, before its
    // error is thrown.
    bool stopTijdensDienst = false;

    // Counts calls to the hook passed to verwerk. The service route calls it twice and the phone
    // route not at all.
    int haakAanroepen = 0;
    int dienstAanroepen = 0;
    int dienstMotorAanroepen = 0;
    int toestelAanroepen = 0;

    // After one voer exactly one of these two is set: the outcome on return, the exception on a
    // throw.
    std::optional<VerwerkUitkomst> uitkomst;
    std::exception_ptr gegooid;

    // Runs verwerk once with fresh engines. The chain factory counts its calls and throws
    // dienstFout if set; otherwise it returns a chain holding only the service engine. The phone
    // engine is passed directly. Exceptions are caught for inspection, and the engines' call
    // counts are copied out before the local engines go out of scope.
    Proef& voer() {
        std::stop_source bron;
        auto dienstMotor = std::make_shared<ScriptMotor>("van de dienst");
        dienstMotor->fout = motorFout;
        if (stopTijdensDienst) dienstMotor->tijdens = [&] { bron.request_stop(); };
        auto toestel = std::make_shared<ScriptMotor>("van het toestel");
        toestel->fout = toestelFout;
        try {
            uitkomst = ZegwerkVerwerking::verwerk(
                Opname{std::nullopt, std::nullopt, AudioMeting(1.0), false}, Stijl::neutraal, s, online,
                [&] {
                    ++dienstAanroepen;
                    if (dienstFout) std::rethrow_exception(dienstFout);
                    ZegwerkKeten k;
                    k.transcriptie = dienstMotor;
                    return k;
                },
                toestel, nullptr, alleenZonderInternet, [&] { ++haakAanroepen; }, bron.get_token());
        } catch (...) {
            gegooid = std::current_exception();
        }
        dienstMotorAanroepen = dienstMotor->aanroepen;
        toestelAanroepen = toestel->aanroepen;
        return *this;
    }
};

// Rethrows the stored exception to read its case. Any other exception type gives nullopt, so a
// comparison with an expected case also fails on a wrong type.
std::optional<G> gevalVan(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const HerkenningsFout& f) {
        return f.geval();
    } catch (...) {
        return std::nullopt;
    }
}

// Cancellation is its own exception type, separate from HerkenningsFout, so it needs its own
// check.
bool isGeannuleerd(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const Geannuleerd&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// The route is picked from settings and network state alone. In both on-device rows the phone is
// chosen with reason gekozen. Off the phone, only being offline with automatic fallback on sends
// work to the phone, with geenInternet. The test engine stays on the service route even offline.
TEST(ZegwerkVerwerking, RouteBeforeSending) {
    struct Geval {
        Motor motor;
        bool opToestel, automatisch, online;
        Verwerkingsroute route;
    };
    // Shorthand for building a phone route with its reason.
    const auto toestel = Verwerkingsroute::opToestel;
    const Geval gevallen[] = {
        {Motor::openAI, true, true, true, toestel(OfflineReden::gekozen)},
        {Motor::test, true, false, false, toestel(OfflineReden::gekozen)},
        {Motor::test, false, true, false, Verwerkingsroute::dienst()},
        {Motor::mistral, false, true, true, Verwerkingsroute::dienst()},
        {Motor::mistral, false, true, false, toestel(OfflineReden::geenInternet)},
        {Motor::mistral, false, false, false, Verwerkingsroute::dienst()},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(OfflineRoutering::route(instellingen(g.motor, g.opToestel, g.automatisch), g.online),
                  g.route)
            << rauw(g.motor) << g.opToestel << g.automatisch << g.online;
}

// offlineReden turns a service failure into a fallback reason, and valTerug must agree with
// whether there is one. Relay day and month limits fall back as fair use even with automatic
// fallback off. Total and service limits do not, nor does a day limit from a direct engine.
// Network failures fall back only with automatic fallback on, off the phone, and not on the test
// engine. Missing keys, foreign exceptions and cancellation do not fall back.
TEST(ZegwerkVerwerking, WhichFailuresFallBack) {
    using Z = ZegwerkLimiet::Soort;
    struct Geval {
        const char* naam;
        Motor motor;
        bool opToestel, automatisch;
        std::exception_ptr fout;
        std::optional<OfflineReden> reden;
    };
    const Geval gevallen[] = {
        {"relay day limit, automatic off", Motor::zegwerk, false, false, limietFout(Z::dag),
         OfflineReden::fairUse},
        {"relay month limit", Motor::zegwerk, false, true, limietFout(Z::maand), OfflineReden::fairUse},
        {"relay total limit", Motor::zegwerk, false, true, limietFout(Z::totaal), std::nullopt},
        {"relay service limit", Motor::zegwerk, false, true, limietFout(Z::dienst), std::nullopt},
        {"day limit from a direct engine", Motor::openAI, false, true, limietFout(Z::dag), std::nullopt},
        {"time-out", Motor::openAI, false, true,
         std::make_exception_ptr(HerkenningsFout::timeout(Aanbieder::mistral)), OfflineReden::netwerkFout},
        {"no network", Motor::mistral, false, true, fout(G::geenNetwerk), OfflineReden::netwerkFout},
        {"relay unreachable", Motor::zegwerk, false, true, fout(G::serverNietBereikbaar),
         OfflineReden::netwerkFout},
        {"no network, automatic off", Motor::mistral, false, false, fout(G::geenNetwerk), std::nullopt},
        {"no network, test engine", Motor::test, false, true, fout(G::geenNetwerk), std::nullopt},
        {"no network, on the phone", Motor::openAI, true, true, fout(G::geenNetwerk), std::nullopt},
        {"missing key", Motor::openAI, false, true,
         std::make_exception_ptr(HerkenningsFout::geenSleutel(Aanbieder::openAI)), std::nullopt},
        {"other error type", Motor::openAI, false, true, std::make_exception_ptr(std::runtime_error("x")),
         std::nullopt},
        {"cancellation", Motor::openAI, false, true, std::make_exception_ptr(Geannuleerd{}), std::nullopt},
    };
    for (const auto& g : gevallen) {
        auto s = instellingen(g.motor, g.opToestel, g.automatisch);
        EXPECT_EQ(OfflineRoutering::offlineReden(g.fout, s), g.reden) << g.naam;
        EXPECT_EQ(OfflineRoutering::valTerug(g.fout, s), g.reden.has_value()) << g.naam;
    }
}

// The phone route, whether chosen or forced by being offline, builds no service chain and calls no
// hook.
TEST(ZegwerkVerwerking, PhoneRouteCallsNoServiceAndNoHook) {
    Proef gekozen{instellingen(Motor::openAI, true, true)};
    gekozen.voer();
    ASSERT_TRUE(gekozen.uitkomst);
    EXPECT_EQ(gekozen.uitkomst->offline, OfflineReden::gekozen);
    EXPECT_EQ(gekozen.uitkomst->resultaat.tekst, "van het toestel");
    EXPECT_EQ(gekozen.haakAanroepen + gekozen.dienstAanroepen, 0);

    Proef offline{instellingen(Motor::mistral, false, true)};
    offline.online = false;
    offline.voer();
    ASSERT_TRUE(offline.uitkomst);
    EXPECT_EQ(offline.uitkomst->offline, OfflineReden::geenInternet);
    EXPECT_EQ(offline.haakAanroepen + offline.dienstAanroepen, 0);

    // The phone's route has no fallback: its error comes back as it is.
    Proef kapot{instellingen(Motor::openAI, true, true)};
    kapot.toestelFout = fout(G::geenSpraakToestemming);
    kapot.voer();
    EXPECT_EQ(gevalVan(kapot.gegooid), G::geenSpraakToestemming);
}

TEST(ZegwerkVerwerking, ServiceRoute) {
    // The test engine needs no network: the service route, offline too.
    Proef test{instellingen(Motor::test, false, true)};
    test.online = false;
    test.voer();
    ASSERT_TRUE(test.uitkomst);
    EXPECT_FALSE(test.uitkomst->offline);
    EXPECT_EQ(test.uitkomst->resultaat.tekst, "van de dienst");
    // Once before the chain is built, once more by the chain before it transcribes.
    EXPECT_EQ(test.haakAanroepen, 2);
    EXPECT_EQ(test.dienstAanroepen, 1);
    EXPECT_EQ(test.toestelAanroepen, 0);
}

// Runs whole verwerk calls, with errors injected into the chain factory, the service engine or the
// phone. Each row expects either the phone's text with a reason or a thrown error. Every row
// builds the chain exactly once, so no row retries the service.
TEST(ZegwerkVerwerking, FallbackMatrix) {
    struct Geval {
        const char* naam;
        Proef proef;
        std::optional<OfflineReden> reden; // the phone did the work for this reason
        std::optional<G> fout;             // else this error was thrown
        bool geannuleerd = false;          // else a cancellation was thrown
    };
    // Every row starts off the phone, so each one reaches the service first.
    auto proef = [](Motor m, bool automatisch) { return Proef{instellingen(m, false, automatisch)}; };
    std::vector<Geval> gevallen;
    {
        auto p = proef(Motor::zegwerk, false);
        p.motorFout = limietFout(ZegwerkLimiet::Soort::dag);
        // The day limit falls back although automatic fallback is off, matching the classification
        // table.
        gevallen.push_back({"relay day limit", p, OfflineReden::fairUse, {}});
    }
    {
        auto p = proef(Motor::zegwerk, true);
        p.motorFout = limietFout(ZegwerkLimiet::Soort::totaal);
        gevallen.push_back({"relay total limit", p, {}, G::limietBereikt});
    }
    {
        auto p = proef(Motor::openAI, true);
        p.motorFout = std::make_exception_ptr(HerkenningsFout::timeout(Aanbieder::openAI));
        gevallen.push_back({"time-out", p, OfflineReden::netwerkFout, {}});
    }
    {
        auto p = proef(Motor::openAI, true);
        p.alleenZonderInternet = true;
        p.motorFout = std::make_exception_ptr(HerkenningsFout::timeout(Aanbieder::openAI));
        // The same time-out that fell back in the previous row is thrown as it is once
        // alleenZonderInternet is set.
        gevallen.push_back({"time-out, only without internet", p, {}, G::timeout});
    }
    {
        auto p = proef(Motor::mistral, false);
        p.online = false;
        p.motorFout = fout(G::geenNetwerk);
        // Offline with automatic fallback off takes the service route, and its network error comes
        // out unchanged.
        gevallen.push_back({"offline, automatic off", p, {}, G::geenNetwerk});
    }
    {
        auto p = proef(Motor::openAI, true);
        p.dienstFout = std::make_exception_ptr(HerkenningsFout::geenSleutel(Aanbieder::openAI));
        gevallen.push_back({"missing key", p, {}, G::geenSleutel});
    }
    {
        auto p = proef(Motor::mistral, true);
        p.dienstFout = fout(G::geenNetwerk);
        // An error from the chain factory is classified like an engine error, so a network error
        // there still falls back.
        gevallen.push_back({"chain factory network error", p, OfflineReden::netwerkFout, {}});
    }
    {
        auto p = proef(Motor::mistral, true);
        p.motorFout = fout(G::serverNietBereikbaar);
        p.toestelFout = fout(G::opToestelNietBeschikbaar);
        // When the fallback fails too, the phone's error is thrown, not the service's.
        gevallen.push_back({"fallback fails too", p, {}, G::opToestelNietBeschikbaar});
    }
    {
        auto p = proef(Motor::mistral, true);
        p.motorFout = std::make_exception_ptr(Geannuleerd{});
        gevallen.push_back({"cancellation error", p, {}, {}, true});
    }
    {
        auto p = proef(Motor::mistral, true);
        p.stopTijdensDienst = true;
        p.motorFout = fout(G::geenNetwerk);
        // A stop requested while the service ran prevents the fallback: the service's error is
        // thrown and the phone is never called.
        gevallen.push_back({"cancelled while the service ran", p, {}, G::geenNetwerk});
    }

    for (auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        auto& p = g.proef.voer();
        EXPECT_EQ(p.dienstAanroepen, 1);
        if (g.reden) {
            ASSERT_TRUE(p.uitkomst);
            EXPECT_EQ(p.uitkomst->offline, g.reden);
            EXPECT_EQ(p.uitkomst->resultaat.tekst, "van het toestel");
            continue;
        }
        ASSERT_TRUE(p.gegooid);
        if (g.geannuleerd) {
            EXPECT_TRUE(isGeannuleerd(p.gegooid));
        } else {
            EXPECT_EQ(gevalVan(p.gegooid), g.fout);
        }
        // Only a fallback that failed itself reached the phone.
        EXPECT_EQ(p.toestelAanroepen, p.toestelFout ? 1 : 0);
    }
}

// The phone chain takes its recogniser, words, replacements and voice-command flag from the
// settings. It keeps the given cleaner only when opschonen is on.
TEST(ZegwerkVerwerking, PhoneChainKeepsItsCleanerOnlyWithCleanUpOn) {
    auto herkenner = std::make_shared<ScriptMotor>("x");
    auto opschoner = std::make_shared<VasteOpschoner>();
    auto s = instellingen(Motor::test, true, true);
    s.zetWoorden({"Zegwerk"});
    s.vervangingen["Zegwerk"] = {"zeg werk"};
    s.spraakopdrachten = true;

    auto uit = zegwerkKeten::opToestel(herkenner, s, opschoner);
    EXPECT_FALSE(uit.opschoner);
    s.opschonen = true;
    auto aan = zegwerkKeten::opToestel(herkenner, s, opschoner);
    // Kept for the test engine too, unlike the service chain.
    EXPECT_EQ(aan.opschoner, opschoner);
    EXPECT_EQ(aan.transcriptie, herkenner);
    EXPECT_EQ(aan.woorden, s.woorden());
    EXPECT_TRUE(tekstMapsGelijk(aan.vervangingen, s.vervangingen));
    EXPECT_TRUE(aan.spraakopdrachten);
    EXPECT_EQ(aan.kortDictaatGrens, 8);
}

// Reason texts are fixed strings, and raw reason names parse case-sensitively.
TEST(ZegwerkVerwerking, ReasonTexts) {
    EXPECT_EQ(offlineReden::omschrijving(OfflineReden::geenInternet), "geen internet bij stop");
    EXPECT_EQ(offlineReden::omschrijving(OfflineReden::fairUse), "Fair use bereikt, op je iPhone herkend");
    EXPECT_EQ(uitRauw<OfflineReden>("fairUse"), OfflineReden::fairUse);
    EXPECT_FALSE(uitRauw<OfflineReden>("FairUse"));
}
