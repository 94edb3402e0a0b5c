#include "Opslag/StandaardOpslag.h"
#include "Basis/JsonHulp.h"
#include "Hulp.h"
#include "Opslag/GedeeldeOpslag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include <sys/stat.h>

using namespace zegwerk;
namespace fs = std::filesystem;

namespace {

using hulp::leesAlles;

void schrijfAlles(const fs::path& p, const std::string& s) {
    std::ofstream uit(p, std::ios::binary | std::ios::trunc);
    uit << s;
}

std::vector<fs::path> kopieen(const fs::path& map) {
    std::vector<fs::path> uit;
    for (const auto& e : fs::directory_iterator(map))
        if (e.path().filename().string().find(".kapot-") != std::string::npos) uit.push_back(e.path());
    return uit;
}

int64_t geheel(const StandaardOpslag& o, std::string_view k) {
    auto w = o.waarde(k);
    return w && std::holds_alternative<int64_t>(*w) ? std::get<int64_t>(*w) : -1;
}

// What a store tells of an unreadable file, from whichever thread met it.
struct Meldingen {
    explicit Meldingen(StandaardOpslag& o) {
        o.bijOnleesbaar([this](const OnleesbareOpslag& m) {
            std::lock_guard vast(slot);
            lijst.push_back(m);
        });
    }
    std::vector<OnleesbareOpslag> alle() {
        std::lock_guard vast(slot);
        return lijst;
    }
    std::mutex slot;
    std::vector<OnleesbareOpslag> lijst;
};

std::vector<std::string> logteksten(const std::shared_ptr<StandaardOpslag>& o) {
    std::vector<std::string> uit;
    for (const auto& r : GedeeldeOpslag(o).logboek())
        uit.push_back(r.tekst);
    return uit;
}

// A log line as the log book's writer stores it: from a thread of its own.
Bewaard logVanEenAndereDraad(const std::shared_ptr<StandaardOpslag>& o, const std::string& tekst) {
    return std::
        async(std::launch::async,
              [&] {
                  return GedeeldeOpslag(o).log(LogRegel{Uuid::nieuw(), Datum{1}, LogRegel::Bron::app, tekst});
              })
            .get();
}

} // namespace

class BestandOpslag : public ::testing::Test {
  protected:
    hulp::TijdelijkeMap map;
    fs::path bestand = map.pad() / "sub" / "domein.json";
};

