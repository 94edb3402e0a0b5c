// A dictation from a real m4a file to its final text, through the chain as the settings build it, against a
// stand-in for the speech services and the relay server on 127.0.0.1.
#include "Hulp.h"

#include "Opslag/Sleutelkluis.h"
#include "Verwerking/Aanbieders.h"
#include "Verwerking/ChatOpschoner.h"
#include "Verwerking/KetenBouwer.h"
#include "Verwerking/Opschonen.h"
#include "Verwerking/TranscriptieMotoren.h"
#include "Verwerking/ZegwerkServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

using namespace zegwerk;
using namespace zegwerk::test;
using namespace std::chrono_literals;
using G = HerkenningsFout::Geval;

namespace {

// These are fake secrets; every run checks that the one in use never appears in the captured
// output.
const std::string openAISleutel = "proef-openai-sleutel";
const std::string mistralSleutel = "proef-mistral-sleutel";
const std::string toegang = "proef-toegangstoken";

const std::string gezegd = "ik test zeg werk met Van der Berg in Eindhoven komma echt waar";
// After the spoken replacement and the spoken comma.
const std::string ongepoetst = "ik test Zegwerk met Van der Berg in Eindhoven, echt waar";
const std::string gepoetst = "Ik test Zegwerk met Van der Berg in Eindhoven, echt waar.";
const std::vector<std::string> voorbeelden{"Hoi Jan,\n\nTot morgen!\n\nEva"};

std::string js(const std::string& s) {
    return nlohmann::json(s).dump();
}

// Starts from the defaults and turns every step on: vocabulary, a spoken replacement, a style
// example, strict clean-up and voice commands. serverAanbieder only picks the relay's provider for
// Motor::zegwerk. The direct targets in doelen set it to the other provider, so it must be ignored
// there.
ZegwerkInstellingen instellingen(Motor motor, Aanbieder server = Aanbieder::mistral) {
    ZegwerkInstellingen i = ZegwerkInstellingen::standaard();
    i.motor = motor;
    i.serverAanbieder = server;
    i.zetWoorden({"Zegwerk", "Van der Berg"});
    i.vervangingen["Zegwerk"] = {"zeg werk"};
    i.stijlVoorbeelden = voorbeelden;
    i.opschoonNiveau = Opschoonniveau::strak;
    i.spraakopdrachten = true;
    i.opschonen = true;
    return i;
}

// Holds both provider keys and the relay access token, so any route can be built.
GeheugenSleutelkluis volleKluis() {
    return GeheugenSleutelkluis({{Aanbieder::openAI, openAISleutel}, {Aanbieder::mistral, mistralSleutel}},
                                toegang);
}

GeplandAntwoord transcriptieAntwoord() {
    return GeplandAntwoord::json(200, R"({"text":)" + js(gezegd) + "}");
}

// The 420 ms header becomes the 0.42 s service time, and the fast tier becomes the verwerking
// detail that ElkeMotor checks.
GeplandAntwoord chatAntwoord() {
    return GeplandAntwoord::json(
               200, R"({"id":"c1","choices":[{"index":0,"message":{"role":"assistant","content":)" +
                        js("<transcriptie>\n" + gepoetst + "\n</transcriptie>") +
                        R"(},"finish_reason":"stop"}],"service_tier":"fast"})")
        .metKop("openai-processing-ms", "420");
}

Opname fixture() {
    return opname(testdata("sinus.m4a"), AudioFormaat::m4a, 1.0);
}

// The stand-in and a transport that sends the providers' and the relay's real addresses there.
struct Omgeving {
    StandInServer server;
    std::shared_ptr<OmleidTransport> transport;
    std::vector<HerkenningsFout> gehoord;

    Omgeving()
        : transport(std::make_shared<OmleidTransport>(std::vector<std::pair<std::string, std::string>>{
              {std::string(aanbieder::openAIBasisAdres), server.adres()},
              {std::string(aanbieder::mistralBasisAdres), server.adres()},
              {ZegwerkServer::basisAdres(), server.adres()},
          })) {}

