/*
 * Tests AudioOpnemer against a fake engine (NepEngine) that shares a NepStaat with the test, so
 * the test can deliver buffers, break starts and read engine flags. The fixture's environment only
 * stores posted main-thread blocks and requested sleeps in vectors, so tests can run the blocks by
 * hand and count the waits. A typical test calls start, then begin, feeds audio through the shared
 * state, then calls rondAf and checks the measurement, the decoded file and the error. A wrapping
 * writer imitates a full disk, and /proc helpers find and watch the encoder child process. The
 * last test builds the recorder with no poster of its own and a live QCoreApplication, and checks
 * that a change notice reaches the main thread through the application's event loop.
 */
#include "AudioOpnemer.h"
#include "Hulp.h"

#include <QCoreApplication>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <thread>

using namespace zegwerk;
using namespace zegwerk::test;

namespace {

// Passes samples on to a real writer until its room runs out, then fails like a full disk.
struct Schijf {
    // Samples still allowed. Each accepted write subtracts its count, so with 16000 exactly one
    // second of 16 kHz mono fits.
    long ruimte = 0;
    // Counts write calls made after the disk was marked full. The tests expect zero, which proves
    // the recorder stops writing after its first failure.
    int schrijvenNaFout = 0;
    // Set by the first write that does not fit, and never cleared.
    bool vol = false;
};

// The Schijf is shared, so the test can still read its counters after the recorder has taken
// ownership of the writer.
class VolleSchijfSchrijver final : public AudioSchrijver {
  public:
    VolleSchijfSchrijver(std::unique_ptr<AudioSchrijver> echt, std::shared_ptr<Schijf> schijf)
        : echt_(std::move(echt)), schijf_(std::move(schijf)) {}
    // A call made after the failure is counted before the room check, so even a call that fails
    // again is seen. A write larger than the remaining room throws without passing anything on, so
    // the real file holds only what fitted. For example, with room 16000, a write of 10000 leaves
    // 6000, and a following write of 10000 throws.
    void schrijf(const float* s, int n) override {
        if (schijf_->vol) ++schijf_->schrijvenNaFout;
        if (n > schijf_->ruimte) {
            schijf_->vol = true;
            throw AudioSysteemFout("Audiobestand schrijven mislukt: schijf vol");
        }
        schijf_->ruimte -= n;
        echt_->schrijf(s, n);
    }
    // Closing always reaches the real writer, even after a failure, so the partial file stays
    // complete enough for the tests to decode it.
    void sluit() override { echt_->sluit(); }

  private:
    std::unique_ptr<AudioSchrijver> echt_;
    std::shared_ptr<Schijf> schijf_;
};

class Opnemer : public ::testing::Test {
  protected:
    std::unique_ptr<AudioOpnemer>
    maak(std::function<std::unique_ptr<AudioSchrijver>(AudioFormaat, int)> schrijver = nullptr) {
        AudioOpnemer::Omgeving o;
        o.engine = std::make_unique<NepEngine>(staat);
        // Blocks are only stored, never run. A test runs them itself to act as the main thread,
        // which tells a posted call apart from a direct one.
        o.naarHoofdthread = [this](std::function<void()> f) { gepost.push_back(std::move(f)); };
        o.map = map.pad();
        // Waits cost no time, and the tests check how many were asked for and how long each was.
        o.slaap = [this](double s) { slapen.push_back(s); };
        o.maakSchrijver = std::move(schrijver);
        o.aacProgramma = ZEGWERK_AAC_PROGRAMMA;
        return std::make_unique<AudioOpnemer>(std::move(o));
    }

