// Launch, reopen and termination of the application delegate.
#include "regelaar/Opzet.h"

#include "Regelaar/Levensloop.h"

#include <gmock/gmock.h>

#include <filesystem>

using namespace zegwerk;
using namespace zegwerk::app;
using Tab = Regelaar::InstellingenTab;
using Stand = Toestemmingen::Stand;
namespace fs = std::filesystem;

namespace {

struct TelUpdates : Updates {
    explicit TelUpdates(int& gemaakt) { ++gemaakt; }
    bool automatischZoeken() const override { return false; }
    void zetAutomatischZoeken(bool) override {}
    bool kanZoeken() const override { return true; }
    void controleerNu() override {}
};

} // namespace

class DelegateTest : public RegelaarTest {
  protected:
    int updatesGemaakt = 0;
    std::unique_ptr<Levensloop> delegate;

    Levensloop& maakDelegate() {
        delegate = std::make_unique<Levensloop>(
            [this] { return neem(); }, klok, [this] { return std::make_unique<TelUpdates>(updatesGemaakt); });
        return *delegate;
    }
    // Something an earlier run left in the store: a switch the user set.
    void eerderGestart() { standaard->zet("mac.toonBalk", true); }
};

TEST_F(DelegateTest, LanceringMetAlleToestemmingenOpentGeenVenster) {
    toestemmingen.nu = nep::NepToestemmingen::alles();
    eerderGestart();
    auto& d = maakDelegate();
    d.opgestart();
    klok.voerWachtendeUit();
    EXPECT_TRUE(venster->getoond.empty());
    EXPECT_EQ(updatesGemaakt, 1);
    EXPECT_EQ(d.regelaar().logregels().size(), 2u);
}

TEST_F(DelegateTest, LanceringZonderToestemmingOpentDeToestemmingenNaAfloop) {
    struct Geval {
        Toestemmingen toestemmingen;
        const char* houdtoets;
        bool opent;
    };
    // Outside the `input` group input monitoring reads as denied; only Fn needs it.
    const Geval gevallen[] = {
        {{Stand::onbekend, Stand::toegestaan, true}, "rechterOption", true},
        {{Stand::toegestaan, Stand::geweigerd, true}, "fn", true},
        {{Stand::toegestaan, Stand::geweigerd, true}, "rechterOption", false},
        {{Stand::toegestaan, Stand::toegestaan, true}, "fn", false},
        {{Stand::toegestaan, Stand::toegestaan, false}, "rechterOption", true},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.toestemmingen.samenvatting() + ", houdtoets " + g.houdtoets);
        toestemmingen.nu = g.toestemmingen;
        zetBureaublad(std::string(R"({"houdToets":")") + g.houdtoets + "\"}");
        auto& d = maakDelegate();
        d.opgestart();
        // Only after the launch call has returned.
        EXPECT_TRUE(venster->getoond.empty());
        klok.voerWachtendeUit();
        if (g.opent) {
            EXPECT_THAT(venster->getoond, ::testing::ElementsAre(Tab::toestemmingen));
            EXPECT_EQ(d.regelaar().gekozenTab(), Tab::toestemmingen);
        } else {
            EXPECT_TRUE(venster->getoond.empty());
        }
    }
}

TEST_F(DelegateTest, ZonderSysteemvakEenRegelEenNotificatieEnHetVenster) {
    toestemmingen.nu = nep::NepToestemmingen::alles();
    int gevraagd = 0;
    delegate = std::make_unique<Levensloop>([this] { return neem(); }, klok,
                                            [this] { return std::make_unique<TelUpdates>(updatesGemaakt); },
                                            [&] {
                                                ++gevraagd;
                                                return false;
                                            });
    delegate->opgestart();
    klok.voerWachtendeUit();
    EXPECT_EQ(gevraagd, 1);
    delegate->regelaar().wachtOpLogboek(); // the delegate owns the controller, so the fixture cannot wait
    EXPECT_THAT(logboekTeksten(), ::testing::Contains(::testing::HasSubstr("Geen systeemvak")));
    ASSERT_EQ(notificaties.getoond.size(), 1u);
    EXPECT_THAT(notificaties.getoond[0].second, ::testing::HasSubstr("AppIndicator"));
    EXPECT_THAT(venster->getoond, ::testing::ElementsAre(Tab::algemeen));

    // With a permission missing as well, the window opens once, on the permissions.
    toestemmingen.nu = Toestemmingen{Stand::toegestaan, Stand::toegestaan, false};
    delegate = std::make_unique<Levensloop>([this] { return neem(); }, klok,
                                            [this] { return std::make_unique<TelUpdates>(updatesGemaakt); },
                                            [] { return false; });
    delegate->opgestart();
    klok.voerWachtendeUit();
    EXPECT_THAT(venster->getoond, ::testing::ElementsAre(Tab::toestemmingen));
}

