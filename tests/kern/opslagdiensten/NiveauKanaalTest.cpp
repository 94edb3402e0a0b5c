/*
 * Checks the level channel: a 16-byte file holding a double time stamp at offset 0 and a float
 * level at offset 8, opened for reading or writing, and created only when opened for writing.
 * Every test goes through `openen` first and then pairs `schrijf` with `lees`. The level stored is
 * clamped to 0..1, and anything not finite stores or reads as 0. A reading counts only while its
 * time stamp is close to the time asked about. The last test covers the dB-to-level mapping and
 * the smoothing follower.
 */
#include "Verwerking/NiveauKanaal.h"
#include "Hulp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

using namespace zegwerk;
namespace fs = std::filesystem;

namespace {

using hulp::leesAlles;

} // namespace

// Each test gets a fresh temporary folder, removed with its contents afterwards, so no file
// carries over between tests.
class Niveau : public ::testing::Test {
  protected:
    hulp::TijdelijkeMap map;
    fs::path bestand = map.pad() / "niveau.bin";
};

TEST_F(Niveau, OpenenEnAanmaken) {
    EXPECT_FALSE(NiveauKanaal::openen(bestand, false));
    EXPECT_FALSE(fs::exists(bestand));
    {
        auto schrijver = NiveauKanaal::openen(bestand, true);
        ASSERT_TRUE(schrijver);
        EXPECT_EQ(leesAlles(bestand), std::string(16, '\0'));
    }
    auto lezer = NiveauKanaal::openen(bestand, false);
    ASSERT_TRUE(lezer);
    EXPECT_FALSE(lezer->schrijfbaar());
    // Never written: time stamp 0 is long ago.
    EXPECT_EQ(lezer->lees(Datum::nu()), 0.0f);

    // A file shorter than the 16-byte record is refused both for reading and for writing, and it
    // is not grown.
    fs::path kort = map.pad() / "kort.bin";
    { std::ofstream(kort, std::ios::binary) << std::string(8, '\0'); }
    EXPECT_FALSE(NiveauKanaal::openen(kort, false));
    EXPECT_FALSE(NiveauKanaal::openen(kort, true));
    EXPECT_EQ(fs::file_size(kort), 8u);
}