TEST_F(BestandOpslag, WaardenOverleven) {
    {
        BestandStandaardOpslag o(bestand);
        EXPECT_TRUE(o.momentopname().sleutels().empty());
        EXPECT_TRUE(o.zet("b", StandaardWaarde{true}));
        EXPECT_TRUE(o.zet("n", StandaardWaarde{int64_t{-42}}));
        EXPECT_TRUE(o.zet("d", StandaardWaarde{1.5}));
        EXPECT_TRUE(o.zet("s", StandaardWaarde{std::string("tekst")}));
        std::string bytes("\0\x01\xff{\"x\"", 7);
        for (const auto& g : {std::string(), std::string("a"), std::string("ab"), bytes})
            EXPECT_TRUE(o.zet("g" + std::to_string(g.size()), StandaardWaarde{Gegevens{g}}));
        EXPECT_TRUE(o.verwijder("g1"));
        EXPECT_TRUE(o.verwijder("bestaat-niet"));
    }
    BestandStandaardOpslag o(bestand);
    auto i = o.momentopname();
    EXPECT_EQ(i.waarde("b"), StandaardWaarde{true});
    EXPECT_EQ(i.waarde("n"), StandaardWaarde{int64_t{-42}});
    EXPECT_EQ(i.waarde("d"), StandaardWaarde{1.5});
    EXPECT_EQ(i.waarde("s"), StandaardWaarde{std::string("tekst")});
    EXPECT_EQ(i.gegevens("g0"), Gegevens{});
    EXPECT_EQ(i.gegevens("g2"), Gegevens{"ab"});
    EXPECT_EQ(i.gegevens("g7"), Gegevens{std::string("\0\x01\xff{\"x\"", 7)});
    EXPECT_FALSE(i.bevat("g1"));
    EXPECT_FALSE(i.gegevens("s")); // text is not bytes

    struct stat st {};
    ASSERT_EQ(::stat(bestand.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(bestand.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Nothing but the file and its lock stays behind.
    std::set<std::string> namen;
    for (const auto& e : fs::directory_iterator(bestand.parent_path()))
        namen.insert(e.path().filename());
    EXPECT_EQ(namen, (std::set<std::string>{"domein.json", "domein.json.lock"}));
}

TEST_F(BestandOpslag, KapotBestandLeestLeegEnBlijftBewaard) {
    BestandStandaardOpslag o(bestand);
    ASSERT_TRUE(o.zet("a", StandaardWaarde{int64_t{1}}));
    std::string heel = leesAlles(bestand);

    for (const std::string& kapot :
         {heel.substr(0, heel.size() / 2), std::string("[1,2]"), std::string("\x01\x02")}) {
        schrijfAlles(bestand, kapot);
        EXPECT_FALSE(o.momentopname().bevat("a")) << kapot;
        // Reading alone leaves the file alone.
        EXPECT_EQ(leesAlles(bestand), kapot);
        EXPECT_TRUE(kopieen(bestand.parent_path()).empty());

        ASSERT_TRUE(o.zet("b", StandaardWaarde{int64_t{2}}));
        auto k = kopieen(bestand.parent_path());
        ASSERT_EQ(k.size(), 1u);
        EXPECT_EQ(leesAlles(k[0]), kapot);
        struct stat st {};
        ASSERT_EQ(::stat(k[0].c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(geheel(o, "b"), 2);
        fs::remove(k[0]);
    }
    // An empty file holds nothing worth keeping.
    schrijfAlles(bestand, "");
    ASSERT_TRUE(o.zet("c", StandaardWaarde{int64_t{3}}));
    EXPECT_TRUE(kopieen(bestand.parent_path()).empty());
}

TEST_F(BestandOpslag, OnbekendeWaardenBlijvenStaan) {
    fs::create_directories(bestand.parent_path());
    schrijfAlles(bestand, R"({"lijst":[1,2],"raar":{"data":"!!"},"x":1})");
    BestandStandaardOpslag o(bestand);
    auto i = o.momentopname();
    EXPECT_TRUE(i.bevat("lijst"));
    EXPECT_FALSE(i.waarde("lijst"));
    EXPECT_FALSE(i.waarde("raar"));
    ASSERT_TRUE(o.zet("x", StandaardWaarde{int64_t{2}}));
    EXPECT_EQ(leesAlles(bestand), "{\"lijst\":[1,2],\"raar\":{\"data\":\"!!\"},\"x\":2}\n");
}

TEST_F(BestandOpslag, EenFoutInDeWijzigingBewaartNiets) {
    BestandStandaardOpslag o(bestand);
    ASSERT_TRUE(o.zet("a", StandaardWaarde{int64_t{1}}));
    EXPECT_THROW(o.wijzig([](StandaardInhoud& i) {
        i.zet("a", StandaardWaarde{int64_t{9}});
        throw std::runtime_error("mis");
    }),
                 std::runtime_error);
    EXPECT_EQ(geheel(o, "a"), 1);
    // The lock was let go.
    EXPECT_TRUE(o.zet("a", StandaardWaarde{int64_t{3}}));
}

TEST_F(BestandOpslag, OnleesbaarBestandWordtNietOverschreven) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    BestandStandaardOpslag o(bestand);
    ASSERT_TRUE(o.zet("a", StandaardWaarde{int64_t{1}}));
    ::chmod(bestand.c_str(), 0);
    EXPECT_FALSE(o.zet("b", StandaardWaarde{int64_t{2}}));
    ::chmod(bestand.c_str(), 0600);
    EXPECT_EQ(geheel(o, "a"), 1);
    EXPECT_FALSE(o.momentopname().bevat("b"));
}

TEST(StandaardOpslagDomein, OnveiligeNamenWeigeren) {
    hulp::TijdelijkeMap map;
    hulp::Omgeving config("XDG_CONFIG_HOME", map.pad().string());
    auto o = BestandStandaardOpslag::voorDomein("design.korbelin.zegwerk");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->bestand(), map.pad() / "zegwerk" / "design.korbelin.zegwerk.json");
    for (const char* naam : {"", "..", "../x", "a/b", ".verborgen", "a b"})
        EXPECT_FALSE(BestandStandaardOpslag::voorDomein(naam)) << naam;

    hulp::Omgeving relatief("XDG_CONFIG_HOME", "relatief");
    hulp::Omgeving home("HOME", map.pad().string());
    EXPECT_EQ(BestandStandaardOpslag::voorDomein("d")->bestand(),
              map.pad() / ".config" / "zegwerk" / "d.json");
}

// Counting up from many writers at once loses nothing: threads of one process and separate processes.
TEST_F(BestandOpslag, GelijktijdigeSchrijversVerliezenNiets) {
    constexpr int perSchrijver = 25;
    auto telOp = [&](const std::string& sleutel, int schrijver) {
        BestandStandaardOpslag o(bestand);
        for (int n = 0; n < perSchrijver; ++n) {
            bool ok = o.wijzig([&](StandaardInhoud& i) {
                auto w = i.waarde(sleutel);
                int64_t oud = w ? std::get<int64_t>(*w) : 0;
                i.zet(sleutel, StandaardWaarde{oud + 1});
                // Each writer also keeps a key of its own, so lost updates of other keys show too.
                i.zet(sleutel + "." + std::to_string(schrijver), StandaardWaarde{int64_t{n}});
            });
            if (!ok) return false;
        }
        return true;
    };

    {
        hulp::Kinderen kinderen;
        for (int k = 1; k <= 3; ++k)
            kinderen.start([&, k] { return telOp("proces", k); });
        kinderen.geefStart();
        EXPECT_TRUE(telOp("proces", 0));
        EXPECT_TRUE(kinderen.wachtOpAllen());
    }
    std::vector<std::thread> draden;
    for (int d = 0; d < 3; ++d)
        draden.emplace_back([&, d] { EXPECT_TRUE(telOp("draad", d)); });
    for (auto& d : draden)
        d.join();

    BestandStandaardOpslag o(bestand);
    EXPECT_EQ(geheel(o, "proces"), 4 * perSchrijver);
    EXPECT_EQ(geheel(o, "draad"), 3 * perSchrijver);
    EXPECT_EQ(o.momentopname().sleutels().size(), 2u + 4u + 3u);
}

TEST(GeheugenOpslag, WijzigtAlsEenStap) {
    GeheugenStandaardOpslag o;
    std::vector<std::thread> draden;
    for (int d = 0; d < 4; ++d)
        draden.emplace_back([&] {
            for (int n = 0; n < 500; ++n)
                o.wijzig([](StandaardInhoud& i) {
                    auto w = i.waarde("n");
                    i.zet("n", StandaardWaarde{(w ? std::get<int64_t>(*w) : 0) + 1});
                });
        });
    for (auto& d : draden)
        d.join();
    EXPECT_EQ(o.waarde("n"), StandaardWaarde{int64_t{2000}});
    EXPECT_THROW(o.wijzig([](StandaardInhoud& i) {
        i.verwijder("n");
        throw 1;
    }),
                 int);
    EXPECT_TRUE(o.momentopname().bevat("n"));
}

// Nesting this deep is no store file anyone wrote; copying it for a write would run out of stack.
TEST_F(BestandOpslag, DiepGenesteJsonIsKapot) {
    fs::create_directories(bestand.parent_path());
    const std::size_t diepte = 100000;
    schrijfAlles(bestand, "{\"a\":1,\"x\":" + std::string(diepte, '[') + std::string(diepte, ']') + "}");
    BestandStandaardOpslag o(bestand);
    EXPECT_FALSE(o.momentopname().bevat("a"));
    ASSERT_TRUE(o.zet("b", StandaardWaarde{int64_t{2}}));
    EXPECT_EQ(geheel(o, "b"), 2);
    EXPECT_EQ(kopieen(bestand.parent_path()).size(), 1u);
}

// A value nested as deep as any document the core reads still reads, whole file and all; one level more
// is no value any reader takes.
TEST_F(BestandOpslag, WaardeZoDiepAlsElkDocumentBlijftLeesbaar) {
    fs::create_directories(bestand.parent_path());
    const auto genest = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    schrijfAlles(bestand, "{\"a\":1,\"x\":" + genest(json::maximumDiepte) + "}");
    BestandStandaardOpslag o(bestand);
    EXPECT_EQ(geheel(o, "a"), 1);
    ASSERT_TRUE(o.zet("b", StandaardWaarde{int64_t{2}}));
    EXPECT_TRUE(kopieen(bestand.parent_path()).empty());
    EXPECT_EQ(geheel(o, "a"), 1);
    EXPECT_EQ(geheel(o, "b"), 2);
    const auto doc = json::ontleed(leesAlles(bestand), json::maximumDiepte + 1);
    ASSERT_TRUE(doc && doc->contains("x"));
    EXPECT_EQ(doc->at("x"), *json::ontleed(genest(json::maximumDiepte)));

    schrijfAlles(bestand, "{\"a\":1,\"x\":" + genest(json::maximumDiepte + 1) + "}");
    EXPECT_FALSE(o.momentopname().bevat("a"));
}

// What the store writes reads back as itself. A value that JSON text cannot hold as it is fails the change
// and leaves the file as it was, instead of storing something else.
TEST_F(BestandOpslag, WatNietTerugLeestWordtGeweigerd) {
    BestandStandaardOpslag o(bestand);
    ASSERT_TRUE(o.zet("a", StandaardWaarde{int64_t{1}}));
    const std::string voor = leesAlles(bestand);
    struct Geval {
        const char* naam;
        std::string sleutel;
        StandaardWaarde waarde;
    };
    const std::vector<Geval> gevallen = {
        {"geen getal", "a", StandaardWaarde{std::nan("")}},
        {"oneindig", "a", StandaardWaarde{std::numeric_limits<double>::infinity()}},
        {"min oneindig", "a", StandaardWaarde{-std::numeric_limits<double>::infinity()}},
        {"kapotte tekst", "a", StandaardWaarde{std::string("goed\xff")}},
        {"halve tekens", "a", StandaardWaarde{std::string("\xc3")}},
        {"kapotte sleutel", "sleutel\xc3(", StandaardWaarde{int64_t{2}}},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        EXPECT_FALSE(o.zet(g.sleutel, g.waarde));
        EXPECT_EQ(leesAlles(bestand), voor);
    }
    // The same kinds, readable, do go through.
    EXPECT_TRUE(o.zet("a", StandaardWaarde{-0.5}));
    EXPECT_TRUE(o.zet("é", StandaardWaarde{std::string("gesproken \u201ctekst\u201d")}));
    EXPECT_EQ(o.waarde("é"), StandaardWaarde{std::string("gesproken \u201ctekst\u201d")});
}

// Whatever else sits at the store's path (a FIFO, a device, a file no store could grow to) reads as a
// broken file, at once, and the next write puts a plain file in its place.
TEST_F(BestandOpslag, GeenGewoonBestandIsKapot) {
    fs::create_directories(bestand.parent_path());
    BestandStandaardOpslag o(bestand);

    ASSERT_EQ(::mkfifo(bestand.c_str(), 0600), 0);
    auto lezing = std::async(std::launch::async, [&] { return o.momentopname().sleutels().size(); });
    if (lezing.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "lezen van een FIFO blijft hangen";
        // Let the blocked reader go.
        ::close(::open(bestand.c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_EQ(lezing.get(), 0u);
    ASSERT_TRUE(o.zet("a", StandaardWaarde{int64_t{1}}));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bestand)));
    EXPECT_EQ(geheel(o, "a"), 1);

    // Valid JSON, but far larger than any store.
    fs::remove(bestand);
    schrijfAlles(bestand, "{\"a\":1,\"opvulling\":\"" + std::string(20 << 20, 'x') + "\"}");
    EXPECT_FALSE(o.momentopname().bevat("a"));
    ASSERT_TRUE(o.zet("b", StandaardWaarde{int64_t{2}}));
    EXPECT_LT(fs::file_size(bestand), 1000u);
    EXPECT_EQ(geheel(o, "b"), 2);
}

// A store file kept elsewhere through a symbolic link (a dotfiles checkout) stays a link.
TEST_F(BestandOpslag, SchrijftDoorEenSymbolischeKoppeling) {
    fs::create_directories(bestand.parent_path());
    const fs::path echt = map.pad() / "elders" / "echt.json";
    fs::create_directories(echt.parent_path());
    schrijfAlles(echt, R"({"a":1})");
    fs::create_symlink(echt, bestand);

    BestandStandaardOpslag o(bestand);
    EXPECT_EQ(geheel(o, "a"), 1);
    ASSERT_TRUE(o.zet("b", StandaardWaarde{int64_t{2}}));
    EXPECT_TRUE(fs::is_symlink(bestand));
    EXPECT_EQ(leesAlles(echt), "{\"a\":1,\"b\":2}\n");
}

// A write that would take the file past the cap fails and leaves the file as it was; a file past the cap
// would read as empty, and the write after that would move every value aside.
TEST_F(BestandOpslag, SchrijvenVoorbijDeGrensMislukt) {
    fs::create_directories(bestand.parent_path());
    const std::size_t grens = std::size_t{8} << 20;
    const std::string begin = "{\"a\":1,\"opvulling\":\"";
    const std::string eind = "\"}\n";
    const std::string vol = begin + std::string(grens - begin.size() - eind.size(), 'x') + eind;
    ASSERT_EQ(vol.size(), grens);
    schrijfAlles(bestand, vol);

    BestandStandaardOpslag o(bestand);
    // Refused as full, so the user can be told the file is full rather than the disk.
    const Bewaard geweigerd = o.zet("b", StandaardWaarde{int64_t{2}});
    EXPECT_FALSE(geweigerd);
    EXPECT_TRUE(geweigerd.isVol());
    EXPECT_TRUE(leesAlles(bestand) == vol) << "het bestand is veranderd";
    EXPECT_EQ(geheel(o, "a"), 1);
    EXPECT_TRUE(kopieen(bestand.parent_path()).empty());

    // A change that keeps it within the cap still goes through.
    EXPECT_TRUE(o.zet("opvulling", StandaardWaarde{std::string("kort")}));
    EXPECT_TRUE(o.zet("b", StandaardWaarde{int64_t{2}}));
    EXPECT_EQ(geheel(o, "a"), 1);
    EXPECT_EQ(geheel(o, "b"), 2);
}

// A lock that is no regular file would fail every write: it is replaced, and what a link pointed at is
// left alone.
TEST_F(BestandOpslag, SlotDatGeenGewoonBestandIsWordtVervangen) {
    fs::create_directories(bestand.parent_path());
    const fs::path slot = bestand.string() + ".lock";
    const fs::path doel = map.pad() / "elders.txt";
    struct Geval {
        const char* naam;
        std::function<void()> maak;
    };
    const std::vector<Geval> gevallen = {
        {"koppeling naar een bestand",
         [&] {
             schrijfAlles(doel, "blijft");
             fs::create_symlink(doel, slot);
         }},
        {"koppeling naar niets", [&] { fs::create_symlink(map.pad() / "bestaat-niet", slot); }},
        {"koppeling naar een map", [&] { fs::create_symlink(map.pad(), slot); }},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(slot.c_str(), 0600), 0); }},
        {"lege map", [&] { fs::create_directory(slot); }},
        {"map met inhoud",
         [&] {
             fs::create_directory(slot);
             schrijfAlles(slot / "iets", "x");
         }},
    };
    int64_t n = 0;
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        g.maak();
        BestandStandaardOpslag o(bestand);
        EXPECT_TRUE(o.zet("n", StandaardWaarde{++n}));
        EXPECT_EQ(geheel(o, "n"), n);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(slot)));
        fs::remove(slot);
    }
    EXPECT_EQ(leesAlles(doel), "blijft");
    EXPECT_TRUE(fs::exists(bestand.parent_path()));
}

