/*
 * Tests for ZegwerkServerTransport, which wraps a CurlTransport and turns what comes back from the
 * relay into HerkenningsFout values. The test servers and raw sockets from StandInServer.h play
 * the relay: good answers, error statuses, limit answers, hosts that are closed or silent, slow or
 * broken bodies, and requests cancelled mid-flight. The Relay helper builds a transport whose hook
 * records each error it is handed. That record checks two things: mapped relay statuses reach the
 * hook exactly once, and network-level failures never reach it. post() builds the one request
 * shape that all the tests send.
 */
#include "StandInServer.h"

#include "Verwerking/CurlTransport.h"
#include "Verwerking/ZegwerkServer.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace zegwerk;
using namespace std::chrono_literals;
using G = HerkenningsFout::Geval;
using test::GeplandAntwoord;
using test::RuweLuisteraar;
using test::StandInServer;

namespace {

// Pairs a transport with the log its hook writes to. The hook captures `this`, so the errors land
// in this object's `gehoord`.
struct Relay {
    // Every HerkenningsFout the transport passed to its hook, in order. Tests clear it between
    // cases to count per request.
    std::vector<HerkenningsFout> gehoord;
    ZegwerkServerTransport transport;

    // Defaults to the mistral provider. That is why the time-out tests expect "timeout-mistral".
    explicit Relay(Aanbieder a = Aanbieder::mistral)
        : transport(std::make_shared<CurlTransport>(), a,
                    [this](const HerkenningsFout& f) { gehoord.push_back(f); }) {}

