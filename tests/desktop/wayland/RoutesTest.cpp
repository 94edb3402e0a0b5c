// The session's route choice and the tables behind it, without a compositor.
#include "Regelaar/PlakAkkoord.h"
#include "Regelaar/Vensterklassen.h"
#include "platform/Routekeuze.h"
#include "platform/Sessie.h"
#include "platform/Toetsvertaling.h"
#include "platform/WaylandDoel.h"
#include "platform/WaylandToetsen.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace zegwerk;
using namespace zegwerk::app;

TEST(Sessie, SoortUitDeOmgeving) {
    struct Geval {
        SessieOmgeving omgeving;
        Sessiesoort soort;
    };
    const std::vector<Geval> gevallen{
        {{.x11Display = ":0"}, Sessiesoort::x11},
        {{.waylandDisplay = "wayland-0", .x11Display = ":0"}, Sessiesoort::wayland},
        {{.sessieType = "wayland"}, Sessiesoort::wayland},
        // A nested compositor's display name in an X11 session does not make it a Wayland session.
        {{.waylandDisplay = "wayland-1", .sessieType = "x11", .x11Display = ":0"}, Sessiesoort::x11},
        {{.sessieType = "tty"}, Sessiesoort::x11},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(bepaalSessie(g.omgeving), g.soort)
            << g.omgeving.waylandDisplay << "/" << g.omgeving.sessieType;
}

namespace {

struct Zender : Toetsenzender {
    int nummer;
    explicit Zender(int n) : nummer(n) {}
    bool stuur(PlakAkkoord) override { return true; }
};

} // namespace

TEST(Sessie, EersteKandidaatDieKanWint) {
    int gemaakt = 0;
    std::vector<Kandidaat<PlakRoute, Toetsenzender>> lijst{
        {PlakRoute::portaal,
         [&]() -> std::unique_ptr<Toetsenzender> {
             ++gemaakt;
             return nullptr; // no backend here
         }},
        {PlakRoute::virtueelToetsenbord,
         [&] {
             ++gemaakt;
             return std::make_unique<Zender>(2);
         }},
        {PlakRoute::uinput,
         [&] {
             ++gemaakt;
             return std::make_unique<Zender>(3);
         }},
    };
    auto keuze = kiesEerste(lijst, PlakRoute::geen);
    EXPECT_EQ(keuze.route, PlakRoute::virtueelToetsenbord);
    ASSERT_TRUE(keuze.uitvoering);
    EXPECT_EQ(static_cast<Zender&>(*keuze.uitvoering).nummer, 2);
    EXPECT_EQ(gemaakt, 2) << "a later route is not even made";

    lijst.erase(lijst.begin() + 1, lijst.end());
    keuze = kiesEerste(lijst, PlakRoute::geen);
    EXPECT_EQ(keuze.route, PlakRoute::geen);
    EXPECT_FALSE(keuze.uitvoering);
}

TEST(Sessie, ZonderPlakrouteGeenVertrouwenEnGeenVeld) {
    // A Wayland session where nothing can send the chord: the paster then only uses the clipboard.
    Routekandidaten kandidaten;
    kandidaten.doel = {{DoelRoute::sway, [] {
                            struct Vast : Doelbron {
                                std::optional<DesktopPlakDoel> huidig() override {
                                    return DesktopPlakDoel{
                                        .procesId = 42, .bundleId = "foot", .veld = FocusVeld{.venster = 7}};
                                }
                            };
                            return std::make_unique<Vast>();
                        }}};
    kandidaten.klembord = {{KlembordRoute::dataControl, [] { return std::unique_ptr<PlakKlembord>(); }}};
    auto delen = kiesPlakonderdelen(Sessiesoort::wayland, kandidaten);
    EXPECT_EQ(delen.keuze.plak, PlakRoute::geen);
    EXPECT_EQ(delen.keuze.doel, DoelRoute::sway);
    EXPECT_FALSE(delen.toegang->vertrouwd());
    auto doel = delen.toegang->huidigPlakDoel();
    ASSERT_TRUE(doel);
    EXPECT_EQ(doel->procesId, 42);
    EXPECT_FALSE(doel->veld);
    EXPECT_EQ(delen.keuze.logregel(),
              "Sessie Wayland: plakken via geen route, klembord via X11, doel via sway");
}

namespace {

// A clipboard that only counts.
struct Telklembord : PlakKlembord {
    int64_t teller = 0, lezen = 0, hersteld = 0;
    std::string tekst;
    int64_t wijzigingsteller() const override { return teller; }
    KlembordInhoud momentopname() override { return {}; }
    int64_t schrijf(const std::string& t) override { return zetTekst(t); }
    void herstel(const KlembordInhoud&) override {
        ++hersteld;
        ++teller;
    }
    int64_t zetTekst(const std::string& t) override {
        tekst = t;
        return ++teller;
    }
    int64_t leesbeurten() const override { return lezen; }
};

} // namespace

// The paster's clipboard stays one object when the route under it changes (a portal that came late). A
// paste that began on the old route must not restore its saved contents over the new one, whose counts
// may be anything; the count of reads goes on where it was.
TEST(Sessie, EenKlembordDatVanRouteWisselt) {
    auto eerste = std::make_unique<Telklembord>();
    eerste->lezen = 3;
    Wisselklembord klembord(std::move(eerste));
    KlembordTransacties<PlakKlembord> transacties;
    const int64_t nummer = transacties.begin("dictaat", klembord);

    auto nieuw = std::make_unique<Telklembord>();
    nieuw->teller = 1; // the very count our write made on the old one
    Telklembord& tweede = *nieuw;
    klembord.vervang(std::move(nieuw));
    transacties.rondAf(nummer, klembord);
    EXPECT_EQ(tweede.hersteld, 0);

    EXPECT_EQ(klembord.leesbeurten(), 3);
    tweede.lezen = 1;
    EXPECT_EQ(klembord.leesbeurten(), 4);
    const int64_t voor = klembord.wijzigingsteller();
    klembord.zetTekst("daarna");
    EXPECT_EQ(tweede.tekst, "daarna");
    EXPECT_GT(klembord.wijzigingsteller(), voor);
}

TEST(Sway, FocusUitDeBoom) {
    const std::string boom = R"({"id":1,"type":"root","focused":false,"nodes":[
      {"id":3,"type":"output","focused":false,"nodes":[
        {"id":4,"type":"workspace","focused":false,"nodes":[
          {"id":7,"type":"con","focused":false,"app_id":"org.gnome.Terminal","pid":100,"nodes":[]},
          {"id":9,"type":"con","focused":true,"app_id":null,"pid":200,"shell":"xwayland",
           "window_properties":{"class":"Thunderbird","instance":"Mail"},"nodes":[]}],
         "floating_nodes":[]}]}]})";
    auto doel = focusUitSwayBoom(boom);
    ASSERT_TRUE(doel);
    EXPECT_EQ(doel->procesId, 200);
    EXPECT_EQ(doel->bundleId, "Thunderbird");
    ASSERT_TRUE(doel->veld);
    EXPECT_EQ(doel->veld->venster, 9u);

    const std::string zwevend = R"({"type":"root","nodes":[{"type":"workspace","nodes":[],"floating_nodes":[
      {"id":12,"type":"floating_con","focused":true,"app_id":"foot","pid":300}]}]})";
    doel = focusUitSwayBoom(zwevend);
    ASSERT_TRUE(doel);
    EXPECT_EQ(doel->bundleId, "foot");
    EXPECT_EQ(doel->procesId, 300);

    // An empty workspace has the focus, or the text is no tree: no target.
    EXPECT_FALSE(focusUitSwayBoom(R"({"type":"root","nodes":[{"id":4,"type":"workspace","focused":true}]})"));
    EXPECT_FALSE(focusUitSwayBoom("{\"type\":"));
    EXPECT_FALSE(focusUitSwayBoom("[]"));
}

