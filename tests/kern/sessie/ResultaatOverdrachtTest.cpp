/*
 * Tests the hand-over of dictation results through files in one folder. A write puts a JSON result
 * and a metadata file for each id into a private folder. A read takes the pair once, and only if
 * it is fresh and holds the right id. A clean-up removes stale, broken and leftover temporary
 * files while leaving fresh pairs and foreign files alone. Each test uses its own temporary base
 * folder and builds a new ResultaatOverdracht on it for every call, so all state lives on disk.
 * FIFOs and directories under result names check that reading never blocks and that only real
 * files are counted.
 */
#include "Telefoon/ResultaatOverdracht.h"

#include "Basis/JsonHulp.h"
#include "Basis/Tekst.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace zegwerk;
namespace fs = std::filesystem;

namespace {

const Datum t0 = Datum::vanSeconden(1'800'000'000);

// Gives each test a unique temporary directory and removes it afterwards.
class Overdracht : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string sjabloon = (fs::temp_directory_path() / "overdracht-test-XXXXXX").string();
        // mkdtemp rewrites the trailing X characters in place, so the string's own buffer is
        // passed and then kept as the base.
        ASSERT_TRUE(::mkdtemp(sjabloon.data()));
        basis = sjabloon;
    }
    void TearDown() override { fs::remove_all(basis); }

    static Resultaat resultaat(const Uuid& id, Datum tijd) {
        return Resultaat{id, "Dag allemaal.", tijd, std::nullopt, true, false};
    }
    // Writes straight into the hand-over folder, bypassing schrijf, to plant broken or foreign
    // files.
    void zet(const std::string& naam, const std::string& inhoud) const {
        fs::create_directories(o().map());
        std::ofstream(o().map() / naam) << inhoud;
    }
    // Hand-built metadata with the fields Metadata reads: the id as text and the time's ms field.
    static std::string meta(const Uuid& id, Datum tijd) {
        return R"({"zegwerkId":")" + id.tekst() + R"(","tijd":)" + std::to_string(tijd.ms) + "}";
    }
    bool er(const std::string& naam) const { return fs::exists(o().map() / naam); }
    ResultaatOverdracht o() const { return ResultaatOverdracht(basis); }
    // Keeps only the permission bits so they compare directly with 0700 or 0600. A failed stat
    // leaves the zeroed struct and gives 0.
    static int modus(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }

    fs::path basis;
    const Uuid a = Uuid::nieuw();
    const Uuid b = Uuid::nieuw();
};

} // namespace

// After schrijf the folder must hold exactly a .json and a .meta named after the id, each 0600, in
// a 0700 folder. haalOp returns the same result and removes both files, so a second read is empty.
TEST_F(Overdracht, WrittenPrivateAndTakenOnce) {
    auto r = resultaat(a, t0);
    r.bekijken = true;
    r.fout = "Geen netwerk";
    o().schrijf(r);
    EXPECT_EQ(o().map(), basis / "overdracht");
    EXPECT_TRUE(o().bestaat(a));
    EXPECT_EQ(modus(o().map()), 0700);
    const std::string id = a.tekst();
    EXPECT_EQ(modus(o().map() / ("resultaat-" + id + ".json")), 0600);
    EXPECT_EQ(modus(o().map() / ("resultaat-" + id + ".meta")), 0600);
    // Only the two files: no temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(o().map()), fs::directory_iterator()), 2);

    EXPECT_EQ(o().haalOp(a, t0.plus(1)), r);
    EXPECT_FALSE(o().bestaat(a));
    EXPECT_FALSE(o().haalOp(a, t0.plus(1)));
}