    // Builds the chain through KetenBouwer with an error hook that records each error it is
    // handed. Building throws when the chosen route lacks its secret.
    ZegwerkKeten maak(const ZegwerkInstellingen& i, const Sleutelkluis& kluis) {
        return KetenBouwer::maak(i, kluis, transport,
                                 [this](const HerkenningsFout& f) { gehoord.push_back(f); });
    }
};

struct Doel {
    const char* naam;
    Motor motor;
    Aanbieder server;
    Aanbieder dienst; // who transcribes and cleans
    bool viaRelay;
    std::string geheim;
};

// Fouten takes the entries at index 0 and 3, so their order must stay fixed.
const std::vector<Doel>& doelen() {
    static const std::vector<Doel> d{
        {"OpenAI", Motor::openAI, Aanbieder::mistral, Aanbieder::openAI, false, openAISleutel},
        {"Mistral", Motor::mistral, Aanbieder::openAI, Aanbieder::mistral, false, mistralSleutel},
        {"server met OpenAI", Motor::zegwerk, Aanbieder::openAI, Aanbieder::openAI, true, toegang},
        {"server met Mistral", Motor::zegwerk, Aanbieder::mistral, Aanbieder::mistral, true, toegang},
    };
    return d;
}

// The clean-up body the chain must send: the system prompt for the settings from instellingen, and
// the uncleaned text in tags. 204 fits 2 × (72 + 30), where 72 is the 56 characters of ongepoetst
// times 1.3, rounded down.
std::string verwachteBody(Aanbieder dienst) {
    const std::string systeem = Opschoonprompt::systeemBericht({"Zegwerk", "Van der Berg"}, Stijl::neutraal,
                                                               true, voorbeelden, Opschoonniveau::strak);
    const std::string berichten =
        R"("messages":[{"content":)" + js(systeem) + R"(,"role":"system"},{"content":)" +
        js("<transcriptie>\n" + ongepoetst + "\n</transcriptie>") + R"(,"role":"user"}])";
    if (dienst == Aanbieder::openAI)
        return R"({"max_completion_tokens":204,)" + berichten +
               R"(,"model":"gpt-6-luna","reasoning_effort":"none","service_tier":"fast"})";
    return R"({"max_tokens":204,)" + berichten +
           R"(,"model":"mistral-small-2603","reasoning_effort":"none",)"
           R"("temperature":0.2})";
}

} // namespace

TEST(EindTotEind, ElkeMotor) {
    const std::string audio = leesBestand(testdata("sinus.m4a"));
    ASSERT_GT(audio.size(), 1000u);

    for (const Doel& d : doelen()) {
        SCOPED_TRACE(d.naam);
        Omgeving o;
        o.server.zet("/v1/audio/transcriptions", transcriptieAntwoord());
        o.server.zet("/v1/chat/completions", chatAntwoord());
        const auto kluis = volleKluis();

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const KetenResultaat r =
            o.maak(instellingen(d.motor, d.server), kluis).verwerk(fixture(), Stijl::neutraal);
        const std::string uit =
            testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        // Neither the secret nor any of the dictated text is written anywhere.
        EXPECT_EQ(uit.find(d.geheim), std::string::npos);
        EXPECT_EQ(uit.find("Eindhoven"), std::string::npos);

        EXPECT_EQ(r.tekst, gepoetst);
        EXPECT_EQ(r.ruw, gezegd);
        EXPECT_EQ(r.opschoonProbleem, std::nullopt);
        EXPECT_EQ(r.tijden.opschoonVerwerking, "fast");
        ASSERT_TRUE(r.tijden.opschoonDienstTijd);
        EXPECT_DOUBLE_EQ(*r.tijden.opschoonDienstTijd, 0.42);
        EXPECT_TRUE(o.gehoord.empty());

        const auto ontvangen = o.server.verzoeken();
        ASSERT_EQ(ontvangen.size(), 2u);
        // A relay request carries the provider in exactly one X-Zegwerk-Aanbieder header, and a
        // direct request has none. Both send the route's secret as the bearer.
        const auto provider = [&](const OntvangenVerzoek& v) {
            if (d.viaRelay) {
                EXPECT_EQ(v.aantalKoppen("X-Zegwerk-Aanbieder"), 1u);
                EXPECT_EQ(v.kop("X-Zegwerk-Aanbieder"), std::string(rauw(d.dienst)));
            } else {
                EXPECT_EQ(v.aantalKoppen("X-Zegwerk-Aanbieder"), 0u);
            }
            EXPECT_EQ(v.kop("Authorization"), "Bearer " + d.geheim);
        };

        const OntvangenVerzoek& t = ontvangen[0];
        EXPECT_EQ(t.methode, "POST");
        EXPECT_EQ(t.pad, "/v1/audio/transcriptions");
        provider(t);
        // The multipart fields other than the file are compared in the order sent. OpenAI gets a
        // model and a prompt that lists the vocabulary. Mistral gets one context_bias per term,
        // with the spaces of a multi-word term turned into underscores, then the model.
        EXPECT_TRUE(t.kop("Content-Type").value_or("").starts_with("multipart/form-data; boundary=Zegwerk-"));
        std::vector<std::pair<std::string, std::string>> velden;
        for (const auto& deel : t.delen)
            if (deel.naam != "file") velden.emplace_back(deel.naam, deel.inhoud);
        if (d.dienst == Aanbieder::openAI) {
            EXPECT_EQ(velden,
                      (std::vector<std::pair<std::string, std::string>>{
                          {"model", "gpt-transcribe"},
                          {"prompt", std::string(OpenAITranscriptie::context) +
                                         " Namen en termen die kunnen voorkomen, alleen als ze echt gezegd "
                                         "worden: Zegwerk, Van der Berg."}}));
        } else {
            EXPECT_EQ(velden,
                      (std::vector<std::pair<std::string, std::string>>{{"context_bias", "Zegwerk"},
                                                                        {"context_bias", "Van_der_Berg"},
                                                                        {"model", "voxtral-mini-2602"}}));
        }
        // The audio goes up byte for byte, under a fixed file name and the mp4 audio type for m4a
        // input.
        const OntvangenVerzoek::Deel* bestand = t.deel("file");
        ASSERT_TRUE(bestand);
        EXPECT_EQ(bestand->bestandsnaam, "dictaat.m4a");
        EXPECT_EQ(bestand->type, "audio/mp4");
        EXPECT_TRUE(bestand->inhoud == audio);

        const OntvangenVerzoek& c = ontvangen[1];
        EXPECT_EQ(c.methode, "POST");
        EXPECT_EQ(c.pad, "/v1/chat/completions");
        provider(c);
        EXPECT_EQ(c.kop("Content-Type"), "application/json");
        EXPECT_EQ(c.inhoud, verwachteBody(d.dienst));

        // The requests as built carry the time-outs of their kind.
        const auto gebouwd = o.transport->verzoeken();
        ASSERT_EQ(gebouwd.size(), 2u);
        EXPECT_EQ(gebouwd[0].tijdslimiet, 30);
        EXPECT_EQ(gebouwd[1].tijdslimiet, 15);
    }
}

