// The log book written behind its callers: order, clearing, other writes in between, nothing lost when
// the writer goes, and bursts written in few steps of the store.
#include "Opslag/LogboekSchrijver.h"
#include "Hulp.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

using namespace zegwerk;
using ::testing::ElementsAre;

namespace {

// A defaults store that counts its change steps and can hold them up until the test lets go.
class TelOpslag final : public StandaardOpslag {
  public:
    StandaardInhoud momentopname() const override { return binnen.momentopname(); }
    Bewaard wijzig(const std::function<void(StandaardInhoud&)>& wijziging) override {
        {
            std::unique_lock vast(slot);
            sein.wait(vast, [&] { return !vastgehouden; });
        }
        ++stappen;
        return binnen.wijzig(wijziging);
    }
    void houdVast() {
        std::lock_guard vast(slot);
        vastgehouden = true;
    }
    void laatGaan() {
        {
            std::lock_guard vast(slot);
            vastgehouden = false;
        }
        sein.notify_all();
    }

    GeheugenStandaardOpslag binnen;
    std::atomic<int> stappen{0};
    std::mutex slot;
    std::condition_variable sein;
    bool vastgehouden = false;
};

LogRegel regel(const std::string& tekst) {
    return LogRegel{Uuid::nieuw(), Datum{1000}, LogRegel::Bron::app, tekst};
}

std::vector<std::string> teksten(const GedeeldeOpslag& opslag) {
    std::vector<std::string> uit;
    for (const auto& r : opslag.logboek())
        uit.push_back(r.tekst);
    return uit;
}

struct LogboekSchrijverTest : ::testing::Test {
    std::shared_ptr<TelOpslag> standaard = std::make_shared<TelOpslag>();
    GedeeldeOpslag opslag{standaard};
};

} // namespace

TEST_F(LogboekSchrijverTest, RegelsEnAndereSchrijfactiesInVolgorde) {
    LogboekSchrijver s(opslag);
    s.schrijf(regel("een"));
    s.later([](GedeeldeOpslag& o) {
        // Runs after the lines before it are stored.
        EXPECT_THAT(teksten(o), ElementsAre("een"));
        o.schrijfDiagnose(DictaatDiagnose::maak(std::nullopt, 1.5, Datum{2000}));
    });
    s.schrijf(regel("twee"));
    s.wacht();
    EXPECT_THAT(teksten(opslag), ElementsAre("een", "twee"));
    EXPECT_TRUE(opslag.laatsteDiagnose());
}

TEST_F(LogboekSchrijverTest, WissenLaatEerdereRegelsWegEnLatereStaan) {
    opslag.log(regel("oud"));
    LogboekSchrijver s(opslag);
    standaard->houdVast(); // everything below queues up behind the first step
    s.schrijf(regel("een"));
    s.wis();
    s.schrijf(regel("twee"));
    standaard->laatGaan();
    s.wacht();
    EXPECT_THAT(teksten(opslag), ElementsAre("twee"));
}

TEST_F(LogboekSchrijverTest, NietsVerlorenAlsDeSchrijverGaat) {
    {
        LogboekSchrijver s(opslag);
        for (int i = 0; i < 50; ++i)
            s.schrijf(regel(std::to_string(i)));
    }
    auto t = teksten(opslag);
    ASSERT_EQ(t.size(), 50u);
    EXPECT_EQ(t.front(), "0");
    EXPECT_EQ(t.back(), "49");
}

TEST_F(LogboekSchrijverTest, EenSalvoKostEnkeleStappenEnHoudtDeNieuwste200) {
    LogboekSchrijver s(opslag);
    standaard->houdVast();
    s.schrijf(regel("eerste"));
    // The writer is now held inside its first step; the rest of the burst waits in the queue.
    for (int i = 1; i <= 300; ++i)
        s.schrijf(regel("regel " + std::to_string(i)));
    standaard->laatGaan();
    s.wacht();
    EXPECT_LE(standaard->stappen.load(), 2);
    auto t = teksten(opslag);
    ASSERT_EQ(t.size(), LogRegel::maximum);
    EXPECT_EQ(t.front(), "regel 101");
    EXPECT_EQ(t.back(), "regel 300");
}

TEST_F(LogboekSchrijverTest, EenFalendeSchrijfactieHoudtDeRestNietTegen) {
    LogboekSchrijver s(opslag);
    s.later([](GedeeldeOpslag&) { throw std::runtime_error("schijf vol"); });
    s.schrijf(regel("daarna"));
    s.wacht();
    EXPECT_THAT(teksten(opslag), ElementsAre("daarna"));
}

TEST_F(LogboekSchrijverTest, RegelsVanVeleDradenKomenAllemaalAan) {
    LogboekSchrijver s(opslag);
    std::vector<std::thread> draden;
    for (int d = 0; d < 4; ++d)
        draden.emplace_back([&s, d] {
            for (int i = 0; i < 25; ++i)
                s.schrijf(regel(std::to_string(d) + "-" + std::to_string(i)));
        });
    for (auto& d : draden)
        d.join();
    s.wacht();
    auto t = teksten(opslag);
    EXPECT_EQ(t.size(), 100u);
    // Each thread's own lines keep their order.
    for (int d = 0; d < 4; ++d) {
        int vorige = -1;
        for (const auto& x : t)
            if (x.rfind(std::to_string(d) + "-", 0) == 0) {
                int n = std::stoi(x.substr(2));
                EXPECT_GT(n, vorige);
                vorige = n;
            }
    }
}