// Freshness is judged against the metadata time: up to 60 seconds old or 5 seconds ahead, while
// 60.5 is already too old.
TEST_F(Overdracht, FreshnessWindow) {
    const std::pair<double, bool> gevallen[] = {
        {59, true}, {60, true}, {60.5, false}, {-5, true}, {-6, false}};
    for (auto [leeftijd, gegeven] : gevallen) {
        SCOPED_TRACE(leeftijd);
        o().schrijf(resultaat(a, t0));
        EXPECT_EQ(o().haalOp(a, t0.plus(leeftijd)).has_value(), gegeven);
        // Taken or stale: gone either way.
        EXPECT_FALSE(o().bestaat(a));
    }
}

// haalOp checks the id inside the JSON, not only the file name. The swapped file is refused and
// its pair removed, while B's own meta, now alone, stays. Unparseable JSON is removed the same
// way.
TEST_F(Overdracht, ForeignBrokenAndMissing) {
    // A file named after A that holds B's result.
    auto r = resultaat(b, t0);
    o().schrijf(r);
    fs::rename(o().map() / ("resultaat-" + b.tekst() + ".json"),
               o().map() / ("resultaat-" + a.tekst() + ".json"));
    zet("resultaat-" + a.tekst() + ".meta", meta(a, t0));
    EXPECT_FALSE(o().haalOp(a, t0));
    EXPECT_FALSE(o().bestaat(a));
    EXPECT_TRUE(er("resultaat-" + b.tekst() + ".meta"));

    zet("resultaat-" + a.tekst() + ".json", "{kapot");
    zet("resultaat-" + a.tekst() + ".meta", meta(a, t0));
    EXPECT_FALSE(o().haalOp(a, t0));
    EXPECT_FALSE(o().bestaat(a));

    // Nothing there: nothing removed.
    EXPECT_FALSE(o().haalOp(a, t0));
    EXPECT_TRUE(er("resultaat-" + b.tekst() + ".meta"));
}

// A read error on the JSON leaves both files in place, whereas a parse failure removes the pair.
TEST_F(Overdracht, UnreadableFileIsLeftAlone) {
    // A folder where the file should be cannot be read, whoever runs the test.
    fs::create_directories(o().map() / ("resultaat-" + a.tekst() + ".json"));
    zet("resultaat-" + a.tekst() + ".meta", meta(a, t0));
    EXPECT_FALSE(o().haalOp(a, t0));
    EXPECT_TRUE(er("resultaat-" + a.tekst() + ".json"));
    EXPECT_TRUE(er("resultaat-" + a.tekst() + ".meta"));
}

// ruimOp returns how many ids it removed. Stale pairs, JSON without meta and unparseable meta each
// count once. Fresh entries stay, the old single file goes uncounted, and names without an id are
// left alone.
TEST_F(Overdracht, CleanUpCountsEachStaleIdOnce) {
    const Uuid c = Uuid::nieuw(), d = Uuid::nieuw(), e = Uuid::nieuw();
    o().schrijf(resultaat(a, t0));                        // fresh pair: stays
    o().schrijf(resultaat(b, t0.plus(-61)));              // stale pair: one
    zet("resultaat-" + c.tekst() + ".json", "{}");        // json without meta: one
    zet("resultaat-" + d.tekst() + ".meta", "kapot");     // broken meta: one
    zet("resultaat-" + e.tekst() + ".meta", meta(e, t0)); // fresh meta alone: stays
    zet("resultaat.json", "{}");                          // the old single file: removed, not counted
    zet("resultaat-geen-id.json", "{}");
    zet("notities.txt", "eigen");

    EXPECT_EQ(o().ruimOp(t0), 3);
    EXPECT_TRUE(o().bestaat(a));
    EXPECT_TRUE(er("resultaat-" + a.tekst() + ".json"));
    EXPECT_FALSE(o().bestaat(b));
    EXPECT_FALSE(o().bestaat(c));
    EXPECT_FALSE(o().bestaat(d));
    EXPECT_TRUE(o().bestaat(e));
    EXPECT_FALSE(er("resultaat.json"));
    EXPECT_TRUE(er("resultaat-geen-id.json"));
    EXPECT_TRUE(er("notities.txt"));
    EXPECT_EQ(o().ruimOp(t0), 0);
}

