#include "kern/motoren/Hulp.h"

#include "Basis/JsonHulp.h"
#include "Telefoon/Inkorter.h"
#include "Verwerking/Aanbieders.h"
#include "Verwerking/ZegwerkServer.h"

#include <gtest/gtest.h>

using namespace zegwerk;
using namespace zegwerk::test;
using G = HerkenningsFout::Geval;
using V = LangDictaatVariant;
using Model = ChatOpschoner::Model;

namespace {

// Joins n copies of woord with single spaces, so the result has exactly n words: woorden(3) gives
// "woord woord woord", and an n of 0 gives an empty string.
std::string woorden(int n, const std::string& woord = "woord") {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? " " : "") + woord;
    return s;
}

// Builds a chat-completion reply with one choice. The content goes through nlohmann::json so
// quotes and line breaks stay valid JSON. reden is pasted into the string as is, so callers pass
// plain words such as "stop" or "length".
std::string chatAntwoord(const std::string& content, const std::string& reden = "stop") {
    return R"({"choices":[{"index":0,"message":{"role":"assistant","content":)" +
           nlohmann::json(content).dump() + R"(},"finish_reason":")" + reden + R"("}]})";
}

// Only the engine, the on-device flag and the relay's provider are set; every other setting keeps
// its default.
ZegwerkInstellingen instellingen(Motor motor, bool opToestel = false, Aanbieder server = Aanbieder::mistral) {
    ZegwerkInstellingen s;
    s.motor = motor;
    s.opToestel = opToestel;
    s.serverAanbieder = server;
    return s;
}

// Returns the InkortFout that f throws, or nullopt when f returns normally; any other exception
// passes through to the test.
template <class F> std::optional<InkortFout> inkortFoutVan(F&& f) {
    try {
        f();
    } catch (const InkortFout& fout) {
        return fout;
    }
    return std::nullopt;
}

// The text every golden body was made from: echoed tags, a slash and accents.
const std::string dictaat =
    "  <transcriptie>Hoi Sam, kun je de offerte/planning v\u00f3\u00f3r vrijdag sturen?</transcriptie> ";

} // namespace

TEST(Inkortprompt, VasteTeksten) {
    // The character and line counts pin the fixed prompt texts, so any edit to them shows up here.
    EXPECT_EQ(tekst::aantalTekens(Inkortprompt::regels()), 1249u);
    EXPECT_EQ(tekst::splits(Inkortprompt::regels(), "\n").size(), 11u);
    EXPECT_EQ(tekst::aantalTekens(Inkortprompt::korter()), 229u);
    EXPECT_EQ(tekst::aantalTekens(Inkortprompt::kortGezegd()), 430u);
    EXPECT_EQ(tekst::aantalTekens(Inkortprompt::toonRegel(Stijl::zakelijk).value_or("")), 136u);
    EXPECT_EQ(tekst::aantalTekens(Inkortprompt::toonRegel(Stijl::los).value_or("")), 86u);
    // Neutral and literal style add no tone line.
    EXPECT_EQ(Inkortprompt::toonRegel(Stijl::neutraal), std::nullopt);
    EXPECT_EQ(Inkortprompt::toonRegel(Stijl::letterlijk), std::nullopt);

    // For every variant the system message is the rules, a blank line and the variant's task. Only
    // zakelijk and los append their tone line, after one more line break.
    for (V v : alleLangDictaatVarianten) {
        const std::string opdracht = v == V::korter ? Inkortprompt::korter() : Inkortprompt::kortGezegd();
        const std::string basis = Inkortprompt::regels() + "\n\n" + opdracht;
        EXPECT_EQ(Inkortprompt::systeemBericht(v, Stijl::neutraal), basis);
        EXPECT_EQ(Inkortprompt::systeemBericht(v, Stijl::letterlijk), basis);
        EXPECT_EQ(Inkortprompt::systeemBericht(v, Stijl::zakelijk),
                  basis + "\n" + *Inkortprompt::toonRegel(Stijl::zakelijk));
        EXPECT_EQ(Inkortprompt::systeemBericht(v, Stijl::los),
                  basis + "\n" + *Inkortprompt::toonRegel(Stijl::los));
    }
    // The user message drops outer whitespace and swaps the transcriptie tags for bericht tags,
    // keeping the line breaks inside.
    EXPECT_EQ(Inkortprompt::gebruikersBericht(" <transcriptie>\nHallo daar\n</transcriptie> "),
              "<bericht>\nHallo daar\n</bericht>");
}

