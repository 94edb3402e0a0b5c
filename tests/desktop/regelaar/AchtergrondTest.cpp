// Work off the main thread, and shutting down while it runs.
#include "regelaar/Opzet.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace zegwerk::app;
using namespace std::chrono_literals;

namespace {

// Waits (really) until the runner has no job left.
bool wachtTotKlaar(const Achtergrond& a, std::chrono::milliseconds max = 5s) {
    auto tot = std::chrono::steady_clock::now() + max;
    // Polls with a real sleep instead of the event loop, so only the worker thread moves; the
    // finished result stays queued on the virtual clock until a test runs it.
    while (a.bezig() > 0) {
        if (std::chrono::steady_clock::now() > tot) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

} // namespace

TEST(Achtergrond, UitkomstKomtOpDeHoofdlus) {
    nep::VirtueleKlok klok;
    Achtergrond a(klok);
    std::optional<int> waarde;
    std::thread::id draad;
    a.start<int>(
        [&](std::stop_token) {
            draad = std::this_thread::get_id();
            return 42;
        },
        [&](Uitkomst<int> u) { waarde = u.neem(); });
    ASSERT_TRUE(wachtTotKlaar(a));
    EXPECT_NE(draad, std::this_thread::get_id());
    EXPECT_FALSE(waarde); // not before the main loop runs it
    // Running the clock's pending work is what delivers the result on the calling thread.
    klok.voerWachtendeUit();
    EXPECT_EQ(waarde, 42);
}

TEST(Achtergrond, EenFoutKomtMeeInDeUitkomst) {
    nep::VirtueleKlok klok;
    Achtergrond a(klok);
    bool gelukt = true;
    std::string fout;
    // The exception thrown in the worker travels in the Uitkomst: gelukt() reads false and neem()
    // rethrows it with its text.
    a.start<int>([](std::stop_token) -> int { throw std::runtime_error("mis"); },
                 [&](Uitkomst<int> u) {
                     gelukt = u.gelukt();
                     try {
                         u.neem();
                     } catch (const std::runtime_error& e) {
                         fout = e.what();
                     }
                 });
    ASSERT_TRUE(wachtTotKlaar(a));
    klok.voerWachtendeUit();
    EXPECT_FALSE(gelukt);
    EXPECT_EQ(fout, "mis");
}

TEST_F(RegelaarTest, AfsluitenTerwijlEenWerkerBezigIsEindigtSnel) {
    auto& r = maak();
    r.opstarten();
    std::atomic<bool> gestart = false;
    bool afgeleverd = false;
    r.achtergrond().start<int>(
        [&gestart](std::stop_token stop) {
            gestart = true;
            while (!stop.stop_requested())
                std::this_thread::sleep_for(1ms);
            return 1;
        },
        [&afgeleverd](Uitkomst<int>) { afgeleverd = true; });
    // Spin until the worker runs, so the shutdown below meets a job in progress.
    while (!gestart)
        std::this_thread::sleep_for(1ms);

    r.zetToestand(Regelaar::Toestand::verwerken);
    auto begin = std::chrono::steady_clock::now();
    // Shutdown and destruction must end within a second, which works only if they request a stop
    // on the token the worker polls.
    r.afsluiten();
    regelaar.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);
    // A delivery queued before or during shutdown would run here; none may, since a stopped job
    // delivers nothing.
    klok.verstrijk(1);
    EXPECT_FALSE(afgeleverd);
}

TEST(Achtergrond, EenWerkerDieNietStoptHoudtHetAfsluitenNietOp) {
    nep::VirtueleKlok klok;
    std::atomic<bool> gestart = false;
    std::atomic<bool> klaar = false;
    bool afgeleverd = false;
    std::optional<Achtergrond> a;
    a.emplace(klok, 100ms);
    a->start<int>(
        [&](std::stop_token) {
            gestart = true;
            std::this_thread::sleep_for(400ms); // a blocking call that does not look at the token
            klaar = true;
            return 1;
        },
        [&](Uitkomst<int>) { afgeleverd = true; });
    while (!gestart)
        std::this_thread::sleep_for(1ms);
    auto begin = std::chrono::steady_clock::now();
    // The worker sleeps 400 ms and ignores its token, yet destruction must return within 350 ms;
    // it is bounded by the 100 ms given above.
    a.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 350ms);
    EXPECT_FALSE(klaar);
    // Keep the captured locals alive until the worker ends, then run pending work: a late result
    // is still never delivered.
    while (!klaar)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(20ms);
    klok.voerWachtendeUit();
    EXPECT_FALSE(afgeleverd);
}
