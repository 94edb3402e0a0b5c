/*
 * Implements the Planner interface on Qt: each timer is a QTimer owned by the planner, and the
 * caller gets a QtWekker handle that can stop it. Stopping or deleting the handle stops and
 * deletes that timer. opHoofdlus queues a task onto the planner's event loop instead of running it
 * at once.
 */
#include "platform/QtPlanner.h"

#include <ctime>

#include <QPointer>
#include <QTimer>

#include <cmath>

namespace zegwerk::app {

// Seconds as a double: tv_sec 100 and tv_nsec 500000000 give 100.5.
double QtPlanner::doorlopend() const {
    // CLOCK_BOOTTIME also counts the time the machine was suspended.
    timespec t{};
    clock_gettime(CLOCK_BOOTTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

namespace {

class QtWekker : public Wekker {
  public:
    explicit QtWekker(QTimer* timer) : timer_(timer) {}
    ~QtWekker() override {
        // The timer may be the one whose timeout is running right now.
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
        }
    }
    void stop() override {
        if (timer_) timer_->stop();
    }
    bool actief() const override { return timer_ && timer_->isActive(); }

  private:
    // QPointer turns null when the timer is deleted along with the planner, so the handle never
    // touches a freed timer.
    QPointer<QTimer> timer_;
};

} // namespace

std::unique_ptr<Wekker> QtPlanner::plan(double seconden, bool eenmalig, std::function<void()> taak) {
    auto* timer = new QTimer(this);
    timer->setSingleShot(eenmalig);
    timer->setTimerType(Qt::PreciseTimer);
    // Seconds are rounded to whole milliseconds: 0.0025 s gives lround(2.5) = 3 ms.
    timer->setInterval(static_cast<int>(std::lround(seconden * 1000.0)));
    // The timer is the connection's context, so deleting the timer also ends the task's calls.
    QObject::connect(timer, &QTimer::timeout, timer, [taak = std::move(taak)]() { taak(); });
    timer->start();
    return std::make_unique<QtWekker>(timer);
}

std::unique_ptr<Wekker> QtPlanner::herhaal(double seconden, std::function<void()> taak) {
    return plan(seconden, false, std::move(taak));
}

std::unique_ptr<Wekker> QtPlanner::eenmalig(double seconden, std::function<void()> taak) {
    return plan(seconden, true, std::move(taak));
}

// Queued even when called on the main thread, so the task always runs later, from the event loop.
void QtPlanner::opHoofdlus(std::function<void()> taak) {
    QMetaObject::invokeMethod(
        this, [taak = std::move(taak)]() { taak(); }, Qt::QueuedConnection);
}

} // namespace zegwerk::app
