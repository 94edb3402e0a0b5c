/*
 * Tests for building a feedback report and sending it. The report is built by FeedbackMelding and
 * sent by FeedbackVersturen. The tests cover how the free comment, build text, system text, error
 * code and processing time are cleaned and bounded, and how the report becomes JSON with its keys
 * in sorted order. They also cover how the send maps server answers and transport failures to
 * FeedbackFout. Helpers build a report from fixed defaults and turn a thrown FeedbackFout into an
 * optional, so tables of cases compare with EXPECT_EQ. Requests reach a local StandInServer or a
 * raw listener through Omleiding, or a NepTransport that throws what a case asks for.
 */
#include "Hulp.h"
#include "kern/netwerk/StandInServer.h"

#include "Basis/JsonHulp.h"
#include "Opslag/Instellingen.h"
#include "Verwerking/DictaatDiagnose.h"
#include "Verwerking/Feedback.h"
#include "Verwerking/ZegwerkServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace zegwerk {
// GoogleTest finds this overload by argument-dependent lookup in namespace zegwerk, so a failed
// comparison of two FeedbackFout values prints their message and status instead of raw bytes.
inline void PrintTo(const FeedbackFout& f, std::ostream* os) {
    *os << f.what();
    // The status is optional: geenVerbinding carries none, so only the message is printed for it.
    if (f.status()) *os << " " << *f.status();
}
} // namespace zegwerk

using namespace zegwerk;
using namespace std::chrono_literals;
using test::GeplandAntwoord;
using test::NepTransport;
using test::Omleiding;
using test::RuweLuisteraar;
using test::StandInServer;

namespace {

// The defaults are category top, platform mac, no settings, no diagnosis, build "1.4 (27)" and a
// Debian system text. The JSON tests below spell out these exact strings, so changing a default
// changes their expected output.
FeedbackMelding melding(std::optional<std::string_view> tekst = std::nullopt,
                        FeedbackPlatform platform = FeedbackPlatform::mac,
                        const ZegwerkInstellingen* instellingen = nullptr,
                        const DictaatDiagnose* diagnose = nullptr, std::string_view build = "1.4 (27)",
                        std::string_view os = "Debian GNU/Linux 12 6.1.0") {
    return FeedbackMelding(FeedbackCategorie::top, tekst, platform, instellingen, diagnose, build, os);
}

// The time is fixed so that only the error code and the processing time vary between cases.
DictaatDiagnose diagnose(std::optional<std::string> code, std::optional<int64_t> ms) {
    DictaatDiagnose d;
    d.foutcode = std::move(code);
    d.verwerkingsMs = ms;
    d.tijd = Datum{1'700'000'000'000.0};
    return d;
}

// Concatenates `s` n times; an n of zero or less gives an empty string.
std::string herhaal(std::string_view s, int n) {
    std::string uit;
    for (int i = 0; i < n; ++i)
        uit += s;
    return uit;
}

// The failure of sending, none after success. A cancellation surfaces as UrlFout and is not caught here.
std::optional<FeedbackFout> verstuurFout(const FeedbackMelding& m, HTTPTransport& t,
                                         std::stop_token stop = {}) {
    try {
        // Only FeedbackFout is caught; any other exception leaves this helper and fails the
        // calling test, which is how cancellation is kept apart from a failed send.
        FeedbackVersturen::verstuur(m, t, stop);
    } catch (const FeedbackFout& f) {
        return f;
    }
    return std::nullopt;
}

} // namespace

// The table shows the cleaning rules. Empty or whitespace-only input gives no text. CR LF and a
// lone CR become one LF, and U+0085, U+2028 and U+2029 also become LF. A tab becomes a space. C0
// controls, DEL and C1 controls are dropped, but a zero-width space stays. A no-break space is
// trimmed at the ends, and an invalid byte becomes U+FFFD.
TEST(FeedbackMelding, SchoonmaakVanDeToelichting) {
    struct Geval {
        std::string invoer;
        std::optional<std::string> verwacht;
    };
    const std::vector<Geval> gevallen{
        {"", std::nullopt},
        {"  \n\r\n \t ", std::nullopt},
        {"a\r\nb", "a\nb"},
        {"a\rb", "a\nb"},
        {"a\r\r\nb", "a\n\nb"},
        {"a\n\rb", "a\n\nb"},
        {"a\tb", "a b"},
        {"a\x07"
         "b",
         "ab"},
        {"a\x7F\u0080\u009F"
         "b",
         "ab"},
        {"a\u200Bb", "a\u200Bb"},
        {"a\u0085b\u2028c\u2029d", "a\nb\nc\nd"},
        {"\n  hallo wereld \u00A0\r\n", "hallo wereld"},
        {"é\r\x01\nü", "é\n\nü"}, // a dropped control character between CR and LF keeps the LF
        {"a\xFF"
         "b",
         "a\uFFFD"
         "b"},
    };
    // The escaped input is streamed into the failure message, because several inputs differ only
    // in invisible characters.
    for (const auto& g : gevallen)
        EXPECT_EQ(FeedbackMelding::schoon(g.invoer), g.verwacht) << testing::PrintToString(g.invoer);
}

