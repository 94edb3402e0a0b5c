// The log, feedback and permissions pages over the controller.
#include "regelaar/Opzet.h"

#include "../../kern/netwerk/StandInServer.h"

#include "Basis/JsonHulp.h"
#include "Regelaar/FeedbackPagina.h"
#include "Regelaar/LogboekPagina.h"
#include "Regelaar/ToestemmingenPagina.h"
#include "Verwerking/CurlTransport.h"

#include <gmock/gmock.h>

#include <QVariantMap>

#include <chrono>
#include <thread>
#include <utility>

using namespace zegwerk;
using namespace zegwerk::app;
using ::testing::ElementsAre;
using Stand = Toestemmingen::Stand;

namespace {

QVariantMap kaart(const QVariant& v) {
    return v.toMap();
}

} // namespace

TEST_F(RegelaarTest, LogboekToontDeNieuwste100) {
    auto& r = maak();
    r.log("opgeslagen");
    std::vector<LogRegel> vol;
    for (int i = 1; i <= 200; ++i)
        vol.push_back(
            LogRegel{Uuid::nieuw(), klok.nu().plus(i), LogRegel::Bron::app, "regel " + std::to_string(i)});
    r.zetLogregels(vol);
    LogboekPagina pagina(r);
    const QVariantList regels = pagina.regels();
    ASSERT_EQ(regels.size(), 100);
    // A number stays with its word when the line wraps.
    EXPECT_EQ(kaart(regels.front())["tekst"], "regel\u00A0200");
    EXPECT_EQ(kaart(regels.back())["tekst"], "regel\u00A0101");
    EXPECT_THAT(kaart(regels.front())["tijd"].toString().toStdString(),
                ::testing::MatchesRegex("[0-9]{2}:[0-9]{2}:[0-9]{2}"));

    int gewijzigd = 0;
    QObject::connect(&pagina, &LogboekPagina::regelsGewijzigd, [&] { ++gewijzigd; });
    pagina.wis();
    EXPECT_TRUE(pagina.regels().isEmpty());
    r.wachtOpLogboek();
    EXPECT_TRUE(opslag.logboek().empty()); // the line still queued from the start is gone too
    r.log("daarna");
    ASSERT_EQ(pagina.regels().size(), 1);
    EXPECT_EQ(kaart(pagina.regels().front())["tekst"], "daarna");
    EXPECT_EQ(gewijzigd, 2);
    r.wachtOpLogboek();
    EXPECT_EQ(opslag.logboek().size(), 1u);
}

TEST_F(RegelaarTest, ToestemmingenPaginaVolgtDeRegelaar) {
    toestemmingen.nu = {Stand::onbekend, Stand::onbekend, false};
    auto& r = maak();
    r.opstarten();
    std::vector<std::string> uitleg;
    int herstart = 0;
    ToestemmingenPagina pagina(r, {.openPrivacy = [&](const std::string& a) { uitleg.push_back(a); },
                                   .vraagMeldingen = {},
                                   .herstart = [&] { ++herstart; }});

    auto rij = [&](int i) { return kaart(pagina.rijen().at(i)); };
    EXPECT_EQ(rij(0)["titel"], "Microfoon");
    EXPECT_FALSE(rij(0)["uitleg"].toString().contains("\n"));
    EXPECT_TRUE(rij(1)["uitleg"].toString().endsWith("\nNog niet gevraagd."));
    EXPECT_FALSE(rij(2)["klaar"].toBool());
    EXPECT_EQ(pagina.houdtoetsTekst(), "Houdtoets is nog niet actief.");

    // Microphone not asked yet: asked off the main thread, then read again.
    toestemmingen.microfoonAntwoord = true;
    pagina.staToe(1);
    toestemmingen.nu.microfoon = Stand::toegestaan;
    for (int i = 0; i < 2000 && toestemmingen.microfoonGevraagd == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int i = 0; i < 2000 && r.toestemmingen().microfoon != Stand::toegestaan; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        klok.voerWachtendeUit();
    }
    EXPECT_TRUE(rij(0)["klaar"].toBool());
    EXPECT_TRUE(uitleg.empty());

    // Refused input monitoring shows its state text; the two Linux permissions are explained.
    toestemmingen.nu.invoermonitoring = Stand::geweigerd;
    int gewijzigd = 0;
    QObject::connect(&pagina, &ToestemmingenPagina::gewijzigd, [&] { ++gewijzigd; });
    pagina.getoond();
    EXPECT_GE(gewijzigd, 1);
    EXPECT_THAT(rij(1)["uitleg"].toString().toStdString(), ::testing::HasSubstr("\nStaat uit"));
    pagina.staToe(2);
    pagina.staToe(3);
    toestemmingen.nu.microfoon = Stand::geweigerd;
    klok.verstrijk(2); // the poll
    pagina.staToe(1);
    EXPECT_THAT(uitleg, ElementsAre("Privacy_ListenEvent", "Privacy_Accessibility", "Privacy_Microphone"));

    // Granted: one line and a check mark; the route follows the monitor.
    toestemmingen.nu = nep::NepToestemmingen::alles();
    klok.verstrijk(2);
    EXPECT_EQ(rij(1)["uitleg"].toString().count("\n"), 0);
    EXPECT_TRUE(rij(1)["klaar"].toBool());
    EXPECT_EQ(pagina.houdtoetsTekst(), "Houdtoets is actief (via de toetsenborden, evdev).");
    toestemmingen.nu.invoermonitoring = Stand::geweigerd;
    klok.verstrijk(2);
    EXPECT_EQ(pagina.houdtoetsTekst(), "Houdtoets is actief (via X11).");

    pagina.herstart();
    EXPECT_EQ(herstart, 1);
    pagina.vraagMeldingen(); // nothing wired: nothing happens

    // The notifications row offers its button until the desktop took a notice, then shows that.
    EXPECT_FALSE(pagina.meldingenAan());
    gewijzigd = 0;
    notificaties.neemAan();
    EXPECT_TRUE(pagina.meldingenAan());
    EXPECT_EQ(gewijzigd, 1);
}

