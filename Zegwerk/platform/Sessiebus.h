// The session bus connection for the whole run. A bus may drop a connection (a message over its size
// limit, the bus itself restarting), and Qt's own connection to the session bus stays down once lost. So
// the loss is noticed and logged, and a new connection is made as soon as the bus takes one; whoever
// registered something on the bus (a name, objects, signals, portal sessions) does so again on it.
// GLib's shared connection to the session bus (the desktop settings') would end the whole
// process when the bus goes; for the session bus of the environment it is kept from doing so.
#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

struct _GDBusConnection;

namespace zegwerk::app {

class Sessiebus : public QObject {
    Q_OBJECT
  public:
    // The pauses between attempts: the first, doubled after each up to the longest, so a bus that is
    // gone for good costs one failed connect now and then.
    static constexpr int eersteWachtMs = 200;
    static constexpr int langsteWachtMs = 60'000;
    // A connection lost sooner than this after it was made goes on with the pauses where they were: a
    // peer that has the bus drop us again and again gets no quick round of attempts each time.
    static constexpr int stabielMs = 60'000;

    // The session bus of the environment, beginning with Qt's own connection to it.
    Sessiebus();
    // The bus at `adres` (a private bus).
    explicit Sessiebus(QString adres);
    ~Sessiebus() override;

    // The connection of the moment; after a loss the lost one until the next is made. A lost connection
    // found here counts as a loss too.
    QDBusConnection verbinding();
    // Attempts to connect since the last loss.
    unsigned pogingen() const { return pogingen_; }

    std::function<void(const std::string&)> opLog;

  signals:
    void verloren();
    // A new connection after a loss: whoever uses the bus registers again on verbinding().
    void verbonden();

  public slots:
    // The bus library's own Disconnected signal (org.freedesktop.DBus.Local); QtDBus reaches public
    // slots only.
    void verbroken();

  private:
    void volg();
    void plan();
    void probeer();
    void neem(QDBusConnection nieuw, const QString& naam, _GDBusConnection* glib);
    void log(const std::string& regel);

    QString adres_; // empty: the session bus of the environment
    QString naam_;  // the name of a connection of our own; empty for Qt's
    QDBusConnection verbinding_;
    _GDBusConnection* glib_ = nullptr; // GLib's shared one, held so it stays the shared one
    QElapsedTimer sinds_;              // since the connection was made; invalid while there never was one
    bool kwijt_ = false;               // lost, and a new one not yet made
    int wachtMs_ = eersteWachtMs;
    unsigned pogingen_ = 0;
    std::shared_ptr<Sessiebus*> zelf_ = std::make_shared<Sessiebus*>(this);
};

} // namespace zegwerk::app