TEST_F(Niveau, SchrijvenEnLezen) {
    auto schrijver = NiveauKanaal::openen(bestand, true);
    auto lezer = NiveauKanaal::openen(bestand, false);
    ASSERT_TRUE(schrijver && lezer);
    Datum t = Datum::vanSeconden(1'700'000'000.0);

    struct Geval {
        float geschreven;
        float opgeslagen;
    };
    // Each case pairs a written value with what is stored: NaN becomes 0, values above 1 become 1
    // and values below 0 become 0.
    const Geval gevallen[] = {{0.5f, 0.5f},
                              {1.7f, 1.0f},
                              {-0.2f, 0.0f},
                              {std::nanf(""), 0.0f},
                              {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& g : gevallen) {
        schrijver->schrijf(g.geschreven, t);
        EXPECT_EQ(lezer->lees(t), g.opgeslagen) << g.geschreven;
    }

    schrijver->schrijf(0.5f, t);
    std::string bytes = leesAlles(bestand);
    double tijd;
    float niveau;
    std::memcpy(&tijd, bytes.data(), 8);
    std::memcpy(&niveau, bytes.data() + 8, 4);
    EXPECT_EQ(tijd, 1'700'000'000.0);
    EXPECT_EQ(niveau, 0.5f);
    // Bytes 12 to 15 are padding and stay zero.
    EXPECT_EQ(bytes.substr(12), std::string(4, '\0'));

    // Writing through a read-only channel changes nothing.
    lezer->schrijf(0.9f, t.plus(1));
    EXPECT_EQ(leesAlles(bestand), bytes);

    struct Leeftijd {
        double seconden;
        float verwacht;
    };
    // The cut-off lies between 0.4 and 0.6 seconds for a past stamp, and between 0.9 and 1.1
    // seconds for a future one; an exact match reads the stored level.
    const Leeftijd leeftijden[] = {{0.4, 0.5f}, {0.6, 0.0f}, {-0.9, 0.5f}, {-1.1, 0.0f}, {0.0, 0.5f}};
    for (const auto& l : leeftijden)
        EXPECT_EQ(lezer->lees(t.plus(l.seconden)), l.verwacht) << l.seconden;
    EXPECT_EQ(lezer->lees(Datum{std::numeric_limits<double>::quiet_NaN()}), 0.0f);
}

TEST_F(Niveau, VreemdeBytesInHetBestand) {
    ASSERT_TRUE(NiveauKanaal::openen(bestand, true));
    auto lezer = NiveauKanaal::openen(bestand, false);
    Datum t = Datum::vanSeconden(100);
    auto zet = [&](double tijd, float niveau) {
        std::string bytes(16, '\0');
        std::memcpy(bytes.data(), &tijd, 8);
        std::memcpy(bytes.data() + 8, &niveau, 4);
        std::fstream f(bestand, std::ios::in | std::ios::out | std::ios::binary);
        f.write(bytes.data(), 16);
    };
    // Bytes put into the file directly are checked on every read: a non-finite level or time reads
    // 0, and 3.0 reads clamped to 1.
    zet(100, std::numeric_limits<float>::infinity());
    EXPECT_EQ(lezer->lees(t), 0.0f);
    zet(100, std::nanf(""));
    EXPECT_EQ(lezer->lees(t), 0.0f);
    zet(100, 3.0f);
    EXPECT_EQ(lezer->lees(t), 1.0f);
    zet(std::numeric_limits<double>::quiet_NaN(), 0.5f);
    EXPECT_EQ(lezer->lees(t), 0.0f);
}

TEST_F(Niveau, TussenTweeProcessen) {
    auto lezer = NiveauKanaal::openen(bestand, true); // makes the file; this side only reads
    ASSERT_TRUE(lezer);
    Datum t = Datum::vanSeconden(5000);
    hulp::Kinderen kind;
    kind.start([&] {
        auto schrijver = NiveauKanaal::openen(bestand, true);
        if (!schrijver) return false;
        schrijver->schrijf(0.75f, t);
        return true;
    });
    ASSERT_TRUE(kind.wachtOpAllen());
    // This reader was opened before the child wrote, so `lees` sees each new write and does not
    // keep what it read at open.
    EXPECT_EQ(lezer->lees(t.plus(0.1)), 0.75f);
    EXPECT_EQ(NiveauKanaal::openen(bestand, false)->lees(t), 0.75f);
}

TEST_F(Niveau, AppGroupContainer) {
    // The app-group path is built under XDG_DATA_HOME, which the test points at its own folder.
    hulp::Omgeving data("XDG_DATA_HOME", map.pad().string());
    auto kanaal = NiveauKanaal::appGroup(true);
    ASSERT_TRUE(kanaal);
    EXPECT_TRUE(fs::exists(map.pad() / "zegwerk" / "group.design.korbelin.zegwerk" / "niveau.bin"));
}

TEST(NiveauVolger, NormalisatieEnVolgen) {
    // Shows a linear mapping from -60 dB to -10 dB, clamped at both ends: -35 dB sits halfway at
    // 0.5, and -∞ or NaN give 0.
    const std::pair<double, float> normen[] = {{-60, 0.0f},
                                               {-90, 0.0f},
                                               {-10, 1.0f},
                                               {5, 1.0f},
                                               {-35, 0.5f},
                                               {-std::numeric_limits<double>::infinity(), 0.0f},
                                               {std::numeric_limits<double>::quiet_NaN(), 0.0f}};
    for (auto [dB, w] : normen)
        EXPECT_FLOAT_EQ(NiveauKanaal::genormaliseerd(dB), w) << dB;

    NiveauVolger v;
    // Rising moves 0.6 of the gap toward the target (0 dB maps to 1): 0 → 0.6, then 0.6 + 0.6·0.4
    // = 0.84.
    EXPECT_NEAR(v.volg(0), 0.6f, 1e-6);
    EXPECT_NEAR(v.volg(0), 0.84f, 1e-6);
    // Falling moves only 0.25 of the gap: 1 → 0.75 → 0.5625.
    NiveauVolger daal{1.0f};
    EXPECT_FLOAT_EQ(daal.volg(-100), 0.75f);
    EXPECT_FLOAT_EQ(daal.volg(-100), 0.5625f);
}