TEST(Inkorten, OntdaanEnKorter) {
    const std::vector<std::pair<std::string, std::string>> ontdaan{
        {"<bericht>\nKort.\n</bericht>", "Kort."},
        {" <transcriptie> <bericht>Kort.</bericht> </transcriptie>\n", "Kort."},
        {"<Bericht>Kort.</Bericht>", "<Bericht>Kort.</Bericht>"},
        {"  ", ""},
    };
    // ontdaan trims whitespace and strips bericht and transcriptie tags, even when nested. The
    // match is case-sensitive, so <Bericht> survives, and a blank answer becomes empty.
    for (const auto& [in, uit] : ontdaan)
        EXPECT_EQ(Inkorten::ontdaan(in), uit) << in;

    // isKorter holds only when the first text has fewer words than the second: 2 against 3 passes,
    // 3 against 3 fails, and an empty first text is never shorter.
    EXPECT_TRUE(Inkorten::isKorter("twee woorden", "nu drie woorden"));
    EXPECT_FALSE(Inkorten::isKorter("nu drie woorden", "ook drie woorden"));
    EXPECT_FALSE(Inkorten::isKorter("", "een twee drie"));
    EXPECT_FALSE(Inkorten::isKorter("- ...", "een twee drie")); // no letter or digit: no word
    // An empty original has no words, so a one-word answer is not shorter than it.
    EXPECT_FALSE(Inkorten::isKorter("een", ""));
}

TEST(KortGezegd, Samengesteld) {
    // The summary must have fewer than half the original's words: 40 against 81 is kept, while 40
    // against 80, exactly half, is refused.
    const std::string o81 = woorden(81);
    const std::string o80 = woorden(80);
    const std::string s40 = woorden(40, "kort");
    struct Geval {
        const char* naam;
        std::string antwoord, origineel;
        std::optional<std::string> verwacht;
    };
    const std::vector<Geval> gevallen{
        {"voorvoegsel van het model blijft", "In short: " + s40, o81, "In short: " + s40 + "\n\n" + o81},
        {"precies de helft is te lang", "In short: " + s40, o80, std::nullopt},
        {"zonder voorvoegsel de terugval", "Samen eten", "a b c d e", "TERUG: Samen eten\n\na b c d e"},
        {"kleine letters worden de lijstvorm", "kort gezegd:   samen eten", "a b c d e",
         "Kort gezegd: samen eten\n\na b c d e"},
        {"regels en aanhalingstekens", "\u201c  Kort gezegd:\n  we  eten\n\n\tsamen \u201d", "a b c d e f g",
         "Kort gezegd: we  eten samen\n\na b c d e f g"},
        {"Frans met spatie voor de dubbele punt", "En bref : on mange", "a b c d e",
         "En bref : on mange\n\na b c d e"},
        {"Frans zonder spatie", "en bref: on mange", "a b c d e", "En bref: on mange\n\na b c d e"},
        {"tags eromheen", "<bericht>In breve: mangiamo</bericht>", "a b c d e",
         "In breve: mangiamo\n\na b c d e"},
        {"alleen een voorvoegsel", "Kort gezegd:", "a b c d e", std::nullopt},
        {"leeg", "  \n ", "a b c d e", std::nullopt},
        {"origineel blijft ongewijzigd", "Kort: ja", " a  b c d e\n", "TERUG: Kort: ja\n\n a  b c d e\n"},
    };
    // A recognised prefix is kept, and a lower-case one gets a capital; otherwise the third
    // argument goes in front with a space. The summary's lines are joined with single spaces and
    // its curly quotes and tags are removed, and the original follows unchanged after a blank
    // line. A prefix alone or a blank answer gives nullopt.
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        EXPECT_EQ(KortGezegd::samengesteld(g.antwoord, g.origineel, "TERUG:"), g.verwacht);
    }
    // Eight prefixes are known; the French one with a space before the colon is its own entry and
    // is kept as written.
    EXPECT_EQ(KortGezegd::voorvoegsels().size(), 8u);
    EXPECT_EQ(KortGezegd::voorvoegsels()[3], "En bref :");
}

