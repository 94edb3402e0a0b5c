// The scheduler on the Qt main thread: QTimer for timers, queued calls for hand-overs from workers.
#pragma once

#include "Regelaar/Poorten.h"

#include <QObject>

namespace zegwerk::app {

class QtPlanner : public QObject, public Planner {
  public:
    std::unique_ptr<Wekker> herhaal(double seconden, std::function<void()> taak) override;
    std::unique_ptr<Wekker> eenmalig(double seconden, std::function<void()> taak) override;
    void opHoofdlus(std::function<void()> taak) override;
    Datum nu() const override { return Datum::nu(); }
    double doorlopend() const override;

  private:
    std::unique_ptr<Wekker> plan(double seconden, bool eenmalig, std::function<void()> taak);
};

} // namespace zegwerk::app
