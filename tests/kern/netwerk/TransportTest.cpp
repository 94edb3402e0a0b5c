/*
 * Exercises the curl-backed HTTP transport and the multipart form builder against local servers:
 * StandInServer serves whole scripted HTTP answers, while RuweLuisteraar plays raw bytes, resets
 * or silence. Each request goes through verstuur, which either returns status, headers and body or
 * throws a UrlFout whose code the helper foutcode pulls out. The tests pin how connection
 * failures, broken answers, time-outs, stops, redirects, header injection and size limits map onto
 * those codes. Several also pass requests through HerkenningsFout::verstuur to check how transport
 * codes become user-facing errors per provider.
 */
#include "StandInServer.h"

#include "Verwerking/CurlTransport.h"
#include "Verwerking/HerkenningsFout.h"
#include "Verwerking/Multipart.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

using namespace zegwerk;
using namespace std::chrono_literals;
using namespace std::string_literals;
using C = UrlFout::Code;
using test::GeplandAntwoord;
using test::RuweLuisteraar;
using test::StandInServer;

namespace {

// Reduces one request to its error code. nullopt means verstuur returned normally, whatever the
// HTTP status, because only a thrown UrlFout yields a code. The default-constructed stop token has
// no stop state, so it can never ask for a stop.
std::optional<C> foutcode(HTTPTransport& t, const HTTPVerzoek& v, std::stop_token stop = {}) {
    try {
        t.verstuur(v, stop);
    } catch (const UrlFout& f) {
        return f.code();
    }
    return std::nullopt;
}

// Sets only the address and the time-out in seconds; every other field keeps HTTPVerzoek's
// defaults. The 10 s default is long enough to matter only in tests that pass a smaller limit.
HTTPVerzoek verzoekNaar(std::string adres, double tijdslimiet = 10) {
    HTTPVerzoek v;
    v.adres = std::move(adres);
    v.tijdslimiet = tijdslimiet;
    return v;
}

// Uses the monotonic clock so that wall-clock adjustments cannot skew the timing checks.
double secondenSinds(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

// A form with no parts still closes with its final delimiter, and the content type carries the
// same boundary.
TEST(Multipart, Opbouw) {
    EXPECT_EQ(MultipartFormulier("B").afgesloten(), "--B--\r\n");
    EXPECT_EQ(MultipartFormulier("B").contentType(), "multipart/form-data; boundary=B");

    MultipartFormulier f("B");
    f.veld("model", "x");
    EXPECT_EQ(f.afgesloten(), "--B\r\nContent-Disposition: form-data; name=\"model\"\r\n\r\nx\r\n--B--\r\n");

    // The explicit length keeps the embedded NUL; built from the literal alone, the string would
    // stop before it.
    f.bestand("file", "opname.m4a", "audio/mp4", std::string("a\0b", 3));
    const std::string twee = f.afgesloten();
    // The s suffix makes the expected text a std::string that keeps the NUL byte.
    EXPECT_EQ(twee, "--B\r\nContent-Disposition: form-data; name=\"model\"\r\n\r\nx\r\n"
                    "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"opname.m4a\"\r\n"
                    "Content-Type: audio/mp4\r\n\r\na\0b\r\n--B--\r\n"s);
    // Closing leaves the form as it was; a part added afterwards shows up in the next close only.
    EXPECT_EQ(f.afgesloten(), twee);
    f.veld("taal", "nl");
    // The 7 characters dropped are the closing "--B--\r\n" (5 plus CR LF), so the new part must
    // land just before the closing delimiter.
    EXPECT_EQ(f.afgesloten(),
              twee.substr(0, twee.size() - 7) +
                  "--B\r\nContent-Disposition: form-data; name=\"taal\"\r\n\r\nnl\r\n--B--\r\n");
}

TEST(Multipart, BytesOverDeLijn) {
    std::string audio;
    // Fills 4096 bytes cycling through 0..255, so every byte value appears 16 times in the file
    // part.
    for (int i = 0; i < 4096; ++i)
        audio.push_back(static_cast<char>(i % 256)); // NUL, CR, LF and high bytes
    MultipartFormulier f("zegwerk-3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    f.veld("model", "voxtral-mini-2602");
    f.veld("prompt", "Zegwerk, café\r\nnaïef");
    f.bestand("file", "opname.wav", "audio/wav", audio);

    // neemOp records the request line, headers and body it receives, which the checks below read
    // back through kop() and inhoud(), and answers with the given JSON.
    RuweLuisteraar server(RuweLuisteraar::Gedrag::neemOp, R"({"text":"hallo"})");
    HTTPVerzoek v = verzoekNaar(server.adres("/v1/audio/transcriptions"));
    v.methode = "POST";
    v.kopregels.zet("Content-Type", f.contentType());
    v.inhoud = f.afgesloten();

    CurlTransport t;
    const auto r = t.verstuur(v, {});
    EXPECT_EQ(r.antwoord.status, 200);
    EXPECT_EQ(r.inhoud, R"({"text":"hallo"})");
    // Compared with == inside EXPECT_TRUE, so a mismatch prints the message rather than both
    // binary bodies.
    EXPECT_TRUE(server.inhoud() == v.inhoud) << "body differs from the form's bytes";
    EXPECT_NE(server.kop().find("\r\nContent-Type: " + f.contentType() + "\r\n"), std::string::npos);
    EXPECT_NE(server.kop().find("POST /v1/audio/transcriptions HTTP/1.1\r\n"), std::string::npos);
}

TEST(CurlTransport, AntwoordenEnKopregels) {
    StandInServer server;
    // metKop adds an extra response header, used below to check header lookup.
    server.zet("/fout", GeplandAntwoord::tekst(500, "kapot").metKop("X-Proef", "een"));
    server.zet("/leeg", GeplandAntwoord::tekst(204, "", ""));
    CurlTransport t;

    // A 500 is a normal result at this layer.
    auto r = t.verstuur(verzoekNaar(server.adres("/fout")), {});
    EXPECT_EQ(r.antwoord.status, 500);
    EXPECT_EQ(r.inhoud, "kapot");
    // Header lookup ignores case: "x-proef" finds "X-Proef".
    EXPECT_EQ(r.antwoord.kopregels.waarde("x-proef"), "een");
    // A tekst answer is served as text/plain.
    EXPECT_EQ(r.antwoord.kopregels.waarde("Content-Type"), "text/plain");

    HTTPVerzoek v = verzoekNaar(server.adres("/leeg"));
    v.methode = "DELETE";
    v.kopregels.zet("Authorization", "Bearer t");
    v.kopregels.zet("authorization", "Bearer u"); // replaces, whatever the case
    r = t.verstuur(v, {});
    EXPECT_EQ(r.antwoord.status, 204);
    // The server logs requests in arrival order, so index 1 is the DELETE that followed /fout.
    const auto ontvangen = server.verzoeken();
    ASSERT_EQ(ontvangen.size(), 2u);
    EXPECT_EQ(ontvangen[1].methode, "DELETE");
    // Only one Authorization header went out, carrying the value set last.
    EXPECT_EQ(ontvangen[1].aantalKoppen("Authorization"), 1u);
    EXPECT_TRUE(ontvangen[1].kop("Authorization") == "Bearer u");
    // The transport adds no Cookie header of its own.
    EXPECT_FALSE(ontvangen[1].kop("Cookie"));
}

TEST(CurlTransport, Verbindingsfouten) {
    CurlTransport t;
    // geslotenPoort gives a port with nothing listening, so the connection is refused rather than
    // timing out.
    EXPECT_EQ(
        foutcode(t, verzoekNaar("http://127.0.0.1:" + std::to_string(RuweLuisteraar::geslotenPoort()) + "/")),
        C::cannotConnectToHost);
    // The .invalid top-level domain is reserved and never resolves.
    EXPECT_EQ(foutcode(t, verzoekNaar("http://zegwerk-bestaat-niet.invalid/")), C::cannotFindHost);
    EXPECT_EQ(foutcode(t, verzoekNaar("geen adres")), C::badURL);
    EXPECT_EQ(foutcode(t, verzoekNaar("ftp://127.0.0.1/")), C::unsupportedURL);
    {
        StandInServer server;
        // breekAfHalverwege makes the server close the connection partway through the 10000-byte
        // body.
        GeplandAntwoord half = GeplandAntwoord::json(200, std::string(10000, 'x'));
        half.breekAfHalverwege = true;
        server.zet("/half", half);
        // The server was reached: a body cut off is its broken answer, not a lost network.
        EXPECT_EQ(foutcode(t, verzoekNaar(server.adres("/half"))), C::badServerResponse);
        // TLS to a plain HTTP port fails the handshake.
        EXPECT_EQ(foutcode(t, verzoekNaar("https://127.0.0.1:" + std::to_string(server.poort()) + "/half")),
                  C::secureConnectionFailed);
        // A redirect is followed only to https, so a request never drops to plain http on the way.
        server.zet("/weg", GeplandAntwoord::tekst(302, "").metKop("Location", server.adres("/half")));
        // The Location target is plain http, so following it is refused with unsupportedURL.
        EXPECT_EQ(foutcode(t, verzoekNaar(server.adres("/weg"))), C::unsupportedURL);
        // A line break in a header would smuggle in headers of its own.
        HTTPVerzoek v = verzoekNaar(server.adres("/half"));
        v.kopregels.zet("Authorization", "Bearer a\r\nX-Ander: b");
        // The header with CR LF is refused with badURL.
        EXPECT_EQ(foutcode(t, v), C::badURL);
        // The count of 2 covers the first /half request and the /weg redirect, so the request with
        // the injected header never reached the server.
        EXPECT_EQ(server.aantal(), 2u);
    }
}

// Checks the static mapping from curl result codes without any network traffic. A send error
// counts as a lost connection, whereas a receive error means the server was reached and counts as
// a bad answer. Any code missing from the table, like out of memory, becomes onbekend.
TEST(CurlTransport, CurlcodesInEenTabel) {
    struct Geval {
        CURLcode curl;
        C code;
    } gevallen[] = {
        {CURLE_COULDNT_RESOLVE_HOST, C::cannotFindHost},
        {CURLE_COULDNT_CONNECT, C::cannotConnectToHost},
        {CURLE_OPERATION_TIMEDOUT, C::timedOut},
        {CURLE_SSL_CONNECT_ERROR, C::secureConnectionFailed},
        {CURLE_PEER_FAILED_VERIFICATION, C::serverCertificateUntrusted},
        {CURLE_GOT_NOTHING, C::badServerResponse},
        {CURLE_PARTIAL_FILE, C::badServerResponse},
        {CURLE_SEND_ERROR, C::networkConnectionLost},
        {CURLE_RECV_ERROR, C::badServerResponse},
        {CURLE_ABORTED_BY_CALLBACK, C::cancelled},
        {CURLE_WEIRD_SERVER_REPLY, C::badServerResponse},
        {CURLE_URL_MALFORMAT, C::badURL},
        {CURLE_TOO_MANY_REDIRECTS, C::httpTooManyRedirects},
        {CURLE_OUT_OF_MEMORY, C::onbekend},
    };
    // Streaming g.curl prints the numeric curl code when a case fails.
    for (const auto& g : gevallen)
        EXPECT_EQ(CurlTransport::code(g.curl), g.code) << g.curl;
}

TEST(CurlTransport, TijdslimietIsStilstand) {
    StandInServer server;
    // na(5s) holds the answer back for five seconds, far past the 0.3 s limit used here.
    server.zet("/traag", GeplandAntwoord::json(200, "{}").na(5s));
    CurlTransport t;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(foutcode(t, verzoekNaar(server.adres("/traag"), 0.3)), C::timedOut);
    const double duur = secondenSinds(begin);
    // The window of 0.25 to 3.0 s leaves slack for scheduling while still showing the limit fired
    // and nothing hung.
    EXPECT_GE(duur, 0.25);
    EXPECT_LT(duur, 3.0); // not a hang: well before the server would answer

    // A server that accepts and never says a word.
    RuweLuisteraar stil(RuweLuisteraar::Gedrag::nooitAntwoord);
    // nooitAntwoord accepts the connection but sends nothing, so only the time-out can end the
    // request.
    EXPECT_EQ(foutcode(t, verzoekNaar(stil.adres(), 0.3)), C::timedOut);
}

// The server was reached and began to answer, but what came was broken: a bad answer, never "no network".
TEST(CurlTransport, KapotAntwoordIsGeenNetwerkfout) {
    // Shared status line and header prefix; each case appends its own ending or cuts it off.
    const std::string kop = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    std::string groteKop = kop;
    // 400 headers of about 1 kB each give a header block of roughly 400 kB.
    for (int i = 0; i < 400; ++i)
        groteKop += "X-Vul-" + std::to_string(i) + ": " + std::string(1000, 'a') + "\r\n";
    struct Geval {
        const char* naam;
        // The cases named as resets set the script's fourth field to true; an empty script answers
        // nothing at all.
        RuweLuisteraar::Script script;
    } gevallen[] = {
        {"leeg antwoord", {}},
        {"kopblok van 400 kB", {groteKop + "Content-Length: 2\r\n\r\n{}"}},
        {"kopregel van 200 kB",
         {kop + "X-Lang: " + std::string(200'000, 'a') + "\r\nContent-Length: 2\r\n\r\n{}"}},
        {"gesloten midden in de inhoud", {kop + "Content-Length: 100\r\n\r\n{\"text\":"}},
        {"reset midden in de inhoud", {kop + "Content-Length: 100\r\n\r\n{\"text\":", {}, {}, true}},
        {"reset midden in de kop", {kop + "X-Half", {}, {}, true}},
        {"reset voor het antwoord", {"", {}, {}, true}},
        {"kapotte gzip", {kop + "Content-Encoding: gzip\r\nContent-Length: 4\r\n\r\nnope"}},
    };
    CurlTransport t;
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        RuweLuisteraar server(g.script);
        // Each case is sent twice to the same listener: once for the raw transport code, once
        // through the error helper.
        EXPECT_EQ(foutcode(t, verzoekNaar(server.adres())), C::badServerResponse);
        try {
            // HerkenningsFout::verstuur is expected to turn badServerResponse into
            // ongeldigAntwoord for the given provider, with a message naming that provider.
            HerkenningsFout::verstuur(verzoekNaar(server.adres()), t, Aanbieder::mistral);
            ADD_FAILURE();
        } catch (const HerkenningsFout& f) {
            EXPECT_EQ(f, HerkenningsFout::ongeldigAntwoord(Aanbieder::mistral));
            EXPECT_EQ(f.melding(), "Het antwoord van Mistral brak af. Probeer het opnieuw.");
        }
    }
}

// A server that drips its answer, or never ends it, cannot stretch a request past its time-out.
TEST(CurlTransport, TijdslimietGeldtVoorHetHeleAntwoord) {
    const std::string kop = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    struct Geval {
        const char* naam;
        RuweLuisteraar::Script script;
    } gevallen[] = {
        {"druppelend", {kop + "Content-Length: 40\r\n\r\n" + std::string(40, 'x'), 100ms}},
        {"eindeloos in stukken", {kop + "Transfer-Encoding: chunked\r\n\r\n", 100ms, "1\r\nx\r\n"}},
    };
    CurlTransport t;
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        RuweLuisteraar server(g.script);
        const auto begin = std::chrono::steady_clock::now();
        // With a 0.6 s limit, the expected window of 0.55 to 2.5 s shows the limit counts from the
        // start of the request and not only from the last byte.
        EXPECT_EQ(foutcode(t, verzoekNaar(server.adres(), 0.6)), C::timedOut);
        const double duur = secondenSinds(begin);
        EXPECT_GE(duur, 0.55);
        EXPECT_LT(duur, 2.5);
    }
    // A slow answer that is whole within the time-out is taken.
    RuweLuisteraar vlot(RuweLuisteraar::Script{kop + "Content-Length: 4\r\n\r\n{\"a\"", 5ms});
    EXPECT_EQ(t.verstuur(verzoekNaar(vlot.adres(), 5), {}).inhoud, "{\"a\"");
}

TEST(CurlTransport, StopBeeindigtDeOverdracht) {
    StandInServer server;
    server.zet("/traag", GeplandAntwoord::json(200, "{}").na(10s));
    CurlTransport t;

    std::stop_source bron;
    // The request runs on another thread so this thread can stop it while it is in flight; the
    // pair records when it returned.
    auto klaar = std::async(std::launch::async, [&] {
        const auto code = foutcode(t, verzoekNaar(server.adres("/traag"), 30), bron.get_token());
        return std::make_pair(code, std::chrono::steady_clock::now());
    });
    // Waiting until the server has the request makes the stop hit a transfer in progress, not a
    // connection still being set up.
    while (server.aantal() == 0)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(50ms);
    const auto gestopt = std::chrono::steady_clock::now();
    bron.request_stop();
    const auto [code, einde] = klaar.get();
    EXPECT_EQ(code, C::cancelled);
    // The request must end within 100 ms of the stop, far below the 10 s delay and the 30 s limit.
    EXPECT_LT(std::chrono::duration<double>(einde - gestopt).count(), 0.1);

    // Stopped before it starts: nothing is sent.
    std::stop_source al;
    // A stop already requested before the call ends it with cancelled; the server count stays at
    // 1.
    al.request_stop();
    EXPECT_EQ(foutcode(t, verzoekNaar(server.adres("/traag")), al.get_token()), C::cancelled);
    EXPECT_EQ(server.aantal(), 1u);
}

// Six threads each send five requests through one shared CurlTransport, so the server must see all
// 30 answered with 200.
TEST(CurlTransport, GelijktijdigeVerzoeken) {
    StandInServer server;
    server.zet("/ok", GeplandAntwoord::json(200, R"({"ok":true})"));
    CurlTransport t;
    std::vector<std::future<int>> taken;
    for (int d = 0; d < 6; ++d)
        taken.push_back(std::async(std::launch::async, [&] {
            int goed = 0;
            for (int i = 0; i < 5; ++i)
                goed += t.verstuur(verzoekNaar(server.adres("/ok")), {}).antwoord.status == 200;
            return goed;
        }));
    for (auto& taak : taken)
        EXPECT_EQ(taak.get(), 5);
    EXPECT_EQ(server.aantal(), 30u);
}

TEST(CurlTransport, CertificaatWordtAltijdGecontroleerd) {
    // The process id in the directory name keeps concurrent test runs from sharing key files.
    const auto map = std::filesystem::temp_directory_path() / ("zegwerk-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(map);
    const std::string sleutel = (map / "sleutel.pem").string(), cert = (map / "cert.pem").string();
    const std::string opdracht = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                 "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                 sleutel + "' -out '" + cert + "' >/dev/null 2>&1";
    // Without openssl the test skips, removing the directory first because GTEST_SKIP returns from
    // the test at once.
    if (std::system(opdracht.c_str()) != 0) {
        std::filesystem::remove_all(map);
        GTEST_SKIP() << "openssl could not make a test certificate";
    }
    httplib::SSLServer server(cert.c_str(), sleutel.c_str());
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    // bind_to_any_port picks a free port and returns it.
    const int poort = server.bind_to_any_port("127.0.0.1");
    std::thread draad([&] { server.listen_after_bind(); });
    // Waits for the listener so the request does not race its start-up.
    while (!server.is_running())
        std::this_thread::sleep_for(1ms);

    CurlTransport t;
    EXPECT_EQ(foutcode(t, verzoekNaar("https://127.0.0.1:" + std::to_string(poort) + "/")),
              C::serverCertificateUntrusted);
    // Stops and joins the server thread before the key files are removed.
    server.stop();
    draad.join();
    std::filesystem::remove_all(map);
}

// A 401 becomes an api error carrying the provider and status; a refused connection becomes
// geenNetwerk with no provider.
TEST(CurlTransport, ViaDeVerzoekhulp) {
    StandInServer server;
    server.zet("/v1/models", GeplandAntwoord::json(401, R"({"error":"nee"})"));
    CurlTransport t;
    try {
        HerkenningsFout::verstuur(verzoekNaar(server.adres("/v1/models")), t, Aanbieder::openAI);
        ADD_FAILURE();
    } catch (const HerkenningsFout& f) {
        EXPECT_EQ(f, HerkenningsFout::api(Aanbieder::openAI, 401));
    }
    try {
        HerkenningsFout::verstuur(
            verzoekNaar("http://127.0.0.1:" + std::to_string(RuweLuisteraar::geslotenPoort())), t,
            Aanbieder::openAI);
        ADD_FAILURE();
    } catch (const HerkenningsFout& f) {
        EXPECT_EQ(f, HerkenningsFout(HerkenningsFout::Geval::geenNetwerk));
    }
}

// No answer body grows without bound: a larger one is an invalid answer, not a memory problem.
TEST(CurlTransport, AntwoordHeeftEenBovengrens) {
    StandInServer server;
    server.zet("/precies", GeplandAntwoord::tekst(200, std::string(1000, 'a')));
    server.zet("/teveel", GeplandAntwoord::tekst(200, std::string(1001, 'a')));
    server.zet("/fout", GeplandAntwoord::tekst(500, std::string(1001, 'a')));
    // One byte past the default bound, to check that the default limit applies when none is set.
    server.zet("/groot", GeplandAntwoord::tekst(200, std::string(HTTPVerzoek{}.maximumInhoud + 1, 'a')));
    CurlTransport t;

    HTTPVerzoek v = verzoekNaar(server.adres("/precies"));
    // With the bound at 1000, a body of exactly 1000 bytes is accepted and 1001 is refused.
    v.maximumInhoud = 1000;
    EXPECT_EQ(t.verstuur(v, {}).inhoud.size(), 1000u);
    // The 500 answer is refused too, so the bound holds whatever the status.
    for (const char* pad : {"/teveel", "/fout"}) {
        v.adres = server.adres(pad);
        EXPECT_EQ(foutcode(t, v), C::cannotParseResponse) << pad;
    }
    // The default bound is far above any transcript.
    EXPECT_GE(HTTPVerzoek{}.maximumInhoud, std::size_t{4} << 20);
    try {
        // An over-limit body reaches the error helper as ongeldigAntwoord, the same as a broken
        // answer.
        HerkenningsFout::verstuur(verzoekNaar(server.adres("/groot")), t, Aanbieder::mistral);
        ADD_FAILURE();
    } catch (const HerkenningsFout& f) {
        EXPECT_EQ(f, HerkenningsFout::ongeldigAntwoord(Aanbieder::mistral));
    }
}