    // The error the transport throws, if any.
    std::optional<HerkenningsFout> fout(HTTPVerzoek v, std::stop_token stop = {}) {
        // Only HerkenningsFout is caught here. Any other exception, such as a UrlFout on
        // cancellation, leaves this helper, so such tests call `transport.verstuur` directly.
        try {
            transport.verstuur(v, stop);
        } catch (const HerkenningsFout& f) {
            return f;
        }
        return std::nullopt;
    }
};

// A transport that fails every request with one code.
struct NepTransport : HTTPTransport {
    explicit NepTransport(UrlFout::Code c) : code(c) {}
    // Throws without ever touching the network. This lets the request helper's mapping of one
    // UrlFout code be tested on its own.
    HTTPResultaat verstuur(HTTPVerzoek, std::stop_token) override { throw UrlFout(code); }
    UrlFout::Code code;
};

// A listener whose queue of connections is full and never taken: the next connection is never made, as
// with a host that does not answer at all.
class GeenVerbinding {
  public:
    // Binds to port 0 and reads the chosen port back. With a backlog of 0, the one extra
    // connection made below is enough to fill the queue.
    GeenVerbinding() {
        luister_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(luister_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(luister_, 0);
        socklen_t l = sizeof a;
        ::getsockname(luister_, reinterpret_cast<sockaddr*>(&a), &l);
        // getsockname gives the ephemeral port the kernel picked, in network byte order.
        poort_ = ntohs(a.sin_port);
        // One connection fills the queue; the kernel drops what comes after it.
        vuller_ = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(vuller_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // Closing the filler connection and the listener frees the port for later tests.
    ~GeenVerbinding() {
        ::close(vuller_);
        ::close(luister_);
    }
    GeenVerbinding(const GeenVerbinding&) = delete;
    GeenVerbinding& operator=(const GeenVerbinding&) = delete;
    std::string adres() const {
        return "http://127.0.0.1:" + std::to_string(poort_) + "/v1/audio/transcriptions";
    }

  private:
    int luister_ = -1, vuller_ = -1;
    int poort_ = 0;
};

// Default time-out 10. Tests that expect a time-out pass 0.4 so that each case ends quickly.
HTTPVerzoek post(std::string adres, double tijdslimiet = 10) {
    HTTPVerzoek v;
    v.methode = "POST";
    v.adres = std::move(adres);
    v.kopregels.zet("Authorization", "Bearer proef-token");
    v.kopregels.zet("Content-Type", "application/json");
    v.inhoud = R"({"model":"mistral-small-2603"})";
    v.tijdslimiet = tijdslimiet;
    return v;
}

} // namespace

// The base address has no trailing slash, so every endpoint is the base plus a path starting with
// "/" and never gets a double slash.
TEST(ZegwerkServer, Adressen) {
    const std::string& basis = ZegwerkServer::basisAdres();
    ASSERT_FALSE(basis.empty());
    EXPECT_NE(basis.back(), '/');
    EXPECT_EQ(ZegwerkServer::transcriptieAdres(), basis + "/v1/audio/transcriptions");
    EXPECT_EQ(ZegwerkServer::opschoonAdres(), basis + "/v1/chat/completions");
    EXPECT_EQ(ZegwerkServer::gegevensAdres(), basis + "/v1/gegevens");
    EXPECT_EQ(ZegwerkServer::vergaderTranscriptieAdres(), basis + "/v1/vergadering/transcriptie");
    EXPECT_EQ(ZegwerkServer::vergaderVerslagAdres(), basis + "/v1/vergadering/verslag");
    // The test pins onbereikbaar() at five entries. Adding or removing one must update this line.
    EXPECT_EQ(ZegwerkServer::onbereikbaar().size(), 5u);
}

// The relay was built for mistral, but the request asks for openai in a lowercase header. The
// server must still see exactly one provider header with the transport's own value.
TEST(ZegwerkServer, AanbiederKopregel) {
    StandInServer server;
    server.zet("/v1/chat/completions", GeplandAntwoord::json(200, R"({"choices":[]})"));
    Relay relay(Aanbieder::mistral);
    HTTPVerzoek v = post(server.adres("/v1/chat/completions"));
    v.kopregels.zet("x-zegwerk-aanbieder", "openai");
    const auto r = relay.transport.verstuur(v, {});
    EXPECT_EQ(r.antwoord.status, 200);
    EXPECT_EQ(r.inhoud, R"({"choices":[]})");

    // A second transport built for openAI shows that the header follows the provider the transport
    // was constructed with.
    Relay openai(Aanbieder::openAI);
    openai.transport.verstuur(post(server.adres("/v1/chat/completions")), {});

    const auto ontvangen = server.verzoeken();
    ASSERT_EQ(ontvangen.size(), 2u);
    // A count of 1 shows the transport replaced the caller's header rather than adding a second
    // one next to it.
    EXPECT_EQ(ontvangen[0].aantalKoppen("X-Zegwerk-Aanbieder"), 1u);
    EXPECT_EQ(ontvangen[0].kop("X-Zegwerk-Aanbieder"), "mistral");
    EXPECT_EQ(ontvangen[1].kop("X-Zegwerk-Aanbieder"), "openai");
    EXPECT_EQ(ontvangen[0].inhoud, v.inhoud);
    EXPECT_TRUE(ontvangen[0].kop("Authorization") == "Bearer proef-token");
    // The caller's own request is left as it was.
    EXPECT_EQ(v.kopregels.waarde("X-Zegwerk-Aanbieder"), "openai");
    // A 200 answer is no error, so the hook stays silent.
    EXPECT_TRUE(relay.gehoord.empty());
}

// Each row is a relay status and body with the error they must map to. The 400 cases show that
// "audio" is matched exactly: "Audio", an empty body and a non-string value all fall back to
// serverFout. The 503 and 504 rows show that the "aanbieder-niet-beschikbaar" body only counts on
// 503.
TEST(ZegwerkServer, Statustabel) {
    struct Geval {
        int status;
        std::string inhoud;
        HerkenningsFout verwacht;
    } gevallen[] = {
        {400, R"({"fout":"audio"})", HerkenningsFout(G::audioOngeldig)},
        {400, R"({"fout":"Audio"})", HerkenningsFout::serverFout(400)},
        {400, "", HerkenningsFout::serverFout(400)},
        {400, R"({"fout":5})", HerkenningsFout::serverFout(400)},
        {401, R"({"fout":"token"})", HerkenningsFout::toegangGeweigerd(401)},
        {403, "", HerkenningsFout::toegangGeweigerd(403)},
        {402, "", HerkenningsFout::serverFout(402)},
        {404, "", HerkenningsFout::serverFout(404)},
        {413, R"({"fout":"wat dan ook"})", HerkenningsFout(G::dictaatTeLang)},
        {413, "<html>te groot</html>", HerkenningsFout(G::dictaatTeLang)},
        {429, R"({"soort":"dag"})",
         HerkenningsFout::limietBereikt({ZegwerkLimiet::Soort::dag, std::nullopt})},
        {429, "", HerkenningsFout::limietBereikt({ZegwerkLimiet::Soort::dienst, std::nullopt})},
        {500, "", HerkenningsFout::serverFout(500)},
        {502, "<html>bad gateway</html>", HerkenningsFout::serverFout(502)},
        {503, R"({"fout":"aanbieder-niet-beschikbaar"})", HerkenningsFout(G::aanbiederNietBeschikbaar)},
        {503, "<html>onderhoud</html>", HerkenningsFout::serverFout(503)},
        {504, R"({"fout":"aanbieder-niet-beschikbaar"})", HerkenningsFout::serverFout(504)},
        {304, "", HerkenningsFout::serverFout(304)},
    };
    // One server and one relay serve every row. zet replaces the path's script each turn, and the
    // hook log is cleared each turn.
    StandInServer server;
    Relay relay;
    for (const auto& g : gevallen) {
        // A 304 uses an empty content type. With both body and type empty, StandInServer sets no
        // content, so the answer goes out without a body.
        server.zet("/v1/audio/transcriptions", g.status == 304 ? GeplandAntwoord::tekst(304, "", "")
                                                               : GeplandAntwoord::json(g.status, g.inhoud));
        relay.gehoord.clear();
        const auto fout = relay.fout(post(server.adres("/v1/audio/transcriptions")));
        EXPECT_EQ(fout, g.verwacht) << g.status << " " << g.inhoud;
        // Every mapped error reaches the hook once, before it is thrown.
        ASSERT_EQ(relay.gehoord.size(), 1u) << g.status;
        EXPECT_EQ(relay.gehoord[0], g.verwacht);
    }
}

TEST(ZegwerkServer, Limietantwoorden) {
    StandInServer server;
    Relay relay;
    // Taken before any request, so the Retry-After delay measured from it is at least the full
    // 3600 seconds.
    const auto voor = Datum::nu();
    // A month ahead: within the year that a date is shown for.
    const std::string weer = test::internetDatum(voor.plus(30 * 86400.0));
    server.zet("/a", GeplandAntwoord::json(429, R"({"soort":"maand","weer_mogelijk":")" + weer + "\"}")
                         .metKop("Retry-After", "60"));
    server.zet("/b", GeplandAntwoord::tekst(429, "").metKop("Retry-After", "3600"));
    server.zet("/c", GeplandAntwoord::tekst(429, "Too Many Requests"));

    auto a = relay.fout(post(server.adres("/a")));
    ASSERT_TRUE(a && a->limiet());
    // Case /a sends both a date in the body and Retry-After 60. The expected limit carries the
    // body's date, so the body wins over the header.
    EXPECT_EQ(*a->limiet(), (ZegwerkLimiet{ZegwerkLimiet::Soort::maand, limiet::leesInternetDatum(weer)}));
    EXPECT_EQ(a->code(), "limiet-maand");

    auto b = relay.fout(post(server.adres("/b")));
    // Case /b has no body, only Retry-After 3600. The limit becomes kind "dienst", with a moment
    // derived from the header.
    ASSERT_TRUE(b && b->limiet() && b->limiet()->weerMogelijk);
    EXPECT_EQ(b->limiet()->soort, ZegwerkLimiet::Soort::dienst);
    const double over = b->limiet()->weerMogelijk->secondenSinds(voor);
    EXPECT_GE(over, 3600.0);
    // The 60-second upper margin leaves room for the time between `voor` and the answer arriving.
    EXPECT_LT(over, 3660.0);

    auto c = relay.fout(post(server.adres("/c")));
    // No header and no JSON still gives a "dienst" limit, but without a moment.
    EXPECT_EQ(c, HerkenningsFout::limietBereikt({ZegwerkLimiet::Soort::dienst, std::nullopt}));
}

TEST(ZegwerkServer, OnbereikbaarEnVerbroken) {
    Relay relay;
    // Nothing listens: the relay cannot be reached, and the hook hears nothing of it.
    EXPECT_EQ(relay.fout(post("http://127.0.0.1:" + std::to_string(RuweLuisteraar::geslotenPoort()) +
                              "/v1/audio/transcriptions")),
              HerkenningsFout(G::serverNietBereikbaar));

    // A host that never takes the connection runs into the time-out before it has the request.
    {
        // The queue is full, so the connection is never accepted. The 0.4 time-out below ends the
        // attempt quickly.
        GeenVerbinding dicht;
        const auto fout = relay.fout(post(dicht.adres(), 0.4));
        EXPECT_EQ(fout, HerkenningsFout(G::serverNietBereikbaar));
        EXPECT_EQ(fout->melding(), "De Zegwerk-server is niet bereikbaar. Probeer het opnieuw.");
    }
    // Neither unreachable case is a relay status, so the hook heard nothing.
    EXPECT_TRUE(relay.gehoord.empty());

    // No network at all passes unchanged and becomes "no network" in the request helper.
    NepTransport offline(UrlFout::Code::notConnectedToInternet);
    // `offline` lives on the stack, so the shared_ptr gets a deleter that does nothing. The
    // transport must not outlive it.
    ZegwerkServerTransport zonderNet(std::shared_ptr<HTTPTransport>(&offline, [](HTTPTransport*) {}),
                                     Aanbieder::mistral);
    try {
        HerkenningsFout::verstuur(post("http://127.0.0.1:1/x"), zonderNet, Aanbieder::mistral);
        ADD_FAILURE();
    } catch (const HerkenningsFout& f) {
        EXPECT_EQ(f, HerkenningsFout(G::geenNetwerk));
    }
}

// A relay that has the request and then keeps its answer waiting was reached: it answered too slowly,
// whether it says nothing, answers late, drips or stalls halfway. Each ends within the time-out.
TEST(ZegwerkServer, TeTraagAntwoordNoemtDeServer) {
    // The header promises a 30-byte body. The dripping script sends 87 bytes at 100 ms each, about
    // 8.7 s in all, and its body has only 16 bytes. So a time-out counted over the whole answer,
    // not per byte, is what stops it.
    const std::string kop = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 30\r\n\r\n";
    RuweLuisteraar stil(RuweLuisteraar::Gedrag::nooitAntwoord);
    RuweLuisteraar druppel(RuweLuisteraar::Script{kop + "{\"text\":\"hallo\"}", 100ms});
    // `blijftStil` keeps the connection open after the partial body, so only the client's time-out
    // can end the request.
    RuweLuisteraar halverwege(RuweLuisteraar::Script{kop + "{\"text\":", 0ms, "", false, true});
    RuweLuisteraar alleenKop(RuweLuisteraar::Script{kop, 0ms, "", false, true});
    StandInServer server;
    // A 5-second delay against a 0.4-second limit. The server's destructor wakes the waiting
    // handler, so teardown does not sit out the delay.
    server.zet("/traag", GeplandAntwoord::json(200, "{}").na(5s));

    const std::vector<std::pair<const char*, std::string>> gevallen{
        {"zwijgt", stil.adres("/v1/audio/transcriptions")},
        {"laat", server.adres("/traag")},
        {"druppelt", druppel.adres("/v1/audio/transcriptions")},
        {"blijft halverwege staan", halverwege.adres("/v1/audio/transcriptions")},
        {"stuurt alleen de kop", alleenKop.adres("/v1/audio/transcriptions")},
    };
    Relay relay;
    for (const auto& [naam, adres] : gevallen) {
        SCOPED_TRACE(naam);
        const auto begin = std::chrono::steady_clock::now();
        const auto fout = relay.fout(post(adres, 0.4));
        // 3 seconds leaves generous slack over 0.4. Any case that waited for the server instead of
        // timing out would pass it.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 3.0);
        ASSERT_TRUE(fout);
        EXPECT_EQ(*fout, HerkenningsFout::timeout(Aanbieder::mistral));
        EXPECT_EQ(fout->code(), "timeout-mistral");
        EXPECT_EQ(fout->melding(), "De Zegwerk-server antwoordde te traag. Probeer het opnieuw.");
        EXPECT_TRUE(fout->isNetwerkFout());
    }
    EXPECT_TRUE(relay.gehoord.empty());
}

// The relay answered, but brokenly or too much: the message names the Zegwerk server and the code stays
// the provider's invalid answer.
TEST(ZegwerkServer, KapotOfTeGrootAntwoordNoemtDeServer) {
    Relay relay;
    StandInServer server;
    // 20000 bytes with `breekAfHalverwege`: the server sends 10000 and then drops the connection.
    GeplandAntwoord half = GeplandAntwoord::json(200, std::string(20000, 'x'));
    half.breekAfHalverwege = true;
    server.zet("/half", half);
    server.zet("/groot", GeplandAntwoord::json(200, std::string(2000, 'x')));
    // An empty script reads the request and closes without a byte, which is an empty reply.
    RuweLuisteraar leeg(RuweLuisteraar::Script{});

    struct Geval {
        const char* naam;
        HTTPVerzoek verzoek;
        const char* melding;
    } gevallen[] = {
        {"afgebroken", post(server.adres("/half")),
         "Het antwoord van de Zegwerk-server brak af. Probeer het opnieuw."},
        {"leeg", post(leeg.adres()), "Het antwoord van de Zegwerk-server brak af. Probeer het opnieuw."},
        {"te groot", post(server.adres("/groot")),
         "Onverwacht antwoord van de Zegwerk-server. Probeer het opnieuw."},
    };
    // With a limit of 1000, the 2000-byte answer from /groot is too large.
    gevallen[2].verzoek.maximumInhoud = 1000;
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        try {
            HerkenningsFout::verstuur(g.verzoek, relay.transport, Aanbieder::mistral);
            ADD_FAILURE();
        } catch (const HerkenningsFout& f) {
            EXPECT_EQ(f.code(), "ongeldig-antwoord-mistral");
            EXPECT_TRUE(f.vanServer());
            EXPECT_EQ(f.melding(), g.melding);
        }
    }
    EXPECT_TRUE(relay.gehoord.empty()); // the hook hears of the relay's statuses only
}

TEST(ZegwerkServer, AfgebrokenDoorStop) {
    StandInServer server;
    // The 10-second delay and the 30-second time-out mean only the stop token can end the request
    // within the 5 seconds checked below.
    server.zet("/traag", GeplandAntwoord::json(200, "{}").na(10s));
    Relay relay;
    std::stop_source bron;
    std::thread stopper([&] {
        // aantal() counts a request once the handler has recorded it. So the stop comes while the
        // transport waits for the answer, not before it has sent anything.
        while (server.aantal() == 0)
            std::this_thread::sleep_for(5ms);
        bron.request_stop();
    });
    const auto begin = std::chrono::steady_clock::now();
    try {
        relay.transport.verstuur(post(server.adres("/traag"), 30), bron.get_token());
        ADD_FAILURE();
    } catch (const UrlFout& f) {
        // Cancellation comes out as UrlFout::cancelled, not as a HerkenningsFout, so Relay::fout
        // could not be used here.
        EXPECT_EQ(f.code(), UrlFout::Code::cancelled);
    }
    stopper.join();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 5.0);
    EXPECT_TRUE(relay.gehoord.empty());
}

// The hook throws. The caller must still get the mapped HerkenningsFout, not the hook's
// runtime_error, and the hook must run exactly once.
TEST(ZegwerkServer, HaakVeranderNietsAanDeFout) {
    StandInServer server;
    server.zet("/x", GeplandAntwoord::json(413, "{}"));
    int geroepen = 0;
    ZegwerkServerTransport t(std::make_shared<CurlTransport>(), Aanbieder::openAI,
                             [&](const HerkenningsFout&) {
                                 ++geroepen;
                                 throw std::runtime_error("haak faalt");
                             });
    try {
        t.verstuur(post(server.adres("/x")), {});
        ADD_FAILURE();
    } catch (const HerkenningsFout& f) {
        EXPECT_EQ(f, HerkenningsFout(G::dictaatTeLang));
    }
    EXPECT_EQ(geroepen, 1);

    // Without a hook the error is thrown all the same.
    ZegwerkServerTransport zonder(std::make_shared<CurlTransport>(), Aanbieder::openAI);
    // A transport built without a hook still maps and throws the 413.
    EXPECT_THROW(zonder.verstuur(post(server.adres("/x")), {}), HerkenningsFout);
}
