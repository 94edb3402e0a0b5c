#include "StandInServer.h"

#include "Verwerking/HerkenningsFout.h"
#include "Verwerking/ZegwerkLimiet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <unistd.h>

using namespace zegwerk;
using G = HerkenningsFout::Geval;
using C = UrlFout::Code;

namespace {

// A transport that answers from a function, for the request helper.
class NepTransport : public HTTPTransport {
  public:
    explicit NepTransport(std::function<HTTPResultaat()> f) : f_(std::move(f)) {}
    HTTPResultaat verstuur(HTTPVerzoek, std::stop_token) override {
        ++aantal;
        return f_();
    }
    int aantal = 0;

  private:
    std::function<HTTPResultaat()> f_;
};

HTTPResultaat antwoord(int64_t status, std::string inhoud = "") {
    HTTPResultaat r;
    r.antwoord.status = status;
    r.inhoud = std::move(inhoud);
    return r;
}

} // namespace

TEST(HerkenningsFout, CodesEnMeldingen) {
    struct Geval {
        HerkenningsFout fout;
        const char* code;
        const char* melding;
    } gevallen[] = {
        {HerkenningsFout::geenSleutel(Aanbieder::openAI), "geen-sleutel-openai",
         "Geen OpenAI-sleutel. Vul hem in bij Instellingen in de Zegwerk-app."},
        {HerkenningsFout::timeout(Aanbieder::mistral), "timeout-mistral",
         "Mistral reageert niet. Probeer het opnieuw."},
        // The relay had the request and answered too late: it was reached, and it is named.
        {HerkenningsFout::timeoutVanServer(Aanbieder::mistral), "timeout-mistral",
         "De Zegwerk-server antwoordde te traag. Probeer het opnieuw."},
        {HerkenningsFout::api(Aanbieder::openAI, 401), "api-openai-401",
         "OpenAI weigert de sleutel (fout 401)."},
        {HerkenningsFout::api(Aanbieder::mistral, 403), "api-mistral-403",
         "Mistral weigert de sleutel (fout 403)."},
        {HerkenningsFout::api(Aanbieder::mistral, 429), "api-mistral-429",
         "Mistral: limiet of tegoed op (fout 429)."},
        {HerkenningsFout::api(Aanbieder::openAI, 500), "api-openai-500", "OpenAI gaf een fout (code 500)."},
        {HerkenningsFout::ongeldigAntwoord(Aanbieder::mistral), "ongeldig-antwoord-mistral",
         "Onverwacht antwoord van Mistral."},
        // Who answered and whether the answer broke off change the wording, never the code.
        {HerkenningsFout::ongeldigAntwoord(Aanbieder::openAI, true), "ongeldig-antwoord-openai",
         "Het antwoord van OpenAI brak af. Probeer het opnieuw."},
        {HerkenningsFout::ongeldigAntwoordVanServer(Aanbieder::mistral), "ongeldig-antwoord-mistral",
         "Onverwacht antwoord van de Zegwerk-server. Probeer het opnieuw."},
        {HerkenningsFout::ongeldigAntwoordVanServer(Aanbieder::openAI, true), "ongeldig-antwoord-openai",
         "Het antwoord van de Zegwerk-server brak af. Probeer het opnieuw."},
        {HerkenningsFout::serverFout(502), "server-502", "De Zegwerk-server gaf een fout (code 502)."},
        {HerkenningsFout::toegangGeweigerd(401), "toegang-geweigerd-401",
         "De Zegwerk-server weigert je token (fout 401). Controleer je sleutelbos."},
        {HerkenningsFout::limietBereikt({ZegwerkLimiet::Soort::pogingen, std::nullopt}), "limiet-pogingen",
         "Te veel pogingen. Probeer het over een uur opnieuw."},
        {HerkenningsFout(G::geenNetwerk), "geen-netwerk", "Geen internet. Probeer het opnieuw."},
        {HerkenningsFout(G::geenAudio), "geen-audio", "Geen audio opgenomen. Probeer het opnieuw."},
        {HerkenningsFout(G::nietsVerstaan), "niets-verstaan", "Niets verstaan. Probeer het opnieuw."},
        {HerkenningsFout(G::opnameMislukt), "opname-mislukt",
         "Opnemen ging mis, er is niets ingevoegd. Probeer het opnieuw."},
        {HerkenningsFout(G::opnameOnderbroken), "opname-onderbroken",
         "Opname onderbroken: de microfoon veranderde. Er is niets ingevoegd. Probeer het opnieuw."},
        {HerkenningsFout(G::microfoonBezet), "microfoon-bezet",
         "Geen geluid van de microfoon. Gebruikt een andere app hem? Sluit die en tik opnieuw op Zegwerk."},
        {HerkenningsFout(G::geenToestemming), "geen-toestemming",
         "Geef eerst toestemming in de Zegwerk-app om audio naar de spraakdienst te sturen."},
        {HerkenningsFout(G::opToestelNietBeschikbaar), "op-toestel-niet-beschikbaar",
         "Offline herkennen lukt nog niet: Nederlands staat niet op je iPhone. Open Zegwerk een keer met "
         "internet."},
        {HerkenningsFout(G::geenSpraakToestemming), "geen-spraaktoestemming",
         "Offline herkennen: zet Spraakherkenning aan voor Zegwerk in Instellingen."},
        {HerkenningsFout(G::opschonenOpToestelMislukt), "opschonen-op-toestel-mislukt",
         "Opschonen op je iPhone lukte niet. Je tekst staat erin zonder opschonen."},
        {HerkenningsFout(G::serverNietBereikbaar), "server-onbereikbaar",
         "De Zegwerk-server is niet bereikbaar. Probeer het opnieuw."},
        {HerkenningsFout(G::dictaatTeLang), "dictaat-te-lang",
         "Dit dictaat is te lang voor de Zegwerk-server (maximaal 10 minuten). Er is niets ingevoegd."},
        {HerkenningsFout(G::audioOngeldig), "audio-ongeldig",
         "De Zegwerk-server kon deze opname niet lezen. Er is niets ingevoegd. Probeer het opnieuw."},
        {HerkenningsFout(G::aanbiederNietBeschikbaar), "aanbieder-niet-beschikbaar",
         "Deze spraakdienst is nu niet beschikbaar. Probeer het later opnieuw. Je kunt blijven typen."},
        {HerkenningsFout(G::geenToegang), "geen-toegang",
         "Geen toegangstoken in je sleutelbos. Zet het erin en probeer het opnieuw."},
        {HerkenningsFout::sleutelbosOnbereikbaar(std::nullopt), "sleutelbos-onbereikbaar",
         "Je sleutelbos is nu niet bereikbaar. Probeer het zo opnieuw."},
        {HerkenningsFout::sleutelbosOnbereikbaar(Aanbieder::mistral), "sleutelbos-onbereikbaar",
         "Je sleutelbos is nu niet bereikbaar. Probeer het zo opnieuw."},
        {HerkenningsFout::sleutelbosVergrendeld(std::nullopt), "sleutelbos-vergrendeld",
         "Sleutelbos op slot: niets verstuurd. Ontgrendel hem en dicteer opnieuw."},
        {HerkenningsFout::sleutelbosVergrendeld(Aanbieder::openAI), "sleutelbos-vergrendeld",
         "Sleutelbos op slot: niets verstuurd. Ontgrendel hem en dicteer opnieuw."},
        {HerkenningsFout(G::toegangOnbruikbaar), "toegang-onbruikbaar",
         "Het toegangstoken in je sleutelbos is onbruikbaar. Zet het er opnieuw in."},
    };
    for (const auto& g : gevallen) {
        EXPECT_EQ(g.fout.code(), g.code);
        EXPECT_STREQ(g.fout.what(), g.code);
        EXPECT_EQ(g.fout.melding(), g.melding) << g.code;
    }
}