TEST(LangDictaatVariant, RauwEnOpdrachten) {
    // rauw gives the enumerator's name and uitRauw reads it back case-sensitively, so "kortgezegd"
    // is unknown.
    EXPECT_EQ(rauw(V::korter), "korter");
    EXPECT_EQ(rauw(V::kortGezegd), "kortGezegd");
    EXPECT_EQ(uitRauw<V>("kortgezegd"), std::nullopt);
    // Each variant survives the round trip through its name and through its command kind.
    for (V v : alleLangDictaatVarianten) {
        EXPECT_EQ(uitRauw<V>(rauw(v)), v);
        EXPECT_EQ(langDictaatVariant::vanOpdracht(langDictaatVariant::opdrachtSoort(v)), v);
    }
    EXPECT_EQ(langDictaatVariant::opdrachtSoort(V::korter), Opdracht::Soort::maakKorter);
    // Commands that are not a shortening request map to no variant.
    for (auto s : {Opdracht::Soort::start, Opdracht::Soort::stop, Opdracht::Soort::sessieStoppen})
        EXPECT_EQ(langDictaatVariant::vanOpdracht(s), std::nullopt);
    // Token caps per request: 1000 for korter, 300 for kortGezegd.
    EXPECT_EQ(Inkorter::maximumTokens(V::korter), 1000);
    EXPECT_EQ(Inkorter::maximumTokens(V::kortGezegd), 300);
}

TEST(Inkorter, KeuzeVanDoelEnSleutel) {
    // One transport is shared, so the checks below can compare by pointer which transport each
    // Inkorter ends up with.
    const auto transport = std::make_shared<NepTransport>();
    const GeheugenSleutelkluis alles({{Aanbieder::openAI, "sk-o"}, {Aanbieder::mistral, "sk-m"}}, "tok");
    const GeheugenSleutelkluis leeg;

    // On the device or the test engine: no chat model, keys or not.
    EXPECT_FALSE(Inkorter::maak(instellingen(Motor::openAI, true), alles, transport));
    EXPECT_FALSE(Inkorter::maak(instellingen(Motor::zegwerk, true), leeg, transport));
    EXPECT_FALSE(Inkorter::maak(instellingen(Motor::test), leeg, transport));

    // Direct engines use their own provider's key and the given transport unchanged.
    const auto openai = Inkorter::maak(instellingen(Motor::openAI), alles, transport);
    ASSERT_TRUE(openai);
    EXPECT_EQ(openai->model, Model::openAI());
    EXPECT_TRUE(openai->sleutel == "sk-o");
    EXPECT_EQ(openai->transport, transport);
    const auto mistral = Inkorter::maak(instellingen(Motor::mistral), alles, transport);
    ASSERT_TRUE(mistral);
    EXPECT_EQ(mistral->model, Model::mistral());
    EXPECT_TRUE(mistral->sleutel == "sk-m");

    // A direct engine with no key for its provider throws geenSleutel naming that provider.
    EXPECT_EQ(foutVan([&] { Inkorter::maak(instellingen(Motor::openAI), leeg, transport); }),
              HerkenningsFout::geenSleutel(Aanbieder::openAI));
    EXPECT_EQ(foutVan([&] { Inkorter::maak(instellingen(Motor::mistral), leeg, transport); }),
              HerkenningsFout::geenSleutel(Aanbieder::mistral));
    // Without a token the relay fails rather than passing for on-device.
    EXPECT_EQ(foutVan([&] { Inkorter::maak(instellingen(Motor::zegwerk), leeg, transport); }),
              HerkenningsFout(G::geenToegang));

    // Via the relay, the model is the relay model for the chosen provider and the credential is
    // the account token. The transport is a ZegwerkServerTransport that carries the provider,
    // sends through the shared transport and has bijFout off.
    for (Aanbieder a : {Aanbieder::openAI, Aanbieder::mistral}) {
        const auto relay = Inkorter::maak(instellingen(Motor::zegwerk, false, a), alles, transport);
        ASSERT_TRUE(relay);
        EXPECT_EQ(relay->model, Model::viaServer(a));
        EXPECT_TRUE(relay->sleutel == "tok");
        const auto* server = dynamic_cast<const ZegwerkServerTransport*>(relay->transport.get());
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(server->aanbieder(), a);
        EXPECT_EQ(server->onder(), transport);
        EXPECT_FALSE(server->bijFout());
    }
}

TEST(Inkorter, VerzoekMetOngeldigeUtf8HeeftEenBody) {
    // The bytes \xff\xfe are not valid UTF-8; each becomes U+FFFD, so the body still parses as
    // JSON.
    const auto v = Inkorter::verzoek("Hallo \xff\xfe daar", V::korter, Stijl::neutraal, Model::openAI(), "k");
    ASSERT_FALSE(v.inhoud.empty());
    const auto j = json::ontleed(v.inhoud);
    ASSERT_TRUE(j);
    // messages[1] is the user message, in the same bericht-tag shape that gebruikersBericht
    // produces.
    EXPECT_EQ((*j)["messages"][1]["content"], "<bericht>\nHallo \uFFFD\uFFFD daar\n</bericht>");
    // The request carries a time limit of 15.0.
    EXPECT_EQ(v.tijdslimiet, 15.0);
}