// A file broken while the program runs (a hand edit, an outside writer) is moved aside whole by the next
// write of whatever kind, and what the store last read is written with the change: nothing the user set is
// lost, and it is told once, with where the old file went. A file emptied while it runs (truncated, an
// editor or sync tool cut short, an empty file renamed in) is mended the same way, with nothing to keep
// aside, and reads meanwhile give what the store knew, not defaults; an outside writer that empties it
// again and again is told once. A change that changes nothing leaves it be.
TEST_F(BestandOpslag, KapotTijdensHetDraaienVerliestNiets) {
    using Soort = OnleesbareOpslag::Soort;
    struct Breuk {
        const char* naam;
        std::function<std::string(const std::string&)> maak;
        Soort soort;
        bool erinHernoemd = false; // put in place by a rename, not written in place
    };
    const auto leeg = [](const std::string&) { return std::string(); };
    const std::vector<Breuk> breuken{
        {"laatste accolade weg", [](const std::string& h) { return h.substr(0, h.rfind('}')); },
         Soort::opzijGezet},
        {"kapotte UTF-8",
         [](const std::string& h) {
             std::string k = h;
             k[k.find("hallo") + 1] = '\xff';
             return k;
         },
         Soort::opzijGezet},
        {"groter dan de grens",
         [](const std::string& h) {
             return h.substr(0, h.rfind('}')) + ",\"groot\":\"" + std::string(std::size_t{9} << 20, 'x') +
                    "\"}\n";
         },
         Soort::opzijGezet},
        {"een JSON-lijst", [](const std::string& h) { return "[" + h + "]"; }, Soort::opzijGezet},
        {"leeg gemaakt", leeg, Soort::geleegd},
        {"leeg bestand erin hernoemd", leeg, Soort::geleegd, true},
        {"alleen witruimte", [](const std::string&) { return std::string(" \n\t\r\n"); }, Soort::geleegd},
    };
    const auto breek = [&](const Breuk& b, const std::string& inhoud) {
        if (!b.erinHernoemd) return schrijfAlles(bestand, inhoud);
        const fs::path nieuw = map.pad() / "nieuw.json";
        schrijfAlles(nieuw, inhoud);
        fs::rename(nieuw, bestand);
    };
    using Waarden = StandaardInhoud::Waarden;
    struct Schrijven {
        const char* naam;
        std::function<Bewaard(const std::shared_ptr<StandaardOpslag>&)> doe;
        std::function<void(Waarden&)> verwacht; // what it changes of the values read before the break
        std::vector<std::string> log;           // the log book afterwards
        bool schrijft;
    };
    const std::vector<Schrijven> schrijvers{
        {"zet",
         [](const auto& o) { return o->zet("balk", StandaardWaarde{false}); },
         [](Waarden& w) { w["balk"] = StandaardWaarde{false}; },
         {"eerste"},
         true},
        {"verwijder",
         [](const auto& o) { return o->verwijder("n"); },
         [](Waarden& w) { w.erase("n"); },
         {"eerste"},
         true},
        {"logregel van een andere draad",
         [](const auto& o) { return logVanEenAndereDraad(o, "tweede"); },
         [](Waarden&) {},
         {"eerste", "tweede"},
         true},
        {"niets gewijzigd",
         [](const auto& o) { return o->wijzig([](StandaardInhoud&) {}); },
         [](Waarden&) {},
         {},
         false},
    };
    for (const auto& breuk : breuken)
        for (const auto& schrijver : schrijvers) {
            SCOPED_TRACE(std::string(breuk.naam) + ", " + schrijver.naam);
            fs::remove_all(bestand.parent_path());
            auto o = std::make_shared<BestandStandaardOpslag>(bestand);
            Meldingen meldingen(*o);
            ASSERT_TRUE(o->zet("s", StandaardWaarde{std::string("hallo")}));
            ASSERT_TRUE(o->zet("n", StandaardWaarde{int64_t{7}}));
            ASSERT_TRUE(o->zet("g", StandaardWaarde{Gegevens{"\x01\x02"}}));
            ASSERT_TRUE(logVanEenAndereDraad(o, "eerste"));
            Waarden verwacht = o->momentopname().waarden();
            const std::string kapot = breuk.maak(leesAlles(bestand));
            breek(breuk, kapot);
            // Reads meanwhile give what the store knew.
            if (breuk.soort == Soort::geleegd) {
                EXPECT_EQ(o->momentopname().waarden(), verwacht);
            }

            ASSERT_TRUE(schrijver.doe(o));
            const auto k = kopieen(bestand.parent_path());
            const auto gemeld = meldingen.alle();
            if (!schrijver.schrijft) {
                EXPECT_TRUE(k.empty());
                EXPECT_TRUE(leesAlles(bestand) == kapot) << "het kapotte bestand is veranderd";
                EXPECT_TRUE(gemeld.empty());
                continue;
            }
            ASSERT_EQ(gemeld.size(), 1u);
            EXPECT_EQ(gemeld[0].soort, breuk.soort);
            EXPECT_EQ(gemeld[0].bestand, bestand);
            EXPECT_TRUE(gemeld[0].eerderGelezen);
            if (breuk.soort == Soort::opzijGezet) {
                ASSERT_EQ(k.size(), 1u);
                EXPECT_TRUE(leesAlles(k[0]) == kapot) << "het oude bestand, byte voor byte";
                EXPECT_EQ(gemeld[0].bewaard, k[0]);
            } else {
                // Nothing worth keeping.
                EXPECT_TRUE(k.empty());
                EXPECT_FALSE(gemeld[0].bewaard);
            }

            schrijver.verwacht(verwacht);
            Waarden na = o->momentopname().waarden();
            verwacht.erase("logboek");
            na.erase("logboek");
            EXPECT_EQ(na, verwacht);
            EXPECT_EQ(logteksten(o), schrijver.log);
            // Told once: the next write finds a good file.
            ASSERT_TRUE(o->zet("daarna", StandaardWaarde{true}));
            EXPECT_EQ(meldingen.alle().size(), 1u);
            const std::size_t bewaard = breuk.soort == Soort::opzijGezet ? 1 : 0;
            EXPECT_EQ(kopieen(bestand.parent_path()).size(), bewaard);
            if (breuk.soort != Soort::geleegd) continue;

            // A writer that rewrites the file in place empties it again and again, between the log lines:
            // every value and line stays, and it was told once.
            std::vector<std::string> regels = schrijver.log;
            for (int i = 0; i < 10; ++i) {
                breek(breuk, kapot);
                regels.push_back("regel " + std::to_string(i));
                ASSERT_TRUE(logVanEenAndereDraad(o, regels.back()));
            }
            EXPECT_EQ(logteksten(o), regels);
            na = o->momentopname().waarden();
            na.erase("logboek");
            verwacht["daarna"] = StandaardWaarde{true};
            EXPECT_EQ(na, verwacht);
            EXPECT_EQ(meldingen.alle().size(), 1u);
            EXPECT_TRUE(kopieen(bestand.parent_path()).empty());
        }
}

