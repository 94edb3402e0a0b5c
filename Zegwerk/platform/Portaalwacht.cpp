#include "platform/Portaalwacht.h"

#include "platform/PortaalVerzoek.h"
#include "platform/Toetsvertaling.h"

#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

namespace zegwerk::app {

Portaalwacht::Portaalwacht(PortaalBediening::Onderdelen onderdelen) : onderdelen_(std::move(onderdelen)) {
    // Watched from the start, so a portal that takes its name while the first question waits is heard.
    volgPortaal();
}

void Portaalwacht::volgPortaal() {
    wachter_ = new QDBusServiceWatcher(QString::fromLatin1(portaal::dienst), onderdelen_.bus,
                                       QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(wachter_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& nieuw) {
                if (!nieuw.isEmpty()) emit verschenen();
            });
}

void Portaalwacht::zetBus(QDBusConnection bus) {
    delete wachter_;
    onderdelen_.bus = std::move(bus);
    volgPortaal();
    // A question on its way went with the old connection.
    ++vraagGeneratie_;
    vraagLoopt_ = false;
    if (bediening_) bediening_->zetBus(onderdelen_.bus);
    // As when the portal's bus name gets an owner: whoever still misses the portal asks again.
    emit verschenen();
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
    connect(kijker, &QDBusPendingCallWatcher::finished, this,
            [this, generatie = vraagGeneratie_](QDBusPendingCallWatcher* k) {
                k->deleteLater();
                if (generatie != vraagGeneratie_) return;
                vraagLoopt_ = false;
                if (bediening_ || !PortaalBediening::beschikbaarAntwoord(k->reply())) return;
                if (opLog)
                    opLog("Het portaal van het bureaublad is er nu: plakken via het portaal wordt gestart");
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
