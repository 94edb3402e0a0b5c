// Writes the log book behind its callers. A line costs the caller a place in a queue; a thread of its own
// appends all lines queued meanwhile in one step of the store, so a burst of lines reads and rewrites the
// file once. Other writes to the store that must keep their order with the lines go through the same queue.
#pragma once

#include "Opslag/GedeeldeOpslag.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace zegwerk {

class LogboekSchrijver {
  public:
    explicit LogboekSchrijver(GedeeldeOpslag opslag);
    // Writes everything still queued, then stops.
    ~LogboekSchrijver();
    LogboekSchrijver(const LogboekSchrijver&) = delete;
    LogboekSchrijver& operator=(const LogboekSchrijver&) = delete;

    void schrijf(LogRegel regel);
    // Empties the log book; lines queued before it are never written.
    void wis();
    // Any other write to the store, in order with the lines.
    void later(std::function<void(GedeeldeOpslag&)> schrijven);
    // Returns once everything queued before the call is in the store.
    void wacht();

  private:
    struct Wissen {};
    using Taak = std::variant<LogRegel, Wissen, std::function<void(GedeeldeOpslag&)>>;

    void werk(const std::stop_token& stop);
    void voerUit(std::vector<Taak>& taken);

    GedeeldeOpslag opslag_;
    std::mutex slot_;
    std::condition_variable_any sein_;
    std::condition_variable klaar_;
    std::vector<Taak> wachtrij_;
    uint64_t ingediend_ = 0;
    uint64_t afgehandeld_ = 0;
    std::jthread draad_; // last: starts once the fields above exist
};

} // namespace zegwerk
