/*
 * Runs each job on a thread of its own and hands its continuation to the main loop. The shared
 * block is held by a `shared_ptr` that every thread captures, so it outlives the runner for
 * threads that are detached. `begin` joins the finished threads before it starts a new one. The
 * destructor first clears `planner` under the lock, then asks every job to stop, waits a bounded
 * time, joins what has finished and detaches the rest.
 */
#include "Regelaar/Achtergrond.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace zegwerk::app {

struct Achtergrond::Gedeeld {
    struct Taak {
        std::stop_source stop;
        std::thread draad;
        bool klaar = false;
    };

    std::mutex slot;
    std::condition_variable klaarSein;
    // Read and cleared only under `slot`. A thread that takes the lock after the destructor has
    // cleared it posts nothing.
    Planner* planner = nullptr; // cleared when the runner goes: no result is handed over after that
    std::list<std::shared_ptr<Taak>> taken;
    std::atomic<bool> levend{true};

    // Joins the threads that have finished. Called with `slot` held.
    void ruimOp() {
        for (auto it = taken.begin(); it != taken.end();) {
            if ((*it)->klaar) {
                if ((*it)->draad.joinable()) (*it)->draad.join();
                it = taken.erase(it);
            } else {
                ++it;
            }
        }
    }
};

Achtergrond::Achtergrond(Planner& planner, std::chrono::milliseconds afsluitWacht)
    : gedeeld_(std::make_shared<Gedeeld>()), afsluitWacht_(afsluitWacht) {
    gedeeld_->planner = &planner;
}

Achtergrond::~Achtergrond() {
    auto& g = *gedeeld_;
    g.levend = false;
    std::unique_lock lock(g.slot);
    g.planner = nullptr;
    for (auto& t : g.taken)
        t->stop.request_stop();
    // The predicate lets the wait end as soon as every job is done; otherwise it ends after
    // `afsluitWacht_`.
    g.klaarSein.wait_for(lock, afsluitWacht_, [&] {
        return std::all_of(g.taken.begin(), g.taken.end(), [](const auto& t) { return t->klaar; });
    });
    g.ruimOp();
    // Whatever still runs ignores its stop token; it holds only shared state and hands nothing over.
    for (auto& t : g.taken)
        t->draad.detach();
    g.taken.clear();
}

void Achtergrond::begin(std::function<std::function<void()>(std::stop_token)> taak) {
    auto g = gedeeld_;
    auto t = std::make_shared<Gedeeld::Taak>();
    std::lock_guard lock(g->slot);
    g->ruimOp();
    // The thread captures `g` by value, so the shared state stays alive while a detached thread
    // still runs.
    t->draad = std::thread([g, t, taak = std::move(taak)]() {
        auto vervolg = taak(t->stop.get_token());
        {
            std::lock_guard lock(g->slot);
            if (g->planner)
                g->planner->opHoofdlus([g, vervolg = std::move(vervolg)]() {
                    // A continuation posted just before the runner went may run after it, so
                    // `levend` is checked again on the main thread.
                    if (g->levend) vervolg();
                });
            t->klaar = true;
        }
        g->klaarSein.notify_all();
    });
    // The lock is still held here, so the thread cannot reach its `klaar` block before the job is
    // in the list.
    g->taken.push_back(std::move(t));
}

std::size_t Achtergrond::bezig() const {
    std::lock_guard lock(gedeeld_->slot);
    return static_cast<std::size_t>(std::count_if(gedeeld_->taken.begin(), gedeeld_->taken.end(),
                                                  [](const auto& t) { return !t->klaar; }));
}

} // namespace zegwerk::app
