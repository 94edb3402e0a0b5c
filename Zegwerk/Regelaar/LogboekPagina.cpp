/*
 * Exposes the controller's log lines to QML, newest first and capped at `getoond`, and signals a
 * change whenever the controller reports new log lines.
 */
#include "Regelaar/LogboekPagina.h"

#include "Regelaar/Afbreken.h"
#include "Regelaar/Regelaar.h"

#include <QDateTime>
#include <QVariantMap>

namespace zegwerk::app {

LogboekPagina::LogboekPagina(Regelaar& regelaar, QObject* ouder) : PaginaModel(ouder), regelaar_(regelaar) {
    connect(&regelaar_, &Regelaar::gewijzigd, this, [this](Regelaar::Eigenschap e) {
        if (e == Regelaar::Eigenschap::logregels) emit regelsGewijzigd();
    });
}

QVariantList LogboekPagina::regels() const {
    const auto& alle = regelaar_.logregels();
    // This is the lowest index shown. With 250 lines and getoond 100 it is 150, so indices 249
    // down to 150 come out; with 30 lines it is 0 and all 30 appear.
    const std::size_t van = alle.size() > getoond ? alle.size() - getoond : 0;
    QVariantList uit;
    for (std::size_t i = alle.size(); i > van; --i) {
        const LogRegel& r = alle[i - 1];
        const auto tijd = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(r.tijd.ms)).toLocalTime();
        uit << QVariantMap{{"id", QString::fromStdString(r.id.tekst())},
                           {"tijd", tijd.toString(QStringLiteral("HH:mm:ss"))},
                           {"tekst", QString::fromStdString(houdSamen(r.tekst, false))}};
    }
    return uit;
}

void LogboekPagina::wis() {
    regelaar_.wisLogboek();
}

} // namespace zegwerk::app