// A Wayland session: the paste row names the route the session offers, also one that came only after
// the start, and the hold key's line follows the desktop's shortcuts when the desktop withdraws them.
TEST_F(RegelaarTest, ToestemmingenPaginaInEenWaylandSessie) {
    toestemmingen.nu = {Stand::toegestaan, Stand::geweigerd, false};
    auto& r = maak();
    monitor->bureaubladSneltoetsen = true;
    monitor->gebondenToets = "Right Alt";
    r.opstarten();
    std::pair<std::string, std::string> plakRij{"Plakken", "Geen weg om te plakken."};
    ToestemmingenPagina pagina(r, {.wayland = true, .plakRij = [&] { return plakRij; }});
    EXPECT_EQ(kaart(pagina.rijen().at(2))["titel"], "Plakken");
    EXPECT_FALSE(kaart(pagina.rijen().at(2))["klaar"].toBool());
    EXPECT_EQ(r.houdtoetsMechanisme(), SneltoetsMonitor::Mechanisme::portaal);
    EXPECT_THAT(pagina.houdtoetsTekst().toStdString(),
                ::testing::HasSubstr("sneltoetsen van het bureaublad"));
    // The menu names the key as the desktop bound it.
    EXPECT_EQ(r.sneltoetsRegels(), "Houd Right Alt ingedrukt");

    int gewijzigd = 0;
    QObject::connect(&pagina, &ToestemmingenPagina::gewijzigd, [&] { ++gewijzigd; });
    monitor->trekSneltoetsenIn();
    EXPECT_EQ(r.houdtoetsMechanisme(), SneltoetsMonitor::Mechanisme::geen);
    EXPECT_GE(gewijzigd, 1);
    EXPECT_EQ(pagina.houdtoetsTekst(), "Houdtoets is nog niet actief.");
    EXPECT_THAT(pagina.houdtoetsUitleg().toStdString(), ::testing::HasSubstr("groep input"));
    EXPECT_EQ(r.sneltoetsRegels(), "Houdtoets wacht op toegang tot het toetsenbord");

    // The desktop's portal came up after the start: the application reads the permissions again, and the
    // paste row follows.
    gewijzigd = 0;
    plakRij = {"Plakken via het bureaublad", "Via Extern bedienen."};
    toestemmingen.nu.toegankelijkheid = true;
    r.verversToestemmingen();
    EXPECT_GE(gewijzigd, 1);
    const QVariantMap plakken = kaart(pagina.rijen().at(2));
    EXPECT_EQ(plakken["titel"], "Plakken via het bureaublad");
    EXPECT_EQ(plakken["uitleg"], "Via Extern bedienen.");
    EXPECT_TRUE(plakken["klaar"].toBool());
}