// An empty file is no file to a store that has not read settings in this run, as at a first start; and a
// file deleted while the program runs is a reset. Either way a change writes only itself, and nothing is
// told or kept aside.
TEST_F(BestandOpslag, LeegOfWegZonderGelezenInstellingenIsGeenBestand) {
    struct Geval {
        const char* naam;
        std::function<void(BestandStandaardOpslag&)> maak;
    };
    const std::vector<Geval> gevallen{
        {"leeg bij de start", [&](BestandStandaardOpslag&) { schrijfAlles(bestand, ""); }},
        {"alleen witruimte bij de start", [&](BestandStandaardOpslag&) { schrijfAlles(bestand, "\n \n"); }},
        {"alleen een leeg bestand gelezen",
         [&](BestandStandaardOpslag& o) {
             schrijfAlles(bestand, "");
             EXPECT_TRUE(o.momentopname().waarden().empty());
             schrijfAlles(bestand, " ");
         }},
        {"verwijderd terwijl het draait",
         [&](BestandStandaardOpslag& o) {
             ASSERT_TRUE(o.zet("a", StandaardWaarde{int64_t{1}}));
             fs::remove(bestand);
         }},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        fs::remove_all(bestand.parent_path());
        fs::create_directories(bestand.parent_path());
        BestandStandaardOpslag o(bestand);
        Meldingen meldingen(o);
        g.maak(o);
        EXPECT_TRUE(o.momentopname().waarden().empty());
        ASSERT_TRUE(o.zet("b", StandaardWaarde{int64_t{2}}));
        EXPECT_EQ(leesAlles(bestand), "{\"b\":2}\n");
        EXPECT_TRUE(meldingen.alle().empty());
        EXPECT_TRUE(kopieen(bestand.parent_path()).empty());
    }
}

