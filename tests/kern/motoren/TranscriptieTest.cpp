#include "Hulp.h"

#include "Verwerking/Aanbieders.h"
#include "Verwerking/TranscriptieMotoren.h"
#include "Verwerking/ZegwerkServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

using namespace zegwerk;
using namespace zegwerk::test;
using G = HerkenningsFout::Geval;

namespace {

const std::string G_ = "Zegwerk-GRENS";

std::string veld(const std::string& naam, const std::string& waarde) {
    return "--" + G_ + "\r\nContent-Disposition: form-data; name=\"" + naam + "\"\r\n\r\n" + waarde + "\r\n";
}

std::string bestand(const std::string& naam, const std::string& type, const std::string& data) {
    return "--" + G_ + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + naam +
           "\"\r\nContent-Type: " + type + "\r\n\r\n" + data + "\r\n";
}

std::string slot() {
    return "--" + G_ + "--\r\n";
}

} // namespace

TEST(TranscriptieMotoren, VasteWaarden) {
    EXPECT_EQ(OpenAITranscriptie::adres(), "https://api.openai.com/v1/audio/transcriptions");
    EXPECT_EQ(MistralTranscriptie::adres(), "https://api.mistral.ai/v1/audio/transcriptions");
    EXPECT_EQ(OpenAITranscriptie::adres(), aanbieder::adres(Aanbieder::openAI, "/v1/audio/transcriptions"));
    auto t = std::make_shared<NepTransport>();
    EXPECT_EQ(OpenAITranscriptie("k", t, "x").audioFormaat(), AudioFormaat::m4a);
    EXPECT_EQ(MistralTranscriptie("k", t, "x").audioFormaat(), AudioFormaat::wav);
    EXPECT_EQ(TestTranscriptie().audioFormaat(), std::nullopt);
}

TEST(TranscriptieMotoren, OpenAIVerzoek) {
    const std::string audio("\x00\x01RIFF\r\n--x\xff", 12);
    const auto v =
        OpenAITranscriptie::verzoek(audio, AudioFormaat::m4a, {"Eindhoven", "bloeddruk"}, "proef-sleutel",
                                    "https://voorbeeld.test/v1/audio/transcriptions", G_);
    EXPECT_EQ(v.methode, "POST");
    EXPECT_EQ(v.adres, "https://voorbeeld.test/v1/audio/transcriptions");
    EXPECT_EQ(v.tijdslimiet, 30);
    ASSERT_EQ(v.kopregels.alle().size(), 2u);
    EXPECT_EQ(v.kopregels.waarde("Authorization"), "Bearer proef-sleutel");
    EXPECT_EQ(v.kopregels.waarde("Content-Type"), "multipart/form-data; boundary=" + G_);
    const std::string prompt =
        std::string(OpenAITranscriptie::context) +
        " Namen en termen die kunnen voorkomen, alleen als ze echt gezegd worden: Eindhoven, "
        "bloeddruk.";
    EXPECT_EQ(v.inhoud, veld("model", "gpt-transcribe") + veld("prompt", prompt) +
                            bestand("dictaat.m4a", "audio/mp4", audio) + slot());

    // The recording's own format names the file, not the engine's.
    const auto wav = OpenAITranscriptie::verzoek(audio, AudioFormaat::wav, {}, "s", "https://x.test/p", G_);
    EXPECT_NE(wav.inhoud.find("filename=\"dictaat.wav\"\r\nContent-Type: audio/wav\r\n"), std::string::npos);
}

TEST(TranscriptieMotoren, OpenAIPrompt) {
    const std::string context(OpenAITranscriptie::context);
    EXPECT_EQ(context,
              "Dictated speech, possibly in more than one language mixed together. Transcribe each part in "
              "the language spoken; do not translate.");
    EXPECT_EQ(OpenAITranscriptie::prompt({}), context);
    // Terms that clean away leave no "Namen en termen" either.
    EXPECT_EQ(OpenAITranscriptie::prompt({" <> ", ""}), context);
    const std::string p = OpenAITranscriptie::prompt({"Eindhoven", "bloeddruk", "EINDHOVEN", "<b>Foo</b>"});
    EXPECT_EQ(p, context +
                     " Namen en termen die kunnen voorkomen, alleen als ze echt gezegd worden: Eindhoven, "
                     "bloeddruk, bFoo/b.");

    // Never shortened beyond the word list's own limit of 100 terms.
    std::vector<std::string> veel;
    for (int i = 0; i < 150; ++i)
        veel.push_back("term" + std::to_string(i));
    const std::string lang = OpenAITranscriptie::prompt(veel);
    EXPECT_NE(lang.find("term99."), std::string::npos);
    EXPECT_EQ(lang.find("term100"), std::string::npos);
}

