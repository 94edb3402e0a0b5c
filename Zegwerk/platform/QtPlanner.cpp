#include "platform/QtPlanner.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

namespace zegwerk::app {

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
    QPointer<QTimer> timer_;
};

} // namespace

std::unique_ptr<Wekker> QtPlanner::plan(double seconden, bool eenmalig, std::function<void()> taak) {
    auto* timer = new QTimer(this);
    timer->setSingleShot(eenmalig);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(static_cast<int>(std::lround(seconden * 1000.0)));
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

void QtPlanner::opHoofdlus(std::function<void()> taak) {
    QMetaObject::invokeMethod(this, [taak = std::move(taak)]() { taak(); }, Qt::QueuedConnection);
}

} // namespace zegwerk::app
