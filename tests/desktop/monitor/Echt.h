// The monitor on the Qt main loop with real time, for the listeners that read a real source.
#pragma once

#include "Basis/Tijd.h"
#include "platform/QtPlanner.h"
#include "platform/Sneltoetsen.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zegwerk::app {

// Runs the event loop for `ms` milliseconds.
inline void wacht(int ms) {
    QEventLoop lus;
    QTimer::singleShot(ms, &lus, &QEventLoop::quit);
    lus.exec();
}

// Runs the event loop until `klaar` holds or `ms` milliseconds have passed; whether it holds. The bound is
// for a busy machine: it costs nothing when the state comes.
inline bool wachtTot(const std::function<bool()>& klaar, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!klaar() && t.elapsed() < ms)
        wacht(10);
    return klaar();
}

struct EchteMonitor {
    QtPlanner planner;
    std::vector<std::string> regels;
    std::vector<HoudActie> acties;
    int gewisseld = 0;
    std::unique_ptr<LinuxSneltoetsMonitor> monitor;

    EchteMonitor(HoudToets toets, std::function<std::unique_ptr<Toetsluisteraar>()> maakEvdev,
                 std::function<std::unique_ptr<Toetsluisteraar>()> maakMonitor,
                 std::unique_ptr<WisselRegistratie> wissel = nullptr) {
        monitor = std::make_unique<LinuxSneltoetsMonitor>(
            toets, LinuxSneltoetsMonitor::Onderdelen{.planner = planner,
                                                     .klok = [] { return klok::seconden(); },
                                                     .maakEvdev = std::move(maakEvdev),
                                                     .maakMonitor = std::move(maakMonitor),
                                                     .wissel = std::move(wissel)});
        monitor->opLog = [this](const std::string& r) { regels.push_back(r); };
        monitor->opHoudActie = [this](HoudActie a) { acties.push_back(a); };
        monitor->opWissel = [this] { ++gewisseld; };
    }
    bool heeftRegel(const std::string& r) const {
        return std::find(regels.begin(), regels.end(), r) != regels.end();
    }
};

} // namespace zegwerk::app