// The tray's line and the permissions page say what a press of the hold key will really do: the key the
// desktop bound, that it bound none yet and where the user sets one, or that only X11 windows see it and
// what helps.
TEST_F(RegelaarTest, HoudtoetsregelEnToestemmingenZeggenWatEenDrukDoet) {
    using M = SneltoetsMonitor::Mechanisme;
    using B = SneltoetsMonitor::Bereik;
    struct Geval {
        const char* naam;
        M route;
        B bereik;
        std::string gebonden; // as the desktop names the key it bound
        std::string menu;
        std::string tekst;
        std::vector<std::string> uitleg; // parts of the explanation; empty: none
    };
    const std::vector<Geval> gevallen{
        {"toetsenborden",
         M::evdev,
         B::overal,
         "",
         "Houd Rechter Alt (AltGr) ingedrukt",
         "Houdtoets is actief (via de toetsenborden, evdev).",
         {}},
        {"X11-sessie",
         M::x11,
         B::overal,
         "",
         "Houd Rechter Alt (AltGr) ingedrukt",
         "Houdtoets is actief (via X11).",
         {}},
        {"X11 onder Wayland",
         M::x11,
         B::alleenX11Vensters,
         "",
         "Houd Rechter Alt (AltGr) ingedrukt (alleen in X11-vensters)",
         "Houdtoets werkt alleen in X11-vensters.",
         {"groep input"}},
        {"bureaublad bond een toets",
         M::portaal,
         B::overal,
         "Right Alt",
         "Houd Right Alt ingedrukt",
         "Houdtoets is actief: Right Alt (via de sneltoetsen van het bureaublad).",
         {"instellingen van je bureaublad"}},
        {"bureaublad bond geen toets",
         M::portaal,
         B::geenToets,
         "",
         "Houdtoets: kies een toets bij je bureaublad of zet je gebruiker in de groep input",
         "Het bureaublad gaf de houdtoets nog geen toets.",
         // A desktop may offer nothing to pick (Plasma 5.27): the route that needs no desktop is named.
         {"bij de sneltoetsen onder Zegwerk", "groep input"}},
        {"bureaublad antwoordt nog niet",
         M::portaal,
         B::wachtOpBureaublad,
         "",
         "Houdtoets wacht op het bureaublad",
         "Houdtoets wacht op het bureaublad.",
         {"vroeg het bureaublad"}},
        {"geen route",
         M::geen,
         B::overal,
         "",
         "Houdtoets wacht op toegang tot het toetsenbord",
         "Houdtoets is nog niet actief.",
         {"groep input"}},
    };
    auto& r = maak();
    r.opstarten();
    ToestemmingenPagina pagina(r, {.wayland = true});
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        toestemmingen.nu = {Stand::toegestaan, g.route == M::evdev ? Stand::toegestaan : Stand::geweigerd,
                            g.route == M::x11};
        monitor->bureaubladSneltoetsen = g.route == M::portaal;
        monitor->bereikNu = g.bereik;
        monitor->gebondenToets = g.gebonden;
        r.verversToestemmingen();
        ASSERT_EQ(r.houdtoetsMechanisme(), g.route);
        EXPECT_EQ(r.sneltoetsRegels(), g.menu);
        EXPECT_EQ(pagina.houdtoetsTekst().toStdString(), g.tekst);
        if (g.uitleg.empty()) EXPECT_TRUE(pagina.houdtoetsUitleg().isEmpty());
        for (const std::string& deel : g.uitleg)
            EXPECT_THAT(pagina.houdtoetsUitleg().toStdString(), ::testing::HasSubstr(deel));
    }
}

namespace {

// Sends to the stand-in instead of the relay's address; the rest is the real transport.
class NaarStandIn : public HTTPTransport {
  public:
    explicit NaarStandIn(std::string adres) : adres_(std::move(adres)) {}
    HTTPResultaat verstuur(HTTPVerzoek verzoek, std::stop_token stop) override {
        verzoek.adres = adres_;
        return echt_.verstuur(std::move(verzoek), stop);
    }

  private:
    std::string adres_;
    CurlTransport echt_;
};

} // namespace

class FeedbackTest : public RegelaarTest {
  protected:
    test::StandInServer relay;
    std::string doel = relay.adres("/feedback");
    std::unique_ptr<FeedbackPagina> pagina;

    void SetUp() override {
        auto& r = maak();
        pagina = std::make_unique<FeedbackPagina>(FeedbackPagina::Onderdelen{
            .achtergrond = r.achtergrond(),
            .omgeving = [&r] { return std::make_pair(r.instellingen(), std::optional<DictaatDiagnose>()); },
            .maakTransport = [this] { return std::make_shared<NaarStandIn>(doel); },
            .build = "1.0 (1)",
            .os = "Debian GNU/Linux 12 6.1.0",
        });
    }
    // Waits for the send's outcome to come back on the main thread.
    void wacht() {
        for (int i = 0; i < 4000 && pagina->toestand() == FeedbackPagina::Toestand::bezig; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            klok.voerWachtendeUit();
        }
    }
};