TEST(TranscriptieMotoren, MistralVerzoek) {
    const std::string audio = "RIFF....WAVE";
    const auto v = MistralTranscriptie::verzoek(
        audio, AudioFormaat::wav, {"Van der Berg", "a, b", "van  der\tberg", "", "Zegwerk"}, "proef-sleutel",
        "https://eu.voorbeeld.test/v1/audio/transcriptions", G_);
    EXPECT_EQ(v.methode, "POST");
    EXPECT_EQ(v.tijdslimiet, 30);
    EXPECT_EQ(v.kopregels.waarde("Authorization"), "Bearer proef-sleutel");
    EXPECT_EQ(v.kopregels.waarde("Content-Type"), "multipart/form-data; boundary=" + G_);
    EXPECT_EQ(v.inhoud, veld("model", "voxtral-mini-2602") + veld("context_bias", "Van_der_Berg") +
                            veld("context_bias", "a_b") + veld("context_bias", "Zegwerk") +
                            bestand("dictaat.wav", "audio/wav", audio) + slot());

    // No terms: no context fields, and neither form has a language or response-format field.
    const auto leeg = MistralTranscriptie::verzoek(audio, AudioFormaat::m4a, {}, "s", "https://x.test/p", G_);
    EXPECT_EQ(leeg.inhoud,
              veld("model", "voxtral-mini-2602") + bestand("dictaat.m4a", "audio/mp4", audio) + slot());
}

TEST(TranscriptieMotoren, GeenAudioZonderVerzoek) {
    const auto tmp =
        std::filesystem::temp_directory_path() / ("zegwerk-motoren-leeg-" + std::to_string(::getpid()));
    { std::ofstream(tmp, std::ios::binary); }
    const auto m4a = testdata("sinus.m4a");

    struct Geval {
        const char* naam;
        Opname opname;
    };
    std::vector<Geval> gevallen{
        {"te kort", opname(m4a, AudioFormaat::m4a, 0.25)},
        {"geen bestand", opname(std::nullopt, AudioFormaat::m4a)},
        {"geen formaat", opname(m4a, std::nullopt)},
        {"bestand ontbreekt", opname(tmp.string() + ".weg", AudioFormaat::m4a)},
        {"map in plaats van bestand", opname(std::filesystem::temp_directory_path(), AudioFormaat::m4a)},
        {"leeg bestand", opname(tmp, AudioFormaat::m4a)},
    };
    for (const auto& g : gevallen) {
        auto t = std::make_shared<NepTransport>();
        t->zet(200, R"({"text":"hallo"})");
        const OpenAITranscriptie openai("s", t, "https://x.test/v1/audio/transcriptions");
        const MistralTranscriptie mistral("s", t, "https://x.test/v1/audio/transcriptions");
        EXPECT_EQ(foutVan([&] { openai.transcribeer(g.opname, {}, {}); }), HerkenningsFout(G::geenAudio))
            << g.naam;
        EXPECT_EQ(foutVan([&] { mistral.transcribeer(g.opname, {}, {}); }), HerkenningsFout(G::geenAudio))
            << g.naam;
        EXPECT_TRUE(t->verzoeken().empty()) << g.naam;
    }
    std::filesystem::remove(tmp);

    // Exactly the minimum duration passes.
    auto t = std::make_shared<NepTransport>();
    t->zet(200, R"({"text":"hallo"})");
    Opname precies = opname(m4a, AudioFormaat::m4a);
    precies.meting = meting(Opname::minimaleDuur);
    ASSERT_GE(precies.meting.duur(), Opname::minimaleDuur);
    EXPECT_EQ(OpenAITranscriptie("s", t, "https://x.test/p").transcribeer(precies, {}, {}), "hallo");
}

