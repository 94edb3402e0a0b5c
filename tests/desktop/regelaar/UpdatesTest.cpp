// The update component against a stand-in feed on 127.0.0.1, its daily schedule on the virtual clock,
// and the application's handle that mirrors its flag.
#include "fakes/Nep.h"

#include "Opslag/StandaardOpslag.h"
#include "Regelaar/Updates.h"
#include "Verwerking/CurlTransport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "../../kern/netwerk/StandInServer.h"

#include <atomic>
#include <condition_variable>
#include <thread>

using namespace zegwerk;
using namespace zegwerk::app;

// versieTekst writes "?" for each missing part. The table expects vergelijkVersies to compare part
// by part as numbers ("1.10" above "1.9", "2" below "10") and to treat missing trailing parts as
// zero ("1.4" equals "1.4.0"). An empty part, a trailing dot, a non-digit or an empty string gives
// no answer at all.
TEST(UpdateVersie, TekstEnVergelijking) {
    EXPECT_EQ(versieTekst("1.4", "212"), "1.4 (212)");
    EXPECT_EQ(versieTekst("1.4", std::nullopt), "1.4 (?)");
    EXPECT_EQ(versieTekst(std::nullopt, std::nullopt), "? (?)");

    // uit is the expected sign of the comparison; an empty optional means the pair must be refused
    // as not comparable.
    struct Geval {
        const char *a, *b;
        std::optional<int> uit;
    } gevallen[] = {
        {"1.4", "1.4.0", 0}, {"1.10", "1.9", 1},  {"0.9.9", "1.0", -1}, {"2", "10", -1},
        {"1..4", "1.4", {}}, {"1.4b", "1.4", {}}, {"", "1", {}},        {"1.4.", "1.4", {}},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(vergelijkVersies(g.a, g.b), g.uit) << g.a << " / " << g.b;
}

// Only a JSON object with a numeric version and an https page is accepted; a numeric build comes
// back as text ("230"). Each string in the list is refused for one reason: a missing page, a file,
// javascript or plain-http scheme, a word as version, a boolean build, an array, or no JSON at
// all.
TEST(UpdateFeedLezen, AlleenEenVolledigeFeedMetEenWebpagina) {
    auto goed = leesUpdateFeed(R"({"versie":"1.5","build":230,"pagina":"https://zegwerk.example/download"})");
    ASSERT_TRUE(goed);
    EXPECT_EQ(goed->build, "230");
    for (const char* fout : {
             R"({"versie":"1.5"})",
             R"({"versie":"1.5","pagina":"file:///etc/passwd"})",
             R"x({"versie":"1.5","pagina":"javascript:alert(1)"})x",
             R"({"versie":"1.5","pagina":"http://zegwerk.example/"})",
             R"({"versie":"nieuw","pagina":"https://zegwerk.example/"})",
             R"({"versie":"1.5","build":true,"pagina":"https://zegwerk.example/"})",
             R"([1,2])",
             "geen json",
         })
        EXPECT_FALSE(leesUpdateFeed(fout)) << fout;

    // The version decides first and the build only breaks a tie. Against 1.4 (212), the feed's 213
    // is newer. Against 1.5 the feed's lower version wins out over its higher build, so the answer
    // is false. An unknown local build never counts as older.
    UpdateFeed f{"1.4", "213", "https://x"};
    EXPECT_TRUE(isNieuwer(f, "1.4", "212"));
    EXPECT_FALSE(isNieuwer(f, "1.4", "213"));
    EXPECT_FALSE(isNieuwer(f, "1.4", std::nullopt));
    EXPECT_FALSE(isNieuwer(f, "1.5", "1"));
}

// Without its own address the feed lives under the server base at /updates/linux.json. A given
// address is kept when it is https or http on 127.0.0.1. Plain http elsewhere, a bare path or an
// empty string yield no address.
TEST(UpdateFeedLezen, AdresVolgtDeRegelsVanDeServer) {
    EXPECT_EQ(updateFeedAdres(std::nullopt, "https://relay.example"),
              "https://relay.example/updates/linux.json");
    EXPECT_EQ(updateFeedAdres(std::string("https://elders.example/feed.json"), "https://relay.example"),
              "https://elders.example/feed.json");
    EXPECT_EQ(updateFeedAdres(std::string("http://127.0.0.1:8080/f.json"), "x"),
              "http://127.0.0.1:8080/f.json");
    EXPECT_FALSE(updateFeedAdres(std::string("http://elders.example/feed.json"), "x"));
    EXPECT_FALSE(updateFeedAdres(std::string("/etc/feed.json"), "x"));
    EXPECT_FALSE(updateFeedAdres(std::string(""), "x"));
}

namespace {

// A feed server on 127.0.0.1 whose answer a test sets; a closed port when `open` is false.
struct StandInFeed {
    httplib::Server server;
    std::thread draad;
    int poort = 0;
    // Atomic because the handler bumps it on the server thread while the test reads it on the main
    // thread.
    std::atomic<int> verzoeken{0};
    // Guards status and inhoud between zet on the test thread and the handler on the server
    // thread.
    std::mutex slot;
    int status = 200;
    std::string inhoud;

    StandInFeed() {
        server.Get("/updates/linux.json", [this](const httplib::Request&, httplib::Response& res) {
            ++verzoeken;
            std::lock_guard l(slot);
            res.status = status;
            res.set_content(inhoud, "application/json");
        });
        // Binding before listening gives the free port at once, so basis() is usable as soon as
        // the constructor returns.
        poort = server.bind_to_any_port("127.0.0.1");
        draad = std::thread([this] { server.listen_after_bind(); });
        // Waits until the server accepts connections, so a check started right after construction
        // is not refused.
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~StandInFeed() {
        // stop must come first: listen_after_bind only returns after it, and join would otherwise
        // block forever.
        server.stop();
        draad.join();
    }
    void zet(int s, std::string i) {
        std::lock_guard l(slot);
        status = s;
        inhoud = std::move(i);
    }
    std::string basis() const { return "http://127.0.0.1:" + std::to_string(poort); }
};

// A defaults store that reads but refuses every change with one outcome.
class WeigerendeOpslag : public StandaardOpslag {
  public:
    // momentopname gives empty contents, so every setting reads as its default. wijzig never calls
    // the change function and reports the fixed outcome.
    explicit WeigerendeOpslag(Bewaard u) : uitkomst(u) {}
    StandaardInhoud momentopname() const override { return {}; }
    Bewaard wijzig(const std::function<void(StandaardInhoud&)>&) override { return uitkomst; }
    Bewaard uitkomst;
};

class UpdaterTest : public ::testing::Test {
  protected:
    nep::VirtueleKlok klok;
    nep::NepDialogen dialogen;
    nep::NepNotificaties notificaties;
    std::shared_ptr<StandaardOpslag> standaard = std::make_shared<GeheugenStandaardOpslag>();
    StandInFeed feed;
    std::vector<std::string> meldingen, teksten, geopend;
    std::unique_ptr<FeedUpdater> updater;
    // Members initialise in declaration order, and this line relies on feed being declared above
    // it so that feed.basis() already has a bound port.
    std::optional<std::string> adres = updateFeedAdres(std::nullopt, feed.basis());
    std::shared_ptr<HTTPTransport> transport = std::make_shared<CurlTransport>();
    double tijdslimiet = 15;

    // Each test edits standaard, adres, transport or tijdslimiet first and then calls maak, which
    // reads their current values. Resetting first destroys the previous updater before its
    // successor exists, so two never share the clock and store; calling maak again acts as a
    // restart.
    FeedUpdater& maak() {
        updater.reset();
        updater = std::make_unique<FeedUpdater>(FeedUpdater::Onderdelen{
            .planner = klok,
            .opslag = GedeeldeOpslag(standaard),
            .transport = transport,
            .feedAdres = adres,
            .dialogen = dialogen,
            .meld =
                [this](const std::string& titel, const std::string& tekst) {
                    // Title and text go to separate lists, so tests can check the title alone or
                    // the exact explanation.
                    meldingen.push_back(titel);
                    teksten.push_back(tekst);
                },
            .notificaties = &notificaties,
            .openPagina = [this](const std::string& a) { geopend.push_back(a); },
            .versie = "1.4",
            .build = "212",
            .tijdslimiet = tijdslimiet,
        });
        return *updater;
    }

    // Lets the main thread run until the check has come back.
    void wachtOpAntwoord() {
        // Polls for up to 20000 rounds of about 1 ms. Each round runs the tasks queued on the
        // virtual clock, because the check ends on another thread while its outcome is handled
        // through that queue.
        for (int i = 0; i < 20000 && !updater->kanZoeken(); ++i) {
            klok.voerWachtendeUit();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more run handles tasks that were queued in the same round in which kanZoeken turned
        // true.
        klok.voerWachtendeUit();
        ASSERT_TRUE(updater->kanZoeken());
    }
};

} // namespace

// The switch holds for this run when the store cannot keep it, and the user hears so and why, like for
// every other setting.
TEST_F(UpdaterTest, NietBewaardeSchakelaarWordtGemeld) {
    // Each failure kind gets a fresh updater on a refusing store. The switch still turns off in
    // memory, and exactly one notification must carry the matching reason.
    for (const Bewaard uitkomst : {Bewaard(false), Bewaard::vol(), Bewaard::onleesbaar()}) {
        standaard = std::make_shared<WeigerendeOpslag>(uitkomst);
        notificaties.getoond.clear();
        auto& u = maak();
        u.zetAutomatischZoeken(false);
        EXPECT_FALSE(u.automatischZoeken());
        ASSERT_EQ(notificaties.getoond.size(), 1u);
        const std::string reden =
            uitkomst.isVol()          ? "niet bewaard: het instellingenbestand van Zegwerk is vol"
            : uitkomst.isOnleesbaar() ? "niet bewaard: Zegwerk kan het instellingenbestand niet lezen"
                                      : "niet bewaard: Zegwerk kon niet naar de schijf schrijven";
        EXPECT_NE(notificaties.getoond[0].second.find(reden), std::string::npos)
            << notificaties.getoond[0].second;
    }
}

// vraag means the dialog is shown, and since akkoord is true the page must then open. A null
// melding means no message at all. The updater is shared across cases, so each case also proves
// the previous check released kanZoeken.
TEST_F(UpdaterTest, HandmatigeControleGeeftPerAntwoordDeJuisteMelding) {
    const std::string pagina = "https://zegwerk.example/download";
    struct Geval {
        const char* naam;
        int status;
        std::string inhoud;
        bool vraag;
        const char* melding;
    } gevallen[] = {
        {"nieuwer", 200, R"({"versie":"1.5","pagina":")" + pagina + "\"}", true, nullptr},
        {"gelijk", 200, R"({"versie":"1.4","build":"212","pagina":")" + pagina + "\"}", false,
         "Zegwerk is bijgewerkt"},
        {"ouder", 200, R"({"versie":"1.3.9","pagina":")" + pagina + "\"}", false, "Zegwerk is bijgewerkt"},
        {"onleesbaar", 200, "{\"versie\":", false, "Zoeken naar updates is mislukt"},
        {"serverfout", 500, "", false, "Zoeken naar updates is mislukt"},
    };
    auto& u = maak();
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        meldingen.clear();
        geopend.clear();
        dialogen.gevraagd = 0;
        dialogen.akkoord = true;
        feed.zet(g.status, g.inhoud);
        u.controleerNu();
        // Straight after controleerNu a second check is blocked until the answer has been handled.
        EXPECT_FALSE(u.kanZoeken()); // one check at a time
        wachtOpAntwoord();
        EXPECT_EQ(dialogen.gevraagd, g.vraag ? 1 : 0);
        EXPECT_EQ(geopend, g.vraag ? std::vector<std::string>{pagina} : std::vector<std::string>{});
        EXPECT_EQ(meldingen, g.melding ? std::vector<std::string>{g.melding} : std::vector<std::string>{});
    }
}