// The limit is 2000 Unicode scalars, not bytes: 2000 copies of "é" are 4000 bytes and still fit,
// while one more scalar is too long.
TEST(FeedbackMelding, LengteTeltScalarsNaSchoonmaak) {
    const std::string precies = herhaal("é", 2000);
    EXPECT_EQ(FeedbackMelding::lengte(precies), 2000u);
    EXPECT_FALSE(FeedbackMelding::isTeLang(precies));
    EXPECT_TRUE(FeedbackMelding::isTeLang(precies + "é"));

    // CR LF becomes one line feed and the white space around is trimmed before counting.
    const std::string metRegels = "  " + herhaal("a", 1000) + "\r\n" + herhaal("b", 999) + " \n";
    // Traced: the leading two spaces are trimmed, CR LF counts as one LF, and the trailing space
    // and LF are trimmed. That leaves 1000 + 1 + 999 = 2000, exactly at the limit.
    EXPECT_EQ(FeedbackMelding::lengte(metRegels), 2000u);
    EXPECT_FALSE(FeedbackMelding::isTeLang(metRegels));

    EXPECT_EQ(FeedbackMelding::lengte("e\u0301"), 2u); // scalars, not characters
    EXPECT_EQ(FeedbackMelding::lengte(" \n "), 0u);
}

// A comment survives only on mac and app; the keyboard platform drops even a non-empty comment,
// and cleaning can also empty it.
TEST(FeedbackMelding, ToelichtingPerPlatform) {
    EXPECT_EQ(melding("  Te traag\r\n", FeedbackPlatform::mac).tekst, "Te traag");
    EXPECT_EQ(melding("Te traag", FeedbackPlatform::app).tekst, "Te traag");
    EXPECT_EQ(melding("Te traag", FeedbackPlatform::toetsenbord).tekst, std::nullopt);
    EXPECT_EQ(melding(" \n ", FeedbackPlatform::mac).tekst, std::nullopt);
    EXPECT_EQ(melding(std::nullopt, FeedbackPlatform::mac).tekst, std::nullopt);
}

// Build and system text are cleaned more strictly than the comment. Line breaks, controls and even
// tabs are removed rather than replaced ("a\tb" gives "ab"). The text is then trimmed and cut to
// 40 scalars. An empty result becomes "?".
TEST(FeedbackMelding, BuildEnSysteemtekst) {
    struct Geval {
        std::string invoer, verwacht;
    };
    const std::vector<Geval> gevallen{
        {"1.4\n(27)", "1.4(27)"},
        {herhaal("x", 50), herhaal("x", 40)},
        {herhaal("é", 45), herhaal("é", 40)},
        {"", "?"},
        {" \t ", "?"},
        {"\n\r\u2028", "?"},
        {"  1.4 (27) \t", "1.4 (27)"},
        {"a\u2028b\u0085c\x7F"
         "d",
         "abcd"},
        {"a\tb", "ab"},
        {"  " + herhaal("y", 40) + "z", herhaal("y", 40)},
    };
    for (const auto& g : gevallen) {
        const FeedbackMelding m =
            melding(std::nullopt, FeedbackPlatform::mac, nullptr, nullptr, g.invoer, g.invoer);
        EXPECT_EQ(m.build, g.verwacht) << testing::PrintToString(g.invoer);
        EXPECT_EQ(m.os, g.verwacht) << testing::PrintToString(g.invoer);
    }
}