TEST_F(FeedbackTest, VerstuurdLeegtHetFormulier) {
    relay.zet("/feedback", test::GeplandAntwoord::json(200, "{}"));
    EXPECT_FALSE(pagina->kanVersturen());
    pagina->zetTekst("  Mooi  ");
    EXPECT_FALSE(pagina->kanVersturen()); // typing alone never enables it
    EXPECT_EQ(pagina->teller(), "4/2000");
    pagina->kiesCategorie(2);
    ASSERT_TRUE(pagina->kanVersturen());
    pagina->verstuur();
    EXPECT_EQ(pagina->toestand(), FeedbackPagina::Toestand::bezig);
    EXPECT_FALSE(pagina->kanVersturen());
    EXPECT_EQ(pagina->knopTekst(), "Versturen…");
    wacht();

    EXPECT_EQ(pagina->toestand(), FeedbackPagina::Toestand::verstuurd);
    EXPECT_EQ(pagina->verstuurdTekst(), "Bedankt, je melding is verstuurd.");
    EXPECT_EQ(pagina->categorie(), -1);
    EXPECT_EQ(pagina->tekst(), "");
    EXPECT_FALSE(pagina->kanVersturen());
    pagina->kiesCategorie(0);
    EXPECT_EQ(pagina->toestand(), FeedbackPagina::Toestand::invullen);
    EXPECT_TRUE(pagina->kanVersturen());

    const auto verzoeken = relay.verzoeken();
    ASSERT_EQ(verzoeken.size(), 1u);
    EXPECT_EQ(verzoeken[0].methode, "POST");
    EXPECT_EQ(verzoeken[0].aantalKoppen("Authorization"), 0u);
    EXPECT_EQ(verzoeken[0].aantalKoppen("X-Zegwerk-Aanbieder"), 0u);
    const Json body = Json::parse(verzoeken[0].inhoud);
    EXPECT_EQ(body["categorie"], "top");
    EXPECT_EQ(body["tekst"], "Mooi");
    EXPECT_EQ(body["platform"], "mac");
}

TEST_F(FeedbackTest, FoutenHoudenHetFormulier) {
    struct Rij {
        std::optional<int> status; // none: nothing listens
        std::string melding;
    };
    const Rij rijen[] = {
        {429, "Te veel meldingen achter elkaar. Probeer het over een uur opnieuw."},
        {500, "Versturen lukte niet (fout 500). Probeer het opnieuw."},
        {std::nullopt, "Versturen lukte niet: geen verbinding. Probeer het opnieuw."},
    };
    for (const Rij& r : rijen) {
        if (r.status) {
            relay.zet("/feedback", test::GeplandAntwoord::json(*r.status, R"({"fout":"x"})"));
        } else {
            // A port that was free a moment ago and has nobody listening now.
            test::StandInServer* tijdelijk = new test::StandInServer();
            doel = tijdelijk->adres("/feedback");
            delete tijdelijk;
        }
        pagina->kiesCategorie(1);
        pagina->zetTekst("Het duurt lang");
        pagina->verstuur();
        wacht();
        EXPECT_EQ(pagina->toestand(), FeedbackPagina::Toestand::fout) << r.melding;
        EXPECT_EQ(pagina->foutTekst().toStdString(), r.melding);
        EXPECT_EQ(pagina->categorie(), 1);
        EXPECT_EQ(pagina->tekst(), "Het duurt lang");
        EXPECT_TRUE(pagina->kanVersturen()); // ready to try again
    }
}

TEST_F(FeedbackTest, GrensVanDeToelichting) {
    pagina->kiesCategorie(3);
    struct Rij {
        QString tekst;
        QString teller;
        bool kan;
    };
    const Rij rijen[] = {
        {QString(2000, 'a'), "2000/2000", true},
        {QString(2001, 'a'), "2001/2000", false},
        {" \n\t " + QString(2000, QChar(0x00e9)) + "\n ", "2000/2000", true},
        {"  \n  ", "0/2000", true},
        {"  hallo  ", "5/2000", true},
    };
    for (const Rij& r : rijen) {
        pagina->zetTekst(r.tekst);
        EXPECT_EQ(pagina->teller(), r.teller);
        EXPECT_EQ(pagina->kanVersturen(), r.kan) << r.teller.toStdString();
        EXPECT_EQ(pagina->teLang(), !r.kan);
    }
}
