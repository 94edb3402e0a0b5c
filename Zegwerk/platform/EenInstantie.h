// One running application per user. The first start listens on a local socket in a private folder; a
// later start asks it to reopen (which it confirms) and then ends.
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
        zonderBewaking, // the folder is not safe to use; this process runs unguarded
    };

    explicit EenInstantie(QString map);
    Uitkomst probeer();

    // $XDG_RUNTIME_DIR/zegwerk, or a folder of this user's own in the temp directory.
    static QString standaardMap();
    QString socketPad() const { return map_ + "/instantie"; }

signals:
    void heropenGevraagd();

private:
    void nieuweVerbinding();

    QString map_;
    QLocalServer server_;
};

// Makes the folder with mode 0700, or checks that it is this user's own and closed to others; false when
// it cannot be used safely.
bool priveMap(const QString& map);

} // namespace zegwerk::app