// The table keeps codes of 1 to 64 characters made of ASCII letters, digits and ".", "_", ":" and
// "-". It rejects codes with a space, a non-ASCII letter, a slash or a line break, as well as
// empty or 65-character codes. The processing time is carried over whether or not the code is
// kept.
TEST(FeedbackMelding, FoutcodeUitDeDiagnose) {
    struct Geval {
        std::string code;
        bool blijft;
    };
    const std::vector<Geval> gevallen{
        {"api-openai-401", true},  {"a.b_c:d-E9", true},  {herhaal("a", 64), true},
        {herhaal("a", 65), false}, {"", false},           {"api openai", false},
        {"fout-é", false},         {"geen/slash", false}, {"regel\n", false},
    };
    for (const auto& g : gevallen) {
        const DictaatDiagnose d = diagnose(g.code, 1200);
        const FeedbackMelding m = melding(std::nullopt, FeedbackPlatform::mac, nullptr, &d);
        EXPECT_EQ(m.foutcode, g.blijft ? std::optional<std::string>(g.code) : std::nullopt)
            << testing::PrintToString(g.code);
        EXPECT_EQ(m.verwerkingsMs, 1200);
    }

    const DictaatDiagnose succes = diagnose(std::nullopt, std::nullopt);
    const FeedbackMelding m = melding(std::nullopt, FeedbackPlatform::mac, nullptr, &succes);
    EXPECT_EQ(m.foutcode, std::nullopt);
    EXPECT_EQ(m.verwerkingsMs, std::nullopt);
    // Without a diagnosis there is no code at all.
    EXPECT_EQ(melding().foutcode, std::nullopt);
}

// The processing time is clamped to 0 through 3 600 000 ms. One millisecond over, or INT64_MAX,
// becomes 3 600 000, and any negative value becomes 0; the extremes show that no overflow occurs
// on the way.
TEST(FeedbackMelding, VerwerkingstijdBinnenGrenzen) {
    const std::vector<std::pair<int64_t, int64_t>> gevallen{
        {0, 0},  {1235, 1235},  {3'600'000, 3'600'000}, {3'600'001, 3'600'000}, {INT64_MAX, 3'600'000},
        {-1, 0}, {INT64_MIN, 0}};
    for (const auto& [ms, verwacht] : gevallen) {
        const DictaatDiagnose d = diagnose(std::nullopt, ms);
        EXPECT_EQ(melding(std::nullopt, FeedbackPlatform::mac, nullptr, &d).verwerkingsMs, verwacht) << ms;
    }
}

// DictaatDiagnose::maak turns the API failure into the code "api-openai-401". It turns 1.2345 into
// 1235 ms: scaled by 1000 gives 1234.5, which rounds up.
TEST(FeedbackMelding, DiagnoseVanHetLaatsteDictaat) {
    const DictaatDiagnose mislukt = DictaatDiagnose::maak(HerkenningsFout::api(Aanbieder::openAI, 401),
                                                          1.2345, Datum{1'700'000'000'000.0});
    const FeedbackMelding m = melding(std::nullopt, FeedbackPlatform::mac, nullptr, &mislukt);
    EXPECT_EQ(m.foutcode, "api-openai-401");
    EXPECT_EQ(m.verwerkingsMs, 1235);

    // A stored record is read back as it stands; the report holds its own limits.
    const auto bewaard = DictaatDiagnose::uitJson(
        *json::ontleed(R"j({"foutcode":"geen audio","verwerkingsMs":99000000,"tijd":1700000000000})j"));
    ASSERT_TRUE(bewaard);
    const FeedbackMelding uitOpslag = melding(std::nullopt, FeedbackPlatform::mac, nullptr, &*bewaard);
    // "geen audio" contains a space, so the report drops it even though the stored record kept it.
    EXPECT_EQ(uitOpslag.foutcode, std::nullopt);
    EXPECT_EQ(uitOpslag.verwerkingsMs, 3'600'000);
    // With no code, no settings and no comment, the JSON leaves out foutcode, modus and tekst
    // entirely instead of writing null.
    EXPECT_EQ(json::schrijf(uitOpslag.naarJson()),
              R"j({"build":"1.4 (27)","categorie":"top","os":"Debian GNU/Linux 12 6.1.0","platform":"mac",)j"
              R"j("verwerkings_ms":3600000})j");
}