// A FIFO under a result's name is no result; reading it must not wait for a writer.
TEST_F(Overdracht, FifoNeverBlocks) {
    fs::create_directories(o().map());
    const fs::path json = o().map() / ("resultaat-" + a.tekst() + ".json");
    const fs::path metaFifo = o().map() / ("resultaat-" + b.tekst() + ".meta");
    ASSERT_EQ(::mkfifo(json.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(metaFifo.c_str(), 0600), 0);
    zet("resultaat-" + a.tekst() + ".meta", meta(a, t0));

    // Runs the read and the clean-up on another thread, so a blocked open shows up as a time-out
    // instead of hanging the test.
    auto klaar = std::async(std::launch::async, [&] {
        const bool gevonden = o().haalOp(a, t0).has_value();
        return std::make_pair(gevonden, o().ruimOp(t0));
    });
    if (klaar.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let the blocked open go before failing, so the test ends.
        for (const auto& p : {json, metaFifo})
            ::close(::open(p.c_str(), O_WRONLY | O_NONBLOCK));
        FAIL() << "reading a FIFO blocked";
    }
    const auto [gevonden, opgeruimd] = klaar.get();
    EXPECT_FALSE(gevonden);
    EXPECT_EQ(opgeruimd, 1); // the unreadable meta goes; a's fresh meta keeps its FIFO
    EXPECT_TRUE(er(json.filename()));
    EXPECT_FALSE(er(metaFifo.filename()));
}

// A crash between creating and renaming a temp file leaves dictated text behind; a clean-up removes it,
// but never a temp file that a writer still holds.
TEST_F(Overdracht, LeftoverTempFilesAreRemoved) {
    // Hidden temp names are removed when they hold a real id and end in a six-character suffix,
    // unless a writer holds a lock on them. Other hidden names and a longer suffix stay.
    o().schrijf(resultaat(a, t0));
    const std::string achtergelaten = ".resultaat-" + b.tekst() + ".json.Ab3xYz";
    const std::string metaRest = ".resultaat-" + b.tekst() + ".meta.000000";
    const std::string bezig = ".resultaat-" + a.tekst() + ".json.q1w2e3";
    zet(achtergelaten, "{\"tekst\":\"geheim\"}");
    zet(metaRest, "{}");
    zet(bezig, "{}");
    for (const char* anders : {".resultaat-geen-id.json.Ab3xYz", ".resultaat-x.json", ".verborgen"})
        zet(anders, "eigen");
    zet(".resultaat-" + b.tekst() + ".json.lang1234", "eigen");

    // An exclusive flock makes this file look like one a writer is still filling.
    const int fd = ::open((o().map() / bezig).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(o().ruimOp(t0), 0); // temp files are no results and not counted
    EXPECT_FALSE(er(achtergelaten));
    EXPECT_FALSE(er(metaRest));
    EXPECT_TRUE(er(bezig));
    ::close(fd);
    EXPECT_TRUE(er(".resultaat-geen-id.json.Ab3xYz"));
    EXPECT_TRUE(er(".resultaat-x.json"));
    EXPECT_TRUE(er(".verborgen"));
    EXPECT_TRUE(er(".resultaat-" + b.tekst() + ".json.lang1234"));
    EXPECT_TRUE(o().bestaat(a));

    // Once the lock is released, the next clean-up removes that temp file.
    EXPECT_EQ(o().ruimOp(t0), 0);
    EXPECT_FALSE(er(bezig));
    // Writing still works with the lock in place.
    o().schrijf(resultaat(b, t0));
    EXPECT_EQ(o().haalOp(b, t0), resultaat(b, t0));
}

// Only ids of which a file really went are counted: a folder under a result's name stays.
TEST_F(Overdracht, FolderNamedLikeAResultIsNotCounted) {
    // Directories named like results are neither removed nor counted.
    fs::create_directories(o().map() / ("resultaat-" + a.tekst() + ".json"));
    fs::create_directories(o().map() / ("resultaat-" + b.tekst() + ".meta"));
    EXPECT_EQ(o().ruimOp(t0), 0);
    EXPECT_TRUE(er("resultaat-" + a.tekst() + ".json"));
    EXPECT_TRUE(er("resultaat-" + b.tekst() + ".meta"));
}

// A lower-case id in the file names is read as the same uuid, so its metadata decides. The pair is
// fresh at 10 s; at 61 s both files go and count as one.
TEST_F(Overdracht, LowerCaseIdIsJudgedLikeItsUpperCaseForm) {
    const std::string klein = tekst::kleineLetters(a.tekst());
    zet("resultaat-" + klein + ".json", "{}");
    zet("resultaat-" + klein + ".meta", meta(a, t0));
    EXPECT_EQ(o().ruimOp(t0.plus(10)), 0);
    EXPECT_TRUE(er("resultaat-" + klein + ".json"));

    EXPECT_EQ(o().ruimOp(t0.plus(61)), 1);
    EXPECT_FALSE(er("resultaat-" + klein + ".json"));
    EXPECT_FALSE(er("resultaat-" + klein + ".meta"));
    EXPECT_EQ(o().ruimOp(t0.plus(61)), 0);
}

// A new folder is not reported as excluded from backups. A write resets an open folder to 0700 and
// sets the exclusion, which needs extended attributes, so the check is skipped where the file
// system lacks them.
TEST_F(Overdracht, FolderMadePrivateAndKeptOutOfBackups) {
    EXPECT_FALSE(o().uitgeslotenVanBackup());
    // A folder left open by an earlier version is closed on the next write.
    fs::create_directories(o().map());
    fs::permissions(o().map(), fs::perms::all);
    o().schrijf(resultaat(a, t0));
    EXPECT_EQ(modus(o().map()), 0700);
    char waarde[4];
    if (::getxattr(o().map().c_str(), "user.test", waarde, sizeof waarde) < 0 && errno == ENOTSUP)
        GTEST_SKIP() << "no extended attributes here";
    EXPECT_TRUE(o().uitgeslotenVanBackup());
}

// With a plain file where the folder must go, schrijf throws system_error, while haalOp and ruimOp
// return nothing and 0 instead of throwing.
TEST_F(Overdracht, WriteFailsWhenTheFolderCannotBeMade) {
    zet("x", "");
    ResultaatOverdracht opBestand(o().map() / "x");
    EXPECT_THROW(opBestand.schrijf(resultaat(a, t0)), std::system_error);
    EXPECT_FALSE(opBestand.haalOp(a, t0));
    EXPECT_EQ(opBestand.ruimOp(t0), 0);
}

// Metadata round-trips through JSON and is rejected when either field is missing.
TEST_F(Overdracht, MetadataNeedsBothFields) {
    ResultaatOverdracht::Metadata m{a, Datum{1234.5}};
    EXPECT_EQ(ResultaatOverdracht::Metadata::uitJson(m.naarJson()), m);
    EXPECT_FALSE(ResultaatOverdracht::Metadata::uitJson(Json::object({{"zegwerkId", a.tekst()}})));
    EXPECT_FALSE(ResultaatOverdracht::Metadata::uitJson(Json::object({{"tijd", 1}})));
}

// appGroup builds its folder under XDG_DATA_HOME. The variable is restored before any assertion,
// so a failure cannot leave the changed environment to later tests.
TEST_F(Overdracht, AppGroupFolder) {
    const char* oud = std::getenv("XDG_DATA_HOME");
    std::optional<std::string> bewaard = oud ? std::optional<std::string>(oud) : std::nullopt;
    ::setenv("XDG_DATA_HOME", basis.c_str(), 1);
    auto groep = ResultaatOverdracht::appGroup();
    if (bewaard)
        ::setenv("XDG_DATA_HOME", bewaard->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(groep);
    EXPECT_EQ(groep->map(), basis / "zegwerk" / "group.design.korbelin.zegwerk" / "overdracht");
}