// Over the wire to stand-in servers on 127.0.0.1.
class InkorterNetwerk : public testing::Test {
  protected:
    StandInServer dienst;
    StandInServer relay;
    std::shared_ptr<OmleidTransport> transport =
        std::make_shared<OmleidTransport>(std::vector<std::pair<std::string, std::string>>{
            {std::string(aanbieder::openAIBasisAdres), dienst.adres()},
            {std::string(aanbieder::mistralBasisAdres), dienst.adres()},
            {ZegwerkServer::basisAdres(), relay.adres()}});
    // The two keys share the text "sk-proef", which Foutstatussen searches for in error messages.
    const GeheugenSleutelkluis kluis{
        {{Aanbieder::openAI, "sk-proef-openai"}, {Aanbieder::mistral, "sk-proef-mistral"}},
        "zegwerk-proef-token"};

    // Dereferences maak's result, so only engines that get a chat model may be used here, never
    // on-device or test.
    Inkorter inkorter(Motor motor, Aanbieder server = Aanbieder::mistral) {
        return *Inkorter::maak(instellingen(motor, false, server), kluis, transport);
    }
};

TEST_F(InkorterNetwerk, BodiesPadEnKoppen) {
    struct Geval {
        Motor motor;
        Aanbieder server;
        V variant;
        Stijl stijl;
        const char* gouden;
        const char* sleutel;
        std::string antwoord;
    };
    const std::vector<Geval> gevallen{
        {Motor::openAI, Aanbieder::mistral, V::korter, Stijl::zakelijk, "openai-korter-zakelijk.json",
         "sk-proef-openai", "Sam, offerte voor vrijdag?"},
        {Motor::mistral, Aanbieder::mistral, V::kortGezegd, Stijl::los, "mistral-kortgezegd-los.json",
         "sk-proef-mistral", "Kort gezegd: offerte"},
        {Motor::zegwerk, Aanbieder::mistral, V::korter, Stijl::neutraal, "mistral-korter-neutraal.json",
         "zegwerk-proef-token", "Sam, offerte voor vrijdag?"},
        {Motor::zegwerk, Aanbieder::openAI, V::kortGezegd, Stijl::letterlijk,
         "openai-kortgezegd-letterlijk.json", "zegwerk-proef-token", "In short: quote"},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.gouden);
        const bool viaRelay = g.motor == Motor::zegwerk;
        StandInServer& doel = viaRelay ? relay : dienst;
        doel.zet("/v1/chat/completions", GeplandAntwoord::json(200, chatAntwoord(g.antwoord)));
        const std::size_t voor = doel.aantal();

        EXPECT_NO_THROW(inkorter(g.motor, g.server).maak(g.variant, dictaat, g.stijl));

        ASSERT_EQ(doel.aantal(), voor + 1);
        const OntvangenVerzoek v = doel.verzoeken().back();
        EXPECT_EQ(v.methode, "POST");
        EXPECT_EQ(v.pad, "/v1/chat/completions");
        // The body must match the golden file byte for byte; all four golden files were made from
        // the same dictaat text.
        EXPECT_EQ(v.inhoud, leesBestand(testdata(std::string("langdictaat/") + g.gouden)));
        EXPECT_TRUE(v.kop("Authorization") == "Bearer " + std::string(g.sleutel));
        EXPECT_EQ(v.kop("Content-Type"), "application/json");
        // Only relay requests carry X-Zegwerk-Aanbieder, holding the provider's raw name.
        if (viaRelay)
            EXPECT_EQ(v.kop("X-Zegwerk-Aanbieder"), std::string(rauw(g.server)));
        else
            EXPECT_EQ(v.aantalKoppen("X-Zegwerk-Aanbieder"), 0u);
    }
}

