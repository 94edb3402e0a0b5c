/*
 * Tests the cache keys built by VergaderingVerzoekSleutel and BewaardAntwoord, a saved HTTP
 * answer. BewaardAntwoord covers its success range, its conversion from and back to HTTPAntwoord,
 * and its JSON form with strict decoding. The id is parsed from lowercase text, while every key
 * uses the uppercase form in idTekst.
 */
#include "Vergadering/BewaardAntwoord.h"
#include "Basis/JsonHulp.h"

#include <gtest/gtest.h>

using namespace zegwerk;

namespace {
// Dereferenced without a check, so the text must parse.
const Uuid id = *Uuid::vanTekst("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
const std::string idTekst = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
} // namespace

TEST(VerzoekSleutel, Vormen) {
    EXPECT_EQ(VergaderingVerzoekSleutel::voorvoegsel(id), "vergadering-" + idTekst + "-");
    EXPECT_EQ(VergaderingVerzoekSleutel::verslag(id), "vergadering-" + idTekst + "-verslag");
    // Period bounds in seconds become rounded milliseconds. For example, 0.0625 gives 62.5 and
    // then 63, and -0.0625 gives -63, so halves round away from zero. 7230.0004 gives 7230000,
    // 0.0005 gives 1 and 0.0004 gives 0. A start after the end is kept as it is.
    struct Geval {
        VergaderingTijdvak tijdvak;
        const char* einde;
    } gevallen[] = {
        {{0, 900}, "transcriptie-0-900000"},    {{0.0625, 1.5}, "transcriptie-63-1500"},
        {{-0.0625, 0}, "transcriptie--63-0"},   {{7200, 7230.0004}, "transcriptie-7200000-7230000"},
        {{0.0005, 0.0004}, "transcriptie-1-0"},
    };
    for (const auto& g : gevallen) {
        const std::string k = VergaderingVerzoekSleutel::transcriptie(id, g.tijdvak);
        EXPECT_EQ(k, "vergadering-" + idTekst + "-" + g.einde);
        EXPECT_TRUE(k.starts_with(VergaderingVerzoekSleutel::voorvoegsel(id)));
        EXPECT_TRUE(k.starts_with(VergaderingVerzoekSleutel::alle));
    }
    // One second's difference at the end yields a different key.
    EXPECT_NE(VergaderingVerzoekSleutel::transcriptie(id, {0, 900}),
              VergaderingVerzoekSleutel::transcriptie(id, {0, 901}));
}

TEST(BewaardAntwoord, Geslaagd) {
    // geslaagd holds for exactly 200 to 299 inclusive, including at the extreme int64 values.
    for (int64_t s : std::initializer_list<int64_t>{200, 204, 299})
        EXPECT_TRUE(BewaardAntwoord(s, {}, "").geslaagd()) << s;
    for (int64_t s : std::initializer_list<int64_t>{199, 300, 0, -1, -200, INT64_MIN, INT64_MAX})
        EXPECT_FALSE(BewaardAntwoord(s, {}, "").geslaagd()) << s;
}

TEST(BewaardAntwoord, UitEnTerugNaarAntwoord) {
    HTTPAntwoord a;
    a.status = 201;
    a.kopregels.voegToe("Content-Type", "application/json");
    a.kopregels.voegToe("Set-Cookie", "a=1");
    a.kopregels.voegToe("Set-Cookie", "b=2");
    a.kopregels.voegToe("X-Bytes", std::string("\xff\xfe", 2)); // no text: left out
    // The explicit length keeps the leading NUL byte in the body.
    const BewaardAntwoord b(a, std::string("\x00{}", 3));
    EXPECT_EQ(b.status, 201);
    // Repeated header values are joined with a comma and space into one entry, and the names keep
    // their case.
    EXPECT_EQ(b.headers, (std::map<std::string, std::string>{{"Content-Type", "application/json"},
                                                             {"Set-Cookie", "a=1, b=2"}}));

    const auto terug = b.httpAntwoord("https://relay.example/v1/vergadering/verslag");
    ASSERT_TRUE(terug);
    EXPECT_EQ(terug->status, 201);
    // The rebuilt answer finds headers whatever the case of the name, and it converts back to an
    // equal saved answer.
    EXPECT_EQ(terug->kopregels.waarde("content-type"), "application/json");
    EXPECT_EQ(BewaardAntwoord(*terug, b.body), b);

    // An empty address, one with no scheme, a non-HTTP scheme or no host gives no answer, and so
    // does a negative status.
    for (const char* url : {"", "relay/pad", "ftp://x", "https://"})
        EXPECT_FALSE(b.httpAntwoord(url)) << url;
    EXPECT_FALSE(BewaardAntwoord(-1, {}, "").httpAntwoord("https://x"));
}

TEST(BewaardAntwoord, GecodeerdeVorm) {
    const BewaardAntwoord b(200, {{"Retry-After", "5"}}, std::string("\x00\xff{", 3));
    const std::string tekst = json::schrijf(b.naarJson());
    // The body is written as encoded text, with three bytes becoming four characters, so any bytes
    // survive JSON.
    EXPECT_EQ(tekst, R"({"status":200,"headers":{"Retry-After":"5"},"body":"AP97"})");
    EXPECT_EQ(BewaardAntwoord::lees(*json::ontleed(tekst)), b);
    // Key order does not matter and unknown keys are ignored.
    EXPECT_EQ(BewaardAntwoord::lees(*json::ontleed(R"({"body":"","x":1,"headers":{},"status":204})")),
              BewaardAntwoord(204, {}, ""));

    // A missing body, a status given as a string or fraction, a non-string header value or a body
    // that does not decode makes lees throw DecodeerFout, and makes uitJson return nothing.
    for (const char* fout :
         {R"({"status":200,"headers":{}})", R"({"status":"200","headers":{},"body":""})",
          R"({"status":200.5,"headers":{},"body":""})", R"({"status":200,"headers":{"a":1},"body":""})",
          R"({"status":200,"headers":{},"body":"!!"})"}) {
        EXPECT_THROW(BewaardAntwoord::lees(*json::ontleed(fout)), DecodeerFout) << fout;
        EXPECT_FALSE(BewaardAntwoord::uitJson(*json::ontleed(fout))) << fout;
    }
}