TEST(Sway, ZonderSocketGeenAntwoord) {
    EXPECT_FALSE(SwayDoel::maak(""));
    EXPECT_FALSE(vraagSway("/nonexistent/sway-ipc.sock", 4, std::chrono::milliseconds(100)));
}

TEST(Vensterklassen, WaylandApplicatieIds) {
    struct Geval {
        std::string klasse;
        std::optional<std::string_view> rij;
        PlakAkkoord akkoord;
    };
    const std::vector<Geval> gevallen{
        {"org.gnome.Terminal", "com.apple.Terminal", PlakAkkoord::controlShiftV},
        {"org.kde.konsole", "com.apple.Terminal", PlakAkkoord::controlShiftV},
        {"foot", "com.apple.Terminal", PlakAkkoord::controlShiftV},
        {"footclient", "com.apple.Terminal", PlakAkkoord::controlShiftV},
        {"org.gnome.Console", "com.apple.Terminal", PlakAkkoord::controlShiftV},
        {"org.gnome.Evolution", "com.apple.mail", PlakAkkoord::controlV},
        {"org.mozilla.Thunderbird", "com.apple.mail", PlakAkkoord::controlV},
        {"com.slack.Slack", "com.tinyspeck.slackmacgap", PlakAkkoord::controlV},
        {"com.visualstudio.code", "com.microsoft.VSCode", PlakAkkoord::controlV},
        {"firefox", std::nullopt, PlakAkkoord::controlV},
    };
    for (const auto& g : gevallen) {
        EXPECT_EQ(standaardIdVoorKlasse(g.klasse), g.rij) << g.klasse;
        EXPECT_EQ(plakAkkoordVoorKlasse(g.klasse), g.akkoord) << g.klasse;
    }
}

TEST(Plaktoetsen, UinputAlleenAlsHetApparaatKan) {
    EXPECT_FALSE(UinputToetsen::maak("/nonexistent/uinput"));
    // Writable, but no uinput device: it refuses the keyboard, and the route is not taken.
    QTemporaryFile gewoon;
    ASSERT_TRUE(gewoon.open());
    EXPECT_FALSE(UinputToetsen::maak(gewoon.fileName().toLocal8Bit().constData()));
}

TEST(Plaktoetsen, EigenToetsenTellenKortNietAlsGetypt) {
    // Under Wayland XWayland hands our chord on as if typed; the X11 listener drops what comes right
    // after it, and nothing later.
    markeerEigenToetsen();
    EXPECT_TRUE(binnenEigenToetsen());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(binnenEigenToetsen());
}
