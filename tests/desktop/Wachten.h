// Waiting in the desktop tests: the event loop runs meanwhile, so windows, timers, processes and D-Bus
// answers go on.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace proef {

inline void wacht(int ms) {
    QEventLoop lus;
    QTimer::singleShot(ms, &lus, &QEventLoop::quit);
    lus.exec();
}

// True as soon as `klaar` holds; false when it still does not after `ms`.
template <class F> bool wachtTot(F klaar, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!klaar()) {
        if (t.elapsed() > ms) return klaar();
        wacht(10);
    }
    return true;
}

} // namespace proef