// When not on the device, the mode follows the motor: openAI gives "wereldwijd", mistral "europa",
// test "test", zegwerk "uitnodiging". With opToestel set, every motor gives "opToestel". Without
// settings there is no mode.
TEST(FeedbackMelding, ModusUitDeInstellingen) {
    ZegwerkInstellingen i = ZegwerkInstellingen::standaard();
    i.opToestel = false;
    const std::vector<std::pair<Motor, std::string>> gevallen{{Motor::openAI, "wereldwijd"},
                                                              {Motor::mistral, "europa"},
                                                              {Motor::test, "test"},
                                                              {Motor::zegwerk, "uitnodiging"}};
    for (const auto& [motor, modus] : gevallen) {
        i.motor = motor;
        EXPECT_EQ(melding(std::nullopt, FeedbackPlatform::mac, &i).modus, modus);
    }
    i.opToestel = true;
    for (Motor motor : alleMotoren) {
        i.motor = motor;
        EXPECT_EQ(melding(std::nullopt, FeedbackPlatform::mac, &i).modus, "opToestel");
    }
    EXPECT_EQ(melding().modus, std::nullopt);
}

// The four required fields appear in alphabetical key order with no optional keys.
TEST(FeedbackMelding, JsonZonderOptioneleVelden) {
    const FeedbackMelding m = melding();
    EXPECT_EQ(
        json::schrijf(m.naarJson()),
        R"j({"build":"1.4 (27)","categorie":"top","os":"Debian GNU/Linux 12 6.1.0","platform":"mac"})j");
    // The settings alone add only the mode.
    const ZegwerkInstellingen i = ZegwerkInstellingen::standaard();
    EXPECT_FALSE(melding(std::nullopt, FeedbackPlatform::mac, &i).naarJson().contains("tekst"));
}

// All eight keys come out in alphabetical order. The platform is written as its raw value
// "ios-app". In the comment, quotes are escaped and the slash is left as is, and CR LF has been
// cleaned to one "\n" before escaping.
TEST(FeedbackMelding, JsonMetAlleVeldenInSleutelvolgorde) {
    ZegwerkInstellingen i = ZegwerkInstellingen::standaard();
    i.opToestel = false;
    i.motor = Motor::zegwerk;
    const DictaatDiagnose d = diagnose("server-502", 1235);
    const FeedbackMelding m(FeedbackCategorie::tekst, "Zei \"a/b\"\r\nfout", FeedbackPlatform::app, &i, &d,
                            "2.0 (5)", "Ubuntu 24.04 6.8.0");
    EXPECT_EQ(
        FeedbackVersturen::verzoek(m).inhoud,
        R"j({"build":"2.0 (5)","categorie":"tekst","foutcode":"server-502","modus":"uitnodiging",)j"
        R"j("os":"Ubuntu 24.04 6.8.0","platform":"ios-app","tekst":"Zei \"a/b\"\nfout","verwerkings_ms":1235})j");
}

// The raw values round-trip both ways and alleFeedbackCategorieen lists the categories in this
// order. uitRauw is case-sensitive, so "Top" is not read as top. naam gives the Dutch label shown
// to users.
TEST(FeedbackMelding, RuweWaarden) {
    const std::vector<std::pair<FeedbackCategorie, std::string>> categorieen{
        {FeedbackCategorie::tekst, "tekst"},
        {FeedbackCategorie::traag, "traag"},
        {FeedbackCategorie::top, "top"},
        {FeedbackCategorie::anders, "anders"}};
    ASSERT_EQ(alleFeedbackCategorieen.size(), categorieen.size());
    for (std::size_t n = 0; n < categorieen.size(); ++n) {
        EXPECT_EQ(alleFeedbackCategorieen[n], categorieen[n].first);
        EXPECT_EQ(rauw(categorieen[n].first), categorieen[n].second);
        EXPECT_EQ(uitRauw<FeedbackCategorie>(categorieen[n].second), categorieen[n].first);
    }
    EXPECT_EQ(uitRauw<FeedbackCategorie>("Top"), std::nullopt);
    EXPECT_EQ(naam(FeedbackCategorie::traag), "Duurt te lang");

    EXPECT_EQ(rauw(FeedbackPlatform::toetsenbord), "ios-keyboard");
    EXPECT_EQ(rauw(FeedbackPlatform::app), "ios-app");
    EXPECT_EQ(rauw(FeedbackPlatform::mac), "mac");
    EXPECT_EQ(uitRauw<FeedbackPlatform>("ios-keyboard"), FeedbackPlatform::toetsenbord);
}

