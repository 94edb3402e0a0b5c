/*
 * Queues log lines, clear requests and other store writes under one mutex, and a jthread swaps out
 * the whole queue and runs it as one batch. Callers raise ingediend_ as they queue. The worker
 * raises afgehandeld_ by the batch size once the batch is written, then wakes wacht, which waits
 * for the count it read on entry. Within a batch, lines in a row are written with one log call,
 * flushed before each other write so order holds.
 */
#include "Opslag/LogboekSchrijver.h"

#include <utility>

namespace zegwerk {

LogboekSchrijver::LogboekSchrijver(GedeeldeOpslag opslag)
    : opslag_(std::move(opslag)), draad_([this](std::stop_token stop) { werk(stop); }) {}

LogboekSchrijver::~LogboekSchrijver() {
    // The thread drains the queue before it honours the stop, so a normal quit loses no line.
    draad_.request_stop();
    draad_.join();
}

void LogboekSchrijver::schrijf(LogRegel regel) {
    {
        std::lock_guard vast(slot_);
        wachtrij_.emplace_back(std::move(regel));
        ++ingediend_;
    }
    sein_.notify_one();
}

void LogboekSchrijver::wis() {
    {
        std::lock_guard vast(slot_);
        wachtrij_.emplace_back(Wissen{});
        ++ingediend_;
    }
    sein_.notify_one();
}

void LogboekSchrijver::later(std::function<void(GedeeldeOpslag&)> schrijven) {
    {
        std::lock_guard vast(slot_);
        wachtrij_.emplace_back(std::move(schrijven));
        ++ingediend_;
    }
    sein_.notify_one();
}

void LogboekSchrijver::wacht() {
    std::unique_lock vast(slot_);
    const uint64_t doel = ingediend_;
    klaar_.wait(vast, [&] { return afgehandeld_ >= doel; });
}

void LogboekSchrijver::werk(const std::stop_token& stop) {
    std::unique_lock vast(slot_);
    for (;;) {
        sein_.wait(vast, stop, [&] { return !wachtrij_.empty(); });
        if (wachtrij_.empty()) return; // stopped with nothing left
        std::vector<Taak> taken;
        taken.swap(wachtrij_);
        // The lock is dropped during store work, so schrijf and wacht callers are not held up by
        // it.
        vast.unlock();
        voerUit(taken);
        vast.lock();
        // Counted only after the store calls return, so a task is never counted before it has been
        // run.
        afgehandeld_ += taken.size();
        klaar_.notify_all();
    }
}

void LogboekSchrijver::voerUit(std::vector<Taak>& taken) {
    std::vector<LogRegel> regels;
    auto schrijfRegels = [&] {
        if (regels.empty()) return;
        opslag_.log(regels);
        regels.clear();
    };
    for (auto& taak : taken) {
        if (auto* regel = std::get_if<LogRegel>(&taak)) {
            regels.push_back(std::move(*regel));
        } else if (std::holds_alternative<Wissen>(taak)) {
            // Lines gathered earlier in this batch are dropped unwritten; lines from earlier
            // batches were already written and are removed by the clear.
            regels.clear();
            opslag_.wisLogboek();
        } else {
            schrijfRegels();
            try {
                std::get<std::function<void(GedeeldeOpslag&)>>(taak)(opslag_);
            } catch (...) {
                // The store reports no errors to the log's callers; one failed write does not stop the rest.
            }
        }
    }
    schrijfRegels();
}

} // namespace zegwerk