// The test engine needs no secret and sends nothing. It reports the length and level of the
// recording, and clean-up is skipped even though the settings turn it on.
TEST(EindTotEind, Testmotor) {
    Omgeving o;
    const GeheugenSleutelkluis leeg;
    Opname opname = fixture();
    opname.meting = meting(1.0, 0.1f);
    const KetenResultaat r = o.maak(instellingen(Motor::test), leeg).verwerk(opname, Stijl::neutraal);
    EXPECT_EQ(r.tekst, "Test: 1,0 s audio ontvangen, niveau -20 dB");
    EXPECT_EQ(r.opschoonProbleem, std::nullopt);
    EXPECT_EQ(r.tijden.opschonen, std::nullopt);
    EXPECT_EQ(o.server.aantal(), 0u);
}

// A missing secret fails when the chain is built, whether clean-up is on or not, so no request is
// sent. A direct engine needs its provider key; the relay needs the access token.
TEST(EindTotEind, OntbrekendGeheim) {
    Omgeving o;
    const GeheugenSleutelkluis leeg;
    for (bool opschonen : {true, false}) {
        auto i = instellingen(Motor::openAI);
        i.opschonen = opschonen;
        EXPECT_EQ(foutVan([&] { o.maak(i, leeg); }), HerkenningsFout::geenSleutel(Aanbieder::openAI));
        i.motor = Motor::mistral;
        EXPECT_EQ(foutVan([&] { o.maak(i, leeg); }), HerkenningsFout::geenSleutel(Aanbieder::mistral));
        i.motor = Motor::zegwerk;
        EXPECT_EQ(foutVan([&] { o.maak(i, leeg); }), HerkenningsFout(G::geenToegang));
    }
    // Only the secret of the chosen engine counts.
    const GeheugenSleutelkluis alleenToegang({}, toegang);
    // The relay route needs only the token, even though the key of its provider is absent.
    EXPECT_NO_THROW(o.maak(instellingen(Motor::zegwerk), alleenToegang));
    EXPECT_EQ(foutVan([&] { o.maak(instellingen(Motor::mistral), alleenToegang); }),
              HerkenningsFout::geenSleutel(Aanbieder::mistral));
    EXPECT_EQ(o.server.aantal(), 0u);
}

