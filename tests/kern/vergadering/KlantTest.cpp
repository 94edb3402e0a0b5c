// The meeting client against a stand-in relay on 127.0.0.1: requests as sent, answers and statuses as
// meeting errors, cancellation, and saved answers played back.
#include "kern/diensten/Hulp.h"
#include "kern/netwerk/StandInServer.h"

#include "Basis/JsonHulp.h"
#include "Vergadering/VergaderingKlant.h"
#include "Vergadering/VergaderingVerloop.h"
#include "Verwerking/CurlTransport.h"
#include "Verwerking/ZegwerkKeten.h"
#include "Verwerking/ZegwerkServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

using namespace zegwerk;
using namespace std::chrono_literals;
using test::GeplandAntwoord;
using test::Omleiding;
using test::RuweLuisteraar;
using test::StandInServer;
using G = HerkenningsFout::Geval;

namespace zegwerk {
// Lets a failing comparison print the error's message.
inline void PrintTo(const VergaderingFout& f, std::ostream* os) {
    *os << f.what();
}
} // namespace zegwerk

namespace {

constexpr const char* transcriptiePad = "/v1/vergadering/transcriptie";
constexpr const char* verslagPad = "/v1/vergadering/verslag";
constexpr const char* geldigeTranscriptie =
    R"({"duur":12.5,"segmenten":[{"spreker":"A","start":0,"eind":2,"tekst":"Hallo"}],"taal":"nl"})";

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string leesBestand(const std::string& pad) {
    std::ifstream in(pad, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A client whose relay address leads to `naar`.
struct Opstelling {
    // Shared, so a test can read the requests it passed on after the client has used it.
    std::shared_ptr<Omleiding> transport;
    VergaderingKlant klant;

    // Requests for ZegwerkServer::basisAdres() are redirected to `naar`, and the client sends with
    // a fixed token and the given words.
    explicit Opstelling(const std::string& naar, std::vector<std::string> woorden = {})
        : transport(std::make_shared<Omleiding>(ZegwerkServer::basisAdres(), naar)),
          klant("proef-token", std::move(woorden), transport) {}
};

// Returns the VergaderingFout that f throws. If nothing is thrown it records a failure and returns
// ongeldigAntwoord, so the caller's comparison still has a value. Other exception types propagate.
VergaderingFout foutVan(const std::function<void()>& f) {
    try {
        f();
    } catch (const VergaderingFout& v) {
        return v;
    }
    ADD_FAILURE() << "no meeting error";
    return VergaderingFout::ongeldigAntwoord();
}

HTTPAntwoord antwoordMet(int64_t status) {
    HTTPAntwoord a;
    a.status = status;
    return a;
}

} // namespace

TEST(VergaderingKlant, TranscriptieVerzoekBytePerByte) {
    // The audio holds NUL bytes, a line break and the very boundary text passed below; the length
    // 24 keeps all of it.
    const std::string audio("\x00\x01"
                            "ftyp\r\n--Zegwerk-GRENS\xff",
                            24);
    // The word list mixes case duplicates, inner whitespace, commas and blank entries; the fixture
    // pins how they are sent.
    const HTTPVerzoek v = VergaderingKlant::transcriptieVerzoek(
        audio, {"Jan  de\tVries", "jan de vries", "a,b", " ,, ", "Zegwerk", "zegwerk"}, "proef-token",
        "Zegwerk-GRENS");
    EXPECT_EQ(v.adres, ZegwerkServer::vergaderTranscriptieAdres());
    EXPECT_EQ(v.methode, "POST");
    // Transcription waits up to 900, against 300 for the report request below.
    EXPECT_EQ(v.tijdslimiet, 900);
    EXPECT_EQ(v.kopregels.waarde("Authorization"), "Bearer proef-token");
    EXPECT_EQ(v.kopregels.waarde("Content-Type"), "multipart/form-data; boundary=Zegwerk-GRENS");

    // The bytes as they arrive at the relay.
    RuweLuisteraar relay(RuweLuisteraar::Gedrag::neemOp, geldigeTranscriptie);
    HTTPVerzoek naarRelay = v;
    naarRelay.adres = relay.adres("/v1/vergadering/transcriptie");
    // Curl sends the real bytes to the listener, which records the raw body. EXPECT_TRUE prints
    // only the message on a mismatch, not the binary bodies.
    CurlTransport().verstuur(naarRelay, {});
    EXPECT_TRUE(relay.inhoud() == leesBestand(ZEGWERK_TESTDATA "/vergadering/transcriptie-verzoek.bin"))
        << "multipart body differs from the fixture";

    // With no words the body holds only the file part, with a fixed file name and type.
    const HTTPVerzoek leeg = VergaderingKlant::transcriptieVerzoek("x", {}, "t", "G");
    EXPECT_EQ(leeg.inhoud,
              "--G\r\nContent-Disposition: form-data; name=\"file\"; filename=\"vergadering.m4a\"\r\n"
              "Content-Type: audio/mp4\r\n\r\nx\r\n--G--\r\n");
}

TEST(VergaderingKlant, HonderdTermenEnNieuweGrensPerVerzoek) {
    StandInServer relay;
    relay.zet(transcriptiePad, GeplandAntwoord::json(200, geldigeTranscriptie));
    std::vector<std::string> woorden;
    // Of 150 terms only the first 100 are sent as context_bias parts, in their original order.
    for (int i = 0; i < 150; ++i)
        woorden.push_back("term" + std::to_string(i));
    Opstelling o(relay.adres(), woorden);

    const auto t = o.klant.transcribeer("m4a");
    EXPECT_EQ(t, (VergaderingKlant::Transcriptie{{{"A", 0, 2, "Hallo"}}, 12.5}));
    // A second request is needed so the boundaries of two requests can be compared.
    o.klant.transcribeer("m4a");

    const auto ontvangen = relay.verzoeken();
    ASSERT_EQ(ontvangen.size(), 2u);
    std::vector<std::string> termen;
    for (const auto& d : ontvangen[0].delen)
        if (d.naam == "context_bias") termen.push_back(d.inhoud);
    ASSERT_EQ(termen.size(), 100u);
    EXPECT_EQ(termen.front(), "term0");
    EXPECT_EQ(termen.back(), "term99");
    const auto* audio = ontvangen[0].deel("file");
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->bestandsnaam, "vergadering.m4a");
    EXPECT_EQ(audio->type, "audio/mp4");
    EXPECT_EQ(ontvangen[0].kop("Authorization"), "Bearer proef-token");

    std::set<std::string> grenzen;
    // Each boundary is the prefix plus a 36-character UUID in upper case, and the set of two shows
    // that every request gets its own.
    for (const auto& v : o.transport->verzoeken()) {
        const std::string type = v.kopregels.waarde("Content-Type").value_or("");
        const std::string grens = type.substr(type.find("boundary=") + 9);
        EXPECT_EQ(grens.size(), 8u + 36u);
        EXPECT_TRUE(grens.starts_with("Zegwerk-"));
        EXPECT_TRUE(Uuid::vanTekst(grens.substr(8)).has_value());
        EXPECT_EQ(Uuid::vanTekst(grens.substr(8))->tekst(), grens.substr(8)) << "upper case";
        grenzen.insert(grens);
    }
    EXPECT_EQ(grenzen.size(), 2u);
}

TEST(VergaderingKlant, VerslagVerzoekEnAntwoord) {
    StandInServer relay;
    relay.zet(verslagPad, GeplandAntwoord::json(200, R"({"samenvatting":"Kort.","besluiten":["Ja"],)"
                                                     R"("acties":[{"wat":"Bellen","wie":"spreker_1"}]})"));
    Opstelling o(relay.adres());
    const Verslag v = o.klant.maakVerslag({{"spreker_1", 0, 1.5, "Zullen we \"bellen\"?"}});
    // The action has no third field in the answer, so that member is nullopt.
    EXPECT_EQ(v, (Verslag{"Kort.", {"Ja"}, {{"spreker_1", "Bellen", std::nullopt}}}));

    const auto ontvangen = relay.verzoeken();
    ASSERT_EQ(ontvangen.size(), 1u);
    EXPECT_EQ(ontvangen[0].kop("Content-Type"), "application/json");
    EXPECT_EQ(ontvangen[0].kop("Authorization"), "Bearer proef-token");
    // The body escapes the quotes and writes 0 as a whole number next to 1.5.
    EXPECT_EQ(
        ontvangen[0].inhoud,
        R"({"segmenten":[{"spreker":"spreker_1","start":0,"eind":1.5,"tekst":"Zullen we \"bellen\"?"}]})");
    EXPECT_EQ(o.transport->verzoeken()[0].tijdslimiet, 300);

    // A segment that cannot be written leaves the request without a body.
    EXPECT_TRUE(VergaderingKlant::verslagVerzoek({{"A", std::nan(""), 1, "x"}}, "t").inhoud.empty());
}

