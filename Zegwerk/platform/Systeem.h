// Small pieces of the Linux desktop: the appearance, and quitting on the signals a session sends.
#pragma once

#include "Regelaar/Poorten.h"

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace zegwerk::app {

// Dark when the desktop's look is (see Bureaublad).
class QtUiterlijk : public Uiterlijk {
  public:
    bool systeemIsDonker() const override;
};

// SIGTERM, SIGINT and SIGHUP end the event loop, so termination runs its normal path.
class AfsluitSignalen : public QObject {
  public:
    AfsluitSignalen();
    ~AfsluitSignalen() override;

  private:
    std::unique_ptr<QSocketNotifier> melder_;
};

} // namespace zegwerk::app