TEST(HerkenningsFout, NetwerkfoutenEnGelijkheid) {
    EXPECT_TRUE(HerkenningsFout::timeout(Aanbieder::openAI).isNetwerkFout());
    EXPECT_TRUE(HerkenningsFout(G::geenNetwerk).isNetwerkFout());
    EXPECT_TRUE(HerkenningsFout(G::serverNietBereikbaar).isNetwerkFout());
    EXPECT_FALSE(HerkenningsFout::serverFout(502).isNetwerkFout());
    EXPECT_FALSE(HerkenningsFout::api(Aanbieder::openAI, 500).isNetwerkFout());
    EXPECT_FALSE(HerkenningsFout::limietBereikt({}).isNetwerkFout());
    EXPECT_FALSE(HerkenningsFout::toegangGeweigerd(403).isNetwerkFout());

    EXPECT_NE(HerkenningsFout::timeout(Aanbieder::openAI), HerkenningsFout::timeout(Aanbieder::mistral));
    EXPECT_EQ(HerkenningsFout(G::geenAudio), HerkenningsFout(G::geenAudio));
    EXPECT_NE(HerkenningsFout::api(Aanbieder::openAI, 401), HerkenningsFout::api(Aanbieder::openAI, 403));
    const ZegwerkLimiet metDatum{ZegwerkLimiet::Soort::dag, Datum{1000}};
    EXPECT_EQ(HerkenningsFout::limietBereikt(metDatum), HerkenningsFout::limietBereikt(metDatum));
    EXPECT_NE(HerkenningsFout::limietBereikt(metDatum),
              HerkenningsFout::limietBereikt({ZegwerkLimiet::Soort::dag, Datum{2000}}));
    EXPECT_NE(HerkenningsFout::serverFout(401), HerkenningsFout::toegangGeweigerd(401));
    // The wording details are not part of the error's identity.
    EXPECT_EQ(HerkenningsFout::ongeldigAntwoordVanServer(Aanbieder::openAI, true),
              HerkenningsFout::ongeldigAntwoord(Aanbieder::openAI));
    EXPECT_FALSE(HerkenningsFout::ongeldigAntwoordVanServer(Aanbieder::openAI).isNetwerkFout());
    EXPECT_TRUE(HerkenningsFout::timeoutVanServer(Aanbieder::openAI).isNetwerkFout());
    EXPECT_EQ(HerkenningsFout::timeoutVanServer(Aanbieder::openAI),
              HerkenningsFout::timeout(Aanbieder::openAI));
}

