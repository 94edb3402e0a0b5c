#include "Basis/JsonHulp.h"
#include "Opslag/Synchronisatie.h"
#include "kern/synchronisatie/MapWolkHulp.h"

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

using namespace zegwerk::wolktest;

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

// The store decides what a watcher's report means: outside changes to a document's content reach the
// handlers once per batch, through the bezorger; its own writes, touches that change nothing and files
// that are no documents do not.
TEST_F(MapWolkTest, VeranderingVanBuitenRoeptDeHandlerEenKeer) {
    HoofdWachtrij hoofd;
    auto wachter = std::make_shared<NepWachter::Staat>();
    std::optional<MapWolk> wolk;
    wolk.emplace(map, hoofd.bezorger(), std::make_unique<NepWachter>(wachter));
    EXPECT_EQ(wachter->gestart, 0) << "nobody listens yet";
    int aantal = 0;
    auto hoofdDraad = std::this_thread::get_id();
    std::thread::id draad;
    auto w = wolk->luister([&] {
        ++aantal;
        draad = std::this_thread::get_id();
    });
    EXPECT_EQ(wachter->gestart, 1);
    EXPECT_EQ(wachter->map, map);
    const std::string naam = document().filename();

    // Our own write is no outside change.
    wolk->schrijfData(doc({"Eigen"}, 1), sleutel);
    ASSERT_TRUE(wachter->meld({naam}));
    hoofd.draaiEven();
    EXPECT_EQ(aantal, 0);

    schrijfVanBuiten(doc({"Buiten"}, 2));
    wachter->meld({naam, naam});
    EXPECT_TRUE(hoofd.draaiTot([&] { return aantal >= 1; }));
    hoofd.draaiEven();
    EXPECT_EQ(aantal, 1);
    EXPECT_EQ(draad, hoofdDraad); // delivered through the bezorger

    schrijfVanBuiten(doc({"Hernoemd"}, 3), true);
    wachter->meld({".sync-tool-tmp", naam});
    EXPECT_TRUE(hoofd.draaiTot([&] { return aantal >= 2; }));
    hoofd.draaiEven();
    EXPECT_EQ(aantal, 2);

    // A touch that changes nothing, and files that are not documents, are not changes.
    schrijfVanBuiten(doc({"Hernoemd"}, 3));
    std::ofstream(map / "notities.txt") << "los";
    std::ofstream(map / ".zegwerk.sync.v1.json.tmp") << "half";
    wachter->meld({naam, "notities.txt", ".zegwerk.sync.v1.json.tmp", "../" + naam});
    hoofd.draaiEven();
    EXPECT_EQ(aantal, 2);

    fs::remove(document());
    wachter->meld({naam});
    EXPECT_TRUE(hoofd.draaiTot([&] { return aantal >= 3; }));

    // Lost events may hide any change.
    wachter->meld({}, true);
    EXPECT_TRUE(hoofd.draaiTot([&] { return aantal >= 4; }));

    // A released registration hears nothing more.
    w = MapWolk::Waarneming();
    schrijfVanBuiten(doc({"Weer"}, 4));
    wachter->meld({naam});
    hoofd.draaiEven();
    EXPECT_EQ(aantal, 4);

    // The store stops its watcher when it goes.
    wolk.reset();
    EXPECT_TRUE(wachter->gestopt);
}

TEST_F(MapWolkTest, ZonderBezorgerOpDeDraadVanDeWachter) {
    auto wachter = std::make_shared<NepWachter::Staat>();
    MapWolk wolk(map, {}, std::make_unique<NepWachter>(wachter));
    int aantal = 0;
    std::thread::id draad;
    auto w = wolk.luister([&] {
        ++aantal;
        draad = std::this_thread::get_id();
    });
    schrijfVanBuiten("{}");
    wachter->meld({document().filename()});
    EXPECT_EQ(aantal, 1);
    EXPECT_NE(draad, std::this_thread::get_id());
}

// A store without a watcher, or whose watcher cannot watch, reads and writes all the same.
TEST_F(MapWolkTest, ZonderWachterGeenMeldingen) {
    struct Weigeraar final : MapWachter {
        bool begin(const fs::path&, Melder) override { return false; }
    };
    for (const bool metWachter : {false, true}) {
        SCOPED_TRACE(metWachter);
        MapWolk wolk(map, {}, metWachter ? std::make_unique<Weigeraar>() : nullptr);
        auto w = wolk.luister([] { FAIL() << "no watcher, no changes"; });
        wolk.schrijfData("x", sleutel);
        EXPECT_TRUE(wolk.synchroniseer());
        EXPECT_EQ(wolk.leesData(sleutel), "x");
    }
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

    auto wachter = std::make_shared<NepWachter::Staat>();
    auto sync =
        InstellingenSync::vanDeApp(*json::ontleed(R"({"server":"https://x","ZegwerkICloudSync":true})"), {},
                                   std::make_unique<NepWachter>(wachter));
    ASSERT_TRUE(sync);
    auto* mapWolk = dynamic_cast<MapWolk*>(sync->wolk().get());
    ASSERT_TRUE(mapWolk);
    EXPECT_EQ(mapWolk->map(), map / "zegwerk" / "wolk");
    EXPECT_FALSE(sync->gelijkTrekken(ZegwerkInstellingen::standaard()));
    EXPECT_TRUE(fs::exists(map / "zegwerk" / "wolk" / "zegwerk.sync.v1.json"));
    // Listening watches the sync folder with the watcher it was given.
    int passen = 0;
    sync->luister([&] { ++passen; });
    EXPECT_EQ(wachter->map, map / "zegwerk" / "wolk");
    std::ofstream(map / "zegwerk" / "wolk" / "zegwerk.sync.v1.json") << "{}";
    EXPECT_TRUE(wachter->meld({"zegwerk.sync.v1.json"}));
    EXPECT_EQ(passen, 1);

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
