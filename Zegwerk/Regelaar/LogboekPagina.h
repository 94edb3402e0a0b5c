// The log page: the newest 100 lines of the log book, newest first, each with its local time.
#pragma once

#include "Regelaar/PaginaModel.h"

#include <QVariantList>

namespace zegwerk::app {

class Regelaar;

class LogboekPagina : public PaginaModel {
    Q_OBJECT
    Q_PROPERTY(QVariantList regels READ regels NOTIFY regelsGewijzigd)

  public:
    static constexpr int getoond = 100;

    explicit LogboekPagina(Regelaar& regelaar, QObject* ouder = nullptr);

    // Per line: id, tijd ("HH:mm:ss", local time), tekst.
    QVariantList regels() const;
    // Empties the log book; the clearing itself is not logged.
    Q_INVOKABLE void wis();

  signals:
    void regelsGewijzigd();

  private:
    Regelaar& regelaar_;
};

} // namespace zegwerk::app
