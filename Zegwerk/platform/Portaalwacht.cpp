#include "platform/Portaalwacht.h"

#include "platform/PortaalVerzoek.h"
#include "platform/Toetsvertaling.h"

#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

namespace zegwerk::app {

Portaalwacht::Portaalwacht(PortaalBediening::Onderdelen onderdelen) : onderdelen_(std::move(onderdelen)) {
    // Watched from the start, so a portal that takes its name while the first question waits is heard.
    auto* wachter = new QDBusServiceWatcher(QString::fromLatin1(portaal::dienst), onderdelen_.bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(wachter, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& nieuw) {
                if (!nieuw.isEmpty()) emit verschenen();
            });
}

Portaalwacht::~Portaalwacht() = default;

PortaalBediening* Portaalwacht::bediening() {
    if (!gevraagd_) {
        gevraagd_ = true;
        if (!bediening_ && PortaalBediening::beschikbaar(onderdelen_.bus, startTijdslimietMs)) maak();
    }
    return bediening_.get();
}

void Portaalwacht::vraagOpnieuw() {
    gevraagd_ = true;
    if (bediening_ || vraagLoopt_ || !onderdelen_.bus.isConnected()) return;
    vraagLoopt_ = true;
    auto* kijker = new QDBusPendingCallWatcher(
        onderdelen_.bus.asyncCall(PortaalBediening::beschikbaarVraag(), vraagTijdslimietMs), this);
    connect(kijker, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* k) {
        k->deleteLater();
        vraagLoopt_ = false;
        if (bediening_ || !PortaalBediening::beschikbaarAntwoord(k->reply())) return;
        if (opLog) opLog("Het portaal van het bureaublad is er nu: plakken via het portaal wordt gestart");
        maak();
        emit beschikbaar();
    });
}

void Portaalwacht::maak() {
    bediening_ = std::make_unique<PortaalBediening>(onderdelen_);
    // Keys we send must not reach our own hold-key recogniser.
    bediening_->opEigenToets = [] { markeerEigenToetsen(); };
    bediening_->opLog = [this](const std::string& regel) {
        if (opLog) opLog(regel);
    };
    bediening_->start();
}

} // namespace zegwerk::app
