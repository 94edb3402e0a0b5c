// One running application per user. The first start listens on a local socket in the user's private
// runtime folder (which the caller makes, mode 0700); a later start asks it to reopen (which it
// confirms) and then ends.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace zegwerk::app {

class EenInstantie : public QObject {
    Q_OBJECT

  public:
    enum class Uitkomst {
        eerste,         // this process is the one instance and listens now
        heropend,       // another instance runs and confirmed the reopen
        geenAntwoord,   // another instance runs but did not confirm
        zonderBewaking, // no socket could be made; this process runs unguarded
    };

    explicit EenInstantie(QString map);
    Uitkomst probeer();

    QString socketPad() const { return map_ + "/instantie"; }

  signals:
    void heropenGevraagd();

  private:
    void nieuweVerbinding();

    QString map_;
    QLocalServer server_;
};

} // namespace zegwerk::app