TEST_F(UpdaterTest, OnbereikbareServerEnGeenAdres) {
    // Port 1 on the loopback is expected to refuse the connection, which must be reported as a
    // failed check.
    adres = "http://127.0.0.1:1/updates/linux.json";
    maak().controleerNu();
    wachtOpAntwoord();
    EXPECT_EQ(meldingen, std::vector<std::string>{"Zoeken naar updates is mislukt"});

    meldingen.clear();
    adres = std::nullopt;
    auto& zonder = maak();
    // Without an address kanZoeken is false from the start. controleerNu then reports that
    // checking is impossible and makes no request.
    EXPECT_FALSE(zonder.kanZoeken());
    zonder.controleerNu();
    EXPECT_EQ(meldingen, std::vector<std::string>{"Zoeken naar updates is niet mogelijk"});
    EXPECT_EQ(feed.verzoeken, 0);
}

// Worked schedule: the first check runs eersteWacht after creation. At 23 h later the day is not
// yet over, so nothing happens. At 25 h the hourly look finds a full day passed and checks again,
// giving 2 requests.
TEST_F(UpdaterTest, AutomatischHoogstensEenKeerPerDagEnAlleenMetDeSchakelaarAan) {
    feed.zet(200, R"({"versie":"1.4","pagina":"https://zegwerk.example/"})");
    auto& u = maak();
    EXPECT_TRUE(u.automatischZoeken()); // on when never set
    klok.verstrijk(FeedUpdater::eersteWacht);
    wachtOpAntwoord();
    EXPECT_EQ(feed.verzoeken, 1);
    EXPECT_TRUE(meldingen.empty()); // an automatic check is silent unless there is news

    klok.verstrijk(23 * 3600);
    wachtOpAntwoord();
    EXPECT_EQ(feed.verzoeken, 1);
    klok.verstrijk(2 * 3600); // the hourly look after a full day
    wachtOpAntwoord();
    EXPECT_EQ(feed.verzoeken, 2);

    // Switching off is written to the store, and three days on the clock then bring no request.
    u.zetAutomatischZoeken(false);
    EXPECT_EQ(standaard->waarde("updates.automatischZoeken"), StandaardWaarde(false));
    klok.verstrijk(3 * 24 * 3600);
    wachtOpAntwoord();
    EXPECT_EQ(feed.verzoeken, 2);

    // The stored switch and the last check survive a restart.
    u.zetAutomatischZoeken(true);
    // After the restart the stored switch is on and the last check is over three days old, so the
    // first wait brings request 3. At the next restart the last check is only eersteWacht old, so
    // the count stays at 3, proving that the last check time was stored.
    maak();
    EXPECT_TRUE(updater->automatischZoeken());
    klok.verstrijk(FeedUpdater::eersteWacht);
    wachtOpAntwoord();
    EXPECT_EQ(feed.verzoeken, 3);
    maak();
    klok.verstrijk(FeedUpdater::eersteWacht);
    wachtOpAntwoord();
    EXPECT_EQ(feed.verzoeken, 3);
}

// A feed that drips, never ends or is far too large ends the check within its time-out, with a message
// that says what went wrong.
TEST_F(UpdaterTest, TraagOfEindeloosAntwoordEindigtBinnenDeTijdslimiet) {
    // The raw listener sends the header and then the scripted body. With tijdslimiet at 0.5 s,
    // each case must end within 3 s of wall time. Both slow cases report a time-out. The fast
    // endless stream, whose chunks of hex 400 (1024) bytes keep coming, is reported as unreadable
    // instead.
    const std::string kop = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    struct Geval {
        const char* naam;
        test::RuweLuisteraar::Script script;
        const char* tekst;
    } gevallen[] = {
        {"druppelend",
         {kop + "Content-Length: 60\r\n\r\n" + std::string(60, ' '), std::chrono::milliseconds(100)},
         "De updateserver antwoordde niet op tijd. Probeer het later opnieuw."},
        {"eindeloos traag",
         {kop + "Transfer-Encoding: chunked\r\n\r\n", std::chrono::milliseconds(50), "1\r\n \r\n"},
         "De updateserver antwoordde niet op tijd. Probeer het later opnieuw."},
        {"eindeloos snel",
         {kop + "Transfer-Encoding: chunked\r\n\r\n", {}, "400\r\n" + std::string(1024, ' ') + "\r\n"},
         "Het antwoord van de updateserver is niet te lezen."},
    };
    // Set before the loop so that every maak in it passes 0.5 s on to the updater.
    tijdslimiet = 0.5;
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        test::RuweLuisteraar server(g.script);
        adres = server.adres("/updates/linux.json");
        meldingen.clear();
        teksten.clear();
        const auto begin = std::chrono::steady_clock::now();
        maak().controleerNu();
        wachtOpAntwoord();
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
        EXPECT_EQ(meldingen, std::vector<std::string>{"Zoeken naar updates is mislukt"});
        EXPECT_EQ(teksten, std::vector<std::string>{g.tekst});
    }
}