TEST(VergaderingKlant, StatussenAlsVergaderingFouten) {
    const auto dienst = [](HerkenningsFout h) { return VergaderingFout::dienst(std::move(h)); };
    struct Geval {
        int status;
        std::string inhoud;
        // A 400 status maps to audioOngeldig only for the "audio" code and otherwise to
        // serverFout(400). A 413 status always means dictaatTeLang. A 503 status maps to
        // aanbiederNietBeschikbaar only with that code. The same code under 500, and any 401 or
        // 302, gives a plain serverFout with that status.
        VergaderingFout verwacht;
    } gevallen[] = {
        {400, R"({"fout":"audio"})", dienst(HerkenningsFout(G::audioOngeldig))},
        {400, R"({"fout":"anders"})", dienst(HerkenningsFout::serverFout(400))},
        {400, "{}", dienst(HerkenningsFout::serverFout(400))},
        {400, "geen json", dienst(HerkenningsFout::serverFout(400))},
        {413, "", dienst(HerkenningsFout(G::dictaatTeLang))},
        {503, R"({"fout":"aanbieder-niet-beschikbaar"})",
         dienst(HerkenningsFout(G::aanbiederNietBeschikbaar))},
        {503, "", dienst(HerkenningsFout::serverFout(503))},
        {401, R"({"fout":"token"})", dienst(HerkenningsFout::serverFout(401))},
        {500, R"({"fout":"audio"})", dienst(HerkenningsFout::serverFout(500))},
        {302, "", dienst(HerkenningsFout::serverFout(302))},
    };
    StandInServer relay;
    Opstelling o(relay.adres());
    for (const auto& g : gevallen) {
        SCOPED_TRACE(std::to_string(g.status) + " " + g.inhoud);
        // Each case replaces the relay's planned answer on the same path, so one client serves the
        // whole table.
        relay.zet(transcriptiePad, GeplandAntwoord::json(g.status, g.inhoud));
        EXPECT_EQ(foutVan([&] { o.klant.transcribeer("m4a"); }), g.verwacht);
    }

    // A limit reads kind and time from the answer at the given time.
    HTTPAntwoord limiet = antwoordMet(429);
    limiet.kopregels.zet("Retry-After", "120");
    const Datum nu = Datum::vanSeconden(1'800'000'000);
    // The static check takes the kind from the body and the time as now plus Retry-After, here 120
    // seconds.
    EXPECT_EQ(foutVan([&] { VergaderingKlant::controleer(R"({"soort":"dag"})", limiet, nu); }),
              dienst(HerkenningsFout::limietBereikt({ZegwerkLimiet::Soort::dag, nu.plus(120)})));
    relay.zet(transcriptiePad, GeplandAntwoord::json(429, R"({"soort":"maand"})"));
    const auto f = foutVan([&] { o.klant.transcribeer("m4a"); });
    ASSERT_TRUE(f.herkenningsFout());
    // Through the network only the kind is checked, because the time follows the real clock.
    EXPECT_EQ(f.herkenningsFout()->geval(), G::limietBereikt);
    EXPECT_EQ(f.herkenningsFout()->limiet()->soort, ZegwerkLimiet::Soort::maand);
}

TEST(VergaderingKlant, OnbruikbareAntwoorden) {
    StandInServer relay;
    Opstelling o(relay.adres());
    // A missing duration, a duration given as a string, an incomplete segment, a non-object and
    // non-JSON each make the answer unusable.
    for (const char* inhoud : {R"({"segmenten":[]})", R"({"duur":"1","segmenten":[]})",
                               R"({"duur":1,"segmenten":[{"spreker":"A"}]})", "[]", "niet json"}) {
        SCOPED_TRACE(inhoud);
        relay.zet(transcriptiePad, GeplandAntwoord::json(200, inhoud));
        EXPECT_EQ(foutVan([&] { o.klant.transcribeer("m4a"); }), VergaderingFout::ongeldigAntwoord());
    }
    // A report answer without actions is unusable too.
    relay.zet(verslagPad, GeplandAntwoord::json(200, R"({"samenvatting":"x","besluiten":[]})"));
    EXPECT_EQ(foutVan([&] { o.klant.maakVerslag({}); }), VergaderingFout::ongeldigAntwoord());
}

TEST(VergaderingKlant, NetwerkFouten) {
    const auto dienst = [](HerkenningsFout h) { return VergaderingFout::dienst(std::move(h)); };
    struct Geval {
        UrlFout::Code code;
        VergaderingFout verwacht;
    } gevallen[] = {
        {UrlFout::Code::timedOut, dienst(HerkenningsFout::timeout(Aanbieder::mistral))},
        {UrlFout::Code::cannotConnectToHost, dienst(HerkenningsFout(G::serverNietBereikbaar))},
        {UrlFout::Code::secureConnectionFailed, dienst(HerkenningsFout(G::serverNietBereikbaar))},
        {UrlFout::Code::notConnectedToInternet, dienst(HerkenningsFout(G::geenNetwerk))},
        {UrlFout::Code::badServerResponse, dienst(HerkenningsFout::ongeldigAntwoord(Aanbieder::mistral))},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(VergaderingKlant::netwerkFout(UrlFout(g.code)), g.verwacht) << naam(g.code);
    // An error that is already a HerkenningsFout is only wrapped, with its case unchanged.
    EXPECT_EQ(VergaderingKlant::netwerkFout(HerkenningsFout(G::geenToestemming)),
              dienst(HerkenningsFout(G::geenToestemming)));

    // A relay that is not there.
    Opstelling o("http://127.0.0.1:" + std::to_string(RuweLuisteraar::geslotenPoort()));
    EXPECT_EQ(foutVan([&] { o.klant.transcribeer("m4a"); }),
              dienst(HerkenningsFout(G::serverNietBereikbaar)));
}

TEST(VergaderingKlant, AfbrekenMiddenInVerzoekBlijftAfbreken) {
    StandInServer relay;
    // The answer is held back for 10 s and the stop comes after 150 ms, so finishing within 5 s
    // shows the wait was interrupted.
    relay.zet(transcriptiePad, GeplandAntwoord::json(200, geldigeTranscriptie).na(10s));
    Opstelling o(relay.adres());
    std::stop_source bron;
    // The jthread joins when the test leaves scope, so it never outlives bron.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(150ms);
        bron.request_stop();
    });
    const auto begin = std::chrono::steady_clock::now();
    try {
        o.klant.transcribeer("m4a", bron.get_token());
        ADD_FAILURE() << "no error";
    } catch (const UrlFout& f) {
        // The cancellation reaches the caller as a UrlFout with code cancelled rather than as a
        // VergaderingFout.
        EXPECT_EQ(f.code(), UrlFout::Code::cancelled);
        EXPECT_TRUE(VergaderingVerloop::isAfgebroken(f));
    } catch (const std::exception& e) {
        ADD_FAILURE() << "cancellation became " << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
}

// Only a cancellation that the caller's stop token asked for stays one; a transport that gives up on its
// own fails like any lost connection.
TEST(VergaderingKlant, AfbrekenZonderStopIsEenNetwerkfout) {
    struct Afbreker : HTTPTransport {
        bool kern = false; // throw the core's cancellation instead of the URL-loading one
        // Fails every call the same way and ignores the stop token.
        HTTPResultaat verstuur(HTTPVerzoek, std::stop_token) override {
            if (kern) throw Geannuleerd();
            throw UrlFout(UrlFout::Code::cancelled);
        }
    };
    auto transport = std::make_shared<Afbreker>();
    VergaderingKlant klant("proef-token", {}, transport);
    std::stop_source gestopt;
    gestopt.request_stop();
    for (bool kern : {false, true}) {
        SCOPED_TRACE(kern ? "Geannuleerd" : "UrlFout");
        transport->kern = kern;
        // Without a stop from the caller, both kinds of cancellation become a geenNetwerk error.
        EXPECT_EQ(foutVan([&] { klant.transcribeer("m4a"); }),
                  VergaderingFout::dienst(HerkenningsFout(G::geenNetwerk)));
        try {
            // With an already stopped token, the same throw is still recognised as a cancellation,
            // whatever its type.
            klant.maakVerslag({}, gestopt.get_token());
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_TRUE(VergaderingVerloop::isAfgebroken(e)) << e.what();
        }
    }
}

// The relay is the only peer here, so its broken answer names it.
TEST(VergaderingKlant, KapotAntwoordNoemtDeServer) {
    // A listener with an empty script gives an answer that breaks off; the expected text shows
    // which peer it names.
    test::RuweLuisteraar leeg(test::RuweLuisteraar::Script{});
    Opstelling o(leeg.adres(""));
    const auto f = foutVan([&] { o.klant.transcribeer("m4a"); });
    ASSERT_TRUE(f.herkenningsFout());
    EXPECT_EQ(f.herkenningsFout()->code(), "ongeldig-antwoord-mistral");
    EXPECT_EQ(f.herkenningsFout()->melding(),
              "Het antwoord van de Zegwerk-server brak af. Probeer het opnieuw.");
}

TEST(VergaderingKlant, BewaardAntwoordAfspelenZonderVerzoek) {
    StandInServer relay;
    relay.zet(transcriptiePad, GeplandAntwoord::json(200, geldigeTranscriptie).metKop("X-Proef", "ja"));
    Opstelling o(relay.adres());

    // The caller sends itself and keeps the answer.
    const HTTPVerzoek v = o.klant.transcriptieVerzoek("m4a");
    const HTTPResultaat r = o.transport->verstuur(v, {});
    const BewaardAntwoord bewaard(r.antwoord, r.inhoud);
    const auto opgeslagen = json::schrijf(bewaard.naarJson());
    ASSERT_EQ(relay.aantal(), 1u);

    const auto terug = BewaardAntwoord::lees(*json::ontleed(opgeslagen));
    EXPECT_EQ(terug, bewaard);
    // controleer checks the saved answer against the request address and returns its body, and
    // transcriptie parses that body without any network.
    EXPECT_EQ(VergaderingKlant::transcriptie(VergaderingKlant::controleer(terug, v.adres)),
              (VergaderingKlant::Transcriptie{{{"A", 0, 2, "Hallo"}}, 12.5}));
    EXPECT_EQ(relay.aantal(), 1u) << "playing back sends nothing";

    // A saved error answer fails as the fresh one would; one that makes no answer is unusable.
    const BewaardAntwoord fout(413, {}, "");
    EXPECT_EQ(foutVan([&] { VergaderingKlant::controleer(fout, v.adres); }),
              VergaderingFout::dienst(HerkenningsFout(G::dictaatTeLang)));
    // A 204 answer passes its body back unchanged, even when it is not JSON.
    EXPECT_EQ(VergaderingKlant::controleer(BewaardAntwoord(204, {}, "leeg?"), v.adres), "leeg?");
    // An empty address cannot become an answer, so even a 200 status is unusable.
    EXPECT_EQ(foutVan([&] { VergaderingKlant::controleer(BewaardAntwoord(200, {}, "{}"), ""); }),
              VergaderingFout::ongeldigAntwoord());
}
