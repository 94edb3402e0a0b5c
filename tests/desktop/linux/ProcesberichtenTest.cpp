/*
 * Tests for Procesberichten, which carries named signals between processes through the runtime
 * folder and runs each listener's handler on the thread that drives the queue it was given via
 * `plaatser()`. The Seinen fixture gives each case its own runtime folder through XDG_RUNTIME_DIR
 * and a main queue that the test drives itself. The cases cover one handler per name, unknown
 * names, stopping and listening again, the handler's thread, destruction while a watcher runs, and
 * two real processes. The last tests check fixed constants and where the runtime folder is when
 * XDG_RUNTIME_DIR is unset.
 */
#include "linux/Procesberichten.h"
#include "Opslag/Constanten.h"
#include "kern/opslagdiensten/Hulp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>

using namespace zegwerk;
using namespace std::chrono_literals;

class Seinen : public ::testing::Test {
  protected:
    hulp::TijdelijkeMap map;
    // Declared after `map`, so it is set once the folder exists and put back before the folder
    // goes.
    hulp::Omgeving runtime{"XDG_RUNTIME_DIR", map.pad().string()};
    hulp::Hoofdrij hoofdrij;
};

TEST_F(Seinen, AlleenDeLaatsteHandlerLooptEenKeer) {
    Procesberichten b(hoofdrij.plaatser());
    int a = 0, bb = 0;
    b.luister(BerichtNaam::status, [&] { ++a; });
    // A second handler for the same name replaces the first, so only `bb` may count.
    b.luister(BerichtNaam::status, [&] { ++bb; });
    Procesberichten::stuur(BerichtNaam::status);
    EXPECT_TRUE(hoofdrij.voerUitTot([&] { return bb > 0; }));
    // Running on for a while shows that the one signal ran one handler once, not once per
    // registration.
    hoofdrij.voerUitGedurende(200ms);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(bb, 1);
}

