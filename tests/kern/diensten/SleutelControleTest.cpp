#include "Hulp.h"
#include "kern/netwerk/StandInServer.h"

#include "Opslag/Sleutelkluis.h"
#include "Verwerking/Aanbieders.h"
#include "Verwerking/SleutelControle.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using test::GeplandAntwoord;
using test::NepTransport;
using test::Omleiding;
using test::RuweLuisteraar;
using test::StandInServer;

namespace {

// Redirects only addresses that start with the given provider's base address, so a request sent to
// the other provider fails the test.
Omleiding naar(Aanbieder a, int poort, std::optional<double> tijdslimiet = std::nullopt) {
    return Omleiding(std::string(aanbieder::basisAdres(a)), "http://127.0.0.1:" + std::to_string(poort),
                     tijdslimiet);
}

} // namespace

// For every provider the request is an HTTPS GET on its own "/v1/models" with a 15-second limit
// and no body. The key goes into the header untrimmed, so " sk-proef " yields two spaces after
// "Bearer".
TEST(SleutelControle, Verzoek) {
    for (Aanbieder a : alleAanbieders) {
        const HTTPVerzoek v = SleutelControle::verzoek(a, " sk-proef ");
        EXPECT_EQ(v.methode, "GET");
        EXPECT_EQ(v.adres, std::string(aanbieder::basisAdres(a)) + "/v1/models");
        EXPECT_TRUE(v.adres.starts_with("https://")) << v.adres;
        EXPECT_EQ(v.tijdslimiet, 15);
        // The key goes out exactly as stored.
        const std::vector<std::pair<std::string, std::string>> koppen{{"Authorization", "Bearer  sk-proef "}};
        EXPECT_EQ(v.kopregels.alle(), koppen);
        EXPECT_TRUE(v.inhoud.empty());
    }
    EXPECT_NE(SleutelControle::verzoek(Aanbieder::openAI, "k").adres,
              SleutelControle::verzoek(Aanbieder::mistral, "k").adres);
}

// The store holds only a Mistral key, so the OpenAI check stops at the missing key; the zero count
// on NepTransport shows no request was made.
TEST(SleutelControle, ZonderSleutelGaatErNietsWeg) {
    GeheugenSleutelkluis kluis({{Aanbieder::mistral, "sk-mistral"}}, "toegang");
    NepTransport nep;
    EXPECT_EQ(SleutelControle::controleer(Aanbieder::openAI, kluis, nep),
              "Geen OpenAI-sleutel. Vul hem in bij Instellingen in de Zegwerk-app.");
    EXPECT_EQ(nep.aantal, 0);
}

// Any 2xx status means the key works, even with a non-JSON body. 401 and 403 mean refused, and 429
// means limit or credit used up. Other statuses report the code. Each message names the provider.
TEST(SleutelControle, NaarDeStandInServer) {
    StandInServer server;
    GeheugenSleutelkluis kluis(
        {{Aanbieder::openAI, "sk-openai-proef"}, {Aanbieder::mistral, "sk-mistral-proef"}});
    struct Geval {
        Aanbieder aanbieder;
        int status;
        std::string inhoud, verwacht;
    };
    const std::vector<Geval> gevallen{
        {Aanbieder::openAI, 200, "", "Sleutel werkt."},
        {Aanbieder::mistral, 200, R"({"data":[{"id":"voxtral-mini-2602"}]})", "Sleutel werkt."},
        {Aanbieder::openAI, 204, "", "Sleutel werkt."},
        {Aanbieder::openAI, 200, "geen json", "Sleutel werkt."},
        {Aanbieder::openAI, 401, R"({"error":"invalid_api_key"})", "OpenAI weigert de sleutel (fout 401)."},
        {Aanbieder::mistral, 403, "", "Mistral weigert de sleutel (fout 403)."},
        {Aanbieder::mistral, 429, "", "Mistral: limiet of tegoed op (fout 429)."},
        {Aanbieder::openAI, 500, "", "OpenAI gaf een fout (code 500)."},
        {Aanbieder::mistral, 404, "", "Mistral gaf een fout (code 404)."},
    };
    for (const auto& g : gevallen) {
        server.zet("/v1/models", GeplandAntwoord::json(g.status, g.inhoud));
        Omleiding transport = naar(g.aanbieder, server.poort());
        EXPECT_EQ(SleutelControle::controleer(g.aanbieder, kluis, transport), g.verwacht) << g.status;
    }

    const auto ontvangen = server.verzoeken();
    ASSERT_EQ(ontvangen.size(), gevallen.size());
    for (std::size_t n = 0; n < gevallen.size(); ++n) {
        const auto& r = ontvangen[n];
        EXPECT_EQ(r.methode, "GET");
        EXPECT_EQ(r.pad, "/v1/models");
        EXPECT_EQ(r.kop("Authorization"), gevallen[n].aanbieder == Aanbieder::openAI
                                              ? "Bearer sk-openai-proef"
                                              : "Bearer sk-mistral-proef");
        EXPECT_EQ(r.aantalKoppen("X-Zegwerk-Aanbieder"), 0u);
        EXPECT_EQ(r.aantalKoppen("Content-Type"), 0u);
        EXPECT_TRUE(r.inhoud.empty());
    }
}

// A closed port reads as no internet. A silent listener, given 0.3 seconds, reads as the provider
// not responding. A bad server response reads as a broken answer, and a response that cannot be
// parsed as an unexpected answer.
TEST(SleutelControle, GeenAntwoord) {
    GeheugenSleutelkluis kluis({{Aanbieder::openAI, "sk-proef"}, {Aanbieder::mistral, "sk-proef"}});

    Omleiding gesloten = naar(Aanbieder::mistral, RuweLuisteraar::geslotenPoort());
    EXPECT_EQ(SleutelControle::controleer(Aanbieder::mistral, kluis, gesloten),
              "Geen internet. Probeer het opnieuw.");

    RuweLuisteraar stil(RuweLuisteraar::Gedrag::nooitAntwoord);
    Omleiding zonderAntwoord = naar(Aanbieder::openAI, stil.poort(), 0.3);
    EXPECT_EQ(SleutelControle::controleer(Aanbieder::openAI, kluis, zonderAntwoord),
              "OpenAI reageert niet. Probeer het opnieuw.");

    NepTransport nep;
    nep.antwoord = [](const HTTPVerzoek&) -> HTTPResultaat {
        throw UrlFout(UrlFout::Code::badServerResponse);
    };
    EXPECT_EQ(SleutelControle::controleer(Aanbieder::mistral, kluis, nep),
              "Het antwoord van Mistral brak af. Probeer het opnieuw.");
    nep.antwoord = [](const HTTPVerzoek&) -> HTTPResultaat {
        throw UrlFout(UrlFout::Code::cannotParseResponse);
    };
    EXPECT_EQ(SleutelControle::controleer(Aanbieder::mistral, kluis, nep),
              "Onverwacht antwoord van Mistral.");
}
