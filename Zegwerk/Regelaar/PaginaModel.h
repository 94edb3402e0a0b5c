// What every settings page's view-model gives its QML: the page's fixed texts through the
// application's own translation table.
#pragma once

#include <QObject>
#include <QString>

namespace zegwerk::app {

class PaginaModel : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;
    // The localised form of a Dutch text of the page.
    Q_INVOKABLE QString t(const QString& nederlands) const;
};

} // namespace zegwerk::app
