#include "kern/synchronisatie/MapWolkHulp.h"
#include "linux/InotifyMapWachter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

using namespace zegwerk;
using namespace zegwerk::wolktest;

namespace {

// What the watcher reported, as the test's main thread sees it.
class Meldingen {
  public:
    MapWachter::Melder melder() {
        return [this](const MapWachter::Wijzigingen& w) {
            std::lock_guard l(slot_);
            for (const auto& n : w.namen)
                namen_.insert(n);
            ++batches_;
            cv_.notify_all();
        };
    }
    // Waits until every name was reported; true when they were.
    bool wachtOp(const std::set<std::string>& namen) {
        std::unique_lock l(slot_);
        return cv_.wait_for(l, 10s, [&] {
            return std::all_of(namen.begin(), namen.end(), [&](const auto& n) { return namen_.contains(n); });
        });
    }
    int batches() {
        std::lock_guard l(slot_);
        return batches_;
    }
    void vergeet() {
        std::lock_guard l(slot_);
        namen_.clear();
    }

  private:
    std::mutex slot_;
    std::condition_variable cv_;
    std::set<std::string> namen_;
    int batches_ = 0;
};

} // namespace

// The watcher reports files written, moved in, moved out and removed, by name, from its own thread.
TEST_F(MapWolkTest, InotifyMeldtWatInDeMapGebeurt) {
    Meldingen meldingen;
    {
        InotifyMapWachter wachter;
        ASSERT_TRUE(wachter.begin(map, meldingen.melder()));
        std::ofstream(map / "geschreven.json") << "x";
        ASSERT_TRUE(meldingen.wachtOp({"geschreven.json"}));
        meldingen.vergeet();

        const fs::path elders = map.parent_path() / (map.filename().string() + "-elders");
        std::ofstream(elders) << "y";
        fs::rename(elders, map / "binnen.json");
        fs::rename(map / "geschreven.json", elders);
        fs::remove(map / "binnen.json");
        EXPECT_TRUE(meldingen.wachtOp({"binnen.json", "geschreven.json"}));
        fs::remove(elders);
    }
    // Once stopped, a change is reported to nobody.
    const int batches = meldingen.batches();
    std::ofstream(map / "later.json") << "z";
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(meldingen.batches(), batches);

    // What cannot be watched is refused at once.
    Meldingen niets;
    EXPECT_FALSE(InotifyMapWachter().begin(map / "bestaat-niet", niets.melder()));
    EXPECT_FALSE(InotifyMapWachter().begin(map / "later.json", niets.melder()));
}

// The store over a real folder with the real watcher: a file-sync tool's writes reach the handler once,
// the store's own do not.
TEST_F(MapWolkTest, VeranderingVanBuitenRoeptDeHandlerEenKeer) {
    HoofdWachtrij hoofd;
    MapWolk wolk(map, hoofd.bezorger(), std::make_unique<InotifyMapWachter>());
    int aantal = 0;
    auto hoofdDraad = std::this_thread::get_id();
    std::thread::id draad;
    auto w = wolk.luister([&] {
        ++aantal;
        draad = std::this_thread::get_id();
    });

    // Our own write is no outside change.
    wolk.schrijfData(doc({"Eigen"}, 1), sleutel);
    hoofd.draaiEven();
    EXPECT_EQ(aantal, 0);

    schrijfVanBuiten(doc({"Buiten"}, 2));
    EXPECT_TRUE(hoofd.draaiTot([&] { return aantal >= 1; }));
    hoofd.draaiEven();
    EXPECT_EQ(aantal, 1);
    EXPECT_EQ(draad, hoofdDraad); // delivered through the bezorger

    schrijfVanBuiten(doc({"Hernoemd"}, 3), true);
    EXPECT_TRUE(hoofd.draaiTot([&] { return aantal >= 2; }));
    hoofd.draaiEven();
    EXPECT_EQ(aantal, 2);

    // A touch that changes nothing, and files that are not documents, are not changes.
    schrijfVanBuiten(doc({"Hernoemd"}, 3));
    std::ofstream(map / "notities.txt") << "los";
    std::ofstream(map / ".zegwerk.sync.v1.json.tmp") << "half";
    hoofd.draaiEven();
    EXPECT_EQ(aantal, 2);

    fs::remove(document());
    EXPECT_TRUE(hoofd.draaiTot([&] { return aantal >= 3; }));

    // A released registration hears nothing more.
    w = MapWolk::Waarneming();
    schrijfVanBuiten(doc({"Weer"}, 4));
    hoofd.draaiEven();
    EXPECT_EQ(aantal, 3);
}