namespace {

// A transport that holds every request until it is let go or stopped.
struct VasthoudTransport : HTTPTransport {
    std::mutex slot;
    std::condition_variable_any wekker;
    std::optional<std::string> antwoord;

    // Blocks until laatGaan sets an answer or the stop token fires. Woken by a stop without an
    // answer, it throws cancelled; otherwise it returns status 200 with the held body.
    HTTPResultaat verstuur(HTTPVerzoek, std::stop_token stop) override {
        std::unique_lock l(slot);
        wekker.wait(l, stop, [&] { return antwoord.has_value(); });
        if (!antwoord) throw UrlFout(UrlFout::Code::cancelled);
        HTTPResultaat r;
        r.antwoord.status = 200;
        r.inhoud = *antwoord;
        return r;
    }
    // The answer is set under the lock and the waiters are woken after it is released.
    void laatGaan(std::string inhoud) {
        {
            std::lock_guard l(slot);
            antwoord = std::move(inhoud);
        }
        wekker.notify_all();
    }
};

} // namespace

// Asking while a check runs says so, and the running check then reports its outcome, also when it started
// on its own.
TEST_F(UpdaterTest, HandmatigTijdensEenLopendeControle) {
    // The automatic check hangs in the transport, so a manual request hears that a check is
    // running. Once released, the automatic check reports its outcome, although automatic checks
    // are otherwise silent.
    auto vast = std::make_shared<VasthoudTransport>();
    transport = vast;
    auto& u = maak();
    klok.verstrijk(FeedUpdater::eersteWacht); // the automatic check starts
    EXPECT_FALSE(u.kanZoeken());
    u.controleerNu();
    EXPECT_EQ(meldingen, std::vector<std::string>{"Zoeken naar updates loopt al"});
    vast->laatGaan(R"({"versie":"1.4","build":"212","pagina":"https://zegwerk.example/"})");
    wachtOpAntwoord();
    EXPECT_EQ(meldingen, (std::vector<std::string>{"Zoeken naar updates loopt al", "Zegwerk is bijgewerkt"}));
}

namespace {

// gezet counts writes through the interface. The test also changes vlag directly, as a change the
// handle does not see.
struct TelOnderdeel : Updates {
    bool vlag = true;
    int gezet = 0;
    bool automatischZoeken() const override { return vlag; }
    void zetAutomatischZoeken(bool aan) override {
        vlag = aan;
        ++gezet;
    }
    bool kanZoeken() const override { return true; }
    void controleerNu() override {}
};

} // namespace

// The handle copies the flag at construction and skips a write equal to the component's flag. At
// the last write the handle already held false while the component held true. The component is
// brought back to false (gezet becomes 2), but no signal is sent because the handle's own value
// did not change.
TEST(UpdatebedieningTest, SpiegeltDeVlagInBeideRichtingen) {
    TelOnderdeel onderdeel;
    Updatebediening updates(onderdeel, versieTekst("1.4", "212"));
    EXPECT_TRUE(updates.automatischZoeken()); // from the component at creation, before any page
    int meldingen = 0;
    QObject::connect(&updates, &Updatebediening::automatischZoekenGewijzigd, [&] { ++meldingen; });

    updates.zetAutomatischZoeken(true); // equal to the component's flag: not set again
    EXPECT_EQ(onderdeel.gezet, 0);
    EXPECT_EQ(meldingen, 0);
    updates.zetAutomatischZoeken(false);
    EXPECT_FALSE(onderdeel.vlag);
    EXPECT_EQ(onderdeel.gezet, 1);
    EXPECT_EQ(meldingen, 1);

    // The component changed behind the handle's back: an equal write still brings it in line.
    onderdeel.vlag = true;
    updates.zetAutomatischZoeken(false);
    EXPECT_FALSE(onderdeel.vlag);
    EXPECT_EQ(meldingen, 1);
    EXPECT_EQ(updates.versieTekst(), "1.4 (212)");
}