TEST(TranscriptieMotoren, TranscribeerBouwtHetVerzoek) {
    const auto m4a = testdata("sinus.m4a");
    auto t = std::make_shared<NepTransport>();
    t->zet(200, R"({"text":" hallo wereld\n","language":"nl"})");
    const OpenAITranscriptie motor("proef-sleutel", t, "https://x.test/v1/audio/transcriptions");
    EXPECT_EQ(motor.transcribeer(opname(m4a, AudioFormaat::m4a), {"Zegwerk"}, {}), "hallo wereld");

    const auto verzoeken = t->verzoeken();
    ASSERT_EQ(verzoeken.size(), 1u);
    const auto type = verzoeken[0].kopregels.waarde("Content-Type").value_or("");
    static const std::regex grens(
        "multipart/form-data; "
        "boundary=(Zegwerk-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(type, m, grens));
    EXPECT_EQ(verzoeken[0].inhoud,
              OpenAITranscriptie::verzoek(leesBestand(m4a), AudioFormaat::m4a, {"Zegwerk"}, "proef-sleutel",
                                          "https://x.test/v1/audio/transcriptions", m[1].str())
                  .inhoud);

    // A fresh boundary every time.
    motor.transcribeer(opname(m4a, AudioFormaat::m4a), {}, {});
    EXPECT_NE(t->verzoeken()[1].kopregels.waarde("Content-Type"), type);
}

TEST(TranscriptieMotoren, Antwoorden) {
    struct Geval {
        std::string inhoud;
        std::optional<std::string> tekst; // none: ongeldigAntwoord
    };
    const std::vector<Geval> gevallen{
        {R"({"text": "  hallo\n"})", "hallo"},
        {R"({"text": ""})", ""},
        {R"({"text": " \n "})", ""},
        {R"({"text": "één", "segments": [], "usage": {"seconds": 3}})", "één"},
        {R"({"tekst": "hallo"})", std::nullopt},
        {R"({"text": null})", std::nullopt},
        {R"({"text": 3})", std::nullopt},
        {R"(["text"])", std::nullopt},
        {"hallo", std::nullopt},
        {"", std::nullopt},
        {R"({"text": "hal)", std::nullopt},
    };
    for (const auto& g : gevallen) {
        for (Aanbieder a : alleAanbieders) {
            if (g.tekst) {
                EXPECT_EQ(TranscriptieAntwoord::tekstUitAntwoord(g.inhoud, a), *g.tekst) << g.inhoud;
            } else {
                EXPECT_EQ(foutVan([&] { TranscriptieAntwoord::tekstUitAntwoord(g.inhoud, a); }),
                          HerkenningsFout::ongeldigAntwoord(a))
                    << g.inhoud;
            }
        }
    }
}

TEST(TranscriptieMotoren, Fouten) {
    const Opname o = opname(testdata("sinus.m4a"), AudioFormaat::m4a);
    const auto fout = [&](Motor motor, const std::function<void(NepTransport&)>& zet) {
        auto t = std::make_shared<NepTransport>();
        zet(*t);
        if (motor == Motor::openAI)
            return foutVan([&] { OpenAITranscriptie("s", t, "https://x.test/p").transcribeer(o, {}, {}); });
        return foutVan([&] { MistralTranscriptie("s", t, "https://x.test/p").transcribeer(o, {}, {}); });
    };
    EXPECT_EQ(fout(Motor::openAI, [](auto& t) { t.zet(401, R"({"error":{}})"); }),
              HerkenningsFout::api(Aanbieder::openAI, 401));
    EXPECT_EQ(fout(Motor::mistral, [](auto& t) { t.zet(500, ""); }),
              HerkenningsFout::api(Aanbieder::mistral, 500));
    EXPECT_EQ(fout(Motor::mistral, [](auto& t) { t.zet(302, ""); }),
              HerkenningsFout::api(Aanbieder::mistral, 302));
    EXPECT_EQ(fout(Motor::openAI, [](auto& t) { t.faal(UrlFout::Code::timedOut); }),
              HerkenningsFout::timeout(Aanbieder::openAI));
    EXPECT_EQ(fout(Motor::mistral, [](auto& t) { t.faal(UrlFout::Code::networkConnectionLost); }),
              HerkenningsFout(G::geenNetwerk));
    EXPECT_EQ(fout(Motor::mistral, [](auto& t) { t.zet(200, R"({"choices":[]})"); }),
              HerkenningsFout::ongeldigAntwoord(Aanbieder::mistral));
}

TEST(TranscriptieMotoren, DoorDeServerGaatDeServerfoutOngewijzigdDoor) {
    auto onder = std::make_shared<NepTransport>();
    onder->zet(401, R"({"fout":"token"})");
    int gehoord = 0;
    auto relay = std::make_shared<ZegwerkServerTransport>(onder, Aanbieder::openAI,
                                                          [&](const HerkenningsFout&) { ++gehoord; });
    const OpenAITranscriptie motor("proef-token", relay, ZegwerkServer::transcriptieAdres());
    EXPECT_EQ(foutVan([&] { motor.transcribeer(opname(testdata("sinus.m4a"), AudioFormaat::m4a), {}, {}); }),
              HerkenningsFout::toegangGeweigerd(401));
    EXPECT_EQ(gehoord, 1);

    onder->faal(UrlFout::Code::timedOut);
    EXPECT_EQ(foutVan([&] { motor.transcribeer(opname(testdata("sinus.m4a"), AudioFormaat::m4a), {}, {}); }),
              HerkenningsFout(G::serverNietBereikbaar));
    EXPECT_EQ(gehoord, 1);
}

TEST(TestTranscriptie, Zin) {
    EXPECT_EQ(ResultaatTekst::test(AudioMeting(16000)), "Test: 0,0 s audio ontvangen, niveau -160 dB");
    EXPECT_EQ(ResultaatTekst::test(meting(2.46, static_cast<float>(std::pow(10.0, -22.6 / 20)))),
              "Test: 2,5 s audio ontvangen, niveau -23 dB");
    EXPECT_EQ(ResultaatTekst::test(meting(1.0, 1.0f)), "Test: 1,0 s audio ontvangen, niveau 0 dB");
    EXPECT_EQ(ResultaatTekst::test(meting(12.34, static_cast<float>(std::pow(10.0, -22.4 / 20)))),
              "Test: 12,3 s audio ontvangen, niveau -22 dB");

    // It ignores file, format and word list and sends nothing.
    Opname o = opname(std::nullopt, std::nullopt, 0.1);
    EXPECT_EQ(TestTranscriptie().transcribeer(o, {"x"}, {}), ResultaatTekst::test(o.meting));
}
