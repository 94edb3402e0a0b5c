#include "Hulp.h"
#include "kern/netwerk/StandInServer.h"

#include "Verwerking/HerkenningsFout.h"
#include "Verwerking/ZegwerkGegevens.h"
#include "Verwerking/ZegwerkServer.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using G = HerkenningsFout::Geval;
using test::GeplandAntwoord;
using test::NepTransport;
using test::Omleiding;
using test::RuweLuisteraar;
using test::StandInServer;

namespace {

std::optional<HerkenningsFout> verwijderFout(HTTPTransport& t, std::string_view token = "proef-token") {
    try {
        ZegwerkGegevens::verwijder(token, t);
    } catch (const HerkenningsFout& f) {
        return f;
    }
    return std::nullopt;
}

Omleiding naar(int poort, std::optional<double> tijdslimiet = std::nullopt) {
    return Omleiding(ZegwerkServer::basisAdres(), "http://127.0.0.1:" + std::to_string(poort), tijdslimiet);
}

} // namespace

// A DELETE to the data address with a 15-second limit, the bearer token as its only header and no
// body.
TEST(ZegwerkGegevens, Verzoek) {
    const HTTPVerzoek v = ZegwerkGegevens::verzoek("abc.def");
    EXPECT_EQ(v.methode, "DELETE");
    EXPECT_EQ(v.adres, ZegwerkServer::gegevensAdres());
    EXPECT_EQ(v.tijdslimiet, 15);
    const std::vector<std::pair<std::string, std::string>> koppen{{"Authorization", "Bearer abc.def"}};
    EXPECT_EQ(v.kopregels.alle(), koppen);
    EXPECT_TRUE(v.inhoud.empty());
}

TEST(ZegwerkGegevens, NaarDeStandInServer) {
    StandInServer server;
    server.zet("/v1/gegevens", GeplandAntwoord::tekst(204, "", ""));
    Omleiding transport = naar(server.poort());
    EXPECT_EQ(verwijderFout(transport), std::nullopt);

    const auto ontvangen = server.verzoeken();
    ASSERT_EQ(ontvangen.size(), 1u);
    EXPECT_EQ(ontvangen[0].methode, "DELETE");
    EXPECT_EQ(ontvangen[0].pad, "/v1/gegevens");
    EXPECT_EQ(ontvangen[0].kop("Authorization"), "Bearer proef-token");
    EXPECT_EQ(ontvangen[0].aantalKoppen("Authorization"), 1u);
    EXPECT_EQ(ontvangen[0].aantalKoppen("X-Zegwerk-Aanbieder"), 0u);
    EXPECT_EQ(ontvangen[0].aantalKoppen("Content-Type"), 0u);
    EXPECT_TRUE(ontvangen[0].inhoud.empty());
}

// Only 204 counts as deleted, whatever its body, while 200 and 202 are errors. A 401 passes only
// with the exact JSON object {"fout":"toegang-onbekend"}. Other casing, a number, an array or an
// empty body keep the error, and 403 with the same body is still an error.
TEST(ZegwerkGegevens, AntwoordenVanDeServer) {
    StandInServer server;
    Omleiding transport = naar(server.poort());
    struct Geval {
        int status;
        std::string inhoud;
        std::optional<HerkenningsFout> verwacht;
    };
    const std::vector<Geval> gevallen{
        {204, "", std::nullopt},
        {204, R"({"verwijderd":3})", std::nullopt},
        {200, "", HerkenningsFout::serverFout(200)},
        {202, "", HerkenningsFout::serverFout(202)},
        {401, R"({"fout":"toegang-onbekend"})", std::nullopt},
        {401, R"({"fout":"iets-anders"})", HerkenningsFout::serverFout(401)},
        {401, R"({"fout":"Toegang-onbekend"})", HerkenningsFout::serverFout(401)},
        {401, R"({"fout":5})", HerkenningsFout::serverFout(401)},
        {401, R"(["toegang-onbekend"])", HerkenningsFout::serverFout(401)},
        {401, "", HerkenningsFout::serverFout(401)},
        {403, R"({"fout":"toegang-onbekend"})", HerkenningsFout::serverFout(403)},
        // The relay transport's own readings of these do not apply here.
        {400, R"({"fout":"audio"})", HerkenningsFout::serverFout(400)},
        {413, "", HerkenningsFout::serverFout(413)},
        {503, R"({"fout":"aanbieder-niet-beschikbaar"})", HerkenningsFout::serverFout(503)},
        {500, "<html>", HerkenningsFout::serverFout(500)},
    };
    for (const auto& g : gevallen) {
        server.zet("/v1/gegevens", GeplandAntwoord::json(g.status, g.inhoud));
        EXPECT_EQ(verwijderFout(transport), g.verwacht) << g.status << " " << g.inhoud;
    }
    EXPECT_EQ(server.aantal(), gevallen.size()); // nothing is retried
}

