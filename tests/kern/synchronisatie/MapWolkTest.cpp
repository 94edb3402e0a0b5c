#include "Basis/JsonHulp.h"
#include "Opslag/Synchronisatie.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace zegwerk;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Stands in for the desktop's main thread: the stores post handlers here, the test runs them.
class HoofdWachtrij {
  public:
    Bezorger bezorger() {
        return [this](std::function<void()> f) {
            std::lock_guard l(slot_);
            taken_.push_back(std::move(f));
            cv_.notify_all();
        };
    }

    // Runs posted work until `klaar` holds or the time is up; returns whether it held.
    bool draaiTot(const std::function<bool()>& klaar, std::chrono::milliseconds max = 10s) {
        auto einde = std::chrono::steady_clock::now() + max;
        while (true) {
            if (klaar()) return true;
            std::unique_lock l(slot_);
            if (!cv_.wait_until(l, einde, [&] { return !taken_.empty(); })) return klaar();
            auto f = std::move(taken_.front());
            taken_.pop_front();
            l.unlock();
            f();
        }
    }
    // Runs whatever arrives for a while, for checks that something does NOT happen.
    void draaiEven(std::chrono::milliseconds duur = 300ms) {
        draaiTot([] { return false; }, duur);
    }

  private:
    std::mutex slot_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> taken_;
};

class MapWolkTest : public ::testing::Test {
  protected:
    fs::path map;
    const std::string sleutel{InstellingenSync::sleutel};

    void SetUp() override {
        std::string sjabloon = (fs::path(::testing::TempDir()) / "wolk-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(sjabloon.data()));
        map = sjabloon;
    }
    void TearDown() override { fs::remove_all(map); }

    fs::path document() const { return map / (sleutel + ".json"); }

    // What a file-sync tool does: write in place, or through a temporary file and a rename.
    void schrijfVanBuiten(const std::string& inhoud, bool viaHernoemen = false) {
        if (viaHernoemen) {
            auto tijdelijk = map / ".sync-tool-tmp";
            std::ofstream(tijdelijk, std::ios::binary | std::ios::trunc) << inhoud;
            fs::rename(tijdelijk, document());
        } else {
            std::ofstream(document(), std::ios::binary | std::ios::trunc) << inhoud;
        }
    }

    static std::string doc(std::vector<std::string> woorden, double stempel) {
        SyncInhoud s = syncInhoud(ZegwerkInstellingen::standaard());
        s.woorden = std::move(woorden);
        s.bijgewerkt = Datum{stempel};
        return json::schrijf(s.naarJson());
    }
};

} // namespace

