// What the tests of the sync folder's store share: a stand-in main thread, a fixture with a temporary
// folder and a writer from outside, and a stand-in folder watcher that the test drives.
#pragma once

#include "Basis/JsonHulp.h"
#include "Opslag/Synchronisatie.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace zegwerk::wolktest {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Stands in for the desktop's main thread: the stores post handlers here, the test runs them.
class HoofdWachtrij {
  public:
    Bezorger bezorger() {
        return [this](std::function<void()> f) {
            std::lock_guard l(slot_);
            taken_.push_back(std::move(f));
            cv_.notify_all();
        };
    }

    // Runs posted work until `klaar` holds or the time is up; returns whether it held.
    bool draaiTot(const std::function<bool()>& klaar, std::chrono::milliseconds max = 10s) {
        auto einde = std::chrono::steady_clock::now() + max;
        while (true) {
            if (klaar()) return true;
            std::unique_lock l(slot_);
            if (!cv_.wait_until(l, einde, [&] { return !taken_.empty(); })) return klaar();
            auto f = std::move(taken_.front());
            taken_.pop_front();
            l.unlock();
            f();
        }
    }
    // Runs whatever arrives for a while, for checks that something does NOT happen.
    void draaiEven(std::chrono::milliseconds duur = 300ms) {
        draaiTot([] { return false; }, duur);
    }

  private:
    std::mutex slot_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> taken_;
};

class MapWolkTest : public ::testing::Test {
  protected:
    fs::path map;
    const std::string sleutel{InstellingenSync::sleutel};

    void SetUp() override {
        std::string sjabloon = (fs::path(::testing::TempDir()) / "wolk-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(sjabloon.data()));
        map = sjabloon;
    }
    void TearDown() override { fs::remove_all(map); }

    fs::path document() const { return map / (sleutel + ".json"); }

    // What a file-sync tool does: write in place, or through a temporary file and a rename.
    void schrijfVanBuiten(const std::string& inhoud, bool viaHernoemen = false) {
        if (viaHernoemen) {
            auto tijdelijk = map / ".sync-tool-tmp";
            std::ofstream(tijdelijk, std::ios::binary | std::ios::trunc) << inhoud;
            fs::rename(tijdelijk, document());
        } else {
            std::ofstream(document(), std::ios::binary | std::ios::trunc) << inhoud;
        }
    }

    static std::string doc(std::vector<std::string> woorden, double stempel) {
        SyncInhoud s = syncInhoud(ZegwerkInstellingen::standaard());
        s.woorden = std::move(woorden);
        s.bijgewerkt = Datum{stempel};
        return json::schrijf(s.naarJson());
    }
};

// Stands in for the folder watcher. The test says which files changed; the report comes from a thread of
// its own, as a real watcher's does. Its state outlives the watcher, so the test sees it started and
// stopped.
class NepWachter final : public MapWachter {
  public:
    struct Staat {
        std::mutex slot;
        Melder melder;
        fs::path map;
        int gestart = 0;
        bool gestopt = false;

        // Reports one batch, as the watcher's thread would; false when nobody listens.
        bool meld(std::vector<std::string> namen, bool onvolledig = false) {
            std::lock_guard l(slot);
            if (!melder) return false;
            std::thread([&] { melder(Wijzigingen{std::move(namen), onvolledig}); }).join();
            return true;
        }
    };

    explicit NepWachter(std::shared_ptr<Staat> staat) : staat_(std::move(staat)) {}
    ~NepWachter() override {
        std::lock_guard l(staat_->slot);
        staat_->melder = nullptr;
        staat_->gestopt = true;
    }
    bool begin(const fs::path& map, Melder melder) override {
        std::lock_guard l(staat_->slot);
        ++staat_->gestart;
        staat_->map = map;
        staat_->melder = std::move(melder);
        return true;
    }

  private:
    std::shared_ptr<Staat> staat_;
};

} // namespace zegwerk::wolktest
