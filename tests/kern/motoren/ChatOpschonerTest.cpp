/*
 * Tests ChatOpschoner, which turns a transcription into a chat-completion request for the OpenAI
 * or Mistral model and reads the cleaned text and timing details back from the answer. The request
 * goes either straight to the provider or through the relay server. The static verzoek builds the
 * request and antwoordTekst parses a body, so both are tested without a network. Instances get a
 * NepTransport that hands back a canned reply and records each request sent. Errors from the
 * transport or the parser reach the caller unchanged, and opNiveau copies an instance at another
 * clean-up level.
 */
#include "Hulp.h"

#include "Basis/JsonHulp.h"
#include "Verwerking/ChatOpschoner.h"
#include "Verwerking/Opschonen.h"
#include "Verwerking/ZegwerkServer.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using namespace zegwerk::test;
using G = HerkenningsFout::Geval;
using Model = ChatOpschoner::Model;

namespace {

// A JSON string literal as the body carries it.
std::string js(const std::string& s) {
    return nlohmann::json(s).dump();
}

// Wraps content in a one-choice answer. extra is pasted inside the choice right after the message
// object, so a finish_reason passed here becomes a field of that choice.
std::string antwoord(const std::string& content, const std::string& extra = "") {
    return R"({"id":"x","choices":[{"index":0,"message":{"role":"assistant","content":)" + js(content) + "}" +
           extra + "}]}";
}

} // namespace

// The direct presets differ in tuning: the OpenAI one sets a service tier and no temperature, the
// Mistral one a temperature of 0.2 and no tier. The relay presets keep everything but the address.
// The two ways the relay address is written here must give the same string, since VerzoekEnBody
// expects opschoonAdres() for both providers.
TEST(ChatOpschoner, Doelen) {
    EXPECT_EQ(Model::openAI(), (Model{Aanbieder::openAI, "https://api.openai.com/v1/chat/completions",
                                      "gpt-6-luna", std::nullopt, "fast"}));
    EXPECT_EQ(Model::mistral(), (Model{Aanbieder::mistral, "https://api.mistral.ai/v1/chat/completions",
                                       "mistral-small-2603", 0.2, std::nullopt}));
    Model z = Model::openAI();
    z.adres = ZegwerkServer::basisAdres() + "/v1/chat/completions";
    EXPECT_EQ(Model::zegwerk(), z);
    Model zm = Model::mistral();
    zm.adres = ZegwerkServer::opschoonAdres();
    EXPECT_EQ(Model::zegwerkMistral(), zm);

    EXPECT_EQ(Model::voor(Aanbieder::openAI), Model::openAI());
    EXPECT_EQ(Model::voor(Aanbieder::mistral), Model::mistral());
    EXPECT_EQ(Model::viaServer(Aanbieder::openAI), Model::zegwerk());
    EXPECT_EQ(Model::viaServer(Aanbieder::mistral), Model::zegwerkMistral());
    // Clean-up requests use this 15-second limit; the end-to-end test sees 30 seconds on
    // transcription requests.
    EXPECT_EQ(ChatOpschoner::timeout, 15.0);
}