TEST_F(Seinen, VreemdeNamenBereikenNiemand) {
    Procesberichten b(hoofdrij.plaatser());
    std::map<BerichtNaam, int> tellingen;
    for (auto n : alleBerichtNamen)
        b.luister(n, [&, n] { ++tellingen[n]; });
    auto map = mappen::runtimeMap();
    ASSERT_TRUE(map);
    // Right prefix but an unknown name, or a known name in other case; made as bare files in the
    // watched folder instead of through `stuur`.
    for (const char* vreemd : {"design.korbelin.zegwerk.anders", "design.korbelin.zegwerk.Status"}) {
        int fd = ::open((*map / "berichten" / vreemd).c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // A known name sent afterwards arrives after the strange ones were seen.
    Procesberichten::stuur(BerichtNaam::logboek);
    EXPECT_TRUE(hoofdrij.voerUitTot([&] { return tellingen[BerichtNaam::logboek] > 0; }));
    hoofdrij.voerUitGedurende(100ms);
    int totaal = 0;
    for (auto [n, t] : tellingen)
        totaal += t;
    // Only the logboek signal counted, so neither strange name reached any handler.
    EXPECT_EQ(totaal, 1);
}

TEST_F(Seinen, StoppenEnOpnieuwLuisteren) {
    Procesberichten b(hoofdrij.plaatser());
    int resultaat = 0;
    b.luister(BerichtNaam::resultaat, [&] { ++resultaat; });
    Procesberichten::stuur(BerichtNaam::resultaat);
    // Wait until the handler is handed to the main thread, without running it yet.
    for (int i = 0; i < 2000 && hoofdrij.wachtend() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(hoofdrij.wachtend(), 1u);
    b.stopMetLuisteren();
    hoofdrij.voerUitGedurende(50ms);
    EXPECT_EQ(resultaat, 1); // already handed over, so it still runs

    Procesberichten::stuur(BerichtNaam::resultaat);
    hoofdrij.voerUitGedurende(200ms);
    EXPECT_EQ(resultaat, 1);

    // Listening again after stopping works; the step of 10 tells the new handler from the old, so
    // 11 is the old one once plus the new one once.
    b.luister(BerichtNaam::resultaat, [&] { resultaat += 10; });
    Procesberichten::stuur(BerichtNaam::resultaat);
    EXPECT_TRUE(hoofdrij.voerUitTot([&] { return resultaat == 11; }));
}

TEST_F(Seinen, HandlerLooptOpDeHoofddraad) {
    Procesberichten b(hoofdrij.plaatser());
    std::thread::id draad;
    b.luister(BerichtNaam::opdracht, [&] { draad = std::this_thread::get_id(); });
    std::thread([] { Procesberichten::stuur(BerichtNaam::opdracht); }).join();
    EXPECT_TRUE(hoofdrij.voerUitTot([&] { return draad != std::thread::id{}; }));
    EXPECT_EQ(draad, std::this_thread::get_id());
}

TEST_F(Seinen, OpruimenMetEenLopendeWachter) {
    int n = 0;
    {
        Procesberichten b(hoofdrij.plaatser());
        b.luister(BerichtNaam::status, [&] { ++n; });
    }
    Procesberichten::stuur(BerichtNaam::status);
    hoofdrij.voerUitGedurende(100ms);
    EXPECT_EQ(n, 0);
}

TEST_F(Seinen, TussenTweeProcessen) {
    // The child is started before this process runs a watcher thread.
    int klaar[2];
    ASSERT_EQ(::pipe(klaar), 0);
    hulp::Kinderen kind;
    kind.start([&] {
        ::close(klaar[0]);
        hulp::Hoofdrij rij;
        Procesberichten b(rij.plaatser());
        bool gehoord = false;
        b.luister(BerichtNaam::opdracht, [&] { gehoord = true; });
        char c = 'k';
        // The byte tells the parent that the child listens; the parent sends opdracht only after
        // reading it, so that signal cannot be missed.
        if (::write(klaar[1], &c, 1) != 1) return false;
        if (!rij.voerUitTot([&] { return gehoord; })) return false;
        Procesberichten::stuur(BerichtNaam::status);
        return true;
    });
    ::close(klaar[1]);

    Procesberichten b(hoofdrij.plaatser());
    bool status = false;
    b.luister(BerichtNaam::status, [&] { status = true; });
    kind.geefStart();
    char c;
    ASSERT_EQ(::read(klaar[0], &c, 1), 1);
    ::close(klaar[0]);
    Procesberichten::stuur(BerichtNaam::opdracht);
    // The child sends status only after hearing opdracht, so this proves both directions.
    EXPECT_TRUE(hoofdrij.voerUitTot([&] { return status; }));
    EXPECT_TRUE(kind.wachtOpAllen());
}

TEST(Constanten, Waarden) {
    EXPECT_EQ(ZegwerkConstanten::appGroup, "group.design.korbelin.zegwerk");
    EXPECT_EQ(ZegwerkConstanten::startURL, "zegwerk://start");
    EXPECT_EQ(ZegwerkConstanten::sessieTimeout, 600);
    EXPECT_EQ(ZegwerkConstanten::hartslagInterval, 2);
    EXPECT_EQ(ZegwerkConstanten::hartslagMaxLeeftijd, 6);
    EXPECT_EQ(uitRauw<BerichtNaam>("design.korbelin.zegwerk.resultaat"), BerichtNaam::resultaat);
    // Only the full prefixed name maps to a BerichtNaam.
    EXPECT_FALSE(uitRauw<BerichtNaam>("resultaat"));
}

TEST(Mappen, RuntimeZonderXdgAlleenAlsHijVanOnsIs) {
    hulp::TijdelijkeMap tmp;
    hulp::Omgeving tmpdir("TMPDIR", tmp.pad().string());
    hulp::Omgeving geenRuntime("XDG_RUNTIME_DIR", std::nullopt);
    auto map = mappen::runtimeMap();
    ASSERT_TRUE(map);
    // Without XDG_RUNTIME_DIR the folder is TMPDIR/zegwerk-<uid>, created on demand.
    EXPECT_EQ(*map, tmp.pad() / ("zegwerk-" + std::to_string(::getuid())));
    // A folder others may write in is refused.
    ::chmod(map->c_str(), 0777);
    EXPECT_FALSE(mappen::runtimeMap());
    ::rmdir(map->c_str());
    // As is a link put in its place.
    std::filesystem::create_directory(tmp.pad() / "elders");
    std::filesystem::create_directory_symlink(tmp.pad() / "elders", *map);
    EXPECT_FALSE(mappen::runtimeMap());
}