TEST(HerkenningsFout, VanAndereFouten) {
    const auto a = Aanbieder::mistral;
    // A recognition error passes unchanged, whatever provider the caller names.
    EXPECT_EQ(HerkenningsFout::van(HerkenningsFout::timeout(Aanbieder::openAI), a),
              HerkenningsFout::timeout(Aanbieder::openAI));
    EXPECT_EQ(HerkenningsFout::van(HerkenningsFout(G::serverNietBereikbaar), a),
              HerkenningsFout(G::serverNietBereikbaar));

    struct Geval {
        C code;
        HerkenningsFout verwacht;
    } gevallen[] = {
        {C::timedOut, HerkenningsFout::timeout(a)},
        {C::badServerResponse, HerkenningsFout::ongeldigAntwoord(a)},
        {C::cannotParseResponse, HerkenningsFout::ongeldigAntwoord(a)},
        {C::badURL, HerkenningsFout::ongeldigAntwoord(a)},
        {C::cancelled, HerkenningsFout(G::geenNetwerk)},
        {C::cannotFindHost, HerkenningsFout(G::geenNetwerk)},
        {C::cannotConnectToHost, HerkenningsFout(G::geenNetwerk)},
        {C::networkConnectionLost, HerkenningsFout(G::geenNetwerk)},
        {C::notConnectedToInternet, HerkenningsFout(G::geenNetwerk)},
        {C::secureConnectionFailed, HerkenningsFout(G::geenNetwerk)},
        {C::serverCertificateUntrusted, HerkenningsFout(G::geenNetwerk)},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(HerkenningsFout::van(UrlFout(g.code), a), g.verwacht) << naam(g.code);
    // The server sent something broken: its answer is to blame, not the network.
    EXPECT_TRUE(HerkenningsFout::van(UrlFout(C::badServerResponse), a).afgebroken());
    EXPECT_FALSE(HerkenningsFout::van(UrlFout(C::cannotParseResponse), a).afgebroken());

    EXPECT_EQ(HerkenningsFout::van(std::runtime_error("json"), a), HerkenningsFout::ongeldigAntwoord(a));
    EXPECT_EQ(HerkenningsFout::van(std::make_exception_ptr(42), a), HerkenningsFout::ongeldigAntwoord(a));
    EXPECT_EQ(HerkenningsFout::van(std::make_exception_ptr(UrlFout(C::timedOut)), a),
              HerkenningsFout::timeout(a));
}

TEST(HerkenningsFout, Statuscontrole) {
    for (int64_t goed : {200, 204, 299})
        EXPECT_NO_THROW(HerkenningsFout::controleer(goed, Aanbieder::openAI));
    for (int64_t fout : {199, 300, 304, 401, 500}) {
        try {
            HerkenningsFout::controleer(fout, Aanbieder::openAI);
            ADD_FAILURE() << fout;
        } catch (const HerkenningsFout& f) {
            EXPECT_EQ(f, HerkenningsFout::api(Aanbieder::openAI, fout));
        }
    }
}

TEST(HerkenningsFout, Verzoekhulp) {
    const HTTPVerzoek verzoek;
    const auto fout = [&](NepTransport& t) -> std::optional<HerkenningsFout> {
        try {
            HerkenningsFout::verstuur(verzoek, t, Aanbieder::mistral);
        } catch (const HerkenningsFout& f) {
            return f;
        }
        return std::nullopt;
    };

    NepTransport goed([] { return antwoord(201, "lichaam"); });
    const auto r = HerkenningsFout::verstuur(verzoek, goed, Aanbieder::mistral);
    EXPECT_EQ(r.inhoud, "lichaam");
    EXPECT_EQ(r.antwoord.status, 201);

    NepTransport status([] { return antwoord(429, "{}"); });
    EXPECT_EQ(fout(status), HerkenningsFout::api(Aanbieder::mistral, 429));
    NepTransport tijd([]() -> HTTPResultaat { throw UrlFout(C::timedOut); });
    EXPECT_EQ(fout(tijd), HerkenningsFout::timeout(Aanbieder::mistral));
    NepTransport verloren([]() -> HTTPResultaat { throw UrlFout(C::networkConnectionLost); });
    EXPECT_EQ(fout(verloren), HerkenningsFout(G::geenNetwerk));
    // What a relay transport throws reaches the caller unchanged.
    NepTransport relay([]() -> HTTPResultaat { throw HerkenningsFout(G::dictaatTeLang); });
    EXPECT_EQ(fout(relay), HerkenningsFout(G::dictaatTeLang));
    NepTransport vreemd([]() -> HTTPResultaat { throw std::bad_alloc(); });
    EXPECT_EQ(fout(vreemd), HerkenningsFout::ongeldigAntwoord(Aanbieder::mistral));
    EXPECT_EQ(relay.aantal, 1); // no retry
}

TEST(ZegwerkLimiet, UitAntwoord) {
    const auto dag6 = limiet::leesInternetDatum("2026-05-01T06:00:00Z");
    ASSERT_TRUE(dag6);
    EXPECT_EQ(dag6->ms, 1777615200000.0);
    const Datum nu = dag6->plus(-30 * 86400.0);

    const auto limietVan = [&](std::string inhoud, std::optional<std::string> retryAfter = std::nullopt) {
        HTTPAntwoord a;
        a.status = 429;
        if (retryAfter) a.kopregels.zet("retry-after", *retryAfter);
        return ZegwerkLimiet::vanAntwoord(inhoud, a, nu);
    };
    using S = ZegwerkLimiet::Soort;
    EXPECT_EQ(limietVan(R"({"soort":"dag","weer_mogelijk":"2026-05-01T06:00:00Z"})"),
              (ZegwerkLimiet{S::dag, dag6}));
    EXPECT_EQ(limietVan(R"({"soort":"maand","weer_mogelijk":"2026-05-01T06:00:00.500Z"})"),
              (ZegwerkLimiet{S::maand, Datum{dag6->ms + 500}}));
    EXPECT_EQ(limietVan(R"({"soort":"week"})"), (ZegwerkLimiet{S::dienst, std::nullopt}));
    EXPECT_EQ(limietVan(R"({"soort":"Dag"})"), (ZegwerkLimiet{S::dienst, std::nullopt}));
    EXPECT_EQ(limietVan("", "3600"), (ZegwerkLimiet{S::dienst, nu.plus(3600)}));
    EXPECT_EQ(limietVan("<html>", "1.5"), (ZegwerkLimiet{S::dienst, nu.plus(1.5)}));
    EXPECT_EQ(limietVan("", "Wed, 21 Oct 2026 07:28:00 GMT"), (ZegwerkLimiet{S::dienst, std::nullopt}));
    EXPECT_EQ(limietVan("", ""), (ZegwerkLimiet{S::dienst, std::nullopt}));
    // Only a wait from now to a year ahead gives a date; beyond it the message goes without one.
    EXPECT_EQ(limietVan("", "0"), (ZegwerkLimiet{S::dienst, nu}));
    EXPECT_EQ(limietVan("", "31622400"), (ZegwerkLimiet{S::dienst, nu.plus(ZegwerkLimiet::maximaleWacht)}));
    for (const char* ver : {"1e300", "31622401", "-1", "-0.5", "-1e300"})
        EXPECT_EQ(limietVan(R"({"soort":"dag"})", ver), (ZegwerkLimiet{S::dag, std::nullopt})) << ver;
    EXPECT_EQ(limietVan(R"({"soort":"dag"})", "1e300").melding(),
              "Je daglimiet is bereikt. Probeer het morgen opnieuw. Je kunt blijven typen.");
    // A readable date in the body wins over the header; an unreadable one leaves room for it.
    EXPECT_EQ(limietVan(R"({"soort":"totaal","weer_mogelijk":"2026-05-01T06:00:00Z"})", "60"),
              (ZegwerkLimiet{S::totaal, dag6}));
    EXPECT_EQ(limietVan(R"({"soort":"totaal","weer_mogelijk":"morgen"})", "60"),
              (ZegwerkLimiet{S::totaal, nu.plus(60)}));
    // A field of the wrong type spoils the whole body, as an undecodable body does.
    EXPECT_EQ(limietVan(R"({"soort":5,"weer_mogelijk":"2026-05-01T06:00:00Z"})"),
              (ZegwerkLimiet{S::dienst, std::nullopt}));
    EXPECT_EQ(limietVan(R"({"soort":null,"weer_mogelijk":"2026-05-01T06:00:00Z"})"),
              (ZegwerkLimiet{S::dienst, dag6}));

    // The date in the body is held to the same bounds as the header's wait: from now to a year ahead. A
    // moment outside them counts as unreadable, so the header may still give one.
    const std::vector<std::pair<const char*, std::optional<Datum>>> grenzen{
        {"2001-01-01T00:00:00Z", std::nullopt},
        {"2099-01-01T00:00:00Z", std::nullopt},
        {"2026-04-01T05:59:59Z", std::nullopt}, // a second before now
        {"2026-04-01T06:00:00Z", nu},
        {"2027-04-02T06:00:00Z", nu.plus(ZegwerkLimiet::maximaleWacht)},
        {"2027-04-02T06:00:01Z", std::nullopt},
    };
    for (const auto& [weer, verwacht] : grenzen) {
        const std::string inhoud = std::string(R"({"soort":"dag","weer_mogelijk":")") + weer + "\"}";
        EXPECT_EQ(limietVan(inhoud), (ZegwerkLimiet{S::dag, verwacht})) << weer;
        EXPECT_EQ(limietVan(inhoud, "60"), (ZegwerkLimiet{S::dag, verwacht ? verwacht : nu.plus(60)}))
            << weer;
    }
    for (const char* weer : {"2001-01-01T00:00:00Z", "2099-01-01T00:00:00Z"})
        EXPECT_EQ(limietVan(std::string(R"({"soort":"maand","weer_mogelijk":")") + weer + "\"}").melding(),
                  "Je maandlimiet is bereikt. Probeer het volgende maand opnieuw. Je kunt blijven typen.")
            << weer;
}

TEST(ZegwerkLimiet, Datums) {
    struct Geval {
        const char* tekst;
        std::optional<double> ms;
    } gevallen[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2026-05-01T08:00:00+02:00", 1777615200000.0},
        {"2026-04-30T23:00:00-07:00", 1777615200000.0},
        {"2024-02-29T00:00:00.25Z", 1709164800250.0},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-05-01T24:00:00Z", std::nullopt},
        {"2026-05-01T06:00:00", std::nullopt},
        {"2026-05-01 06:00:00Z", std::nullopt},
        {"2026-05-01T06:00:00.Z", std::nullopt},
        {"2026-05-01", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& g : gevallen) {
        const auto d = limiet::leesInternetDatum(g.tekst);
        EXPECT_EQ(d ? std::optional<double>(d->ms) : std::nullopt, g.ms) << g.tekst;
    }
    struct Getal {
        const char* tekst;
        std::optional<double> w;
    } getallen[] = {{"120", 120},
                    {"1.5", 1.5},
                    {"0", 0},
                    {".5", 0.5},
                    {"1e3", 1000},
                    {" 120", std::nullopt},
                    {"120s", std::nullopt},
                    {"", std::nullopt},
                    {"inf", std::nullopt},
                    {"nan", std::nullopt},
                    {"1e999", std::nullopt},
                    {"0x10", std::nullopt}};
    for (const auto& g : getallen)
        EXPECT_EQ(limiet::leesDecimaal(g.tekst), g.w) << g.tekst;
}

TEST(ZegwerkLimiet, Meldingen) {
    using S = ZegwerkLimiet::Soort;
    const Datum d = *limiet::leesInternetDatum("2026-05-01T06:00:00Z");
    EXPECT_EQ((ZegwerkLimiet{S::dag, std::nullopt}).melding(),
              "Je daglimiet is bereikt. Probeer het morgen opnieuw. Je kunt blijven typen.");
    EXPECT_EQ((ZegwerkLimiet{S::maand, std::nullopt}).melding(),
              "Je maandlimiet is bereikt. Probeer het volgende maand opnieuw. Je kunt blijven typen.");
    EXPECT_EQ((ZegwerkLimiet{S::totaal, std::nullopt}).melding(),
              "De Zegwerk-server heeft deze maand zijn limiet bereikt. Probeer het later opnieuw. Je kunt "
              "blijven typen.");
    for (S s : {S::dag, S::maand, S::totaal}) {
        const std::string m = ZegwerkLimiet{s, d}.melding();
        EXPECT_NE(m.find("Vanaf "), std::string::npos) << m;
        EXPECT_NE(m.find("2026"), std::string::npos) << m;
        EXPECT_EQ(m.find("%@"), std::string::npos) << m;
    }
    // These two never show the date.
    EXPECT_EQ((ZegwerkLimiet{S::dienst, d}).melding(),
              "De Zegwerk-server zit tijdelijk aan zijn limiet. Probeer het later opnieuw.");
    EXPECT_EQ((ZegwerkLimiet{S::pogingen, d}).melding(),
              "Te veel pogingen. Probeer het over een uur opnieuw.");
    EXPECT_EQ(HerkenningsFout::limietBereikt({S::dienst, d}).melding(),
              (ZegwerkLimiet{S::dienst, d}).melding());
    EXPECT_EQ(HerkenningsFout::limietBereikt({S::maand, d}).code(), "limiet-maand");
}

// The date in a limit message is Dutch whatever the desktop's locale. The language is fixed for the
// whole run on first use, so the check runs in a fresh copy of this program with an English locale.
TEST(ZegwerkLimiet, DatumAltijdInHetNederlands) {
    const Datum d = *limiet::leesInternetDatum("2026-05-01T06:00:00Z");
    if (std::getenv("ZEGWERK_PROEF_ENGELS")) {
        const std::string m = ZegwerkLimiet{ZegwerkLimiet::Soort::maand, d}.melding();
        EXPECT_NE(m.find("mei 2026"), std::string::npos) << m;
        EXPECT_EQ(m.find("May"), std::string::npos) << m;
        EXPECT_EQ(m.find("AM"), std::string::npos) << m;
        EXPECT_NE(m.find("06:00"), std::string::npos) << m;
        return;
    }
    char zelf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", zelf, sizeof zelf - 1);
    ASSERT_GT(n, 0);
    zelf[n] = '\0';
    const std::string opdracht = "env LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 TZ=UTC ZEGWERK_PROEF_ENGELS=1 '" +
                                 std::string(zelf) +
                                 "' --gtest_filter=ZegwerkLimiet.DatumAltijdInHetNederlands >/dev/null 2>&1";
    EXPECT_EQ(std::system(opdracht.c_str()), 0) << "run it with ZEGWERK_PROEF_ENGELS=1 to see the message";
}