    // Shared by the fixture and every engine it builds, so settings made before maak() shape the
    // engine's answers.
    std::shared_ptr<NepStaat> staat = std::make_shared<NepStaat>();
    TijdelijkeMap map;
    std::vector<double> slapen;
    std::vector<std::function<void()>> gepost;
};

// The processes this test program started that still exist (also those that ended and wait to be
// reaped).
std::vector<pid_t> kindProcessen() {
    // Collects the children of every thread of this process. The error_code overload yields an
    // empty list instead of throwing when /proc cannot be read.
    std::vector<pid_t> uit;
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(t.path() / "children");
        for (pid_t p = 0; in >> p;)
            uit.push_back(p);
    }
    return uit;
}

// Until the process has ended (it may still wait to be reaped); false after twenty seconds.
bool wachtTotBeeindigd(pid_t pid) {
    // Up to 2000 polls, 10 ms apart, make the twenty-second limit.
    for (int i = 0; i < 2000; ++i) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string regel;
        std::getline(in, regel);
        // The state letter comes two characters after the last ')', because the command name in
        // parentheses may itself contain ')' or spaces. An unreadable file or a short line counts
        // as ended, and so does 'Z', a process that only waits to be reaped.
        const auto haak = regel.rfind(')');
        if (!in || haak == std::string::npos || regel.size() < haak + 3 || regel[haak + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

double niveauVan(AudioOpnemer& o) {
    // Reads niveau while holding the recorder's slot mutex, the same lock the tests take to read
    // meting.
    std::lock_guard vast(o.slot);
    return o.niveau;
}

} // namespace

TEST_F(Opnemer, AchtenveertigKiloHertzStereoWordtEenMonoM4aVanZestienKiloHertz) {
    auto o = maak();
    o->start(false);
    ASSERT_EQ(o->invoerFormaat, (InvoerFormaat{48000, 2}));
    EXPECT_TRUE(staat->loopt);
    o->begin(AudioFormaat::m4a);
    leverSeconden(*staat, 48000, 2, 2.0, sinus(440, 48000, 0.5f));
    auto [opname, fout] = o->rondAf();

    EXPECT_FALSE(fout);
    EXPECT_FALSE(opname.onvolledig);
    EXPECT_EQ(opname.formaat, AudioFormaat::m4a);
    EXPECT_DOUBLE_EQ(opname.meting.duur(), 2.0);
    // A sine of amplitude 0.5 has RMS 0.5/√2 ≈ 0.354, and 20·log10(0.354) ≈ -9.03 dB.
    EXPECT_NEAR(opname.meting.niveauDB(), -9.03, 0.05);
    ASSERT_TRUE(opname.bestand);
    EXPECT_EQ(opname.bestand->parent_path(), map.pad());
    // The name is the prefix followed by an uppercase UUID whose version digit is 4 and whose
    // variant digit is 8 to B.
    EXPECT_TRUE(std::regex_match(
        opname.bestand->filename().string(),
        std::regex(
            "zegwerk-opname-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\.m4a")));
    struct stat st {};
    ASSERT_EQ(::stat(opname.bestand->c_str(), &st), 0);
    // Only the owner may read or write the recording, and only the owner may enter its folder.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::stat(map.pad().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto d = decodeer(*opname.bestand);
    EXPECT_EQ(d.codec, "aac");
    EXPECT_EQ(d.sampleRate, 16000);
    EXPECT_EQ(d.kanalen, 1);
    EXPECT_NEAR(d.duur, 2.0, 0.03);
    // Within the recording: the encoder's last frame runs on past its end with a faint hiss.
    ASSERT_GE(d.samples.size(), 31000u);
    EXPECT_NEAR(frequentie(std::vector<float>(d.samples.begin(), d.samples.begin() + 31000), 16000, 1600),
                440, 2);
    EXPECT_NEAR(d.rms(1600, 30000), 0.5 / std::sqrt(2.0), 0.03);

    // The file was handed over: the cancel that follows every finish only stops the microphone.
    o->annuleer();
    EXPECT_FALSE(staat->loopt);
    EXPECT_TRUE(std::filesystem::exists(*opname.bestand));
}

TEST_F(Opnemer, WavIsZestienBitsPcm) {
    // Hardware and engine report the same 44.1 kHz mono format, so start accepts it at once.
    staat->hardware = staat->uitvoer = InvoerFormaat{44100, 1};
    auto o = maak();
    o->start(false);
    o->begin(AudioFormaat::wav);
    leverSeconden(*staat, 44100, 1, 1.0, sinus(300, 44100, 0.25f));
    auto [opname, fout] = o->rondAf();
    ASSERT_TRUE(opname.bestand);
    EXPECT_EQ(opname.bestand->extension(), ".wav");
    EXPECT_EQ(opname.formaat, AudioFormaat::wav);
    auto d = decodeer(*opname.bestand);
    EXPECT_EQ(d.codec, "pcm_s16le");
    EXPECT_EQ(d.sampleRate, 16000);
    EXPECT_EQ(d.kanalen, 1);
    EXPECT_NEAR(d.duur, 1.0, 0.01);
    EXPECT_NEAR(frequentie(d.samples, 16000, 100), 300, 2);
}

// The level reflects only the most recent buffer, not an average over time.
TEST_F(Opnemer, NiveauIsDatVanAlleenHetLaatsteBuffer) {
    auto o = maak();
    o->start(false);
    EXPECT_EQ(niveauVan(*o), -160.0);
    struct Geval {
        const char* naam;
        std::function<float(int, long)> signaal;
        double db;
    };
    const Geval gevallen[] = {
        {"blokgolf op vol bereik", [](int, long i) { return (i / 20) % 2 ? 1.0f : -1.0f; }, 0.0},
        {"stilte", [](int, long) { return 0.0f; }, -160.0},
        {"constant 0,5", [](int, long) { return 0.5f; }, -6.0206},
        {"alleen het tweede kanaal", [](int c, long) { return c == 1 ? 1.0f : 0.0f; }, -160.0},
    };
    for (const auto& g : gevallen) {
        lever(*staat, 48000, 2, 2048, g.signaal);
        EXPECT_NEAR(niveauVan(*o), g.db, 0.001) << g.naam;
    }
    // An empty buffer and one without float data leave nothing behind but the floor, or nothing at all.
    float leeg = 0;
    const float* kanalen[] = {&leeg, &leeg};
    lever(*staat, 48000, 2, 2048, [](int, long) { return 0.5f; });
    // A buffer of zero frames replaces the previous -6 dB with the floor.
    staat->tap(TapBuffer{48000, 2, 0, kanalen});
    EXPECT_EQ(niveauVan(*o), -160.0);
    lever(*staat, 48000, 2, 2048, [](int, long) { return 0.5f; });
    // A buffer with no data and one with a sample rate of zero both leave the previous level in
    // place.
    staat->tap(TapBuffer{48000, 2, 2048, nullptr});
    staat->tap(TapBuffer{0, 2, 2048, nullptr});
    EXPECT_NEAR(niveauVan(*o), -6.0206, 0.001);
}

// The rate change arrives between buffers with no restart in between.
TEST_F(Opnemer, AnderFormaatTussenTweeBuffersGaatDoorInHetzelfdeBestand) {
    auto o = maak();
    o->start(false);
    o->begin(AudioFormaat::m4a);
    leverSeconden(*staat, 48000, 2, 1.0, sinus(440, 48000, 0.5f));
    leverSeconden(*staat, 44100, 1, 1.0, sinus(880, 44100, 0.5f));
    auto [opname, fout] = o->rondAf();
    EXPECT_FALSE(fout);
    EXPECT_DOUBLE_EQ(opname.meting.duur(), 2.0);
    // The measurement takes the rate of the latest buffer, while its duration adds both seconds.
    EXPECT_EQ(opname.meting.sampleRate, 44100);
    EXPECT_EQ(map.bestanden().size(), 1u);
    auto d = decodeer(*opname.bestand);
    EXPECT_NEAR(d.duur, 2.0, 0.03);
    EXPECT_NEAR(frequentie(std::vector<float>(d.samples.begin(), d.samples.begin() + 31000), 16000, 17000),
                880, 2);
}

TEST_F(Opnemer, SchrijffoutMaaktDeOpnameOnvolledigMetDeVolleDuur) {
    auto schijf = std::make_shared<Schijf>();
    // One second of 16 kHz mono fits, so the failure comes early in the three-second recording.
    schijf->ruimte = 16000; // one second fits
    auto o = maak([schijf](AudioFormaat f, int fd) -> std::unique_ptr<AudioSchrijver> {
        return std::make_unique<VolleSchijfSchrijver>(
            f == AudioFormaat::m4a ? maakM4aSchrijver(fd) : maakWavSchrijver(fd), schijf);
    });
    o->start(false);
    o->begin(AudioFormaat::m4a);
    leverSeconden(*staat, 48000, 2, 3.0, sinus(440, 48000, 0.5f));
    // Measuring goes on after the failure.
    lever(*staat, 48000, 2, 2048, [](int, long) { return 0.0f; });
    EXPECT_EQ(niveauVan(*o), -160.0);
    auto [opname, fout] = o->rondAf();

    EXPECT_TRUE(schijf->vol);
    EXPECT_EQ(schijf->schrijvenNaFout, 0); // nothing more was written after the first failure
    EXPECT_TRUE(opname.onvolledig);
    ASSERT_TRUE(fout);
    EXPECT_EQ(beschrijving(fout), "Audiobestand schrijven mislukt: schijf vol");
    // The measurement keeps counting through the failure: 3 s plus 2048/48000 ≈ 0.0427 s of
    // silence.
    EXPECT_NEAR(opname.meting.duur(), 3.0 + 2048.0 / 48000, 1e-9);
    EXPECT_TRUE(opname.bestand);

    // A next recording starts clean.
    o->begin(AudioFormaat::wav);
    auto tweede = o->rondAf();
    EXPECT_FALSE(tweede.fout);
}

// The encoder program killed while the user still speaks, or a full disk: the main thread hears of it at
// the first buffer that cannot be written, once, and not at the end of the recording.
TEST_F(Opnemer, SchrijffoutWordtMeteenGemeld) {
    struct Geval {
        const char* naam;
        bool doodKind; // the encoder child is killed; else the disk fills up after a second
    };
    for (const Geval g : {Geval{"kind gedood", true}, Geval{"schijf vol", false}}) {
        SCOPED_TRACE(g.naam);
        gepost.clear();
        auto schijf = std::make_shared<Schijf>();
        schijf->ruimte = 16000;
        auto o =
            g.doodKind ? maak() : maak([schijf](AudioFormaat, int fd) -> std::unique_ptr<AudioSchrijver> {
                return std::make_unique<VolleSchijfSchrijver>(maakWavSchrijver(fd), schijf);
            });
        int gemeld = 0;
        o->opSchrijfFout = [&] { ++gemeld; };
        o->start(false);
        // A snapshot taken before begin, so that the one new child found afterwards is the encoder
        // that begin started.
        const auto voor = kindProcessen();
        o->begin(AudioFormaat::m4a);
        // Half a second is 8000 samples at 16 kHz. It fits in the room and reaches a living
        // encoder, so nothing is posted yet.
        leverSeconden(*staat, 48000, 2, 0.5, sinus(440, 48000, 0.5f));
        EXPECT_TRUE(gepost.empty());
        if (g.doodKind) {
            std::vector<pid_t> nieuw;
            for (pid_t p : kindProcessen())
                if (std::find(voor.begin(), voor.end(), p) == voor.end()) nieuw.push_back(p);
            ASSERT_EQ(nieuw.size(), 1u);
            ::kill(nieuw[0], SIGKILL);
            // Waits until the encoder has really ended, so the next second of buffers meets an
            // encoder that is gone.
            ASSERT_TRUE(wachtTotBeeindigd(nieuw[0]));
        }
        leverSeconden(*staat, 48000, 2, 1.0, sinus(440, 48000, 0.5f));
        // Exactly one block is posted for the failure, and the callback has not yet run because
        // only the main thread may run it.
        ASSERT_EQ(gepost.size(), 1u);
        EXPECT_EQ(gemeld, 0); // only on the main thread
        gepost[0]();
        EXPECT_EQ(gemeld, 1);
        // Buffers that keep failing post nothing further, so the failure is reported once.
        leverSeconden(*staat, 48000, 2, 1.0, sinus(440, 48000, 0.5f));
        EXPECT_EQ(gepost.size(), 1u);
        EXPECT_TRUE(o->rondAf().opname.onvolledig);
    }
}

TEST_F(Opnemer, OnomzetbaarBufferMaaktDeOpnameOnvolledig) {
    auto o = maak();
    o->start(false);
    o->begin(AudioFormaat::m4a);
    lever(*staat, 48000, 2, 2048, sinus(440, 48000, 0.5f));
    // No converter takes a hundred channels.
    lever(*staat, 48000, 100, 2048, sinus(440, 48000, 0.5f));
    auto [opname, fout] = o->rondAf();
    EXPECT_TRUE(opname.onvolledig);
    try {
        std::rethrow_exception(fout);
    } catch (const OpnameFout& e) {
        EXPECT_EQ(e.geval(), OpnameFout::Geval::omzetten);
        EXPECT_STREQ(e.what(), "Audio omzetten naar 16 kHz mislukt.");
    }
}

// Cancelling before finishing removes the partial file, stops the engine, detaches the tap and
// clears the meter.
TEST_F(Opnemer, AnnulerenZonderAfrondenVerwijdertHetBestand) {
    auto o = maak();
    o->start(false);
    o->begin(AudioFormaat::m4a);
    leverSeconden(*staat, 48000, 2, 0.5, sinus(440, 48000, 0.5f));
    ASSERT_EQ(map.bestanden().size(), 1u);
    o->annuleer();
    EXPECT_TRUE(map.bestanden().empty());
    EXPECT_FALSE(staat->loopt);
    EXPECT_FALSE(staat->tap);
    std::lock_guard vast(o->slot);
    EXPECT_FALSE(o->meting);
}

TEST_F(Opnemer, AlleenMetenMaaktGeenBestand) {
    auto o = maak();
    o->start(false);
    // Without a format, begin only measures and creates no file.
    o->begin(std::nullopt);
    leverSeconden(*staat, 48000, 2, 0.5, sinus(440, 48000, 0.5f));
    auto [opname, fout] = o->rondAf();
    EXPECT_FALSE(opname.bestand);
    EXPECT_FALSE(opname.formaat);
    EXPECT_FALSE(opname.onvolledig);
    EXPECT_DOUBLE_EQ(opname.meting.duur(), 0.5);
    EXPECT_TRUE(map.bestanden().empty());
}

TEST_F(Opnemer, BeginEnAfrondenZonderInvoer) {
    auto o = maak();
    try {
        // Begin before any start has no input format and throws geenInvoer, leaving no file
        // behind.
        o->begin(AudioFormaat::m4a);
        FAIL();
    } catch (const OpnameFout& e) {
        EXPECT_EQ(e.geval(), OpnameFout::Geval::geenInvoer);
        EXPECT_STREQ(e.what(), "Geen microfoon-invoer gevonden.");
    }
    EXPECT_TRUE(map.bestanden().empty());
    // A finish without a meter gives an empty one at the input's rate (0 without input).
    auto [opname, fout] = o->rondAf();
    EXPECT_EQ(opname.meting, AudioMeting(0));
    EXPECT_FALSE(opname.onvolledig);
    // After a start, the meter uses the fake's default 48 kHz.
    o->start(false);
    EXPECT_EQ(o->rondAf().opname.meting, AudioMeting(48000));
}

TEST_F(Opnemer, WachtOpEenBruikbaarInvoerFormaat) {
    // Twice the engine and the device disagree, then they agree.
    staat->reeks = {{InvoerFormaat{48000, 2}, InvoerFormaat{44100, 2}},
                    {std::nullopt, InvoerFormaat{44100, 2}},
                    {InvoerFormaat{44100, 2}, InvoerFormaat{44100, 2}}};
    auto o = maak();
    o->start(false);
    EXPECT_EQ(o->invoerFormaat, (InvoerFormaat{44100, 2}));
    EXPECT_EQ(slapen, (std::vector<double>{0.25, 0.25}));
    EXPECT_EQ(staat->resets, 1);
    EXPECT_EQ(staat->formaatTests, 3);
    EXPECT_TRUE(staat->loopt);
    EXPECT_EQ(staat->tapFormaat, (InvoerFormaat{44100, 2}));
}

TEST_F(Opnemer, GeenInvoerNaAnderhalveSeconde) {
    // A device with zero channels is never usable. Seven checks with six sleeps of 0.25 s make 1.5
    // s before geenInvoer, and the engine is never started or tapped.
    staat->hardware = InvoerFormaat{48000, 0};
    auto o = maak();
    try {
        o->start(false);
        FAIL();
    } catch (const OpnameFout& e) {
        EXPECT_EQ(e.geval(), OpnameFout::Geval::geenInvoer);
    }
    EXPECT_EQ(slapen, std::vector<double>(6, 0.25));
    EXPECT_EQ(staat->formaatTests, 7);
    EXPECT_EQ(staat->resets, 1);
    EXPECT_EQ(staat->starts, 0);
    EXPECT_FALSE(staat->tap);
}

TEST_F(Opnemer, MetStemverwerkingTeltAlleenHetFormaatVanDeEngine) {
    // Voice processing hands out one channel while the device has two: that is usable at once.
    staat->uitvoer = InvoerFormaat{48000, 1};
    staat->stemverwerking = true;
    auto o = maak();
    o->start(true);
    EXPECT_TRUE(slapen.empty());
    EXPECT_TRUE(o->ruisonderdrukkingActief);
    EXPECT_EQ(o->invoerFormaat, (InvoerFormaat{48000, 1}));
}

TEST_F(Opnemer, SchakelaarVoorRuisonderdrukking) {
    {
        auto o = maak();
        o->start(true);
        EXPECT_TRUE(staat->stemverwerking);
        EXPECT_TRUE(o->ruisonderdrukkingActief);
        o->annuleer();
        o->start(false);
        EXPECT_FALSE(staat->stemverwerking);
        EXPECT_FALSE(o->ruisonderdrukkingActief);
    }
    // An engine that cannot do it records without, and says so.
    staat->stemverwerkingKan = false;
    auto o = maak();
    EXPECT_NO_THROW(o->start(true));
    EXPECT_FALSE(o->ruisonderdrukkingActief);
    EXPECT_TRUE(staat->loopt);
}

TEST_F(Opnemer, HerstartMetHetzelfdeFormaatGaatOngewijzigdDoor) {
    auto o = maak();
    o->start(false);
    o->begin(AudioFormaat::m4a);
    leverSeconden(*staat, 48000, 2, 1.0, sinus(440, 48000, 0.5f));
    // Imitates the engine stopping when its configuration changes.
    staat->loopt = false; // the change stopped the engine
    EXPECT_EQ(o->herstartNaWijziging(), FormaatBesluit::ongewijzigd);
    EXPECT_TRUE(staat->loopt);
    leverSeconden(*staat, 48000, 2, 1.0, sinus(440, 48000, 0.5f));
    auto [opname, fout] = o->rondAf();
    EXPECT_FALSE(fout);
    EXPECT_DOUBLE_EQ(opname.meting.duur(), 2.0);
    EXPECT_NEAR(decodeer(*opname.bestand).duur, 2.0, 0.03);
}

TEST_F(Opnemer, HerstartMetAndereRateVernieuwtDeOmzetterEnHoudtDeDuur) {
    auto o = maak();
    o->start(false);
    o->begin(AudioFormaat::m4a);
    leverSeconden(*staat, 48000, 2, 1.0, sinus(440, 48000, 0.5f));
    // The device switches to 44.1 kHz mono during the recording.
    staat->hardware = staat->uitvoer = InvoerFormaat{44100, 1};
    staat->loopt = false;
    EXPECT_EQ(o->herstartNaWijziging(), FormaatBesluit::omzetterVernieuwen);
    {
        std::lock_guard vast(o->slot);
        // Restarting moves the meter to the new rate but keeps the second already recorded, which
        // is why 0.5 s more later gives 1.5 s.
        EXPECT_EQ(o->meting->sampleRate, 44100);
        EXPECT_DOUBLE_EQ(o->meting->duur(), 1.0);
    }
    leverSeconden(*staat, 44100, 1, 0.5, sinus(440, 44100, 0.5f));
    auto [opname, fout] = o->rondAf();
    EXPECT_FALSE(fout);
    EXPECT_DOUBLE_EQ(opname.meting.duur(), 1.5);
    auto d = decodeer(*opname.bestand);
    EXPECT_NEAR(d.duur, 1.5, 0.03);
    // Over the recording itself: the codec's padding after its end rings faintly around zero.
    ASSERT_GE(d.samples.size(), 24000u);
    EXPECT_NEAR(frequentie(std::vector<float>(d.samples.begin(), d.samples.begin() + 24000), 16000, 1600),
                440, 2);
}

TEST_F(Opnemer, MisluktHerstartMetBestandRondtAfEnZonderBestandGooit) {
    auto o = maak();
    o->gevraagdeRuisonderdrukking = true;
    o->start(true);
    o->begin(AudioFormaat::m4a);
    leverSeconden(*staat, 48000, 2, 0.7, sinus(440, 48000, 0.5f));
    staat->loopt = false;
    // The restart with noise suppression fails, and so does the retry without it. That gives two
    // start attempts and ends with a request to finish the partial recording.
    staat->startFouten = 2; // with noise suppression, and once more without
    const int voor = staat->starts;
    EXPECT_EQ(o->herstartNaWijziging(), FormaatBesluit::afrondenMetDeelopname);
    EXPECT_EQ(staat->starts - voor, 2);
    EXPECT_FALSE(o->ruisonderdrukkingActief);
    // What was recorded so far is still a complete file.
    auto [opname, fout] = o->rondAf();
    EXPECT_FALSE(fout);
    EXPECT_NEAR(decodeer(*opname.bestand).duur, 0.7, 0.03);
    o->annuleer();

    // A single failure is mended by the start without noise suppression.
    auto tweede = maak();
    tweede->gevraagdeRuisonderdrukking = true;
    tweede->start(true);
    tweede->begin(AudioFormaat::m4a);
    // Only the first attempt fails. The retry without noise suppression succeeds, and the
    // recording goes on unchanged but without noise suppression.
    staat->startFouten = 1;
    EXPECT_EQ(tweede->herstartNaWijziging(), FormaatBesluit::ongewijzigd);
    EXPECT_FALSE(tweede->ruisonderdrukkingActief);
    tweede->annuleer();

    auto zonderBestand = maak();
    zonderBestand->start(false);
    zonderBestand->begin(std::nullopt);
    staat->startFouten = 1;
    // With no file to save, a failed restart throws. A later call reports geenDictaat.
    EXPECT_THROW(zonderBestand->herstartNaWijziging(), AudioSysteemFout);
    EXPECT_EQ(zonderBestand->herstartNaWijziging(), FormaatBesluit::geenDictaat);
}

TEST_F(Opnemer, HerstartZonderBruikbareInvoerRondtAf) {
    auto o = maak();
    o->start(false);
    o->begin(AudioFormaat::m4a);
    leverSeconden(*staat, 48000, 2, 1.0, sinus(440, 48000, 0.5f));
    // Neither the device nor the engine reports a format any more.
    staat->hardware = staat->uitvoer = std::nullopt; // the only microphone was unplugged
    staat->loopt = false;
    EXPECT_EQ(o->herstartNaWijziging(), FormaatBesluit::afrondenMetDeelopname);
    EXPECT_DOUBLE_EQ(o->rondAf().opname.meting.duur(), 1.0);
}

TEST_F(Opnemer, HerstartOpBluetoothSlaatRuisonderdrukkingOver) {
    auto o = maak();
    o->gevraagdeRuisonderdrukking = true;
    o->start(true);
    o->begin(AudioFormaat::m4a);
    // On a Bluetooth input the restart skips noise suppression and records that it did so.
    staat->bluetooth = true;
    staat->loopt = false;
    EXPECT_EQ(o->herstartNaWijziging(), FormaatBesluit::ongewijzigd);
    EXPECT_TRUE(o->ruisonderdrukkingOvergeslagenBluetooth);
    EXPECT_FALSE(o->ruisonderdrukkingActief);
    EXPECT_FALSE(staat->stemverwerking);
    EXPECT_TRUE(o->invoerIsBluetooth());
}

TEST_F(Opnemer, ConfiguratieWijzigingKomtOpDeHoofdthreadEnNietNaHetEinde) {
    auto o = maak();
    int gemeld = 0;
    o->opConfiguratieWijziging = [&] { ++gemeld; };
    ASSERT_TRUE(staat->opWijziging);
    // Called on the engine's thread, the notice is only posted, not delivered.
    staat->opWijziging(); // on the engine's thread: only posted
    EXPECT_EQ(gemeld, 0);
    ASSERT_EQ(gepost.size(), 1u);
    gepost[0]();
    EXPECT_EQ(gemeld, 1);

    staat->opWijziging();
    // Destroys the recorder while a posted block is still queued.
    o.reset();
    // The recorder is gone: the block still in the queue does nothing, and the engine holds no callback.
    gepost[1]();
    EXPECT_EQ(gemeld, 1);
    EXPECT_FALSE(staat->opWijziging);
    EXPECT_FALSE(staat->tap);
}

TEST_F(Opnemer, OudeOpnamesOpruimen) {
    auto o = maak();
    o->start(false);
    o->begin(AudioFormaat::m4a);
    o->rondAf();
    o->begin(AudioFormaat::wav);
    o->rondAf();
    // Both finished recordings are returned by the cleanup and removed from the folder.
    EXPECT_EQ(AudioOpnemer::ruimOudeOpnamesOp(map.pad()).size(), 2u);
    EXPECT_TRUE(map.bestanden().empty());
}

TEST(OpnemerInQt, ConfiguratieWijzigingKomtOpDeHoofdthreadVanDeApplicatie) {
    static int argc = 1;
    static char naam[] = "audio_opnemer";
    static char* argv[] = {naam, nullptr};
    // Static, because a process may hold only one QCoreApplication and it must outlive the test.
    static QCoreApplication app(argc, argv);

    auto staat = std::make_shared<NepStaat>();
    TijdelijkeMap map;
    AudioOpnemer::Omgeving o;
    o.engine = std::make_unique<NepEngine>(staat);
    o.map = map.pad();
    // No naarHoofdthread is set, so the change notice has to travel through the application's
    // event loop.
    AudioOpnemer opnemer(std::move(o));
    std::thread::id waar;
    opnemer.opConfiguratieWijziging = [&] { waar = std::this_thread::get_id(); };

    std::thread engine([&] { staat->opWijziging(); });
    engine.join();
    // The engine thread has ended, but the callback has not run, because it waits for this
    // thread's event processing.
    EXPECT_EQ(waar, std::thread::id());
    QCoreApplication::processEvents();
    EXPECT_EQ(waar, std::this_thread::get_id());
}