// The bodies are compared byte for byte. Their keys come out in alphabetical order because
// nlohmann::json's default object type sorts them, which is why content precedes role in each
// message. The OpenAI body uses max_completion_tokens and service_tier where the Mistral body uses
// max_tokens and temperature. 320 fits 2 × (130 + 30) for the 100-character text.
TEST(ChatOpschoner, VerzoekEnBody) {
    const std::string tekst(100, 'a');
    const std::vector<std::string> woorden{"Zegwerk"};
    const std::string systeem =
        Opschoonprompt::systeemBericht(woorden, Stijl::neutraal, true, {}, Opschoonniveau::strak);
    const std::string gebruiker = "<transcriptie>\n" + tekst + "\n</transcriptie>";

    const auto openai = ChatOpschoner::verzoek(tekst, woorden, Stijl::neutraal, std::nullopt, {},
                                               Opschoonniveau::strak, Model::openAI(), "proef-sleutel");
    EXPECT_EQ(openai.methode, "POST");
    EXPECT_EQ(openai.adres, "https://api.openai.com/v1/chat/completions");
    EXPECT_EQ(openai.tijdslimiet, 15.0);
    // Exactly two headers are sent: the bearer built from the key argument and the JSON content
    // type.
    ASSERT_EQ(openai.kopregels.alle().size(), 2u);
    EXPECT_EQ(openai.kopregels.waarde("Authorization"), "Bearer proef-sleutel");
    EXPECT_EQ(openai.kopregels.waarde("Content-Type"), "application/json");
    EXPECT_EQ(openai.inhoud, R"({"max_completion_tokens":320,"messages":[{"content":)" + js(systeem) +
                                 R"(,"role":"system"},{"content":)" + js(gebruiker) +
                                 R"(,"role":"user"}],"model":"gpt-6-luna","reasoning_effort":"none",)"
                                 R"("service_tier":"fast"})");
    // The closing tag goes out unescaped.
    EXPECT_NE(openai.inhoud.find("\\n</transcriptie>\""), std::string::npos);

    const auto mistral = ChatOpschoner::verzoek(tekst, woorden, Stijl::neutraal, std::nullopt, {},
                                                Opschoonniveau::strak, Model::mistral(), "proef-sleutel");
    EXPECT_EQ(mistral.adres, "https://api.mistral.ai/v1/chat/completions");
    EXPECT_EQ(mistral.inhoud,
              R"({"max_tokens":320,"messages":[{"content":)" + js(systeem) +
                  R"(,"role":"system"},{"content":)" + js(gebruiker) +
                  R"(,"role":"user"}],"model":"mistral-small-2603","reasoning_effort":"none",)"
                  R"("temperature":0.2})");

    // Through the relay: the same body; only address and bearer differ.
    for (Aanbieder a : alleAanbieders) {
        // Each provider is built once with the direct preset and a key, and once with the relay
        // preset and a token. The other options differ from the earlier calls, so the body must
        // match across routes for those options too.
        const auto direct = ChatOpschoner::verzoek(tekst, woorden, Stijl::los, false, {"Hoi!"},
                                                   Opschoonniveau::licht, Model::voor(a), "sleutel");
        const auto relay = ChatOpschoner::verzoek(tekst, woorden, Stijl::los, false, {"Hoi!"},
                                                  Opschoonniveau::licht, Model::viaServer(a), "token");
        EXPECT_EQ(relay.inhoud, direct.inhoud);
        EXPECT_EQ(relay.adres, ZegwerkServer::opschoonAdres());
        EXPECT_EQ(relay.kopregels.waarde("Authorization"), "Bearer token");
    }
}

// When the optional command flag is set, it overrides the style. When it is absent, neutraal keeps
// the command rule in the system message and letterlijk drops it. The token limit is counted from
// the text alone, in characters.
TEST(ChatOpschoner, SpraakopdrachtenEnTokengrens) {
    const auto systeemVan = [](const HTTPVerzoek& v) {
        return nlohmann::json::parse(v.inhoud)["messages"][0]["content"].get<std::string>();
    };
    const std::string aan(Opschoonprompt::opdrachtRegel), uit(Opschoonprompt::geenOpdrachtRegel);
    const auto met = [&](Stijl s, std::optional<bool> vlag) {
        return systeemVan(
            ChatOpschoner::verzoek("x", {}, s, vlag, {}, Opschoonniveau::licht, Model::openAI(), "k"));
    };
    EXPECT_NE(met(Stijl::neutraal, std::nullopt).find(aan), std::string::npos);
    EXPECT_NE(met(Stijl::letterlijk, std::nullopt).find(uit), std::string::npos);
    EXPECT_NE(met(Stijl::letterlijk, true).find(aan), std::string::npos);
    EXPECT_NE(met(Stijl::zakelijk, false).find(uit), std::string::npos);

    // Characters, not bytes: 10 × "é" gives 2 × (13 + 30).
    const auto v = ChatOpschoner::verzoek("éééééééééé", {}, Stijl::neutraal, {}, {}, Opschoonniveau::licht,
                                          Model::mistral(), "k");
    EXPECT_EQ(nlohmann::json::parse(v.inhoud)["max_tokens"], 86);
    const auto leeg =
        ChatOpschoner::verzoek("", {}, Stijl::neutraal, {}, {}, Opschoonniveau::licht, Model::openAI(), "k");
    // Empty text still gets 2 × (0 + 30) = 60 tokens.
    EXPECT_EQ(nlohmann::json::parse(leeg.inhoud)["max_completion_tokens"], 60);
}