TEST_F(DelegateTest, LanceringLeestDeToestemmingenNaHetOpstarten) {
    eerderGestart();
    // Missing when the controller is made, granted by the time start-up refreshes them.
    auto& d = maakDelegate();
    toestemmingen.nu = nep::NepToestemmingen::alles();
    d.opgestart();
    klok.voerWachtendeUit();
    EXPECT_TRUE(venster->getoond.empty());
}

// With nothing missing a new user would see only a tray icon: the first start shows the window, on the
// page that names the key to hold, as a missing permission would show its page.
TEST_F(DelegateTest, DeEersteStartOpentHetVenster) {
    struct Geval {
        const char* naam;
        bool eerder;
        Toestemmingen nu;
        std::vector<Tab> getoond;
    };
    const Geval gevallen[] = {
        {"eerste start", false, nep::NepToestemmingen::alles(), {Tab::algemeen}},
        {"eerste start zonder plakken",
         false,
         {Stand::toegestaan, Stand::toegestaan, false},
         {Tab::toestemmingen}},
        {"latere start", true, nep::NepToestemmingen::alles(), {}},
    };
    for (const Geval& g : gevallen) {
        SCOPED_TRACE(g.naam);
        standaard = std::make_shared<GeheugenStandaardOpslag>();
        if (g.eerder) eerderGestart();
        toestemmingen.nu = g.nu;
        auto& d = maakDelegate();
        d.opgestart();
        EXPECT_TRUE(venster->getoond.empty()) << "only after the launch call has returned";
        klok.voerWachtendeUit();
        EXPECT_EQ(venster->getoond, g.getoond);
        d.wordtAfgesloten();
    }
}

// Two starts over one settings file in a folder that was empty, as the application keeps it.
TEST_F(DelegateTest, DeTweedeStartOpentNiets) {
    const fs::path map = fs::temp_directory_path() / ("zegwerk-eerste-start-" + Uuid::nieuw().tekst());
    // The controller's log writer writes into the folder from its own thread: end it first.
    struct Weg {
        fs::path map;
        std::unique_ptr<Levensloop>& delegate;
        ~Weg() {
            delegate.reset();
            fs::remove_all(map);
        }
    } weg{map, delegate};
    const auto bestand =
        std::make_shared<BestandStandaardOpslag>(map / "zegwerk" / "design.korbelin.zegwerk.json");
    eigenStandaard = bestand;
    toestemmingen.nu = nep::NepToestemmingen::alles();

    maakDelegate().opgestart();
    klok.voerWachtendeUit();
    EXPECT_THAT(venster->getoond, ::testing::ElementsAre(Tab::algemeen));
    delegate->wordtAfgesloten();
    // Nothing was stored to tell the starts apart: only what every run writes, its log lines.
    EXPECT_THAT(bestand->momentopname().sleutels(), ::testing::ElementsAre("logboek"));

    maakDelegate().opgestart();
    klok.voerWachtendeUit();
    EXPECT_TRUE(venster->getoond.empty());
}

TEST_F(DelegateTest, NaEenHerstartKomtHetVensterTerugOpDeToestemmingen) {
    // The relaunch was asked for on the permissions page; the new instance shows it again, once, also
    // with nothing missing.
    for (bool alles : {true, false}) {
        SCOPED_TRACE(alles ? "niets ontbreekt" : "een toestemming ontbreekt");
        toestemmingen.nu = alles ? nep::NepToestemmingen::alles() : Toestemmingen{};
        auto& d = maakDelegate();
        d.opgestart(true);
        EXPECT_TRUE(venster->getoond.empty());
        klok.voerWachtendeUit();
        EXPECT_THAT(venster->getoond, ::testing::ElementsAre(Tab::toestemmingen));
        EXPECT_EQ(d.regelaar().gekozenTab(), Tab::toestemmingen);
    }
}

TEST_F(DelegateTest, HeropenenKiestDePaginaEnToontOokEenZichtbaarVenster) {
    auto& d = maakDelegate();
    d.opgestart();
    klok.voerWachtendeUit();
    d.heropen();
    toestemmingen.nu = nep::NepToestemmingen::alles();
    d.regelaar().verversToestemmingen();
    d.heropen();
    d.heropen();
    EXPECT_THAT(venster->getoond,
                ::testing::ElementsAre(Tab::toestemmingen, Tab::toestemmingen, Tab::algemeen, Tab::algemeen));
}

TEST_F(DelegateTest, AfsluitenLooptEenmaal) {
    auto& d = maakDelegate();
    d.opgestart();
    d.wordtAfgesloten();
    d.wordtAfgesloten();
    EXPECT_THAT(balk->aanroepen, ::testing::ElementsAre("start", "stop"));
    EXPECT_EQ(std::count(monitor->aanroepen.begin(), monitor->aanroepen.end(), "stop"), 1);
}
