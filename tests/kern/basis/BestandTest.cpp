#include "Basis/Bestand.h"
#include "kern/opslagdiensten/Hulp.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace zegwerk;
namespace fs = std::filesystem;

namespace {

std::set<std::string> namenIn(const fs::path& map) {
    std::set<std::string> uit;
    for (const auto& e : fs::directory_iterator(map))
        uit.insert(e.path().filename());
    return uit;
}

// The temporary files of a write to `naam`, however the writer names the rest.
std::vector<fs::path> tijdelijkeBestanden(const fs::path& map, const std::string& naam) {
    std::vector<fs::path> uit;
    for (const auto& e : fs::directory_iterator(map)) {
        const std::string n = e.path().filename();
        if (n != naam && n.find(naam) != std::string::npos) uit.push_back(e.path());
    }
    return uit;
}

// This process's descriptor open on `pad`, or -1.
int descriptorVan(const fs::path& pad) {
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code fout;
        if (fs::read_symlink(e.path(), fout) == pad) return std::stoi(e.path().filename());
    }
    return -1;
}

class Vervangen : public ::testing::Test {
  protected:
    hulp::TijdelijkeMap map;
    fs::path doel = map.pad() / "doel.json";
};

} // namespace

TEST_F(Vervangen, SchrijftHeelEnLaatNietsAchter) {
    // The mode is the writer's own, whatever the umask.
    const mode_t oudeMasker = ::umask(0);
    const std::string bytes("eerste\0versie\xff", 14);
    EXPECT_FALSE(bestand::vervang(doel, bytes));
    EXPECT_EQ(hulp::leesAlles(doel), bytes);
    EXPECT_FALSE(bestand::vervang(doel, "tweede"));
    ::umask(oudeMasker);
    EXPECT_EQ(hulp::leesAlles(doel), "tweede");
    struct stat st {};
    ASSERT_EQ(::stat(doel.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(namenIn(map.pad()), std::set<std::string>{"doel.json"});
}

// While the new version waits for its rename, a child process started meanwhile must not inherit the
// file, and a clean-up must see that the file is held.
TEST_F(Vervangen, TijdelijkBestandGeslotenVoorKinderenEnVastgehouden) {
    ASSERT_FALSE(bestand::vervang(doel, "oud"));
    {
        bestand::NieuweVersie nieuw(doel, "nieuw");
        ASSERT_FALSE(nieuw.fout());
        const auto tijdelijk = tijdelijkeBestanden(map.pad(), "doel.json");
        ASSERT_EQ(tijdelijk.size(), 1u);
        EXPECT_EQ(tijdelijk[0].filename().string().front(), '.');
        EXPECT_EQ(hulp::leesAlles(tijdelijk[0]), "nieuw");
        EXPECT_EQ(hulp::leesAlles(doel), "oud");

        const int fd = descriptorVan(tijdelijk[0]);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        const int ander = ::open(tijdelijk[0].c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(ander, 0);
        EXPECT_NE(::flock(ander, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(errno, EWOULDBLOCK);
        ::close(ander);
    }
    // Never placed: the temporary file goes and the old file stays.
    EXPECT_EQ(namenIn(map.pad()), std::set<std::string>{"doel.json"});
    EXPECT_EQ(hulp::leesAlles(doel), "oud");

    bestand::NieuweVersie nieuw(doel, "nieuw");
    EXPECT_FALSE(nieuw.plaats());
    EXPECT_EQ(hulp::leesAlles(doel), "nieuw");
    EXPECT_EQ(descriptorVan(doel), -1);
}

TEST_F(Vervangen, MislukkingLaatHetOudeStaan) {
    // No folder to write in.
    EXPECT_EQ(bestand::vervang(map.pad() / "weg" / "doel.json", "x"), std::errc::no_such_file_or_directory);

    // A folder that is not empty cannot be renamed over.
    fs::create_directories(doel / "binnen");
    {
        bestand::NieuweVersie nieuw(doel, "x");
        EXPECT_FALSE(nieuw.fout());
        EXPECT_TRUE(nieuw.plaats());
        EXPECT_TRUE(nieuw.plaats()) << "a failed version stays failed";
    }
    EXPECT_TRUE(fs::is_directory(doel / "binnen"));
    EXPECT_EQ(namenIn(map.pad()), std::set<std::string>{"doel.json"});
}

// A write renames onto a link's target only when that is a regular file, so the link stays; any other
// link is replaced by a file in its own folder, and nothing is created where it pointed.
TEST_F(Vervangen, SchrijfDoelVolgtAlleenEenKoppelingNaarEenBestand) {
    const fs::path elders = map.pad() / "elders";
    fs::create_directories(elders);
    { std::ofstream(elders / "echt.json") << "{}"; }
    struct Geval {
        const char* naam;
        fs::path doel; // where the link points; none: no link
        bool volgt;
    };
    const std::vector<Geval> gevallen{
        {"gewoon bestand", {}, false},
        {"koppeling naar een bestand", elders / "echt.json", true},
        {"koppeling naar niets", elders / "niets.json", false},
        {"koppeling naar niets in een map die er niet is", elders / "weg" / "niets.json", false},
        {"koppeling naar een map", elders, false},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        fs::remove(doel);
        if (g.doel.empty())
            std::ofstream(doel) << "{}";
        else
            fs::create_symlink(g.doel, doel);
        EXPECT_EQ(bestand::schrijfDoel(doel), g.volgt ? g.doel : doel);
        ASSERT_FALSE(bestand::vervang(bestand::schrijfDoel(doel), "nieuw"));
        EXPECT_EQ(hulp::leesAlles(doel), "nieuw");
        EXPECT_EQ(fs::is_symlink(doel), g.volgt);
    }
    EXPECT_EQ(namenIn(elders), (std::set<std::string>{"echt.json"}));
}

// A file is moved aside only while the path still names the very file that was read: one put in its place
// since (by a writer that takes no lock) stays where it is.
TEST_F(Vervangen, ZetOpzijAlleenHetGelezenBestand) {
    const auto naam = [&](int poging) { return (map.pad() / ("opzij-" + std::to_string(poging))).string(); };
    const auto schrijf = [](const fs::path& p, const std::string& s) { std::ofstream(p) << s; };
    struct Geval {
        const char* naam;
        std::function<void()> daarna; // between the read and the move
        bool verplaatst;
    };
    const std::vector<Geval> gevallen{
        {"ongewijzigd", [] {}, true},
        {"vervangen door een ander bestand",
         [&] {
             schrijf(map.pad() / "nieuw", "{\"a\":1}");
             fs::rename(map.pad() / "nieuw", doel);
         },
         false},
        {"weg", [&] { fs::remove(doel); }, false},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        for (const auto& n : namenIn(map.pad()))
            fs::remove(map.pad() / n);
        schrijf(doel, "{\"a\":");
        const auto gelezen = bestand::leesGewoon(doel, 1000);
        ASSERT_EQ(gelezen.staat, bestand::Gelezen::Staat::gelezen);
        g.daarna();
        const std::string voor = hulp::leesAlles(doel);
        const bestand::Opzij o = bestand::zetOpzij(doel, gelezen, naam);
        EXPECT_EQ(o.pad.has_value(), g.verplaatst);
        EXPECT_EQ(o.ander, !g.verplaatst);
        if (g.verplaatst) {
            EXPECT_EQ(*o.pad, naam(0));
            EXPECT_EQ(hulp::leesAlles(*o.pad), voor);
            EXPECT_FALSE(fs::exists(doel));
        } else {
            EXPECT_EQ(namenIn(map.pad()).count("opzij-0"), 0u);
            EXPECT_EQ(hulp::leesAlles(doel), voor);
        }
    }

    // A name in use is passed by; a FIFO, opened but not read, moves as it is.
    for (const auto& n : namenIn(map.pad()))
        fs::remove(map.pad() / n);
    schrijf(naam(0), "bezet");
    ASSERT_EQ(::mkfifo(doel.c_str(), 0600), 0);
    const auto fifo = bestand::leesGewoon(doel, 1000);
    EXPECT_EQ(fifo.staat, bestand::Gelezen::Staat::ongeschikt);
    const bestand::Opzij o = bestand::zetOpzij(doel, fifo, naam);
    ASSERT_TRUE(o.pad);
    EXPECT_EQ(*o.pad, naam(1));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(*o.pad)));
    EXPECT_EQ(hulp::leesAlles(naam(0)), "bezet");

    // What the folder refuses is told.
    const bestand::Opzij geweigerd =
        bestand::zetOpzij("/proc/version", bestand::leesGewoon("/proc/version", 1 << 20),
                          [](int p) { return "/proc/version.opzij-" + std::to_string(p); });
    EXPECT_FALSE(geweigerd.pad);
    EXPECT_FALSE(geweigerd.ander);
    EXPECT_NE(geweigerd.fout, 0);
}
