// Work that may wait on another program runs off the main thread; its result comes back to the main thread
// for a receiver that may be gone by then.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace zegwerk::app {

// Calls `klaar(uitkomst)` on the main thread, unless what `levend` watches is gone by then.
template <class Levend, class Klaar, class Uitkomst>
void geefAanHoofdthread(std::weak_ptr<Levend> levend, Klaar klaar, Uitkomst uitkomst) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [levend = std::move(levend), klaar = std::move(klaar), uitkomst = std::move(uitkomst)]() mutable {
            if (levend.lock()) klaar(std::move(uitkomst));
        },
        Qt::QueuedConnection);
}

// Runs `werk` on the thread pool and hands what it returns to `klaar` as above.
template <class Levend, class Werk, class Klaar>
void opPoolDanHoofdthread(std::weak_ptr<Levend> levend, Werk werk, Klaar klaar) {
    QThreadPool::globalInstance()->start(
        [levend = std::move(levend), werk = std::move(werk), klaar = std::move(klaar)]() mutable {
            geefAanHoofdthread(std::move(levend), std::move(klaar), werk());
        });
}

} // namespace zegwerk::app
