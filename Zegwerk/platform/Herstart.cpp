/*
 * Relaunches this executable and hands over only when the new process confirms. start makes a
 * uniquely named server in the private folder, launches the program with the relaunch flag and
 * that path, and polls the child's pid; herstartAfronden in the new process connects, sends
 * bericht and waits for the old one to disconnect. klaar ends every relaunch: it stops the poll,
 * drops the server and queues at most one callback.
 */
#include "platform/Herstart.h"

#include "platform/EenInstantie.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QUuid>
#include <QVariant>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zegwerk::app {

namespace {

// The only line the old process accepts; it is compared byte for byte, newline included.
constexpr char bericht[] = "draait\n";
// Poll period, and the step verstreken_ counts in: 15000 ms of wait gives 60 ticks.
constexpr int controleMs = 250;

// The folder the caller named must be ours alone: the handshake socket lives there.
bool priveMap(const QString& map) {
    QByteArray pad = QFile::encodeName(map);
    // lstat rejects a symlink, a non-directory or another user's folder; open group or other bits
    // are stripped.
    if (::mkdir(pad.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(pad.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(pad.constData(), 0700) != 0) return false;
    return true;
}

bool vanDezeGebruiker(qintptr descriptor) {
    ucred cred{};
    socklen_t lengte = sizeof(cred);
    return descriptor >= 0 &&
           ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &lengte) == 0 &&
           cred.uid == ::getuid();
}

bool leeft(qint64 pid) {
    // EPERM means the process exists under another user, so it counts as alive.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

} // namespace

Herstart::Herstart(QString programma, QString map, int wachtMs)
    : programma_(programma.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(programma)),
      map_(std::move(map)), wachtMs_(wachtMs) {
    controle_.setInterval(controleMs);
    connect(&controle_, &QTimer::timeout, this, [this]() {
        verstreken_ += controleMs;
        if (!leeft(pid_) || verstreken_ >= wachtMs_) klaar(false);
    });
}

Herstart::~Herstart() {
    controle_.stop();
    server_.reset();
}

void Herstart::start(std::function<void()> stoppen, std::function<void()> mislukt) {
    if (bezig()) return;
    stoppen_ = std::move(stoppen);
    mislukt_ = std::move(mislukt);

    // The UUID gives every relaunch its own socket path.
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QString pad = map_ + "/herstart-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!priveMap(map_) || !server_->listen(pad)) return klaar(false);

    connect(server_.get(), &QLocalServer::newConnection, this, [this]() {
        while (server_ && server_->hasPendingConnections()) {
            QLocalSocket* socket = server_->nextPendingConnection();
            if (!vanDezeGebruiker(socket->socketDescriptor())) {
                socket->abort();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
                // A line may arrive over several reads, so bytes pile up in a socket property;
                // over 64 bytes, or a complete line other than bericht, aborts.
                QByteArray gelezen = socket->property("gelezen").toByteArray() + socket->readAll();
                socket->setProperty("gelezen", gelezen);
                if (gelezen.size() > 64) return socket->abort();
                if (!gelezen.contains('\n')) return;
                if (gelezen != bericht) return socket->abort();
                // Kept open (and never closed) so the new instance sees this process end; not handed on
                // to programs this one may still start.
                ::fcntl(static_cast<int>(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
                klaar(true);
            });
        }
    });

    verstreken_ = 0;
    if (!QProcess::startDetached(programma_, {QString::fromLatin1(herstartVlag), pad}, QString(), &pid_))
        return klaar(false);
    controle_.start();
}

void Herstart::klaar(bool gelukt) {
    controle_.stop();
    // The server goes after this signal has been handled; the kept descriptor stays.
    if (server_) {
        server_->close();
        // Deleted later, as klaar may run inside a signal of one of this server's own sockets.
        server_.release()->deleteLater();
    }
    // Both are cleared, as a moved-from std::function is left unspecified.
    auto taak = gelukt ? std::move(stoppen_) : std::move(mislukt_);
    stoppen_ = {};
    mislukt_ = {};
    if (taak) QTimer::singleShot(0, this, std::move(taak));
}

HerstartStap herstartAfronden(const QStringList& argumenten, int wachtMs) {
    qsizetype i = argumenten.indexOf(QString::fromLatin1(herstartVlag));
    if (i < 0) return HerstartStap::geen;
    // The flag with no path after it cannot be answered, so this process quits.
    if (i + 1 >= argumenten.size()) return HerstartStap::stoppen;

    QLocalSocket oud;
    oud.connectToServer(argumenten[i + 1]);
    if (!oud.waitForConnected(3000) || !vanDezeGebruiker(oud.socketDescriptor()))
        return HerstartStap::stoppen;
    oud.write(bericht);
    if (!oud.waitForBytesWritten(3000)) return HerstartStap::stoppen;

    // The old instance's end closes the socket; nothing is ever sent back.
    QElapsedTimer klok;
    klok.start();
    // Anything the old side sends is discarded; reaching wachtMs still gives doorgaan.
    while (oud.state() == QLocalSocket::ConnectedState && klok.elapsed() < wachtMs) {
        oud.waitForDisconnected(static_cast<int>(wachtMs - klok.elapsed()) + 1);
        oud.readAll();
    }
    return HerstartStap::doorgaan;
}

} // namespace zegwerk::app