// Two machines on one folder, each with its own store and watcher, come to agree.
TEST_F(MapWolkTest, TweeOpslagenOpEenMapKomenOvereen) {
    HoofdWachtrij hoofd;
    Datum klok{1000};
    auto tijd = [&] { return klok; };
    InstellingenSync syncA(
        std::make_shared<MapWolk>(map, hoofd.bezorger(), std::make_unique<InotifyMapWachter>()), tijd);
    InstellingenSync syncB(
        std::make_shared<MapWolk>(map, hoofd.bezorger(), std::make_unique<InotifyMapWachter>()), tijd);

    // Two machines, each running the controller's start-up: one pass, adopt, then listen.
    auto a = ZegwerkInstellingen::standaard();
    a.zetWoorden({"Zegwerk", "Mistral"});
    a.vervangingen["Zegwerk"] = {"zeg werk"};
    a.syncBijgewerkt = Datum{500};
    auto b = ZegwerkInstellingen::standaard();
    b.motor = Motor::zegwerk; // not synchronised; must survive adoption
    int passenA = 0, passenB = 0;
    auto start = [](InstellingenSync& sync, ZegwerkInstellingen& s, int& passen) {
        if (auto r = sync.gelijkTrekken(s)) s = *r;
        sync.luister([&] {
            ++passen;
            if (auto r = sync.gelijkTrekken(s)) s = *r;
        });
    };
    start(syncA, a, passenA);
    start(syncB, b, passenB);
    EXPECT_EQ(b.woorden(), a.woorden());
    EXPECT_EQ(syncInhoud(b), syncInhoud(a));
    EXPECT_EQ(b.motor, Motor::zegwerk);

    // The user changes the styles on B: stamp, store, one pass whose result is not adopted.
    klok = Datum{2000};
    auto vorige = b;
    b.standaardStijl = Stijl::zakelijk;
    b.wijzigWoorden([](auto& w) { w.push_back("Utrecht"); });
    b = metSyncTijdstip(b, vorige, klok);
    syncB.gelijkTrekken(b);

    ASSERT_TRUE(hoofd.draaiTot([&] { return syncInhoud(a) == syncInhoud(b); })) << passenA;
    EXPECT_EQ(a.standaardStijl, Stijl::zakelijk);
    EXPECT_EQ(a.syncBijgewerkt, Datum{2000});

    // And back the other way.
    klok = Datum{3000};
    vorige = a;
    a.wijzigWoorden([](auto& w) { w.erase(w.begin()); });
    a = metSyncTijdstip(a, vorige, klok);
    syncA.gelijkTrekken(a);
    ASSERT_TRUE(hoofd.draaiTot([&] { return syncInhoud(a) == syncInhoud(b); }));
    EXPECT_EQ(b.woorden(), (std::vector<std::string>{"Mistral", "Utrecht"}));
    EXPECT_TRUE(b.vervangingen.empty()); // pruned with its term

    // Settled: nobody writes again, so no more passes run.
    hoofd.draaiEven();
    int totaal = passenA + passenB;
    hoofd.draaiEven();
    EXPECT_EQ(passenA + passenB, totaal);
    EXPECT_EQ(passenA, 1);
    EXPECT_EQ(passenB, 1);
}