// A file the store may not read, cannot get from the disk, or cannot move aside is never written over:
// every write fails as unreadable, and it is told once, at start or at the first write, with its reason;
// again only once the store has read or written since.
TEST_F(BestandOpslag, OnleesbaarOfNietOpzijTeZettenBlijftStaanEnWordtEenKeerGemeld) {
    using Soort = OnleesbareOpslag::Soort;
    const fs::path map = bestand.parent_path();
    // What is at the path, so that any write or move shows.
    const auto beschrijf = [&] {
        struct stat st {};
        if (::lstat(bestand.c_str(), &st) != 0) return std::string("niets");
        std::error_code f;
        return std::to_string(st.st_ino) + " " + std::to_string(st.st_mode) + " " +
               std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_nsec) + " " +
               fs::read_symlink(bestand, f).string();
    };
    const auto koppel = [&](const char* doel) {
        fs::remove(bestand);
        fs::create_symlink(doel, bestand);
    };
    struct Geval {
        const char* naam;
        bool zonderRoot; // root reads and renames whatever the rights say
        std::function<void()> breek;
        std::function<void()> herstel;
        Soort soort;
        std::errc fout; // none: whatever the system says
    };
    const std::vector<Geval> gevallen{
        {"modus 000", true, [&] { ::chmod(bestand.c_str(), 0); }, [&] { ::chmod(bestand.c_str(), 0600); },
         Soort::nietTeLezen, std::errc::permission_denied},
        // A process's own memory at address 0 does not read, for root neither.
        {"de schijf geeft het niet", false, [&] { koppel("/proc/self/mem"); }, [&] { fs::remove(bestand); },
         Soort::nietTeLezen, std::errc::io_error},
        {"kapot in een map die alleen te lezen is", true,
         [&] {
             schrijfAlles(bestand, "{\"a\":");
             ::chmod(map.c_str(), 0500);
         },
         [&] {
             ::chmod(map.c_str(), 0700);
             fs::remove(bestand);
         },
         Soort::nietOpzij, std::errc::permission_denied},
        // Nothing moves in /proc.
        {"kapot waar niets te verplaatsen is", false, [&] { koppel("/proc/version"); },
         [&] { fs::remove(bestand); }, Soort::nietOpzij, std::errc{}},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        if (g.zonderRoot && ::geteuid() == 0) continue;
        fs::remove_all(map);
        {
            // An earlier run left a store and its lock.
            BestandStandaardOpslag vorige(bestand);
            ASSERT_TRUE(vorige.zet("a", StandaardWaarde{int64_t{1}}));
        }
        g.breek();
        const std::string ervoor = beschrijf();

        auto o = std::make_shared<BestandStandaardOpslag>(bestand);
        Meldingen meldingen(*o);
        o->zetOnleesbaarOpzij();
        const Bewaard zet = o->zet("b", StandaardWaarde{int64_t{2}});
        EXPECT_FALSE(zet);
        EXPECT_TRUE(zet.isOnleesbaar());
        EXPECT_TRUE(logVanEenAndereDraad(o, "regel").isOnleesbaar());
        o->zetOnleesbaarOpzij();
        auto gemeld = meldingen.alle();
        ASSERT_EQ(gemeld.size(), 1u);
        EXPECT_EQ(gemeld[0].soort, g.soort);
        EXPECT_EQ(gemeld[0].bestand, bestand);
        EXPECT_FALSE(gemeld[0].bewaard);
        EXPECT_FALSE(gemeld[0].eerderGelezen);
        EXPECT_NE(gemeld[0].fout.value(), 0);
        if (g.fout != std::errc{}) EXPECT_EQ(gemeld[0].fout, g.fout) << gemeld[0].fout.message();
        EXPECT_EQ(beschrijf(), ervoor) << "overschreven of verplaatst";
        EXPECT_TRUE(kopieen(map).empty());

        // Solved, a write goes through; broken again, it is told again.
        g.herstel();
        ASSERT_TRUE(o->zet("b", StandaardWaarde{int64_t{2}}));
        g.breek();
        EXPECT_TRUE(o->zet("c", StandaardWaarde{int64_t{3}}).isOnleesbaar());
        gemeld = meldingen.alle();
        ASSERT_EQ(gemeld.size(), 2u);
        EXPECT_EQ(gemeld[1].soort, g.soort);
        EXPECT_TRUE(gemeld[1].eerderGelezen);
        g.herstel();
    }
}