// Every body is parsed once per provider, and a failure must name that provider. The text is the
// first choice's content with the transcriptie tags removed wherever they stand and the outer
// whitespace trimmed. Empty content is a valid empty text.
TEST(ChatOpschoner, AntwoordTekst) {
    struct Geval {
        std::string inhoud;
        std::optional<std::string> tekst; // none: ongeldigAntwoord
    };
    // A finish reason of stop, null or content_filter is accepted. length or a non-string value
    // rejects the answer even though content is present.
    const std::vector<Geval> gevallen{
        {antwoord("<transcriptie>\nHallo.\n</transcriptie>"), "Hallo."},
        {antwoord("  Twee <transcriptie>regels</transcriptie>\n\n"), "Twee regels"},
        {antwoord(""), ""},
        {antwoord("Klaar.", R"(,"finish_reason":"stop")"), "Klaar."},
        {antwoord("Klaar.", R"(,"finish_reason":null)"), "Klaar."},
        {antwoord("Klaar.", R"(,"finish_reason":"content_filter")"), "Klaar."},
        {antwoord("Klaar.", R"(,"finish_reason":"length")"), std::nullopt},
        {antwoord("Klaar.", R"(,"finish_reason":3)"), std::nullopt},
        {R"({"choices":[{"message":{"content":"Kort."}},{"message":{"content":"Veel langer antwoord."}}]})",
         "Kort."},
        // The answer is one record: a second choice that does not read spoils it.
        {R"({"choices":[{"message":{"content":"Kort."}},{"message":3}]})", std::nullopt},
        {R"({"choices":[]})", std::nullopt},
        {R"({"choices":[{"message":{"role":"assistant"}}]})", std::nullopt},
        {R"({"choices":[{"message":{"content":null}}]})", std::nullopt},
        {R"({"choices":[{"message":{"content":["a"]}}]})", std::nullopt},
        {R"({"choices":[{"finish_reason":"stop"}]})", std::nullopt},
        {R"({"choices":null})", std::nullopt},
        {R"({"id":"x"})", std::nullopt},
        {R"({"choices":{"0":{}}})", std::nullopt},
        {"<html>502</html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& g : gevallen) {
        for (Aanbieder a : alleAanbieders) {
            if (g.tekst) {
                EXPECT_EQ(ChatOpschoner::antwoordTekst(g.inhoud, a), *g.tekst) << g.inhoud;
            } else {
                EXPECT_EQ(foutVan([&] { ChatOpschoner::antwoordTekst(g.inhoud, a); }),
                          HerkenningsFout::ongeldigAntwoord(a))
                    << g.inhoud;
            }
        }
    }
}

// service_tier is copied into verwerking when it is a string of any value, and left empty when it
// is null or another type. The openai-processing-ms header is matched regardless of case and read
// as milliseconds over 1000: 850 gives 0.85 s and 1200.5 gives 1.2005 s. Surrounding spaces, a
// decimal comma, letters or a missing header leave dienstTijd empty.
TEST(ChatOpschoner, DetailsUitHetAntwoord) {
    struct Geval {
        std::string inhoud;
        std::vector<std::pair<std::string, std::string>> koppen;
        std::optional<std::string> verwerking;
        std::optional<double> dienstTijd;
    };
    const std::vector<Geval> gevallen{
        {R"({"service_tier":"fast","choices":[{"message":{"content":"Hoi."}}]})",
         {{"openai-processing-ms", "850"}},
         "fast",
         0.85},
        {R"({"choices":[{"message":{"content":"Hoi."}}]})",
         {{"OpenAI-Processing-Ms", "1200.5"}},
         std::nullopt,
         1.2005},
        {R"({"service_tier":null,"choices":[{"message":{"content":"Hoi."}}]})",
         {{"openai-processing-ms", "abc"}},
         std::nullopt,
         std::nullopt},
        {R"({"service_tier":7,"choices":[{"message":{"content":"Hoi."}}]})",
         {{"openai-processing-ms", " 850"}},
         std::nullopt,
         std::nullopt},
        {R"({"service_tier":"default","choices":[{"message":{"content":"Hoi."}}]})",
         {{"openai-processing-ms", "850 "}},
         "default",
         std::nullopt},
        {R"({"choices":[{"message":{"content":"Hoi."}}]})",
         {{"openai-processing-ms", "8,5"}},
         std::nullopt,
         std::nullopt},
        {R"({"choices":[{"message":{"content":"Hoi."}}]})", {}, std::nullopt, std::nullopt},
    };
    for (const auto& g : gevallen) {
        auto t = std::make_shared<NepTransport>();
        t->zet(200, g.inhoud, g.koppen);
        const ChatOpschoner o(Model::openAI(), "k", t, {}, Opschoonniveau::licht);
        // In every case the text stays the same, and schoonOp afterwards gets the same canned
        // reply and returns just that text.
        const OpschoonAntwoord a = o.schoonOpMetDetails("hoi", {}, Stijl::neutraal, true, {});
        EXPECT_EQ(a.tekst, "Hoi.");
        EXPECT_EQ(a.verwerking, g.verwerking) << g.inhoud;
        ASSERT_EQ(a.dienstTijd.has_value(), g.dienstTijd.has_value()) << g.inhoud;
        if (g.dienstTijd) {
            EXPECT_DOUBLE_EQ(*a.dienstTijd, *g.dienstTijd);
        }
        EXPECT_EQ(o.schoonOp("hoi", {}, Stijl::neutraal, {}), "Hoi.");
    }
}

// Each case gives the transport a status, a failure or a bad body and expects the matching error
// for the model's provider. Called directly, the relay presets name the provider behind them:
// openAI for zegwerk() and mistral for zegwerkMistral().
TEST(ChatOpschoner, FoutenGaanOngewijzigdDoor) {
    const auto fout = [](Model m, const std::function<void(NepTransport&)>& zet) {
        auto t = std::make_shared<NepTransport>();
        zet(*t);
        const ChatOpschoner o(std::move(m), "k", t, {}, Opschoonniveau::strak);
        return foutVan([&] { o.schoonOpMetDetails("hoi", {}, Stijl::neutraal, true, {}); });
    };
    EXPECT_EQ(fout(Model::openAI(), [](auto& t) { t.zet(429, "{}"); }),
              HerkenningsFout::api(Aanbieder::openAI, 429));
    EXPECT_EQ(fout(Model::mistral(), [](auto& t) { t.faal(UrlFout::Code::timedOut); }),
              HerkenningsFout::timeout(Aanbieder::mistral));
    EXPECT_EQ(fout(Model::zegwerkMistral(),
                   [](auto& t) { t.zet(200, antwoord("x", R"(,"finish_reason":"length")")); }),
              HerkenningsFout::ongeldigAntwoord(Aanbieder::mistral));
    EXPECT_EQ(fout(Model::zegwerk(), [](auto& t) { t.zet(200, "niet json"); }),
              HerkenningsFout::ongeldigAntwoord(Aanbieder::openAI));
}

// opNiveau yields a new instance at the requested level that shares the model, the examples, the
// key and the very same transport pointer. Both instances' requests therefore land in one
// NepTransport log, in call order.
TEST(ChatOpschoner, OpNiveau) {
    auto t = std::make_shared<NepTransport>();
    t->zet(200, antwoord("Hoi."));
    const std::vector<std::string> voorbeelden{"Groetjes!"};
    const ChatOpschoner strak(Model::zegwerkMistral(), "token", t, voorbeelden, Opschoonniveau::strak);
    EXPECT_EQ(strak.niveau(), Opschoonniveau::strak);

    const auto licht = std::dynamic_pointer_cast<const ChatOpschoner>(strak.opNiveau(Opschoonniveau::licht));
    ASSERT_TRUE(licht);
    EXPECT_EQ(licht->niveau(), Opschoonniveau::licht);
    EXPECT_EQ(licht->model(), strak.model());
    EXPECT_EQ(licht->voorbeelden(), voorbeelden);
    EXPECT_EQ(licht->sleutel(), "token");
    EXPECT_EQ(licht->transport(), t);
    EXPECT_EQ(strak.opNiveau(Opschoonniveau::strak)->niveau(), Opschoonniveau::strak);

    strak.schoonOpMetDetails("hoi", {}, Stijl::neutraal, true, {});
    licht->schoonOpMetDetails("hoi", {}, Stijl::neutraal, true, {});
    const auto verzoeken = t->verzoeken();
    ASSERT_EQ(verzoeken.size(), 2u);
    const auto systeem = [](const HTTPVerzoek& v) {
        return nlohmann::json::parse(v.inhoud)["messages"][0]["content"].get<std::string>();
    };
    // Each request's system message is the prompt for its own level. The light one starts with the
    // base text and a line break and has no item marked 10.
    EXPECT_EQ(systeem(verzoeken[0]),
              Opschoonprompt::systeemBericht({}, Stijl::neutraal, true, voorbeelden, Opschoonniveau::strak));
    EXPECT_EQ(systeem(verzoeken[1]),
              Opschoonprompt::systeemBericht({}, Stijl::neutraal, true, voorbeelden, Opschoonniveau::licht));
    EXPECT_TRUE(systeem(verzoeken[1]).starts_with(std::string(Opschoonprompt::basis) + "\n"));
    EXPECT_EQ(systeem(verzoeken[1]).find("10. "), std::string::npos);
}