TEST_F(MapWolkTest, LezenEnSchrijven) {
    MapWolk wolk(map / "dieper" / "wolk");
    EXPECT_TRUE(fs::is_directory(map / "dieper" / "wolk"));
    EXPECT_EQ(fs::status(map / "dieper" / "wolk").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(wolk.leesData(sleutel));

    const std::string data = std::string("{\"a\":1}\0binair\xff", 15);
    wolk.schrijfData(data, sleutel);
    EXPECT_TRUE(wolk.synchroniseer());
    EXPECT_EQ(wolk.leesData(sleutel), data);

    auto pad = map / "dieper" / "wolk" / "zegwerk.sync.v1.json";
    struct stat st {};
    ASSERT_EQ(::stat(pad.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Only the document: the temporary file went into it.
    EXPECT_EQ(std::distance(fs::directory_iterator(map / "dieper" / "wolk"), fs::directory_iterator()), 1);

    wolk.schrijfData("tweede", sleutel);
    EXPECT_EQ(wolk.leesData(sleutel), "tweede");
    // Another store on the same folder reads the same document.
    EXPECT_EQ(MapWolk(map / "dieper" / "wolk").leesData(sleutel), "tweede");
}

TEST_F(MapWolkTest, SleutelKanGeenPadWorden) {
    fs::create_directories(map / "binnen");
    MapWolk wolk(map / "binnen");
    for (const char* s :
         {"../buiten", "a/b", "/etc/passwd", ".verborgen", "", "..", "naam met spatie", "x\n"}) {
        wolk.schrijfData("x", s);
        EXPECT_FALSE(wolk.synchroniseer()) << s;
        EXPECT_FALSE(wolk.leesData(s)) << s;
    }
    EXPECT_TRUE(fs::is_empty(map / "binnen"));
    EXPECT_EQ(std::distance(fs::directory_iterator(map), fs::directory_iterator()), 1);
    wolk.schrijfData("x", "goed-en_ook.goed");
    EXPECT_TRUE(wolk.synchroniseer());
}

TEST_F(MapWolkTest, VeranderingVanBuitenRoeptDeHandlerEenKeer) {
    HoofdWachtrij hoofd;
    MapWolk wolk(map, hoofd.bezorger());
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

TEST_F(MapWolkTest, ZonderBezorgerOpDeWachtdraad) {
    MapWolk wolk(map);
    std::mutex m;
    std::condition_variable cv;
    int aantal = 0;
    auto w = wolk.luister([&] {
        std::lock_guard l(m);
        ++aantal;
        cv.notify_all();
    });
    schrijfVanBuiten("{}");
    std::unique_lock l(m);
    EXPECT_TRUE(cv.wait_for(l, 10s, [&] { return aantal == 1; }));
}

TEST_F(MapWolkTest, TweeOpslagenOpEenMapKomenOvereen) {
    HoofdWachtrij hoofd;
    Datum klok{1000};
    auto tijd = [&] { return klok; };
    InstellingenSync syncA(std::make_shared<MapWolk>(map, hoofd.bezorger()), tijd);
    InstellingenSync syncB(std::make_shared<MapWolk>(map, hoofd.bezorger()), tijd);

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

TEST_F(MapWolkTest, KapotDocumentInDeMapWordtOverschreven) {
    schrijfVanBuiten("{\"woorden\": [\"Wolk\"");
    InstellingenSync sync(std::make_shared<MapWolk>(map), [] { return Datum{42}; });
    auto eigen = ZegwerkInstellingen::standaard();
    eigen.zetWoorden({"Eigen"});
    EXPECT_FALSE(sync.gelijkTrekken(eigen));
    auto nieuw = sync.wolkInhoud();
    ASSERT_TRUE(nieuw);
    EXPECT_EQ(nieuw->woorden, std::vector<std::string>{"Eigen"});
    EXPECT_EQ(nieuw->bijgewerkt, Datum{42});
}

TEST_F(MapWolkTest, SchakelaarInDeConfiguratie) {
    const char* oud = std::getenv("XDG_DATA_HOME");
    std::optional<std::string> bewaard = oud ? std::optional<std::string>(oud) : std::nullopt;
    ::setenv("XDG_DATA_HOME", map.c_str(), 1);

    EXPECT_EQ(MapWolk::standaardMap(), map / "zegwerk" / "wolk");
    for (const char* uit :
         {R"({})", R"({"ZegwerkICloudSync":false})", R"({"ZegwerkICloudSync":"true"})",
          R"({"ZegwerkICloudSync":1})", R"({"ZegwerkICloudSync":null})", R"([true])", R"(true)"}) {
        EXPECT_FALSE(InstellingenSync::vanDeApp(*json::ontleed(uit))) << uit;
    }
    EXPECT_FALSE(fs::exists(map / "zegwerk"));

    auto sync =
        InstellingenSync::vanDeApp(*json::ontleed(R"({"server":"https://x","ZegwerkICloudSync":true})"));
    ASSERT_TRUE(sync);
    auto* mapWolk = dynamic_cast<MapWolk*>(sync->wolk().get());
    ASSERT_TRUE(mapWolk);
    EXPECT_EQ(mapWolk->map(), map / "zegwerk" / "wolk");
    EXPECT_FALSE(sync->gelijkTrekken(ZegwerkInstellingen::standaard()));
    EXPECT_TRUE(fs::exists(map / "zegwerk" / "wolk" / "zegwerk.sync.v1.json"));

    // A relative XDG_DATA_HOME is ignored, as the base-directory rules say.
    ::setenv("XDG_DATA_HOME", "relatief", 1);
    EXPECT_EQ(MapWolk::standaardMap().filename(), "wolk");
    EXPECT_TRUE(MapWolk::standaardMap().is_absolute());

    if (bewaard)
        ::setenv("XDG_DATA_HOME", bewaard->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// A FIFO in the sync folder must not hold up the reader, a document far larger than any word list is
// not read, and a document kept elsewhere through a symbolic link stays a link when written.
TEST_F(MapWolkTest, AlleenGewoneBestandenBeperktVanGrootte) {
    MapWolk wolk(map);
    ASSERT_EQ(::mkfifo(document().c_str(), 0600), 0);
    auto lezing = std::async(std::launch::async, [&] { return wolk.leesData(sleutel); });
    if (lezing.wait_for(5s) != std::future_status::ready) {
        ADD_FAILURE() << "lezen van een FIFO blijft hangen";
        ::close(::open(document().c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_FALSE(lezing.get());
    fs::remove(document());

    schrijfVanBuiten(doc({"Groot", std::string(20 << 20, 'x')}, 1));
    EXPECT_FALSE(wolk.leesData(sleutel));
    InstellingenSync sync(std::make_shared<MapWolk>(map), [] { return Datum{42}; });
    EXPECT_FALSE(sync.wolkInhoud());
    fs::remove(document());

    const fs::path echt = map / "elders.json";
    std::ofstream(echt) << "oud";
    fs::create_symlink(echt, document());
    EXPECT_EQ(wolk.leesData(sleutel), "oud");
    wolk.schrijfData("nieuw", sleutel);
    EXPECT_TRUE(wolk.synchroniseer());
    EXPECT_TRUE(fs::is_symlink(document()));
    EXPECT_EQ(wolk.leesData(sleutel), "nieuw");
}

// The same bound holds for a document from any cloud store, not only the folder.
TEST(InstellingenSyncGrootte, TeGrootDocumentLeestAlsGeen) {
    auto wolk = std::make_shared<GeheugenWolk>();
    SyncInhoud s = syncInhoud(ZegwerkInstellingen::standaard());
    s.woorden = {"Groot", std::string(20 << 20, 'x')};
    wolk->schrijfData(json::schrijf(s.naarJson()), InstellingenSync::sleutel);
    InstellingenSync sync(wolk, [] { return Datum{42}; });
    EXPECT_FALSE(sync.wolkInhoud());
}