// A store kept elsewhere through a link stays a link when its target is broken: the target is kept aside
// beside it, and a new one takes its place, at start and at a write alike.
TEST_F(BestandOpslag, KapotDoelVanEenKoppelingWordtErnaastBewaard) {
    const fs::path elders = map.pad() / "elders";
    const fs::path echt = elders / "echt.json";
    for (const bool bijStart : {true, false}) {
        SCOPED_TRACE(bijStart ? "bij de start" : "bij een wijziging");
        fs::remove_all(bestand.parent_path());
        fs::remove_all(elders);
        fs::create_directories(elders);
        fs::create_directories(bestand.parent_path());
        schrijfAlles(echt, "{}");
        fs::create_symlink(echt, bestand);
        BestandStandaardOpslag o(bestand);
        Meldingen meldingen(o);
        ASSERT_TRUE(o.zet("a", StandaardWaarde{int64_t{1}}));
        schrijfAlles(echt, "{\"a\":");

        if (bijStart)
            o.zetOnleesbaarOpzij();
        else
            ASSERT_TRUE(o.zet("b", StandaardWaarde{int64_t{2}}));
        EXPECT_TRUE(fs::is_symlink(bestand));
        EXPECT_TRUE(kopieen(bestand.parent_path()).empty());
        const auto k = kopieen(elders);
        ASSERT_EQ(k.size(), 1u);
        EXPECT_EQ(leesAlles(k[0]), "{\"a\":");
        ASSERT_EQ(meldingen.alle().size(), 1u);
        EXPECT_EQ(meldingen.alle()[0].bewaard, k[0]);
        EXPECT_EQ(leesAlles(echt), bijStart ? "{}\n" : "{\"a\":1,\"b\":2}\n");
    }
}