// huidigeBuild formats "version (build)" and puts "?" in place of a missing part.
TEST(FeedbackMelding, BuildtekstUitDeVersie) {
    EXPECT_EQ(FeedbackMelding::huidigeBuild("1.4", "27"), "1.4 (27)");
    EXPECT_EQ(FeedbackMelding::huidigeBuild(std::nullopt, "27"), "? (27)");
    EXPECT_EQ(FeedbackMelding::huidigeBuild("1.4", std::nullopt), "1.4 (?)");
}

// linuxOS builds the system text from os-release contents and the kernel release. The kernel part
// keeps the first three dotted numbers and pads missing ones with zeros: "6.6" gives 6.6.0, "5"
// gives 5.0.0, and "6.10.1+deb" gives 6.10.1.
TEST(FeedbackMelding, SysteemtekstOpLinux) {
    const std::string debian = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                               "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nID=debian\n";
    EXPECT_EQ(FeedbackMelding::linuxOS(debian, "6.1.0-18-amd64"), "Debian GNU/Linux 12 6.1.0");

    struct Geval {
        std::string osRelease, kernel, verwacht;
    };
    // These cases show comment lines and CR LF endings are skipped. Single quotes and double
    // quotes with backslash escapes are unquoted. Empty contents fall back to "Linux", and an
    // empty kernel string leaves the kernel part out.
    const std::vector<Geval> gevallen{
        {"NAME=\"Arch Linux\"\nPRETTY_NAME=\"Arch Linux\"\nBUILD_ID=rolling\n", "6.9.7-arch1-1",
         "Arch Linux 6.9.7"},
        {"NAME=Fedora\nVERSION_ID=40\n", "6.8.5-301.fc40.x86_64", "Fedora 40 6.8.5"},
        {"# comment\r\nNAME='Alpine Linux'\r\nVERSION_ID=3.20.1\r\n", "6.6", "Alpine Linux 3.20.1 6.6.0"},
        {"NAME=\"Say \\\"hi\\\"\"\nVERSION_ID=\"1\"\n", "5", "Say \"hi\" 1 5.0.0"},
        {"", "6.1.0", "Linux 6.1.0"},
        {"NAME=Debian\n", "", "Debian"},
        {"PRETTY_NAME=\"Debian GNU/Linux trixie/sid\"\nNAME=\"Debian GNU/Linux\"\n", "6.10.1+deb",
         "Debian GNU/Linux trixie/sid 6.10.1"},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(FeedbackMelding::linuxOS(g.osRelease, g.kernel), g.verwacht) << g.verwacht;

    // The running system: a distribution followed by three kernel numbers, and at most 40 in a report.
    const std::string hier = FeedbackMelding::huidigOS();
    // The pattern needs a non-space first character and ends in a space followed by three dotted
    // numbers, the shape linuxOS produces from a real kernel release.
    static const tekst::Patroon vorm(R"(^\S.* \d+\.\d+\.\d+$)");
    EXPECT_TRUE(vorm.komtGeheelOvereen(hier)) << hier;
    // A long distribution name is cut to 40 scalars once it goes into a report, whatever huidigOS
    // returns.
    EXPECT_LE(
        tekst::aantalScalars(melding(std::nullopt, FeedbackPlatform::mac, nullptr, nullptr, "1", hier).os),
        40u);
}

// The request is a POST to the server base address plus "/feedback", with a 10-second limit. Its
// only header is Content-Type, and its body is exactly the report's JSON.
TEST(FeedbackVersturen, Verzoek) {
    const HTTPVerzoek v = FeedbackVersturen::verzoek(melding("hoi"));
    EXPECT_EQ(v.methode, "POST");
    EXPECT_EQ(v.adres, ZegwerkServer::basisAdres() + "/feedback");
    EXPECT_EQ(FeedbackVersturen::adres(), v.adres);
    EXPECT_EQ(v.tijdslimiet, 10);
    const std::vector<std::pair<std::string, std::string>> koppen{{"Content-Type", "application/json"}};
    EXPECT_EQ(v.kopregels.alle(), koppen);
    EXPECT_EQ(v.inhoud, json::schrijf(melding("hoi").naarJson()));
}

TEST(FeedbackVersturen, NaarDeStandInServer) {
    StandInServer server;
    server.zet("/feedback", GeplandAntwoord::json(204, ""));
    Omleiding transport(ZegwerkServer::basisAdres(), server.adres());

    ZegwerkInstellingen i = ZegwerkInstellingen::standaard();
    i.opToestel = false;
    i.motor = Motor::zegwerk;
    const DictaatDiagnose d = diagnose("geen-netwerk", 873);
    const FeedbackMelding m(FeedbackCategorie::traag, "Duurde lang\r\nna het loslaten", FeedbackPlatform::mac,
                            &i, &d, "0.1.0 (12)", "Debian GNU/Linux 12 6.1.0");
    EXPECT_EQ(verstuurFout(m, transport), std::nullopt);

    const auto ontvangen = server.verzoeken();
    ASSERT_EQ(ontvangen.size(), 1u);
    const auto& r = ontvangen[0];
    EXPECT_EQ(r.methode, "POST");
    EXPECT_EQ(r.pad, "/feedback");
    EXPECT_EQ(
        r.inhoud,
        R"j({"build":"0.1.0 (12)","categorie":"traag","foutcode":"geen-netwerk","modus":"uitnodiging",)j"
        R"("os":"Debian GNU/Linux 12 6.1.0","platform":"mac","tekst":"Duurde lang\nna het loslaten",)"
        R"j("verwerkings_ms":873})j");
    EXPECT_EQ(r.kop("Content-Type"), "application/json");
    EXPECT_EQ(r.aantalKoppen("Content-Type"), 1u);
    EXPECT_EQ(r.aantalKoppen("Authorization"), 0u);
    EXPECT_EQ(r.aantalKoppen("X-Zegwerk-Aanbieder"), 0u);
    EXPECT_EQ(r.aantalKoppen("Cookie"), 0u);
}

// The cases show any 2xx status succeeds whatever the body, even 299 with non-JSON text. A 429
// becomes teVaak. Every other status, including 300, becomes geweigerd with that status, and the
// body is not read for an error.
TEST(FeedbackVersturen, AntwoordenVanDeServer) {
    StandInServer server;
    Omleiding transport(ZegwerkServer::basisAdres(), server.adres());
    struct Geval {
        int status;
        std::string inhoud;
        std::optional<FeedbackFout> verwacht;
    };
    const std::vector<Geval> gevallen{
        {200, R"j({"ok":true})j", std::nullopt},
        {201, "", std::nullopt},
        {204, "", std::nullopt},
        {299, "geen json", std::nullopt},
        {429, R"j({"fout":"te-vaak"})j", FeedbackFout::teVaak()},
        {300, "", FeedbackFout::geweigerd(300)},
        {400, R"j({"fout":"ongeldig"})j", FeedbackFout::geweigerd(400)},
        {401, "", FeedbackFout::geweigerd(401)},
        {404, "", FeedbackFout::geweigerd(404)},
        {413, "", FeedbackFout::geweigerd(413)},
        {500, "<html>", FeedbackFout::geweigerd(500)},
        {503, R"j({"fout":"aanbieder-niet-beschikbaar"})j", FeedbackFout::geweigerd(503)},
    };
    for (const auto& g : gevallen) {
        // One server serves every case and its answer is replaced before each send, so
        // server.aantal at the end counts exactly one request per case.
        server.zet("/feedback", GeplandAntwoord::json(g.status, g.inhoud));
        EXPECT_EQ(verstuurFout(melding(), transport), g.verwacht) << g.status;
    }
    EXPECT_EQ(server.aantal(), gevallen.size()); // nothing is retried
}

// A closed port, a listener that never answers (given a 0.3-second limit), a listener that closes
// at once, and any exception from the transport all become geenVerbinding, which carries no
// status.
TEST(FeedbackVersturen, GeenVerbinding) {
    Omleiding geslotenPoort(ZegwerkServer::basisAdres(),
                            "http://127.0.0.1:" + std::to_string(RuweLuisteraar::geslotenPoort()));
    EXPECT_EQ(verstuurFout(melding(), geslotenPoort), FeedbackFout::geenVerbinding());

    RuweLuisteraar stil(RuweLuisteraar::Gedrag::nooitAntwoord);
    Omleiding zonderAntwoord(ZegwerkServer::basisAdres(), "http://127.0.0.1:" + std::to_string(stil.poort()),
                             0.3);
    EXPECT_EQ(verstuurFout(melding(), zonderAntwoord), FeedbackFout::geenVerbinding());

    RuweLuisteraar sluit(RuweLuisteraar::Gedrag::sluitMeteen);
    Omleiding dicht(ZegwerkServer::basisAdres(), "http://127.0.0.1:" + std::to_string(sluit.poort()));
    EXPECT_EQ(verstuurFout(melding(), dicht), FeedbackFout::geenVerbinding());

    // Whatever the transport throws counts as no connection.
    NepTransport nep;
    nep.antwoord = [](const HTTPVerzoek&) -> HTTPResultaat { throw std::runtime_error("kapot"); };
    EXPECT_EQ(verstuurFout(melding(), nep), FeedbackFout::geenVerbinding());
    // Even a HerkenningsFout from the transport is reported as no connection; it does not pass
    // through as it does in the data tests.
    nep.antwoord = [](const HTTPVerzoek&) -> HTTPResultaat { throw HerkenningsFout::serverFout(500); };
    EXPECT_EQ(verstuurFout(melding(), nep), FeedbackFout::geenVerbinding());
}

// Cancellation leaves verstuur as UrlFout with code cancelled instead of a FeedbackFout. This
// holds for a stop asked for while waiting, for a transport that reports cancelled itself, and for
// any failure once the stop was requested.
TEST(FeedbackVersturen, AnnulerenIsGeenFoutmelding) {
    // Returns the UrlFout code, or nothing when the call returns; any other exception escapes and
    // fails the test.
    auto code = [](auto&& stuur) -> std::optional<UrlFout::Code> {
        try {
            stuur();
        } catch (const UrlFout& f) {
            return f.code();
        }
        return std::nullopt;
    };

    // Stopped while waiting for the answer.
    RuweLuisteraar stil(RuweLuisteraar::Gedrag::nooitAntwoord);
    Omleiding transport(ZegwerkServer::basisAdres(), "http://127.0.0.1:" + std::to_string(stil.poort()));
    std::stop_source bron;
    // The std::jthread requests the stop after 200 ms and joins when the test ends. Because `bron`
    // is declared first, it is destroyed after the thread that uses it.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(200ms);
        bron.request_stop();
    });
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(code([&] { FeedbackVersturen::verstuur(melding(), transport, bron.get_token()); }),
              UrlFout::Code::cancelled);
    // No time-limit override is given here, so the request's own 10-second limit applies;
    // finishing within 5 s shows the stop, not that limit, ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);

    // A cancelled load, or any failure once the stop was asked for.
    NepTransport nep;
    nep.antwoord = [](const HTTPVerzoek&) -> HTTPResultaat { throw UrlFout(UrlFout::Code::cancelled); };
    EXPECT_EQ(code([&] { FeedbackVersturen::verstuur(melding(), nep); }), UrlFout::Code::cancelled);
    std::stop_source gestopt;
    // The stop is requested before sending, so the transport's lost-connection error is reported
    // as cancelled.
    gestopt.request_stop();
    nep.antwoord = [](const HTTPVerzoek&) -> HTTPResultaat {
        throw UrlFout(UrlFout::Code::networkConnectionLost);
    };
    EXPECT_EQ(code([&] { FeedbackVersturen::verstuur(melding(), nep, gestopt.get_token()); }),
              UrlFout::Code::cancelled);
}

// The user messages are in Dutch. geweigerd includes the status, and two geweigerd values with
// different statuses compare unequal.
TEST(FeedbackFout, Meldingen) {
    EXPECT_EQ(FeedbackFout::geweigerd(500).melding(),
              "Versturen lukte niet (fout 500). Probeer het opnieuw.");
    EXPECT_EQ(FeedbackFout::geweigerd(404).melding(),
              "Versturen lukte niet (fout 404). Probeer het opnieuw.");
    EXPECT_EQ(FeedbackFout::geenVerbinding().melding(),
              "Versturen lukte niet: geen verbinding. Probeer het opnieuw.");
    EXPECT_EQ(FeedbackFout::teVaak().melding(),
              "Te veel meldingen achter elkaar. Probeer het over een uur opnieuw.");
    EXPECT_NE(FeedbackFout::geweigerd(500), FeedbackFout::geweigerd(502));
    EXPECT_EQ(FeedbackFout::geenVerbinding().status(), std::nullopt);
}