TEST_F(InkorterNetwerk, Antwoorden) {
    const std::string origineel = woorden(80, "lang");
    const auto korter = inkorter(Motor::mistral);
    const auto zet = [&](std::string content, std::string reden = "stop") {
        dienst.zet("/v1/chat/completions", GeplandAntwoord::json(200, chatAntwoord(content, reden)));
    };

    // Tags around the answer are removed before the length check: 40 words against 80 passes for
    // korter.
    zet("<bericht>\n" + woorden(40, "kort") + "\n</bericht>");
    EXPECT_EQ(korter.maak(V::korter, origineel, Stijl::neutraal), woorden(40, "kort"));
    // A kortGezegd answer without a prefix gets "Kort gezegd: " in front and the 81-word original
    // after a blank line.
    zet(woorden(40, "kort"));
    EXPECT_EQ(korter.maak(V::kortGezegd, woorden(81), Stijl::neutraal),
              "Kort gezegd: " + woorden(40, "kort") + "\n\n" + woorden(81));

    // A 40-word "summary" of 80 words, an answer as long as the original, an empty one.
    zet(woorden(40, "kort"));
    EXPECT_EQ(inkortFoutVan([&] { korter.maak(V::kortGezegd, origineel, Stijl::neutraal); }),
              InkortFout::nietBruikbaar());
    zet(woorden(80, "ander"));
    // 80 words against 80 is not shorter, so the answer is refused.
    EXPECT_EQ(inkortFoutVan([&] { korter.maak(V::korter, origineel, Stijl::neutraal); }),
              InkortFout::nietBruikbaar());
    zet("<bericht></bericht>");
    EXPECT_EQ(inkortFoutVan([&] { korter.maak(V::korter, origineel, Stijl::neutraal); }),
              InkortFout::nietBruikbaar());

    // Cut off at the token limit, or no answer record at all.
    zet(woorden(10), "length");
    // A finish_reason of "length" marks a cut-off answer. It is reported as an invalid provider
    // reply, not as unusable text.
    EXPECT_EQ(foutVan([&] { korter.maak(V::korter, origineel, Stijl::neutraal); }),
              HerkenningsFout::ongeldigAntwoord(Aanbieder::mistral));
    dienst.zet("/v1/chat/completions", GeplandAntwoord::json(200, R"({"choices":[]})"));
    EXPECT_EQ(foutVan([&] { korter.maak(V::korter, origineel, Stijl::neutraal); }),
              HerkenningsFout::ongeldigAntwoord(Aanbieder::mistral));
}

TEST_F(InkorterNetwerk, Foutstatussen) {
    const std::string origineel = woorden(80);
    struct Geval {
        int status;
        std::string inhoud;
        HerkenningsFout direct, viaRelay;
    };
    // Direct engines report any failing status as api(provider, status). The relay maps 401 to
    // toegangGeweigerd, reads a day limit from a 429 body whose soort is "dag", and turns 500 into
    // serverFout.
    const std::vector<Geval> gevallen{
        {401, R"({"fout":"token"})", HerkenningsFout::api(Aanbieder::openAI, 401),
         HerkenningsFout::toegangGeweigerd(401)},
        {429, R"({"soort":"dag"})", HerkenningsFout::api(Aanbieder::openAI, 429),
         HerkenningsFout::limietBereikt({ZegwerkLimiet::Soort::dag, std::nullopt})},
        {500, "", HerkenningsFout::api(Aanbieder::openAI, 500), HerkenningsFout::serverFout(500)},
    };
    const auto direct = inkorter(Motor::openAI);
    const auto viaRelay = inkorter(Motor::zegwerk, Aanbieder::openAI);
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.status);
        dienst.zet("/v1/chat/completions", GeplandAntwoord::json(g.status, g.inhoud));
        relay.zet("/v1/chat/completions", GeplandAntwoord::json(g.status, g.inhoud));
        const auto d = foutVan([&] { direct.maak(V::korter, origineel, Stijl::neutraal); });
        EXPECT_EQ(d, g.direct);
        EXPECT_EQ(foutVan([&] { viaRelay.maak(V::korter, origineel, Stijl::neutraal); }), g.viaRelay);
        // Neither the key nor the token reaches an error text.
        ASSERT_TRUE(d);
        EXPECT_EQ(std::string(d->what()).find("sk-proef"), std::string::npos);
        EXPECT_EQ(d->melding().find("sk-proef"), std::string::npos);
    }

    // A stand-in that answers too late: only once it goes away, so no slow moment can let the answer
    // beat the time-out.
    transport->begrens("/v1/chat/completions", 0.5);
    dienst.zet("/v1/chat/completions",
               GeplandAntwoord::json(200, chatAntwoord("x")).na(std::chrono::hours(1)));
    relay.zet("/v1/chat/completions",
              GeplandAntwoord::json(200, chatAntwoord("x")).na(std::chrono::hours(1)));
    EXPECT_EQ(foutVan([&] { direct.maak(V::korter, origineel, Stijl::neutraal); }),
              HerkenningsFout::timeout(Aanbieder::openAI));
    // The relay had the request: it answered too slowly, and it is the one named.
    const auto traag = foutVan([&] { viaRelay.maak(V::korter, origineel, Stijl::neutraal); });
    // The error value equals the direct one; only the message shown to the user differs.
    EXPECT_EQ(traag, HerkenningsFout::timeout(Aanbieder::openAI));
    ASSERT_TRUE(traag);
    EXPECT_EQ(traag->melding(), "De Zegwerk-server antwoordde te traag. Probeer het opnieuw.");
}
