#include "platform/WaylandToegang.h"

#include "platform/AtspiFocus.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace zegwerk::app {

WaylandToegang::WaylandToegang(std::unique_ptr<Toetsenzender> zender, std::unique_ptr<Doelbron> doel)
    : zender_(std::move(zender)), doel_(std::move(doel)) {}

std::optional<DesktopPlakDoel> WaylandToegang::huidigPlakDoel() {
    if (!doel_) return std::nullopt;
    auto doel = doel_->huidig();
    // Like X11 without XTest: without a way to paste, the field is of no use.
    if (doel && !vertrouwd()) doel->veld.reset();
    return doel;
}

void WaylandToegang::leesVeld(int32_t procesId, std::function<void(std::optional<FocusVeld>)> klaar) {
    // The application may take its time to answer; the main thread does not wait for it.
    atspiVeldLater(procesId, atspiTijdslimiet, zelf_, std::move(klaar));
}

void WaylandToegang::stuurPlaktoets() {
    if (!zender_) return;
    std::optional<std::string> klasse;
    if (doel_)
        if (auto doel = doel_->huidig()) klasse = doel->bundleId;
    zender_->stuur(plakAkkoordVoorKlasse(klasse));
}

} // namespace zegwerk::app