// A 429 becomes limietBereikt. With a Retry-After of 60 and no body, the kind is dienst and the
// retry time is 60 seconds after receipt.
TEST(ZegwerkGegevens, Limiet) {
    StandInServer server;
    Omleiding transport = naar(server.poort());

    server.zet("/v1/gegevens", GeplandAntwoord::tekst(429, "", "").metKop("Retry-After", "60"));
    const Datum voor = Datum::nu();
    const auto fout = verwijderFout(transport);
    const Datum na = Datum::nu();
    ASSERT_TRUE(fout);
    ASSERT_EQ(fout->geval(), G::limietBereikt);
    EXPECT_EQ(fout->limiet()->soort, ZegwerkLimiet::Soort::dienst);
    ASSERT_TRUE(fout->limiet()->weerMogelijk);
    // The retry time is taken when the answer arrives, so it is checked against the window from 60
    // s after the start of the call to 60 s after its end.
    EXPECT_GE(fout->limiet()->weerMogelijk->ms, voor.plus(60).ms);
    EXPECT_LE(fout->limiet()->weerMogelijk->ms, na.plus(60).ms);

    // A JSON body naming the kind sets it to dag, and the error code then reads "limiet-dag".
    server.zet("/v1/gegevens", GeplandAntwoord::json(429, R"({"soort":"dag"})"));
    const auto dag = verwijderFout(transport);
    ASSERT_TRUE(dag && dag->limiet());
    EXPECT_EQ(dag->limiet()->soort, ZegwerkLimiet::Soort::dag);
    EXPECT_EQ(dag->code(), "limiet-dag");
}

// A closed port means the server was not reached. A silent listener, given 0.3 seconds, gives
// timeout instead, because the request did arrive.
TEST(ZegwerkGegevens, ServerNietBereikbaar) {
    Omleiding gesloten = naar(RuweLuisteraar::geslotenPoort());
    EXPECT_EQ(verwijderFout(gesloten), HerkenningsFout(G::serverNietBereikbaar));

    // A relay that has the request and does not answer was reached: it is too slow.
    RuweLuisteraar stil(RuweLuisteraar::Gedrag::nooitAntwoord);
    Omleiding zonderAntwoord = naar(stil.poort(), 0.3);
    const auto traag = verwijderFout(zonderAntwoord);
    ASSERT_TRUE(traag);
    EXPECT_EQ(traag->geval(), G::timeout);
    EXPECT_EQ(traag->melding(), "De Zegwerk-server antwoordde te traag. Probeer het opnieuw.");

    EXPECT_EQ(HerkenningsFout(G::serverNietBereikbaar).melding(),
              "De Zegwerk-server is niet bereikbaar. Probeer het opnieuw.");
    EXPECT_EQ(HerkenningsFout::serverFout(200).melding(), "De Zegwerk-server gaf een fout (code 200).");
}

TEST(ZegwerkGegevens, AndereFoutenBijHetVersturen) {
    // A connection closed without an answer: the relay was reached, so its answer is to blame.
    RuweLuisteraar sluit(RuweLuisteraar::Gedrag::sluitMeteen);
    Omleiding dicht = naar(sluit.poort());
    // A listener that closes without answering gives ongeldigAntwoord; its message names the
    // Zegwerk server.
    const auto verloren = verwijderFout(dicht);
    EXPECT_EQ(verloren, HerkenningsFout::ongeldigAntwoord(Aanbieder::openAI));
    EXPECT_EQ(verloren->melding(), "Het antwoord van de Zegwerk-server brak af. Probeer het opnieuw.");

    using C = UrlFout::Code;
    // A UrlFout thrown by the transport is sorted as follows. Host, connect, DNS, time-out and TLS
    // failures become serverNietBereikbaar. No internet, a lost connection, an untrusted
    // certificate and cancellation become geenNetwerk. A bad server response becomes
    // ongeldigAntwoord.
    const std::vector<std::pair<C, HerkenningsFout>> gevallen{
        {C::cannotFindHost, HerkenningsFout(G::serverNietBereikbaar)},
        {C::cannotConnectToHost, HerkenningsFout(G::serverNietBereikbaar)},
        {C::dnsLookupFailed, HerkenningsFout(G::serverNietBereikbaar)},
        {C::timedOut, HerkenningsFout(G::serverNietBereikbaar)},
        {C::secureConnectionFailed, HerkenningsFout(G::serverNietBereikbaar)},
        {C::notConnectedToInternet, HerkenningsFout(G::geenNetwerk)},
        {C::networkConnectionLost, HerkenningsFout(G::geenNetwerk)},
        {C::serverCertificateUntrusted, HerkenningsFout(G::geenNetwerk)},
        {C::cancelled, HerkenningsFout(G::geenNetwerk)},
        {C::badServerResponse, HerkenningsFout::ongeldigAntwoord(Aanbieder::openAI)},
    };
    for (const auto& [code, verwacht] : gevallen) {
        NepTransport nep;
        nep.antwoord = [c = code](const HTTPVerzoek&) -> HTTPResultaat { throw UrlFout(c); };
        EXPECT_EQ(verwijderFout(nep), verwacht) << naam(code);
    }

    NepTransport nep;
    // A HerkenningsFout thrown by the transport passes through unchanged.
    nep.antwoord = [](const HTTPVerzoek&) -> HTTPResultaat { throw HerkenningsFout(G::dictaatTeLang); };
    EXPECT_EQ(verwijderFout(nep), HerkenningsFout(G::dictaatTeLang));
}
