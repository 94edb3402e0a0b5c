/*
 * Looks up a page text in the application's translation table, going through UTF-8 std::string
 * both ways.
 */
#include "Regelaar/PaginaModel.h"

#include "Regelaar/Teksten.h"

namespace zegwerk::app {

QString PaginaModel::t(const QString& nederlands) const {
    return QString::fromStdString(appTekst(nederlands.toStdString()));
}

} // namespace zegwerk::app
