// Blocking work off the main thread. Each job runs on a thread of its own with a stop token; its
// result goes back to the main thread through the scheduler. Dropping the runner asks every job to
// stop, waits a bounded time for them and then lets stragglers finish unseen: their results are
// dropped, so a job must own everything it touches.
#pragma once

#include "Regelaar/Poorten.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <utility>
#include <variant>

namespace zegwerk::app {

// The outcome of one job: its value, or the exception it threw.
template <class R> class Uitkomst {
  public:
    explicit Uitkomst(R waarde) : inhoud_(std::move(waarde)) {}
    explicit Uitkomst(std::exception_ptr fout) : inhoud_(std::move(fout)) {}
    bool gelukt() const { return inhoud_.index() == 0; }
    // The value, or the job's exception rethrown.
    R neem() {
        if (auto* f = std::get_if<std::exception_ptr>(&inhoud_)) std::rethrow_exception(*f);
        return std::move(std::get<R>(inhoud_));
    }

  private:
    std::variant<R, std::exception_ptr> inhoud_;
};

class Achtergrond {
  public:
    explicit Achtergrond(Planner& planner, std::chrono::milliseconds afsluitWacht = std::chrono::seconds(2));
    ~Achtergrond();
    Achtergrond(const Achtergrond&) = delete;
    Achtergrond& operator=(const Achtergrond&) = delete;

    template <class R>
    void start(std::function<R(std::stop_token)> werk, std::function<void(Uitkomst<R>)> klaar) {
        begin([werk = std::move(werk),
               klaar = std::move(klaar)](std::stop_token stop) -> std::function<void()> {
            auto uitkomst = [&]() {
                try {
                    return std::make_shared<Uitkomst<R>>(werk(stop));
                } catch (...) {
                    return std::make_shared<Uitkomst<R>>(std::current_exception());
                }
            }();
            return [klaar, uitkomst]() { klaar(std::move(*uitkomst)); };
        });
    }

    // Jobs whose thread has not finished yet.
    std::size_t bezig() const;

  private:
    struct Gedeeld;
    void begin(std::function<std::function<void()>(std::stop_token)> taak);

    std::shared_ptr<Gedeeld> gedeeld_;
    std::chrono::milliseconds afsluitWacht_;
};

} // namespace zegwerk::app