// One request per case is made to fail while the other gets its normal answer. A failed
// transcription throws and stops the chain after one request. A failed clean-up is not thrown: the
// chain keeps the uncleaned text, reports the problem's message and still records a clean-up time.
// Relay errors name mistral, the provider of the relay target.
TEST(EindTotEind, Fouten) {
    // A day ahead: within the year that a date is shown for.
    const std::string weer = internetDatum(Datum::nu().plus(86400));
    // The limit body holds the same date string that is parsed back into the expected error, so
    // both carry the same moment.
    const std::string limietBody = R"({"fout":"limiet","soort":"dag","weer_mogelijk":")" + weer + "\"}";
    const HerkenningsFout dagLimiet = HerkenningsFout::limietBereikt(
        ZegwerkLimiet{ZegwerkLimiet::Soort::dag, limiet::leesInternetDatum(weer)});
    // Too late: only once the stand-in goes away, so no slow moment can let the answer beat the time-out.
    GeplandAntwoord traag = transcriptieAntwoord();
    traag.na(1h);
    GeplandAntwoord traagChat = chatAntwoord();
    traagChat.na(1h);
    // These answers break off mid-body; the expected error for them has its second argument set.
    GeplandAntwoord afgebroken = transcriptieAntwoord();
    afgebroken.breekAfHalverwege = true;
    GeplandAntwoord afgebrokenChat = chatAntwoord();
    afgebrokenChat.breekAfHalverwege = true;
    // Builds a clean-up answer without tags, with the extra fields placed inside the choice.
    const auto chatMet = [](const std::string& extra) {
        return GeplandAntwoord::json(200, R"({"choices":[{"message":{"content":)" + js(gepoetst) + "}" +
                                              extra + "}]}");
    };

    const std::string T = "/v1/audio/transcriptions", C = "/v1/chat/completions";
    const Doel& openAI = doelen()[0];
    const Doel& relay = doelen()[3];
    struct Geval {
        const char* naam;
        const Doel& doel;
        std::string pad; // the request that fails; a failing clean-up keeps the uncleaned text
        GeplandAntwoord antwoord;
        HerkenningsFout fout;
        bool haak; // the relay's error hook hears of it
    };
    // In these cases only status errors from the relay reach the error hook. Provider errors,
    // time-outs and unreadable answers do not.
    const std::vector<Geval> gevallen{
        {"401 van de dienst", openAI, T, GeplandAntwoord::json(401, "{}"),
         HerkenningsFout::api(Aanbieder::openAI, 401), false},
        {"429 van de dienst", openAI, T, GeplandAntwoord::json(429, "{}"),
         HerkenningsFout::api(Aanbieder::openAI, 429), false},
        {"500 van de dienst", openAI, T, GeplandAntwoord::json(500, "{}"),
         HerkenningsFout::api(Aanbieder::openAI, 500), false},
        {"time-out bij de dienst", openAI, T, traag, HerkenningsFout::timeout(Aanbieder::openAI), false},
        {"onleesbaar antwoord", openAI, T, GeplandAntwoord::json(200, R"({"tekst":"hallo"})"),
         HerkenningsFout::ongeldigAntwoord(Aanbieder::openAI), false},
        {"afgekapte JSON", openAI, T, GeplandAntwoord::json(200, R"({"text":"ik te)"),
         HerkenningsFout::ongeldigAntwoord(Aanbieder::openAI), false},
        {"verbinding halverwege weg", openAI, T, afgebroken,
         HerkenningsFout::ongeldigAntwoord(Aanbieder::openAI, true), false},
        {"401 van de server", relay, T, GeplandAntwoord::json(401, R"({"fout":"token"})"),
         HerkenningsFout::toegangGeweigerd(401), true},
        {"429 van de server", relay, T, GeplandAntwoord::json(429, limietBody), dagLimiet, true},
        {"500 van de server", relay, T, GeplandAntwoord::json(500, "{}"), HerkenningsFout::serverFout(500),
         true},
        // The relay had the request: too slow, not unreachable; what it sends is its own.
        {"time-out bij de server", relay, T, traag, HerkenningsFout::timeoutVanServer(Aanbieder::mistral),
         false},
        {"onleesbaar antwoord van de server", relay, T,
         GeplandAntwoord::tekst(200, "<html></html>", "text/html"),
         HerkenningsFout::ongeldigAntwoordVanServer(Aanbieder::mistral), false},
        {"tekst geen tekenreeks van de server", relay, T, GeplandAntwoord::json(200, R"({"text":5})"),
         HerkenningsFout::ongeldigAntwoordVanServer(Aanbieder::mistral), false},

        {"opschonen: 401 van de dienst", openAI, C, GeplandAntwoord::json(401, "{}"),
         HerkenningsFout::api(Aanbieder::openAI, 401), false},
        {"opschonen: 429 van de dienst", openAI, C, GeplandAntwoord::json(429, "{}"),
         HerkenningsFout::api(Aanbieder::openAI, 429), false},
        {"opschonen: time-out bij de dienst", openAI, C, traagChat,
         HerkenningsFout::timeout(Aanbieder::openAI), false},
        {"opschonen: afgekapt op de tokengrens", openAI, C, chatMet(R"(,"finish_reason":"length")"),
         HerkenningsFout::ongeldigAntwoord(Aanbieder::openAI), false},
        {"opschonen: 401 van de server", relay, C, GeplandAntwoord::json(403, "{}"),
         HerkenningsFout::toegangGeweigerd(403), true},
        {"opschonen: 429 van de server", relay, C, GeplandAntwoord::json(429, limietBody), dagLimiet, true},
        {"opschonen: 500 van de server", relay, C, GeplandAntwoord::json(500, "{}"),
         HerkenningsFout::serverFout(500), true},
        {"opschonen: time-out bij de server", relay, C, traagChat,
         HerkenningsFout::timeoutVanServer(Aanbieder::mistral), false},
        {"opschonen: onleesbaar antwoord", relay, C, GeplandAntwoord::json(200, R"({"choices":[]})"),
         HerkenningsFout::ongeldigAntwoordVanServer(Aanbieder::mistral), false},
        {"opschonen: afgekapte JSON", relay, C, GeplandAntwoord::json(200, R"({"choices":[{"mess)"),
         HerkenningsFout::ongeldigAntwoordVanServer(Aanbieder::mistral), false},
        {"opschonen: verbinding halverwege weg", relay, C, afgebrokenChat,
         HerkenningsFout::ongeldigAntwoordVanServer(Aanbieder::mistral, true), false},
        {"opschonen: afgekapt op de tokengrens via de server", relay, C,
         chatMet(R"(,"finish_reason":"length")"),
         HerkenningsFout::ongeldigAntwoordVanServer(Aanbieder::mistral), false},
    };

    const auto kluis = volleKluis();
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        Omgeving o;
        // Only the request that is to time out gets a short limit; the others may be slow.
        if (g.antwoord.vertraging.count() > 0) o.transport->begrens(g.pad, 0.5);
        o.server.zet(T, transcriptieAntwoord());
        o.server.zet(C, chatAntwoord());
        // Set after the defaults, this replaces the normal answer on the failing path.
        o.server.zet(g.pad, g.antwoord);
        const ZegwerkKeten keten = o.maak(instellingen(g.doel.motor, g.doel.server), kluis);

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::optional<KetenResultaat> r;
        // foutVan catches what verwerk throws, and r stays empty when it does.
        const auto fout = foutVan([&] { r = keten.verwerk(fixture(), Stijl::neutraal); });
        const std::string uit =
            testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(uit.find(g.doel.geheim), std::string::npos);
        EXPECT_EQ(uit.find("Eindhoven"), std::string::npos);

        if (g.pad == T) {
            EXPECT_EQ(fout, g.fout);
            // Who is named matters as much as the code.
            if (fout) EXPECT_EQ(fout->melding(), g.fout.melding());
            // Transcription failed, so clean-up was never requested.
            EXPECT_EQ(o.server.aantal(), 1u);
        } else {
            ASSERT_EQ(fout, std::nullopt);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->tekst, ongepoetst);
            EXPECT_EQ(r->opschoonProbleem, g.fout.melding());
            EXPECT_TRUE(r->tijden.opschonen.has_value());
            EXPECT_EQ(o.server.aantal(), 2u);
        }
        // The relay's hook must have heard exactly the error that was thrown or reported.
        if (g.haak) {
            EXPECT_EQ(o.gehoord, std::vector<HerkenningsFout>{g.fout});
        } else {
            EXPECT_TRUE(o.gehoord.empty());
        }
    }
}
