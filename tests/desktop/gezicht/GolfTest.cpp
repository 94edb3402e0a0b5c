// The waveform's model on the virtual clock: the level it follows, the smoothing steps, when it draws
// and when it stops, and the colour function the shader mirrors.
#include "gezicht/Golf.h"
#include "fakes/Nep.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zegwerk::app;

namespace {

struct Golf : ::testing::Test {
    nep::VirtueleKlok klok;
    GolfModel golf{klok};
};

TEST_F(Golf, VolgendNiveauPerStand) {
    struct Rij {
        const char* naam;
        GolfStand stand;
        bool metBron;
        bool beperkt;
        float begin;
        double t;
        float verwacht; // after one step of 1/30 s
    };
    const double d = 0.12 + 0.88 * 0.5;
    const Rij rijen[] = {
        // Rising keeps 65 % of the distance per 1/30 s, falling 88 %.
        {"luistert stijgt", GolfStand::luistert, true, false, 0, 0, float(d * 0.35)},
        {"luistert daalt", GolfStand::luistert, true, false, 1, 0, float(d + (1 - d) * 0.88)},
        {"luistert zonder bron", GolfStand::luistert, false, false, 0, 0, float(0.12 * 0.35)},
        {"rust daalt naar 0", GolfStand::rust, true, false, 0.5f, 0, 0.5f * 0.88f},
        {"verwerkt ademt", GolfStand::verwerkt, true, false, 0, 0.5,
         float((0.12 + 0.08 * std::sin(1.5)) * 0.35)},
        {"verwerkt beperkt", GolfStand::verwerkt, true, true, 0, 0.5, float(0.12 * 0.35)},
    };
    for (const Rij& r : rijen) {
        GolfModel g(klok);
        if (r.metBron) g.zetNiveauBron([] { return 0.5f; });
        g.zetBewegingBeperkt(r.beperkt);
        g.zetStand(r.stand);
        // Reach the starting level first with a very long step, which lands on the target exactly.
        if (r.begin > 0) {
            GolfStand s = g.stand();
            g.zetStand(GolfStand::luistert);
            g.zetNiveauBron([&] { return (r.begin - 0.12f) / 0.88f; });
            g.volgendNiveau(0, 100);
            g.zetStand(s);
            if (r.metBron) g.zetNiveauBron([] { return 0.5f; });
        }
        EXPECT_NEAR(g.getoondNiveau(), r.begin, 1e-5) << r.naam;
        EXPECT_NEAR(g.volgendNiveau(r.t, 1.0 / 30), r.verwacht, 1e-5) << r.naam;
    }
}

TEST_F(Golf, StapgrootteVanEenBeeld) {
    golf.pijplijnKlaar(true);
    golf.zetStand(GolfStand::luistert);
    ASSERT_TRUE(golf.tekent());
    // Frames by hand from here: the host holds the timer.
    golf.zetGepauzeerd(true);
    golf.beeld(); // the first frame
    EXPECT_DOUBLE_EQ(golf.laatsteStap(), 1.0 / 60);
    klok.verstrijk(0.001);
    golf.beeld(); // a step shorter than 1/240 s is raised
    EXPECT_DOUBLE_EQ(golf.laatsteStap(), 1.0 / 240);
    klok.verstrijk(0.02);
    golf.beeld();
    EXPECT_NEAR(golf.laatsteStap(), 0.02, 1e-6);
    klok.verstrijk(0.5);
    golf.beeld(); // after a pause longer than 0.1 s
    EXPECT_DOUBLE_EQ(golf.laatsteStap(), 1.0 / 60);
}

TEST_F(Golf, PauzeertZichInRustZonderLijn) {
    golf.zetRustLijn(0);
    golf.zetNiveauBron([] { return 1.0f; });
    golf.pijplijnKlaar(true);
    EXPECT_TRUE(golf.tekent());
    golf.zetStand(GolfStand::luistert);
    klok.verstrijk(1);
    EXPECT_GT(golf.getoondNiveau(), 0.9f);

    // At rest it fades line and level out, then stops drawing by itself: no timer left.
    golf.zetStand(GolfStand::rust);
    klok.verstrijk(0.5);
    EXPECT_TRUE(golf.tekent());
    klok.verstrijk(3);
    EXPECT_TRUE(golf.rustStil());
    EXPECT_FALSE(golf.tekent());
    EXPECT_EQ(klok.actieveWekkers(), 0u);
    EXPECT_LT(golf.getoondeLijn(), 0.002f);

    // Listening again draws again, unless the host holds it paused.
    golf.zetGepauzeerd(true);
    golf.zetStand(GolfStand::luistert);
    EXPECT_FALSE(golf.rustStil());
    EXPECT_FALSE(golf.tekent());
    golf.zetGepauzeerd(false);
    EXPECT_TRUE(golf.tekent());
}

TEST_F(Golf, MetRustLijnBlijftHijTekenenTotDeGastheerPauzeert) {
    golf.pijplijnKlaar(true);
    klok.verstrijk(5);
    EXPECT_TRUE(golf.tekent());
    EXPECT_FALSE(golf.rustStil());
    EXPECT_NEAR(golf.getoondeLijn(), 1.0f, 1e-6);
    golf.zetGepauzeerd(true);
    EXPECT_EQ(klok.actieveWekkers(), 0u);
}

TEST_F(Golf, ZonderPijplijnTekentHijNiets) {
    golf.zetStand(GolfStand::luistert);
    klok.verstrijk(1);
    EXPECT_FALSE(golf.tekent());
    EXPECT_EQ(golf.getoondNiveau(), 0.0f);
}

TEST_F(Golf, TerugvalTimerAlleenInEenVensterEnNietGepauzeerd) {
    golf.zetStand(GolfStand::luistert);
    golf.pijplijnKlaar(false);
    EXPECT_TRUE(golf.terugval());
    EXPECT_GT(golf.terugvalNiveau(), 0.0f); // one step right away
    EXPECT_FALSE(golf.tekent());
    golf.zetInVenster(true);
    EXPECT_TRUE(golf.tekent());
    golf.beeld();
    klok.verstrijk(0.05);
    EXPECT_DOUBLE_EQ(golf.laatsteStap(), 0.05);
    golf.zetGepauzeerd(true);
    EXPECT_FALSE(golf.tekent());
    golf.zetInVenster(false);
    golf.zetGepauzeerd(false);
    EXPECT_FALSE(golf.tekent());
    golf.zetInVenster(true);
    EXPECT_TRUE(golf.tekent());
    // A shader that turns up after all does not take the view off the fallback.
    golf.pijplijnKlaar(true);
    EXPECT_TRUE(golf.terugval());
    // At rest the fallback shows at the rest line strength.
    golf.zetRustLijn(0.25f);
    golf.zetStand(GolfStand::rust);
    EXPECT_FLOAT_EQ(golf.terugvalDekking(), 0.25f);
}

// It draws as often as its level changes (once per 40 ms recorder buffer), and not at all when nothing
// visible changes.
TEST_F(Golf, TekentNietVakerDanHetNiveauVerandert) {
    int beelden = 0;
    QObject::connect(&golf, &GolfModel::beeldGewijzigd, [&] { ++beelden; });
    golf.zetNiveauBron([] { return 0.5f; });
    golf.pijplijnKlaar(true);
    golf.zetStand(GolfStand::luistert);
    klok.verstrijk(1);
    EXPECT_EQ(beelden, 25);

    // Painted, a settled level leaves the capsule as it is, and the shader's values are left alone.
    GolfModel terugval(klok);
    int geschilderd = 0, shaderbeelden = 0;
    QObject::connect(&terugval, &GolfModel::terugvalBeeldGewijzigd, [&] { ++geschilderd; });
    QObject::connect(&terugval, &GolfModel::beeldGewijzigd, [&] { ++shaderbeelden; });
    terugval.zetNiveauBron([] { return 0.5f; });
    terugval.zetStand(GolfStand::luistert);
    terugval.pijplijnKlaar(false);
    terugval.zetInVenster(true);
    klok.verstrijk(3);
    const int nu = geschilderd;
    EXPECT_GT(nu, 5);
    klok.verstrijk(2);
    EXPECT_EQ(geschilderd, nu) << "a settled level was drawn again";
    EXPECT_NEAR(terugval.terugvalNiveau(), 0.12f + 0.88f * 0.5f, 0.01f);
    terugval.zetStand(GolfStand::rust); // fades out, and the opacity changes at once
    klok.verstrijk(0.05);
    EXPECT_GT(geschilderd, nu);
    EXPECT_EQ(shaderbeelden, 0);
}

TEST_F(Golf, BeperkteBewegingHoudtDeVorm) {
    golf.zetBewegingBeperkt(true);
    golf.zetNiveauBron([] { return 1.0f; });
    golf.pijplijnKlaar(true);
    golf.zetStand(GolfStand::luistert);
    klok.verstrijk(2);
    EXPECT_FLOAT_EQ(golf.tijd(), 1.5f);
    EXPECT_GT(golf.getoondNiveau(), 0.95f); // the height still follows the level
}

TEST_F(Golf, KleurfunctieVanBeidePaletten) {
    const auto& d = ZegwerkThema::donker().golf;
    const auto& l = ZegwerkThema::licht().golf;
    // In the middle of the core line: dark adds light up to near white, premultiplied and opaque.
    auto kern = golfKleur(140, 15, 280, 30, 1.5f, 0.5f, false, d);
    EXPECT_GT(kern[3], 0.95f);
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(kern[k], 0.9f);
    // Light: the core tinted towards the average of the third and fourth colours, not white.
    auto lk = golfKleur(140, 15, 280, 30, 1.5f, 0.5f, true, l);
    ASSERT_GT(lk[3], 0.9f);
    EXPECT_NEAR(lk[0] / lk[3], 1.0f, 0.05f);
    EXPECT_NEAR(lk[1] / lk[3], (l[2][1] + l[3][1]) / 2, 0.12f);
    EXPECT_LT(lk[1] / lk[3], 0.7f);
    // The side edges are empty.
    for (bool licht : {false, true}) {
        auto rand = golfKleur(0, 15, 280, 30, 1.5f, 1, licht, licht ? l : d);
        EXPECT_LT(rand[3], 0.01f);
    }
}

} // namespace
