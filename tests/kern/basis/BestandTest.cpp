#include "Basis/Bestand.h"
#include "kern/opslagdiensten/Hulp.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
